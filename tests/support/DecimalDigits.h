#pragma once

#include "core/Decimal.h"

namespace kovra::test {

// The digits of a decimal from its first to its last that is not 0: a
// binary double holds a decimal of 15 or fewer exactly.
inline int significantDigits(const Decimal &d)
{
    QString digits = d.abs().toString().remove(QLatin1Char('.'));
    while (digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    while (digits.endsWith(QLatin1Char('0')))
        digits.chop(1);
    return int(digits.size());
}

} // namespace kovra::test
