/*
 * Runs two custodian windows: a dialog that generates HTML contract notes, and a form that numbers
 * notes and shows, prints or exports their charges. Both read their controls into plain values on
 * the window's thread and hand these to a worker, which gets its own database argument and touches
 * no control. Results come back as return values and are shown after the worker ends. Missing or
 * wrong input is thrown as a Refusal that names the control. On the printing form, the report is
 * read only after the notes have been numbered.
 */
#include "contractnotes/forms/CustodianForms.h"
#include "common/ProposedDate.h"

#include "common/Lookups.h"
#include "common/Session.h"
#include "contractnotes/ContractNumbering.h"
#include "contractnotes/CustodianLayouts.h"
#include "contractnotes/CustodianReports.h"
#include "contractnotes/forms/FrmCuContractNoteHtml.h"
#include "contractnotes/forms/FormBits.h"
#include "core/Messages.h"
#include "core/ProgramFolder.h"
#include "core/Settings.h"
#include "db/Clock.h"
#include "report/Report.h"
#include "schema/Schema.h"
#include "ui/FormRegistry.h"
#include "ui/FrmMG13.h"
#include "ui/Grid.h"
#include "ui/ReportForm.h"
#include "common/ExchangeParams.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QRadioButton>

#include <cmath>

namespace kovra::contractnotes {


void OpenCustodianNoteRun(Session &session, QWidget *parent)
{
    // Lives on the stack, so the dialog and its last result are gone once the modal run returns.
    Cust_CuContractNoteHtml form(session, parent);
    ui::runModal(form);
}

// --- the custodian HTML run ---

Cust_CuContractNoteHtml::Cust_CuContractNoteHtml(Session &session, QWidget *parent)
    : QDialog(parent), m_session(session), m_exchange(session.exchange)
{
    setObjectName(QStringLiteral("Cust_CuContractNoteHtml"));
    setWindowTitle(QStringLiteral("Custodian Contract Note "));
    auto &db = session.db();
    // Fills the kit with the shared criteria; DTPDate, DTPto, Combo1 and Text2 to Text4, used by
    // name further down, come from here.
    const NoteCriteria criteria = noteCriteria(m_kit, this, db, QStringLiteral("Custodian Contract Note ") + m_exchange);
    m_all = criteria.all;
    m_selective = criteria.selective;
    QHBoxLayout *row;
    m_kit.section(QStringLiteral("Options"), 2);
    QWidget *folders = optionFrame("Frame1", &row);
    m_dayFolder = optionButton(folders, row, "Option3", "Notes in the day folder");
    m_bertal = optionButton(folders, row, "Option4", "BERTAL");
    row->addStretch();
    // Makes the day folder the starting choice, so a run writes per client only after BERTAL is
    // picked.
    m_dayFolder->setChecked(true);
    m_kit.widget(folders);
    m_kit.field(ui::Field::check(QStringLiteral("Check3"), QStringLiteral("Including BF/CF")));
    m_kit.field(ui::Field::check(QStringLiteral("Check6"), QStringLiteral("Show Logo")));
    m_kit.field(ui::Field::check(QStringLiteral("Check4"), QStringLiteral("Remove ByLaws"))
                    .tip(QStringLiteral("Leave out the exchange's by-law extracts on arbitration (administrator only)")));
    m_kit.section(QString(), 2);
    m_last14 = qobject_cast<QLabel *>(m_kit.field(ui::Field::label(QStringLiteral("Label14")).spanning(2)));
    m_percent = qobject_cast<QLabel *>(m_kit.field(ui::Field::label(QStringLiteral("Label8"), QStringLiteral("Total Process"))));
    m_generated = qobject_cast<QLabel *>(
        m_kit.field(ui::Field::label(QStringLiteral("Label9"), QStringLiteral("Contract Note Generated"))));
    m_rejected = qobject_cast<QLabel *>(
        m_kit.field(ui::Field::label(QStringLiteral("Label10"), QStringLiteral("Contract Note Rejected "))));
    m_bar = new QProgressBar;
    m_bar->setObjectName(QStringLiteral("PBAR"));
    m_bar->setVisible(false);
    m_kit.widget(m_bar);
    m_kit.button({QStringLiteral("Command1"), QStringLiteral("Generate"), Qt::Key_F9, [this] { generateNotes(); }});
    m_kit.button({QStringLiteral("Command4"), QStringLiteral("Cancel"), {}, [this] { cancelRun(); }, false});
    // The opener is asked for again at the click and tested, as it may be empty; the button is
    // also disabled below when there is none.
    m_kit.button({QStringLiteral("Command3"), QStringLiteral("MAIL"), {}, [this] {
                      if (auto o = mailFormOpener())
                          o(m_session, this);
                  }});
    m_kit.button(ui::Button::exit(QStringLiteral("Command2"), QStringLiteral("E&xit")));
    m_kit.exitsWithoutAsking(ui::Holds::Criteria);
    m_kit.build();
    m_kit.setEnabled(QStringLiteral("Command4"), false);
    m_kit.setEnabled(QStringLiteral("Command3"), bool(mailFormOpener()));

    // Leaving the selective choice clears both client boxes, so no old code stays behind in a
    // disabled field.
    auto clientChoice = [this] {
        const bool one = m_selective->isChecked();
        if (!one) {
            m_kit.setText(QStringLiteral("Text2"), QString());
            m_kit.setText(QStringLiteral("Text3"), QString());
        }
        m_kit.setEnabled(QStringLiteral("Text2"), one);
        m_kit.setEnabled(QStringLiteral("Text3"), one);
    };
    connect(m_selective, &QRadioButton::toggled, this, clientChoice);
    // Called once by hand because toggled fires only on a change, and the boxes need their first
    // state now.
    clientChoice();
    // The second client box follows the first, but not the other way round. request() reads only
    // Text2.
    if (auto *t2 = m_kit.as<QLineEdit>(QStringLiteral("Text2")))
        connect(t2, &QLineEdit::textChanged, this, [this](const QString &t) { m_kit.setText(QStringLiteral("Text3"), t); });
    m_kit.guarded([&] {
        m_kit.setText(QStringLiteral("Text4"), GetFirstImportFolder(db));
        m_logoUrl = GetCompanyLogoUrl(db);
        m_kit.setChecked(QStringLiteral("Check6"), true);
        // The box starts from the stored setting of the company, and only the user with record id
        // 00 can change it.
        m_kit.setChecked(QStringLiteral("Check4"), CustodianSettings(m_session.CompPrefix).removeByLaws);
        m_kit.setEnabled(QStringLiteral("Check4"), m_session.UserRecordId == QLatin1String("00"));
        m_last14->setText(LastCustodianNoteText(db, m_exchange));
        // Both ends get the same day, so an untouched form covers a single date.
        const QDate today = proposedDate(session);
        m_kit.setDate(QStringLiteral("DTPDate"), today);
        m_kit.setDate(QStringLiteral("DTPto"), today);
    });
    resize(600, 460);
}

// Collects all that the run needs before the worker starts, so the worker has no need of the
// controls or the session.
CustodianRunRequest Cust_CuContractNoteHtml::request() const
{
    CustodianRunRequest r;
    r.exchange = m_exchange;
    r.from = m_kit.date(QStringLiteral("DTPDate"));
    r.to = m_kit.date(QStringLiteral("DTPto"));
    // Client and branch exclude each other: a selective run leaves the branch empty, a general run
    // leaves the client empty.
    if (m_selective->isChecked()) {
        r.client = m_kit.text(QStringLiteral("Text2"));
        if (r.client.isEmpty())
            throw Refusal(QStringLiteral("Invalid Client Code."), QStringLiteral("Text2"), QStringLiteral("Validate"),
                          Messages::Icon::Critical);
    } else {
        r.branch = m_kit.text(QStringLiteral("Combo1"));
    }
    r.baseFolder = m_kit.text(QStringLiteral("Text4"));
    r.perClientFolder = m_bertal->isChecked();
    r.allContracts = Settings::flag(QStringLiteral("CustodianNoteAllContracts"), m_session.CompPrefix);
    // The stored settings are the base and the controls are laid over them; taken after the boxes,
    // this line would undo the user's choices.
    r.page = CustodianSettings(m_session.CompPrefix);
    r.page.logoUrl = m_logoUrl;
    r.page.includeBfCf = m_kit.checked(QStringLiteral("Check3"));
    r.page.showLogo = m_kit.checked(QStringLiteral("Check6"));
    r.page.removeByLaws = m_kit.checked(QStringLiteral("Check4"));
    // True only when the box differs from the stored setting: setting off and box ticked gives
    // true, setting on and box ticked gives false.
    r.byLawsChosen = r.page.removeByLaws != CustodianSettings(m_session.CompPrefix).removeByLaws;
    r.byLawsRight = m_session.UserRecordId == QLatin1String("00");
    r.user = m_session.LoginUser;
    r.machine = m_session.MachineIp;
    r.layout = CustodianLayoutSetting(m_session.CompPrefix);
    return r;
}

void Cust_CuContractNoteHtml::generateNotes()
{
    // The window stays alive while the worker runs, so Generate can be called again; a second call
    // is dropped.
    if (m_running)
        return;
    // Read before any state changes, so a refused request leaves nothing to undo.
    const CustodianRunRequest r = request();
    // Clears a cancel left over from an earlier run.
    m_cancel = false;
    NoteRunShown progress(m_kit, m_bar, m_percent, m_generated, m_rejected, m_running, m_cancel);
    // Shared by the worker, which counts, and the progress callback, which shows the count; it
    // lives as long as either holds it.
    const auto count = std::make_shared<NoteRunCount>();
    struct Run {
        NoteRunResult result;
        QString lastNote;
    };
    // The request and the exchange are captured by value, so edits made during the run do not
    // reach it. CheckCustodianRun comes before RunCustodianNotes, so a refusal there comes before
    // any note is written.
    const Run run = m_kit.runOffThread<Run>(
        m_session.db(), QStringLiteral("The custodian contract note generation was stopped: the notes written before it stand."),
        [r, count, exchange = m_exchange](db::Database &db, const ui::RunSteps &steps) {
            steps.say(QStringLiteral("checking the dates"));
            CheckCustodianRun(db, r);
            Run out{{}, LastCustodianNoteText(db, exchange)};
            out.result = RunCustodianNotes(db, r, noteRunProgress(count, steps));
            return out;
        },
        [&progress, count](const QString &) { progress.show(*count); });
    m_last = run.result;
    m_last14->setText(run.lastNote);
    // A cancelled run is a normal result, not an error, and tells how many notes were written.
    // Clients that failed are added to the text in both cases.
    QString text = m_last.cancelled
                       ? QStringLiteral("Custodian Contract Note generation cancelled: %1 written.").arg(m_last.generated)
                       : QStringLiteral("Custodian Contract Note Generated.");
    // the clients whose note could not be written, each named
    if (!m_last.problems.isEmpty())
        text += QStringLiteral("\nNot written: ") + m_last.problems.join(QStringLiteral("\n"));
    Messages::current().show(text, QString(), Messages::Icon::None);
}

// --- the custodian printing form ---

Contfo_Cust::Contfo_Cust(Session &session, QWidget *parent) : QWidget(parent), m_session(session)
{
    setObjectName(QStringLiteral("Contfo_Cust"));
    setWindowTitle(QStringLiteral("Custodian Contract Note Printing"));
    m_kit.section(QStringLiteral("Custodian Contract Note"), 3);
    m_kit.field(ui::Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange"), session.exchanges));
    m_kit.field(ui::Field::date(QStringLiteral("Text2"), QStringLiteral("Trade Date")));
    m_kit.field(ui::Field::text(QStringLiteral("Text1"), QStringLiteral("Client"))
                    .column(schema::column(QStringLiteral("CUPARTYMST"), QStringLiteral("PAR_CODE")))
                    .upper());
    m_kit.field(ui::Field::text(QStringLiteral("Text3"), QStringLiteral("Contno"), 10)
                    .readonly()
                    .tip(QStringLiteral("The first contract number the next numbering gives")));
    m_kit.field(ui::Field::text(QStringLiteral("Text4"), QStringLiteral("File Name :")).spanning(2));
    m_grid = new ui::Grid;
    m_grid->setObjectName(QStringLiteral("Grid1"));
    m_grid->setCols(14);
    m_grid->setRows(11);
    // Headings go into row 0 from column 1 on, leaving column 0 free; showCharges uses the same
    // offset.
    for (int c = 0; c < CustodianGridHeadings().size(); ++c)
        m_grid->setCellText(0, c + 1, CustodianGridHeadings().at(c));
    m_kit.widget(m_grid, 3);
    m_kit.button({QStringLiteral("Command6"), QStringLiteral("Show(F8)"), Qt::Key_F8, [this] { showCharges(); }});
    m_kit.button({QStringLiteral("Command2"), QStringLiteral("View(F11)"), Qt::Key_F11, [this] { viewReport(); }});
    m_kit.button({QStringLiteral("Command3"), QStringLiteral("Dos Print(F12)"), Qt::Key_F12, [this] { printReport(); }});
    m_kit.button({QStringLiteral("Command4"), QStringLiteral("Export(F7)"), Qt::Key_F7, [this] { exportReport(); }});
    m_kit.button({QStringLiteral("Command7"), QStringLiteral("Export"), {}, [this] { exportClientCharges(); }});
    m_kit.button(ui::Button::exit(QStringLiteral("Command5")));
    m_kit.exitsWithoutAsking(ui::Holds::Criteria);
    m_kit.build();
    // The exchange and the date are set ahead of propose(), which reads both.
    m_kit.setText(QStringLiteral("Combo1"), session.exchange);
    m_kit.guarded([this] { m_kit.setDate(QStringLiteral("Text2"), proposedDate(m_session)); });
    m_kit.guarded([this] { propose(); });
    m_kit.onLeave(QStringLiteral("Text2"), [this] { propose(); });
    m_kit.onLeave(QStringLiteral("Combo1"), [this] { propose(); });
    // An empty client is accepted here, as viewing works without one. An unknown code is refused
    // before anything new is proposed.
    m_kit.onLeave(QStringLiteral("Text1"), [this] {
        const QString client = m_kit.text(QStringLiteral("Text1"));
        if (!client.isEmpty() && !ClientExists(m_session.db(), client))
            throw Refusal(QStringLiteral("Invalid Client"), QStringLiteral("Text1"));
        propose();
    });
    resize(1000, 560);
}

// Replaces the file name and the number shown. As it runs on leaving the exchange, date or client,
// a file name typed earlier is overwritten then.
void Contfo_Cust::propose()
{
    const QString exchange = m_kit.text(QStringLiteral("Combo1"));
    const QDate date = m_kit.date(QStringLiteral("Text2"));
    m_kit.setText(QStringLiteral("Text4"), CustodianCsvPath(m_session.exportFolder(), exchange, date));
    m_kit.setText(QStringLiteral("Text3"), QString::number(NextCustodianSerial(m_session.db(), exchange, date)));
}

void Contfo_Cust::showCharges()
{
    // The three criteria are copied in the capture list, which is evaluated here on the window's
    // thread, before the worker starts.
    const auto rows = m_kit.runOffThread<QList<QVariantList>>(
        m_session.db(), QStringLiteral("The charges' read was stopped: nothing was shown."),
        [exchange = m_kit.text(QStringLiteral("Combo1")), date = m_kit.date(QStringLiteral("Text2")), client = m_kit.text(QStringLiteral("Text1"))](
            db::Database &db, const ui::RunSteps &steps) {
            steps.say(QStringLiteral("reading the custodian charges"));
            return CustodianChargesGrid(db, exchange, date, client);
        });
    // Shrinking to the heading row first drops the rows of the previous read, so a shorter result
    // leaves none of them behind.
    m_grid->setRows(1);
    // Room for the heading, the rows and one blank line, but at least 11: 3 rows give 11, 20 rows
    // give 22.
    m_grid->setRows(std::max<int>(11, int(rows.size()) + 2));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows.at(r).size(); ++c)
            m_grid->setCellText(r + 1, c + 1, rows.at(r).at(c));
}

// Shared by view, export and print, so each of them numbers the notes first, even a mere view.
// Only the latter two pass `needClient`; without it an empty client goes on to the numbering as it
// is.
std::shared_ptr<report::Report> Contfo_Cust::numberAndReport(bool needClient)
{
    const QString exchange = m_kit.text(QStringLiteral("Combo1"));
    const QDate date = m_kit.date(QStringLiteral("Text2"));
    const QString client = m_kit.text(QStringLiteral("Text1"));
    if (!date.isValid())
        throw Refusal(QStringLiteral("Trade Date is Missing!"), QStringLiteral("Text2"));
    if (needClient && client.isEmpty())
        throw Refusal(QStringLiteral("Client Code is missing"), QStringLiteral("Text1"));
    struct Numbered {
        std::shared_ptr<report::Report> report;
        qint64 nextSerial = 0;
    };
    const Numbered n = m_kit.runOffThread<Numbered>(
        m_session.db(), QStringLiteral("The custodian notes' numbering was stopped: no note was numbered."),
        [exchange, date, client](db::Database &db, const ui::RunSteps &steps) {
            steps.say(QStringLiteral("numbering the custodian notes"));
            // Must precede the read of the charges below, so that the report is made from the
            // notes as numbered.
            NumberCustodianNotes(db, exchange, date, client);
            steps.say(QStringLiteral("reading the custodian charges"));
            // The next serial is read in the same worker call, after the numbering, so the form
            // shows the number that follows it.
            return Numbered{std::make_shared<report::Report>(CustodianChargesLayout(exchange, date), CustodianChargesTable(db, exchange, date, client)),
                            qint64(NextCustodianSerial(db, exchange, date))};
        });
    // Refreshes both boxes for the exchange and date that were numbered.
    m_kit.setText(QStringLiteral("Text4"), CustodianCsvPath(m_session.exportFolder(), exchange, date));
    m_kit.setText(QStringLiteral("Text3"), QString::number(n.nextSerial));
    return n.report;
}

void Contfo_Cust::viewReport()
{
    auto report = numberAndReport(false);
    ui::FrmMG13::showReport(report, QStringLiteral("Custodian Charges Report(F&O) "));
}

void Contfo_Cust::exportReport()
{
    // The text goes to report.txt in the work folder; the file name shown in Text4 is used only by
    // exportClientCharges.
    auto report = numberAndReport(true);
    report->writeText(workFile(QStringLiteral("report.txt")));
    Messages::current().information(QStringLiteral("Custodian Charges Report Exported Successfully"));
}

void Contfo_Cust::printReport()
{
    auto report = numberAndReport(true);
    report->printText(QStringLiteral("printcont"));
}

// Unlike the other outputs this numbers nothing: it writes the charges as they stand, for one
// client and one date.
void Contfo_Cust::exportClientCharges()
{
    const QString client = m_kit.text(QStringLiteral("Text1"));
    const QDate date = m_kit.date(QStringLiteral("Text2"));
    if (client.isEmpty())
        throw Refusal(QStringLiteral("Please Enter Client Code "), QStringLiteral("Text1"), QString(), Messages::Icon::None);
    if (!date.isValid())
        throw Refusal(QStringLiteral(" Please Enter Trade Date   "), QStringLiteral("Text2"), QString(), Messages::Icon::None);
    // The path is taken from Text4 as it stands, so a name typed over the proposed one is used.
    // The result is the number of lines.
    const int lines = m_kit.runOffThread<int>(
        m_session.db(), QStringLiteral("The export was stopped: the file was not written."),
        [exchange = m_kit.text(QStringLiteral("Combo1")), date, client, path = m_kit.text(QStringLiteral("Text4"))](db::Database &db,
                                                                                                                const ui::RunSteps &steps) {
            steps.say(QStringLiteral("writing the client's charges"));
            return ExportCustodianChargesCsv(db, exchange, date, client, path);
        });
    // Zero lines is not an error; the message then says that nothing was exported.
    Messages::current().show(lines ? QStringLiteral(" File Successfully Exported ")
                                   : QStringLiteral("No charges of the client on the date: nothing exported"),
                             QString(), Messages::Icon::None);
}

// Makes the form known under the key contcust. The widget is created with the given parent, which
// deletes it under Qt's ownership rules.
KOVRA_REGISTER_FORM("contcust", [](Session &s, QWidget *parent) -> QWidget * { return new Contfo_Cust(s, parent); });

} // namespace kovra::contractnotes
