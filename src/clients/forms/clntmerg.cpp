/*
 * Collects an exchange, a date range, two client codes and a contract, and merges the first
 * client's account into the second's on that basis. The code boxes are checked as they are left,
 * and the look-ups fill them in. startMerge() gathers the boxes into one request, has it checked,
 * asks for confirmation and then merges; the check and the merge both run off the GUI thread, with
 * progress shown in m_working. A refusal at the check, or a No to the question, ends the operation
 * before mergeClients() is called.
 */
#include "clients/forms/clntmerg.h"

#include "clients/ClientMerge.h"
#include "common/Lookups.h"
#include "common/Session.h"
#include "core/Messages.h"
#include "masters/forms/conthelp.h"
#include "ui/FormRegistry.h"

#include <QPointer>
#include <QScopeGuard>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>

namespace kovra::clients {

using ui::Button;
using ui::Field;

clntmerg::clntmerg(Session &session, QWidget *parent) : QWidget(parent), m_session(session)
{
    setObjectName(QStringLiteral("clntmerg"));
    auto *warning = new QLabel(QStringLiteral("Take Backup Before this Option & Logout other Logins"), this);
    warning->setObjectName(QStringLiteral("Label4"));
    warning->setStyleSheet(QStringLiteral("color: blue"));
    m_kit.section(QString(), 1);
    m_kit.widget(warning, 1);
    m_kit.field(Field::action(QStringLiteral("Command3"), QStringLiteral("Click here for Backup"), [this] {
        // The backup form is looked up by its key, so nothing runs when none is registered. The
        // dialog is deleted after its modal run; as a child of this window it would otherwise stay
        // until the window goes, one more for each click.
        if (const auto factory = ui::formFor(QStringLiteral("m_backup"))) {
            if (auto *dialog = qobject_cast<QDialog *>(factory(m_session, this))) {
                ui::runModal(*dialog);
                delete dialog;
            }
        }
    }));
    m_kit.section(QString(), 4);
    m_kit.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange"), m_session.exchanges).spanning(3));
    m_kit.field(Field::date(QStringLiteral("DTP1"), QStringLiteral("Date From")).onNewRow());
    m_kit.field(Field::date(QStringLiteral("DTP2"), QStringLiteral("To :")));
    const int codeLength = 10;
    m_kit.field(Field::text(QStringLiteral("Text5"), QStringLiteral("From :"), codeLength).upper().onNewRow());
    m_kit.field(Field::action(QStringLiteral("Command5"), QStringLiteral("..."), [this] { pickClient(QStringLiteral("Text5"), QStringLiteral("Text7")); }));
    m_kit.field(Field::text(QStringLiteral("Text7"), QString()).readonly().spanning(2));
    m_kit.field(Field::text(QStringLiteral("Text6"), QStringLiteral("To :"), codeLength).upper().onNewRow());
    m_kit.field(Field::action(QStringLiteral("Command6"), QStringLiteral("..."), [this] { pickClient(QStringLiteral("Text6"), QStringLiteral("Text8")); }));
    m_kit.field(Field::text(QStringLiteral("Text8"), QString()).readonly().spanning(2));
    m_kit.field(Field::text(QStringLiteral("Text9"), QStringLiteral("Contract"), 30).upper().onNewRow().spanning(2));
    m_kit.field(Field::action(QStringLiteral("Command4"), QStringLiteral("..."), [this] { pickContract(); }));
    m_working = new QLabel(this);
    m_working->setObjectName(QStringLiteral("Label11"));
    m_working->hide();
    m_kit.widget(m_working, 4);
    m_kit.button({QStringLiteral("Command1"), QStringLiteral("&Start"), {}, [this] { startMerge(); }});
    m_kit.button(Button::exit(QStringLiteral("Command2"), QStringLiteral("&Exit")));
    m_kit.exitsWithoutAsking(ui::Holds::Criteria);
    m_kit.build();
    // A button that depends on a form that is not registered is disabled, so it cannot be clicked
    // to no effect.
    m_kit.setEnabled(QStringLiteral("Command3"), ui::hasForm(QStringLiteral("m_backup")));
    m_kit.setEnabled(QStringLiteral("Command5"), ui::hasForm(QStringLiteral("clienthelp")));
    m_kit.setEnabled(QStringLiteral("Command6"), ui::hasForm(QStringLiteral("clienthelp")));
    m_kit.onLeave(QStringLiteral("Text5"), [this] { codeLeft(QStringLiteral("Text5"), QStringLiteral("Text7")); });
    m_kit.onLeave(QStringLiteral("Text6"), [this] { codeLeft(QStringLiteral("Text6"), QStringLiteral("Text8")); });
    // The last day is chosen after the first.
    m_kit.onLeave(QStringLiteral("DTP1"), [this] { m_kit.setDate(QStringLiteral("DTP2"), m_kit.date(QStringLiteral("DTP1"))); });
    if (!m_session.exchange.isEmpty())
        m_kit.setText(QStringLiteral("Combo1"), m_session.exchange);
    // The range starts as the session's whole financial year. Leaving DTP1 later sets DTP2 to that
    // same day, so a longer range needs its last day entered afterwards.
    m_kit.setDate(QStringLiteral("DTP1"), m_session.FinYrFrom);
    m_kit.setDate(QStringLiteral("DTP2"), m_session.FinYrTo);
}

void clntmerg::codeLeft(const QString &box, const QString &nameBox)
{
    const QString code = m_kit.text(box).toUpper();
    if (code.isEmpty())
        return;
    // Written back before the check, so the box shows the form that was looked up even when the
    // code is refused.
    m_kit.setText(box, code);
    if (!ClientExists(m_session.db(), code))
        throw Refusal(QStringLiteral("Invalid Client Code!"), box);
    m_kit.setText(nameBox, GetPartyName(m_session.db(), code));
}

void clntmerg::pickClient(const QString &box, const QString &nameBox)
{
    const ui::ClientChoice picked = ui::pickRegisteredClient(m_session, this);
    if (!picked.code.isEmpty()) { // no choice leaves the box as it was
        m_kit.setText(box, picked.code);
        m_kit.setText(nameBox, picked.name);
    }
}

void clntmerg::pickContract()
{
    // The help is given the exchange chosen above; Text9 changes only when a contract is picked.
    const auto choice = masters::conthelp::pick(m_session.db(), {m_kit.text(QStringLiteral("Combo1")), {}, {}}, this);
    if (choice)
        m_kit.setText(QStringLiteral("Text9"), choice->v_cont);
}

void clntmerg::startMerge()
{
    // The boxes are read here, before work moves to another thread, since Qt widgets may be used
    // only from the GUI thread. The request is filled by position: exchange, first and last day,
    // From code, To code, contract, user. Upper-casing the codes again avoids depending on
    // codeLeft() having run.
    MergeRequest r{m_kit.text(QStringLiteral("Combo1")), m_kit.date(QStringLiteral("DTP1")), m_kit.date(QStringLiteral("DTP2")),
                   m_kit.text(QStringLiteral("Text5")).toUpper(), m_kit.text(QStringLiteral("Text6")).toUpper(),
                   m_kit.text(QStringLiteral("Text9")), m_session.LoginUser};
    const QString stopped = QStringLiteral("The merging was stopped: the clients are as they were.");
    // a refusal before the question
    m_kit.runOffThread(m_session.db(), stopped, [r](db::Database &db, const ui::RunSteps &steps) {
        steps.say(QStringLiteral("checking the merger"));
        // A refusal thrown here leaves startMerge(), so the user is asked only about a merger that
        // passed the check.
        checkMerge(db, r);
    });
    if (!Messages::current().ask(QStringLiteral("Are You Sure to do Client Account Merging!"), QStringLiteral("Confirm")))
        return;
    m_working->show();
    // The guard hides the label on every way out, including a refusal during the merge.
    const auto hidden = qScopeGuard([this] { m_working->hide(); });
    const MergeResult result = m_kit.runOffThread<MergeResult>(
        m_session.db(), stopped,
        [r](db::Database &db, const ui::RunSteps &steps) {
            // The prefix marks the steps that the progress callback below puts on the label.
            return mergeClients(db, r, [&steps](const QString &step) { steps.say(QStringLiteral("merging ") + step); });
        },
        [working = QPointer<QLabel>(m_working)](const QString &step) {
            // The prefix is 8 characters with its blank, so "merging LEDGER" shows as "Working
            // File : LEDGER"; steps without it are ignored. Change the prefix and the 8 together.
            // The QPointer turns null when the label is destroyed, so a late step does not write
            // to a label that is gone.
            if (working && step.startsWith(QLatin1String("merging ")))
                working->setText(QStringLiteral("Working File : ") + step.mid(8));
        });
    Messages::current().information(result.message(r));
}

KOVRA_REGISTER_FORM("m_clntmerg", [](Session &s, QWidget *parent) -> QWidget * { return new clntmerg(s, parent); });

} // namespace kovra::clients
