/*
 * Posts the STT records of a trade date to the ledger against a bank account, or cancels such a
 * posting. The trade date fills in the posting date and narration, and the bank code its name,
 * both when the box is left and once at opening. Proceed() either cancels and stops, or works in
 * two runs off the interface thread: the first prepares a plan, the second posts it. The question
 * about replacing an earlier posting comes between the two.
 */
#include "brokerage/forms/STT_Post.h"
#include "db/Database.h"
#include "common/PostedBy.h"
#include "common/ProposedDate.h"

#include "brokerage/SttCalculation.h"
#include "brokerage/SttPosting.h"
#include "common/ExchangeParams.h"
#include "common/Lookups.h"
#include "common/Session.h"
#include "core/Counted.h"
#include "core/Messages.h"
#include "db/Clock.h"
#include "schema/Schema.h"
#include "ui/FormRegistry.h"
#include "ui/InputHelpers.h"

#include <QApplication>
#include <QComboBox>

namespace kovra::brokerage {

STT_Post::STT_Post(Session &session, QWidget *parent) : QDialog(parent), m_session(session), m_kit(this, QStringLiteral("CTT Posting"))
{
    setObjectName(QStringLiteral("STT_Post"));
    using ui::Field;
    auto &k = m_kit;
    k.section(QString(), 2, QStringLiteral("fraCriteria"));
    k.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange")));
    k.field(Field::check(QStringLiteral("Check1"), QStringLiteral("Delete Only")));
    k.field(Field::date(QStringLiteral("Text4"), QStringLiteral("Trade Date")).onNewRow());
    k.field(Field::date(QStringLiteral("Text5"), QStringLiteral("Posting Date")));
    k.field(Field::text(QStringLiteral("Text1"), QStringLiteral("Narration"))
                .column(schema::column(QStringLiteral("PARTYTRN"), QStringLiteral("NARR")))
                .spanning(2)
                .onNewRow());
    k.field(Field::text(QStringLiteral("Text2"), QStringLiteral("Bank A/c"))
                .column(schema::column(QStringLiteral("CUPARTYMST"), QStringLiteral("PAR_CODE")))
                .upper()
                .onNewRow());
    k.field(Field::text(QStringLiteral("Text3"), QString()).readonly());
    k.button({QStringLiteral("Command1"), QStringLiteral("Proceed(F9)"), Qt::Key_F9, [this] { Proceed(); }});
    k.button(ui::Button::exit(QStringLiteral("Command2")));
    k.exitsWithoutAsking(ui::Holds::Criteria);
    k.build();
    k.guarded([this] {
        auto &db = m_session.db();
        ui::FillExchangeCombo(m_kit.as<QComboBox>(QStringLiteral("Combo1")), m_session.exchanges);
        m_kit.setText(QStringLiteral("Combo1"), m_session.exchange);
        m_kit.setDate(QStringLiteral("Text4"), proposedDate(m_session));
        m_kit.setText(QStringLiteral("Text2"), GetClearingBank(db, m_session.exchange));
        // Called by hand because the leave rules are attached only further down. The exchange,
        // trade date and bank code must already be in their boxes, since both functions read them
        // from there.
        bankLeft();
        tradeDateLeft();
    });
    k.onLeave(QStringLiteral("Text4"), [this] { tradeDateLeft(); });
    k.onLeave(QStringLiteral("Text2"), [this] { bankLeft(); });
    k.markClean();
    resize(520, 240);
}

void STT_Post::tradeDateLeft()
{
    const QDate trade = m_kit.date(QStringLiteral("Text4"));
    // An invalid date keeps the posting date and narration already shown.
    if (!trade.isValid())
        return;
    // Replaces both boxes each time the trade date is left, so a posting date or narration of
    // one's own has to be typed after the trade date.
    m_kit.setDate(QStringLiteral("Text5"), sttPostingDate(m_session.db(), trade, m_kit.text(QStringLiteral("Combo1"))));
    m_kit.setText(QStringLiteral("Text1"), sttNarration(trade));
}

void STT_Post::bankLeft()
{
    const QString code = m_kit.text(QStringLiteral("Text2"));
    // An empty code empties the name without a lookup, so no earlier bank's name stays beside it.
    m_kit.setText(QStringLiteral("Text3"), code.isEmpty() ? QString() : GetPartyName(m_session.db(), code));
}

void STT_Post::Proceed()
{
    // Everything both branches need is read once here; the cancellation, the plan and the messages
    // work from this copy.
    const SttPostRequest rq{m_kit.text(QStringLiteral("Combo1")), m_kit.date(QStringLiteral("Text4")), m_kit.date(QStringLiteral("Text5")),
                            m_kit.text(QStringLiteral("Text1")), m_kit.text(QStringLiteral("Text2")), m_session.LoginUser};
    auto &db = m_session.db();
    const QString day = m_kit.text(QStringLiteral("Text4"));
    // "Delete Only" cancels directly on the session's database, without a question and without a
    // worker, and returns before any plan is made.
    if (m_kit.checked(QStringLiteral("Check1"))) {
        const int removed = cancelStt(db, rq);
        Messages::current().information(removed == 0 ? QStringLiteral("No STT Posting for %1 to cancel.").arg(day)
                                                     : QStringLiteral("STT Posting for %1 Cancelled Successfully\n%2 removed.")
                                                           .arg(day, counted(removed, QStringLiteral("ledger line"))));
        return;
    }
    const QString stopped = QStringLiteral("The STT posting was stopped: nothing was posted.");
    // Planning is a run of its own because the question below has to be asked on the interface
    // thread, between reading and posting.
    const SttPostPlan plan = m_kit.runOffThread<SttPostPlan>(db, stopped, [rq](db::Database &d, const ui::RunSteps &steps) {
        steps.say(QStringLiteral("reading the STT records"));
        return planSttPosting(d, rq);
    });
    // Asked only when the plan found an earlier posting. Answering No returns before postStt() is
    // called, so that posting stays as it is.
    if (plan.posted
        && !Messages::current().ask(QStringLiteral("STT already Posted!,Do you Want to RePost?\n"
                                                   "Yes: the posting is replaced by the STT records. No: it is kept."),
                                    QString()))
        return;
    // The plan is copied into the job, so what was worked out before the question is what gets
    // handed over for posting.
    const SttPostCount n = m_kit.runOffThread<SttPostCount>(db, stopped, [plan](db::Database &d, const ui::RunSteps &steps) {
        steps.say(QStringLiteral("posting the STT"));
        return postStt(d, plan);
    });
    // Zero lines does not mean nothing changed: an earlier posting may have been removed with none
    // put in its place. With 0 lines and 12 removed, the message says both that nothing was posted
    // and that the earlier posting is gone.
    if (n.lines == 0) {
        Messages::current().information(
            QStringLiteral("Nothing posted: no client STT record of %1 for %2.").arg(rq.exchange, day)
            + (n.removed ? QStringLiteral("\nThe earlier posting (%1%2) is removed.")
                               .arg(counted(n.removed, QStringLiteral("line")), n.removedBy.isEmpty() ? QString() : QStringLiteral(", posted by ") + n.removedBy)
                         : QString()));
        return;
    }
    // The sentence about replaced lines appears only when n.removed is not zero, so a first
    // posting reports just its clients and ledger lines.
    Messages::current().information(QStringLiteral("STT Posted Successfully\n%1, %2.")
                                        .arg(counted(n.clients, QStringLiteral("client")), counted(n.lines, QStringLiteral("ledger line")))
                                    + (n.removed ? QStringLiteral("\nThe earlier posting's %1 replaced%2.")
                                                       .arg(counted(n.removed, QStringLiteral("line")), PostedByNote(n.removedBy))
                                                 : QString()));
}

// The key under which the form is opened, not its object name.
KOVRA_REGISTER_FORM("m_sttpost", [](Session &s, QWidget *parent) -> QWidget * { return new STT_Post(s, parent); });

} // namespace kovra::brokerage
