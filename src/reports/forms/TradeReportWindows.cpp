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

void today(ui::FormKit &k, Session &s, const QStringList &boxes)
{
    const QDate d = proposedDate(s);
    for (const QString &b : boxes)
        k.setDate(b, d);
}

// Leaving the first date box gives the second the same date.
void copyOnLeave(ui::FormKit &k, const QString &from, const QString &to)
{
    k.onLeave(from, [&k, from, to] { k.setText(to, k.text(from)); });
}

// The F3 button beside a client box: the client picker.
void clientHelpButton(ui::FormKit &k, const QString &name, const std::function<void()> &pick, const QString &tip)
{
    k.field(Field::action(name, QStringLiteral("F3"), pick, QKeySequence(Qt::Key_F3)).tip(tip));
}

// The window's last button, "Exit", and the window built: it holds criteria only.
void exitAndBuild(ui::FormKit &k, const QString &exitButton)
{
    k.button(Button::exit(exitButton));
    k.exitsWithoutAsking(ui::Holds::Criteria);
    k.build();
}

// The buttons of a register: View(F11), Dos Print(F12) and Export(F7), then
// Exit; the window built.
void registerButtons(ui::FormKit &k, const std::function<void()> &view, const std::function<void()> &dosPrint,
                     const std::function<void()> &exportText)
{
    k.button({QStringLiteral("Command1"), QStringLiteral("View(F11)"), QKeySequence(Qt::Key_F11), view});
    k.button({QStringLiteral("Command2"), QStringLiteral("Dos Print(F12)"), QKeySequence(Qt::Key_F12), dosPrint});
    k.button({QStringLiteral("Command3"), QStringLiteral("Export(F7)"), QKeySequence(Qt::Key_F7), exportText});
    exitAndBuild(k, QStringLiteral("Command4"));
}

// A request's dates from the two date boxes, and the user's scope.
template <class Request>
Request datedRequest(const ui::FormKit &k, const Session &s, const QString &fromBox, const QString &toBox)
{
    Request r;
    r.from = k.date(fromBox);
    r.to = k.date(toBox);
    r.scope = positions::UserScope::of(s);
    return r;
}

// A spreadsheet written to the program folder, said so.
void sayExported(const QString &path)
{
    Messages::current().information(QStringLiteral("File Successfully Exported : ") + shownPath(path));
}

} // namespace tradewindows

using namespace tradewindows;

// --- Trade_Detail_DAV ---------------------------------------------------------------------------

Trade_Detail_DAV::Trade_Detail_DAV(Session &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("Trade Details ZEV"))
{
    setObjectName(QStringLiteral("Trade_Detail_DAV"));
    auto &k = m_kit;
    k.section(QString(), 3);
    k.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange")));
    k.field(Field::date(QStringLiteral("Text1"), QStringLiteral("Date From")).onNewRow());
    k.field(Field::date(QStringLiteral("Text2"), QStringLiteral("Date To")));
    k.field(Field::text(QStringLiteral("Text3"), QStringLiteral("Client")).column(column("CUPARTYMST", "PAR_CODE")).upper().onNewRow());
    clientHelpButton(k, QStringLiteral("Command6"),
                     [this] { pickClientInto(m_kit, m_session, this, QStringLiteral("Text3"), QStringLiteral("Text4")); },
                     QStringLiteral("Client Help"));
    k.field(Field::label(QStringLiteral("Text4")).spanning(2));
    m_grid = addGrid(k, "Grid1");
    k.button({QStringLiteral("Command1"), QStringLiteral("Show(F8)"), QKeySequence(Qt::Key_F8), [this] { showTrades(); }});
    k.button({QStringLiteral("Command3"), QStringLiteral("Export Excel"), {}, [this] { exportSheet(); }});
    k.button({QStringLiteral("Command4"), QStringLiteral("Export CSV"), {}, [this] { exportFile(QStringLiteral("TradeDetailReport.csv")); }});
    k.button({QStringLiteral("Command5"), QStringLiteral("Export Text"), {}, [this] { exportFile(QStringLiteral("TradeDetailReport.txt")); }});
    exitAndBuild(k, QStringLiteral("Command2"));
    exchanges(k, session, QStringLiteral("Combo1"));
    today(k, session, {QStringLiteral("Text1"), QStringLiteral("Text2")});
    copyOnLeave(k, QStringLiteral("Text1"), QStringLiteral("Text2"));
    m_shown.fields = QStringList();
    showRows(m_grid, tradeDetailColumns(), m_shown, 12);
    k.markClean();
    resize(1300, 650);
}

TradeDetailRequest Trade_Detail_DAV::request() const
{
    auto r = datedRequest<TradeDetailRequest>(m_kit, m_session, QStringLiteral("Text1"), QStringLiteral("Text2"));
    r.exchange = m_kit.text(QStringLiteral("Combo1"));
    r.client = m_kit.text(QStringLiteral("Text3"));
    return r;
}

void Trade_Detail_DAV::showTrades()
{
    const report::ReportTable t = tradeDetails(m_session.db(), request());
    m_shown = t;
    showRows(m_grid, tradeDetailColumns(), t);
    if (t.isEmpty())
        Messages::current().information(QStringLiteral("No trades found for the selection."));
}

void Trade_Detail_DAV::exportSheet()
{
    const QString path = programFile(QStringLiteral("TradeDetailReport.xlsx"));
    writeTradeDetailSheet(path, m_shown);
    sayExported(path);
}

void Trade_Detail_DAV::exportFile(const QString &name)
{
    // The boxes as they stand now, whatever the grid shows.
    const report::ReportTable t = tradeDetails(m_session.db(), request());
    const QString path = programFile(name);
    writeTradeDetailFile(path, t);
    QString done = QStringLiteral("File ") + shownPath(path) + QStringLiteral(" Exported");
    if (t.isEmpty())
        done += QStringLiteral(": no trades found for the selection");
    Messages::current().show(done, QString(), Messages::Icon::None);
}

// --- ROT_FRM ------------------------------------------------------------------------------------

ROT_FRM::ROT_FRM(Session &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("Register of Transactions"))
{
    setObjectName(QStringLiteral("ROT_FRM"));
    auto &k = m_kit;
    k.section(QString(), 2);
    k.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange")));
    k.field(Field::date(QStringLiteral("Text1"), QStringLiteral("Trade Date")).onNewRow());
    k.field(Field::date(QStringLiteral("Text4"), QStringLiteral("To")));
    k.field(Field::text(QStringLiteral("Text2"), QStringLiteral("Client")).column(column("CUPARTYMST", "PAR_CODE")).upper());
    clientHelpButton(k, QStringLiteral("Command6"),
                     [this] { pickClientInto(m_kit, m_session, this, QStringLiteral("Text2"), QString(), QStringLiteral("Text3")); },
                     QStringLiteral("Client Help"));
    k.field(Field::text(QStringLiteral("Text3"), QStringLiteral("To")).column(column("CUPARTYMST", "PAR_CODE")).upper());
    k.field(Field::combo(QStringLiteral("Combo2"), QStringLiteral("Branch")).upper());
    k.field(Field::combo(QStringLiteral("Combo3"), QStringLiteral("Group")).upper());
    registerButtons(k, [this] { view(); }, [this] { dosPrint(); }, [this] { exportText(); });
    db::Database &db = session.db();
    exchanges(k, session, QStringLiteral("Combo1"));
    today(k, session, {QStringLiteral("Text1"), QStringLiteral("Text4")});
    k.setItems(QStringLiteral("Combo2"), BranchCodes(db));
    k.setText(QStringLiteral("Combo2"), QString());
    k.setItems(QStringLiteral("Combo3"), ClientGroups(db));
    k.setText(QStringLiteral("Combo3"), QString());
    copyOnLeave(k, QStringLiteral("Text1"), QStringLiteral("Text4"));
    copyOnLeave(k, QStringLiteral("Text2"), QStringLiteral("Text3"));
    k.markClean();
    resize(620, 300);
}

TransactionRegisterRequest ROT_FRM::request() const
{
    auto r = datedRequest<TransactionRegisterRequest>(m_kit, m_session, QStringLiteral("Text1"), QStringLiteral("Text4"));
    r.exchange = m_kit.text(QStringLiteral("Combo1"));
    r.clientFrom = m_kit.text(QStringLiteral("Text2"));
    r.clientTo = m_kit.text(QStringLiteral("Text3"));
    r.branch = m_kit.text(QStringLiteral("Combo2"));
    r.group = m_kit.text(QStringLiteral("Combo3"));
    return r;
}

std::shared_ptr<report::Report> ROT_FRM::showmbills()
{
    return prepareReport(m_session.db(), transactionRegisterReport(m_session.db(), request(), m_session.CompanyName));
}

void ROT_FRM::view() { m_viewer = viewReport(showmbills(), QStringLiteral("Register of Transaction")); }
void ROT_FRM::dosPrint() { dosPrintReport(showmbills()); }
void ROT_FRM::exportText() { exportReportText(showmbills(), QStringLiteral("Register of Transactions Exported Successfully")); }

// --- TradeInfo ----------------------------------------------------------------------------------

TradeInfo::TradeInfo(Session &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("Useridwise Summary"))
{
    setObjectName(QStringLiteral("TradeInfo"));
    auto &k = m_kit;
    k.section(QString(), 3);
    k.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange")));
    k.field(Field::date(QStringLiteral("Text1"), QStringLiteral("From Date")));
    k.field(Field::date(QStringLiteral("Text2"), QStringLiteral("To Date")));
    k.field(Field::text(QStringLiteral("Text3"), QStringLiteral("User ID")).column(column("CUTRNMAST", "USERID")));
    k.field(Field::check(QStringLiteral("Check1"), QStringLiteral("Include CL Transaction")));
    m_grid = addGrid(k, "Grid1");
    k.button({QStringLiteral("Command1"), QStringLiteral("Show(F8)"), QKeySequence(Qt::Key_F8), [this] { showSummary(); }});
    k.button({QStringLiteral("Command2"), QStringLiteral("View(F11)"), QKeySequence(Qt::Key_F11), [this] { view(); }});
    k.button({QStringLiteral("Command4"), QStringLiteral("Dos Print(F12)"), QKeySequence(Qt::Key_F12), [this] { dosPrint(); }});
    exitAndBuild(k, QStringLiteral("Command3"));
    exchanges(k, session, QStringLiteral("Combo1"));
    today(k, session, {QStringLiteral("Text1"), QStringLiteral("Text2")});
    showRows(m_grid, userIdSummaryColumns(), report::ReportTable(), 1);
    k.markClean();
    resize(1000, 600);
}

UserIdSummaryRequest TradeInfo::request() const
{
    auto r = datedRequest<UserIdSummaryRequest>(m_kit, m_session, QStringLiteral("Text1"), QStringLiteral("Text2"));
    r.exchange = m_kit.text(QStringLiteral("Combo1"));
    r.userId = m_kit.text(QStringLiteral("Text3"));
    r.includeCl = m_kit.checked(QStringLiteral("Check1"));
    return r;
}

void TradeInfo::showSummary() { showRows(m_grid, userIdSummaryColumns(), userIdSummary(m_session.db(), request()), 1); }

void TradeInfo::view()
{
    m_viewer = viewReport(prepareReport(m_session.db(), userIdSummaryReport(request(), m_session.CompanyName)),
                          QStringLiteral("UserId/Client Summary Report"));
}

void TradeInfo::dosPrint() { dosPrintReport(prepareReport(m_session.db(), userIdSummaryReport(request(), m_session.CompanyName))); }

// --- DayBookfrm ---------------------------------------------------------------------------------

DayBookfrm::DayBookfrm(Session &session, QWidget *parent) : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("Day Book"))
{
    setObjectName(QStringLiteral("DayBookfrm"));
    auto &k = m_kit;
    k.section(QString(), 2);
    k.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange")));
    k.field(Field::date(QStringLiteral("Text2"), QStringLiteral("Date")));
    k.field(Field::text(QStringLiteral("Text1"), QStringLiteral("Contract")).column(column("CUTRNMAST", "SECURITYNAME")).upper().spanning(2));
    k.field(Field::action(QStringLiteral("Command5"), QStringLiteral("F3"), [this] {
        const QDate date = m_kit.date(QStringLiteral("Text2"));
        if (!date.isValid())
            throw Refusal(QStringLiteral("Date is Mising!"), QStringLiteral("Text2"));
        masters::ContractFilter f;
        f.exchange = m_kit.text(QStringLiteral("Combo1"));
        f.expiringFrom = date;
        if (const auto c = masters::conthelp::pick(m_session.db(), f, this))
            m_kit.setText(QStringLiteral("Text1"), c->v_cont);
    }, QKeySequence(Qt::Key_F3)).tip(QStringLiteral("Contract Help")));
    k.field(Field::check(QStringLiteral("Check1"), QStringLiteral("Include BF/CF")).onNewRow());
    registerButtons(k, [this] { view(); }, [this] { dosPrint(); }, [this] { exportText(); });
    exchanges(k, session, QStringLiteral("Combo1"));
    today(k, session, {QStringLiteral("Text2")});
    k.markClean();
    resize(620, 260);
}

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

std::shared_ptr<report::Report> DayBookfrm::ShowDayBook()
{
    return prepareReport(m_session.db(), dayBookReport(request(), m_session.CompanyName));
}

void DayBookfrm::view() { m_viewer = viewReport(ShowDayBook(), QStringLiteral("Day Book")); }
void DayBookfrm::dosPrint() { dosPrintReport(ShowDayBook()); }
void DayBookfrm::exportText() { exportReportText(ShowDayBook(), QStringLiteral("Report Exported Successfully")); }

// --- Mismatch -----------------------------------------------------------------------------------

Mismatch::Mismatch(Session &session, QWidget *parent) : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("User Count Report"))
{
    setObjectName(QStringLiteral("Mismatch"));
    auto &k = m_kit;
    k.section(QString(), 3);
    k.field(Field::date(QStringLiteral("Text1"), QStringLiteral("Date Range")));
    k.field(Field::date(QStringLiteral("Text2"), QStringLiteral("To")));
    k.field(Field::text(QStringLiteral("Text3"), QStringLiteral("ClientCode"), 10).upper());
    clientHelpButton(k, QStringLiteral("Command5"), [this] { pickClientInto(m_kit, m_session, this, QStringLiteral("Text3")); },
                     QStringLiteral("Client Help(F3)"));
    m_grid = addGrid(k, "Grid3");
    k.button({QStringLiteral("Command2"), QStringLiteral("Show"), {}, [this] { showdata(); }});
    k.button({QStringLiteral("Command6"), QStringLiteral("E&xport "), {}, [this] { exportSheet(); }});
    exitAndBuild(k, QStringLiteral("Command4"));
    today(k, session, {QStringLiteral("Text1"), QStringLiteral("Text2")});
    copyOnLeave(k, QStringLiteral("Text1"), QStringLiteral("Text2"));
    showRows(m_grid, userCountColumns(), m_shown, 1);
    k.markClean();
    resize(700, 560);
}

UserCountRequest Mismatch::request() const
{
    auto r = datedRequest<UserCountRequest>(m_kit, m_session, QStringLiteral("Text1"), QStringLiteral("Text2"));
    r.client = m_kit.text(QStringLiteral("Text3"));
    return r;
}

void Mismatch::showdata()
{
    m_shown = userCount(m_session.db(), request());
    showRows(m_grid, userCountColumns(), m_shown, 1);
}

void Mismatch::exportSheet()
{
    const QString path = programFile(QStringLiteral("USER_COUNT.xlsx"));
    writeSheet(path, QStringLiteral("USER_COUNT"), userCountColumns(), m_shown);
    sayExported(path);
}

// --- TurnOver_50Frm -----------------------------------------------------------------------------

TurnOver_50Frm::TurnOver_50Frm(Session &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("Turnover Report(50 CLients)"))
{
    setObjectName(QStringLiteral("TurnOver_50Frm"));
    auto &k = m_kit;
    k.section(QString(), 3);
    k.field(Field::date(QStringLiteral("Text1"), QStringLiteral("Date From")));
    k.field(Field::date(QStringLiteral("Text2"), QStringLiteral("Date To")));
    k.field(Field::text(QStringLiteral("Text3"), QStringLiteral("No. of Client List"), 6).upper());
    k.field(Field::list(QStringLiteral("Combo2"), QStringLiteral("Exchange")));
    k.field(Field::check(QStringLiteral("Check1"), QStringLiteral("Symbol Wise ")));
    m_grid = addGrid(k, "Grid1");
    k.button({QStringLiteral("Command5"), QStringLiteral("Show(F8)"), QKeySequence(Qt::Key_F8), [this] { showClients(); }});
    k.button({QStringLiteral("Command8"), QStringLiteral("E&xport "), {}, [this] { exportSheet(); }});
    exitAndBuild(k, QStringLiteral("Command4"));
    k.setDate(QStringLiteral("Text1"), session.FinYrFrom);
    k.setDate(QStringLiteral("Text2"), session.FinYrTo);
    k.setText(QStringLiteral("Text3"), QStringLiteral("100"));
    exchanges(k, session, QStringLiteral("Combo2"), {QStringLiteral("ALL")});
    showRows(m_grid, topClientColumns(), m_shown);
    m_grid->setColumnHidden(0, true); // the row number
    k.markClean();
    resize(1200, 600);
}

TopClientRequest TurnOver_50Frm::request() const
{
    auto r = datedRequest<TopClientRequest>(m_kit, m_session, QStringLiteral("Text1"), QStringLiteral("Text2"));
    r.count = m_kit.text(QStringLiteral("Text3"));
    r.exchange = m_kit.text(QStringLiteral("Combo2"));
    r.symbolWise = m_kit.checked(QStringLiteral("Check1"));
    return r;
}

void TurnOver_50Frm::showClients()
{
    m_shown = topClientTurnover(m_session.db(), request());
    showRows(m_grid, topClientColumns(), m_shown);
}

void TurnOver_50Frm::exportSheet()
{
    const QString path = programFile(QStringLiteral("TurnOver.xlsx"));
    writeTopClientSheet(path, m_shown);
    sayExported(path);
}

KOVRA_REGISTER_FORM("m_trnsdetail", [](Session &s, QWidget *parent) -> QWidget * { return new Trade_Detail_DAV(s, parent); });
KOVRA_REGISTER_FORM("m_ROT_FRM", [](Session &s, QWidget *parent) -> QWidget * { return new ROT_FRM(s, parent); });
KOVRA_REGISTER_FORM("m_tradeinfo", [](Session &s, QWidget *parent) -> QWidget * { return new TradeInfo(s, parent); });
KOVRA_REGISTER_FORM("m_daybookfrm", [](Session &s, QWidget *parent) -> QWidget * { return new DayBookfrm(s, parent); });
KOVRA_REGISTER_FORM("user_cnt", [](Session &s, QWidget *parent) -> QWidget * { return new Mismatch(s, parent); });
KOVRA_REGISTER_FORM("m_turnsymbol", [](Session &s, QWidget *parent) -> QWidget * { return new TurnOver_50Frm(s, parent); });

} // namespace kovra::reports
