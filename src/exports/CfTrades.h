#pragma once

#include "exports/NetOpenPosition.h"
#include "exports/RecordLayout.h"

#include "db/Database.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace kovra::exports {

// The carry-forward trade file: the rows billing carried forward on a day
// ("CF"), 30 comma-separated fields a line, written out of one company and
// read back into another (or the same) one. The import adds trades, so it is
// all or nothing: every line is checked first (its fields, its date, its
// client, its contract, the data lock), and only then are the new trades
// written, in one transaction, each with a serial of the shared numbering. A
// trade already present (by exchange, date, status, trade and order number,
// client, contract, side, quantity and price) is skipped, so a file imported
// twice adds nothing the second time.

const Layout &cfTradeLayout();

struct CfExported {
    int lines = 0;
    QStringList cleaned; // "line n" of values that held a comma or line break, blanked
};

// The CF rows of `day` (of `exchange`, or every exchange for "All" or empty)
// whose client has a master row, in exchange, client, contract and serial
// order. Without a row no file is written (a Refusal "No Trades Found").
// Only clients within `scope` (the operator's reach) are written.
CfExported exportCfTrades(db::Database &db, const QDate &day, const QString &exchange, const QString &path,
                          const ClientScope &scope = {});

struct CfImported {
    int inserted = 0;
    int skipped = 0;     // already present
};

// Reads `path` into the trade table as `userId` (whose data lock applies).
// Every line must carry `day`. A Refusal names the first bad line and what is
// wrong with it; nothing is written then.
CfImported importCfTrades(db::Database &db, const QString &path, const QDate &day, const QString &userId);

} // namespace kovra::exports
