#pragma once

#include "core/Decimal.h"
#include "positions/PositionCommon.h"

#include <QDate>
#include <QList>
#include <QString>

namespace kovra::db {
class Database;
}

namespace kovra::positions {

// "Client Net": each client's open commodity position on a date: the net
// quantity traded up to the date in contracts not expired by it (BF, CF and
// CL rows aside), one row per exchange, client, symbol and expiry; flat
// positions are left out.
struct OpenPositionArgs {
    QString exchange = QStringLiteral("All");   // "All": every exchange, each in its own rows
    QDate onDate;
    QString client, symbol;                     // empty: all
    bool includeClearingMembers = false;        // "Include Exchange/Broker Code"
    bool symbolWise = false;                    // "Symbol Wise": by symbol and expiry, else by client
};

struct OpenPositionRow {
    QString client, name, exchange, symbol;
    QDate expiry;
    Decimal qty;
};

// The SQL with its bound values (the report and the benchmark run it as it is).
Sql openPositionQuery(const OpenPositionArgs &args, const QString &dateParam);
// Refuses a missing date and a client that does not exist.
QList<OpenPositionRow> openPosition(db::Database &db, const OpenPositionArgs &args);

// The report "clntnetpos": a section per client ("Client Wise") or per
// symbol ("Symbol Wise"), each row with its exchange; the rows as
// openPositionTable gives them.
report::ReportLayout openPositionLayout(const OpenPositionArgs &args);
report::ReportTable openPositionTable(const QList<OpenPositionRow> &rows);

} // namespace kovra::positions
