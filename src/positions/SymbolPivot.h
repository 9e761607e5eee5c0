#pragma once

#include "core/Decimal.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace kovra::db {
class Database;
}

namespace kovra::positions {

// "Symbol wise Position": the quantity each client holds in each expiry of
// one symbol on one exchange, one row per client, one column per expiry.
struct SymbolPivotArgs {
    QString exchange, symbol;
    QDate onDate;
    QString client;          // empty: every client
    bool forTheDay = false;  // "For the Day": the day's net trades, expired contracts too; else as on the date
};

struct SymbolPivotRow {
    QString client, symbol;
    QList<Decimal> quantities;   // one per expiry, 0 where the client holds none
    Decimal total;
};

struct SymbolPivot {
    QList<QDate> expiries;       // earliest first: the expiries some client holds
    QList<SymbolPivotRow> rows;  // by client
    QList<Decimal> columnTotals; // one per expiry
    Decimal grandTotal;
    // "CLIENTCODE", "SYMBOL", each expiry as "dd-MMM-yyyy", "TOTAL".
    QStringList headings() const;
};

// Refuses an empty symbol ("Symbol is Missing!"), a missing date and a client
// that does not exist. BF and CF rows never count; a client whose quantity
// in an expiry nets to 0 shows 0 there, and one with no quantity in any
// expiry has no row. Totals are exact.
SymbolPivot symbolPivot(db::Database &db, const SymbolPivotArgs &args);
// The pivot as a workbook: the headings, a row per client and the "Total"
// row, quantities as numbers. Throws when the file cannot be written.
void writeSymbolPivot(const QString &path, const SymbolPivot &pivot);

} // namespace kovra::positions
