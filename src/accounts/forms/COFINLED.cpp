/*
 * Produces client ledger statements, a compliance ledger and interest cycles, each from its own
 * window over the accounts functions. In the statement window, args() gathers which clients and
 * entries are wanted and files() gathers where and how files are written; viewing, the grid,
 * export, mail and text print each read these afresh when started. The statement grid is a modal
 * dialog that must be filled before it is run, and its exports write the sheet it kept from that
 * filling. The compliance window calculates and shows in two separate steps, and the interest
 * cycle dialog remembers the number of the cycle last picked.
 */
#include "accounts/forms/COFINLED.h"
#include "common/ProposedDate.h"
#include "masters/forms/clienthelp.h"

#include "accounts/forms/Pickers.h"
#include "common/Lookups.h"
#include "common/Mail.h"
#include "common/Session.h"
#include "core/DateText.h"
#include "core/Messages.h"
#include "core/ProgramFolder.h"
#include "db/Clock.h"
#include "report/TextReport.h"
#include "schema/Schema.h"
#include "ui/ExportFile.h"
#include "ui/FormRegistry.h"
#include "ui/FrmMG13.h"
#include "ui/Grid.h"
#include "ui/ReportProgress.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>

namespace kovra::accounts {

using ui::Field;

namespace {

// Gives the grid no rows and as many columns as there are headings. The shape has to be set first,
// because the loop then addresses those columns, counted here from zero; columnChanged is called
// after each heading is stored, to announce it. Existing contents do not survive this, so it
// belongs before any filling.
void setHeadings(ui::Grid *g, const QStringList &h)
{
    auto *cells = g->cells();
    cells->setShape(0, int(h.size()));
    for (int c = 0; c < h.size(); ++c) {
        cells->column(c).heading = h[c];
        cells->columnChanged(c);
    }
}

// Joins the failed clients into one text, a line each: client C1 with the error "no path" becomes
// "C1: no path". Results without an error are skipped, so an empty string means nothing failed,
// and the callers test for exactly that.
QString failures(const QList<StatementResult> &results)
{
    QStringList out;
    for (const auto &r : results)
        if (!r.error.isEmpty())
            out << r.client + QStringLiteral(": ") + r.error;
    return out.join(QLatin1Char('\n'));
}

} // namespace

COFINLED::COFINLED(Session &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("Financial Ledger"))
{
    setObjectName(QStringLiteral("COFINLED"));
    setAttribute(Qt::WA_DeleteOnClose);
    db::Database &db = session.db();
    auto &k = m_kit;
    k.section(QString(), 4);
    k.field(Field::date(QStringLiteral("Text3"), QStringLiteral("Date From")));
    k.field(Field::date(QStringLiteral("Text4"), QStringLiteral("To")));
    k.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange"), session.exchanges + QStringList{QStringLiteral("All")}));
    k.field(Field::list(QStringLiteral("Combo3"), QStringLiteral("Group Code"), accountGroupCodes(db)));
    k.field(Field::text(QStringLiteral("Text1"), QStringLiteral("Client"), 20).upper());
    k.field(Field::text(QStringLiteral("Text2"), QStringLiteral("To Client"), 20).upper());
    k.field(Field::combo(QStringLiteral("Combo2"), QStringLiteral("Branch"), QStringList{QString()} + branchCodes(db)).upper());
    k.field(Field::text(QStringLiteral("Text6"), QStringLiteral("Group"), 50));
    k.field(Field::text(QStringLiteral("Text5"), QStringLiteral("Export Path For PDF FIle")).spanning(2));
    k.section(QString(), 4);
    k.field(Field::check(QStringLiteral("Check1"), QStringLiteral("Acknowledgement")));
    k.field(Field::check(QStringLiteral("Check7"), QStringLiteral("Ignore Opening")));
    k.field(Field::check(QStringLiteral("Check2"), QStringLiteral("Active Clients Only")));
    k.field(Field::check(QStringLiteral("Check4"), QStringLiteral("Exlcude Margin")));
    k.field(Field::check(QStringLiteral("Check6"), QStringLiteral("Alternate PDF Naming")));
    k.field(Field::check(QStringLiteral("Check3"), QStringLiteral("Export In PDF")));
    k.field(Field::check(QStringLiteral("Check5"), QStringLiteral("ClientWise Folder")));
    k.button({QStringLiteral("OKButton"), QStringLiteral("&View"), Qt::Key_F7, [this] { view(); }});
    k.button({QStringLiteral("Command5"), QStringLiteral("Grid Report"), {}, [this] { gridReport(); }, false});
    k.button({QStringLiteral("Command2"), QStringLiteral("&Dos Print"), Qt::Key_F6, [this] { dosPrint(); }});
    k.button({QStringLiteral("Command1"), QStringLiteral("E&xport"), Qt::Key_F5, [this] { exportFiles(); }});
    k.button({QStringLiteral("Command3"), QStringLiteral("E-&Mail"), {}, [this] { email(); }, false});
    // Fills both ends of the client range with the picked code, so the statement covers that one
    // client. Cancelling the picker changes neither field.
    k.button({QStringLiteral("Command4"), QStringLiteral("Client Help(F3)"), Qt::Key_F3, [this] {
                  if (const auto c = masters::pickClient(m_session, this)) {
                      m_kit.setText(QStringLiteral("Text1"), c->code);
                      m_kit.setText(QStringLiteral("Text2"), c->code);
                  }
              }});
    k.button({QStringLiteral("CancelButton"), QStringLiteral("&Exit"), {}, [this] { close(); }});
    k.build();
    k.exitsWithoutAsking(ui::Holds::Criteria);
    k.setDate(QStringLiteral("Text3"), session.FinYrFrom);
    k.setDate(QStringLiteral("Text4"), session.FinYrTo);
    k.setText(QStringLiteral("Combo1"), QStringLiteral("All"));
    k.setText(QStringLiteral("Text5"), session.exportFolder());
    // Leaving the first client field copies it over the second, so typing one code selects one
    // client. For a range, the second field has to be filled afterwards: A1, then A9 in Text2.
    // Passing through Text1 again puts A1 back into Text2.
    k.onLeave(QStringLiteral("Text1"), [this] { m_kit.setText(QStringLiteral("Text2"), m_kit.text(QStringLiteral("Text1"))); });
    // The mail settings are read again for each message, so a change to them applies from the next
    // one sent. The company prefix is copied when the form opens, but the database is held by
    // reference and has to outlive this function object.
    m_send = [&db = session.db(), company = session.CompPrefix](const MailMessage &m) { SendMail(ReadMailSettings(db, company), m); };
    resize(900, 420);
}

// Holds only what decides the content of the statements. The checks about PDF, folders and naming
// are left to files(), so view, grid and text print can do without them.
StatementArgs COFINLED::args() const
{
    StatementArgs a;
    a.from = m_kit.date(QStringLiteral("Text3"));
    a.to = m_kit.date(QStringLiteral("Text4"));
    a.exchange = m_kit.text(QStringLiteral("Combo1"));
    a.groupCode = m_kit.text(QStringLiteral("Combo3"));
    a.fromClient = m_kit.text(QStringLiteral("Text1"));
    a.toClient = m_kit.text(QStringLiteral("Text2"));
    a.branch = m_kit.text(QStringLiteral("Combo2"));
    a.clientGroup = m_kit.text(QStringLiteral("Text6"));
    a.acknowledgement = m_kit.checked(QStringLiteral("Check1"));
    a.ignoreOpening = m_kit.checked(QStringLiteral("Check7"));
    a.activeOnly = m_kit.checked(QStringLiteral("Check2"));
    a.excludeMargin = m_kit.checked(QStringLiteral("Check4"));
    return a;
}

StatementFiles COFINLED::files() const
{
    StatementFiles f;
    f.exportPath = m_kit.text(QStringLiteral("Text5"));
    f.workFolder = m_session.workFolder();
    f.pdf = m_kit.checked(QStringLiteral("Check3"));
    f.clientFolders = m_kit.checked(QStringLiteral("Check5"));
    f.alternateNaming = m_kit.checked(QStringLiteral("Check6"));
    return f;
}

void COFINLED::view()
{
    // The criteria are read once and kept, so the query and the dates passed to the report come
    // from the same reading of the form.
    const StatementArgs a = args();
    auto report = statementReport(m_session.db(), statementQuery(m_session.db(), a), m_session.CompanyName, a.from, a.to);
    ui::FrmMG13::showReport(report, QStringLiteral("Financial Ledger "));
}

void COFINLED::gridReport()
{
    const StatementArgs a = args();
    // The dialog lives on the stack, which works because runModal is to return only when it is
    // closed. It is filled first, since it has no means of its own to choose criteria.
    FinledGrid grid(m_session, this);
    grid.showStatements(a);
    ui::runModal(grid);
}

void COFINLED::exportFiles()
{
    const StatementArgs a = args();
    const StatementFiles f = files();
    // The PDF choice takes part in choosing the clients as well as in writing, so both calls have
    // to be given the same f.
    const auto clients = statementClients(m_session.db(), a, f.pdf);
    QList<StatementResult> results;
    {
        // The inner block ends the progress display before any message box appears; results is
        // declared outside it because the messages still need it. The callback's answer is handed
        // back to the writer, so the wrapper must keep its return.
        ui::ReportProgress progress(this, QStringLiteral("Writing statements..."));
        auto cb = progress.callback();
        results = writeStatementFiles(m_session.db(), a, f, clients, m_session.CompanyName,
                                      [&](int done, int total) { return cb(done, total); });
    }
    // One failed client is enough to replace the success message with the list of failures.
    // Statements without an error are not mentioned there.
    const QString failed = failures(results);
    if (!failed.isEmpty())
        Messages::current().error(QStringLiteral("Some statements were not written:\n") + failed);
    else if (f.pdf)
        Messages::current().information(QStringLiteral("Financial Ledger Exported Successfully"));
    else
        Messages::current().show(QStringLiteral("Financial Ledger Successfully Exported"), QStringLiteral("Financial Ledger"),
                                 Messages::Icon::None);
}

void COFINLED::email()
{
    const StatementArgs a = args();
    const StatementFiles f = files();
    // The files are written first because mailing works from the list of results. The list is not
    // const: mailStatements gets the same object that failures reads afterwards, so the message is
    // built from its state after both steps.
    auto results = writeStatementFiles(m_session.db(), a, f, statementClients(m_session.db(), a, true), m_session.CompanyName);
    mailStatements(m_session.db(), results, m_send, m_session.LoginUser, a.exchange, a.to);
    const QString failed = failures(results);
    if (!failed.isEmpty())
        Messages::current().error(QStringLiteral("The statements of these clients were not sent:\n") + failed);
    else
        Messages::current().information(QStringLiteral("Financial Ledger Emailed to Clients Successfully"));
}

void COFINLED::dosPrint()
{
    // The text has to be produced before the batch is started. It is built from the criteria as
    // they stand now, whether or not the ledger was viewed before.
    statementTextPrint(m_session.db(), args(), m_session.CompanyName);
    report::runPrintBatch(QStringLiteral("print"));
}

// --- the grid ------------------------------------------------------------------------------

FinledGrid::FinledGrid(Session &session, QWidget *parent)
    : QDialog(parent), m_session(session), m_kit(this, QStringLiteral("FinledGrid"))
{
    setObjectName(QStringLiteral("FinledGrid"));
    m_grid = new ui::Grid;
    m_grid->setObjectName(QStringLiteral("Grid1"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setMinimumSize(900, 420);
    m_kit.section(QString(), 1);
    m_kit.widget(m_grid, 1);
    m_kit.button({QStringLiteral("Command1"), QStringLiteral("CSV"), {}, [this] {
                      const QString f = exportCsv();
                      Messages::current().information(QStringLiteral("File Export to ") + f);
                      ui::OpenAndExporeFile(f);
                  }});
    m_kit.button({QStringLiteral("Command9"), QStringLiteral("Excel"), {}, [this] {
                      const QString f = exportWorkbook();
                      Messages::current().information(QStringLiteral("File Export to ") + f);
                      ui::OpenAndExporeFile(f);
                  }});
    m_kit.button({QStringLiteral("Command4"), QStringLiteral("Exit(Esc)"), {}, [this] { reject(); }});
    m_kit.build();
    m_kit.exitsWithoutAsking(ui::Holds::Display);
    setHeadings(m_grid, {QStringLiteral("Date"), QStringLiteral("Narration"), QStringLiteral("Billno"), QStringLiteral("Chq.No"),
                         QStringLiteral("Debit"), QStringLiteral("Credit"), QStringLiteral("Net. Balance")});
    // Alignment counts columns from one, while the headings and the widths below count from zero.
    // Columns 5, 6 and 7 here are Debit, Credit and Net. Balance, whose headings have indexes 4, 5
    // and 6. Inserting a column means adjusting both countings.
    for (int c : {5, 6, 7})
        m_grid->setColumnAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    const QList<int> widths{70, 320, 130, 70, 100, 100, 100};
    for (int c = 0; c < widths.size(); ++c)
        m_grid->setColumnWidth(c, widths[c]);
}

// Builds the whole sheet once and keeps it in m_sheet, then copies it to the grid. Both exports
// write m_sheet and not the grid's cells, so they match the last call of this method and run no
// query of their own.
void FinledGrid::showStatements(const StatementArgs &a)
{
    const auto rows = finledGridRows(m_session.db(), a, finledFormulaTotals(m_session.CompanyName), 6);
    const QString address = QStringList{m_session.CompAdd1, m_session.CompAdd2, m_session.CompAdd3, m_session.CompAdd4}.join(QLatin1Char(','));
    m_sheet = finledSheet(m_session.CompanyName, address, a.from, a.to, rows);
    auto *cells = m_grid->cells();
    // Drops the earlier rows but keeps the column count that the constructor set through the
    // headings, so a second call does not append to the first.
    cells->setShape(0, cells->columnCount());
    QList<QVariantList> shown;
    for (int r = 0; r < m_sheet.size(); ++r) {
        // Only the grid leaves this row out; m_sheet still has it, so the exported files carry
        // their headings. A sheet of 10 rows shows 9 lines, from indexes 0 to 3 and 5 to 9.
        if (r == 4)
            continue; // the headings are the grid's own
        QVariantList line;
        for (const QString &c : m_sheet[r])
            line << c;
        shown << line;
    }
    cells->appendRows(shown);
}

// Returns the path so that the button can name the file and open it. The file name is the same on
// every export.
QString FinledGrid::exportCsv()
{
    const QString file = workFile(QStringLiteral("FinLedger.csv"));
    writeFinledCsv(file, m_sheet);
    return file;
}

QString FinledGrid::exportWorkbook()
{
    const QString file = workFile(QStringLiteral("FinLedger.xlsx"));
    writeFinledWorkbook(file, m_sheet);
    return file;
}

// --- the compliance ledger ---------------------------------------------------------------------

Compliance_ledger::Compliance_ledger(Session &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("Compliance Ledger"))
{
    setObjectName(QStringLiteral("Compliance_ledger"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto &k = m_kit;
    k.section(QString(), 4);
    k.field(Field::date(QStringLiteral("Text1"), QStringLiteral("Date From")));
    k.field(Field::date(QStringLiteral("Text2"), QStringLiteral("To Date")));
    k.field(Field::combo(QStringLiteral("Combo1"), QStringLiteral("Exchange"), session.exchanges + QStringList{QStringLiteral("ALL")}).upper());
    k.field(Field::text(QStringLiteral("Text3"), QStringLiteral("Client Code")).upper());
    k.field(Field::check(QStringLiteral("Check4"), QStringLiteral("ClientWise Ledger")));
    k.field(Field::check(QStringLiteral("Check2"), QStringLiteral("DateWise Ledger")));
    k.field(Field::check(QStringLiteral("Check1"), QStringLiteral("Include Capital Financial")));
    k.section(QString(), 1);
    m_grid = new ui::Grid;
    m_grid->setObjectName(QStringLiteral("Grid1"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setMinimumHeight(320);
    k.widget(m_grid, 1);
    k.button({QStringLiteral("Command6"), QStringLiteral("Client Help"), Qt::Key_F3, [this] {
                  if (const auto c = masters::pickClient(m_session, this))
                      m_kit.setText(QStringLiteral("Text3"), c->code);
              }, false});
    k.button({QStringLiteral("Command3"), QStringLiteral("Calculate(F9)"), Qt::Key_F9, [this] { calculate(); }});
    k.button({QStringLiteral("Command1"), QStringLiteral("Show(F8)"), Qt::Key_F8, [this] { show_(); }});
    k.button({QStringLiteral("Command2"), QStringLiteral("Exit(Esc)"), {}, [this] { close(); }});
    k.build();
    k.exitsWithoutAsking(ui::Holds::Criteria);
    k.setText(QStringLiteral("Combo1"), session.exchange);
    setHeadings(m_grid, {QStringLiteral("Code"), QStringLiteral("Trade Date"), QStringLiteral("Name"), QStringLiteral("CM Financial"),
                         QStringLiteral("Financial Bal"), QStringLiteral("Margin"), QStringLiteral("Sec Val"),
                         QStringLiteral("ShortFall")});
    // Formats count columns from one: 2 is Trade Date, and 4 to 8 run from CM Financial to
    // ShortFall. The order has to agree with the values show_ puts into each row.
    m_grid->setColumnFormat(2, QStringLiteral("dd-MM-yyyy"));
    for (int c = 4; c <= 8; ++c)
        m_grid->setColumnFormat(c, QStringLiteral("0.00"));
    // Gives the window empty rows to display until show_ is first used.
    m_grid->cells()->setShape(14, 8);
    resize(1000, 560);
}

// Not a plain reading of fields: the client text is turned into a list of clients through the
// database. Both calculate and show_ call this, so the list is resolved anew each time.
ComplianceArgs Compliance_ledger::args() const
{
    ComplianceArgs a;
    a.from = m_kit.date(QStringLiteral("Text1"));
    a.to = m_kit.date(QStringLiteral("Text2"));
    a.exchange = m_kit.text(QStringLiteral("Combo1"));
    a.clients = complianceClients(m_session.db(), m_kit.text(QStringLiteral("Text3")));
    a.includeCapital = m_kit.checked(QStringLiteral("Check1"));
    a.user = m_session.LoginUser;
    return a;
}

// Leaves the grid untouched: earlier lines stay there until show_ is run. The message appears only
// if the calculation returns without throwing.
void Compliance_ledger::calculate()
{
    calculateCompliance(m_session.db(), args(), m_session.CompPrefix, m_session.CompanyName);
    Messages::current().information(QStringLiteral("Data Calculated Successfully"));
}

void Compliance_ledger::show_()
{
    // The two checks are independent boxes, so both can be ticked; ClientWise is tested first and
    // wins over DateWise. With neither ticked the detailed layout is used.
    const ComplianceLayout layout = m_kit.checked(QStringLiteral("Check4"))   ? ComplianceLayout::PerClient
                                    : m_kit.checked(QStringLiteral("Check2")) ? ComplianceLayout::PerDay
                                                                              : ComplianceLayout::Detail;
    const auto lines = complianceReport(m_session.db(), args(), layout);
    auto *cells = m_grid->cells();
    cells->setShape(0, 8);
    QList<QVariantList> rows;
    // A line without a CM financial balance gets an empty value, which keeps "no figure" distinct
    // from a balance of zero. The eight values follow the order of the headings.
    for (const auto &l : lines)
        rows << QVariantList{l.code, l.day, l.name, l.hasCmFinBal ? QVariant::fromValue(l.cmFinBal) : QVariant(),
                             QVariant::fromValue(l.finBal), QVariant::fromValue(l.margin), QVariant::fromValue(l.secVal),
                             QVariant::fromValue(l.shortfall)};
    // Short reports are padded with blank rows to 13, so the grid keeps its look: 5 lines gain 8
    // blank ones, and a report of 13 or more gains none. Code that counts the grid's rows must not
    // take them all for ledger lines.
    while (rows.size() < 13)
        rows << QVariantList{};
    cells->appendRows(rows);
}

// --- interest cycles --------------------------------------------------------------------------------

FrmBillingCycleCreationQuery::FrmBillingCycleCreationQuery(Session &session, QWidget *parent)
    : QDialog(parent), m_session(session), m_kit(this, QStringLiteral("Interest Cycle Creation Query"))
{
    setObjectName(QStringLiteral("FrmBillingCycleCreationQuery"));
    m_kit.section(QString(), 2);
    m_kit.field(Field::date(QStringLiteral("Text1"), QStringLiteral("Interest Cycle From")));
    m_kit.field(Field::date(QStringLiteral("Text2"), QStringLiteral("Interest Cycle To")));
    m_kit.button({QStringLiteral("CmdHelp"), QStringLiteral("Cycles..."), {}, [this] {
                      FrmBillingHelp help(m_session.db(), this);
                      ui::runModal(help);
                      // Nothing changes when the help is closed without a pick. The help returns
                      // its dates as text, and a text that cannot be parsed becomes a null date
                      // instead of stopping the choice.
                      if (help.picked)
                          choose({help.V_CycleNo, DateText::parse(help.V_Cyclefrom).value_or(QDate()),
                                  DateText::parse(help.V_CycleTo).value_or(QDate())});
                  }, false});
    m_kit.button({QStringLiteral("CmdCreate"), QStringLiteral("Create"), {}, [this] { create(); }});
    m_kit.button({QStringLiteral("CmdDelete"), QStringLiteral("Delete"), {}, [this] { remove(); }});
    m_kit.button({QStringLiteral("Command1"), QStringLiteral("Exit"), {}, [this] { reject(); }});
    m_kit.build();
    m_kit.exitsWithoutAsking(ui::Holds::Criteria);
    const QDate today = proposedDate(session);
    m_kit.setDate(QStringLiteral("Text1"), today);
    m_kit.setDate(QStringLiteral("Text2"), today);
}

// Sets the dates and the number together, so that what is displayed and what remove() acts on
// agree right after a pick.
void FrmBillingCycleCreationQuery::choose(const InterestCycle &c)
{
    m_kit.setDate(QStringLiteral("Text1"), c.from);
    m_kit.setDate(QStringLiteral("Text2"), c.to);
    m_selected = c.number;
}

void FrmBillingCycleCreationQuery::create()
{
    // Works from the two date fields alone; the picked number plays no part, and m_selected is not
    // changed by creating a cycle.
    createInterestCycle(m_session.db(), m_kit.date(QStringLiteral("Text1")), m_kit.date(QStringLiteral("Text2")));
    Messages::current().show(QStringLiteral("Interest Cycle is created successfully."), QString(), Messages::Icon::None);
}

void FrmBillingCycleCreationQuery::remove()
{
    // The cycle is identified by the stored number, not by the dates on screen. After picking
    // cycle 7, typing other dates still leaves 7 as the one to be deleted.
    deleteInterestCycle(m_session.db(), m_selected);
    Messages::current().show(QStringLiteral("Interest Cycle Deleted Successfully."), QString(), Messages::Icon::None);
}

} // namespace kovra::accounts

// Only the two plain windows are registered here; the statement grid is opened from COFINLED with
// its criteria. The names are lookup keys and have to match what callers ask for.
KOVRA_REGISTER_FORM("financial_ssm2", [](kovra::Session &s, QWidget *parent) -> QWidget * {
    return new kovra::accounts::COFINLED(s, parent);
});
KOVRA_REGISTER_FORM("m_compliance_ledger", [](kovra::Session &s, QWidget *parent) -> QWidget * {
    return new kovra::accounts::Compliance_ledger(s, parent);
});
