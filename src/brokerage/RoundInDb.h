#pragma once

#include "core/Decimal.h"

namespace kovra::brokerage {

// Rounds as the database rounds a decimal number: the value is first written
// with at most 15 significant digits (as a double prints), then rounded half
// away from zero to `digits` places; negative digits round to tens, hundreds.
// Worked out here, with no round trip to the server:
//   2.675 -> 2.68, -2.5 -> -3 (0 places), 1234.5 -> 1230 (-1), 0.125 -> 0.13.
double RoundInDb(double value, int digits);
Decimal RoundInDb(const Decimal &value, int digits);

} // namespace kovra::brokerage
