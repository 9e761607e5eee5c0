#include "common/VoucherRelease.h"

#include "common/Numbering.h"
#include "core/Decimal.h"
#include "core/Refusal.h"
#include "core/Settings.h"
#include "db/ArrayText.h"
#include "db/BulkLoad.h"
#include "db/Dialect.h"
#include "schema/AuditTables.h"

#include <QHash>
#include <QMap>
#include <QSet>

#include <QDateTime>

namespace kovra {

namespace {

using db::Database;
using db::DbError;

enum class Kind { Payment, Receipt, Journal };

Kind kindOf(const QString &type)
{
    if (type == QLatin1String("BPV") || type == QLatin1String("CPV"))
        return Kind::Payment;
    if (type == QLatin1String("BRV") || type == QLatin1String("CRV"))
        return Kind::Receipt;
    if (type == QLatin1String("JV"))
        return Kind::Journal;
    throw Refusal(QStringLiteral("Unknown voucher type \"%1\"").arg(type));
}

// A live voucher row not yet released, for the voucher table as `v`. Series
// numbering takes bank and cash rows by the first letters of "UnPosted" as it
// always has; journal rows and day numbering take the word whole.
QString unpostedRow(VoucherNumbering numbering)
{
    const QString live = QStringLiteral(" AND (v.STATUS IS NULL OR v.STATUS <> 'Cancel')");
    return numbering == VoucherNumbering::ByDay
               ? QStringLiteral("v.VOUNO = 'UnPosted'") + live
               : QStringLiteral("SUBSTR(v.VOUNO, 1, 3) = 'UnP' AND (v.VOUTYPE <> 'JV' OR v.VOUNO = 'UnPosted')") + live;
}

// A voucher row of the release's voucher `w`. The day is compared apart
// from the keys, so that the engine finds a voucher's rows through its
// control number, never by reading the whole day's rows for each voucher.
const QString kOfVoucher = QStringLiteral("v.CONTROLNO = w.CONTROLNO AND v.EXCHANGE = w.EXCHANGE AND v.VOUTYPE = w.VOUTYPE "
                                          "AND CASE WHEN v.VOUDATE = w.VOUDATE THEN 1 ELSE 0 END = 1");

// An unposted row (`v`) of the release's voucher `w`.
QString unpostedOfVoucher(VoucherNumbering numbering) { return kOfVoucher + QStringLiteral(" AND ") + unpostedRow(numbering); }

// The release's vouchers (`w`) joined with their unposted rows (`v`).
QString setRows(VoucherNumbering numbering) { return QStringLiteral("{VOU_RELEASE_SET} w JOIN {VOUFILE} v ON ") + unpostedOfVoucher(numbering); }

QString setMatch(VoucherNumbering numbering) { return QStringLiteral("w.RUNID = ? AND ") + unpostedOfVoucher(numbering); }

// The release's ledger rows: those of its vouchers carrying their new numbers.
const QString kSetLedger = QStringLiteral("{VOU_RELEASE_SET} w JOIN {PARTYTRN} p ON p.CONTROLNO = w.CONTROLNO "
                                          "AND p.BILLNO = w.VOUNO AND p.EXCHANGE = w.EXCHANGE "
                                          "AND CASE WHEN p.WDATE = w.VOUDATE THEN 1 ELSE 0 END = 1");

const QString kPayment = QStringLiteral("v.VOUTYPE IN ('BPV', 'CPV')");

// A voucher row (`v`) whose account is not in the master; one whose account,
// or bank/cash account (a journal has none), is not.
const QString kNoClientAccount = QStringLiteral("NOT EXISTS (SELECT 1 FROM {CUPARTYMST} m WHERE m.PAR_CODE = v.CLIENTCODE)");
const QString kNoAccount = QStringLiteral("(") + kNoClientAccount
                           + QStringLiteral(" OR (v.VOUTYPE <> 'JV' AND NOT EXISTS (SELECT 1 FROM {CUPARTYMST} b "
                                            "WHERE b.PAR_CODE = v.BANKCASHCD)))");

// Refuses a voucher with a row whose account, or bank/cash account, is not in
// the master: its ledger rows would land on no account, or its contra rows be
// left out and the voucher post unbalanced.
void requireAccounts(Database &db, qint64 run, VoucherNumbering numbering)
{
    auto q = db.query(QStringLiteral("SELECT v.CLIENTCODE, v.BANKCASHCD, CASE WHEN %1 THEN 0 ELSE 1 END FROM ").arg(kNoClientAccount)
                          + setRows(numbering) + QStringLiteral(" WHERE w.RUNID = ? AND ") + kNoAccount + QStringLiteral(" LIMIT 1"),
                      {run});
    if (!q.next())
        return;
    const QString missing = q.integer(2) == 0 ? q.text(0) : q.text(1);
    throw Refusal(missing.isEmpty()
                      ? QStringLiteral("A row of the voucher has no account; the voucher is not released")
                      : QStringLiteral("The account \"%1\" does not exist; the voucher is not released").arg(missing));
}

// A journal's rows (or ledger rows) whose debits and credits look different,
// as a group's condition: the engine's sums only pick the suspects.
QString looksUnbalanced(const QString &row)
{
    return QStringLiteral("SIGN(ABS(SUM(COALESCE(%1.DEBIT, 0) - COALESCE(%1.CREDIT, 0))) - 0.00005) > 0").arg(row);
}

// Every voucher posts balanced; anything else is undone. A bank or cash
// voucher's contra rows carry its account rows' amounts with the sides
// exchanged, so it balances as written; a journal posts its rows as they
// stand, and is checked.
void requireBalanced(Database &db, qint64 run)
{
    // the amounts are compared exactly
    auto q = db.query(QStringLiteral("SELECT w.VOUNO, SUM(COALESCE(p.DEBIT, 0)), SUM(COALESCE(p.CREDIT, 0)) FROM ") + kSetLedger
                          + QStringLiteral(" WHERE w.RUNID = ? AND w.VOUTYPE = 'JV' GROUP BY w.VOUNO HAVING ") + looksUnbalanced(QStringLiteral("p")),
                      {run});
    while (q.next()) {
        const Decimal debit = q.decimal(1), credit = q.decimal(2);
        if (debit != credit)
            throw Refusal(QStringLiteral("The voucher does not balance (debit %1, credit %2); it is not released")
                              .arg(debit.toFixed(2), credit.toFixed(2)));
    }
}

// The counter a voucher is numbered on: its type and day, or its series and
// the series' month (a series without restart counts on one date for ever).
struct Counter {
    QDate date;
    QString type, suffix;
};

// Counters of one release looked up once each: a series' restart, a day's suffix.
struct CounterCache {
    QHash<QString, bool> monthly;
    QHash<qint64, QString> suffix;
};

Counter counterOf(Database &db, const VoucherKey &k, const QString &series, VoucherNumbering numbering, CounterCache &cache)
{
    if (numbering == VoucherNumbering::ByDay) {
        auto s = cache.suffix.find(k.date.toJulianDay());
        if (s == cache.suffix.end())
            s = cache.suffix.insert(k.date.toJulianDay(), QLatin1Char('-') + k.date.toString(QStringLiteral("ddMM")));
        return {k.date, k.type, s.value()};
    }
    QHash<QString, bool> &monthly = cache.monthly;
    const QString key = k.type + series;
    auto it = monthly.find(key);
    if (it == monthly.end())
        it = monthly.insert(key, IsMonthlySeries(db, key) != QLatin1String("N"));
    return {it.value() ? QDate(k.date.year(), k.date.month(), 1) : QDate(2050, 3, 31), key, QString()};
}

// One voucher of the release: its key, the counter it is numbered on and,
// once drawn, its number.
struct SetVoucher {
    VoucherKey key;
    Counter counter;
    QString number;
};

// A voucher as its key names it.
struct VoucherId {
    qint64 day, controlNo;
    QString type, exchange;
    bool operator==(const VoucherId &o) const
    {
        return day == o.day && controlNo == o.controlNo && type == o.type && exchange == o.exchange;
    }
};
size_t qHash(const VoucherId &id, size_t seed = 0) { return qHashMulti(seed, id.day, id.controlNo, id.type, id.exchange); }

// The keys as the release's vouchers, each with its counter; a voucher named
// twice is taken once.
QList<SetVoucher> vouchersOf(Database &db, const QList<VoucherKey> &keys, VoucherNumbering numbering)
{
    CounterCache cache;
    QSet<VoucherId> seen;
    seen.reserve(keys.size());
    QList<SetVoucher> out;
    out.reserve(keys.size());
    for (const VoucherKey &k : keys) {
        const VoucherId id{k.date.toJulianDay(), k.controlNo, k.type, k.exchange};
        if (seen.contains(id))
            continue;
        seen.insert(id);
        const Counter c = counterOf(db, k, k.series, numbering, cache);
        if (c.type.size() > 10)
            throw Refusal(QStringLiteral("The number type \"%1\" must have 1 to 10 characters").arg(c.type));
        out << SetVoucher{k, c, QString()};
    }
    return out;
}

// Writes the vouchers as the release's set of the run, with their numbers
// when drawn.
void loadSet(Database &db, qint64 run, const QList<SetVoucher> &set)
{
    db::BulkLoad load(db, QStringLiteral("VOU_RELEASE_SET"),
                      {QStringLiteral("RUNID"), QStringLiteral("SEQNO"), QStringLiteral("VOUDATE"), QStringLiteral("VOUTYPE"),
                       QStringLiteral("EXCHANGE"), QStringLiteral("CONTROLNO"), QStringLiteral("KEYDATE"), QStringLiteral("KEYTYPE"),
                       QStringLiteral("SUFFIX"), QStringLiteral("VOUNO")},
                      db::BulkLoad::Mode::Grouped);
    qint64 seq = 0;
    for (const SetVoucher &v : set) {
        load.beginRow(++seq);
        load.integer(run);
        load.integer(seq);
        load.date(v.key.date);
        load.text(v.key.type);
        load.text(v.key.exchange);
        load.integer(v.key.controlNo);
        load.date(v.counter.date);
        load.text(v.counter.type);
        load.text(v.counter.suffix);
        load.text(v.number);
    }
    load.finish();
}

// A counter's block: how many numbers the set takes from it, and the
// counter's last number before them.
struct Block {
    qint64 size = 0, before = 0;
};
using Blocks = QMap<QPair<QDate, QString>, Block>;

Blocks blocksOf(const QList<SetVoucher> &set)
{
    Blocks blocks;
    for (const SetVoucher &v : set)
        ++blocks[{v.counter.date, v.counter.type}].size;
    return blocks;
}

// Raises each counter by its block in one statement (its row then locked to
// the end of the transaction; counters are raised in one order, so two
// releases never wait on each other) and notes the number before the block.
void raiseCounters(Database &db, Blocks &blocks)
{
    const QString date = db.dialect().dateParam();
    for (auto it = blocks.begin(); it != blocks.end(); ++it) {
        const QVariant last =
            db.scalar(QStringLiteral("INSERT INTO {BILLNOFILE} AS b (BILLDATE, BILLTYPE, LASTNO) VALUES (%1, ?, ?) "
                                     "ON CONFLICT (BILLDATE, BILLTYPE) DO UPDATE SET LASTNO = COALESCE(b.LASTNO, 0) + excluded.LASTNO "
                                     "RETURNING LASTNO")
                          .arg(date),
                      {it.key().first, it.key().second, it.value().size});
        if (last.isNull())
            throw DbError(DbError::Kind::Other, QStringLiteral("No number was issued for \"%1\"").arg(it.key().second));
        it.value().before = db::Query::toInteger(last) - it.value().size;
    }
}

// Notes each counter's last number as it stands, neither raising nor locking it.
void readCounters(Database &db, Blocks &blocks)
{
    const QString sql =
        QStringLiteral("SELECT COALESCE(LASTNO, 0) FROM {BILLNOFILE} WHERE BILLDATE = %1 AND BILLTYPE = ?").arg(db.dialect().dateParam());
    for (auto it = blocks.begin(); it != blocks.end(); ++it)
        it.value().before = db::Query::toInteger(db.scalar(sql, {it.key().first, it.key().second}));
}

// Numbers the set: each voucher takes its place in its counter's block, in
// the order of the set.
void numberSet(QList<SetVoucher> &set, Blocks blocks, VoucherNumbering numbering)
{
    for (SetVoucher &v : set) {
        const qint64 serial = ++blocks[{v.counter.date, v.counter.type}].before;
        // a series number carries the serial's last seven digits
        v.number = numbering == VoucherNumbering::ByDay ? QString(v.counter.type + QString::number(serial) + v.counter.suffix)
                                                        : QString(v.counter.type + QString::number(10000000 + serial).mid(1));
    }
}

// Draws the vouchers' numbers from their counters, raised.
void drawNumbers(Database &db, QList<SetVoucher> &set, VoucherNumbering numbering)
{
    Blocks blocks = blocksOf(set);
    raiseCounters(db, blocks);
    numberSet(set, blocks, numbering);
}

struct Claimed {
    qint64 lines = 0, vouchers = 0;
    qint64 missingAccounts = 0; // rows whose account, or bank/cash account, is not in the master
    qint64 unbalanced = 0;      // journals whose debits and credits look different
};

// The tally of a release's voucher rows `rows` (a select of each row's
// SEQNO, VOUTYPE, DEBIT, CREDIT and MISSING, 1 for a row without an
// account): the rows, the vouchers that have any, the rows without an
// account and the journals that may not balance (a journal posts its rows as
// they stand, so its ledger rows balance when its rows do); then `more`.
QString tallyOf(const QString &rows, const QString &more = QString())
{
    return QStringLiteral("SELECT COALESCE(SUM(g.N), 0), COUNT(*), COALESCE(SUM(g.MISSING), 0), COALESCE(SUM(g.UNBALANCED), 0)%1 "
                          "FROM (SELECT COUNT(*) AS N, SUM(c.MISSING) AS MISSING, CASE WHEN MIN(c.VOUTYPE) = 'JV' AND %2 "
                          "THEN 1 ELSE 0 END AS UNBALANCED FROM (%3) c GROUP BY c.SEQNO) g")
        .arg(more, looksUnbalanced(QStringLiteral("c")), rows);
}

Claimed claimedOf(db::Query &q)
{
    Claimed c;
    if (q.next()) {
        c.lines = q.integer(0);
        c.vouchers = q.integer(1);
        c.missingAccounts = q.integer(2);
        c.unbalanced = q.integer(3);
    }
    return c;
}

// Claims the release's unposted voucher rows and tallies them: on the server
// each is locked, so that a second operator releasing the same voucher waits
// here, then finds it released; SQLite's transaction holds the file's write
// lock already.
Claimed claimRows(Database &db, qint64 run, VoucherNumbering numbering)
{
    const QString lock = db.dialect().rowLockClause();
    auto q = db.query(tallyOf(QStringLiteral("SELECT w.SEQNO, w.VOUTYPE, v.DEBIT, v.CREDIT, CASE WHEN %1 THEN 1 ELSE 0 END AS MISSING "
                                             "FROM %2 WHERE w.RUNID = ?")
                                  .arg(kNoAccount, setRows(numbering))
                              + (lock.isEmpty() ? QString() : lock + QStringLiteral(" OF v"))),
                      {run});
    return claimedOf(q);
}

// Stages the release's vouchers under the run, numbered, and claims their
// rows. Numbers are drawn only for vouchers that have unposted rows. Where
// rows are locked one by one, the rows are claimed before any counter is
// raised, so that a release never holds a counter while it waits for a
// voucher another operator holds; SQLite has one writer at a time, so the set
// is numbered whole first (the usual case: every voucher waits), and only
// when some voucher has nothing left is that undone and done the same way.
Claimed stageSet(Database &db, qint64 run, QList<SetVoucher> &set, VoucherNumbering numbering)
{
    if (db.dialect().rowLockClause().isEmpty()) {
        db::Transaction whole(db);
        drawNumbers(db, set, numbering);
        loadSet(db, run, set);
        const Claimed c = claimRows(db, run, numbering);
        if (c.vouchers == set.size()) {
            whole.commit();
            return c;
        }
        for (SetVoucher &v : set)
            v.number.clear();
    }
    loadSet(db, run, set);
    const Claimed c = claimRows(db, run, numbering);
    if (c.vouchers < set.size()) {
        QSet<qint64> live;
        for (auto q = db.query(QStringLiteral("SELECT DISTINCT w.SEQNO FROM ") + setRows(numbering) + QStringLiteral(" WHERE w.RUNID = ?"),
                               {run});
             q.next();)
            live.insert(q.integer(0));
        QList<SetVoucher> found;
        for (qsizetype i = 0; i < set.size(); ++i)
            if (live.contains(i + 1))
                found << set[i];
        set = found;
    }
    db.exec(QStringLiteral("DELETE FROM {VOU_RELEASE_SET} WHERE RUNID = ?"), {run});
    if (!set.isEmpty()) {
        drawNumbers(db, set, numbering);
        loadSet(db, run, set);
    }
    return c;
}

const QString kLedgerColumns = QStringLiteral(
    "INSERT INTO {PARTYTRN} (EXCHANGE, SEGMENT, WDATE, BILLNO, SBILLNO, CHQNO, TRN_TYPE, TRN_FLAG, NARR, PARTY_CD, "
    "ETAX_CLIENT, DEBIT, CREDIT, VALUE_DATE, QTY, RATE, MKT_RATE, BROK, STAX, TRNSLNO, POSTED, USERID, CONTROLNO, "
    "BRANCHCODE, SETTNO, REASON, INSTR_TYPE) ");

// The ledger row's columns a log row copies, then the log's own.
const QString kLoggedColumns =
    QStringLiteral("EXCHANGE, WDATE, BILLNO, PARTY_CD, NARR, DEBIT, CREDIT, CONTROLNO, SETTNO, VALUE_DATE, USERID, CHQNO");
const QString kLogColumns = QStringLiteral("INSERT INTO {VOUFILE_LOG} (") + kLoggedColumns
                            + QStringLiteral(", STATUS, CHNGDATE, CHNGTIME, MACHINEIP, ") + schema::trailStampColumns() + QStringLiteral(") ");
// The log's own values of a row it adds: the date as %1, the time and the
// machine bound (Posting::logBinds), the server's role and address.
const QString kAddedLogValues = QStringLiteral("'ADD', %1, ?, ?, ") + schema::trailStampValues();

// How a release dates its ledger rows (texts of the voucher row `v`).
struct ValueDates {
    QString journal, bankCash;
};

ValueDates valueDatesOf(VoucherNumbering numbering, const VoucherPostOptions &options)
{
    const bool byDay = numbering == VoucherNumbering::ByDay;
    const QString entry = QStringLiteral("date(v.ENTRYDATE)");
    const QString bill = QStringLiteral("COALESCE(v.BILLDATE, v.VOUDATE)");
    return {byDay ? (options.valueDateFromEntry ? entry : bill) : QStringLiteral("COALESCE(v.BILLDATE, date(v.ENTRYDATE))"),
            options.valueDateFromEntry ? entry : bill};
}

// What a release writes beside the rows: the server's time of the release,
// the operator's machine and the ledger rows' value dates.
struct Posting {
    QDateTime now;
    QString machineIp;
    ValueDates dates;

    // the log's own values of a log row, bound in that order
    QVariantList logBinds() const { return {now.date(), now.toString(QStringLiteral("HH:mm:ss")), machineIp}; }
};

// Where a release's ledger rows are read from, each voucher row as `v`: the
// release's set joined with the rows it claimed, or the rows as their stamp
// hands them on (the release in one pass, below).
struct RowSource {
    QString rows;                // the FROM list
    QString where;               // the release's rows (bound: the run, if any)
    QString number, seq, type;   // the voucher's new number, its place in the set, its type
};

RowSource setSource(VoucherNumbering numbering)
{
    return {setRows(numbering), QStringLiteral("w.RUNID = ?"), QStringLiteral("w.VOUNO"), QStringLiteral("w.SEQNO"),
            QStringLiteral("w.VOUTYPE")};
}

RowSource stampedSource()
{
    return {QStringLiteral("stamped v"), QStringLiteral("1 = 1"), QStringLiteral("v.VOUNO"), QStringLiteral("v.RELSEQ"),
            QStringLiteral("v.VOUTYPE")};
}

QString bankCash(const RowSource &src) { return src.type + QStringLiteral(" IN ('BPV', 'CPV', 'BRV', 'CRV')"); }

// Journal vouchers: one ledger row per voucher row, amounts as they stand.
QString journalRows(const RowSource &src, const QString &valueDate)
{
    return QStringLiteral("SELECT v.EXCHANGE, v.EXCHANGE || '-SX', v.VOUDATE, %1, %1, v.CHQNO, 'V', 'V', v.NARR, v.CLIENTCODE, NULL, "
                          "v.DEBIT, v.CREDIT, %2, 0, 0, 0, 0, 0, 0, 'Y', v.USERID, v.CONTROLNO, v.BRANCHCODE, NULL, NULL, NULL "
                          "FROM %3 WHERE %4 AND %5 = 'JV'")
        .arg(src.number, valueDate, src.rows, src.where, src.type);
}

// Bank and cash vouchers by the day: per voucher row the account's row and a
// contra row on the bank or cash account narrated with the account's name,
// both made by one read of the voucher rows.
QString bankCashByDayRows(const RowSource &src, const QString &valueDate)
{
    const QString amount = QStringLiteral("CASE WHEN %1 THEN COALESCE(v.DEBIT, 0) ELSE COALESCE(v.CREDIT, 0) END").arg(kPayment);
    // the account's side (s.SIDE 1) is the voucher's; the contra's the other
    const QString debit = QStringLiteral("CASE WHEN (%1) = (s.SIDE = 1) THEN %2 ELSE 0 END").arg(kPayment, amount);
    const QString credit = QStringLiteral("CASE WHEN (%1) = (s.SIDE = 1) THEN 0 ELSE %2 END").arg(kPayment, amount);
    return QStringLiteral("SELECT v.EXCHANGE, v.EXCHANGE || '-SX', v.VOUDATE, %1, %1, v.CHQNO, 'V', 'V', "
                          "CASE WHEN s.SIDE = 1 THEN v.NARR ELSE (SELECT m.PAR_NAME FROM {CUPARTYMST} m WHERE m.PAR_CODE = v.CLIENTCODE) END, "
                          "CASE WHEN s.SIDE = 1 THEN v.CLIENTCODE ELSE v.BANKCASHCD END, "
                          "CASE WHEN s.SIDE = 1 THEN v.BANKCASHCD ELSE v.CLIENTCODE END, %2, %3, %4, "
                          "0, 0, 0, 0, 0, 0, 'Y', v.USERID, v.CONTROLNO, v.BRANCHCODE, v.SETTNO, v.REASON, NULL "
                          "FROM %5 CROSS JOIN (SELECT 1 AS SIDE UNION ALL SELECT 2) s WHERE %6 AND %7")
        .arg(src.number, debit, credit, valueDate, src.rows, src.where, bankCash(src));
}

// Bank and cash vouchers by the series: the account rows as they stand, and
// one contra row per account (and cheque, branch, reason, instrument) with
// the account's rows summed, sides exchanged, narrated with the type.
QStringList bankCashBySeriesRows(const RowSource &src)
{
    return {QStringLiteral("SELECT v.EXCHANGE, v.EXCHANGE || '-SX', v.VOUDATE, %1, %1, v.CHQNO, 'V', 'V', v.NARR, v.CLIENTCODE, "
                           "v.BANKCASHCD, v.DEBIT, v.CREDIT, COALESCE(v.BILLDATE, v.VOUDATE), NULL, NULL, NULL, NULL, NULL, NULL, 'Y', "
                           "v.USERID, v.CONTROLNO, v.BRANCHCODE, NULL, v.REASON, v.INSTR_TYPE FROM %2 WHERE %3 AND %4")
                .arg(src.number, src.rows, src.where, bankCash(src)),
            QStringLiteral("SELECT v.EXCHANGE, v.EXCHANGE || '-SX', v.VOUDATE, %1, %1, v.CHQNO, 'V', 'V', v.VOUTYPE, v.BANKCASHCD, "
                           "v.CLIENTCODE, COALESCE(SUM(v.CREDIT), 0), COALESCE(SUM(v.DEBIT), 0), COALESCE(v.BILLDATE, v.VOUDATE), "
                           "NULL, NULL, NULL, NULL, NULL, NULL, 'Y', v.USERID, v.CONTROLNO, v.BRANCHCODE, NULL, v.REASON, v.INSTR_TYPE "
                           "FROM %2 WHERE %3 AND %4 GROUP BY %5, %1, v.EXCHANGE, v.VOUDATE, v.VOUTYPE, v.BRANCHCODE, v.CHQNO, "
                           "v.BANKCASHCD, COALESCE(v.BILLDATE, v.VOUDATE), v.USERID, v.CONTROLNO, v.CLIENTCODE, v.REASON, v.INSTR_TYPE")
                .arg(src.number, src.rows, src.where, bankCash(src), src.seq)};
}

// The selects of a release's ledger rows, journals first.
QStringList ledgerRows(const RowSource &src, VoucherNumbering numbering, const ValueDates &dates)
{
    QStringList selects{journalRows(src, dates.journal)};
    if (numbering == VoucherNumbering::ByDay)
        selects << bankCashByDayRows(src, dates.bankCash);
    else
        selects << bankCashBySeriesRows(src);
    return selects;
}

// Writes the release's ledger rows and logs them (the rows of this release
// only: an earlier release of the same control number is logged already).
// Where the engine hands back the rows an insert makes as it makes them, each
// insert logs its own rows in the same statement; elsewhere the log reads the
// release's ledger rows back once they are all written.
class LedgerWriter {
public:
    LedgerWriter(Database &db, qint64 run, const Posting &posting)
        : m_db(db), m_run(run), m_chained(db.dialect().streamsReturnedRows()), m_logBinds(posting.logBinds())
    {
    }

    // Inserts the ledger rows `select` makes (its one bound value the run).
    qint64 insert(const QString &select)
    {
        if (!m_chained)
            return m_db.exec(kLedgerColumns + select, {m_run});
        return m_db.exec(QStringLiteral("WITH ins AS (") + kLedgerColumns + select + QStringLiteral(" RETURNING ") + kLoggedColumns
                             + QStringLiteral(") ") + kLogColumns + QStringLiteral("SELECT ") + kLoggedColumns + QStringLiteral(", ")
                             + kAddedLogValues.arg(m_db.dialect().dateParam()) + QStringLiteral(" FROM ins"),
                         QVariantList{m_run} + m_logBinds);
    }

    // Logs the ledger rows written, where the inserts did not.
    void finish()
    {
        if (m_chained)
            return;
        m_db.exec(kLogColumns
                      + QStringLiteral("SELECT p.EXCHANGE, p.WDATE, p.BILLNO, p.PARTY_CD, p.NARR, p.DEBIT, p.CREDIT, p.CONTROLNO, "
                                       "p.SETTNO, p.VALUE_DATE, p.USERID, p.CHQNO, ")
                      + kAddedLogValues.arg(m_db.dialect().dateParam())
                      + QStringLiteral(" FROM %1 WHERE w.RUNID = ? ORDER BY w.SEQNO").arg(kSetLedger),
                  m_logBinds + QVariantList{m_run});
    }

private:
    Database &m_db;
    qint64 m_run;
    bool m_chained;
    QVariantList m_logBinds;
};

// Releases the staged set's claimed rows: their ledger rows written and
// logged, the rows stamped with their vouchers' numbers.
void releaseClaimed(Database &db, qint64 run, QList<SetVoucher> &set, VoucherNumbering numbering, const Posting &posting,
                    VoucherSetResult &r)
{
    const Claimed claimed = stageSet(db, run, set, numbering);
    r.lines = claimed.lines;
    if (r.lines == 0)
        return;
    if (claimed.missingAccounts > 0)
        requireAccounts(db, run, numbering);
    LedgerWriter ledger(db, run, posting);
    for (const QString &select : ledgerRows(setSource(numbering), numbering, posting.dates))
        r.ledgerRows += ledger.insert(select);
    // the rows just released, never those of an earlier release
    db.exec(QStringLiteral("UPDATE {VOUFILE} AS v SET VOUNO = w.VOUNO, RELDATE = ? FROM {VOU_RELEASE_SET} w WHERE ")
                + setMatch(numbering),
            {posting.now, run});
    ledger.finish();
    if (claimed.unbalanced > 0)
        requireBalanced(db, run);
}

// The voucher row's columns its ledger rows are made of.
const QString kPostedColumns =
    QStringLiteral("v.EXCHANGE, v.VOUTYPE, v.VOUDATE, v.VOUNO, v.CONTROLNO, v.CLIENTCODE, v.NARR, v.CHQNO, v.DEBIT, v.CREDIT, "
                   "v.BRANCHCODE, v.ENTRYDATE, v.BANKCASHCD, v.USERID, v.BILLDATE, v.SETTNO, v.REASON, v.INSTR_TYPE");

// The release as one statement: the set's voucher rows stamped with their
// numbers, the ledger rows written from the rows as the stamp hands them on
// and logged, and the stamped rows tallied as a claim tallies them, with the
// ledger rows written. Bound: the release's time, the set's lists (no work
// table is loaded for them), the log's values.
QString onePass(Database &db, VoucherNumbering numbering, const ValueDates &dates)
{
    // the set's lists each read through a subquery, so that the server takes
    // them for a few rows and reaches each voucher's rows by its control number
    QString sql = QStringLiteral("WITH stamped AS (UPDATE {VOUFILE} AS v SET VOUNO = w.VOUNO, RELDATE = ? FROM unnest("
                                 "(SELECT CAST(? AS BIGINT[])), (SELECT CAST(? AS DATE[])), (SELECT CAST(? AS TEXT[])), "
                                 "(SELECT CAST(? AS TEXT[])), (SELECT CAST(? AS BIGINT[])), (SELECT CAST(? AS TEXT[]))) "
                                 "AS w(SEQNO, VOUDATE, VOUTYPE, EXCHANGE, CONTROLNO, VOUNO) "
                                 "WHERE %1 RETURNING %2, w.SEQNO AS RELSEQ)")
                      .arg(unpostedOfVoucher(numbering), kPostedColumns);
    const QStringList selects = ledgerRows(stampedSource(), numbering, dates);
    QStringList logged, written;
    for (qsizetype i = 0; i < selects.size(); ++i) {
        const QString name = QStringLiteral("ledger%1").arg(i);
        sql += QStringLiteral(", ") + name + QStringLiteral(" AS (") + kLedgerColumns + selects[i] + QStringLiteral(" RETURNING ")
               + kLoggedColumns + QStringLiteral(")");
        logged << QStringLiteral("SELECT ") + kLoggedColumns + QStringLiteral(" FROM ") + name;
        written << QStringLiteral("(SELECT COUNT(*) FROM ") + name + QStringLiteral(")");
    }
    sql += QStringLiteral(", logged AS (") + kLogColumns + QStringLiteral("SELECT ") + kLoggedColumns + QStringLiteral(", ")
           + kAddedLogValues.arg(db.dialect().dateParam()) + QStringLiteral(" FROM (") + logged.join(QStringLiteral(" UNION ALL "))
           + QStringLiteral(") l) ");
    // each account of the rows looked up once
    const QString missing = QStringLiteral("(SELECT COUNT(*) FROM (SELECT DISTINCT CLIENTCODE, CASE WHEN VOUTYPE = 'JV' THEN NULL "
                                           "ELSE BANKCASHCD END AS BANKCASHCD, CASE WHEN VOUTYPE = 'JV' THEN 'JV' ELSE '' END AS VOUTYPE "
                                           "FROM stamped) v WHERE %1)")
                                .arg(kNoAccount);
    return sql + tallyOf(QStringLiteral("SELECT RELSEQ AS SEQNO, VOUTYPE, DEBIT, CREDIT, 0 AS MISSING FROM stamped"),
                         QStringLiteral(", ") + missing + QStringLiteral(", ") + written.join(QStringLiteral(" + ")));
}

// The set as the one pass binds it: its sequence numbers, days, types,
// exchanges, control numbers and numbers, each a list.
QVariantList setLists(const QList<SetVoucher> &set)
{
    db::ArrayText seq, day, type, exchange, control, number;
    qint64 n = 0;
    for (const SetVoucher &v : set) {
        seq.add(++n);
        day.add(v.key.date);
        type.add(v.key.type);
        exchange.add(v.key.exchange);
        control.add(v.key.controlNo);
        number.add(v.number);
    }
    return {seq.text(), day.text(), type.text(), exchange.text(), control.text(), number.text()};
}

// The usual release in one pass, where the engine hands the rows a change
// makes to the statements beside it: the set numbered from its counters as
// they stand, its rows stamped and posted by one statement, and only then,
// the rows held as a claim holds them, the counters raised. The set is
// staged only for a journal whose balance has to be looked at. A voucher with
// nothing left, a row without an account, or a counter raised meanwhile by
// another release undoes the pass (false), and the release is made with its
// rows claimed before its numbers are drawn.
bool releaseInOnePass(Database &db, qint64 run, QList<SetVoucher> &set, VoucherNumbering numbering, const Posting &posting,
                      VoucherSetResult &r)
{
    Blocks blocks = blocksOf(set);
    readCounters(db, blocks);
    numberSet(set, blocks, numbering);
    db::Transaction pass(db);
    Claimed c;
    qint64 ledgerRows = 0;
    {
        auto q = db.query(onePass(db, numbering, posting.dates), QVariantList{posting.now} + setLists(set) + posting.logBinds());
        c = claimedOf(q);
        c.missingAccounts = q.integer(4);
        ledgerRows = q.integer(5);
    }
    bool usual = c.vouchers == set.size() && c.missingAccounts == 0;
    if (usual) {
        const Blocks read = blocks;
        raiseCounters(db, blocks);
        for (auto it = blocks.cbegin(); it != blocks.cend(); ++it)
            usual = usual && it.value().before == read.value(it.key()).before;
    }
    if (!usual) {
        for (SetVoucher &v : set)
            v.number.clear();
        return false;
    }
    if (c.unbalanced > 0) {
        loadSet(db, run, set);
        requireBalanced(db, run);
    }
    pass.commit();
    r.lines = c.lines;
    r.ledgerRows = ledgerRows;
    return true;
}

void checkKey(const VoucherKey &k)
{
    kindOf(k.type);
    if (!k.date.isValid())
        throw Refusal(QStringLiteral("No valid voucher date given"));
}

QString singleNumber(const VoucherSetResult &r) { return r.numbers.isEmpty() ? QString() : r.numbers.first(); }

} // namespace

bool VoucherValueDateFromEntry(const QString &company) { return Settings::flag(QStringLiteral("VoucherValueDateFromEntry"), company); }

VoucherSetResult PostVoucherSet(Database &db, const QList<VoucherKey> &keys, VoucherNumbering numbering,
                                const VoucherPostOptions &options)
{
    VoucherSetResult r;
    for (const VoucherKey &k : keys)
        checkKey(k);
    if (keys.isEmpty())
        return r;
    db::Transaction tx(db);
    const qint64 run = db.nextSequences(1).first();
    QList<SetVoucher> set = vouchersOf(db, keys, numbering);
    // the server's clock, as every workstation sees the same
    const Posting posting{db::Query::toTimestamp(db.scalar(QStringLiteral("SELECT {NOW}"))), options.machineIp,
                          valueDatesOf(numbering, options)};
    if (!(db.dialect().streamsReturnedRows() && releaseInOnePass(db, run, set, numbering, posting, r)))
        releaseClaimed(db, run, set, numbering, posting, r);
    if (r.lines > 0) {
        for (const SetVoucher &v : set)
            r.numbers << v.number;
        r.vouchers = r.numbers.size();
    }
    db.exec(QStringLiteral("DELETE FROM {VOU_RELEASE_SET} WHERE RUNID = ?"), {run});
    tx.commit();
    return r;
}

QList<VoucherKey> UnpostedVouchers(Database &db, const QDate &date, const QString &type, const QString &exchange, qint64 *lines)
{
    QString sql = QStringLiteral("SELECT v.VOUDATE, v.VOUTYPE, v.EXCHANGE, v.CONTROLNO, COUNT(*) FROM {VOUFILE} v "
                                 "WHERE v.VOUDATE = %1 AND v.EXCHANGE = ? AND ")
                      .arg(db.dialect().dateParam())
                  + unpostedRow(VoucherNumbering::ByDay);
    QVariantList binds{date, exchange};
    if (!type.isEmpty()) {
        sql += QStringLiteral(" AND v.VOUTYPE = ?");
        binds << type;
    }
    QList<VoucherKey> out;
    qint64 rows = 0;
    for (auto q = db.query(sql + QStringLiteral(" GROUP BY v.VOUDATE, v.VOUTYPE, v.EXCHANGE, v.CONTROLNO ORDER BY v.CONTROLNO, v.VOUTYPE"), binds);
         q.next();) {
        out << VoucherKey{q.date(0), q.text(1), q.text(2), q.integer(3), QString()};
        rows += q.integer(4);
    }
    if (lines)
        *lines = rows;
    return out;
}

QString PostVouchers(Database &db, const QDate &voucherDate, const QString &voucherType, const QString &exchange,
                     qint64 controlNo, const VoucherPostOptions &options)
{
    return singleNumber(PostVoucherSet(db, {{voucherDate, voucherType, exchange, controlNo, QString()}}, VoucherNumbering::ByDay, options));
}

QString PostDayVouchers(Database &db, const QDate &voucherDate, const QString &voucherType, const QString &exchange,
                        qint64 controlNo, const QString &series, const VoucherPostOptions &options)
{
    return singleNumber(
        PostVoucherSet(db, {{voucherDate, voucherType, exchange, controlNo, series}}, VoucherNumbering::BySeries, options));
}

} // namespace kovra
