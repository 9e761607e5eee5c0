/*
 * Builds the criteria form behind two payment control reports and turns its choices into a shown
 * report, a text file, a print run or, in one variant, a coloured grid and a workbook. The flag
 * given to the constructor decides which controls exist, and later methods test the same flag
 * before they touch a control that belongs to one variant. Report actions go through args() and
 * ShowPCR(), so they read the form afresh each time. The grid path instead keeps the rows it
 * fetched, and the workbook is written from those.
 */
#include "accounts/forms/PaymentControlForms.h"
#include "common/ProposedDate.h"
#include "masters/forms/clienthelp.h"

#include "accounts/forms/Pickers.h"
#include "common/Lookups.h"
#include "common/Session.h"
#include "core/Messages.h"
#include "core/ProgramFolder.h"
#include "db/Clock.h"
#include "report/PrinterChoice.h"
#include "report/TextReport.h"
#include "ui/FormRegistry.h"
#include "ui/FrmMG13.h"
#include "ui/Grid.h"
#include "ui/InputHelpers.h"
#include "ui/ReportPrinting.h"
#include "ui/WorkArea.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QRadioButton>

namespace kovra::accounts {

using ui::Field;

// One class serves two forms. With withGrid there are the client name box, the Default/Type4
// choice, the last-day check and the hidden grid; without it there is the "Order By" list and a
// single report type. Asking the kit for a control of the other variant would name one that was
// not created.
Paycont::Paycont(Session &session, bool withGrid, QWidget *parent)
    : QWidget(parent), m_session(session), m_withGrid(withGrid),
      m_kit(this, withGrid ? QStringLiteral("Payment Control Report") : QStringLiteral("Payment Control Report-II"))
{
    setObjectName(withGrid ? QStringLiteral("Paycont") : QStringLiteral("PayCont1"));
    // Closing the window deletes it, so callers must not keep a plain pointer past that.
    setAttribute(Qt::WA_DeleteOnClose);
    db::Database &db = session.db();
    auto &k = m_kit;
    k.section(QString(), 4);
    k.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange"), session.exchanges + QStringList{QStringLiteral("All")}));
    k.field(Field::date(QStringLiteral("DTP1"), QStringLiteral("Trade Date")));
    k.field(Field::date(QStringLiteral("DTP2"), QStringLiteral("Financial Date")));
    k.field(Field::text(QStringLiteral("Text1"), QStringLiteral("Branch"), 10).upper().onNewRow());
    k.button({QStringLiteral("Command1"), QStringLiteral("Branch Help"), {}, [this] { branchHelp(); }, false});
    k.field(Field::combo(QStringLiteral("Combo2"), QStringLiteral("Group")));
    k.field(Field::text(QStringLiteral("Text2"), QStringLiteral("Client"), 10).upper());
    k.button({QStringLiteral("Command2"), QStringLiteral("Client Help"), {}, [this] { clientHelp(); }, false});
    if (withGrid) {
        k.field(Field::text(QStringLiteral("Text3"), QString()).readonly().spanning(2));
        auto *box = new QGroupBox(QStringLiteral("Report Type"));
        box->setObjectName(QStringLiteral("Frame2"));
        auto *lay = new QHBoxLayout(box);
        m_default = new QRadioButton(QStringLiteral("Default"));
        m_default->setObjectName(QStringLiteral("Option2"));
        m_type4 = new QRadioButton(QStringLiteral("Type4"));
        m_type4->setObjectName(QStringLiteral("Option5"));
        lay->addWidget(m_default);
        lay->addWidget(m_type4);
        m_default->setChecked(true);
        k.widget(box, 1);
        k.field(Field::check(QStringLiteral("Check3"), QStringLiteral("P/L on Last Trading Date")));
    } else {
        k.field(Field::list(QStringLiteral("Combo3"), QStringLiteral("Order By"), {QStringLiteral("Code"), QStringLiteral("Name")}));
        auto *box = new QGroupBox(QStringLiteral("Report Type"));
        box->setObjectName(QStringLiteral("Frame2"));
        auto *lay = new QHBoxLayout(box);
        auto *type1 = new QRadioButton(QStringLiteral("Type1"));
        type1->setObjectName(QStringLiteral("Option1"));
        type1->setChecked(true);
        lay->addWidget(type1);
        k.widget(box, 1);
    }
    // The grid is created hidden and without columns; SHOW_pcr_grid() gives it both headings and
    // rows. In the other variant m_grid stays null.
    if (withGrid) {
        k.section(QString(), 1);
        m_grid = new ui::Grid;
        m_grid->setObjectName(QStringLiteral("Grid1"));
        m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_grid->setMinimumHeight(320);
        m_grid->setSortingEnabled(false);
        k.widget(m_grid, 1);
        m_grid->hide();
    }
    k.button({QStringLiteral("Command3"), QStringLiteral("&View"), {}, [this] { view(); }});
    k.button({QStringLiteral("Command4"), QStringLiteral("&Dos Print"), {}, [this] { dosPrint(); }});
    k.button({QStringLiteral("Command5"), QStringLiteral("E&xport"), {}, [this] { exportText(); }});
    if (withGrid) {
        k.button({QStringLiteral("Command7"), QStringLiteral("Show Grid"), {}, [this] { SHOW_pcr_grid(); }});
        // exportWorkbook() throws when no grid has been shown, so the message with the file name
        // is reached after a finished export only.
        k.button({QStringLiteral("Command9"), QStringLiteral("X&LS"), {}, [this] {
                      const QString f = exportWorkbook();
                      Messages::current().information(QStringLiteral("File Exported in ") + f);
                  }});
    }
    k.button({QStringLiteral("Command6"), QStringLiteral("&Exit"), {}, [this] { close(); }});
    k.build();
    k.exitsWithoutAsking(ui::Holds::Criteria);
    if (withGrid && k.optionsMenu()) {
        auto *full = k.optionsMenu()->addAction(QStringLiteral("Full Screen"));
        full->setObjectName(QStringLiteral("m_full"));
        full->setCheckable(true);
        connect(full, &QAction::toggled, this, [this](bool on) { ui::showFull(this, on); });
    }
    ui::FillGroupCombo(k.as<QComboBox>(QStringLiteral("Combo2")), db);
    k.setText(QStringLiteral("Combo2"), QString());
    // Both dates start from the same proposed date; the user can then set them apart.
    const QDate today = proposedDate(session);
    k.setDate(QStringLiteral("DTP1"), today);
    k.setDate(QStringLiteral("DTP2"), today);
    k.setText(QStringLiteral("Combo1"), session.exchange);
    // Check3 exists in the grid variant and Combo3 in the other, so the defaults branch just as
    // args() does.
    if (withGrid)
        k.setChecked(QStringLiteral("Check3"), pcrLastDayPnlDefault(session.CompPrefix));
    else
        k.setText(QStringLiteral("Combo3"), QStringLiteral("Name"));
    k.onLeave(QStringLiteral("Text2"), [this] { clientLeft(); });
    resize(withGrid ? 1100 : 760, withGrid ? 600 : 260);
}

// Runs when the client box loses focus. The code is put back in upper case before it is checked,
// an empty box is accepted as no client, and an unknown code is refused and ends the method before
// the name lookup.
void Paycont::clientLeft()
{
    const QString code = m_kit.text(QStringLiteral("Text2")).toUpper();
    if (code.isEmpty())
        return;
    m_kit.setText(QStringLiteral("Text2"), code);
    if (!ClientExists(m_session.db(), code)) {
        m_kit.refuse(Refusal(QStringLiteral("Invalid Client Code!"), QStringLiteral("Text2"), QStringLiteral("Validate")));
        return;
    }
    if (m_withGrid)
        m_kit.setText(QStringLiteral("Text3"), GetPartyName(m_session.db(), code));
}

// An empty result means the picker was closed without a choice, and the branch already typed is
// then kept.
void Paycont::branchHelp()
{
    const QString b = BRHELP::pick(m_session.db(), this);
    if (!b.isEmpty())
        m_kit.setText(QStringLiteral("Text1"), b);
}

// Code and name come from the same picked record, so the name box needs no lookup of its own here.
void Paycont::clientHelp()
{
    if (const auto c = masters::pickClient(m_session, this)) {
        m_kit.setText(QStringLiteral("Text2"), c->code);
        if (m_withGrid)
            m_kit.setText(QStringLiteral("Text3"), c->name);
    }
}

// Reads the current state of the controls. The variant without the grid leaves lastDayPnl at its
// default, and the grid variant does the same with orderByName. Text in Combo3 other than "Code"
// counts as ordering by name.
PaymentControlArgs Paycont::args() const
{
    PaymentControlArgs a;
    a.exchange = m_kit.text(QStringLiteral("Combo1"));
    a.tradeDate = m_kit.date(QStringLiteral("DTP1"));
    a.financialDate = m_kit.date(QStringLiteral("DTP2"));
    a.branch = m_kit.text(QStringLiteral("Text1"));
    a.group = m_kit.text(QStringLiteral("Combo2"));
    a.client = m_kit.text(QStringLiteral("Text2"));
    if (m_withGrid)
        a.lastDayPnl = m_kit.checked(QStringLiteral("Check3"));
    else
        a.orderByName = m_kit.text(QStringLiteral("Combo3")) != QLatin1String("Code");
    return a;
}

// Viewing, exporting and printing share this one builder. m_type4 is null in the variant without
// the grid; the conditional evaluates it in the grid branch alone, so the test on m_withGrid must
// stay in front. The user paper size is set just when selectDotMatrixPrinter() reports success;
// otherwise the report keeps its own paper.
std::shared_ptr<report::Report> Paycont::ShowPCR()
{
    auto r = m_withGrid ? paymentControlReport(m_session.db(), args(), m_type4->isChecked())
                        : paymentControl2Report(m_session.db(), args());
    if (ui::selectDotMatrixPrinter(r->layout()))
        r->layout().setUserPaper(2400, 4000);
    return r;
}

void Paycont::view() { ui::FrmMG13::showReport(ShowPCR(), QStringLiteral("Payment Control Report")); }

// Builds the report anew and writes it under one fixed file name, then hands it back to the
// caller.
std::shared_ptr<report::Report> Paycont::PCR_export()
{
    auto r = ShowPCR();
    r->writeText(workFile(QStringLiteral("report.txt")));
    return r;
}

void Paycont::dosPrint()
{
    // one export, then the print batch
    PCR_export();
    // The batch starts after the text file is written; started earlier, it could meet the file of
    // a previous run.
    report::runPrintBatch(QStringLiteral("print"));
}

void Paycont::exportText()
{
    PCR_export();
    Messages::current().information(QStringLiteral("File Successfully Exported"));
}

// Fetches the rows first, so a query that throws leaves the window and the earlier rows as they
// were. The rows and their exchange are kept in members because exportWorkbook() writes what was
// shown, even if the criteria have been changed since.
void Paycont::SHOW_pcr_grid()
{
    if (!m_grid)
        return;
    const PaymentControlArgs a = args();
    m_rows = pcrGridRows(m_session.db(), a);
    m_gridExchange = a.exchange;
    ui::showFull(this, true);
    m_grid->show();
    auto *cells = m_grid->cells();
    const QStringList heads = pcrGridHeadings();
    // Zero rows drops the earlier listing, so pressing Show Grid again does not add to it.
    cells->setShape(0, int(heads.size()));
    for (int c = 0; c < heads.size(); ++c) {
        cells->column(c).heading = heads[c];
        cells->columnChanged(c);
    }
    // setColumnAlignment() counts columns from 1, while column(c) above counts from 0.
    for (int c = 6; c <= 17; ++c)
        m_grid->setColumnAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    m_grid->setToolTip(pcrGridTitle(a.exchange));
    QList<QVariantList> shown;
    for (const auto &r : m_rows) {
        QVariantList line;
        for (const QString &c : r.cells)
            line << c;
        shown << line;
    }
    cells->appendRows(shown);
    // Row colours go on after the rows exist. Entry i of m_rows is grid row i + 1, so a branch
    // total at index 4 colours row 5.
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].kind == PcrGridRow::BranchTotal)
            m_grid->setRowColour(i + 1, palette().color(QPalette::Button));
        else if (m_rows[i].kind == PcrGridRow::GrandTotal)
            m_grid->setRowColour(i + 1, QColor(192, 192, 255));
    }
    // Set last: if the first filling fails on the way, the workbook export stays refused.
    m_gridShown = true;
}

// Writes the kept rows with a title made from the exchange they were fetched for, not from the one
// now in the combo box.
QString Paycont::exportWorkbook()
{
    if (!m_gridShown)
        throw Refusal(QStringLiteral("Press Show Grid first: the grid is empty."), QStringLiteral("Command7"));
    const QString file = workFile(QStringLiteral("PCR.xlsx"));
    writePcrWorkbook(file, pcrGridTitle(m_gridExchange), m_rows);
    return file;
}

} // namespace kovra::accounts

// Two keys open the same class; the flag picks the variant, and with it the title and object name.
KOVRA_REGISTER_FORM("m_paycont", [](kovra::Session &s, QWidget *parent) -> QWidget * {
    return new kovra::accounts::Paycont(s, true, parent);
});
KOVRA_REGISTER_FORM("m_paycont1", [](kovra::Session &s, QWidget *parent) -> QWidget * {
    return new kovra::accounts::Paycont(s, false, parent);
});
