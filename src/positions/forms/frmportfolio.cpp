/*
 * Builds the criteria form of the exposure and portfolio report and carries out what its buttons
 * ask for. The constructor declares the fields, ties checks to leaving some of them and fills in
 * the opening values. Each output then reads the form afresh through args(), so nothing typed is
 * kept elsewhere. Viewing, printing and exporting share show_portfolio(), and the last two also
 * share one text file. Mailing goes its own way: it checks the criteria, finds the recipients and
 * keeps the outcome for lastMailRun().
 */
#include "positions/forms/frmportfolio.h"
#include "common/ProposedDate.h"

#include "common/Lookups.h"
#include "common/Session.h"
#include "core/DateText.h"
#include "core/Messages.h"
#include "core/ProgramFolder.h"
#include "core/Refusal.h"
#include "db/Clock.h"
#include "masters/forms/clienthelp.h"
#include "positions/forms/FormParts.h"
#include "report/TextReport.h"
#include "ui/FormRegistry.h"
#include "ui/FrmMG13.h"
#include "ui/InputHelpers.h"
#include "ui/ReportProgress.h"

#include <QComboBox>
#include <QGroupBox>
#include <QRadioButton>

namespace kovra::positions {

using ui::Field;

frmportfolio::frmportfolio(Session &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("Exposure & Portfolio Report"))
{
    setObjectName(QStringLiteral("frmportfolio"));
    // The form deletes itself when it is closed, so a pointer to it must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    auto &k = m_kit;
    k.section(QString(), 4);
    QGroupBox *report = optionFrame("Frame1", "Report");
    m_clientCode = optionButton(report, "Option1", "Client Code");
    m_originalCode = optionButton(report, "Option2", "Original Code");
    m_clientCode->setChecked(true);
    // "All" is added after the session's own exchanges and reaches the report as that very word,
    // through args().
    k.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange"), session.exchanges + QStringList{QStringLiteral("All")}));
    k.widget(report, 2);
    k.field(Field::date(QStringLiteral("Text1"), QStringLiteral("On Date")).onNewRow());
    k.field(Field::date(QStringLiteral("Text3"), QStringLiteral("Clos. Price Date")));
    k.field(Field::combo(QStringLiteral("Combo2"), QStringLiteral("Branch")).upper().onNewRow());
    // Text6 is the first client of the range and Text4 the last: args() passes them on as
    // clientFrom and clientTo.
    k.field(Field::text(QStringLiteral("Text6"), QStringLiteral("Client"), 10).upper());
    k.field(Field::action(QStringLiteral("Command5"), QStringLiteral("F3"), [this] { clientHelp(); }).tip(QStringLiteral("Client Help(F3)")));
    k.field(Field::text(QStringLiteral("Text4"), QString(), 10).upper());
    k.field(Field::text(QStringLiteral("Text2"), QStringLiteral("Group"), 10).upper().onNewRow());
    k.field(Field::check(QStringLiteral("Check1"), QStringLiteral("Show Exchange")));
    k.button({QStringLiteral("Command1"), QStringLiteral("View(F11)"), QKeySequence(Qt::Key_F11), [this] { view(); }});
    k.button({QStringLiteral("Command2"), QStringLiteral("Dos Print(F12)"), QKeySequence(Qt::Key_F12), [this] { dosPrint(); }});
    // The message comes after the writing, so an export that throws does not announce a file.
    k.button({QStringLiteral("Command3"), QStringLiteral("Export(F7)"), QKeySequence(Qt::Key_F7), [this] {
                  exportText();
                  Messages::current().show(QStringLiteral("File Exported"), QString(), Messages::Icon::Information);
              }});
    k.button({QStringLiteral("Command6"), QStringLiteral("Email"), {}, [this] { email(); }});
    k.button(ui::Button::exit(QStringLiteral("Command4")));
    k.key(QKeySequence(Qt::Key_F3), [this] { clientHelp(); });
    k.build();
    k.exitsWithoutAsking(ui::Holds::Criteria);
    k.tabOrder({QStringLiteral("Combo1"), QStringLiteral("Combo2"), QStringLiteral("Text1"), QStringLiteral("Text3"),
                QStringLiteral("Text6"), QStringLiteral("Text4"), QStringLiteral("Command1"), QStringLiteral("Command2"),
                QStringLiteral("Command3"), QStringLiteral("Command4"), QStringLiteral("Command5"), QStringLiteral("Check1"),
                QStringLiteral("Option1"), QStringLiteral("Option2"), QStringLiteral("Text2"), QStringLiteral("Command6")});
    // The closing prices are those of the position date unless changed after it.
    k.onLeave(QStringLiteral("Text1"), [this] { m_kit.setText(QStringLiteral("Text3"), m_kit.text(QStringLiteral("Text1"))); });
    // A valid first client is copied over the last one, so a range is entered from its start:
    // leaving Text6 again replaces whatever Text4 held. An empty Text6 is accepted and leaves
    // Text4 alone.
    k.onLeave(QStringLiteral("Text6"), [this] {
        const QString code = m_kit.text(QStringLiteral("Text6"));
        if (code.isEmpty())
            return;
        if (!ClientExists(m_session.db(), code))
            throw Refusal(QStringLiteral("Invalid Client Code!"), QStringLiteral("Text6"));
        m_kit.setText(QStringLiteral("Text4"), code);
    });
    // The last client may be left empty; a code that is given must exist.
    k.onLeave(QStringLiteral("Text4"), [this] {
        const QString code = m_kit.text(QStringLiteral("Text4"));
        if (!code.isEmpty() && !ClientExists(m_session.db(), code))
            throw Refusal(QStringLiteral("Invalid Client Code!"), QStringLiteral("Text4"));
    });

    const QString today = DateText::format(proposedDate(session));
    k.setText(QStringLiteral("Text1"), today);
    // Set here as well, because the copy from Text1 is tied to leaving that field.
    k.setText(QStringLiteral("Text3"), today);
    k.setText(QStringLiteral("Combo1"), session.exchange);
    ui::FillBranchCombo(k.as<QComboBox>(QStringLiteral("Combo2")), session.db());
    // Emptied after the list is filled, so that the form opens with no branch chosen.
    k.setText(QStringLiteral("Combo2"), QString());
    resize(760, 300);
}

// Takes the criteria as they stand at the moment of the call. The branch scope comes from the
// session and not from a field, so the user cannot widen it on this form.
PortfolioArgs frmportfolio::args() const
{
    const auto &k = m_kit;
    PortfolioArgs a;
    a.onDate = k.date(QStringLiteral("Text1"));
    a.closeDate = k.date(QStringLiteral("Text3"));
    a.exchange = k.text(QStringLiteral("Combo1"));
    a.branch = k.text(QStringLiteral("Combo2"));
    a.group = k.text(QStringLiteral("Text2"));
    a.clientFrom = k.text(QStringLiteral("Text6"));
    a.clientTo = k.text(QStringLiteral("Text4"));
    a.showExchange = k.checked(QStringLiteral("Check1"));
    a.originalCode = m_originalCode->isChecked();
    a.scope = BranchScope::of(m_session);
    return a;
}

std::shared_ptr<report::Report> frmportfolio::show_portfolio() { return portfolioReport(m_session.db(), args(), m_session.CompanyName); }

void frmportfolio::view()
{
    // A later view replaces this pointer, so viewer() gives the latest one.
    m_viewer = ui::FrmMG13::showReport(show_portfolio(), QStringLiteral("Exposure & Portfolio Report"));
}

// Writes a newly made report to the work file and returns its path. Printing and exporting use the
// same name, so both work on the same file.
QString frmportfolio::portfolio_EXPORT()
{
    const QString file = workFile(QStringLiteral("report.txt"));
    show_portfolio()->writeText(file);
    return file;
}

void frmportfolio::dosPrint()
{
    // The text has to be written before the print batch is started.
    portfolio_EXPORT();
    report::runPrintBatch(QStringLiteral("print"));
}

QString frmportfolio::exportText() { return portfolio_EXPORT(); }

// All refusals come before the first mail: original codes, criteria that fail checkPortfolio() and
// an empty list of recipients.
void frmportfolio::email()
{
    if (m_originalCode->isChecked())
        throw Refusal(QStringLiteral("Report can be email only on Clientcode basis"));
    // Read once, so that the check, the recipients and the mails all go by the same criteria.
    const PortfolioArgs a = args();
    checkPortfolio(m_session.db(), a);
    const QList<PortfolioRecipient> to = portfolioRecipients(m_session.db(), a);
    if (to.isEmpty())
        throw Refusal(QStringLiteral("No Client Found!"));
    const MailSettings settings = ReadMailSettings(m_session.db(), m_session.CompPrefix);
    // The result is stored when the run returns; a run that throws leaves the previous one in
    // lastMailRun() and the client range in its fields.
    m_lastRun = mailPortfolios(m_session.db(), a, m_session.CompanyName, m_session.workFolder(), to,
                               [&](const MailMessage &m) { SendMail(settings, m); }, m_session.LoginUser);
    m_kit.setText(QStringLiteral("Text6"), QString());
    m_kit.setText(QStringLiteral("Text4"), QString());
    // One client without an address is enough for the warning icon, even if no mail failed.
    const bool clean = m_lastRun.failed == 0 && m_lastRun.noAddress == 0;
    Messages::current().show(m_lastRun.message(), QStringLiteral("Message"),
                             clean ? Messages::Icon::Information : Messages::Icon::Warning);
}

// Serves both the F3 key and the button beside the client field. A picked client becomes both ends
// of the range; if none is picked, the fields stay as they are.
void frmportfolio::clientHelp()
{
    if (const auto c = masters::pickClient(m_session, this)) {
        m_kit.setText(QStringLiteral("Text6"), c->code);
        m_kit.setText(QStringLiteral("Text4"), c->code);
    }
}

} // namespace kovra::positions

KOVRA_REGISTER_FORM("m_exportfolio", [](kovra::Session &s, QWidget *parent) -> QWidget * {
    return new kovra::positions::frmportfolio(s, parent);
});
