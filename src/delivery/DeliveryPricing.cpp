/*
 * Prices a delivery: goods value, brokerage, service tax and the client's net. priceDelivery runs
 * the chain, in which the brokerage comes from the slab found by preference, the service tax is
 * worked out on that brokerage, and netAmount adds everything up with signs. Those signs depend on
 * whether goods are received or delivered and on the client's methods for the exchange. netAmount
 * touches no database, so it can be run again on changed amounts or sides. The per-unit brokerage
 * of the MCX entry stands apart and reads its slabs directly.
 */
#include "delivery/DeliveryPricing.h"

#include "brokerage/SlabResolver.h"
#include "charges/TaxMasters.h"

namespace kovra::delivery {

namespace deliverypricing_detail {

const QString kCommon = QStringLiteral("COMMON");

bool chargeMethod(const QString &m) { return m.isEmpty() || m == QLatin1String("Charge"); }

// +1 when a premium or sales tax of this side raises the net, -1 when it lowers it.
int itemSign(bool received, Side side) { return (side == Side::Cr) == received ? 1 : -1; }

// The slab steps in their order of preference.
const QList<brokerage::SlabStep> &deliverySteps()
{
    using S = brokerage::SlabStep;
    // The lambda keeps the pointer and not a copy of the text, so each basis has to be a string
    // literal or live as long as the static list.
    static const auto basis = [](const char *b) {
        return [b](const brokerage::Slab &s) { return s.basis == QLatin1String(b); };
    };
    static const QList<S> steps = {
        {S::Owner::Client, S::Symbol::Trade, S::Instrument::Any, basis("Unit")},
        {S::Owner::Client, S::Symbol::Trade, S::Instrument::Any, basis("Value")},
        {S::Owner::Client, S::Symbol::Blank, S::Instrument::Any, basis("Value")},
        {S::Owner::Common, S::Symbol::Trade, S::Instrument::Any, basis("Value")},
        {S::Owner::Common, S::Symbol::Blank, S::Instrument::Any, basis("Value")},
    };
    return steps;
}

} // namespace deliverypricing_detail
using namespace deliverypricing_detail;

std::optional<Side> sideOf(const QString &text)
{
    if (text == QLatin1String("Dr"))
        return Side::Dr;
    if (text == QLatin1String("Cr"))
        return Side::Cr;
    return std::nullopt;
}

QString sideText(Side side) { return side == Side::Dr ? QStringLiteral("Dr") : QStringLiteral("Cr"); }

std::optional<ContractFacts> findContract(db::Database &db, const QString &exchange, const QString &contractName)
{
    // Where several contracts share the name, the one that expires first is taken.
    auto q = db.query(QStringLiteral("SELECT SYMBOL, INSTRUMENT_TYPE, COMULTIPLIER, MKTLOT FROM {COCONTRACTS} "
                                     "WHERE CONTNAME = ? AND EXCHANGE = ? ORDER BY EXPIRYDATE, SYMBOL"),
                      {contractName, exchange});
    if (!q.next())
        return std::nullopt;
    ContractFacts c;
    c.name = contractName;
    c.symbol = q.text(0).trimmed();
    c.instrumentType = q.text(1);
    c.multiplier = q.decimal(2);
    c.marketLot = q.isNull(3) ? Decimal(1) : q.decimal(3);
    return c;
}

Decimal deliveryValue(const Decimal &qty, const Decimal &price, const Decimal &multiplier)
{
    return (qty * price * multiplier).roundHalfAway(2);
}

namespace deliverypricing_detail {

// The slab of the client's delivery on the date, by the steps' order.
std::optional<brokerage::Slab> findSlab(db::Database &db, const QString &client, const QDate &date, const QString &exchange,
                                        const QString &symbol, const QString &instrument)
{
    if (!date.isValid())
        return std::nullopt;
    // The resolver lives only in this function, so the slab it points to is returned as a copy.
    const brokerage::SlabResolver slabs(db, exchange, QStringLiteral("DL"), client.isEmpty() ? QStringList{QString()} : QStringList{client});
    // With a client but no symbol, only the client's and the COMMON all-symbol steps remain; with
    // neither, only the last step does.
    QList<brokerage::SlabStep> steps;
    for (const auto &step : deliverySteps()) {
        // An empty client or symbol answers no step that asks for it.
        if ((step.owner == brokerage::SlabStep::Owner::Client && client.isEmpty())
            || (step.symbol == brokerage::SlabStep::Symbol::Trade && symbol.isEmpty()))
            continue;
        steps << step;
    }
    const brokerage::Slab *slab = slabs.resolve(steps, client, date, symbol, instrument);
    if (!slab)
        return std::nullopt;
    return *slab;
}

} // namespace deliverypricing_detail

DeliveryBrokerage deliverySlab(db::Database &db, const QString &client, const QDate &date, const QString &exchange,
                               const QString &symbol)
{
    DeliveryBrokerage out;
    // Needs no quantity or price, so it can name a slab where deliveryBrokerage, given a zero
    // price, returns an empty basis.
    if (const auto slab = findSlab(db, client, date, exchange, symbol, QString())) {
        out.basis = slab->basis;
        out.owner = slab->owner;
        out.rate = slab->fixedBrok.value_or(Decimal());
    }
    return out;
}

DeliveryBrokerage deliveryBrokerage(db::Database &db, const QString &client, const QDate &date, const QString &exchange,
                                    const ContractFacts &contract, const Decimal &qty, const Decimal &price)
{
    DeliveryBrokerage out;
    // A zero lot would be divided by in the Unit case. A lot that is null in the contract was
    // already read as 1 by findContract, so only a stored zero stops here, and it does so for
    // Value slabs too.
    if (qty.isZero() || price.isZero() || contract.marketLot.isZero() || !date.isValid())
        return out;
    const auto slab = findSlab(db, client, date, exchange, contract.symbol, contract.instrumentType);
    if (!slab)
        return out;
    const Decimal fixed = slab->fixedBrok.value_or(Decimal());
    out.basis = slab->basis;
    out.owner = slab->owner;
    out.rate = fixed;
    // Neither the price, the multiplier nor FIXMIN enters here, and part lots count in proportion:
    // 250 units in lots of 100 at 20 a lot give 2.5 x 20 = 50.00.
    if (slab->basis == QLatin1String("Unit")) {
        out.amount = (qty / contract.marketLot * fixed).roundHalfAway(2);
        return out;
    }
    // FIXMIN is a floor on the rate per unit, before quantity and multiplier: a price of 2000 at
    // 0.05 percent gives 1.00, a FIXMIN of 1.50 lifts it to 1.50, and 10 units with multiplier 1
    // then cost 15.00.
    Decimal rate = price * fixed / Decimal(100);
    if (slab->fixMin && rate < *slab->fixMin)
        rate = *slab->fixMin;
    out.amount = (qty * rate * contract.multiplier).roundHalfAway(2);
    return out;
}

Decimal perUnitDeliveryBrokerage(const Decimal &fixedBrok, const std::optional<Decimal> &fixMin, const Decimal &price)
{
    // FIXEDBROK is a plain factor here, not a percentage as in deliveryBrokerage: 0.02 x 500 = 10,
    // and a FIXMIN of 12 would make it 12. The result is not rounded.
    const Decimal b = fixedBrok * price;
    return fixMin && !(b > *fixMin) ? *fixMin : b;
}

Decimal mcxDeliveryBrokerage(db::Database &db, const QString &client, const QString &exchange, const Decimal &price)
{
    // The client's own delivery slab, else the exchange's default one; the
    // latest entered of several.
    for (const auto &[sql, binds] :
         {std::pair{QStringLiteral("SELECT FIXEDBROK, FIXMIN FROM {CUBROKSLAB} WHERE SLB_CLIENTCD = ? AND EXCHANGE = ? AND SLB_BROKTYPE = 'DL' "
                                   "ORDER BY SLB_ID DESC"),
                    QVariantList{client.trimmed(), exchange}},
          std::pair{QStringLiteral("SELECT FIXEDBROK, FIXMIN FROM {CUBROKSLAB} WHERE SLB_CLIENTCD = 'ZZZZZZ' AND EXCHANGE = ? ORDER BY SLB_ID DESC"),
                    QVariantList{exchange}}}) {
        // The default slab is queried only when the client has none, and the first row read is the
        // one with the highest SLB_ID.
        auto q = db.query(sql, binds);
        if (q.next())
            return perUnitDeliveryBrokerage(q.decimal(0), q.isNull(1) ? std::nullopt : std::optional(q.decimal(1)), price);
    }
    return {};
}

ClientMethods clientMethods(db::Database &db, const QString &client, const QString &exchange)
{
    ClientMethods m;
    auto q = db.query(QStringLiteral("SELECT BROKERAGEMETHOD, STAXMETHOD FROM {CUPARTYMST_FIXES} WHERE PARTY_CD = ? AND EXCHANGE = ?"),
                      {client, exchange});
    if (q.next()) {
        m.hasRow = true;
        m.brokerage = q.text(0);
        m.serviceTax = q.text(1);
    }
    return m;
}

Decimal deliveryServiceTax(db::Database &db, const QDate &date, const QString &exchange, const ClientMethods &methods,
                           const Decimal &brokerage)
{
    if (!methods.hasRow || !(methods.serviceTax == QLatin1String("Charge") || methods.serviceTax == QLatin1String("Pay")))
        return {};
    // The rate is a percentage: brokerage of 200.00 at 10 percent gives 20.00.
    return (brokerage * charges::GetStaxPer(db, date, exchange) / Decimal(100)).roundHalfAway(2);
}

NetResult netAmount(const NetInput &in)
{
    NetResult r;
    r.serviceTaxSide = in.serviceTaxSide;
    r.brokerageSide = in.brokerageSide;

    // The service tax and its side, by the client's method.
    if (in.serviceTaxApplied && in.methods.hasRow) {
        // Charge makes the tax cost the client: taken off what he gets for goods received, added
        // to what he owes for goods delivered. Pay turns this round, and any other method keeps
        // the side passed in. Without a settings row the tax stays unset, its sign stays 0 and it
        // leaves the net alone.
        const QString &m = in.methods.serviceTax;
        if (chargeMethod(m))
            r.serviceTaxSide = in.received ? Side::Dr : Side::Cr;
        else if (m == QLatin1String("Pay"))
            r.serviceTaxSide = in.received ? Side::Cr : Side::Dr;
        r.serviceTax = in.serviceTax;
    }

    // A Cr item adds to goods received and a Dr item to goods delivered: a value of 1000 with a
    // premium of 50 comes to 1050 in both cases, and to 950 with the opposite side.
    r.premiumSign = itemSign(in.received, in.premiumSide);
    r.salesTaxSign = itemSign(in.received, in.salesTaxSide);
    Decimal net = in.value + in.premium * Decimal(r.premiumSign) + in.salesTax * Decimal(r.salesTaxSign);

    // The brokerage enters only for a client with settings of the exchange.
    if (in.methods.hasRow) {
        const bool charged = chargeMethod(in.methods.brokerage);
        // Charged brokerage of 10 on 1000 nets 990 for goods received and 1010 for goods
        // delivered. Any method other than Charge or blank reverses the two. The side is derived
        // from the sign, so the brokerageSide passed in survives only without a settings row.
        r.brokerageSign = charged == in.received ? -1 : 1;
        r.brokerageSide = r.brokerageSign < 0 ? Side::Dr : Side::Cr;
        net += in.brokerage * Decimal(r.brokerageSign);
    }
    if (r.serviceTax) {
        r.serviceTaxSign = r.serviceTaxSide == Side::Dr ? -1 : 1;
        net += *r.serviceTax * Decimal(r.serviceTaxSign);
    }
    // Rounded once, after all the signed amounts are in. A half goes to the even digit here,
    // unlike in the amounts above: 100.125 becomes 100.12.
    r.net = net.roundHalfEven(2);
    return r;
}

DeliveryPrice priceDelivery(db::Database &db, const DeliveryTerms &t)
{
    DeliveryPrice p;
    p.value = deliveryValue(t.qty, t.price, t.contract.multiplier);
    // The brokerage must be known before the service tax, which is a percentage of its rounded
    // amount.
    p.brokerage = deliveryBrokerage(db, t.client, t.date, t.exchange, t.contract, t.qty, t.price);
    p.methods = clientMethods(db, t.client, t.exchange);
    NetInput in;
    in.received = t.received;
    in.value = p.value;
    in.premium = t.premium;
    in.salesTax = t.salesTax;
    in.brokerage = p.brokerage.amount;
    in.premiumSide = t.premiumSide;
    in.salesTaxSide = t.salesTaxSide;
    in.serviceTaxApplied = t.serviceTaxApplied;
    const QString &m = p.methods.serviceTax;
    const bool computed = m.isEmpty() || m == QLatin1String("Charge") || m == QLatin1String("Pay");
    // The typed tax is used only where the method holds something other than Charge or Pay;
    // otherwise it is ignored in favour of the computed one.
    if (t.serviceTaxApplied)
        in.serviceTax = computed ? deliveryServiceTax(db, t.date, t.exchange, p.methods, in.brokerage) : t.typedServiceTax;
    in.serviceTaxSide = t.serviceTaxSide;
    in.brokerageSide = t.brokerageSide;
    in.methods = p.methods;
    p.net = netAmount(in);
    return p;
}

PresetSides presetSides(bool received)
{
    // Values follow the field order of PresetSides. In both presets the premium and sales tax
    // sides are the ones that raise the net in netAmount.
    if (received)
        return {Side::Cr, Side::Cr, Side::Dr, Side::Dr, Side::Cr};
    return {Side::Dr, Side::Dr, Side::Dr, Side::Dr, Side::Dr};
}

} // namespace kovra::delivery
