#pragma once

#include "billing/PositionRows.h"

namespace kovra::db {
class Database;
}

namespace kovra::billing {

// An option position that expires on a date: one client's rows of every
// trade date of one contract, strike, option type, multiplier and instrument
// that do not net to 0.
struct ExpiringPosition {
    QString client, instrument, symbol, optionType, clientState, dealingState;
    QDate expiry;
    Decimal strike, multiplier, net;
};

// The open option positions of the exchange that expire on the date (of one
// client when given), in client and contract order.
QList<ExpiringPosition> ExpiringOptionPositions(db::Database &db, const QDate &expiry, const QString &exchange,
                                                const QString &client);

// A call ("CE", "CA") or a put ("PE", "PA"); anything else is neither.
enum class OptionRight { Call, Put, Unknown };
OptionRight RightOf(const QString &optionType);

// The option's value at expiry against the symbol's closing price: what a
// call's price is above the strike, what a put's is below it, never below 0.
Decimal IntrinsicValue(OptionRight right, const Decimal &strike, const Decimal &closingPrice);

// The exercise ("EX", a long position) and assignment ("AS", a short one)
// rows that close the positions at their intrinsic value against the day's
// closing prices of their symbols (`closingPrices` by symbol). A position whose
// symbol has no price, or whose option type is neither a call nor a put,
// refuses the day naming them all (DayRefusal).
QList<PositionRow> ExerciseRows(const QList<ExpiringPosition> &positions, const QHash<QString, Decimal> &closingPrices,
                                const QDate &expiry, const QString &exchange);

// The day's closing prices of the exchange's symbols (CUSYMBOLCLOSPRICE).
QHash<QString, Decimal> SymbolClosingPrices(db::Database &db, const QDate &date, const QString &exchange);

} // namespace kovra::billing
