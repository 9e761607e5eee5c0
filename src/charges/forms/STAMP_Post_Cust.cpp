/*
 * Posts, reposts or cancels the custodian stamp duty of one exchange and trade date. The dialog
 * opens with the session's exchange and a proposed trade date, and derives the posting date from
 * the two. Proceed() gathers the boxes into one request and takes the first path that applies:
 * nothing without the "Stamp" tick, a cancel with "Delete Only", otherwise a plan, a question if
 * the day is already posted, and the posting.
 */
#include "charges/forms/STAMP_Post_Cust.h"
#include "db/Database.h"
#include "common/ProposedDate.h"

#include "charges/StampPosting.h"
#include "charges/WorkingDays.h"
#include "common/ExchangeParams.h"
#include "common/Session.h"
#include "core/Counted.h"
#include "core/DateText.h"
#include "core/Messages.h"
#include "db/Clock.h"
#include "ui/FormKit.h"
#include "ui/FormRegistry.h"
#include "ui/InputHelpers.h"

#include <QApplication>
#include <QComboBox>

namespace kovra::charges {

STAMP_Post_Cust::STAMP_Post_Cust(Session &session, QWidget *parent) : QDialog(parent), m_session(session), m_kit(this, QStringLiteral("Custodian STT Posting"))
{
    setObjectName(QStringLiteral("STAMP_Post_Cust"));
    using ui::Field;
    auto &k = m_kit;
    k.section(QString(), 2, QStringLiteral("fraCriteria"));
    k.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange")));
    k.field(Field::date(QStringLiteral("Text4"), QStringLiteral("Trade Date")).onNewRow());
    k.field(Field::date(QStringLiteral("Text5"), QStringLiteral("Posting Date")));
    k.field(Field::check(QStringLiteral("Check2"), QStringLiteral("Stamp")).onNewRow());
    k.field(Field::check(QStringLiteral("Check1"), QStringLiteral("Delete Only")));
    k.button({QStringLiteral("Command1"), QStringLiteral("Proceed(F9)"), Qt::Key_F9, [this] { Proceed(); }});
    k.button(ui::Button::exit(QStringLiteral("Command2")));
    k.exitsWithoutAsking(ui::Holds::Criteria);
    k.build();
    // Runs once build() has made the controls. Exchange and trade date are filled in before
    // tradeDateLeft(), which reads both to work out the posting date.
    k.guarded([this] {
        ui::FillExchangeCombo(m_kit.as<QComboBox>(QStringLiteral("Combo1")), m_session.exchanges);
        m_kit.setText(QStringLiteral("Combo1"), m_session.exchange);
        m_kit.setDate(QStringLiteral("Text4"), proposedDate(m_session));
        m_kit.setChecked(QStringLiteral("Check2"), true);
        tradeDateLeft();
    });
    k.onLeave(QStringLiteral("Text4"), [this] { tradeDateLeft(); });
    k.markClean();
    resize(460, 220);
}

// Writes the next working day for the chosen exchange over the posting date, whatever that box
// holds. An invalid trade date changes nothing.
void STAMP_Post_Cust::tradeDateLeft()
{
    const QDate trade = m_kit.date(QStringLiteral("Text4"));
    if (!trade.isValid())
        return;
    const QString exchange = m_kit.text(QStringLiteral("Combo1"));
    auto &db = m_session.db();
    m_kit.setDate(QStringLiteral("Text5"), NextWorkingDay(db, trade, exchange, GetMtmDays(db, exchange)));
}

void STAMP_Post_Cust::Proceed()
{
    const CustodianStampRequest rq{m_kit.text(QStringLiteral("Combo1")), m_kit.date(QStringLiteral("Text4")),
                                   m_kit.date(QStringLiteral("Text5")), m_session.LoginUser};
    auto &db = m_session.db();
    const QString day = m_kit.text(QStringLiteral("Text4"));
    if (!m_kit.checked(QStringLiteral("Check2"))) {
        Messages::current().information(QStringLiteral("Nothing done: tick \"Stamp\" to post or cancel the custodian stamp."));
        return;
    }
    // Tested only after the "Stamp" tick, so "Delete Only" by itself cancels nothing. The cancel
    // runs on the session's database without a question and returns before any planning.
    if (m_kit.checked(QStringLiteral("Check1"))) {
        const int removed = cancelCustodianStamp(db, rq);
        Messages::current().information(removed == 0 ? QStringLiteral("No STAMP Posting for %1 to cancel.").arg(day)
                                                     : QStringLiteral("STAMP Posting for %1 Cancelled Successfully\n%2 removed.")
                                                           .arg(day, counted(removed, QStringLiteral("ledger line"))));
        return;
    }
    const QString stopped = QStringLiteral("The stamp posting was stopped: nothing was posted.");
    // The request is captured by value, so the worker reads no controls. This run only plans; the
    // ledger lines are written by the second run, after the operator has had a chance to refuse.
    const CustodianStampPlan plan = m_kit.runOffThread<CustodianStampPlan>(db, stopped, [rq](db::Database &d, const ui::RunSteps &steps) {
        steps.say(QStringLiteral("working out the stamp duty"));
        return planCustodianStamp(d, rq);
    });
    // ask() is reached only when plan.posted is true, so a first posting goes through without a
    // question.
    if (plan.posted && !Messages::current().ask(QStringLiteral("STAMP already Posted!,Do you Want to RePost?"), QString()))
        return;
    const PostingCount n = m_kit.runOffThread<PostingCount>(db, stopped, [plan](db::Database &d, const ui::RunSteps &steps) {
        steps.say(QStringLiteral("posting the stamp duty"));
        return postCustodianStamp(d, plan);
    });
    // No lines is a normal outcome, not a failure: n.listed still tells how many clients were
    // considered, so the operator can see that the day was worked through.
    if (n.lines == 0) {
        Messages::current().information(QStringLiteral("Nothing posted: no custodial client owes stamp duty on %1 (%2 considered).")
                                            .arg(day, counted(n.listed, QStringLiteral("client"))));
        return;
    }
    // With n.clients 3 and n.listed 8 the message says that 3 of the 8 clients considered were
    // posted.
    Messages::current().information(QStringLiteral("Posted Successfully\n%1 of %2, %3%4.")
                                        .arg(counted(n.clients, QStringLiteral("client")), QString::number(n.listed),
                                             counted(n.lines, QStringLiteral("ledger line")), EarlierStampText(n)));
}

KOVRA_REGISTER_FORM("stmpcust", [](Session &s, QWidget *parent) -> QWidget * { return new STAMP_Post_Cust(s, parent); });

} // namespace kovra::charges
