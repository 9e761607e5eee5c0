/*
 * Takes an exchange, a date range and a client code range, and uses them either for the profile
 * report or for mailing welcome letters. The constructor fills in the starting dates and exchange,
 * and a typed or picked code sets both ends of the client range. prepare() passes the boxes
 * straight to the report, while mailWelcomeLetters() copies them into a request first and does the
 * sending off the window's thread.
 */
#include "clients/forms/FrmClientProfile.h"
#include "db/Database.h"

#include "clients/WelcomeLetter.h"
#include "common/CompanyPatterns.h"
#include "common/Session.h"
#include "core/Messages.h"
#include "core/ProgramFolder.h"
#include "ui/FormRegistry.h"
#include "common/ExchangeParams.h"

#include <QApplication>
#include <QDialog>

namespace kovra::clients {

using ui::Field;

FrmClientProfile::FrmClientProfile(Session &session, QWidget *parent)
    : ui::ReportForm(session, QStringLiteral("Client Profile "), parent), m_session(session)
{
    setObjectName(QStringLiteral("FrmClientProfile"));
    db::Database &db = m_session.db();
    kit().field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange"), ParameterExchanges(db)).spanning(3));
    kit().field(Field::date(QStringLiteral("Text1"), QStringLiteral("Date From")).onNewRow());
    kit().field(Field::date(QStringLiteral("Text2"), QStringLiteral("Date To")));
    kit().field(Field::text(QStringLiteral("Text3"), QStringLiteral("Client"), 10).upper().onNewRow());
    kit().field(Field::action(QStringLiteral("Command5"), QStringLiteral("..."), [this] { pickClient(); }, Qt::Key_F3));
    // The far end of the client range, without a label since it stands beside the first code and
    // the pick button.
    kit().field(Field::text(QStringLiteral("Text4"), QString(), 10).upper());
    kit().button({QStringLiteral("Command7"), QStringLiteral("Email (WL)"), {}, [this] { mailWelcomeLetters(); }});
    kit().build();
    // The pick button and its F3 key depend on another window, so the button is enabled only if a
    // form is registered under that name.
    kit().setEnabled(QStringLiteral("Command5"), ui::hasForm(QStringLiteral("clienthelp")));
    // A typed code selects that one client; the operator may widen the range.
    kit().onLeave(QStringLiteral("Text3"), [this] { kit().setText(QStringLiteral("Text4"), kit().text(QStringLiteral("Text3"))); });
    // The financial year of the first parameter row that has one.
    if (const auto year = GetFirstFinancialYear(db)) {
        // If the year has no valid end date, only the first box is filled.
        kit().setDate(QStringLiteral("Text1"), year->from);
        if (year->to.isValid())
            kit().setDate(QStringLiteral("Text2"), year->to);
    }
    const bool nseFirst = companyInList(QStringLiteral("ProfileNseFirstFirms"), m_session.CompanyName, m_session.user, QStringLiteral("KODVEN*"));
    // This is only the starting choice; the report and the mailing both read the box again when
    // they run.
    kit().setText(QStringLiteral("Combo1"), nseFirst ? QStringLiteral("NSE") : QStringLiteral("MCX"));
}

void FrmClientProfile::pickClient()
{
    const QString code = ui::pickRegisteredClient(m_session, this).code;
    if (!code.isEmpty()) { // no choice leaves the boxes as they were
        kit().setText(QStringLiteral("Text3"), code);
        kit().setText(QStringLiteral("Text4"), code);
    }
}

std::optional<report::ReportLayout> FrmClientProfile::prepare()
{
    // The values are matched by position: exchange, first date, last date, first client, last
    // client. Swapping the two dates or the two codes would still compile and turn the range
    // around.
    return clientProfileReport({kit().text(QStringLiteral("Combo1")), kit().date(QStringLiteral("Text1")), kit().date(QStringLiteral("Text2")),
                                kit().text(QStringLiteral("Text3")), kit().text(QStringLiteral("Text4"))});
}

void FrmClientProfile::mailWelcomeLetters()
{
    // The boxes are read here, before the work leaves this thread, because Qt widgets may be used
    // only from the GUI thread.
    WelcomeRequest r{{kit().text(QStringLiteral("Combo1")), kit().date(QStringLiteral("Text1")), kit().date(QStringLiteral("Text2")),
                      kit().text(QStringLiteral("Text3")), kit().text(QStringLiteral("Text4"))},
                     m_session.workFolder(),
                     m_session.LoginUser};
    const MailSettings smtp = ReadMailSettings(m_session.db(), m_session.user);
    // The task holds its own copies of the request and the mail settings and works on the database
    // it is handed, so it touches neither the boxes nor the session.
    const WelcomeResult result = kit().runOffThread<WelcomeResult>(
        m_session.db(), QStringLiteral("The mailing was stopped: the letters not yet sent are not sent."),
        [r, smtp](db::Database &on, const ui::RunSteps &steps) {
            steps.say(QStringLiteral("sending the welcome letters"));
            return sendWelcomeLetters(on, r, smtp);
        });
    // Shown after the run has returned its result, back in the window's own code.
    Messages::current().information(result.message());
}

KOVRA_REGISTER_FORM("m_frmclientprofile", [](Session &s, QWidget *parent) -> QWidget * { return new FrmClientProfile(s, parent); });

} // namespace kovra::clients
