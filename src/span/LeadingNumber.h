#pragma once

#include "core/Decimal.h"

#include <QString>

namespace kovra::span {

// The number a typed cell begins with (blanks before it passed over, a sign
// only in front, one decimal point); a cell that begins with no number gives 0.
Decimal leadingNumber(const QString &text);

} // namespace kovra::span
