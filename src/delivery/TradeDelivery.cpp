/*
 * Checks a grid of delivery trades, works out the rate of each and stores them in DELTRADE.
 * Planning goes over the grid twice, first for the form of the entries and then against the party
 * and contract masters, and throws at the first fault, so a plan exists only when all its rows
 * passed. Saving trusts the plan and bulk loads it in one transaction.
 */
#include "delivery/TradeDelivery.h"

#include "core/Counted.h"
#include "core/DateText.h"
#include "core/Refusal.h"
#include "db/BulkLoad.h"
#include "db/Database.h"
#include "delivery/DeliveryBooks.h"

namespace kovra::delivery {

namespace tradedelivery_detail {

// Being noreturn matters to the callers: after a failed test they go on to dereference the parsed
// value without an else branch.
[[noreturn]] void refuseRow(const QString &text)
{
    throw Refusal(text, QStringLiteral("Grid1"), QStringLiteral("Validate"));
}

// The grid's checks of one row, in its order.
void checkRow(const TradeDeliveryLine &l, int row)
{
    // The first failing test ends the check, so the order of these tests decides which message the
    // operator sees.
    if (l.party.trimmed().isEmpty())
        refuseRow(QStringLiteral("Party code Missing in Row: %1").arg(row));
    if (l.isin.trimmed().isEmpty())
        refuseRow(QStringLiteral("IsIn Code is Missing!"));
    if (l.isin.trimmed().size() != 12)
        refuseRow(QStringLiteral("IsIn Code must be of 12 characters"));
    if (l.contract.trimmed().isEmpty())
        refuseRow(QStringLiteral("Contract Name missing"));
    // Tests for presence alone; that the multiplier is a number is checked later, in
    // planTradeDeliveries.
    if (l.multiplierText.trimmed().isEmpty())
        refuseRow(QStringLiteral("Multiplier can not blank"));
    if (l.qtyText.trimmed().isEmpty())
        refuseRow(QStringLiteral("Qty can not blank"));
    if (!Decimal::parse(l.qtyText.trimmed()))
        refuseRow(QStringLiteral("Quantity must be numeric"));
    if (l.amountText.trimmed().isEmpty())
        refuseRow(QStringLiteral("Amount is Missing!"));
    if (!Decimal::parse(l.amountText.trimmed()))
        refuseRow(QStringLiteral("Amount must be numeric"));
    if (l.validity.trimmed().isEmpty())
        refuseRow(QStringLiteral("Validity is Missing!"));
    if (l.type.trimmed().isEmpty())
        refuseRow(QStringLiteral("Type is Missing!"));
}

} // namespace tradedelivery_detail
using namespace tradedelivery_detail;

// Neither the quantity nor the multiplier may be 0; the planning refuses such rows before it calls
// this. An amount of 100000 for a quantity of 3 and a multiplier of 10 gives 3333.333333.
Decimal tradeDeliveryRate(const Decimal &amount, const Decimal &qty, const Decimal &multiplier)
{
    return (amount / qty / multiplier).roundHalfAway(6);
}

// Tells two cases apart: no result when the name is unknown, and a contract without a multiplier
// when the master has none. If several exchanges list the name, the first by exchange is taken.
std::optional<CommodityContract> commodityContract(db::Database &db, const QString &name)
{
    auto q = db.query(QStringLiteral("SELECT EXPIRYDATE, COMULTIPLIER FROM {COCONTRACTS} WHERE CONTNAME = ? ORDER BY EXCHANGE"), {name.trimmed()});
    if (!q.next())
        return std::nullopt;
    return CommodityContract{q.date(0), q.isNull(1) ? std::nullopt : std::optional(q.decimal(1))};
}

TradeDeliveryPlan planTradeDeliveries(db::Database &db, const QList<TradeDeliveryLine> &lines, const QString &loginUser,
                                      const QString &machine)
{
    TradeDeliveryPlan p;
    p.loginUser = loginUser;
    p.machine = machine;
    // The whole grid passes this stage before the first lookup, so a blank quantity in row 5 is
    // reported ahead of an unknown party in row 1.
    for (int i = 0; i < lines.size(); ++i)
        checkRow(lines[i], i + 1);
    for (int i = 0; i < lines.size(); ++i) {
        PlannedTradeDelivery r;
        r.line = lines[i];
        const int row = i + 1;
        r.line.party = r.line.party.trimmed();
        r.line.contract = r.line.contract.trimmed();
        if (!db.exists(QStringLiteral("SELECT 1 FROM {CUPARTYMST} WHERE PAR_CODE = ?"), {r.line.party}))
            refuseRow(QStringLiteral("Party doesn't exist (row %1: %2)").arg(row).arg(r.line.party));
        // Sorted by exchange like commodityContract, so both settle on the same exchange when a
        // name is listed more than once. A contract whose symbol is blank is refused just as a
        // missing one is.
        r.symbol = db.scalar(QStringLiteral("SELECT SYMBOL FROM {COCONTRACTS} WHERE CONTNAME = ? ORDER BY EXCHANGE"), {r.line.contract})
                       .toString()
                       .trimmed();
        if (r.symbol.isEmpty())
            refuseRow(QStringLiteral("Row %1: the contract %2 is not in the commodity contract master").arg(row).arg(r.line.contract));
        // The expiry is optional: left blank, r.expiry stays an invalid date, which the saving
        // stores as NULL.
        if (!r.line.expiryText.trimmed().isEmpty()) {
            const auto d = DateText::parse(r.line.expiryText.trimmed());
            if (!d)
                refuseRow(QStringLiteral("Row %1: the Expiry Date %2 is not a date").arg(row).arg(r.line.expiryText.trimmed()));
            r.expiry = *d;
        }
        const auto multiplier = Decimal::parse(r.line.multiplierText.trimmed());
        if (!multiplier)
            refuseRow(QStringLiteral("Row %1: the Multiplier must be numeric").arg(row));
        r.multiplier = *multiplier;
        // Dereferenced without a test because checkRow has already parsed the same trimmed texts;
        // loosening its checks would break these two lines.
        r.qty = *Decimal::parse(r.line.qtyText.trimmed());
        r.amount = *Decimal::parse(r.line.amountText.trimmed());
        // The rate divides by both: neither may be 0.
        if (r.qty.isZero() || r.multiplier.isZero())
            refuseRow(QStringLiteral("Row %1: the rate cannot be worked out with a %2 of 0")
                          .arg(row)
                          .arg(r.qty.isZero() ? QStringLiteral("quantity") : QStringLiteral("multiplier")));
        r.rate = tradeDeliveryRate(r.amount, r.qty, r.multiplier);
        p.rows << r;
    }
    return p;
}

int saveTradeDeliveries(db::Database &db, const TradeDeliveryPlan &p)
{
    const Stamp st = stampOf(db, p.loginUser, p.machine);
    db::Transaction t(db);
    // The values below are handed over in the order of this column list, with no names attached,
    // so a change to one must be made in the other.
    db::BulkLoad load(db, QStringLiteral("DELTRADE"),
                      {"PARTY_CD", "CONTNAME", "ISIN", "EXPIRYDATE", "QTY", "RATE", "AMT", "MULTIPLIER", "VALIDITY", "TYPE", "SYMBOL", "USERID",
                       "CHNGDATE", "CHNGTIME", "MACHINEIP"});
    int line = 0;
    for (const PlannedTradeDelivery &r : p.rows) {
        load.beginRow(++line);
        load.text(r.line.party);
        load.text(r.line.contract);
        load.text(r.line.isin.trimmed());
        // A missing expiry still has to fill its place with a null, or the values after it would
        // move into the wrong columns.
        if (r.expiry.isValid())
            load.date(r.expiry);
        else
            load.null();
        load.number(r.qty);
        load.number(r.rate);
        load.number(r.amount);
        load.number(r.multiplier);
        load.text(r.line.validity.trimmed());
        load.text(r.line.type.trimmed());
        load.text(r.symbol);
        load.text(st.user);
        load.date(st.date);
        load.text(st.time);
        load.text(st.machine);
    }
    // The load is finished before the commit, so its rows belong to this transaction and the count
    // returned is the loader's own.
    const int rows = int(load.finish());
    t.commit();
    return rows;
}

QString tradeDeliveriesSaved(int rows)
{
    return QStringLiteral("Trade successfully delivered\n%1 saved.").arg(counted(rows, QStringLiteral("delivery trade")));
}

} // namespace kovra::delivery
