/*
 * Deletes trades in two steps, with the operator's answer in between. The constructor lays out the
 * boxes for date, exchange, user id and custodian trades and presets the exchange from the
 * session. deleteTrades reads those boxes into a request, has a plan made of it, asks about that
 * plan and then applies the same plan off the form's thread.
 */
#include "trades/forms/trxndlt.h"
#include "db/Database.h"

#include "common/Session.h"
#include "core/Messages.h"
#include "schema/Schema.h"
#include "trades/TradeDeletion.h"
#include "ui/FormRegistry.h"

#include <QAction>
#include <QApplication>

namespace kovra::trades {

using ui::Button;
using ui::Field;

trxndlt::trxndlt(Session &session, QWidget *parent) : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("Transaction Deletion"))
{
    setObjectName(QStringLiteral("trxndlt"));
    auto &k = m_kit;
    k.section(QString(), 1, QStringLiteral("Frame1"));
    k.field(Field::date(QStringLiteral("Text1"), QStringLiteral("Transaction Date")));
    k.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange")));
    k.field(Field::text(QStringLiteral("Text2"), QStringLiteral("User Id")).column(schema::column(QStringLiteral("CUTRNMAST"), QStringLiteral("USERID"))).upper());
    k.field(Field::check(QStringLiteral("Check1"), QStringLiteral("Custodian Trades")));
    k.button(Button::remove(QStringLiteral("Command1"), [this] { deleteTrades(); }));
    k.button(Button::exit(QStringLiteral("Command2")));
    k.exitsWithoutAsking(ui::Holds::Criteria);
    k.build();
    if (auto *item = findChild<QAction *>(QStringLiteral("mnuCommand1")))
        item->setText(QStringLiteral("Delete"));
    // The items and the exchange are filled in after build(), the exchange after its items.
    // markClean() comes last, so the preset value does not count as a change by the operator.
    k.setItems(QStringLiteral("Combo1"), m_session.exchanges);
    k.setText(QStringLiteral("Combo1"), m_session.exchange);
    k.markClean();
    resize(420, 220);
}

void trxndlt::deleteTrades()
{
    DeletionRequest r;
    r.dateText = m_kit.text(QStringLiteral("Text1"));
    r.exchange = m_kit.text(QStringLiteral("Combo1"));
    r.userId = m_kit.text(QStringLiteral("Text2"));
    r.custodial = m_kit.checked(QStringLiteral("Check1"));
    r.loginUser = m_session.LoginUser;
    const DeletionPlan plan = planDeletion(m_session.db(), r);
    if (!Messages::current().ask(deletionQuestion(plan), QStringLiteral("Confirm")))
        return;
    // The plan is captured by value, so the work holds its own copy, and it uses the database
    // handed to it instead of reaching for m_session.
    const DeletionResult done = m_kit.runOffThread<DeletionResult>(
        m_session.db(), QStringLiteral("The trade deletion was stopped: nothing was deleted."),
        [plan](db::Database &on, const ui::RunSteps &steps) {
            steps.say(QStringLiteral("deleting the trades"));
            return applyDeletion(on, plan);
        });
    Messages::current().information(deletionDone(done), QStringLiteral("Information"));
}

KOVRA_REGISTER_FORM("m_trxndlt", [](Session &s, QWidget *parent) -> QWidget * { return new trxndlt(s, parent); });

} // namespace kovra::trades
