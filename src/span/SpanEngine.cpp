/*
 * Works out the SPAN margin, the exposure margin and the per-lot figures from rows and positions
 * handed in, without database access or state kept between calls. For the SPAN figures, positions
 * are matched to their risk rows and netted before they are valued. spanMargin runs the scan
 * first, because its result can decide whether the calendar spread charge is worked out at all.
 * exposureMargin stands apart: it uses price rows and percentages, not scenario arrays.
 */
#include "span/SpanEngine.h"

#include "core/DateText.h"
#include "core/Refusal.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <map>
#include <tuple>

namespace kovra::span {

namespace spanengine {

// Two invalid dates compare equal in QDate, so without the first test a row with no expiry would
// match a position with none. Under SameMonth the 10th and the 27th of one month match.
bool sameExpiry(const QDate &a, const QDate &b, ExpiryMatch match)
{
    if (!a.isValid() || !b.isValid())
        return false;
    if (match == ExpiryMatch::Exact)
        return a == b;
    return a.year() == b.year() && a.month() == b.month();
}

QString contractOf(const QString &symbol, const QString &exchange)
{
    return symbol + QStringLiteral(" on ") + exchange;
}

// Quantities become lots through the contract master's lot, never a fixed divisor.
Decimal checkedLot(const SpanInput &in)
{
    if (in.lot <= Decimal(0))
        throw Refusal(QStringLiteral("The contract %1 has a lot of 0 in the contract master")
                          .arg(contractOf(in.symbol, in.exchange)));
    return in.lot;
}

const RiskRow *futuresArray(const QList<RiskRow> &risk, const Position &p, ExpiryMatch match)
{
    for (const RiskRow &r : risk)
        if (r.kind == RiskKind::FuturesArray && sameExpiry(r.expiry, p.expiry, match) && r.symbol == p.symbol)
            return &r;
    return nullptr;
}

// An option's series row; one without a price would drop the option from
// the scenarios and from the net option value without a word, so it is refused.
const RiskRow *optionArray(const QList<RiskRow> &risk, const Position &p, ExpiryMatch match)
{
    for (const RiskRow &r : risk) {
        // The size test must stand before at(0), which may not be called on an empty string.
        if (r.kind != RiskKind::OptionArray || !sameExpiry(r.expiry, p.expiry, match) || r.strike != p.strike
            || r.callPut.size() != 1 || r.callPut.at(0) != p.callPut || r.symbol != p.symbol)
            continue;
        if (r.price.isZero())
            throw Refusal(QStringLiteral("The risk parameters give no price for %1").arg(p.describe()));
        return &r;
    }
    return nullptr;
}

// The pointer leads into in.risk and serves the margin functions as a map key, so positions that
// find the same row net against each other. The list must not change while such a map is in use.
const RiskRow *arrayOf(const SpanInput &in, const Position &p)
{
    return p.option ? optionArray(in.risk, p, in.match) : futuresArray(in.risk, p, in.match);
}

// The near group goes by the exact date even under SameMonth. Without a valid near expiry every
// position falls into the other group.
bool inNearGroup(const SpanInput &in, const Position &p)
{
    return in.nearExpiry.isValid() && p.expiry == in.nearExpiry;
}

Decimal shortMinimumRate(const QList<RiskRow> &risk)
{
    for (const RiskRow &r : risk)
        if (r.kind == RiskKind::ShortOptionMinimum)
            return r.spreadValue;
    return Decimal(0);
}

struct SeriesKey {
    QDate expiry;
    Decimal strike;
    QChar callPut;
    bool near;
    // Every field must take part: std::map would merge two series that differ only in a field left
    // out here.
    bool operator<(const SeriesKey &o) const
    {
        return std::tuple(expiry.toJulianDay(), strike, callPut.unicode(), near)
               < std::tuple(o.expiry.toJulianDay(), o.strike, o.callPut.unicode(), o.near);
    }
};

} // namespace spanengine

QString Position::describe() const
{
    QString text = symbol + QLatin1Char(' ') + DateText::format(expiry);
    if (option)
        text += QLatin1Char(' ') + QString(callPut) + QStringLiteral("E ") + strike.toFixed(2);
    else
        text += QStringLiteral(" FUT");
    return text;
}

// Each expiry group is charged on its own and the charges are added, so a gain in one group never
// offsets a loss in the other. A group's charge is the largest of its worst scenario, its short
// option minimum and 0.
ScanRisk scanRisk(const SpanInput &in)
{
    using namespace spanengine;
    ScanRisk result;
    if (in.positions.isEmpty())
        return result;
    const Decimal lot = checkedLot(in);

    // Net units per risk row and expiry group (a contract netted to nothing adds nothing).
    std::map<std::pair<bool, const RiskRow *>, Decimal> legs;
    // Summed in units and divided by the lot only later, so +1000 and -1000 cancel before a
    // division can round.
    for (const Position &p : in.positions)
        if (const RiskRow *row = arrayOf(in, p))
            legs[{inNearGroup(in, p), row}] += p.quantity;

    struct Group {
        std::array<Decimal, 16> scenario{};
        Decimal shortMinimum;
        bool present = false;
    };
    Group groups[2]; // [0] the other expiries, [1] the near expiry
    for (const auto &[key, units] : legs) {
        if (units.isZero())
            continue;
        const Decimal lots = units / lot;
        Group &g = groups[key.first ? 1 : 0];
        g.present = true;
        for (int k = 0; k < 16; ++k)
            g.scenario[k] += lots * key.second->scenario[k];
    }

    // The short option minimum of every net short series, in every group.
    const Decimal rate = shortMinimumRate(in.risk);
    std::map<SeriesKey, Decimal> series;
    for (const Position &p : in.positions)
        if (p.option)
            series[{p.expiry, p.strike, p.callPut, inNearGroup(in, p)}] += p.quantity;
    for (const auto &[key, quantity] : series) {
        // Long series do not lower the minimum. A net of -3000 units with a lot of 1000 and a rate
        // of 50 adds -150, which becomes 150 through abs() below.
        if (quantity >= Decimal(0))
            continue;
        Group &g = groups[key.near ? 1 : 0];
        g.present = true;
        g.shortMinimum += quantity / lot * rate;
    }

    for (int i = 0; i < 2; ++i) {
        const Group &g = groups[i];
        if (!g.present)
            continue;
        const Decimal worst = *std::max_element(g.scenario.begin(), g.scenario.end());
        const Decimal minimum = g.shortMinimum.abs();
        result.charge += std::max({worst, minimum, Decimal(0)});
        // Equal figures leave the flag false, and the near group never sets it. spanMargin reads
        // it to decide on the spread charge.
        if (i == 0)
            result.shortMinimumRules = minimum > worst;
    }
    return result;
}

std::array<Decimal, 16> scenarioTotals(const SpanInput &in)
{
    using namespace spanengine;
    std::array<Decimal, 16> totals{};
    if (in.positions.isEmpty())
        return totals;
    const Decimal lot = checkedLot(in);
    std::map<const RiskRow *, Decimal> legs;
    for (const Position &p : in.positions)
        if (const RiskRow *row = arrayOf(in, p))
            legs[row] += p.quantity / lot;
    for (const auto &[row, lots] : legs)
        if (!lots.isZero())
            for (int k = 0; k < 16; ++k)
                totals[k] += lots * row->scenario[k];
    return totals;
}

Decimal netOptionValue(const SpanInput &in)
{
    using namespace spanengine;
    const bool byContract = in.exchange == QLatin1String("USE");
    std::map<const RiskRow *, Decimal> net;
    for (const Position &p : in.positions)
        if (p.option)
            if (const RiskRow *row = optionArray(in.risk, p, in.match))
                net[row] += p.quantity;
    Decimal value;
    for (const auto &[row, quantity] : net) {
        if (quantity.isZero())
            continue;
        // 3000 units at a price of 0.25 are worth 750, but on USE with a lot of 1000 only 0.75. A
        // net short series counts negative and so raises the total in spanMargin.
        value += (byContract ? quantity / checkedLot(in) : quantity) * row->price;
    }
    return value;
}

Decimal calendarSpreadCharge(const SpanInput &in)
{
    using namespace spanengine;
    QSet<QDate> expiries;
    for (const Position &p : in.positions)
        if (!inNearGroup(in, p))
            expiries.insert(p.expiry);
    // This return comes before the rates are counted, so several rates are refused only when
    // positions outside the near group span two or more expiries.
    if (expiries.size() <= 1)
        return Decimal(0);

    const RiskRow *rate = nullptr;
    int rates = 0;
    for (const RiskRow &r : in.risk)
        if (r.kind == RiskKind::SpreadRate && !r.spreadValue.isZero()) {
            rate = rate ? rate : &r;
            ++rates;
        }
    if (rates > 1)
        throw Refusal(QStringLiteral("The risk parameters hold %1 calendar spread rates for %2")
                          .arg(rates)
                          .arg(contractOf(in.symbol, in.exchange)));
    if (!rate)
        return Decimal(0);
    const Decimal lot = checkedLot(in);

    // Delta-weighted lots per risk row, then per expiry.
    std::map<const RiskRow *, Decimal> legs;
    for (const Position &p : in.positions)
        if (!inNearGroup(in, p))
            if (const RiskRow *row = arrayOf(in, p))
                legs[row] += p.quantity;
    std::map<QDate, Decimal> perExpiry;
    // Keyed by the row's expiry, not the position's, so under SameMonth different dates of one
    // month that find the same row share an entry. 2000 units with a lot of 1000 and a delta of
    // 0.5 weigh 1 lot.
    for (const auto &[row, units] : legs)
        if (!units.isZero())
            perExpiry[row->expiry] += units / lot * row->delta;
    Decimal shortTotal, longTotal;
    for (const auto &[expiry, lots] : perExpiry) {
        if (lots < Decimal(0))
            shortTotal += lots.abs();
        else
            longTotal += lots;
    }
    // 3 lots long in one expiry and 2 short in another match 2 lots; at a rate of 400 the charge
    // is 800. It is rounded to a whole number, halves away from zero.
    return (rate->spreadValue * std::min(shortTotal, longTotal)).roundHalfAway(0);
}

SpanMargin spanMargin(const SpanInput &in, bool addSpreadAlways)
{
    SpanMargin m;
    m.scan = scanRisk(in);
    m.netOptionValue = netOptionValue(in);
    if (addSpreadAlways || !m.scan.shortMinimumRules)
        m.spreadCharge = calendarSpreadCharge(in);
    // Not raised to 0: long options alone may leave a negative figure.
    m.total = (m.scan.charge - m.netOptionValue + m.spreadCharge).roundHalfEven(2);
    return m;
}

namespace spanengine {

const RiskRow *futuresPrice(const ExposureInput &in, const QDate &expiry)
{
    for (const RiskRow &r : in.risk)
        if (r.kind == RiskKind::FuturesPrice && r.symbol == in.symbol && !r.price.isZero()
            && sameExpiry(r.expiry, expiry, in.match))
            return &r;
    return nullptr;
}

bool ownRateSymbol(const QString &symbol)
{
    return symbol == QLatin1String("10YGS7") || symbol == QLatin1String("91DTB") || symbol == QLatin1String("840GS2024");
}

} // namespace spanengine

// Futures are charged in two passes: months of opposite sign are first paired at the pair rate,
// then what is left is charged at the full futures rate. Only the final sum with the options is
// rounded to two places.
Decimal exposureMargin(const ExposureInput &in)
{
    using namespace spanengine;
    // Six slots of whole quantities (halves to the even number), nearest
    // expiry first; further expiries take no part.
    constexpr size_t kSlots = 6;
    struct Slot {
        QDate expiry;
        Decimal units;    // net units, to tell a closed expiry
        Decimal quantity; // units times the multiplier
    };
    // The map is ordered by date, which puts the nearest expiry first, and a closed expiry uses up
    // no slot. Rounding follows the summing: 250 units at 0.01 make 2.5 and become 2, while 350
    // make 3.5 and become 4.
    const auto slotsOf = [](const std::map<QDate, Slot> &byExpiry) {
        std::vector<Slot> slots;
        for (const auto &[expiry, slot] : byExpiry)
            if (!slot.units.isZero() && slots.size() < kSlots)
                slots.push_back({slot.expiry, slot.units, slot.quantity.roundHalfEven(0)});
        return slots;
    };
    // A month without a futures price is charged nothing.
    const auto priceOf = [&](const QDate &expiry) {
        const RiskRow *r = futuresPrice(in, expiry);
        return r ? r->price : Decimal();
    };

    std::map<QDate, Slot> futuresByExpiry;
    for (const Position &p : in.positions)
        if (!p.option) {
            Slot &s = futuresByExpiry[p.expiry];
            s.expiry = p.expiry;
            s.units += p.quantity;
            s.quantity += p.quantity * p.multiplier;
        }
    std::vector<Slot> slots = slotsOf(futuresByExpiry);

    Decimal pairRate = in.futuresRate;
    Decimal pairDivisor(300);
    // MCX is tested first, so the symbols of ownRateSymbol keep the ordinary rate there. A futures
    // rate of 1.5 charges pairs 0.5 percent (1.5 / 300), or 0.6 percent on MCX (1.5 / 250).
    if (in.exchange == QLatin1String("MCX")) {
        pairDivisor = Decimal(250);
    } else if (ownRateSymbol(in.symbol)) {
        pairRate = Decimal::fromString(u"0.01");
        pairDivisor = Decimal(100);
    }

    Decimal futures;
    // Slot 0 is left out of the pairing only; the loop after it still charges that slot in full.
    const size_t first = in.nearExpiryGiven ? 1 : 0;
    for (size_t i = first; i < slots.size(); ++i)
        for (size_t j = i + 1; j < slots.size(); ++j) {
            // References, so each match reduces the slots for the pairs that follow. With 5, -3
            // and -4 the first pair matches 3 and leaves 2; the next matches 2 and leaves -2 for
            // the full rate.
            Decimal &near = slots[i].quantity;
            Decimal &far = slots[j].quantity;
            if (near.sign() * far.sign() >= 0)
                continue;
            const Decimal matched = std::min(near.abs(), far.abs());
            // Netted whether or not the far month has a price to charge it at.
            futures += matched * pairRate * priceOf(slots[j].expiry) / pairDivisor;
            near -= Decimal(near.sign()) * matched;
            far -= Decimal(far.sign()) * matched;
        }
    for (const Slot &s : slots)
        if (!s.quantity.isZero())
            futures += s.quantity.abs() * in.futuresRate * priceOf(s.expiry) / Decimal(100);

    // Short options: every net short series, summed per expiry, never offset between expiries.
    std::map<SeriesKey, std::pair<Decimal, Decimal>> series; // units, quantity
    for (const Position &p : in.positions)
        if (p.option) {
            auto &s = series[{p.expiry, p.strike, p.callPut, false}];
            s.first += p.quantity;
            s.second += p.quantity * p.multiplier;
        }
    std::map<QDate, Slot> shortByExpiry;
    // Long series are dropped here, not set against the shorts, so a long call does not lower the
    // charge of a short call at another strike.
    for (const auto &[key, s] : series)
        if (s.first < Decimal(0)) {
            Slot &slot = shortByExpiry[key.expiry];
            slot.expiry = key.expiry;
            slot.units += s.first;
            slot.quantity += s.second;
        }
    Decimal shortQuantity;
    for (const Slot &s : slotsOf(shortByExpiry))
        shortQuantity += s.quantity.abs();
    Decimal options;
    if (!shortQuantity.isZero()) {
        // No underlying price: no options exposure.
        for (const RiskRow &r : in.risk)
            if (r.kind == RiskKind::UnderlyingPrice && r.symbol == in.symbol && !r.price.isZero()) {
                // 5000 short at an underlying price of 80 and a rate of 1.5 give 6000.
                options = r.price * in.optionsRate * shortQuantity / Decimal(100);
                break;
            }
    }
    return (futures + options).roundHalfEven(2);
}

// The multiplier enters the exposure only, and the worst scenario is not raised to 0. With a worst
// scenario of 2000, price 80, lot quantity 1000, 1 percent and multiplier 1, the value is 80000,
// the span 2.5 percent, the exposure 800, the total 2800 and the figure per unit 2.8.
PerLot marginPerLot(const std::array<Decimal, 16> &scenario, const Decimal &price, const Decimal &lotQuantity,
                    const Decimal &exposurePercent, const Decimal &multiplier)
{
    PerLot r;
    r.span = *std::max_element(scenario.begin(), scenario.end());
    const Decimal value = price * lotQuantity;
    if (!value.isZero())
        r.spanPercent = (r.span / value * Decimal(100)).roundHalfEven(2);
    r.exposure = (exposurePercent * price * lotQuantity * multiplier / Decimal(100)).roundHalfEven(2);
    r.exposurePercent = exposurePercent;
    r.totalPercent = r.spanPercent.value_or(Decimal(0)) + exposurePercent;
    r.total = r.span + r.exposure;
    if (!lotQuantity.isZero())
        r.perUnit = r.total / lotQuantity;
    return r;
}

} // namespace kovra::span
