#pragma once

#include "contractnotes/DigitalLog.h"
#include "positions/CommodityConfirmation.h"
#include "positions/NetQuantities.h"
#include "positions/OlderContractNote.h"
#include "positions/SymbolPivot.h"
#include "ui/FormKit.h"
#include "ui/ReportForm.h"

#include <QWidget>

class QRadioButton;

namespace kovra {
struct Session;
}
namespace kovra::ui {
class Grid;
}

namespace kovra::positions {

// "Contract Note": the older contract note of the commodity trades of a date.
class ContNote : public ui::ReportForm {
    Q_OBJECT
public:
    explicit ContNote(Session &session, QWidget *parent = nullptr);
    OlderNoteArgs args();
    bool exportNote();   // "Export(F7)"
    void dosPrint();     // "Dos Print(F12)"

protected:
    std::optional<report::ReportLayout> prepare() override;
    std::shared_ptr<report::Report> collect(const report::ReportLayout &layout, const report::Progress &progress) override;

private:
    Session &m_session;
    OlderNoteArgs m_args;
};

// "Trade Confirmation(Contract-Date wise)": the commodity confirmation,
// viewed, exported, printed and mailed to each client.
class COCONF1 : public ui::ReportForm {
    Q_OBJECT
public:
    explicit COCONF1(Session &session, QWidget *parent = nullptr);
    CoConfArgs args();
    bool exportConfirmation();   // "E&xport"
    void dosPrint();             // "&Dos Print"
    void email();                // "E-&Mail"
    // Tests: what sends each mail (by default the company's mail server).
    void setSender(std::function<void(const MailMessage &)> send) { m_send = std::move(send); }

protected:
    std::optional<report::ReportLayout> prepare() override;
    std::shared_ptr<report::Report> collect(const report::ReportLayout &layout, const report::Progress &progress) override;

private:
    Session &m_session;
    CoConfArgs m_args;
    std::function<void(const MailMessage &)> m_send;
};

// "Digital Log Report": the mails of a document type sent over a range of days.
class frmcontlog : public ui::ReportForm {
    Q_OBJECT
public:
    explicit frmcontlog(Session &session, QWidget *parent = nullptr);
    contractnotes::DigitalLogQuery query();
    // "Print(F12)": the view, then, once it is closed, the text print.
    void print();

protected:
    std::optional<report::ReportLayout> prepare() override;
    std::shared_ptr<report::Report> collect(const report::ReportLayout &layout, const report::Progress &progress) override;

private:
    Session &m_session;
    contractnotes::DigitalLogQuery m_query;
};

// "Client Net": each client's sale, buy and net quantities per symbol and day.
class frmclientnet : public ui::ReportForm {
    Q_OBJECT
public:
    explicit frmclientnet(Session &session, QWidget *parent = nullptr);
    NetQtyArgs args();
    bool exportReport();   // "E&xport"
    void dosPrint();       // "&Dos Print"
    QRadioButton *symbolWiseOption() const { return m_symbolWise; }

protected:
    std::optional<report::ReportLayout> prepare() override;
    std::shared_ptr<report::Report> collect(const report::ReportLayout &layout, const report::Progress &progress) override;

private:
    Session &m_session;
    QRadioButton *m_clientWise, *m_symbolWise;
    NetQtyArgs m_args;
};

// "Symbol wise Position": one symbol's quantities per client and expiry, in
// a grid closed by a "Total" row, exported as a workbook.
class SymbolPosNew : public QWidget {
    Q_OBJECT
public:
    explicit SymbolPosNew(Session &session, QWidget *parent = nullptr);
    SymbolPivotArgs args() const;
    void show_();        // "Show(F8)"
    void exportGrid();   // "Export(F7)"

    ui::FormKit &kit() { return m_kit; }
    ui::Grid *grid() const { return m_grid; }
    QRadioButton *forTheDayOption() const { return m_forTheDay; }
    const SymbolPivot &pivot() const { return m_pivot; }

private:
    Session &m_session;
    ui::FormKit m_kit;
    ui::Grid *m_grid;
    QRadioButton *m_asOn, *m_forTheDay;
    SymbolPivot m_pivot;
};

} // namespace kovra::positions
