#pragma once

#include "span/SpanEngine.h"

#include "report/ReportLayout.h"

#include <QDate>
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

} // namespace kovra::span
