#pragma once

#include "core/Decimal.h"

#include <QStringView>

namespace kovra::span {

// How the number at the start of a text is written.
enum class NumberText {
    // A typed cell: blanks before it passed over, a sign only in front, one
    // decimal point; reading stops at any other character.
    Typed,
    // A field of an exchange file: blanks anywhere passed over, and an
    // exponent ("1.5E+02") read too; a number past what an amount holds, or
    // an exponent beyond 18 either way, throws std::out_of_range.
    FileField,
};

// The number a text begins with; a text that begins with no number gives 0.
Decimal leadingNumber(QStringView text, NumberText form = NumberText::Typed);

} // namespace kovra::span
