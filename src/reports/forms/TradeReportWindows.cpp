/*
 * Builds six report windows that share one pattern: the constructor lays out the criteria boxes,
 * buttons and in some cases a grid, then fills in starting values. A button handler calls
 * request(), which gathers the boxes as they stand together with the user's scope, and passes it
 * to a query or a report builder. Windows that export a sheet keep the rows of the last Show in
 * m_shown and write those, while the viewed and printed reports are built anew each time. The
 * registrations at the end tie each window to the key it is opened by.
 */
#include "reports/forms/TradeReportWindows.h"
#include "common/ProposedDate.h"

#include "common/Lookups.h"
#include "common/Session.h"
#include "core/Messages.h"
#include "core/ProgramFolder.h"
#include "core/Refusal.h"
#include "db/Clock.h"
#include "masters/forms/conthelp.h"
#include "reports/forms/TradeReportForms.h"
#include "schema/Schema.h"
#include "ui/FormRegistry.h"
#include "ui/FrmMG13.h"
#include "ui/Grid.h"
#include "ui/InputHelpers.h"

#include <QComboBox>

namespace kovra::reports {

using ui::Button;
using ui::Field;

namespace tradewindows {

db::Column column(const char *table, const char *name)
{
    return schema::column(QString::fromLatin1(table), QString::fromLatin1(name));
}

// The grid gets a section of its own, one column wide, so it does not share the column layout of
// the criteria boxes above it.
ui::Grid *addGrid(ui::FormKit &k, const char *name)
{
    k.section(QString(), 1, QStringLiteral("FrameGrid"));
    auto *grid = new ui::Grid;
    grid->setObjectName(QString::fromLatin1(name));
    grid->setMinimumHeight(300);
    k.widget(grid, 1);
    return grid;
}

// The exchange list of the main window, its current exchange chosen.
void exchanges(ui::FormKit &k, const Session &s, const QString &box, const QStringList &more = {})
{
    k.setItems(box, s.exchanges + more);
    k.setText(box, s.exchange);
}

// The proposed date is fetched once, so all the boxes named start on the same day.
void today(ui::FormKit &k, Session &s, const QStringList &boxes)
{
    const QDate d = proposedDate(s);
    for (const QString &b : boxes)
        k.setDate(b, d);
}

// Leaving the first date box gives the second the same date.
void copyOnLeave(ui::FormKit &k, const QString &from, const QString &to)
{
    // The copy replaces whatever the second box held, so a different end of the range has to be
    // entered after leaving the first box. The names are captured by value because the handler
    // outlives this call; the kit is captured by reference and must outlive the handler, as a
    // window's own member does.
    k.onLeave(from, [&k, from, to] { k.setText(to, k.text(from)); });
}

// The F3 button of a client box: the client picked goes into the box.
void clientHelp(ui::FormKit &k, const char *name, const QString &tip, std::function<void()> pick)
{
    k.field(Field::action(QString::fromLatin1(name), QStringLiteral("F3"), std::move(pick), QKeySequence(Qt::Key_F3)).tip(tip));
}

// A register window's buttons, Exit last under its own name; the window holds
// no typed work, only the choices of its report, and is built.
void buttonsAndBuild(ui::FormKit &k, std::initializer_list<Button> buttons, const char *exitName)
{
    for (const Button &b : buttons)
        k.button(b);
    k.button(Button::exit(QString::fromLatin1(exitName)));
    k.exitsWithoutAsking(ui::Holds::Criteria);
    k.build();
}

// The sheet of a window's rows written: the one message of every export.
void sheetExported(const QString &path)
{
    Messages::current().information(QStringLiteral("File Successfully Exported : ") + shownPath(path));
}

} // namespace tradewindows

using namespace tradewindows;

// The kit is bound to this widget here, before a derived constructor adds any field to it.
RegisterWindow::RegisterWindow(Session &session, const QString &caption, const char *objectName, QWidget *parent)
    : QWidget(parent), m_session(session), m_kit(this, caption)
{
    setObjectName(QString::fromLatin1(objectName));
}

// --- Trade_Detail_DAV ---------------------------------------------------------------------------

Trade_Detail_DAV::Trade_Detail_DAV(Session &session, QWidget *parent)
    : RegisterWindow(session, QStringLiteral("Trade Details CUR"), "Trade_Detail_DAV", parent)
{
    // The client box takes the code and the label beside it the name, both filled by one pick from
    // the client help.
    auto &k = m_kit;
    k.section(QString(), 3);
    k.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange")));
    k.field(Field::date(QStringLiteral("Text1"), QStringLiteral("Date From")).onNewRow());
    k.field(Field::date(QStringLiteral("Text2"), QStringLiteral("Date To")));
    k.field(Field::text(QStringLiteral("Text3"), QStringLiteral("Client")).column(column("CUPARTYMST", "PAR_CODE")).upper().onNewRow());
    clientHelp(k, "Command6", QStringLiteral("Client Help"),
               [this] { pickClientInto(m_kit, m_session, this, QStringLiteral("Text3"), QStringLiteral("Text4")); });
    k.field(Field::label(QStringLiteral("Text4")).spanning(2));
    m_grid = addGrid(k, "Grid1");
    buttonsAndBuild(k,
                    {Button::show(QStringLiteral("Command1"), [this] { showTrades(); }),
                     {QStringLiteral("Command3"), QStringLiteral("Export Excel"), {}, [this] { exportSheet(); }},
                     {QStringLiteral("Command4"), QStringLiteral("Export CSV"), {}, [this] { exportFile(QStringLiteral("TradeDetailReport.csv")); }},
                     {QStringLiteral("Command5"), QStringLiteral("Export Text"), {}, [this] { exportFile(QStringLiteral("TradeDetailReport.txt")); }}},
                    "Command2");
    exchanges(k, session, QStringLiteral("Combo1"));
    today(k, session, {QStringLiteral("Text1"), QStringLiteral("Text2")});
    copyOnLeave(k, QStringLiteral("Text1"), QStringLiteral("Text2"));
    m_shown.fields = QStringList();
    // Lays out the headings over twelve blank rows before the first Show; later calls use the
    // default minimum of ten.
    showRows(m_grid, tradeDetailColumns(), m_shown, 12);
    // Comes after the starting values have been set, so that filling them in does not leave the
    // kit marked as changed.
    k.markClean();
    resize(1300, 650);
}

// Takes the boxes without checking them. The scope comes from the session rather than from a box,
// so nothing typed here alters it.
TradeDetailRequest Trade_Detail_DAV::request() const
{
    TradeDetailRequest r;
    r.exchange = m_kit.text(QStringLiteral("Combo1"));
    r.from = m_kit.date(QStringLiteral("Text1"));
    r.to = m_kit.date(QStringLiteral("Text2"));
    r.client = m_kit.text(QStringLiteral("Text3"));
    r.scope = positions::UserScope::of(m_session);
    return r;
}

// The query finishes before m_shown or the grid is touched, so a failure leaves the earlier rows
// in both. An empty result still replaces them, and the operator is told after the grid has been
// cleared.
void Trade_Detail_DAV::showTrades()
{
    const report::ReportTable t = tradeDetails(m_session.db(), request());
    m_shown = t;
    showRows(m_grid, tradeDetailColumns(), t);
    if (t.isEmpty())
        Messages::current().information(QStringLiteral("No trades found for the selection."));
}

// Writes the rows of the last Show without a new query, so boxes changed since then have no effect
// on the sheet. This differs from exportFile, which queries afresh.
void Trade_Detail_DAV::exportSheet()
{
    const QString path = workFile(QStringLiteral("TradeDetailReport.xlsx"));
    writeTradeDetailSheet(path, m_shown);
    sheetExported(path);
}

void Trade_Detail_DAV::exportFile(const QString &name)
{
    // The boxes as they stand now, whatever the grid shows.
    const report::ReportTable t = tradeDetails(m_session.db(), request());
    const QString path = workFile(name);
    // The CSV and text buttons share this call and differ only in the file name, so the path is
    // all the writer has to tell them apart. The file is written for an empty result too, and the
    // message then says that no trades were found.
    writeTradeDetailFile(path, t);
    QString done = QStringLiteral("File ") + shownPath(path) + QStringLiteral(" Exported");
    if (t.isEmpty())
        done += QStringLiteral(": no trades found for the selection");
    Messages::current().show(done, QString(), Messages::Icon::None);
}

// --- ROT_FRM ------------------------------------------------------------------------------------

ROT_FRM::ROT_FRM(Session &session, QWidget *parent)
    : RegisterWindow(session, QStringLiteral("Register of Transactions"), "ROT_FRM", parent)
{
    // Dates and clients are both from/to pairs. Leaving the first box of a pair copies it to the
    // second, and the client help fills both client boxes at once.
    auto &k = m_kit;
    k.section(QString(), 2);
    k.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange")));
    k.field(Field::date(QStringLiteral("Text1"), QStringLiteral("Trade Date")).onNewRow());
    k.field(Field::date(QStringLiteral("Text4"), QStringLiteral("To")));
    k.field(Field::text(QStringLiteral("Text2"), QStringLiteral("Client")).column(column("CUPARTYMST", "PAR_CODE")).upper());
    clientHelp(k, "Command6", QStringLiteral("Client Help"),
               [this] { pickClientInto(m_kit, m_session, this, QStringLiteral("Text2"), QString(), QStringLiteral("Text3")); });
    k.field(Field::text(QStringLiteral("Text3"), QStringLiteral("To")).column(column("CUPARTYMST", "PAR_CODE")).upper());
    k.field(Field::combo(QStringLiteral("Combo2"), QStringLiteral("Branch")).upper());
    k.field(Field::combo(QStringLiteral("Combo3"), QStringLiteral("Group")).upper());
    buttonsAndBuild(k,
                    {Button::view(QStringLiteral("Command1"), [this] { view(); }), Button::dosPrint(QStringLiteral("Command2"), [this] { dosPrint(); }),
                     Button::exportText(QStringLiteral("Command3"), [this] { exportText(); })},
                    "Command4");
    db::Database &db = session.db();
    exchanges(k, session, QStringLiteral("Combo1"));
    today(k, session, {QStringLiteral("Text1"), QStringLiteral("Text4")});
    k.setItems(QStringLiteral("Combo2"), BranchCodes(db));
    // The text is set after the items so that the box starts blank instead of on one of the
    // branches; the group box below is treated the same way.
    k.setText(QStringLiteral("Combo2"), QString());
    k.setItems(QStringLiteral("Combo3"), ClientGroups(db));
    k.setText(QStringLiteral("Combo3"), QString());
    copyOnLeave(k, QStringLiteral("Text1"), QStringLiteral("Text4"));
    // Leaving Text2 with A10 in it, for example, puts A10 in Text3, which makes the range a single
    // client until the second box is changed.
    copyOnLeave(k, QStringLiteral("Text2"), QStringLiteral("Text3"));
    k.markClean();
    resize(620, 300);
}

// Both ends of each range are passed on as they stand; their order is not checked here.
TransactionRegisterRequest ROT_FRM::request() const
{
    TransactionRegisterRequest r;
    r.exchange = m_kit.text(QStringLiteral("Combo1"));
    r.from = m_kit.date(QStringLiteral("Text1"));
    r.to = m_kit.date(QStringLiteral("Text4"));
    r.clientFrom = m_kit.text(QStringLiteral("Text2"));
    r.clientTo = m_kit.text(QStringLiteral("Text3"));
    r.branch = m_kit.text(QStringLiteral("Combo2"));
    r.group = m_kit.text(QStringLiteral("Combo3"));
    r.scope = positions::UserScope::of(m_session);
    return r;
}

// Viewing, printing and exporting each call this, so each one reads the boxes and the database
// again. Changing a box between a view and a print therefore gives two different reports.
std::shared_ptr<report::Report> ROT_FRM::showmbills()
{
    return prepareReport(m_session.db(), transactionRegisterReport(m_session.db(), request(), m_session.CompanyName));
}

// m_viewer is set to the newest viewer; an earlier one is not closed here.
void ROT_FRM::view() { m_viewer = viewReport(showmbills(), QStringLiteral("Register of Transaction")); }
// The result is not used, because the operator has already been told when the print batch is
// missing.
void ROT_FRM::dosPrint() { dosPrintReport(showmbills()); }
void ROT_FRM::exportText() { exportReportText(showmbills(), QStringLiteral("Register of Transactions Exported Successfully")); }

// --- TradeInfo ----------------------------------------------------------------------------------

TradeInfo::TradeInfo(Session &session, QWidget *parent) : RegisterWindow(session, QStringLiteral("Useridwise Summary"), "TradeInfo", parent)
{
    // The user ID box is not turned to upper case, unlike the client and contract boxes of the
    // other windows, so the ID reaches the request in the case it was typed.
    auto &k = m_kit;
    k.section(QString(), 3);
    k.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange")));
    k.field(Field::date(QStringLiteral("Text1"), QStringLiteral("From Date")));
    k.field(Field::date(QStringLiteral("Text2"), QStringLiteral("To Date")));
    k.field(Field::text(QStringLiteral("Text3"), QStringLiteral("User ID")).column(column("CUTRNMAST", "USERID")));
    k.field(Field::check(QStringLiteral("Check1"), QStringLiteral("Include CL Transaction")));
    m_grid = addGrid(k, "Grid1");
    buttonsAndBuild(k,
                    {Button::show(QStringLiteral("Command1"), [this] { showSummary(); }), Button::view(QStringLiteral("Command2"), [this] { view(); }),
                     Button::dosPrint(QStringLiteral("Command4"), [this] { dosPrint(); })},
                    "Command3");
    exchanges(k, session, QStringLiteral("Combo1"));
    today(k, session, {QStringLiteral("Text1"), QStringLiteral("Text2")});
    // An empty table lays out the headings with a single blank row; showSummary keeps the same
    // minimum of one.
    showRows(m_grid, userIdSummaryColumns(), report::ReportTable(), 1);
    k.markClean();
    resize(1000, 600);
}

// Show, View and Dos Print all take their criteria from here, so a new criterion added here
// reaches all three.
UserIdSummaryRequest TradeInfo::request() const
{
    UserIdSummaryRequest r;
    r.exchange = m_kit.text(QStringLiteral("Combo1"));
    r.from = m_kit.date(QStringLiteral("Text1"));
    r.to = m_kit.date(QStringLiteral("Text2"));
    r.userId = m_kit.text(QStringLiteral("Text3"));
    r.includeCl = m_kit.checked(QStringLiteral("Check1"));
    r.scope = positions::UserScope::of(m_session);
    return r;
}

// The rows go straight to the grid and are not kept, as this window has no sheet to export from
// them.
void TradeInfo::showSummary() { showRows(m_grid, userIdSummaryColumns(), userIdSummary(m_session.db(), request()), 1); }

// The report is built from the boxes, not from the grid, so it can be viewed without a Show before
// it.
void TradeInfo::view()
{
    m_viewer = viewReport(prepareReport(m_session.db(), userIdSummaryReport(request(), m_session.CompanyName)),
                          QStringLiteral("UserId/Client Summary Report"));
}

void TradeInfo::dosPrint() { dosPrintReport(prepareReport(m_session.db(), userIdSummaryReport(request(), m_session.CompanyName))); }

// --- DayBookfrm ---------------------------------------------------------------------------------

DayBookfrm::DayBookfrm(Session &session, QWidget *parent) : RegisterWindow(session, QStringLiteral("Day Book"), "DayBookfrm", parent)
{
    // There is a single date instead of a range, and the contract help depends on it as well as on
    // the exchange.
    auto &k = m_kit;
    k.section(QString(), 2);
    k.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange")));
    k.field(Field::date(QStringLiteral("Text2"), QStringLiteral("Date")));
    k.field(Field::text(QStringLiteral("Text1"), QStringLiteral("Contract")).column(column("CUTRNMAST", "SECURITYNAME")).upper().spanning(2));
    k.field(Field::action(QStringLiteral("Command5"), QStringLiteral("F3"), [this] {
        const QDate date = m_kit.date(QStringLiteral("Text2"));
        // The date limits which contracts are offered, so the help refuses to open without a valid
        // one. The refusal names Text2, the box it concerns.
        if (!date.isValid())
            throw Refusal(QStringLiteral("Date is Mising!"), QStringLiteral("Text2"));
        masters::ContractFilter f;
        f.exchange = m_kit.text(QStringLiteral("Combo1"));
        // Contracts are asked for by expiry from the chosen day on: with the 15th in the box, the
        // filter starts at the 15th.
        f.expiringFrom = date;
        // Closing the help without a choice leaves the contract box as it was.
        if (const auto c = masters::conthelp::pick(m_session.db(), f, this))
            m_kit.setText(QStringLiteral("Text1"), c->v_cont);
    }, QKeySequence(Qt::Key_F3)).tip(QStringLiteral("Contract Help")));
    k.field(Field::check(QStringLiteral("Check1"), QStringLiteral("Include BF/CF")).onNewRow());
    buttonsAndBuild(k,
                    {Button::view(QStringLiteral("Command1"), [this] { view(); }), Button::dosPrint(QStringLiteral("Command2"), [this] { dosPrint(); }),
                     Button::exportText(QStringLiteral("Command3"), [this] { exportText(); })},
                    "Command4");
    exchanges(k, session, QStringLiteral("Combo1"));
    today(k, session, {QStringLiteral("Text2")});
    k.markClean();
    resize(620, 260);
}

// The contract is passed as the text in the box, whether typed or picked from the help.
DayBookRequest DayBookfrm::request() const
{
    DayBookRequest r;
    r.exchange = m_kit.text(QStringLiteral("Combo1"));
    r.date = m_kit.date(QStringLiteral("Text2"));
    r.contract = m_kit.text(QStringLiteral("Text1"));
    r.includeBfCf = m_kit.checked(QStringLiteral("Check1"));
    r.scope = positions::UserScope::of(m_session);
    return r;
}

// The one source of the day book for viewing, printing and exporting, so the three differ only in
// where the report goes. It is built again from the boxes at each call.
std::shared_ptr<report::Report> DayBookfrm::ShowDayBook()
{
    return prepareReport(m_session.db(), dayBookReport(request(), m_session.CompanyName));
}

void DayBookfrm::view() { m_viewer = viewReport(ShowDayBook(), QStringLiteral("Day Book")); }
void DayBookfrm::dosPrint() { dosPrintReport(ShowDayBook()); }
void DayBookfrm::exportText() { exportReportText(ShowDayBook(), QStringLiteral("Report Exported Successfully")); }

// --- Mismatch -----------------------------------------------------------------------------------

Mismatch::Mismatch(Session &session, QWidget *parent) : RegisterWindow(session, QStringLiteral("User Count Report"), "Mismatch", parent)
{
    // The range starts with the proposed date at both ends, and leaving the first date box copies
    // it to the second. The client help fills only the code, as there is no box for the name.
    auto &k = m_kit;
    k.section(QString(), 3);
    k.field(Field::date(QStringLiteral("Text1"), QStringLiteral("Date Range")));
    k.field(Field::date(QStringLiteral("Text2"), QStringLiteral("To")));
    k.field(Field::text(QStringLiteral("Text3"), QStringLiteral("ClientCode"), 10).upper());
    clientHelp(k, "Command5", QStringLiteral("Client Help(F3)"), [this] { pickClientInto(m_kit, m_session, this, QStringLiteral("Text3")); });
    m_grid = addGrid(k, "Grid3");
    buttonsAndBuild(k,
                    {{QStringLiteral("Command2"), QStringLiteral("Show"), {}, [this] { showdata(); }},
                     {QStringLiteral("Command6"), QStringLiteral("E&xport "), {}, [this] { exportSheet(); }}},
                    "Command4");
    today(k, session, {QStringLiteral("Text1"), QStringLiteral("Text2")});
    copyOnLeave(k, QStringLiteral("Text1"), QStringLiteral("Text2"));
    // m_shown has no rows yet, so this lays out the headings over one blank row.
    showRows(m_grid, userCountColumns(), m_shown, 1);
    k.markClean();
    resize(700, 560);
}

UserCountRequest Mismatch::request() const
{
    UserCountRequest r;
    r.from = m_kit.date(QStringLiteral("Text1"));
    r.to = m_kit.date(QStringLiteral("Text2"));
    r.client = m_kit.text(QStringLiteral("Text3"));
    r.scope = positions::UserScope::of(m_session);
    return r;
}

// m_shown is assigned only once the query has returned, so a failed query leaves both the rows and
// the grid of the previous Show in place.
void Mismatch::showdata()
{
    m_shown = userCount(m_session.db(), request());
    showRows(m_grid, userCountColumns(), m_shown, 1);
}

void Mismatch::exportSheet()
{
    const QString path = workFile(QStringLiteral("USER_COUNT.xlsx"));
    // Uses the same column list as the grid, so a column changed in userCountColumns changes in
    // both the window and the sheet. The rows are those of the last Show, not of the boxes as they
    // stand.
    writeSheet(path, QStringLiteral("USER_COUNT"), userCountColumns(), m_shown);
    sheetExported(path);
}

// --- TurnOver_50Frm -----------------------------------------------------------------------------

TurnOver_50Frm::TurnOver_50Frm(Session &session, QWidget *parent)
    : RegisterWindow(session, QStringLiteral("Turnover Report(50 CLients)"), "TurnOver_50Frm", parent)
{
    // Unlike the other windows, the dates start with the whole financial year of the session
    // instead of the proposed date, and the second date does not follow the first.
    auto &k = m_kit;
    k.section(QString(), 3);
    k.field(Field::date(QStringLiteral("Text1"), QStringLiteral("Date From")));
    k.field(Field::date(QStringLiteral("Text2"), QStringLiteral("Date To")));
    k.field(Field::text(QStringLiteral("Text3"), QStringLiteral("No. of Client List"), 6).upper());
    k.field(Field::list(QStringLiteral("Combo2"), QStringLiteral("Exchange")));
    k.field(Field::check(QStringLiteral("Check1"), QStringLiteral("Symbol Wise ")));
    m_grid = addGrid(k, "Grid1");
    buttonsAndBuild(k,
                    {Button::show(QStringLiteral("Command5"), [this] { showClients(); }),
                     {QStringLiteral("Command8"), QStringLiteral("E&xport "), {}, [this] { exportSheet(); }}},
                    "Command4");
    k.setDate(QStringLiteral("Text1"), session.FinYrFrom);
    k.setDate(QStringLiteral("Text2"), session.FinYrTo);
    // The number of clients is handled as text: it starts as 100 and request() passes it on
    // without converting it.
    k.setText(QStringLiteral("Text3"), QStringLiteral("100"));
    // ALL is added after the session's exchanges, while the session's current exchange stays the
    // one chosen at the start.
    exchanges(k, session, QStringLiteral("Combo2"), {QStringLiteral("ALL")});
    showRows(m_grid, topClientColumns(), m_shown);
    // Hidden after showRows, which gives the grid its columns. This is done once here; showClients
    // does not repeat it.
    m_grid->setColumnHidden(0, true); // the row number
    k.markClean();
    resize(1200, 600);
}

// The count and the exchange go through as shown in the boxes, so ALL reaches the query as that
// word and has to be understood there.
TopClientRequest TurnOver_50Frm::request() const
{
    TopClientRequest r;
    r.from = m_kit.date(QStringLiteral("Text1"));
    r.to = m_kit.date(QStringLiteral("Text2"));
    r.count = m_kit.text(QStringLiteral("Text3"));
    r.exchange = m_kit.text(QStringLiteral("Combo2"));
    r.symbolWise = m_kit.checked(QStringLiteral("Check1"));
    r.scope = positions::UserScope::of(m_session);
    return r;
}

// Keeps the rows in m_shown before painting them, so that exportSheet can write the same rows
// without running the query again.
void TurnOver_50Frm::showClients()
{
    m_shown = topClientTurnover(m_session.db(), request());
    showRows(m_grid, topClientColumns(), m_shown);
}

// Box changes made after the last Show, such as a different count, reach the file only after
// another Show.
void TurnOver_50Frm::exportSheet()
{
    const QString path = workFile(QStringLiteral("TurnOver.xlsx"));
    writeTopClientSheet(path, m_shown);
    sheetExported(path);
}

// Each key is paired with a function that creates the window under the given parent, which then
// owns it by Qt's rules. The keys do not always resemble the class names: user_cnt opens Mismatch
// and m_turnsymbol opens TurnOver_50Frm. A class can thus be renamed freely, but a changed key
// must also change wherever it is used to open the window.
KOVRA_REGISTER_FORM("m_trnsdetail", [](Session &s, QWidget *parent) -> QWidget * { return new Trade_Detail_DAV(s, parent); });
KOVRA_REGISTER_FORM("m_ROT_FRM", [](Session &s, QWidget *parent) -> QWidget * { return new ROT_FRM(s, parent); });
KOVRA_REGISTER_FORM("m_tradeinfo", [](Session &s, QWidget *parent) -> QWidget * { return new TradeInfo(s, parent); });
KOVRA_REGISTER_FORM("m_daybookfrm", [](Session &s, QWidget *parent) -> QWidget * { return new DayBookfrm(s, parent); });
KOVRA_REGISTER_FORM("user_cnt", [](Session &s, QWidget *parent) -> QWidget * { return new Mismatch(s, parent); });
KOVRA_REGISTER_FORM("m_turnsymbol", [](Session &s, QWidget *parent) -> QWidget * { return new TurnOver_50Frm(s, parent); });

} // namespace kovra::reports
