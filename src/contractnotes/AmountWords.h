#pragma once

#include "core/Decimal.h"

#include <QString>

namespace kovra::contractnotes {

// The amount in words of every contract note, in the Indian grouping (arab,
// crore, lakh, thousand, hundred) with the paise, in capitals, ending in
// "ONLY": 1234.5 gives "ONE THOUSAND TWO HUNDRED THIRTY FOUR AND FIFTY PAISA
// ONLY". The sign is ignored (notes word the absolute amount); the paise are
// the amount rounded half away from zero to two places, as the note prints it.
// Words are parted by single blanks, with none at either end.
QString AmountInWords(const Decimal &amount);

// The words of a whole number from 0 to 99 ("" for 0, "Ninety Seven").
QString AmountWordsUnder100(int n);

} // namespace kovra::contractnotes
