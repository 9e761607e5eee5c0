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
    ui::ReportRead reader(const report::ReportLayout &layout) override;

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
    // "&View": the report in the viewer on the form, over the whole form
    // when the company's report size is "Maximum".
    bool view();
    bool exportConfirmation();   // "E&xport"
    void dosPrint();             // "&Dos Print"
    void email();                // "E-&Mail"
    // Tests: what sends each mail (by default the company's mail server).
    void setSender(std::function<void(const MailMessage &)> send) { m_send = std::move(send); }

protected:
    std::optional<report::ReportLayout> prepare() override;
    ui::ReportRead reader(const report::ReportLayout &layout) override;

private:
    Session &m_session;
    CoConfArgs m_args;
    std::function<void(const MailMessage &)> m_send;
    QAction *m_full = nullptr;   // "Full Screen"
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
    ui::ReportRead reader(const report::ReportLayout &layout) override;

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
    ui::ReportRead reader(const report::ReportLayout &layout) override;

private:
    Session &m_session;
    QRadioButton *m_clientWise, *m_symbolWise;
    NetQtyArgs m_args;
};

// One symbol's quantities per client and expiry in a grid, exported as a
// workbook, in two windows of the one rule: "Symbol wise Position" (as on a
// date or for the day, a "Total" row, an Options menu) and "Client Position"
// (as on a date only, no total row, no menu; an empty symbol shows no row).
class SymbolPositionForm : public QWidget {
    Q_OBJECT
public:
    SymbolPivotArgs args() const;
    void show_();        // "Show(F8)"
    void exportGrid();   // "Export(F7)"

    ui::FormKit &kit() { return m_kit; }
    ui::Grid *grid() const { return m_grid; }
    // "For the Day"; null in "Client Position".
    QRadioButton *forTheDayOption() const { return m_forTheDay; }
    const SymbolPivot &pivot() const { return m_pivot; }

protected:
    enum class Twin { SymbolWise, ClientWise };
    SymbolPositionForm(Session &session, Twin twin, QWidget *parent);

private:
    Session &m_session;
    Twin m_twin;
    ui::FormKit m_kit;
    ui::Grid *m_grid;
    QRadioButton *m_forTheDay = nullptr;
    SymbolPivot m_pivot;
};

class SymbolPosNew : public SymbolPositionForm {
    Q_OBJECT
public:
    explicit SymbolPosNew(Session &session, QWidget *parent = nullptr) : SymbolPositionForm(session, Twin::SymbolWise, parent) {}
};

class SymbolPos : public SymbolPositionForm {
    Q_OBJECT
public:
    explicit SymbolPos(Session &session, QWidget *parent = nullptr) : SymbolPositionForm(session, Twin::ClientWise, parent) {}
};

} // namespace kovra::positions
