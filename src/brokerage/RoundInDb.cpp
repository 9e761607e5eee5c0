#include "brokerage/RoundInDb.h"

#include "brokerage/BrokerageBasics.h"

#include <cmath>
#include <stdexcept>

namespace kovra::brokerage {

// The double as the decimal it stands for.
double RoundInDb(double value, int digits) { return Decimal::fromDouble(value).roundHalfAway(digits).toDouble(); }

Decimal RoundInDb(const Decimal &value, int digits)
{
    if (value.isZero())
        return value;
    // Exact decimals of 15 significant digits or fewer print as they are;
    // longer ones are cut to 15 significant digits first, as a double would be.
    const Decimal magnitude = value.abs();
    // exponent: 10^exponent <= magnitude < 10^(exponent + 1)
    int exponent = 0;
    Decimal p(1);
    if (magnitude >= p) {
        // 10^20 is the highest power of ten a Decimal holds.
        static const Decimal highest = Decimal::fromString(u"100000000000000000000");
        while (p < highest && p * Decimal(10) <= magnitude) {
            p *= Decimal(10);
            ++exponent;
        }
    } else {
        while (p > magnitude) {
            p /= Decimal(10);
            --exponent;
        }
    }
    const int significantPlaces = 14 - exponent;
    return value.roundHalfAway(significantPlaces).roundHalfAway(digits);
}

} // namespace kovra::brokerage
