/*
 * Builds the windows that export trades, positions, terminal uploads, deposits, master lists and
 * client statements, and that import carried-forward trades. A constructor declares its fields
 * under names, calls build(), and then sets proposed values; the handlers read the fields back by
 * those names, so a renamed field has to change in both places. A run copies the field values into
 * a job for runOffThread, the job calls an export or import function, and the result's counts and
 * lists end up in a message. The registrations at the end tie form keys to the classes.
 */
#include "exports/forms/ExportWindows.h"
#include "common/ProposedDate.h"

#include "exports/BatchStatements.h"
#include "exports/CfTrades.h"
#include "exports/MasterExports.h"
#include "exports/PositionExport.h"
#include "exports/TerminalUploads.h"
#include "exports/TradeFileExport.h"
#include "exports/UccExport.h"

#include "common/CompanyPatterns.h"
#include "common/Lookups.h"
#include "common/Session.h"
#include "core/Messages.h"
#include "core/Refusal.h"
#include "core/Settings.h"
#include "db/Clock.h"
#include "ui/FilePickers.h"
#include "ui/FormRegistry.h"
#include "core/ProgramFolder.h"

#include <QDir>
#include <QAction>
#include <QMenu>
#include <QRadioButton>

namespace kovra::exports {

using ui::Button;
using ui::Field;

namespace {

// The list is taken by value, so appending does not touch the session's own exchanges: {"MCX",
// "NSE"} comes back as {"MCX", "NSE", "All"}. The word is not translated on the way out; the
// export functions receive the text "All" as the exchange or branch.
QStringList withAll(QStringList items)
{
    items << QStringLiteral("All");
    return items;
}

// Gives the folder with native separators, or an empty string when the picker returned none.
// Callers must test for empty before storing the result, or a cancelled choice would wipe the
// folder they already have.
QString pickFolder(QWidget *parent, const QString &title, const QString &current)
{
    const QString folder = ui::pickFolder(parent, title, current);
    return folder.isEmpty() ? QString() : QDir::toNativeSeparators(folder);
}

// Splits a comma-separated box into upper-case codes. The trim test inside the loop is needed
// because SkipEmptyParts drops parts of zero length but keeps a part made of blanks: " ab1, ,cd2,"
// splits into " ab1", " " and "cd2", and gives AB1 and CD2. Repeated codes stay repeated, and an
// empty box gives an empty list.
QStringList codeList(const QString &text)
{
    QStringList out;
    for (const QString &c : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!c.trimmed().isEmpty())
            out << c.trimmed().toUpper();
    return out;
}

// What a run changed in the values it wrote, listed under its message.
QString listed(const QString &heading, const QStringList &items)
{
    return items.isEmpty() ? QString() : QStringLiteral("\n") + heading + QStringLiteral("\n") + items.join(QLatin1Char('\n'));
}

} // namespace

// The three values are matched to the members of ClientScope by position, so their order here has
// to follow that type. Jobs receive this small copy in place of the session.
ClientScope scopeOf(const Session &session) { return {session.USERFLAG, session.BRANCHNAME, session.SubBranchname}; }

// --- CF trades ---

expcf::expcf(Session &session, QWidget *parent)
    : QDialog(parent), m_session(session), m_kit(this, QStringLiteral("Export/Import CF Trades"))
{
    setObjectName(QStringLiteral("expcf"));
    auto &k = m_kit;
    k.section(QString(), 2);
    k.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange"), withAll(session.exchanges)));
    k.field(Field::date(QStringLiteral("Text1"), QStringLiteral("Date")));
    k.field(Field::text(QStringLiteral("Text4"), QStringLiteral("Export File")).spanning(2));
    k.field(Field::action(QStringLiteral("Command1"), QStringLiteral("..."), [this] { chooseFile(); }));
    k.field(Field::text(QStringLiteral("Text5"), QStringLiteral("Records")).readonly());
    k.field(Field::text(QStringLiteral("Text6"), QStringLiteral("Rejected")).readonly());
    k.button({QStringLiteral("Command2"), QStringLiteral("Export"), {}, [this] { exportTrades(); }});
    k.button({QStringLiteral("Command4"), QStringLiteral("Import"), {}, [this] { import_vantel(); }});
    k.button(Button::exit(QStringLiteral("Command3"), QStringLiteral("Exit")));
    k.exitsWithoutAsking(ui::Holds::Criteria);
    k.build();
    // Set before the signal is connected below, so this does not run proposeFile. The direct call
    // after the connection fills the path instead, and with "All" chosen the file name becomes
    // AllClient.csv.
    k.setText(QStringLiteral("Combo1"), QStringLiteral("All"));
    k.setDate(QStringLiteral("Text1"), proposedDate(session));
    // The file of the chosen exchange in the company's export folder; the operator may pick another.
    const auto proposeFile = [this] {
        // The lambda is kept by the connection and runs long after the constructor has returned,
        // so it reaches the kit and session through this and not through the local k. A path typed
        // earlier is overwritten when the exchange changes.
        m_kit.setText(QStringLiteral("Text4"), QDir::toNativeSeparators(QDir(m_session.exportFolder())
                                                                             .filePath(m_kit.text(QStringLiteral("Combo1")) + QStringLiteral("Client.csv"))));
    };
    connect(k.as<QComboBox>(QStringLiteral("Combo1")), &QComboBox::currentTextChanged, this, proposeFile);
    proposeFile();
    resize(560, 260);
}

// An empty answer from the picker leaves the path as it was. The chosen path is shared by Export
// and Import.
void expcf::chooseFile()
{
    const QString file = ui::pickFileToSave(this, QStringLiteral("Open File To Export"), m_kit.text(QStringLiteral("Text4")),
                                            QStringLiteral("Csv Files (*.csv);;All Files (*.*)"));
    if (!file.isEmpty())
        m_kit.setText(QStringLiteral("Text4"), QDir::toNativeSeparators(file));
}

void expcf::exportTrades()
{
    // Cleared before the run, so that a count from an earlier run is not left standing if this one
    // does not finish.
    m_kit.setText(QStringLiteral("Text5"), QString());
    // The captures read the widgets here, before the job starts. Inside the job there is just the
    // copied day, exchange, path and scope, and the db it is given.
    const CfExported out = m_kit.runOffThread<CfExported>(
        m_session.db(), QStringLiteral("The export was stopped: the file was not written."),
        [day = m_kit.date(QStringLiteral("Text1")), exchange = m_kit.text(QStringLiteral("Combo1")), path = m_kit.text(QStringLiteral("Text4")),
         scope = scopeOf(m_session)](db::Database &db, const ui::RunSteps &steps) {
            steps.say(QStringLiteral("writing the carried-forward trades"));
            return exportCfTrades(db, day, exchange, path, scope);
        });
    m_kit.setText(QStringLiteral("Text5"), QString::number(out.lines));
    Messages::current().information(QStringLiteral("%1 trades exported to %2").arg(out.lines).arg(m_kit.text(QStringLiteral("Text4")))
                                     + listed(QStringLiteral("A comma or line break inside a value was blanked in:"), out.cleaned));
}

// Reads the file named in the same box that Export writes to. The chosen exchange is not passed
// on; it matters here just through the file name it proposed. The two count boxes are cleared
// first and then show the inserted and the skipped trades separately.
void expcf::import_vantel()
{
    m_kit.setText(QStringLiteral("Text5"), QString());
    m_kit.setText(QStringLiteral("Text6"), QString());
    // The login name is copied into the job along with the path and day, because the job has no
    // access to the session.
    const CfImported in = m_kit.runOffThread<CfImported>(
        m_session.db(), QStringLiteral("The import was stopped: nothing of the file was imported."),
        [path = m_kit.text(QStringLiteral("Text4")), day = m_kit.date(QStringLiteral("Text1")), user = m_session.LoginUser](db::Database &db,
                                                                                                                      const ui::RunSteps &steps) {
            steps.say(QStringLiteral("importing the carried-forward trades"));
            return importCfTrades(db, path, day, user);
        });
    m_kit.setText(QStringLiteral("Text5"), QString::number(in.inserted));
    m_kit.setText(QStringLiteral("Text6"), QString::number(in.skipped));
    Messages::current().information(QStringLiteral("%1 trades imported, %2 already present and skipped").arg(in.inserted).arg(in.skipped));
}

// --- the exchange trade file ---

TradeExp::TradeExp(Session &session, QWidget *parent)
    : QDialog(parent), m_session(session), m_kit(this, QStringLiteral("Trade File Export"))
{
    setObjectName(QStringLiteral("TradeExp"));
    auto &k = m_kit;
    k.section(QString(), 2);
    k.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange"), session.exchanges));
    k.field(Field::combo(QStringLiteral("Combo2"), QStringLiteral("User ID")));
    k.field(Field::date(QStringLiteral("DTP1"), QStringLiteral("Date From")));
    k.field(Field::date(QStringLiteral("DTP2"), QStringLiteral("Date To")));
    k.field(Field::text(QStringLiteral("Text2"), QStringLiteral("Org.ClientID")));
    k.field(Field::text(QStringLiteral("Text3"), QStringLiteral("Client Code"), 10).upper());
    k.field(Field::action(QStringLiteral("Command4"), QStringLiteral("..."), [this] { pickClient(); }));
    k.field(Field::text(QStringLiteral("Text6"), QStringLiteral("Group")));
    k.field(Field::text(QStringLiteral("Text4"), QStringLiteral("Export File")).spanning(2));
    k.field(Field::action(QStringLiteral("Command1"), QStringLiteral("..."), [this] { chooseFile(); }));
    k.field(Field::check(QStringLiteral("Check2"), QStringLiteral("Convert Org.Client to Client Code")));
    k.field(Field::check(QStringLiteral("Check3"), QStringLiteral("Custodian Trades")));
    k.field(Field::check(QStringLiteral("Check1"), QStringLiteral("Ftp Format")));
    k.field(Field::text(QStringLiteral("Text5"), QStringLiteral("Records")).readonly());
    k.button({QStringLiteral("Command2"), QStringLiteral("E&xport"), {}, [this] { exportTrades(); }});
    k.button(Button::exit(QStringLiteral("Command3"), QStringLiteral("&Exit")));
    k.exitsWithoutAsking(ui::Holds::Criteria);
    k.build();
    // The exchange and the dates have to be in place before proposeFile and refillUsers run, since
    // both read them. The signal is connected after that first fill, so opening the window does
    // not run the user query twice.
    k.setText(QStringLiteral("Combo1"), session.exchange);
    const QDate today = proposedDate(session);
    k.setDate(QStringLiteral("DTP1"), today);
    k.setDate(QStringLiteral("DTP2"), today);
    proposeFile();
    refillUsers();
    // Both the proposed path and the list of user ids depend on the exchange, so a change renews
    // both. A path typed by hand is replaced.
    connect(k.as<QComboBox>(QStringLiteral("Combo1")), &QComboBox::currentTextChanged, this, [this] {
        proposeFile();
        refillUsers();
    });
    // Leaving the start date sets the end date to the same day, so a longer range is entered start
    // first. For 1 to 5 March, leaving the start puts 1 March in both boxes and the end is then
    // changed to 5 March. The user ids are reloaded because they are those of the start day.
    k.onLeave(QStringLiteral("DTP1"), [this] {
        m_kit.setDate(QStringLiteral("DTP2"), m_kit.date(QStringLiteral("DTP1")));
        refillUsers();
    }, ui::FormKit::Leave::Always);
    resize(600, 360);
}

// Derives the path from the export folder, the chosen exchange and the start date. The end date
// plays no part in it.
void TradeExp::proposeFile()
{
    m_kit.setText(QStringLiteral("Text4"),
                  QDir::toNativeSeparators(defaultTradeFilePath(m_session.exportFolder(), m_kit.text(QStringLiteral("Combo1")),
                                                                m_kit.date(QStringLiteral("DTP1")))));
}

// The list starts with a blank entry, so that no particular user need be chosen; exportTrades then
// passes an empty userId. The other entries come from a query on the exchange and the start date,
// run directly on the session's database.
void TradeExp::refillUsers()
{
    m_kit.setItems(QStringLiteral("Combo2"),
                   QStringList{QString()} + tradeUserIds(m_session.db(), m_kit.text(QStringLiteral("Combo1")), m_kit.date(QStringLiteral("DTP1"))));
}

void TradeExp::chooseFile()
{
    const QString file = ui::pickFileToSave(this, QStringLiteral("Open File To Export"), m_kit.text(QStringLiteral("Text4")),
                                            QStringLiteral("Csv Files (*.csv);;All Files (*.*)"));
    if (!file.isEmpty())
        m_kit.setText(QStringLiteral("Text4"), QDir::toNativeSeparators(file));
}

// The client box changes when the picker returns a code; an empty code leaves what was typed.
void TradeExp::pickClient()
{
    const QString picked = ui::pickRegisteredClient(m_session, this).code;
    if (!picked.isEmpty())
        m_kit.setText(QStringLiteral("Text3"), picked);
}

void TradeExp::exportTrades()
{
    // The numbers in the field names follow no order of meaning: Check1 is the Ftp layout, Check2
    // the conversion to client codes and Check3 the custodian trades. Compare them with the labels
    // in the constructor before moving a line here, as a mixed-up pair of ticks would still
    // compile.
    TradeFileChoice c;
    c.exchange = m_kit.text(QStringLiteral("Combo1"));
    c.from = m_kit.date(QStringLiteral("DTP1"));
    c.to = m_kit.date(QStringLiteral("DTP2"));
    c.userId = m_kit.text(QStringLiteral("Combo2"));
    c.orgClientId = m_kit.text(QStringLiteral("Text2"));
    c.client = m_kit.text(QStringLiteral("Text3"));
    c.group = m_kit.text(QStringLiteral("Text6"));
    c.clientCodeAsAccount = m_kit.checked(QStringLiteral("Check2"));
    c.custodian = m_kit.checked(QStringLiteral("Check3"));
    c.ftpLayout = m_kit.checked(QStringLiteral("Check1"));
    c.scope = scopeOf(m_session);
    // The box shows native separators while the export gets Qt's forward slashes. The message
    // below turns the path back for display.
    const QString path = QDir::fromNativeSeparators(m_kit.text(QStringLiteral("Text4")));
    const TradeFile out = m_kit.runOffThread<TradeFile>(m_session.db(), QStringLiteral("The export was stopped: the file was not written."), [c, path](db::Database &db, const ui::RunSteps &steps) {
        steps.say(QStringLiteral("writing the trade file"));
        return exportTradeFile(db, c, path);
    });
    m_kit.setText(QStringLiteral("Text5"), QString::number(out.lines));
    // Trades left out and values altered are listed under the count. Either list adds nothing when
    // it is empty, so a plain run shows a single line.
    Messages::current().information(QStringLiteral("%1 trades exported to %2").arg(out.lines).arg(QDir::toNativeSeparators(path))
                                     + listed(QStringLiteral("Not written:"), out.notWritten)
                                     + listed(QStringLiteral("A comma or line break inside a value was blanked in:"), out.cleaned));
}

// --- positions ---

PositionExp::PositionExp(Session &session, QWidget *parent)
    : QDialog(parent), m_session(session), m_kit(this, QStringLiteral("Position Export for Kovra(Dravik)")),
      m_folder(session.exportFolder())
{
    // The folder is kept in m_folder apart from the path box. The path is rebuilt from it whenever
    // the day or the folder changes, so a folder picked once stays in use for later dates.
    setObjectName(QStringLiteral("PositionExp"));
    auto &k = m_kit;
    k.section(QString(), 2);
    k.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange"), session.exchanges));
    k.field(Field::date(QStringLiteral("Text1"), QStringLiteral("As On Date")));
    k.field(Field::text(QStringLiteral("Text4"), QStringLiteral("Clearing Member"), 15).upper());
    k.field(Field::text(QStringLiteral("Text5"), QStringLiteral("Trading Member")).readonly());
    k.field(Field::text(QStringLiteral("Text2"), QStringLiteral("Only Group Client")).upper().spanning(2));
    k.field(Field::text(QStringLiteral("Text6"), QStringLiteral("Ignore Client")).upper().spanning(2));
    k.field(Field::text(QStringLiteral("Text3"), QStringLiteral("Full File Path (Without Ext.)")).spanning(2));
    k.field(Field::action(QStringLiteral("Command1"), QStringLiteral("..."), [this] { chooseFolder(); }));
    // The radio buttons are kept in m_basis because the handler asks the button itself whether it
    // is checked, and not the kit by name. The first of the pair is "Actual", the second "Short".
    m_basis = optionPair(k, "Frame1", QStringLiteral("Export Basis"), "Option1", QStringLiteral("Actual"), "Option2",
                         QStringLiteral("Short"));
    frameRow(k, {m_basis.frame});
    k.field(Field::check(QStringLiteral("Check4"), QStringLiteral("Symphony Format")));
    k.field(Field::check(QStringLiteral("Check1"), QStringLiteral("PS03 Format")));
    k.field(Field::check(QStringLiteral("Check2"), QStringLiteral("Qty. In Lot")));
    k.field(Field::check(QStringLiteral("Check3"), QStringLiteral("Include Org. ClientId")));
    k.field(Field::check(QStringLiteral("Check5"), QStringLiteral("Include Custodian")));
    k.field(Field::text(QStringLiteral("status"), QStringLiteral("Status")).readonly());
    k.button({QStringLiteral("Command2"), QStringLiteral("Export (F7)"), Qt::Key_F7, [this] { exportPositions(); }});
    k.button(Button::exit(QStringLiteral("Command3"), QStringLiteral("Exit (Esc)")));
    k.exitsWithoutAsking(ui::Holds::Criteria);
    k.build();
    k.setText(QStringLiteral("Combo1"), session.exchange);
    // The trading member is looked up for the chosen exchange and shown in a read-only box. The
    // export later takes it from that box, so the box has to follow each change of exchange.
    const auto memberOfExchange = [this] {
        m_kit.setText(QStringLiteral("Text5"), tradingMemberOf(m_session.db(), m_kit.text(QStringLiteral("Combo1"))));
    };
    connect(k.as<QComboBox>(QStringLiteral("Combo1")), &QComboBox::currentTextChanged, this, memberOfExchange);
    memberOfExchange();
    // The date must be set before dayChanged(), which builds the file path from it.
    k.setDate(QStringLiteral("Text1"), proposedDate(session));
    dayChanged();
    k.onLeave(QStringLiteral("Text1"), [this] { dayChanged(); });
    resize(600, 380);
}

// Builds the path again from m_folder and the date, replacing whatever stood in the box, including
// a name typed by hand.
void PositionExp::dayChanged()
{
    m_kit.setText(QStringLiteral("Text3"), QDir::toNativeSeparators(defaultPositionPath(m_folder, m_kit.date(QStringLiteral("Text1")))));
}

// A cancelled choice returns before m_folder is touched. Otherwise the new folder is stored first
// and the path is then rebuilt from it.
void PositionExp::chooseFolder()
{
    const QString folder = pickFolder(this, QStringLiteral("Export Folder"), m_folder);
    if (folder.isEmpty())
        return;
    m_folder = folder;
    dayChanged();
}

void PositionExp::exportPositions()
{
    PositionListChoice c;
    // The terminal's layout wins when both are ticked.
    c.layout = m_kit.checked(QStringLiteral("Check4"))   ? PositionLayout::Terminal
               : m_kit.checked(QStringLiteral("Check1")) ? PositionLayout::Ps03
                                                          : PositionLayout::List;
    c.clearingMember = m_kit.text(QStringLiteral("Text4"));
    // Taken from the read-only box that the exchange fills, so no second lookup is needed here.
    c.tradingMember = m_kit.text(QStringLiteral("Text5"));
    // Decided before the job starts, because it needs the company's name and prefix and the job
    // carries no session. The result travels in the choice as a plain value.
    c.remarksVariant = companyInList(QStringLiteral("PositionTerminalRemarksFirms"), m_session.CompanyName, m_session.CompPrefix,
                                     QStringLiteral("ZIRK*"));
    c.asOn = m_kit.date(QStringLiteral("Text1"));
    c.exchange = m_kit.text(QStringLiteral("Combo1"));
    // Tests the "Short" button, so every other state of the pair counts as "Actual".
    c.shortCode = m_basis.second->isChecked();
    c.inLots = m_kit.checked(QStringLiteral("Check2"));
    c.withOrgClient = m_kit.checked(QStringLiteral("Check3"));
    c.includeCustodian = m_kit.checked(QStringLiteral("Check5"));
    // Both boxes accept several codes separated by commas. An empty box is passed on as an empty
    // list.
    c.groups = codeList(m_kit.text(QStringLiteral("Text2")));
    c.ignore = codeList(m_kit.text(QStringLiteral("Text6")));
    c.scope = scopeOf(m_session);
    m_kit.setText(QStringLiteral("status"), QString());
    const PositionFile out = m_kit.runOffThread<PositionFile>(
        m_session.db(), QStringLiteral("The export was stopped: the file was not written."),
        [c, path = QDir::fromNativeSeparators(m_kit.text(QStringLiteral("Text3")))](db::Database &db, const ui::RunSteps &steps) {
            steps.say(QStringLiteral("writing the positions"));
            return exportPositionList(db, c, path);
        });
    m_kit.setText(QStringLiteral("status"), QString::number(out.lines));
    // The path shown is the one in the result, not the one in the box, because the box holds a
    // path without its extension. Positions whose contract has no market lot are named under the
    // count, so the operator can see what the file lacks.
    Messages::current().information(QStringLiteral("%1 positions exported at %2").arg(out.lines).arg(QDir::toNativeSeparators(out.path))
                                     + listed(QStringLiteral("Left out, their contract has no market lot:"), out.withoutLot)
                                     + listed(QStringLiteral("A separator inside a value was blanked in:"), out.cleaned));
}

// --- the terminal uploads ---

clupload::clupload(Session &session, QWidget *parent)
    : QDialog(parent), m_session(session), m_kit(this, QStringLiteral("Client Upload"))
{
    // Three exports share this window. Text1 to Text3 belong to the clients, Text4 and Combo1 name
    // the files of both positions and deposits, and Text6 and Text7 hold those two paths.
    setObjectName(QStringLiteral("clupload"));
    auto &k = m_kit;
    k.section(QStringLiteral("Market"), 2, QStringLiteral("Frame1"));
    k.field(Field::check(QStringLiteral("Check1"), QStringLiteral("MCX")));
    k.field(Field::check(QStringLiteral("Check2"), QStringLiteral("NSE")));
    k.section(QString(), 2);
    k.field(Field::date(QStringLiteral("Text1"), QStringLiteral("Date Range")));
    k.field(Field::date(QStringLiteral("Text2"), QString()));
    k.field(Field::text(QStringLiteral("Text3"), QStringLiteral("File Name")).spanning(2));
    k.field(Field::action(QStringLiteral("Command7"), QStringLiteral("..."), [this] { chooseFile(QStringLiteral("Text3")); }));
    k.field(Field::action(QStringLiteral("Command3"), QStringLiteral("Export"), [this] { exportClients(); }));
    k.section(QStringLiteral("Position Upload for FT"), 2, QStringLiteral("Label9"));
    k.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Exhange"), session.exchanges));
    k.field(Field::date(QStringLiteral("Text4"), QStringLiteral("As On Date")));
    k.field(Field::date(QStringLiteral("Text5"), QStringLiteral("Cos Rate Date")));
    m_basis = optionPair(k, "Frame2", QStringLiteral("Export Basis"), "Option1", QStringLiteral("Actual"), "Option2",
                         QStringLiteral("Short"));
    frameRow(k, {m_basis.frame});
    k.field(Field::text(QStringLiteral("Text6"), QStringLiteral("Position File")).spanning(2));
    k.field(Field::action(QStringLiteral("Command5"), QStringLiteral("..."), [this] { chooseFile(QStringLiteral("Text6")); }));
    k.field(Field::action(QStringLiteral("Command1"), QStringLiteral("Export"), [this] { exportPositions(); }));
    // This tick is read by two exports: it sets averageRate for the positions and is also passed
    // to the choice of the deposit layout.
    k.field(Field::check(QStringLiteral("Check3"), QStringLiteral("AvgRate")));
    k.field(Field::check(QStringLiteral("Check6"), QStringLiteral("Gesp Dealer ID")));
    k.field(Field::check(QStringLiteral("Check4"), QStringLiteral("MUVA")));
    k.field(Field::check(QStringLiteral("Check7"), QStringLiteral("ZVQ")));
    k.field(Field::check(QStringLiteral("Check5"), QStringLiteral("KODVEN")));
    k.field(Field::text(QStringLiteral("Text7"), QStringLiteral("Deposit File")).spanning(2));
    k.field(Field::action(QStringLiteral("Command6"), QStringLiteral("..."), [this] { chooseFile(QStringLiteral("Text7")); }));
    k.field(Field::action(QStringLiteral("Command2"), QStringLiteral("Export"), [this] { exportDeposits(); }));
    k.field(Field::text(QStringLiteral("Text8"), QStringLiteral("No of Records")).readonly());
    k.button(Button::exit(QStringLiteral("Command4"), QStringLiteral("Exit")));
    k.exitsWithoutAsking(ui::Holds::Criteria);
    k.build();
    k.setChecked(QStringLiteral("Check1"), true);
    k.setChecked(QStringLiteral("Check2"), true);
    // The upload's introduction range opens on its stored defaults: a fixed
    // range of the window, not a day proposed from the clock.
    k.setDate(QStringLiteral("Text1"), QDate(2010, 4, 1));
    k.setDate(QStringLiteral("Text2"), QDate(2011, 3, 31));
    k.setText(QStringLiteral("Text3"), QDir::toNativeSeparators(QDir(session.exportFolder())
                                                                     .filePath(QStringLiteral("Upload_Client.txt"))));
    // The exchange and the date come before nameFiles(), which puts both into the file names. The
    // signal is connected after that call, so the names are built once on opening.
    k.setText(QStringLiteral("Combo1"), session.exchange);
    k.setDate(QStringLiteral("Text4"), proposedDate(session));
    k.setDate(QStringLiteral("Text5"), proposedDate(session));
    nameFiles();
    connect(k.as<QComboBox>(QStringLiteral("Combo1")), &QComboBox::currentTextChanged, this, [this] { nameFiles(); });
    k.onLeave(QStringLiteral("Text4"), [this] { nameFiles(); }, ui::FormKit::Leave::Always);
    resize(560, 400);
}

// The files of the exchange and day in the company's export folder; a name
// typed before is replaced.
void clupload::nameFiles()
{
    // The date is written with dashes, as slashes would be taken for folders in a path. Exchange
    // MCX on 5 March 2024 gives Position_MCX_05-03-2024.txt and Deposit_MCX_05-03-2024.txt.
    const QString day = m_kit.date(QStringLiteral("Text4")).toString(QStringLiteral("dd-MM-yyyy"));
    const QDir folder(m_session.exportFolder());
    m_kit.setText(QStringLiteral("Text6"), QDir::toNativeSeparators(folder.filePath(
                                               QStringLiteral("Position_%1_%2.txt").arg(m_kit.text(QStringLiteral("Combo1")), day))));
    m_kit.setText(QStringLiteral("Text7"), QDir::toNativeSeparators(folder.filePath(
                                               QStringLiteral("Deposit_%1_%2.txt").arg(m_kit.text(QStringLiteral("Combo1")), day))));
}

// Writes the position file for the chosen exchange and day. The layout, rates and member code are
// settled here, so that the job needs nothing but the choice and the path.
void clupload::exportPositions()
{
    PositionUploadChoice c;
    c.exchange = m_kit.text(QStringLiteral("Combo1"));
    // The four ticks are passed in the order Check6, Check7, Check4, Check5, which is neither the
    // order of their numbers nor that on the screen. They are all bools, so a swapped pair would
    // compile and pick another layout.
    c.layout = positionUploadLayoutFor(c.exchange, m_kit.checked(QStringLiteral("Check6")), m_kit.checked(QStringLiteral("Check7")),
                                       m_kit.checked(QStringLiteral("Check4")), m_kit.checked(QStringLiteral("Check5")),
                                       m_session.CompanyName, m_session.CompPrefix);
    c.asOn = m_kit.date(QStringLiteral("Text4"));
    // Rates may be of another day than the positions: Text5 gives the rate date and Text4 the
    // position date. Both open on the same proposed date, and changing one does not move the
    // other.
    c.rateDate = m_kit.date(QStringLiteral("Text5"));
    c.shortCode = m_basis.second->isChecked();
    c.averageRate = m_kit.checked(QStringLiteral("Check3"));
    // Read from the settings before the run starts and carried in the choice, so the job does not
    // consult the settings for it.
    c.memberCode = Settings::value(QStringLiteral("DealerPositionMemberCode"), m_session.CompPrefix);
    const QString path = QDir::fromNativeSeparators(m_kit.text(QStringLiteral("Text6")));
    const PositionUploadFile out = m_kit.runOffThread<PositionUploadFile>(m_session.db(), QStringLiteral("The export was stopped: the file was not written."), [c, path](db::Database &db, const ui::RunSteps &steps) {
        steps.say(QStringLiteral("writing the positions"));
        return exportPositionUpload(db, c, path);
    });
    // This box is shared with exportClients, so it shows the count of whichever of the two
    // finished last.
    m_kit.setText(QStringLiteral("Text8"), QString::number(out.lines));
    Messages::current().information(QStringLiteral("%1 positions exported to %2").arg(out.lines).arg(QDir::toNativeSeparators(path))
                                     + listed(QStringLiteral("Left out, their contract has no market lot:"), out.withoutLot));
}

// Uses the same As On Date as the positions, but no exchange is handed to the export; the exchange
// appears just in the proposed file name.
void clupload::exportDeposits()
{
    const QString path = QDir::fromNativeSeparators(m_kit.text(QStringLiteral("Text7")));
    // The layout depends on the company and on the AvgRate tick. It is worked out before the job,
    // which gets the finished value.
    const DepositLayout layout = depositLayoutFor(m_session.CompanyName, m_session.CompPrefix, m_kit.checked(QStringLiteral("Check3")));
    const DepositFile out = m_kit.runOffThread<DepositFile>(
        m_session.db(), QStringLiteral("The export was stopped: the file was not written."), [asOn = m_kit.date(QStringLiteral("Text4")), layout, path](db::Database &db, const ui::RunSteps &steps) {
            steps.say(QStringLiteral("writing the deposits"));
            return exportDepositUpload(db, asOn, layout, path);
        });
    Messages::current().information(QStringLiteral("%1 deposits exported to %2").arg(out.lines).arg(QDir::toNativeSeparators(path)));
}

// Serves the file buttons of all three exports. The box name passed in decides both where the
// picker starts and which path is replaced, so one button cannot change the path of another
// export.
void clupload::chooseFile(const QString &box)
{
    const QString file = ui::pickFileToSave(this, QStringLiteral("Open File To Export"), m_kit.text(box),
                                            QStringLiteral("Text Files (*.txt);;All Files (*.*)"));
    if (!file.isEmpty())
        m_kit.setText(box, QDir::toNativeSeparators(file));
}

// Takes its range from Text1 and Text2, at the top of the window, and not from the As On Date
// below. The MCX and NSE ticks are not among the values passed to the export.
void clupload::exportClients()
{
    const QString path = QDir::fromNativeSeparators(m_kit.text(QStringLiteral("Text3")));
    const ClientUploadFile out = m_kit.runOffThread<ClientUploadFile>(
        m_session.db(), QStringLiteral("The export was stopped: the file was not written."),
        [from = m_kit.date(QStringLiteral("Text1")), to = m_kit.date(QStringLiteral("Text2")), path](db::Database &db, const ui::RunSteps &steps) {
            steps.say(QStringLiteral("writing the clients"));
            return exportClientUpload(db, from, to, path);
        });
    m_kit.setText(QStringLiteral("Text8"), QString::number(out.lines));
    Messages::current().information((out.lines == 0 ? QStringLiteral("No client in the range: the file %2 is empty")
                                                    : QStringLiteral("%1 clients uploaded to %2"))
                                        .arg(out.lines)
                                        .arg(QDir::toNativeSeparators(path))
                                    + listed(QStringLiteral("A \"|\" or line break inside a value was blanked for:"), out.cleaned));
}

// --- the enable list and the deposit file ---

frmomniexp::frmomniexp(Session &session, QWidget *parent)
    : QDialog(parent), m_session(session), m_kit(this, QStringLiteral("Omni File Upload "))
{
    setObjectName(QStringLiteral("frmomniexp"));
    auto &k = m_kit;
    k.section(QString(), 2);
    k.field(Field::text(QStringLiteral("Text1"), QStringLiteral("Client Enable Lists")).spanning(2));
    // The handler is written in place, as this window has a single path box. An empty answer from
    // the picker leaves the path unchanged.
    k.field(Field::action(QStringLiteral("Command1"), QStringLiteral("..."), [this] {
        const QString file = ui::pickFileToSave(this, QString(), m_kit.text(QStringLiteral("Text1")));
        if (!file.isEmpty())
            m_kit.setText(QStringLiteral("Text1"), QDir::toNativeSeparators(file));
    }));
    k.button({QStringLiteral("Command10"), QStringLiteral("Export"), {}, [this] { exportList(); }});
    k.exitsWithoutAsking(ui::Holds::Criteria);
    k.build();
    k.setText(QStringLiteral("Text1"), QDir::toNativeSeparators(QDir(session.exportFolder())
                                                                     .filePath(QStringLiteral("OMNI_Client_Enable_List.txt"))));
    resize(560, 140);
}

void frmomniexp::exportList()
{
    const QString path = QDir::fromNativeSeparators(m_kit.text(QStringLiteral("Text1")));
    // The export hands back a bare count here and not a result type, so the message takes its path
    // from the local copy.
    const int clients = m_kit.runOffThread<int>(m_session.db(), QStringLiteral("The export was stopped: the file was not written."), [path](db::Database &db, const ui::RunSteps &steps) {
        steps.say(QStringLiteral("writing the clients"));
        return exportClientEnableList(db, path);
    });
    Messages::current().information(QStringLiteral("%1 clients listed at %2").arg(clients).arg(QDir::toNativeSeparators(path)));
}

DepositExp::DepositExp(Session &session, QWidget *parent)
    : QDialog(parent), m_session(session), m_kit(this, QStringLiteral("Deposit File Export"))
{
    setObjectName(QStringLiteral("DepositExp"));
    auto &k = m_kit;
    k.section(QString(), 2);
    m_basis = optionPair(k, "Frame1", QStringLiteral("Export Basis"), "Option1", QStringLiteral("Actual"), "Option2",
                         QStringLiteral("Short"));
    // The pair is built with "Tessaro" first and "ODIN" second, although their object names run
    // Option4, Option3. exportDeposits reads the second button as ODIN, so exchanging the two
    // arguments would reverse the layout without any error.
    m_layout = optionPair(k, "Frame2", QStringLiteral("Export For"), "Option4", QStringLiteral("Tessaro"), "Option3",
                          QStringLiteral("ODIN"));
    frameRow(k, {m_basis.frame, m_layout.frame});
    // the ODIN layout's two segment codes, each line of a client written with both
    k.field(Field::text(QStringLiteral("Text4"), QStringLiteral("ODIN Segment 1"), 10));
    k.field(Field::text(QStringLiteral("Text5"), QStringLiteral("ODIN Segment 2"), 10));
    k.field(Field::date(QStringLiteral("Text1"), QStringLiteral("As On Date")));
    k.field(Field::date(QStringLiteral("Text2"), QStringLiteral("Prev. Date")));
    k.field(Field::text(QStringLiteral("Text3"), QStringLiteral("Full File Path (Without Extension)")).upper().spanning(2));
    k.field(Field::check(QStringLiteral("Check1"), QStringLiteral("Exclude Margin")));
    k.field(Field::text(QStringLiteral("status"), QStringLiteral("Status")).readonly());
    k.button({QStringLiteral("Command2"), QStringLiteral("E&xport (F9)"), Qt::Key_F9, [this] { exportDeposits(); }});
    k.button(Button::exit(QStringLiteral("Command3"), QStringLiteral("&Exit (Esc)")));
    k.exitsWithoutAsking(ui::Holds::Criteria);
    k.build();
    const QDate today = proposedDate(session);
    k.setDate(QStringLiteral("Text1"), today);
    k.setDate(QStringLiteral("Text2"), today.addDays(-1));
    // The name is built once from the proposed date, as in Fin_Exp05032024 for 5 March 2024. No
    // handler is attached to the date, so changing it leaves the path as it stands.
    k.setText(QStringLiteral("Text3"), QDir::toNativeSeparators(QDir(session.exportFolder())
                                                                     .filePath(QStringLiteral("Fin_Exp") + today.toString(QStringLiteral("ddMMyyyy")))));
    // value() gives an empty string when the list has no such position, where operator[] would
    // fail. A company with one code thus gets the second box blank. The operator can change both
    // codes before the export.
    const QStringList segments = odinSegmentCodes(session.CompPrefix);
    k.setText(QStringLiteral("Text4"), segments.value(0));
    k.setText(QStringLiteral("Text5"), segments.value(1));
    resize(600, 340);
}

// Gathers the dates, ticks and segment codes into one choice. The segment codes are passed
// whichever layout is chosen, with the odin flag beside them.
void DepositExp::exportDeposits()
{
    DepositExportChoice c;
    c.asOn = m_kit.date(QStringLiteral("Text1"));
    c.shortCode = m_basis.second->isChecked();
    c.odin = m_layout.second->isChecked();
    c.excludeMargin = m_kit.checked(QStringLiteral("Check1"));
    c.segment1 = m_kit.text(QStringLiteral("Text4"));
    c.segment2 = m_kit.text(QStringLiteral("Text5"));
    m_kit.setText(QStringLiteral("status"), QString());
    const DepositExportFile out = m_kit.runOffThread<DepositExportFile>(
        m_session.db(), QStringLiteral("The export was stopped: the file was not written."),
        [c, path = QDir::fromNativeSeparators(m_kit.text(QStringLiteral("Text3")))](db::Database &db, const ui::RunSteps &steps) {
            steps.say(QStringLiteral("writing the balances"));
            return exportDepositFile(db, c, path);
        });
    m_kit.setText(QStringLiteral("status"), QString::number(out.balances));
    // The file path comes from the result, since the box holds it without an extension. Clients
    // with no short code are listed so that a lower count than expected can be explained.
    Messages::current().information(QStringLiteral("%1 balances exported at %2").arg(out.balances).arg(QDir::toNativeSeparators(out.path))
                                     + listed(QStringLiteral("Left out, no short code on the exchange:"), out.withoutShortCode));
}

// --- master dumps ---

MasterExportWindow::MasterExportWindow(Kind kind, Session &session, QWidget *parent)
    : QDialog(parent), m_kind(kind), m_session(session),
      m_kit(this, kind == Kind::UserIds ? QStringLiteral("Userid Detail Export") : QStringLiteral("Client Master Export"))
{
    // One class serves two windows, and the kind decides the title, object name, shortcut key,
    // file prefix and export function. A new kind would need a decision at every one of these
    // places, because they test for UserIds and treat anything else as the client master.
    const bool users = kind == Kind::UserIds;
    setObjectName(users ? QStringLiteral("UseridExp") : QStringLiteral("ClientExport"));
    auto &k = m_kit;
    k.section(QString(), 2);
    k.field(Field::text(QStringLiteral("Text3"), QStringLiteral("Full File Path (Without Extension)")).upper().spanning(2));
    k.button({QStringLiteral("Command2"), users ? QStringLiteral("E&xport (F9)") : QStringLiteral("E&xport (F7)"),
              users ? Qt::Key_F9 : Qt::Key_F7, [this] { exportFile(); }});
    k.button(Button::exit(QStringLiteral("Command3"), QStringLiteral("&Exit (Esc)")));
    k.exitsWithoutAsking(ui::Holds::Criteria);
    k.build();
    // The prefix tells the two dumps apart in the shared export folder: on 5 March 2024 the
    // windows propose UserID_05032024 and Client_05032024.
    k.setText(QStringLiteral("Text3"), QDir::toNativeSeparators(QDir(session.exportFolder())
                                                                     .filePath((users ? QStringLiteral("UserID_") : QStringLiteral("Client_"))
                                                                               + proposedDate(session).toString(QStringLiteral("ddMMyyyy")))));
    resize(560, 140);
}

void MasterExportWindow::exportFile()
{
    const QString path = QDir::fromNativeSeparators(m_kit.text(QStringLiteral("Text3")));
    // The kind is reduced to a bool before the job is made, so the job does not hold a pointer to
    // the window. Both export functions give a MasterFile, which lets one message serve both.
    const MasterFile out = m_kit.runOffThread<MasterFile>(m_session.db(), QStringLiteral("The export was stopped: the file was not written."), [users = m_kind == Kind::UserIds, path](db::Database &db,
                                                                                                                   const ui::RunSteps &steps) {
        steps.say(users ? QStringLiteral("writing the user ids") : QStringLiteral("writing the clients"));
        return users ? exportUserIds(db, path) : exportClientMaster(db, path);
    });
    Messages::current().information(QStringLiteral("%1 records exported at %2").arg(out.lines).arg(QDir::toNativeSeparators(out.path))
                                     + listed(QStringLiteral("A comma or line break inside a value was blanked in:"), out.cleaned));
}

FinExport::FinExport(Session &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("Financial Export"))
{
    // Unlike the other windows here this one is a plain QWidget and not a QDialog. It also carries
    // a menu entry that opens the party export as a separate window.
    setObjectName(QStringLiteral("FinExport"));
    auto &k = m_kit;
    k.section(QString(), 2);
    k.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange"), session.exchanges + QStringList{QStringLiteral("All")}));
    k.field(Field::date(QStringLiteral("DTPicker1"), QStringLiteral("As On Date")));
    k.field(Field::text(QStringLiteral("Text3"), QStringLiteral("Full File Path (Without Extension)")).upper().spanning(2));
    k.button({QStringLiteral("Command2"), QStringLiteral("E&xport (F9)"), Qt::Key_F9, [this] { exportBalances(); }});
    k.button(Button::exit(QStringLiteral("Command3"), QStringLiteral("&Exit (Esc)")));
    k.exitsWithoutAsking(ui::Holds::Criteria);
    k.build();
    // The menu pointer can be null, and the party entry is then left out while the rest of the
    // window works as usual.
    if (QMenu *options = k.optionsMenu()) {
        QAction *party = options->addAction(QStringLiteral("Party Master Export"));
        party->setObjectName(QStringLiteral("m_party"));
        party->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
        // Tested once, when the window is built. The entry is greyed out if no form has that key,
        // which keeps openPartyExport from asking for a form that does not exist.
        party->setEnabled(ui::hasForm(QStringLiteral("clnt_export")));
        // The menu action is connected straight to Qt and not declared as a kit button, so the
        // call is wrapped in guarded() by hand.
        connect(party, &QAction::triggered, this, [this] { m_kit.guarded([this] { openPartyExport(); }); });
    }
    k.setText(QStringLiteral("Combo1"), QStringLiteral("All"));
    k.setDate(QStringLiteral("DTPicker1"), proposedDate(session));
    // Needs the date set on the line before it, as the file name is made from that date.
    proposePath();
    // A new date proposes its file again, whatever was typed.
    k.onLeave(QStringLiteral("DTPicker1"), [this] { proposePath(); });
    k.markClean();
    resize(560, 180);
}

// Joins the export folder with Fin_Exp and the date as ddMMyyyy, so 5 March 2024 gives
// Fin_Exp05032024. The exchange is not part of the name: balances of one exchange and of "All" for
// the same day are proposed under the same name.
void FinExport::proposePath()
{
    const QDate d = m_kit.date(QStringLiteral("DTPicker1"));
    m_kit.setText(QStringLiteral("Text3"), QDir::toNativeSeparators(QDir(m_session.exportFolder())
                                                                        .filePath(QStringLiteral("Fin_Exp") + d.toString(QStringLiteral("ddMMyyyy")))));
}

// The values are read in the capture list, before the job begins. The message shows the path
// reported by the export, as the box holds one without an extension.
void FinExport::exportBalances()
{
    const MasterFile out = m_kit.runOffThread<MasterFile>(
        m_session.db(), QStringLiteral("The export was stopped: the file was not written."),
        [exchange = m_kit.text(QStringLiteral("Combo1")), asOn = m_kit.date(QStringLiteral("DTPicker1")),
         path = QDir::fromNativeSeparators(m_kit.text(QStringLiteral("Text3")))](db::Database &db, const ui::RunSteps &steps) {
            steps.say(QStringLiteral("writing the balances"));
            return exportFinancialBalances(db, exchange, asOn, path);
        });
    Messages::current().show(QStringLiteral("Financial Successfully Exorted At ") + QDir::toNativeSeparators(out.path),
                             QStringLiteral("Message"), Messages::Icon::Information);
}

// Finds the party window by its form key and not by its class, then runs it as a modal dialog with
// this window as parent.
void FinExport::openPartyExport()
{
    QWidget *w = ui::formFor(QStringLiteral("clnt_export"))(m_session, this);
    // The cast gives null for a widget that is not a dialog, and such a widget is not run here.
    if (auto *d = qobject_cast<QDialog *>(w)) {
        ui::runModal(*d);
        // The dialog is a child of this window and would otherwise live as long as it does, adding
        // another one at each use of the menu. Deleting it after the modal run is sound because
        // runModal has returned by then, and Qt takes the child off its parent's list.
        delete d;
    }
}

clnt_export::clnt_export(Session &session, QWidget *parent)
    : QDialog(parent), m_session(session), m_kit(this, QStringLiteral("Party Master Export"))
{
    // The list of linked companies is read from the database while the window is built, so a
    // company linked later appears the next time the window is opened.
    setObjectName(QStringLiteral("clnt_export"));
    auto &k = m_kit;
    k.section(QString(), 2);
    // A linked company picked from the list: no server or password is typed here.
    k.field(Field::list(QStringLiteral("Text1"), QStringLiteral("Database"), linkedCompanies(session.db())));
    k.field(Field::text(QStringLiteral("Text2"), QStringLiteral("Export File")).spanning(2));
    k.field(Field::text(QStringLiteral("Text3"), QStringLiteral("Records")).readonly());
    k.button({QStringLiteral("Command1"), QStringLiteral("E&xport"), {}, [this] { exportParties(); }});
    k.button(Button::exit(QStringLiteral("Command2"), QStringLiteral("&Exit")));
    k.exitsWithoutAsking(ui::Holds::Criteria);
    k.build();
    k.setText(QStringLiteral("Text2"), QDir::toNativeSeparators(QDir(session.exportFolder()).filePath(QStringLiteral("PartyMaster.txt"))));
    resize(520, 180);
}

// Passes the chosen company as the text shown in the list, together with the session's own
// database; the link to the other company is left to the export function.
void clnt_export::exportParties()
{
    const MasterFile out = m_kit.runOffThread<MasterFile>(
        m_session.db(), QStringLiteral("The export was stopped: the file was not written."),
        [linked = m_kit.text(QStringLiteral("Text1")), path = QDir::fromNativeSeparators(m_kit.text(QStringLiteral("Text2")))](db::Database &db,
                                                                                                                          const ui::RunSteps &steps) {
            steps.say(QStringLiteral("writing the parties"));
            return exportLinkedPartyMaster(db, linked, path);
        });
    m_kit.setText(QStringLiteral("Text3"), QString::number(out.lines));
    Messages::current().information(QStringLiteral("%1 parties exported to %2").arg(out.lines).arg(QDir::toNativeSeparators(out.path))
                                     + listed(QStringLiteral("A line break inside a value was blanked in:"), out.cleaned));
}

CLNTEXP_EHAS::CLNTEXP_EHAS(Session &session, QWidget *parent)
    : QDialog(parent), m_session(session), m_kit(this, QStringLiteral("Client Profile Export for eHastakshar"))
{
    // The names do not follow the order on the screen: Text1 and Text3 are the two ends of the
    // date range, while Text2 is the file path. Both dates open on the same proposed day, which
    // gives a range of one day.
    setObjectName(QStringLiteral("CLNTEXP_EHAS"));
    auto &k = m_kit;
    k.section(QString(), 2);
    k.field(Field::date(QStringLiteral("Text1"), QStringLiteral("A/c Open Date From ")));
    k.field(Field::date(QStringLiteral("Text3"), QStringLiteral("To")));
    k.field(Field::text(QStringLiteral("Text2"), QString()).spanning(2));
    k.button({QStringLiteral("Command1"), QStringLiteral("Export(F12)"), Qt::Key_F12, [this] { exportProfiles(); }});
    k.button(Button::exit(QStringLiteral("Command2"), QStringLiteral("Exit(Esc)")));
    k.exitsWithoutAsking(ui::Holds::Criteria);
    k.build();
    const QDate today = proposedDate(session);
    k.setDate(QStringLiteral("Text1"), today);
    k.setDate(QStringLiteral("Text3"), today);
    resize(520, 160);
}

void CLNTEXP_EHAS::exportProfiles()
{
    // Start and end date are passed as they were entered; no check of their order is made in this
    // window.
    const MasterFile out = m_kit.runOffThread<MasterFile>(
        m_session.db(), QStringLiteral("The export was stopped: the file was not written."),
        [from = m_kit.date(QStringLiteral("Text1")), to = m_kit.date(QStringLiteral("Text3")),
         path = QDir::fromNativeSeparators(m_kit.text(QStringLiteral("Text2")))](db::Database &db, const ui::RunSteps &steps) {
            steps.say(QStringLiteral("writing the client profiles"));
            return exportEsignProfiles(db, from, to, path);
        });
    Messages::current().information(QStringLiteral("%1 client profiles exported to %2").arg(out.lines).arg(QDir::toNativeSeparators(out.path))
                                     + listed(QStringLiteral("A tab or line break inside a value was blanked in:"), out.cleaned));
}

// --- the batch of statements ---

BatchExport_Client::BatchExport_Client(Session &session, QWidget *parent)
    : QDialog(parent), m_session(session), m_kit(this, QStringLiteral("Batch Export For Report (Clientwise)"))
{
    setObjectName(QStringLiteral("BatchExport_Client"));
    auto &k = m_kit;
    const ClientScope scope = scopeOf(session);
    // A branch user's batch is of his own branch.
    const bool ownBranch = scope.flag.trimmed().toUpper() == QLatin1String("BRANCH");
    k.section(QString(), 2);
    k.field(Field::list(QStringLiteral("Combo2"), QStringLiteral("Exchange"), withAll(session.exchanges)));
    // A branch user gets a list with one entry and no "All", and the query for the other branches
    // is not run. Everyone else gets the full list with "All" at the end.
    k.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Branch"),
                        ownBranch ? QStringList{scope.branch} : withAll(BranchCodes(session.db()))));
    k.field(Field::text(QStringLiteral("Text3"), QStringLiteral("Client From"), 10).upper());
    k.field(Field::text(QStringLiteral("Text8"), QStringLiteral("To Client"), 10).upper());
    k.field(Field::text(QStringLiteral("Text1"), QStringLiteral("Export Path")).spanning(2));
    k.field(Field::action(QStringLiteral("Command3"), QStringLiteral("..."), [this] { chooseFolder(); }));
    k.field(Field::date(QStringLiteral("Text7"), QStringLiteral("As On Date")));
    k.field(Field::check(QStringLiteral("Check4"), QStringLiteral("Clientwise Net Position")));
    k.field(Field::label(QStringLiteral("Label17")).spanning(2));
    k.button({QStringLiteral("Command1"), QStringLiteral("Export(F7)"), Qt::Key_F7, [this] { runBatch(); }});
    k.button(Button::exit(QStringLiteral("Command2")));
    k.exitsWithoutAsking(ui::Holds::Criteria);
    k.build();
    k.setText(QStringLiteral("Combo2"), session.exchange);
    k.setText(QStringLiteral("Combo1"), ownBranch ? scope.branch : QStringLiteral("All"));
    k.setText(QStringLiteral("Text1"), QDir::toNativeSeparators(session.exportFolder()));
    k.setDate(QStringLiteral("Text7"), proposedDate(session));
    k.setChecked(QStringLiteral("Check4"), true);
    // Both ends of the client range go through the same check when the operator leaves them. The
    // box name is passed along so that a refusal can point to the right one.
    k.onLeave(QStringLiteral("Text3"), [this] { checkClient(QStringLiteral("Text3")); });
    k.onLeave(QStringLiteral("Text8"), [this] { checkClient(QStringLiteral("Text8")); });
    resize(560, 320);
}

// Refuses a code that is not in the database, by throwing a Refusal that names the box. An empty
// box is accepted, so either end of the range may be left blank.
void BatchExport_Client::checkClient(const QString &box)
{
    const QString code = m_kit.text(box);
    if (!code.isEmpty() && !ClientExists(m_session.db(), code))
        throw Refusal(QStringLiteral("Invalid Client Code"), box);
}

// The helper already returns native separators, so the folder goes into the box without another
// conversion.
void BatchExport_Client::chooseFolder()
{
    const QString folder = pickFolder(this, QStringLiteral("Export Path"), m_kit.text(QStringLiteral("Text1")));
    if (!folder.isEmpty())
        m_kit.setText(QStringLiteral("Text1"), folder);
}

// Collects the choices, refuses the run if the statement is not ticked, and otherwise writes the
// statements under the chosen folder and reports what was and was not written.
void BatchExport_Client::runBatch()
{
    ClientBatchChoice c;
    c.root = QDir::fromNativeSeparators(m_kit.text(QStringLiteral("Text1")));
    c.asOn = m_kit.date(QStringLiteral("Text7"));
    // Two dates go into the choice: asOn is the day the operator entered, while runDate is
    // proposed afresh at the moment of the run.
    c.runDate = proposedDate(m_session);
    c.exchange = m_kit.text(QStringLiteral("Combo2"));
    c.branch = m_kit.text(QStringLiteral("Combo1"));
    c.clientFrom = m_kit.text(QStringLiteral("Text3"));
    c.clientTo = m_kit.text(QStringLiteral("Text8"));
    c.companyName = m_session.CompanyName;
    c.companyKey = m_session.CompPrefix;
    c.openOnly = m_kit.checked(QStringLiteral("Check1"));
    // The user's scope goes along with the chosen branch, so the batch function has both to work
    // with.
    c.scope = scopeOf(m_session);
    // Thrown before the job is started, so a refused run has written nothing. The second argument
    // names the tick box in question.
    if (!m_kit.checked(QStringLiteral("Check4")))
        throw Refusal(QStringLiteral("Tick \"Clientwise Net Position\" to export the statements."), QStringLiteral("Check4"));
    // A batch writes a number of files, so the message for a stopped run speaks of the statements
    // not yet written, where the single-file windows say that the file was not written.
    const ClientBatchResult out = m_kit.runOffThread<ClientBatchResult>(
        m_session.db(), QStringLiteral("The batch was stopped: the statements not yet written are not written."),
        [c](db::Database &db, const ui::RunSteps &steps) {
            steps.say(QStringLiteral("writing the statements"));
            return runClientBatch(db, c);
        });
    m_kit.setText(QStringLiteral("Label17"), QStringLiteral("%1 statements written").arg(out.written.size()));
    // The text about open positions needs both lists to be empty. If nothing was written but two
    // clients failed, the message says 0 statements written and then lists the two, so a failed
    // batch is not mistaken for one with nothing to do.
    QString text = out.written.isEmpty() && out.failures.isEmpty()
                       ? QStringLiteral("No client has an open position: no statement was written.")
                       : QStringLiteral("%1 statements written under %2").arg(out.written.size()).arg(QDir::toNativeSeparators(c.root));
    text += listed(QStringLiteral("Not written:"), out.failures);
    Messages::current().information(text);
}

// The first argument is the key by which a form is found, and it often differs from the class
// name: "expimp" opens expcf and "ftupl" opens clupload. Changing a key means changing whatever
// asks for it. The factories return a new window with the given parent.
KOVRA_REGISTER_FORM("expimp", [](Session &s, QWidget *parent) -> QWidget * { return new expcf(s, parent); });
KOVRA_REGISTER_FORM("m_TradeExp", [](Session &s, QWidget *parent) -> QWidget * { return new TradeExp(s, parent); });
KOVRA_REGISTER_FORM("m_positionexp", [](Session &s, QWidget *parent) -> QWidget * { return new PositionExp(s, parent); });
KOVRA_REGISTER_FORM("ftupl", [](Session &s, QWidget *parent) -> QWidget * { return new clupload(s, parent); });
KOVRA_REGISTER_FORM("m_omni", [](Session &s, QWidget *parent) -> QWidget * { return new frmomniexp(s, parent); });
KOVRA_REGISTER_FORM("m_depositexp", [](Session &s, QWidget *parent) -> QWidget * { return new DepositExp(s, parent); });
// The same class is registered under two keys, and the kind fixed in each factory decides which of
// the two windows opens.
KOVRA_REGISTER_FORM("m_useridexp", [](Session &s, QWidget *parent) -> QWidget * {
    return new MasterExportWindow(MasterExportWindow::Kind::UserIds, s, parent);
});
KOVRA_REGISTER_FORM("m_clientexport", [](Session &s, QWidget *parent) -> QWidget * {
    return new MasterExportWindow(MasterExportWindow::Kind::Clients, s, parent);
});
KOVRA_REGISTER_FORM("FinExport", [](Session &s, QWidget *parent) -> QWidget * { return new FinExport(s, parent); });
// This key has to match the text that FinExport uses for its menu entry. With another key the
// entry would be greyed out.
KOVRA_REGISTER_FORM("clnt_export", [](Session &s, QWidget *parent) -> QWidget * { return new clnt_export(s, parent); });
KOVRA_REGISTER_FORM("m_clntexp", [](Session &s, QWidget *parent) -> QWidget * { return new CLNTEXP_EHAS(s, parent); });
KOVRA_REGISTER_FORM("m_batexp", [](Session &s, QWidget *parent) -> QWidget * { return new BatchExport_Client(s, parent); });

} // namespace kovra::exports
