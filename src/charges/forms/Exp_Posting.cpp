/*
 * Posts an exchange's expenses for a date, or deletes that posting, and shows the resulting
 * message. The constructor proposes the exchange and date; the run copies all inputs out of the
 * boxes, does the database work off the user interface thread and comes back to show the outcome.
 */
#include "charges/forms/Exp_Posting.h"
#include "db/Database.h"
#include "common/ProposedDate.h"

#include "charges/Expenses.h"
#include "common/Session.h"
#include "core/Messages.h"
#include "db/Clock.h"
#include "ui/FormKit.h"
#include "ui/InputHelpers.h"

#include <QComboBox>

namespace kovra::charges {

Exp_Posting::Exp_Posting(Session &session, QWidget *parent) : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("Expense Posting"))
{
    setObjectName(QStringLiteral("Exp_Posting"));
    using ui::Field;
    auto &k = m_kit;
    k.section(QString(), 2, QStringLiteral("fraRun"));
    k.field(Field::list(QStringLiteral("Combo8"), QStringLiteral("Exchange")));
    k.field(Field::date(QStringLiteral("Text1"), QStringLiteral("Trade Date")).onNewRow());
    k.field(Field::check(QStringLiteral("Check1"), QStringLiteral("Delete Only")).onNewRow());
    k.field(Field::text(QStringLiteral("Text5"), QStringLiteral("Status"), 200).readonly().onNewRow());
    k.button({QStringLiteral("Command1"), QStringLiteral("Proceed(F9)"), Qt::Key_F9, [this] { runPosting(); }});
    k.button(ui::Button::exit(QStringLiteral("Command2")));
    k.exitsWithoutAsking(ui::Holds::Criteria);
    k.build();
    k.guarded([this] {
        auto *exchanges = m_kit.as<QComboBox>(QStringLiteral("Combo8"));
        ui::FillExchangeCombo(exchanges, m_session.exchanges);
        // MCX is proposed when the list has it; findText() gives -1 when it does not, and the
        // session's exchange is taken instead.
        m_kit.setText(QStringLiteral("Combo8"),
                       exchanges->findText(QStringLiteral("MCX")) >= 0 ? QStringLiteral("MCX") : m_session.exchange);
        m_kit.setDate(QStringLiteral("Text1"), proposedDate(m_session));
    });
    k.markClean();
    resize(420, 200);
}

void Exp_Posting::runPosting()
{
    const QString exchange = m_kit.text(QStringLiteral("Combo8"));
    const QDate date = m_kit.date(QStringLiteral("Text1"));
    // Everything the work needs is captured by value, because Qt widgets may be used only on the
    // thread of the user interface. The work also uses the database passed to it, not the
    // session's.
    const ExpensePostingCount done = m_kit.runOffThread<ExpensePostingCount>(
        m_session.db(), QStringLiteral("The expense posting was stopped: nothing was posted."),
        [exchange, date, user = m_session.LoginUser, remove = m_kit.checked(QStringLiteral("Check1"))](db::Database &db, const ui::RunSteps &steps) {
            steps.say(remove ? QStringLiteral("deleting the expense posting") : QStringLiteral("posting the expenses"));
            // The tick box chooses one of the two: with "Delete Only" nothing is posted
            // afterwards.
            return remove ? deleteExpensePosting(db, exchange, date, user) : postExpenses(db, exchange, date, user);
        });
    // The same message goes to the status box, where it remains after the dialog is closed.
    m_kit.setText(QStringLiteral("Text5"), done.message);
    Messages::current().information(done.message);
}

} // namespace kovra::charges
