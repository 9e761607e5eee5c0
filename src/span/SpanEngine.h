#pragma once

#include "core/Decimal.h"

#include <QDate>
#include <QList>
#include <QString>

#include <array>

namespace kovra::span {

// What one row of an exchange's risk parameters is.
enum class RiskKind {
    FuturesPrice,       // settlement price of a future
    FuturesArray,       // the sixteen scenario values of one future
    OptionArray,        // scenario values, price and delta of one option series
    UnderlyingPrice,    // price (and scenario values) of the underlying
    ShortOptionMinimum, // minimum charge per short option lot
    SpreadRate,         // calendar spread charge per matched lot
};

struct RiskRow {
    RiskKind kind = RiskKind::FuturesPrice;
    QString exchange;
    QString symbol;
    QDate expiry;           // futures and options only
    Decimal price;
    std::array<Decimal, 16> scenario{};
    Decimal spreadValue;    // short option minimum or spread rate
    Decimal delta;
    Decimal strike;
    QString callPut;        // "C" or "P" for options
    bool firstOption = false; // the first option row of its portfolio (stored as "C")
};

// One net position of a symbol: a future or an option series, the quantity
// in currency units (long positive). The multiplier turns units into the
// quantity the exposure margin is charged on (0.01 for yen contracts).
struct Position {
    bool option = false;
    QString symbol;
    QDate expiry;
    Decimal strike;
    QChar callPut = QLatin1Char('F'); // 'C', 'P', or 'F' for futures
    Decimal quantity;
    Decimal multiplier = Decimal(1);
    QString describe() const;
};

// How a position's expiry finds its risk row: by the exact date (positions
// taken from trades) or by calendar month (positions typed into the margin
// calculator, whose dates need not be the exchange's).
enum class ExpiryMatch { Exact, SameMonth };

// The risk parameters of one exchange and symbol, and the facts the margin
// needs beside them. The lot turns units into the lots the scenario values
// are given for: it comes from the contract master.
struct SpanInput {
    QString exchange;
    QString symbol;
    Decimal lot;
    QDate nearExpiry;       // positions of this expiry form a portfolio of their own
    ExpiryMatch match = ExpiryMatch::Exact;
    QList<RiskRow> risk;    // the symbol's rows of the exchange's risk set
    QList<Position> positions;
};

struct ScanRisk {
    Decimal charge;         // over every expiry group, never below 0
    // In the group of the other expiries the short option minimum was above
    // the worst scenario loss.
    bool shortMinimumRules = false;
};

struct SpanMargin {
    ScanRisk scan;
    Decimal netOptionValue;
    Decimal spreadCharge;
    Decimal total;          // scan - net option value + spread charge; may be below 0
};

// The SPAN arithmetic. Every function refuses (Refusal) a lot of 0, an
// option whose risk row has no price, and a symbol with several spread rates.
ScanRisk scanRisk(const SpanInput &in);
// The sixteen scenario totals of all the positions as one portfolio (no
// expiry set apart, no short option minimum).
std::array<Decimal, 16> scenarioTotals(const SpanInput &in);
Decimal netOptionValue(const SpanInput &in);
Decimal calendarSpreadCharge(const SpanInput &in);
// The whole: scan risk less net option value plus the spread charge; the
// client-wise run leaves the spread charge out where the short option
// minimum ruled the other expiries (addSpreadAlways false).
SpanMargin spanMargin(const SpanInput &in, bool addSpreadAlways);

// Exposure margin of one symbol: futures value at the futures percentage,
// calendar pairs of futures at a third of it (MCX: 100/250) on the far
// month's price, short options on the underlying price at the options'
// percentage. The quantities of an expiry (units times the multiplier) are
// whole numbers, halves to the even one; the six nearest expiries count. A
// month or underlying without a price adds nothing. Rounded half-even to
// two places.
struct ExposureInput {
    QString exchange;
    QString symbol;
    Decimal futuresRate;    // percent
    Decimal optionsRate;    // percent
    bool nearExpiryGiven = false; // the nearest futures expiry takes no part in pairing
    ExpiryMatch match = ExpiryMatch::Exact;
    QList<RiskRow> risk;
    QList<Position> positions;
};
Decimal exposureMargin(const ExposureInput &in);

// One lot of a future: its scan risk (the worst scenario of the array) and
// exposure, as percentages of the lot's value.
struct PerLot {
    Decimal span;
    std::optional<Decimal> spanPercent;  // none when the lot's value is 0
    Decimal exposure;
    Decimal exposurePercent;
    Decimal totalPercent;
    Decimal total;
    std::optional<Decimal> perUnit;      // none when the lot quantity is 0
};
PerLot marginPerLot(const std::array<Decimal, 16> &scenario, const Decimal &price, const Decimal &lotQuantity,
                    const Decimal &exposurePercent, const Decimal &multiplier);

} // namespace kovra::span
