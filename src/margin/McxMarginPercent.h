#pragma once

#include "core/Decimal.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace kovra::db {
class Database;
}

namespace kovra::margin {

// "Margin Manual Entry(MCX)": the exposure and additional long and short
// margin percentages of each MCX commodity contract. An empty percentage is
// one not entered yet, never 0.
struct McxMarginRow {
    QString symbol;
    QDate expiry;
    std::optional<Decimal> exposure, addLong, addShort;
};

// Gives every contract traded on the exchange and expiring on or after the
// date its row (once), then lists the rows expiring on or after the date, by
// symbol and expiry; with `zeroOnly`, those whose exposure percentage is
// empty or 0. An empty date lists nothing.
QList<McxMarginRow> showMcxMargins(db::Database &db, const QString &exchange, const QDate &from, bool zeroOnly);

// One grid row as typed: its cells' texts.
struct McxMarginEntry {
    QString symbol;
    QString expiry; // dd-mm-yyyy
    QString exposure, addLong, addShort;
};

// Writes the typed percentages in one transaction and returns how many rows
// changed. An empty grid, a cell that is no number of at most two places
// below 100000000, or a row no longer stored is refused, naming its row,
// before anything is written. A cleared cell is stored empty.
int updateMcxMargins(db::Database &db, const QList<McxMarginEntry> &entries);

} // namespace kovra::margin
