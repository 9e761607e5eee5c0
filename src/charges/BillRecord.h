#pragma once

#include "charges/BillCalc.h"

namespace kovra::db {
class BulkLoad;
class Database;
}

namespace kovra::charges {

// Puts an amount into the bulk load's row exactly as its text would be, but
// without forming the text when it is a whole number of up to 18 places.
void LoadNumber(db::BulkLoad &load, const Decimal &value);

// Puts a trade row's contract into the bulk load's row in the trade table's
// column order: its status, instrument, symbol, expiry, strike, option type
// and contract name.
struct TradeContract {
    const QString &status, &instrument, &symbol;
    const QDate &expiry;
    const Decimal &strike;
    const QString &optionType, &securityName;
};
void LoadContract(db::BulkLoad &load, const TradeContract &c);

// Writes the bills as new CUBILL rows in one bulk load (inside the caller's
// transaction).
void InsertBills(db::Database &db, const QList<Bill> &bills);

// The bills of a trade date, exchange and bill type (the bill number begins
// with the type), of one client when given.
QList<Bill> LoadBills(db::Database &db, const QDate &date, const QString &exchange, const QString &billType,
                      const QString &client);

// Writes what a calculation made of stored bills: of each bill of `after`,
// the amounts and codes that differ from the same bill in `before` (the bills
// as read, in the same order); a bill left as it was is not written, so that
// its row stays exactly as stored. An amount read empty differs from 0: one
// the calculation worked out as 0 is written.
void UpdateChangedBills(db::Database &db, const QList<Bill> &before, const QList<Bill> &after);

// Copies the bills of a trade date, exchange and bill type (and the older
// prefix of expiry bills when asked) into CUBILL_LOG with the status given,
// every column of the bill included.
struct LogStamp {
    QString status;      // "ADD" or "DELETE"
    QString user;        // upper case
    QString machine;
    QString version;
};
int LogBills(db::Database &db, const QDate &date, const QString &exchange, const QStringList &billPrefixes,
             const QString &client, const LogStamp &stamp);

} // namespace kovra::charges
