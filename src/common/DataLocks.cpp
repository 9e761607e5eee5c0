/*
 * Answers whether a trade or voucher date is closed to a user, and whether he may edit a group's
 * opening balances. Both date checks take the exchange's lock date and move it back by the user's
 * own unlock days, but they treat the limit day differently. A missing exchange or user row is
 * refused by throwing, not answered with true or false.
 */
#include "common/DataLocks.h"
#include "core/Refusal.h"

#include "common/Checks.h"
namespace kovra {

namespace {

using db::Database;
using db::DbError;

// The exchange's lock date; throws without a parameter row.
QDate lockDate(Database &db, const QString &exchange)
{
    auto q = db.query(QStringLiteral("SELECT DATABLOCKDATE FROM {CUPARA} WHERE EXCHANGE = ?"), {exchange});
    if (!q.next())
        throw Refusal(QStringLiteral("The exchange parameters of \"%1\" are missing (no CUPARA row)").arg(exchange));
    return q.date(0);
}

qint64 unlockDays(Database &db, const QString &column, const QString &userId)
{
    // A column name can't be a bound value and is spliced into the SQL, so it is checked first.
    db::requireIdentifier(column);
    auto q = db.query(QStringLiteral("SELECT COALESCE(%1, 0) FROM {USERFILE} WHERE UPPER(USERID) = ?").arg(column),
                      {userId.toUpper()});
    if (!q.next())
        throw Refusal(QStringLiteral("The user \"%1\" does not exist").arg(userId));
    return q.integer(0);
}

} // namespace

bool IsTradeLocked(Database &db, const QDate &tradeDate, const QString &userId, const QString &exchange)
{
    requireValidDate(tradeDate);
    QString column;
    if (exchange == QLatin1String("MCX"))
        column = QStringLiteral("MCXUNLOCKDAYS");
    else if (exchange == QLatin1String("NSE") || exchange == QLatin1String("NCDEX"))
        // The NSE segment's days keep the commodity exchange's column name,
        // and NCDEX's own trades take the same days.
        column = QStringLiteral("NCDEXUNLOCKDAYS");
    else if (exchange == QLatin1String("USE") || exchange == QLatin1String("BSE") || exchange == QLatin1String("SGX")
             || exchange == QLatin1String("NMCE"))
        return false;
    else
        throw Refusal(QStringLiteral("No data lock rule for the exchange \"%1\"").arg(exchange));
    // Exchanges without a lock have already returned, so they need no parameter row.
    const QDate lock = lockDate(db, exchange);
    if (!lock.isValid())
        return false;
    // With a lock date of 10 June and 3 unlock days the limit is 7 June: trades of the 7th are
    // locked, those of the 8th open.
    const QDate limit = lock.addDays(-unlockDays(db, column, userId));
    return tradeDate <= limit;
}

bool IsVoucherLocked(Database &db, const QString &exchange, const QDate &voucherDate, const QString &userId,
                     QDate &VouLockDate)
{
    requireValidDate(voucherDate);
    const QDate lock = lockDate(db, exchange);
    if (!lock.isValid())
        return false;
    // Set before the comparison, so the caller gets the lock date even when the voucher is open.
    VouLockDate = lock;
    const QDate limit = lock.addDays(-unlockDays(db, QStringLiteral("UNLOCKVOU"), userId));
    // Strictly before: with the limit at 7 June, a voucher of the 7th is open and one of the 6th
    // locked.
    return voucherDate < limit;
}

bool CanEditOpBalance(Database &db, const QString &groupDescription, const QString &userId)
{
    // The row's mere existence grants the right; the user id is matched in any case, the group as
    // passed.
    return db.exists(QStringLiteral("SELECT 1 FROM {OPBALUSERFILE} WHERE UPPER(USERID) = ? AND GROUPDES = ?"),
                     {userId.toUpper(), groupDescription});
}

} // namespace kovra
