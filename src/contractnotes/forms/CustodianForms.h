#pragma once

#include "contractnotes/CustodianNotes.h"
#include "ui/FormKit.h"

#include <QDialog>
#include <QWidget>

#include <memory>

class QLabel;
class QProgressBar;
class QRadioButton;

namespace kovra {
struct Session;
}
namespace kovra::ui {
class Grid;
}
namespace kovra::report {
class Report;
}

namespace kovra::contractnotes {

// Opens the custodian contract note run modally (the "Custodian Contract Note
// HTML" menu of the contract note form).
void OpenCustodianNoteRun(Session &session, QWidget *parent);

// "Custodian Contract Note ": the HTML custodian contract notes cum bills of
// the session's exchange for a range of dates.
class Cust_CuContractNoteHtml : public QDialog {
    Q_OBJECT
public:
    explicit Cust_CuContractNoteHtml(Session &session, QWidget *parent = nullptr);

    void generateNotes(); // "Generate"
    CustodianRunRequest request() const;
    const NoteRunResult &lastRun() const { return m_last; }
    void cancelRun() { m_cancel = true; }

private:
    Session &m_session;
    QString m_exchange;
    QString m_logoUrl;
    ui::FormKit m_kit{this, QStringLiteral("Custodian Contract Note ")};
    QRadioButton *m_all, *m_selective, *m_bertal, *m_dayFolder;
    QProgressBar *m_bar;
    QLabel *m_percent, *m_generated, *m_rejected, *m_last14;
    bool m_running = false, m_cancel = false;
    NoteRunResult m_last;
};

// "Custodian Contract Note Printing": numbers the custodian contract notes of
// an exchange and trade date and shows, prints and exports their charges.
class Contfo_Cust : public QWidget {
    Q_OBJECT
public:
    explicit Contfo_Cust(Session &session, QWidget *parent = nullptr);

    void showCharges();         // "Show(F8)": the charges grid
    void viewReport();          // "View(F11)": numbers, then the report in the viewer
    void exportReport();        // "Export(F7)": numbers, then the report as report.txt
    void printReport();         // "Dos Print(F12)": as Export, then the print batch
    void exportClientCharges(); // "Export": the client's charges as CSV
    ui::Grid *grid() const { return m_grid; }

private:
    void propose();          // the next serial and the CSV file of the boxes
    std::shared_ptr<report::Report> numberAndReport(bool needClient);

    Session &m_session;
    ui::FormKit m_kit{this, QStringLiteral("Custodian Contract Note Printing")};
    ui::Grid *m_grid;
};

} // namespace kovra::contractnotes
