/*
 * Draws serial numbers from counter rows kept in the database. A draw is a single INSERT ... ON
 * CONFLICT DO UPDATE ... RETURNING, so no other session can slip in between reading a counter and
 * raising it. Plain bill and voucher numbers share nextOfCounter; GST serials and UCC batches also
 * look at the highest number recorded in another table, so that a counter lagging behind catches
 * up. Functions that only report the last number reserve nothing, so what they answer must not be
 * used as a drawn number.
 */
#include "common/Numbering.h"
#include "core/Refusal.h"

#include "common/Checks.h"
#include "db/Dialect.h"

#include <algorithm>

namespace kovra {

namespace {

using db::Database;
using db::DbError;

// Issues the next number of the counter (date, type) in one statement: the
// row is created with 1 or raised by one under the unique key's lock.
qint64 nextOfCounter(Database &db, const QDate &keyDate, const QString &type)
{
    // Checked before any SQL runs, so a refused type leaves no counter row behind.
    if (type.isEmpty() || type.size() > 10)
        throw Refusal(QStringLiteral("The number type \"%1\" must have 1 to 10 characters").arg(type));
    // In the update branch `b` is the stored row. COALESCE lets a row whose LASTNO is NULL go on
    // with 1; NULL + 1 would stay NULL and no number would come back.
    const QString sql = QStringLiteral("INSERT INTO {BILLNOFILE} AS b (BILLDATE, BILLTYPE, LASTNO) VALUES (%1, ?, 1) "
                                       "ON CONFLICT (BILLDATE, BILLTYPE) DO UPDATE SET LASTNO = COALESCE(b.LASTNO, 0) + 1 "
                                       "RETURNING LASTNO")
                            .arg(db.dialect().dateParam());
    const QVariant v = db.scalar(sql, {keyDate, type});
    if (v.isNull())
        throw DbError(DbError::Kind::Other, QStringLiteral("No number was issued for \"%1\"").arg(type));
    return db::Query::toInteger(v);
}

// The batch tables a counter may be seeded from, each with the prefix of its
// counter's type; the table name goes into SQL, so only these are taken.
QString batchCounterType(const QString &batchTable, const QString &exchange)
{
    // The two prefixes keep the batch tables' counters apart for the same day and exchange. Each
    // takes five of a type's ten characters, which leaves one to five for the exchange.
    QString prefix;
    if (batchTable == QLatin1String("BATCHFILE"))
        prefix = QStringLiteral("UCCB_");
    else if (batchTable == QLatin1String("USEBATCHFILE"))
        prefix = QStringLiteral("UCCU_");
    else
        throw DbError(DbError::Kind::BadInput, QStringLiteral("\"%1\" is no batch table").arg(batchTable));
    if (exchange.isEmpty() || prefix.size() + exchange.size() > 10)
        throw Refusal(QStringLiteral("The exchange \"%1\" cannot number UCC batches").arg(exchange));
    return prefix + exchange;
}

// Gives SQL text, not a number: a subquery for the highest recorded batch, 0 when there is none.
// Wherever it is pasted it needs two bound values, the day and then the exchange. The table name
// is not checked here, so callers pass it through batchCounterType first.
QString recordedBatches(Database &db, const QString &batchTable)
{
    return QStringLiteral("(SELECT COALESCE(MAX(BATCHNO), 0) FROM {%1} WHERE BATCH_DATE = %2 AND EXCHANGE = ?)")
        .arg(batchTable, db.dialect().dateParam());
}

} // namespace

qint64 NextBillNo(Database &db, const QString &type, const QDate &date)
{
    requireValidDate(date);
    return nextOfCounter(db, date, type);
}

// The key is compared with type and series name joined without a separator, so more than one row
// may match; the first by series name decides. Callers test only for "N", so any other stored flag
// counts as monthly.
QString IsMonthlySeries(Database &db, const QString &seriesKey)
{
    auto q = db.query(QStringLiteral("SELECT COALESCE(MONTHLY, 'Y') FROM {VOU_SERIES} WHERE VOUTYPE || SERIES = ? "
                                     "ORDER BY SERIES"),
                      {seriesKey});
    return q.next() ? q.text(0) : QStringLiteral("Y");
}

QString NextVoucherNo(Database &db, const QString &seriesKey, const QDate &date)
{
    requireValidDate(date);
    // The counter's date is a bucket, not the voucher's day: 16-06-2025 counts on 01-06-2025,
    // while a series without restart has its one row on 31-03-2050. counterOf in
    // VoucherRelease.cpp uses the same two dates; if they differed, the two would draw the same
    // series from separate counters.
    const QDate key = IsMonthlySeries(db, seriesKey) == QLatin1String("N") ? QDate(2050, 3, 31)
                                                                           : QDate(date.year(), date.month(), 1);
    const qint64 n = nextOfCounter(db, key, seriesKey);
    // The width is a minimum: 42 becomes "0000042", and a number of eight digits keeps them all.
    return QStringLiteral("%1").arg(n, 7, 10, QLatin1Char('0'));
}

qint64 NextGstBillNo(Database &db, const QString &prefix, const QString &stateCode, const QDate &date)
{
    return NextGstBillNos(db, prefix, stateCode, date, 1);
}

qint64 NextGstBillNos(Database &db, const QString &prefix, const QString &stateCode, const QDate &date, qint64 count)
{
    requireValidDate(date);
    if (count < 1)
        throw std::invalid_argument("NextGstBillNos: the count must be at least 1");
    // Without a prefix or state the ledger look-up matches nothing and every
    // invoice would get serial 1.
    if (prefix.isEmpty() || stateCode.isEmpty())
        throw Refusal(QStringLiteral("A GST bill number needs an invoice prefix and a dealing state"));
    const QDate first(date.year(), date.month(), 1);
    // Stepping to the next month and back one day gives the right end for months of any length:
    // for 16-06-2025 the range is 01-06-2025 to 30-06-2025.
    const QDate last = first.addMonths(1).addDays(-1);
    const QString dp = db.dialect().dateParam();
    // The highest serial already posted in the ledger, so numbers given before
    // this counter existed are never issued again.
    const QString posted = QStringLiteral("(SELECT COALESCE(MAX(GSTNO), 0) FROM {PARTYTRN} WHERE WDATE >= %1 AND WDATE <= %1 "
                                          "AND DEALING_STATECD = ? AND SUBSTR(GSTBILLNO, 1, %2) = ?)")
                               .arg(dp)
                               .arg(prefix.size());
    // The ledger subquery stands in both branches, as a month without a counter row must start
    // above the ledger too. With 37 in the counter, 40 in the ledger and a count of 3, LASTNO
    // becomes 40 + 3 = 43.
    const QString sql = QStringLiteral("INSERT INTO {GSTBILLNOFILE} AS g (BILLMONTH, STATECD, PREFIX, LASTNO) "
                                       "VALUES (%1, ?, ?, %2 + %3) "
                                       "ON CONFLICT (BILLMONTH, STATECD, PREFIX) DO UPDATE SET "
                                       "LASTNO = greatest(COALESCE(g.LASTNO, 0), %2) + %3 RETURNING LASTNO")
                            .arg(dp, posted)
                            .arg(count);
    const QVariantList ledger{first, last, stateCode, prefix};
    // Values are bound in the order of the placeholders: the new row's key, then the ledger's four
    // values once for each of the two places the subquery is pasted.
    QVariantList binds{first, stateCode, prefix};
    binds << ledger << ledger;
    const QVariant v = db.scalar(sql, binds);
    if (v.isNull())
        throw DbError(DbError::Kind::Other, QStringLiteral("No GST bill number was issued"));
    // LASTNO is the last serial of the block, so the first is worked back from it: 43 - 3 + 1 =
    // 41, and the caller holds 41 to 43.
    return db::Query::toInteger(v) - count + 1;
}

qint64 NextUccFileNo(Database &db, const QDate &day, qint64 atLeast)
{
    requireValidDate(day);
    if (atLeast >= 99)
        atLeast = 99; // refused below as the day's hundredth
    // The update leaves a day at 99 as it is and returns nothing. The new
    // day's number is bound below the column's bound: PostgreSQL works a
    // constant out as it plans, a row it never inserts too.
    const QString sql = QStringLiteral("INSERT INTO {UCCHISTORY} AS u (FILEDATE, FILENO) SELECT %1, ? + 1 WHERE ? < 99 "
                                       "ON CONFLICT (FILEDATE) DO UPDATE SET FILENO = greatest(COALESCE(u.FILENO, 0), ?) + 1 "
                                       "WHERE greatest(COALESCE(u.FILENO, 0), ?) < 99 RETURNING FILENO")
                            .arg(db.dialect().dateParam());
    // After the day come the new row's number less one, the new row's limit test, and `atLeast`
    // for the update's value and its limit test. With 4 stored and `atLeast` 7 the draw gives 8; a
    // new day with `atLeast` 0 gives 1.
    const QVariant v = db.scalar(sql, {day, std::min<qint64>(atLeast, 98), atLeast, atLeast, atLeast});
    // Unlike in the other draws, no value here is the expected sign that the day is full, so it is
    // a Refusal and not a DbError.
    if (v.isNull())
        throw Refusal(QStringLiteral("99 UCC files have already been numbered on %1: the day's file number cannot pass 99. "
                                     "Export again tomorrow.")
                          .arg(day.toString(QStringLiteral("dd-MM-yyyy"))));
    return db::Query::toInteger(v);
}

// Answers the highest number, not a count of files: after a draw that `atLeast` lifted to 8 it
// gives 8, even if that was the day's first.
qint64 UccFilesOfDay(Database &db, const QDate &day)
{
    requireValidDate(day);
    return db::Query::toInteger(db.scalar(
        QStringLiteral("SELECT COALESCE(MAX(FILENO), 0) FROM {UCCHISTORY} WHERE FILEDATE = %1").arg(db.dialect().dateParam()),
        {day}));
}

qint64 NextUccBatchNo(Database &db, const QString &batchTable, const QString &exchange, const QDate &day)
{
    requireValidDate(day);
    // Comes before recordedBatches because it rejects any table name other than the two known
    // ones.
    const QString type = batchCounterType(batchTable, exchange);
    const QString recorded = recordedBatches(db, batchTable);
    const QString sql = QStringLiteral("INSERT INTO {BILLNOFILE} AS b (BILLDATE, BILLTYPE, LASTNO) VALUES (%1, ?, %2 + 1) "
                                       "ON CONFLICT (BILLDATE, BILLTYPE) DO UPDATE SET "
                                       "LASTNO = greatest(COALESCE(b.LASTNO, 0), %2) + 1 RETURNING LASTNO")
                            .arg(db.dialect().dateParam(), recorded);
    // The day and exchange follow twice, once for each branch's subquery. With 3 in the counter
    // and 5 recorded, the batch drawn is 6.
    const QVariant v = db.scalar(sql, {day, type, day, exchange, day, exchange});
    if (v.isNull())
        throw DbError(DbError::Kind::Other, QStringLiteral("No batch number was issued for %1").arg(exchange));
    return db::Query::toInteger(v);
}

qint64 LastUccBatchNo(Database &db, const QString &batchTable, const QString &exchange, const QDate &day)
{
    requireValidDate(day);
    const QString type = batchCounterType(batchTable, exchange);
    // MAX without GROUP BY yields one row even when the counter has none, so COALESCE can turn it
    // into 0 and greatest compares two numbers.
    const QString sql = QStringLiteral("SELECT greatest((SELECT COALESCE(MAX(LASTNO), 0) FROM {BILLNOFILE} "
                                       "WHERE BILLDATE = %1 AND BILLTYPE = ?), %2)")
                            .arg(db.dialect().dateParam(), recordedBatches(db, batchTable));
    return db::Query::toInteger(db.scalar(sql, {day, type, day, exchange}));
}

} // namespace kovra
