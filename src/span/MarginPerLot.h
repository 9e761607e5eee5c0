#pragma once

#include "span/SpanEngine.h"

#include "report/ReportLayout.h"

#include <QDate>

#include <array>
#include <QList>
#include <QString>

namespace kovra::db {
class Database;
}

namespace kovra::span {

// What one lot of a currency future costs in margin.
struct PerLotRow {
    QString symbol;
    QDate expiry;
    Decimal lotQuantity;    // the instrument's lot quantity of the exposure percentages
    Decimal price;
    PerLot margin;
};

// Every future of the exchange's latest risk set (on or before `asOn`; any
// date when it is invalid) whose
// instrument has a futures exposure row with a lot quantity, a contract of
// the exchange in its month and a settlement price; one row per future, by
// symbol and expiry. An empty symbol lists every symbol.
QList<PerLotRow> marginPerLotRows(db::Database &db, const QString &exchange, const QString &symbol, const QDate &asOn);

// The rows as the grid, the report and the exports show them: the headings
// and cells of the eleven columns (money to two places, the percentages and
// the per-unit figure as computed).
report::ReportTable perLotTable(const QList<PerLotRow> &rows);
report::ReportLayout perLotLayout(const QString &exchange);

// The symbols of the exchange's risk parameters, for the symbol list.
QStringList riskSymbols(db::Database &db);

// "Symbol Wise Margin (Per Lot)" of the commodity desk: for each instrument
// of the exposure percentages, what one lot of its future of an expiry
// needs, from one exchange's latest risk set.
//
// The first three expiry dates of the set, earliest first.
QList<QDate> nearExpiries(db::Database &db, const QString &exchange);

struct LotMarginRow {
    QString symbol;
    Decimal lot;        // LOTSIZE (empty: 0)
    Decimal price;      // the underlying's price
    Decimal percent;    // MTMVALPER (empty: 0)
    std::array<Decimal, 16> scenario{}; // the lot times each scenario value of the future
    PerLot margin;      // Span the worst scenario, unrounded; Span % and the exposure half-even to 2
};

// One row per instrument, lot size and percentage (two rows of the
// exposure table alike count once) and per price of the underlying, by
// symbol: a symbol without a future of the expiry or without a price other
// than 0 is not listed.
QList<LotMarginRow> lotMarginRows(db::Database &db, const QString &exchange, const QDate &expiry);

} // namespace kovra::span
