#pragma once

#include "report/ReportLayout.h"

#include <QDate>
#include <QString>

namespace kovra::db {
class Database;
}

namespace kovra::delivery {

// The boxes of "Stock Detail".
struct StockDetailRequest {
    QString exchange;
    QString onDateText;     // "On Date"
    QString clientCode;     // "Client Code": empty for every client
    QString symbol;         // "Symbol": when filled, that symbol's position by date
    bool mismatch = false;  // "Mismatch Report" (else "Stock Position")
    bool differenceOnly = false; // "Print Difference Only"
};

// The report the boxes ask for: the stock position by symbol, the mismatch
// report by date and symbol, or with a symbol that symbol's position by date;
// each line sums every register row of the exchange up to the On Date
// (every kind of row, the kinds summed shown in its "Type" column): the
// quantities delivered and received and the values debited and credited,
// each as the size of its sum, and their difference. "Print Difference
// Only" keeps the lines whose values differ (not for a symbol's position).
// Refuses a date that is no date.
report::ReportLayout stockDetailLayout(const StockDetailRequest &request);
report::ReportTable stockDetailRows(db::Database &db, const StockDetailRequest &request);

// The commodity symbols of an exchange (empty: every exchange) beginning with the prefix, by symbol.
QStringList commoditySymbols(db::Database &db, const QString &exchange, const QString &prefix);

} // namespace kovra::delivery
