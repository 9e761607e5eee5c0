/*
 * Builds a criteria screen whose Proceed works in two stages: a plan is made from the boxes, the
 * user confirms the question worded from it, and that same plan is then applied. Both stages go
 * through the kit's runOffThread, and the lambdas carry the request and the plan by value, so the
 * work does not read the widgets. Check2 switches to the commodity reversal, which takes the same
 * path with its own plan type. Choosing an exchange refills the broker code and member id that the
 * plan is built from.
 */
#include "trades/forms/TrfToMain.h"
#include <QPointer>
#include "db/Database.h"
#include "common/ProposedDate.h"

#include "common/ExchangeParams.h"
#include "common/Lookups.h"
#include "common/Session.h"
#include "core/DateText.h"
#include "core/Messages.h"
#include "db/Clock.h"
#include "schema/Schema.h"
#include "trades/ReverseTrades.h"
#include "trades/TradeEdit.h"
#include "trades/forms/TradePickers.h"
#include "ui/FormRegistry.h"

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QLabel>

namespace kovra::trades {

using ui::Button;
using ui::Field;

TrfToMain::TrfToMain(Session &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_kit(this, QStringLiteral("Reverse Trade Generate"))
{
    setObjectName(QStringLiteral("TrfToMain"));
    auto &k = m_kit;
    k.section(QString(), 1, QStringLiteral("Frame1"));
    k.field(Field::date(QStringLiteral("Text2"), QStringLiteral("Trade Date")));
    k.field(Field::text(QStringLiteral("Text1"), QStringLiteral("Broker Code")).column(schema::column(QStringLiteral("CUPARTYMST"), QStringLiteral("PAR_CODE"))).upper());
    k.field(Field::action(QStringLiteral("Command3"), QStringLiteral("F3"), [this] {
        if (const auto c = pickClient(m_session, this))
            m_kit.setText(QStringLiteral("Text1"), c->first);
    }, Qt::Key_F3));
    k.field(Field::check(QStringLiteral("Check1"), QStringLiteral("Userid Wise Transfer")));
    k.field(Field::text(QStringLiteral("Text3"), QStringLiteral("Member Id")).column(schema::column(QStringLiteral("CUTRNMAST"), QStringLiteral("TMID"))).upper());
    k.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange")));
    // The older reversal of the day's commodity trades onto the code in "Broker Code".
    k.field(Field::check(QStringLiteral("Check2"), QStringLiteral("Commodity Trades")));
    m_status = new QLabel;
    m_status->setObjectName(QStringLiteral("Label3"));
    k.widget(m_status, 1);
    k.button({QStringLiteral("Command1"), QStringLiteral("Proceed(F9)"), QKeySequence(Qt::Key_F9), [this] { transferTrades(); }});
    k.button(Button::exit(QStringLiteral("Command2")));
    k.exitsWithoutAsking(ui::Holds::Criteria);
    k.build();

    k.setDate(QStringLiteral("Text2"), proposedDate(m_session));
    k.setItems(QStringLiteral("Combo1"), m_session.exchanges);
    k.setText(QStringLiteral("Combo1"), m_session.exchange);
    connect(k.as<QComboBox>(QStringLiteral("Combo1")), &QComboBox::activated, this, [this] { m_kit.guarded([this] { exchangeChosen(); }); });
    k.onLeave(QStringLiteral("Text1"), [this] { brokerLeft(); });
    // QComboBox::activated fires for a choice made by the user, not for the setText above, so the
    // boxes of the first exchange are filled by this direct call. It comes before markClean so
    // that the filled values belong to the clean state.
    exchangeChosen();
    k.markClean();
    resize(460, 280);
}

// The two lookups are independent: a missing broker code is reported and the member id is still
// looked up. A box is written only when its parameter has a value.
void TrfToMain::exchangeChosen()
{
    db::Database &db = m_session.db();
    const QString exchange = m_kit.text(QStringLiteral("Combo1"));
    const QString broker = clearingMember(db, exchange);
    if (broker.isEmpty())
        Messages::current().validation(QStringLiteral("Broker/Exchange Code is Missing in Parameters!"));
    else
        m_kit.setText(QStringLiteral("Text1"), broker);
    // Drops the step text of an earlier run, which would otherwise stand beside the newly chosen
    // exchange.
    m_status->clear();
    const QString member = GetTradingMemberId(db, exchange);
    if (member.isEmpty())
        Messages::current().validation(QStringLiteral("Member ID is Missing  in Parameters!"));
    else
        m_kit.setText(QStringLiteral("Text3"), member);
}

// The upper-cased code is written back before the lookup, so the box shows exactly what was
// checked. An empty box passes; an unknown code is refused with the name of the box it concerns.
void TrfToMain::brokerLeft()
{
    const QString code = m_kit.text(QStringLiteral("Text1")).toUpper();
    m_kit.setText(QStringLiteral("Text1"), code);
    if (!code.isEmpty() && !ClientExists(m_session.db(), code))
        throw Refusal(QStringLiteral("Client Does not Exist!"), QStringLiteral("Text1"));
}

void TrfToMain::transferTrades()
{
    if (m_kit.checked(QStringLiteral("Check2"))) {
        reverseCommodityTrades();
        return;
    }
    // Every box is read here, before the work starts, so the plan rests on one consistent set of
    // values.
    ReverseRequest r;
    r.dateText = m_kit.text(QStringLiteral("Text2"));
    r.brokerCode = m_kit.text(QStringLiteral("Text1"));
    r.memberId = m_kit.text(QStringLiteral("Text3"));
    r.exchange = m_kit.text(QStringLiteral("Combo1"));
    r.userIdWise = m_kit.checked(QStringLiteral("Check1"));
    r.loginUser = m_session.LoginUser;
    const QString stopped = QStringLiteral("The transfer was stopped: nothing was transferred.");
    // The lambda works on the Database it is handed and does not touch m_session.
    const ReversePlan plan = m_kit.runOffThread<ReversePlan>(m_session.db(), stopped, [r](db::Database &db, const ui::RunSteps &steps) {
        steps.say(QStringLiteral("reading the trades to transfer"));
        return planReverseTrades(db, r);
    });
    // Declining drops the plan before applyReverseTrades is reached.
    if (!Messages::current().ask(reverseQuestion(plan), QStringLiteral("Confirm")))
        return;
    const tradeimport::TransferResult done = m_kit.runOffThread<tradeimport::TransferResult>(
        m_session.db(), stopped,
        [plan, company = CompanySettings::load(m_session.CompPrefix)](db::Database &db, const ui::RunSteps &steps) {
            return applyReverseTrades(db, plan, company, [&steps](const QString &caption) { steps.say(caption); });
        },
        [status = QPointer<QLabel>(m_status)](const QString &step) {
            if (status)
                status->setText(step);
        });
    Messages::current().information(reverseDone(done));
}

// Member id and "Userid Wise Transfer" are not put into this request, so those two boxes have no
// effect on a commodity reversal.
void TrfToMain::reverseCommodityTrades()
{
    ReverseRequest r;
    r.dateText = m_kit.text(QStringLiteral("Text2"));
    r.brokerCode = m_kit.text(QStringLiteral("Text1"));
    r.exchange = m_kit.text(QStringLiteral("Combo1"));
    r.loginUser = m_session.LoginUser;
    const QString stopped = QStringLiteral("The transfer was stopped: nothing was transferred.");
    const CommodityReversePlan plan = m_kit.runOffThread<CommodityReversePlan>(m_session.db(), stopped, [r](db::Database &db, const ui::RunSteps &steps) {
        steps.say(QStringLiteral("reading the trades to transfer"));
        return planCommodityReverse(db, r);
    });
    if (!Messages::current().ask(commodityReverseQuestion(plan), QStringLiteral("Confirm")))
        return;
    // The result is a plain count, and no step callback is given, so this run leaves Label3 alone.
    const auto done = m_kit.runOffThread<qint64>(
        m_session.db(), stopped, [plan](db::Database &db, const ui::RunSteps &steps) {
            steps.say(QStringLiteral("transferring the trades"));
            return applyCommodityReverse(db, plan);
        });
    Messages::current().information(commodityReverseDone(done), QStringLiteral("Information"));
}

KOVRA_REGISTER_FORM("m_trfmain", [](Session &s, QWidget *parent) -> QWidget * { return new TrfToMain(s, parent); });

} // namespace kovra::trades
