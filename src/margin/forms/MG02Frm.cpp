/*
 * Gathers the window's boxes into two plain values, one saying which margins to report and one
 * saying how files are written, and hands copies of them to the report, export, print and mail
 * runs. The previous day follows the date and the exchange, but the runs take it from its box. The
 * link to the NSE database and the notes on reading it are fetched once, when the window opens,
 * and serve every later run. The notes are shown only when a run had to leave something out.
 */
#include "margin/forms/MG02Frm.h"
#include "common/ProposedDate.h"

#include "common/Mail.h"
#include "common/Session.h"
#include "core/Messages.h"
#include "core/ProgramFolder.h"
#include "core/Refusal.h"
#include "db/Clock.h"
#include "db/Database.h"
#include "masters/ClientPickers.h"
#include "masters/forms/clienthelp.h"
#include "report/Report.h"
#include "report/TextReport.h"
#include "ui/FormRegistry.h"
#include "ui/FrmMG13.h"
#include "ui/ReportForm.h"
#include "ui/PickerDialog.h"
#include "common/ExchangeParams.h"

#include <QComboBox>

namespace kovra::margin {

namespace {

// The position in this list is the value files() casts to ClientFileNaming, so the order here and
// in that type must change together.
const QStringList Namings = {QStringLiteral("MGN_ddMMyyyy_Code_Exchange.txt"), QStringLiteral("MGN_Code_ddMMyyyy_Exchange.txt"),
                             QStringLiteral("RevMGN_Code_ddMMyyyy_Exchange.txt")};

} // namespace

MG02Frm::MG02Frm(Session &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("Clientwise Margin Report"))
{
    setObjectName(QStringLiteral("MG02Frm"));
    m_kit.section(QString(), 2);
    m_kit.field(ui::Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange"), session.exchanges));
    m_kit.field(ui::Field::date(QStringLiteral("DTP1"), QStringLiteral("Date")));
    m_kit.field(ui::Field::date(QStringLiteral("Text4"), QStringLiteral("Previous Day")));
    m_kit.field(ui::Field::text(QStringLiteral("Text1"), QStringLiteral("Client"), 10).upper());
    m_kit.field(ui::Field::action(QStringLiteral("Command5"), QStringLiteral("?"), [this] { PickClient(); }));
    m_kit.field(ui::Field::text(QStringLiteral("Text7"), QStringLiteral("Export Path")));
    m_kit.field(ui::Field::list(QStringLiteral("Option1"), QStringLiteral("File Name Convention"), Namings));
    // Pairs of object name and caption. The names are the keys by which request(), files() and
    // ViewReport read the ticks, so renaming one here means renaming it there.
    const char *checks[][2] = {{"chkallclient", "All Clients"},        {"Check1", "Fin from All Exchanges"},
                               {"Check8", "Fin from NSE DataBase"},    {"Check7", "Cash Margin Amount"},
                               {"Check3", "MG2 Format"},               {"Check5", "Export in PDF Format"},
                               {"Check2", "Make Client Folders"}};
    for (const auto &c : checks)
        m_kit.field(ui::Field::check(QString::fromLatin1(c[0]), QString::fromLatin1(c[1])));
    m_kit.button({QStringLiteral("Command1"), QStringLiteral("View(F11)"), QKeySequence(Qt::Key_F11), [this] { ViewReport(); }});
    m_kit.button({QStringLiteral("Command2"), QStringLiteral("Export(F7)"), QKeySequence(Qt::Key_F7), [this] { ExportFiles(); }});
    m_kit.button({QStringLiteral("Command3"), QStringLiteral("Dos Print(F12)"), QKeySequence(Qt::Key_F12), [this] { DosPrint(); }});
    m_kit.button({QStringLiteral("Command6"), QStringLiteral("EMail"), {}, [this] { EmailClients(); }});
    m_kit.button(ui::Button::exit(QStringLiteral("Command4")));
    m_kit.onLeave(QStringLiteral("DTP1"), [this] { ApplyReportDate(); }, ui::FormKit::Leave::Always);
    m_kit.build();

    auto *exchange = m_kit.as<QComboBox>(QStringLiteral("Combo1"));
    // findText gives -1 for an exchange that is not in the list; the lower bound of 0 then selects
    // the first entry instead of none.
    exchange->setCurrentIndex(std::max(0, int(exchange->findText(session.exchange))));
    // The previous day is the exchange's own working day before the date.
    connect(exchange, &QComboBox::currentTextChanged, this, [this] { m_kit.guarded([this] { ApplyReportDate(); }); });
    m_kit.setChecked(QStringLiteral("Check2"), true);
    m_kit.guarded([this] {
        auto &db = m_session.db();
        // Kept for the life of the window: request() copies the link into each run, and the notes
        // wait until tellLeftOut or tellRun has a reason to show them.
        m_nseLink = readSegmentLinks(db, &m_linkNotes).nse;
        // The date has to be in its box before ApplyReportDate, which works out the previous day
        // from that box and the chosen exchange.
        m_kit.setDate(QStringLiteral("DTP1"), proposedDate(m_session));
        ApplyReportDate();
        m_kit.setText(QStringLiteral("Text7"), GetLeastImportFolder(db));
    });
    // The values filled in above are proposals, not edits, so the window starts as unchanged.
    m_kit.markClean();
}

void MG02Frm::ApplyReportDate()
{
    // An invalid date leaves the previous day as it stands.
    const QDate date = m_kit.date(QStringLiteral("DTP1"));
    if (date.isValid())
        m_kit.setDate(QStringLiteral("Text4"), clientMarginPreviousDay(m_session.db(), date, m_kit.text(QStringLiteral("Combo1")),
                                                                       m_session.CompPrefix));
}

void MG02Frm::PickClient()
{
    if (const auto picked = masters::pickClient(m_session, this))
        m_kit.setText(QStringLiteral("Text1"), picked->code);
}

ClientMarginRequest MG02Frm::request() const
{
    ClientMarginRequest r;
    r.exchange = m_kit.text(QStringLiteral("Combo1"));
    r.date = m_kit.date(QStringLiteral("DTP1"));
    // Taken from the box and not worked out again, so a previous day typed by the operator holds
    // until ApplyReportDate next runs.
    r.previous = m_kit.date(QStringLiteral("Text4"));
    r.client = m_kit.text(QStringLiteral("Text1")).trimmed();
    r.allExchanges = m_kit.checked(QStringLiteral("Check1"));
    r.cashMargin = m_kit.checked(QStringLiteral("Check7"));
    r.nseDatabase = m_kit.checked(QStringLiteral("Check8"));
    r.nse = m_nseLink;
    return r;
}

// The NSE database's balance asked for and not to be had is said, with
// whatever reading the window's links found amiss.
void MG02Frm::tellLeftOut(const ClientMarginRequest &r)
{
    // The link notes ride along only with something left out. With a troubled link but no balance
    // missing from the request, the list is empty and nothing is shown.
    QStringList notes = clientMarginLeftOut(r);
    if (!notes.isEmpty()) {
        notes << m_linkNotes;
        Messages::current().information(notes.join(QLatin1Char('\n')));
    }
}

ClientMarginFiles MG02Frm::files() const
{
    ClientMarginFiles f;
    f.exportPath = m_kit.text(QStringLiteral("Text7")).trimmed();
    f.pdf = m_kit.checked(QStringLiteral("Check5"));
    f.clientFolders = m_kit.checked(QStringLiteral("Check2"));
    f.mg2 = m_kit.checked(QStringLiteral("Check3"));
    // The second convention has index 1 and becomes the type's value 1. A text that is not in the
    // list gives -1, raised to 0, the first convention.
    f.naming = ClientFileNaming(std::max<qsizetype>(0, Namings.indexOf(m_kit.text(QStringLiteral("Option1")))));
    return f;
}

void MG02Frm::tellRun(const ClientFilesRun &run)
{
    QString text = run.message();
    // The same rule as in tellLeftOut, but judged by what the finished run reports, not by the
    // request.
    if (!run.leftOut.isEmpty() && !m_linkNotes.isEmpty())
        text += QLatin1Char('\n') + m_linkNotes.join(QLatin1Char('\n'));
    Messages::current().information(text);
}

void MG02Frm::ViewReport()
{
    m_kit.guarded([this] {
        const ClientMarginRequest r = request();
        // The "All Clients" tick only lifts this demand and does not travel in the request; the
        // run sees all clients asked for as an empty client code.
        if (r.client.isEmpty() && !m_kit.checked(QStringLiteral("chkallclient")))
            throw Refusal(QStringLiteral("Client Code is Missing!"), QStringLiteral("Text1"));
        // The MG2 tick is read while the capture is built, before the run starts, so the work
        // itself touches no box.
        ui::DrawnReport drawn = ui::readAndDraw(m_kit, m_session.db(), [r, mg2 = m_kit.checked(QStringLiteral("Check3"))](
                                                                        db::Database &db, const report::Progress &) {
            return clientMarginReport(db, r, mg2);
        });
        tellLeftOut(r);
        ui::FrmMG13::showReport(std::move(drawn), QStringLiteral("Holding Valuation Report "));
    });
}

void MG02Frm::ExportFiles()
{
    m_kit.guarded([this] {
        // request() and files() are evaluated for the capture, before the run begins; the export
        // works on these copies whatever happens in the window meanwhile.
        tellRun(m_kit.runOffThread<ClientFilesRun>(m_session.db(), QStringLiteral("The export was stopped: the files written so far stay."),
                                                   [r = request(), f = files()](db::Database &db, const ui::RunSteps &steps) {
                                                       steps.say(QStringLiteral("writing the clients' margin files"));
                                                       return exportClientMarginFiles(db, r, f);
                                                   }));
    });
}

void MG02Frm::DosPrint()
{
    m_kit.guarded([this] {
        const ClientMarginRequest r = request();
        // The path is fixed here too. The run ends with the report written to disk; printing waits
        // until control is back in the window.
        m_kit.runOffThread(m_session.db(), QStringLiteral("The print was stopped: nothing was printed."),
                           [r, f = files(), path = workFile(QStringLiteral("report.txt"))](db::Database &db, const ui::RunSteps &steps) {
                               steps.say(QStringLiteral("reading the report's rows"));
                               const auto report = clientMarginReport(db, r, f.mg2);
                               steps.say(QStringLiteral("writing report.txt"));
                               if (f.pdf)
                                   report->exportPdf(path);
                               else
                                   report->writeText(path);
                           });
        // A stop may be answered when the file is already written. Throwing here skips both the
        // notes and the print batch, which keeps the message true that nothing was printed.
        if (m_kit.stopAnswered())
            throw db::RunStopped(QStringLiteral("The print was stopped: nothing was printed."));
        tellLeftOut(r);
        // Must stay last: the batch is started only after report.txt has been written and the stop
        // has been ruled out.
        report::runPrintBatch(QStringLiteral("print"));
    });
}

void MG02Frm::EmailClients()
{
    m_kit.guarded([this] {
        // Read before the run, so settings that cannot be read end the action before any mail is
        // sent.
        const MailSettings smtp = ReadMailSettings(m_session.db(), m_session.CompPrefix);
        tellRun(m_kit.runOffThread<ClientFilesRun>(
            m_session.db(), QStringLiteral("The mailing was stopped: the mails not yet sent are not sent."),
            [r = request(), f = files(), smtp](db::Database &db, const ui::RunSteps &steps) {
                steps.say(QStringLiteral("mailing the clients' margin files"));
                // The callback sends one message at a time and names its recipients first, so the
                // progress line shows the mail in hand. It holds `steps` by reference, which is
                // valid because the mailing call returns before the surrounding run does.
                return mailClientMarginFiles(db, r, f, [smtp, &steps](const MailMessage &m) {
                    steps.say(QStringLiteral("mailing %1").arg(m.to.join(QStringLiteral(", "))));
                    SendMail(smtp, m);
                });
            }));
    });
}

KOVRA_REGISTER_FORM("m_mg02frm", [](Session &s, QWidget *parent) -> QWidget * { return new MG02Frm(s, parent); });

} // namespace kovra::margin
