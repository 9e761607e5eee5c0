#pragma once

#include "core/Decimal.h"

#include <QDate>
#include <QString>

namespace kovra::db {
class Database;
}

namespace kovra::brokerage {

// Moves the day's brokerage of the client postings (ledger and bill detail)
// to the firm's brokerage accounts: one line per posting date and sign in
// each table, positive sums on `brokAccount`, negative ones on
// `secondAccount`. Every call first removes the lines an earlier call wrote
// for the date and exchange; `deleteOnly` stops there. Runs inside the
// caller's transaction.
void PostBrokTransfer(db::Database &db, const QDate &billDate, const QString &exchange, const QString &brokAccount,
                      const QString &secondAccount, bool deleteOnly);

// What BuildSttFile wrote, and what it took away first.
struct SttFileCounts {
    int replaced = 0;  // records of an earlier calculation
    int contracts = 0; // "30" records
    int clients = 0;   // "20" records
    Decimal dayTotal;  // the "10" record
};

// STT of the commodity sell trades of a date and exchange into STTFILECO:
// per client and contract ("30"), per client ("20"), and the day ("10").
// Clients equal to either broker code are left out. Runs inside the
// caller's transaction.
SttFileCounts BuildSttFile(db::Database &db, const QString &exchange, const QDate &tradeDate, const Decimal &sttPercent,
                           const QString &broker1, const QString &broker2);

} // namespace kovra::brokerage
