/*
 * Posts the obligations of a report date under a posting date, or reverses such a posting. start
 * chooses between post and reverse by the "Delete Posting" tick. Both follow the same path: plan
 * in a task, put the plan to the operator as a question, and carry out that very plan in a second
 * task once it is accepted. The status line stays hidden until a posting has succeeded, while a
 * reversal reports only by message.
 */
#include "delivery/forms/delvpost.h"
#include "db/Database.h"

#include "common/Session.h"
#include "core/DateText.h"
#include "core/Messages.h"
#include "delivery/ObligationPosting.h"
#include "ui/FormRegistry.h"
#include "ui/InputHelpers.h"

#include <QComboBox>
#include <QLabel>

namespace kovra::delivery {

delvpost::delvpost(Session &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("Delivery Obligation Posting "))
{
    setObjectName(QStringLiteral("delvpost"));
    using ui::Field;
    auto &k = m_kit;
    k.section(QString(), 2);
    k.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange")));
    k.field(Field::date(QStringLiteral("Text1"), QStringLiteral("Report Date")).onNewRow());
    k.field(Field::date(QStringLiteral("Text2"), QStringLiteral("Posting Date")).onNewRow());
    k.field(Field::check(QStringLiteral("Check1"), QStringLiteral("Delete Posting")));
    k.field(Field::label(QStringLiteral("Label4"), QStringLiteral("Status :")).onNewRow().spanning(2));
    k.button({QStringLiteral("Command1"), QStringLiteral("&Start"), Qt::Key_F9, [this] { start(); }});
    k.button(ui::Button::exit(QStringLiteral("Command2"), QStringLiteral("&Exit")));
    k.exitsWithoutAsking(ui::Holds::Criteria);
    k.build();
    // The exchange comes last in the tab order, as it is already preset from the session, so entry
    // begins at the report date.
    k.tabOrder({QStringLiteral("Text1"), QStringLiteral("Text2"), QStringLiteral("Check1"), QStringLiteral("Command1"),
                QStringLiteral("Command2"), QStringLiteral("Combo1")});
    k.guarded([this] {
        ui::FillExchangeCombo(m_kit.as<QComboBox>(QStringLiteral("Combo1")), m_session.exchanges);
        m_kit.setText(QStringLiteral("Combo1"), m_session.exchange);
    });
    // The status line shows once a run has posted.
    for (const char *name : {"Label4", "lblLabel4"})
        if (auto *l = findChild<QLabel *>(QString::fromLatin1(name)))
            l->setVisible(false);
    // Attached after the starting values are set; the posting date stays empty until a report date
    // has been entered.
    k.onLeave(QStringLiteral("Text1"), [this] { proposePosting(); });
    k.markClean();
    resize(520, 240);
}

// A valid report date replaces the posting date, even one typed by hand, so a different posting
// date has to be entered after the report date. An invalid report date changes nothing.
void delvpost::proposePosting()
{
    const QDate report = m_kit.date(QStringLiteral("Text1"));
    if (report.isValid())
        m_kit.setDate(QStringLiteral("Text2"), proposedPostingDate(m_session.db(), report));
}

// Filled by position: exchange, report date, posting date, user, machine. The order must follow
// the fields of the request, as all of these are passed without names.
ObligationPostingRequest delvpostRequest(ui::FormKit &k, const Session &s)
{
    return {k.text(QStringLiteral("Combo1")), k.text(QStringLiteral("Text1")), k.text(QStringLiteral("Text2")), s.LoginUser, s.MachineIp};
}

void delvpost::start()
{
    // Stops only when both dates are empty. With just one of them filled in, the run goes on and
    // the planning step receives the other as empty text.
    if (m_kit.text(QStringLiteral("Text1")).isEmpty() && m_kit.text(QStringLiteral("Text2")).isEmpty())
        return;
    if (m_kit.checked(QStringLiteral("Check1")))
        reverse();
    else
        post();
}

void delvpost::post()
{
    auto &db = m_session.db();
    const QString stopped = QStringLiteral("The delivery posting was stopped: nothing was posted.");
    const ObligationPostingPlan plan = m_kit.runOffThread<ObligationPostingPlan>(
        db, stopped, [r = delvpostRequest(m_kit, m_session)](db::Database &d, const ui::RunSteps &steps) {
            steps.say(QStringLiteral("working out the obligations to post"));
            return planObligationPosting(d, r);
        });
    // Cancelling returns before postObligations is reached, and the boxes keep their values for
    // another try.
    if (!Messages::current().ask(obligationPostingQuestion(plan), QStringLiteral("Message"), Messages::Answers::OkCancel))
        return;
    const ObligationPostingResult res = m_kit.runOffThread<ObligationPostingResult>(db, stopped, [plan](db::Database &d, const ui::RunSteps &steps) {
        steps.say(QStringLiteral("posting the obligations"));
        return postObligations(d, plan);
    });
    const QString done = obligationPostingDone(plan, res);
    // The status line takes the text from its second line on: "A\nB\nC" gives "B\nC", and a text
    // of one line gives an empty status. The message below shows it whole.
    m_kit.setText(QStringLiteral("Label4"), done.section(QLatin1Char('\n'), 1));
    // Both names are looked up and a missing one is skipped, matching the loop in the constructor
    // that hid them.
    for (const char *name : {"Label4", "lblLabel4"})
        if (auto *l = findChild<QLabel *>(QString::fromLatin1(name)))
            l->setVisible(true);
    Messages::current().information(done);
}

void delvpost::reverse()
{
    auto &db = m_session.db();
    const QString stopped = QStringLiteral("The reversal was stopped: nothing was reversed.");
    const ObligationReversalPlan plan = m_kit.runOffThread<ObligationReversalPlan>(
        db, stopped, [r = delvpostRequest(m_kit, m_session)](db::Database &d, const ui::RunSteps &steps) {
            steps.say(QStringLiteral("working out the posting to reverse"));
            return planObligationReversal(d, r);
        });
    if (!Messages::current().ask(obligationReversalQuestion(plan), QStringLiteral("Message")))
        return;
    const ObligationReversalResult res = m_kit.runOffThread<ObligationReversalResult>(db, stopped, [plan](db::Database &d, const ui::RunSteps &steps) {
        steps.say(QStringLiteral("reversing the posting"));
        return reverseObligationPosting(d, plan);
    });
    // Reached only after the reversal has gone through. Taking the tick off makes the next Start a
    // posting; after a refusal or a stop it stays set.
    m_kit.setChecked(QStringLiteral("Check1"), false);
    Messages::current().information(obligationReversalDone(plan, res));
}

} // namespace kovra::delivery

// The parent passed in owns the new form, so nothing here deletes it.
KOVRA_REGISTER_FORM("m_delvpost", [](kovra::Session &s, QWidget *parent) -> QWidget * { return new kovra::delivery::delvpost(s, parent); });
