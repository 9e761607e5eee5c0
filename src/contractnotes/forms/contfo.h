#pragma once

#include "contractnotes/ContractNoteReport.h"
#include "contractnotes/PrePrintedRun.h"
#include "ui/FormKit.h"

#include <QDialog>
#include <QWidget>

#include <memory>

namespace kovra {
struct Session;
}
namespace kovra::report {
class Report;
}
namespace kovra::ui {
class Grid;
}

namespace kovra::contractnotes {

// "Contract Note" (the report form): the contract notes of a trade date as
// the standard or the pre-printed report, their text print and the
// pre-printed text export (numbering the day's notes first).
class contfo : public QWidget {
    Q_OBJECT
public:
    explicit contfo(Session &session, QWidget *parent = nullptr);

    void showNotes();   // "View(F11)": the company's pre-printed layout, else the standard note
    void printNotes();  // "Dos Print(F12)"
    void exportNotes(); // "Export(F7)"
    // The report the boxes ask for (standard, or pre-printed with "Pre Printed").
    std::shared_ptr<report::Report> prepareReport();
    NoteReportRequest request() const;
    PrePrintedRequest prePrintedRequest() const;

private:
    Session &m_session;
    ui::FormKit m_kit{this, QStringLiteral("Contract Note")};
};

// "Contract Note View": the contract numbers of the report form's dates and
// clients (ContractNumberList), read before it opens.
class FrmContView : public QDialog {
    Q_OBJECT
public:
    explicit FrmContView(const report::ReportTable &numbers, QWidget *parent = nullptr);
    ui::Grid *grid() const { return m_grid; }

private:
    ui::Grid *m_grid;
};

} // namespace kovra::contractnotes
