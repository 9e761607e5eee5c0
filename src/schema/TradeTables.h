#pragma once

#include "db/TableDecl.h"

namespace kovra::schema {

// The trade table's own columns, the trade import's small tables (custodial
// codes, the trade ignore list, active/passive flags, the import days), the
// staging tables of the trade file layouts, and the columns of neighbouring
// tables that the import reads.
db::Catalogue tradeCatalogue();

// The tables of trade rows that copy the trade table as `declared` holds it
// (every part's columns added): its custodian twin and the day's import legs.
db::Catalogue tradeCopies(const db::Catalogue &declared);

// Every column of a trade row, in the order the trade table lists them, as
// the full catalogue declares them.
QList<db::Column> tradeColumns();

// The day's imported legs of every exchange and trade date: one declared
// table keyed by the import's exchange and date (IMP_EXCHANGE, IMP_DATE),
// with a surrogate key (IMP_ID) and the columns of a trade row.
db::TableDecl importLegsTable();

// The brokerage worked out for a day's imported trades, row by row (ROW_ID:
// the leg's IMP_ID or the trade's TRN_SLNO), before one statement writes it
// to them.
db::TableDecl importPricingTable();

// The trade table's position rows (brought forward, carried forward, closed
// out, exercised and assigned), which its partial index holds. A look-up of
// such rows states this condition as it stands here (`alias` qualifies the
// column): SQLite uses the index only where a query says it word for word.
inline QString positionRowsSql(const QString &alias = QString())
{
    return (alias.isEmpty() ? QString() : alias + QLatin1Char('.'))
        + QStringLiteral("TRADESTATUS IN ('BF', 'CF', 'CL', 'EX', 'AS')");
}

} // namespace kovra::schema
