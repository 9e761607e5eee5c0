#pragma once

#include "core/Decimal.h"

#include <QDate>
#include <QString>

namespace kovra::masters {

// The date part of a contract name: two-digit day, English three-letter month
// and four-digit year, upper case, no separators (27-12-2012 -> 27DEC2012).
QString contractDateLabel(const QDate &expiry);

// The name under which a contract is known on its exchange: instrument type,
// symbol (both trimmed) and the date label, upper case. Every writer of a
// contract name (contracts, trades, prices, positions) builds it here.
// FUTCUR, USDINR, 27-12-2012 -> FUTCURUSDINR27DEC2012.
QString contractName(const QString &instrumentType, const QString &symbol, const QDate &expiry);

// The instrument type of a USE contract from the kind its files write
// ("FUT", "OPT"): the currency contract of that kind, FUTCUR or OPTCUR. The
// trade readers and the price readers of USE name their contracts by it.
QString useInstrumentType(const QString &kind);

// The number a text begins with (blanks, sign, digits, point, digits); zero
// when it begins with none: "12.5%" -> 12.5, "abc" -> 0, " -10" -> -10.
Decimal leadingNumber(const QString &text);

} // namespace kovra::masters
