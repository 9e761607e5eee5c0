/*
 * Builds the trade confirmation window and runs its actions: view, grid, print, export and mail.
 * Each action starts from args(), which reads the boxes afresh into a ConfArgs and throws a
 * Refusal on a bad expiry date, so nothing is written or sent from criteria that cannot be read.
 * Viewing, printing and the plain text export share showcoconf(), while the per-client, per-group,
 * PDF and mail runs hand the same ConfArgs to the export and mail functions with a dated folder.
 * The trade table is the one criterion kept outside the boxes: click handlers store it in TrnTable
 * and args() copies it from there.
 */
#include "reports/forms/COCONF.h"
#include "common/ProposedDate.h"
#include "reports/forms/Conf_Grid.h"

#include "common/CompanyPatterns.h"
#include "common/Lookups.h"
#include "common/Session.h"
#include "core/DateText.h"
#include "core/DocumentFile.h"
#include "core/Messages.h"
#include "core/ProgramFolder.h"
#include "core/Refusal.h"
#include "db/Clock.h"
#include "masters/forms/clienthelp.h"
#include "masters/forms/conthelp.h"
#include "positions/PositionCommon.h"
#include "report/TextReport.h"
#include "ui/FormRegistry.h"
#include "ui/FrmMG13.h"
#include "ui/InputHelpers.h"
#include "ui/ReportPrinting.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>

namespace kovra::reports {

using ui::Field;

namespace {

// The box must already have a layout, which frame() gives it. Radio buttons under one parent
// exclude each other, so the order choice and the mail type need a box each.
QRadioButton *radio(QGroupBox *box, const char *name, const char *caption)
{
    auto *b = new QRadioButton(QString::fromLatin1(caption), box);
    b->setObjectName(QString::fromLatin1(name));
    box->layout()->addWidget(b);
    return b;
}

// Passing the box to the QHBoxLayout constructor installs the layout and makes the box its owner,
// so the pointer need not be kept. The box itself has no parent here; the constructor hands it to
// the kit.
QGroupBox *frame(const char *name, const char *caption)
{
    auto *box = new QGroupBox(QString::fromLatin1(caption));
    box->setObjectName(QString::fromLatin1(name));
    new QHBoxLayout(box);
    return box;
}

// Pairs of object name and caption, shown in this order and not in the order of the numbers. The
// names are the keys that args() and the click handlers look up, so renaming one here means
// renaming it there.
const char *const kOptions[][2] = {{"Check1", "Ignore BF/CF"},      {"Check3", "Include CL Trxn."}, {"Check4", "Exchange Trades"},
                                   {"Check5", "Show Actual Qty"},   {"Check6", "Without Taxes"},    {"Check7", "Merge Same Mkt Rate"},
                                   {"Check8", "Outstanding Trades"}, {"Check9", "Custodian Trades"}, {"Check2", "Page Break"},
                                   {"Check10", "Summary Table"}};

} // namespace

// The fields, buttons and keys are declared first, then build() is called, and only after it are
// boxes looked up by name, connected and given their starting values. Keep new lookups with k.as()
// below build().
COCONF::COCONF(Session &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("Trade Confirmation"))
{
    setObjectName(QStringLiteral("COCONF"));
    // Qt deletes the window when it closes, so it must be created with new, as the registration at
    // the end of the file does, and pointers to it must not outlive the close.
    setAttribute(Qt::WA_DeleteOnClose);
    db::Database &db = session.db();
    auto &k = m_kit;
    k.section(QString(), 4);
    k.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange"), session.exchanges + QStringList{QStringLiteral("All")}));
    k.field(Field::date(QStringLiteral("Text4"), QStringLiteral("Date Range")).onNewRow());
    k.field(Field::date(QStringLiteral("Text6"), QString()));
    k.field(Field::text(QStringLiteral("Text1"), QStringLiteral("Code"), 10).upper().onNewRow());
    k.field(Field::action(QStringLiteral("Command3"), QStringLiteral("F3"), [this] { clientHelp(); }).tip(QStringLiteral("Client Help(F3)")));
    k.field(Field::text(QStringLiteral("Text2"), QString(), 10).upper());
    k.field(Field::combo(QStringLiteral("Combo2"), QStringLiteral("Branch")).upper().onNewRow());
    k.field(Field::text(QStringLiteral("Text5"), QStringLiteral("Group"), 200).upper());
    k.field(Field::combo(QStringLiteral("Combo5"), QStringLiteral("Client Group")).upper());
    k.field(Field::text(QStringLiteral("Text3"), QStringLiteral("Contract"), 80).upper().onNewRow());
    k.field(Field::action(QStringLiteral("Command1"), QStringLiteral("..."), [this] { contractHelp(); }).tip(QStringLiteral("Client Help(F3)")));
    k.field(Field::combo(QStringLiteral("Combo3"), QStringLiteral("Expiry Date")));
    k.field(Field::text(QStringLiteral("Text8"), QStringLiteral("UserID"), 12).upper().onNewRow());
    k.field(Field::text(QStringLiteral("Text9"), QStringLiteral("CTCLID"), 16));
    k.section(QStringLiteral("Options"), 5, QStringLiteral("Frame1"));
    for (const auto &o : kOptions)
        k.field(Field::check(QString::fromLatin1(o[0]), QString::fromLatin1(o[1])));
    k.section(QString(), 4);
    QGroupBox *order = frame("Frame2", "");
    m_contractWise = radio(order, "Option1", "Date ContractWise");
    m_dateWise = radio(order, "Option2", "Contract DateWise");
    // Starts the window with contractWise true in args(); the other button of the pair is never
    // read, as it is simply the opposite.
    m_contractWise->setChecked(true);
    k.widget(order, 2);
    QGroupBox *mailType = frame("Frame3", "Mail Type");
    m_outlook = radio(mailType, "Option4", "MS Outlook");
    m_outlookExpress = radio(mailType, "Option3", "Outlook Express");
    m_outlook->setChecked(true);
    k.widget(mailType, 2);
    k.field(Field::check(QStringLiteral("Check14"), QStringLiteral("Client Wise File Export")));
    k.field(Field::check(QStringLiteral("Check13"), QStringLiteral("Group Wise File Export")));
    k.field(Field::check(QStringLiteral("Check11"), QStringLiteral("Export In PDF")));
    k.button({QStringLiteral("Command4"), QStringLiteral("View(F11)"), QKeySequence(Qt::Key_F11), [this] { viewConfirmation(); }});
    k.button({QStringLiteral("Command7"), QStringLiteral("Grid Report"), {}, [this] { openGrid(); }});
    k.button({QStringLiteral("Command5"), QStringLiteral("Dos Print(F12)"), QKeySequence(Qt::Key_F12), [this] { printConfirmation(); }});
    // The count shown is the number of paths the export returns. If the export throws, the message
    // is not reached, so success is reported only after a completed run.
    k.button({QStringLiteral("Command6"), QStringLiteral("Export(F7)"), QKeySequence(Qt::Key_F7), [this] {
                  const QStringList files = exportConfirmationFiles();
                  Messages::current().show(QStringLiteral("Trade Confirmation Successfully Exported\n%1 file(s) written").arg(files.size()),
                                           QString(), Messages::Icon::None);
              }});
    k.button({QStringLiteral("Command2"), QStringLiteral("E-&Mail"), {}, [this] { mailConfirmationFiles(); }});
    k.button(ui::Button::exit(QStringLiteral("Command8")));
    k.key(QKeySequence(Qt::Key_F3), [this] { clientHelp(); });
    k.build();
    k.exitsWithoutAsking(ui::Holds::Criteria);
    k.setChecked(QStringLiteral("Check1"), true);
    k.setChecked(QStringLiteral("Check5"), true);
    // The last of the two table boxes clicked names the trade table.
    connect(k.as<QCheckBox>(QStringLiteral("Check9")), &QCheckBox::clicked, this,
            [this](bool on) { TrnTable = on ? QStringLiteral("CUCTRNMAST") : QStringLiteral("CUTRNMAST"); });
    // QCheckBox emits clicked for a user's click but not for setChecked(). Code that ticks this
    // box or Check9 must therefore set TrnTable itself.
    connect(k.as<QCheckBox>(QStringLiteral("Check10")), &QCheckBox::clicked, this,
            [this](bool on) { TrnTable = on ? QStringLiteral("CUTRNMAST_SUMM") : QStringLiteral("CUTRNMAST"); });
    // Leaving the first date copies it to the second, so a one-day range needs one entry. For a
    // longer range the second date has to be entered after the first, as a later visit to the
    // first overwrites it.
    k.onLeave(QStringLiteral("Text4"), [this] { m_kit.setText(QStringLiteral("Text6"), m_kit.text(QStringLiteral("Text4"))); });
    // An empty code is accepted and leaves Text2 as it is. A code that exists is copied to Text2,
    // making the range a single client; an unknown one is refused before the copy, so Text2 keeps
    // its value.
    k.onLeave(QStringLiteral("Text1"), [this] {
        const QString code = m_kit.text(QStringLiteral("Text1"));
        if (code.isEmpty())
            return;
        if (!ClientExists(m_session.db(), code))
            throw Refusal(QStringLiteral("Invalid Client Code!"), QStringLiteral("Text1"));
        m_kit.setText(QStringLiteral("Text2"), code);
    });
    k.onLeave(QStringLiteral("Text2"), [this] {
        const QString code = m_kit.text(QStringLiteral("Text2"));
        if (!code.isEmpty() && !ClientExists(m_session.db(), code))
            throw Refusal(QStringLiteral("Invalid Client Code!"), QStringLiteral("Text2"));
    });

    k.setText(QStringLiteral("Combo1"), session.exchange);
    ui::FillBranchCombo(k.as<QComboBox>(QStringLiteral("Combo2")), db);
    // Comes after the fill so that the window opens with no branch chosen.
    k.setText(QStringLiteral("Combo2"), QString());
    const QString today = DateText::format(proposedDate(session));
    k.setText(QStringLiteral("Text4"), today);
    k.setText(QStringLiteral("Text6"), today);
    // Both dates already hold the proposed date, and each end is replaced only if its year date is
    // valid. With a valid start and no valid end, the range runs from the start of the year to the
    // proposed date.
    if (companyInList(QStringLiteral("ConfFinYearDates"), session.CompanyName, session.CompPrefix, QStringLiteral("Z.Q.*"))) {
        const auto year = financialYearDates(db);
        if (year.first.isValid())
            k.setText(QStringLiteral("Text4"), DateText::format(year.first));
        if (year.second.isValid())
            k.setText(QStringLiteral("Text6"), DateText::format(year.second));
    }
    // The blank first entry lets the operator go back to no client group.
    k.setItems(QStringLiteral("Combo5"), QStringList{QString()} + positions::clientGroupIds(db));
    k.setText(QStringLiteral("Combo5"), QString());
    resize(900, 520);
}

// Takes the state of the window at the moment of the call, so an action that needs the same
// criteria in several steps should keep one copy, as the mail run does.
ConfArgs COCONF::args() const
{
    const auto &k = m_kit;
    ConfArgs a;
    a.from = k.date(QStringLiteral("Text4"));
    a.to = k.date(QStringLiteral("Text6"));
    a.exchange = k.text(QStringLiteral("Combo1"));
    a.clientFrom = k.text(QStringLiteral("Text1"));
    a.clientTo = k.text(QStringLiteral("Text2"));
    a.branch = k.text(QStringLiteral("Combo2"));
    a.group = k.text(QStringLiteral("Text5"));
    a.clientGroup = k.text(QStringLiteral("Combo5"));
    a.contract = k.text(QStringLiteral("Text3"));
    const QString expiry = k.text(QStringLiteral("Combo3"));
    // An empty box leaves a.expiry at its default; text that does not parse to a valid date is
    // refused, with the box named.
    if (!expiry.isEmpty()) {
        const auto d = DateText::parse(expiry);
        if (!d || !d->isValid())
            throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("Combo3"));
        a.expiry = *d;
    }
    a.userId = k.text(QStringLiteral("Text8"));
    a.ctclId = k.text(QStringLiteral("Text9"));
    a.ignoreBfCf = k.checked(QStringLiteral("Check1"));
    a.includeCl = k.checked(QStringLiteral("Check3"));
    a.exchangeTrades = k.checked(QStringLiteral("Check4"));
    a.actualQty = k.checked(QStringLiteral("Check5"));
    a.withoutTaxes = k.checked(QStringLiteral("Check6"));
    a.merge = k.checked(QStringLiteral("Check7"));
    a.outstanding = k.checked(QStringLiteral("Check8"));
    a.contractWise = m_contractWise->isChecked();
    a.tradeTable = TrnTable;
    a.scope = BranchScope::of(m_session);
    return a;
}

// Builds the report and settles its printer but neither shows nor writes it; that is left to the
// caller. The printer choice works on the layout of the finished report, so it has to follow
// confirmationReport().
std::shared_ptr<report::Report> COCONF::showcoconf()
{
    const ConfArgs a = args();
    auto report = confirmationReport(m_session.db(), a, m_session.CompanyName);
    const bool skip = companyInList(QStringLiteral("ConfSkipPrinterSelect"), m_session.CompanyName, m_session.CompPrefix,
                                    QStringLiteral("VAN*"));
    chooseConfirmationPrinter(report->layout(), a.contractWise, skip, ui::installedPrinters());
    return report;
}

void COCONF::viewConfirmation() { m_viewer = ui::FrmMG13::showReport(showcoconf(), QStringLiteral("Trade Confirmation")); }

// The grid lives on the stack, so runModal() has to hold until it is closed. It gets its criteria
// before showGrid() and does not follow later changes in this window.
void COCONF::openGrid()
{
    Conf_Grid grid(m_session, this);
    grid.setChoices(args());
    grid.showGrid();
    ui::runModal(grid);
}

// The text is written before the batch starts, so a refused criterion stops the run before
// anything is printed. The plain export uses the same file name in the work folder.
void COCONF::printConfirmation()
{
    showcoconf()->writeText(workFile(QStringLiteral("report.txt")));
    report::runPrintBatch(QStringLiteral("print"));
}

// The folder is named by today's date from the database clock, not by the date range of the
// confirmations.
QString COCONF::datedFolder() const
{
    return makeDocumentFolder(m_session.workFolder(), {positions::fileDate(db::Clock::today(m_session.db()))});
}

// With none of the three boxes ticked, one text file is written and its path returned. Group Wise
// without Client Wise exports by the groups listed in Text5. Every other mix, such as both ticked
// or PDF alone, takes the last call, the only one that passes the PDF choice on.
QStringList COCONF::exportConfirmationFiles()
{
    const ConfArgs a = args();
    const bool byClient = m_kit.checked(QStringLiteral("Check14")), byGroup = m_kit.checked(QStringLiteral("Check13"));
    const bool pdf = m_kit.checked(QStringLiteral("Check11"));
    if (!byClient && !byGroup && !pdf) {
        const QString file = workFile(QStringLiteral("report.txt"));
        showcoconf()->writeText(file);
        return {file};
    }
    if (!byClient && byGroup)
        return exportConfirmations(m_session.db(), a, m_session.CompanyName, datedFolder(), true, false,
                                   positions::commaList(a.group));
    return exportConfirmations(m_session.db(), a, m_session.CompanyName, datedFolder(), false, pdf);
}

// The clients are found first, so an empty selection is refused before the mail settings are read
// or the folder is made. The sender lambda refers to the local settings and must not be kept
// beyond the call.
void COCONF::mailConfirmationFiles()
{
    const ConfArgs a = args();
    const QList<ConfClient> to = confMailClients(m_session.db(), a);
    if (to.isEmpty())
        throw Refusal(QStringLiteral("No Client Found!"));
    const MailSettings settings = ReadMailSettings(m_session.db(), m_session.CompPrefix);
    m_lastRun = mailConfirmations(m_session.db(), a, m_session.CompanyName, datedFolder(), to, m_kit.checked(QStringLiteral("Check11")),
                                  m_outlookExpress->isChecked() ? QStringLiteral("Trade Confirmation") : QString(),
                                  [&](const MailMessage &m) { SendMail(settings, m); }, m_session.LoginUser);
    // One failure or one client without an address is enough for the warning icon: failed 0 and
    // noAddress 1 still gives a warning.
    const bool clean = m_lastRun.failed == 0 && m_lastRun.noAddress == 0;
    Messages::current().show(m_lastRun.message(), QStringLiteral("Message"), clean ? Messages::Icon::Information : Messages::Icon::Warning);
}

// Fills both ends of the code range with the picked client; without a pick both stay unchanged.
void COCONF::clientHelp()
{
    if (const auto c = masters::pickClient(m_session, this)) {
        m_kit.setText(QStringLiteral("Text1"), c->code);
        m_kit.setText(QStringLiteral("Text2"), c->code);
    }
}

// "All" is passed as an empty exchange, and the start of the date range becomes the earliest
// expiry offered. Only the contract box is filled from the pick.
void COCONF::contractHelp()
{
    masters::ContractFilter f;
    const QString x = m_kit.text(QStringLiteral("Combo1"));
    f.exchange = x == QLatin1String("All") ? QString() : x;
    f.expiringFrom = m_kit.date(QStringLiteral("Text4"));
    if (const auto c = masters::conthelp::pick(m_session.db(), f, this))
        m_kit.setText(QStringLiteral("Text3"), c->v_cont);
}

} // namespace kovra::reports

KOVRA_REGISTER_FORM("com_sm1", [](kovra::Session &s, QWidget *parent) -> QWidget * {
    return new kovra::reports::COCONF(s, parent);
});
