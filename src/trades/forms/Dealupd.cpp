/*
 * Puts a deal number on trades picked out through a chain of dependent lists. The date fills the
 * client codes and symbols, the symbol fills the expiries and the expiry fills the prices; each
 * refill clears its box and runs the next step down the chain. Update copies the boxes into a
 * request, which is then planned and applied away from the window's thread.
 */
#include "trades/forms/Dealupd.h"
#include "common/ProposedDate.h"

#include "common/Session.h"
#include "core/DateText.h"
#include "core/Messages.h"
#include "db/Clock.h"
#include "schema/Schema.h"
#include "trades/DealUpdate.h"

#include <QComboBox>

namespace kovra::trades {

using ui::Button;
using ui::Field;

Dealupd::Dealupd(Session &session, QWidget *parent) : QDialog(parent), m_session(session), m_kit(this, QStringLiteral("Deal Update"))
{
    setObjectName(QStringLiteral("Dealupd"));
    auto &k = m_kit;
    k.section(QString(), 2, QStringLiteral("Frame1"));
    k.field(Field::list(QStringLiteral("Combo1"), QStringLiteral("Exchange")));
    k.field(Field::date(QStringLiteral("Text1"), QStringLiteral("Date")));
    k.field(Field::combo(QStringLiteral("Combo4"), QStringLiteral("Code")).column(schema::column(QStringLiteral("CUTRNMAST"), QStringLiteral("CLIENTCODE"))).upper());
    k.field(Field::combo(QStringLiteral("Combo2"), QStringLiteral("Symbol")).upper());
    k.field(Field::combo(QStringLiteral("Combo3"), QStringLiteral("Expiry")));
    k.field(Field::combo(QStringLiteral("Combo5"), QStringLiteral("Price")));
    k.field(Field::text(QStringLiteral("Text3"), QStringLiteral("Qty"), 20).upper());
    k.field(Field::text(QStringLiteral("Text2"), QStringLiteral("Deal No")).upper());
    k.field(Field::check(QStringLiteral("Check1"), QStringLiteral("Replace All")));
    k.button({QStringLiteral("Command2"), QStringLiteral("Update"), {}, [this] { updateDeals(); }});
    k.button(Button::exit(QStringLiteral("Command1"), QStringLiteral("Close")));
    k.exitsWithoutAsking(ui::Holds::Criteria);
    k.build();

    // Exchange and date are set before the first fill because fillDayLists reads both boxes.
    k.setItems(QStringLiteral("Combo1"), m_session.exchanges);
    k.setText(QStringLiteral("Combo1"), m_session.exchange);
    k.setDate(QStringLiteral("Text1"), proposedDate(m_session));
    fillDayLists();
    k.onLeave(QStringLiteral("Text1"), [this] { fillDayLists(); }, ui::FormKit::Leave::Always);
    k.onLeave(QStringLiteral("Combo2"), [this] { fillExpiries(); }, ui::FormKit::Leave::Always);
    k.onLeave(QStringLiteral("Combo3"), [this] { fillPrices(); }, ui::FormKit::Leave::Always);
    // The values put in above are the form's own proposals, so it is marked clean once they are in
    // place.
    k.markClean();
    resize(520, 320);
}

void Dealupd::fillDayLists()
{
    const QDate date = m_kit.date(QStringLiteral("Text1"));
    // Without a valid date the lists stay as they are, and the expiries and prices below them are
    // not refilled either.
    if (!date.isValid())
        return;
    const QString exchange = m_kit.text(QStringLiteral("Combo1"));
    db::Database &db = m_session.db();
    // Both reads run while this pair list is built, before either box is touched, so a failed read
    // leaves the two boxes unchanged.
    for (const auto &list : {qMakePair(QStringLiteral("Combo4"), dealClients(db, exchange, date)),
                             qMakePair(QStringLiteral("Combo2"), dealSymbols(db, exchange, date))}) {
        m_kit.setItems(list.first, list.second);
        // The old choice may not exist on the new day, so it goes along with the old list.
        m_kit.setText(list.first, QString());
    }
    fillExpiries();
}

void Dealupd::fillExpiries()
{
    const QDate date = m_kit.date(QStringLiteral("Text1"));
    const QString symbol = m_kit.text(QStringLiteral("Combo2"));
    // No valid date or no symbol gives an empty list without asking the database.
    m_kit.setItems(QStringLiteral("Combo3"),
                   date.isValid() && !symbol.isEmpty() ? dealExpiries(m_session.db(), m_kit.text(QStringLiteral("Combo1")), date, symbol)
                                                       : QStringList());
    // Cleared before fillPrices runs, which reads this box: prices of the former expiry must not
    // stay on offer under a new symbol.
    m_kit.setText(QStringLiteral("Combo3"), QString());
    fillPrices();
}

void Dealupd::fillPrices()
{
    const QDate date = m_kit.date(QStringLiteral("Text1"));
    // The box holds text, so the expiry is parsed back into a date; text that gives no date leads
    // to an empty price list instead of a read.
    const auto expiry = DateText::parse(m_kit.text(QStringLiteral("Combo3")));
    m_kit.setItems(QStringLiteral("Combo5"),
                   date.isValid() && expiry ? dealPrices(m_session.db(), m_kit.text(QStringLiteral("Combo1")), date,
                                                         m_kit.text(QStringLiteral("Combo2")), *expiry)
                                            : QStringList());
    m_kit.setText(QStringLiteral("Combo5"), QString());
}

void Dealupd::updateDeals()
{
    // Dates, price and quantity go over as typed text; nothing is checked or converted here.
    DealRequest r;
    r.dateText = m_kit.text(QStringLiteral("Text1"));
    r.exchange = m_kit.text(QStringLiteral("Combo1"));
    r.client = m_kit.text(QStringLiteral("Combo4"));
    r.symbol = m_kit.text(QStringLiteral("Combo2"));
    r.expiryText = m_kit.text(QStringLiteral("Combo3"));
    r.priceText = m_kit.text(QStringLiteral("Combo5"));
    r.qtyText = m_kit.text(QStringLiteral("Text3"));
    r.dealNo = m_kit.text(QStringLiteral("Text2"));
    r.replaceAll = m_kit.checked(QStringLiteral("Check1"));
    r.loginUser = m_session.LoginUser;
    // The job holds its own copy of the request and uses the database handed to it, so it reads no
    // widget from another thread. Planning and applying follow each other in the one job, with no
    // question in between.
    const qint64 n = m_kit.runOffThread<qint64>(m_session.db(), QStringLiteral("The deal update was stopped: the trades are as they were."),
                                                [r](db::Database &db, const ui::RunSteps &steps) {
                                                    steps.say(QStringLiteral("updating the deal's trades"));
                                                    return applyDealUpdate(db, planDealUpdate(db, r));
                                                });
    Messages::current().show(dealDone(n), QString(), Messages::Icon::None);
}

} // namespace kovra::trades
