#include "common/VoucherRelease.h"

#include "common/Numbering.h"
#include "core/Decimal.h"
#include "core/Refusal.h"
#include "core/Settings.h"
#include "db/BulkLoad.h"
#include "db/Dialect.h"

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

// The release's vouchers (`w`) joined with their unposted rows (`v`).
QString setRows(VoucherNumbering numbering)
{
    return QStringLiteral("{VOU_RELEASE_SET} w JOIN {VOUFILE} v ON ") + kOfVoucher + QStringLiteral(" AND ") + unpostedRow(numbering);
}

QString setMatch(VoucherNumbering numbering)
{
    return QStringLiteral("w.RUNID = ? AND ") + kOfVoucher + QStringLiteral(" AND ") + unpostedRow(numbering);
}

// The release's ledger rows: those of its vouchers carrying their new numbers.
const QString kSetLedger = QStringLiteral("{VOU_RELEASE_SET} w JOIN {PARTYTRN} p ON p.CONTROLNO = w.CONTROLNO "
                                          "AND p.BILLNO = w.VOUNO AND p.EXCHANGE = w.EXCHANGE "
                                          "AND CASE WHEN p.WDATE = w.VOUDATE THEN 1 ELSE 0 END = 1");

const QString kBankCash = QStringLiteral("w.VOUTYPE IN ('BPV', 'CPV', 'BRV', 'CRV')");
const QString kPayment = QStringLiteral("v.VOUTYPE IN ('BPV', 'CPV')");

// A voucher row (`v`, of the voucher `w`) joined with its account (`m`) and
// its bank or cash account (`b`) in the master; the row whose account, or
// bank/cash account, is missing.
const QString kAccountJoins = QStringLiteral(" LEFT JOIN {CUPARTYMST} m ON m.PAR_CODE = v.CLIENTCODE "
                                             "LEFT JOIN {CUPARTYMST} b ON b.PAR_CODE = v.BANKCASHCD");
const QString kNoAccount = QStringLiteral("(m.PAR_CODE IS NULL OR (w.VOUTYPE <> 'JV' AND b.PAR_CODE IS NULL))");

// Refuses a voucher with a row whose account, or bank/cash account, is not in
// the master: its ledger rows would land on no account, or its contra rows be
// left out and the voucher post unbalanced.
void requireAccounts(Database &db, qint64 run, VoucherNumbering numbering)
{
    auto q = db.query(QStringLiteral("SELECT v.CLIENTCODE, v.BANKCASHCD, CASE WHEN m.PAR_CODE IS NULL THEN 0 ELSE 1 END FROM ")
                          + setRows(numbering) + kAccountJoins + QStringLiteral(" WHERE w.RUNID = ? AND ") + kNoAccount
                          + QStringLiteral(" LIMIT 1"),
                      {run});
    if (!q.next())
        return;
    const QString missing = q.integer(2) == 0 ? q.text(0) : q.text(1);
    throw Refusal(missing.isEmpty()
                      ? QStringLiteral("A row of the voucher has no account; the voucher is not released")
                      : QStringLiteral("The account \"%1\" does not exist; the voucher is not released").arg(missing));
}

// Every voucher posts balanced; anything else is undone. A bank or cash
// voucher's contra rows carry its account rows' amounts with the sides
// exchanged, so it balances as written; a journal posts its rows as they
// stand, and is checked.
void requireBalanced(Database &db, qint64 run)
{
    // the engine's sums only pick the suspects; the amounts are compared exactly
    auto q = db.query(QStringLiteral("SELECT w.VOUNO, SUM(COALESCE(p.DEBIT, 0)), SUM(COALESCE(p.CREDIT, 0)) FROM ") + kSetLedger
                          + QStringLiteral(" WHERE w.RUNID = ? AND w.VOUTYPE = 'JV' GROUP BY w.VOUNO "
                                           "HAVING ABS(SUM(COALESCE(p.DEBIT, 0)) - SUM(COALESCE(p.CREDIT, 0))) > 0.00005"),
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

// Draws the vouchers' numbers: each counter is raised by its vouchers in one
// statement (its row then locked to the end of the transaction; counters are
// raised in one order, so two releases never wait on each other), and each
// voucher takes its place in the counter's block in the order of the set.
void drawNumbers(Database &db, QList<SetVoucher> &set, VoucherNumbering numbering)
{
    QMap<QPair<QDate, QString>, qint64> next;
    for (const SetVoucher &v : set)
        ++next[{v.counter.date, v.counter.type}];
    const QString date = db.dialect().dateParam();
    for (auto it = next.begin(); it != next.end(); ++it) {
        const QVariantList key{it.key().first, it.key().second};
        const QVariant last =
            db.scalar(QStringLiteral("INSERT INTO {BILLNOFILE} AS b (BILLDATE, BILLTYPE, LASTNO) VALUES (%1, ?, ?) "
                                     "ON CONFLICT (BILLDATE, BILLTYPE) DO UPDATE SET LASTNO = COALESCE(b.LASTNO, 0) + excluded.LASTNO "
                                     "RETURNING LASTNO")
                          .arg(date),
                      key + QVariantList{it.value()});
        if (last.isNull())
            throw DbError(DbError::Kind::Other, QStringLiteral("No number was issued for \"%1\"").arg(it.key().second));
        it.value() = db::Query::toInteger(last) - it.value();
    }
    for (SetVoucher &v : set) {
        const qint64 serial = ++next[{v.counter.date, v.counter.type}];
        // a series number carries the serial's last seven digits
        v.number = numbering == VoucherNumbering::ByDay ? QString(v.counter.type + QString::number(serial) + v.counter.suffix)
                                                        : QString(v.counter.type + QString::number(10000000 + serial).mid(1));
    }
}

struct Claimed {
    qint64 lines = 0, vouchers = 0;
    qint64 missingAccounts = 0; // rows whose account, or bank/cash account, is not in the master
    qint64 unbalanced = 0;      // journals whose debits and credits look different
};

// Claims the release's unposted voucher rows: on the server each is locked,
// so that a second operator releasing the same voucher waits here, then finds
// it released; SQLite's transaction holds the file's write lock already.
// Counts the rows, the vouchers that have any, the rows without an account
// and the journals that may not balance (a journal posts its rows as they
// stand, so its ledger rows balance when its rows do).
Claimed claimRows(Database &db, qint64 run, VoucherNumbering numbering)
{
    const QString lock = db.dialect().rowLockClause();
    auto q = db.query(QStringLiteral("SELECT COALESCE(SUM(g.N), 0), COUNT(*), COALESCE(SUM(g.MISSING), 0), "
                                     "COALESCE(SUM(g.UNBALANCED), 0) FROM (SELECT COUNT(*) AS N, SUM(c.MISSING) AS MISSING, "
                                     "CASE WHEN MIN(c.VOUTYPE) = 'JV' AND ABS(SUM(c.DEBIT) - SUM(c.CREDIT)) > 0.00005 "
                                     "THEN 1 ELSE 0 END AS UNBALANCED FROM (SELECT w.SEQNO, w.VOUTYPE, "
                                     "COALESCE(v.DEBIT, 0) AS DEBIT, COALESCE(v.CREDIT, 0) AS CREDIT, "
                                     "CASE WHEN %1 THEN 1 ELSE 0 END AS MISSING FROM ")
                              .arg(kNoAccount)
                          + setRows(numbering) + kAccountJoins + QStringLiteral(" WHERE w.RUNID = ?")
                          + (lock.isEmpty() ? QString() : lock + QStringLiteral(" OF v")) + QStringLiteral(") c GROUP BY c.SEQNO) g"),
                      {run});
    Claimed c;
    if (q.next()) {
        c.lines = q.integer(0);
        c.vouchers = q.integer(1);
        c.missingAccounts = q.integer(2);
        c.unbalanced = q.integer(3);
    }
    return c;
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
const QString kLogColumns =
    QStringLiteral("INSERT INTO {VOUFILE_LOG} (") + kLoggedColumns + QStringLiteral(", STATUS, CHNGDATE, CHNGTIME, MACHINEIP) ");

// Writes the release's ledger rows and logs them (the rows of this release
// only: an earlier release of the same control number is logged already).
// Where the engine hands back the rows an insert makes as it makes them, each
// insert logs its own rows in the same statement; elsewhere the log reads the
// release's ledger rows back once they are all written.
class LedgerWriter {
public:
    LedgerWriter(Database &db, qint64 run, const QDateTime &now, const QString &machineIp)
        : m_db(db), m_run(run), m_chained(db.dialect().streamsReturnedRows()),
          m_logBinds{now.date(), now.toString(QStringLiteral("HH:mm:ss")), machineIp}
    {
    }

    // Inserts the ledger rows `select` makes (its one bound value the run).
    qint64 insert(const QString &select)
    {
        if (!m_chained)
            return m_db.exec(kLedgerColumns + select, {m_run});
        return m_db.exec(QStringLiteral("WITH ins AS (") + kLedgerColumns + select + QStringLiteral(" RETURNING ") + kLoggedColumns
                             + QStringLiteral(") ") + kLogColumns + QStringLiteral("SELECT ") + kLoggedColumns
                             + QStringLiteral(", 'ADD', %1, ?, ? FROM ins").arg(m_db.dialect().dateParam()),
                         QVariantList{m_run} + m_logBinds);
    }

    // Logs the ledger rows written, where the inserts did not.
    void finish()
    {
        if (m_chained)
            return;
        m_db.exec(kLogColumns
                      + QStringLiteral("SELECT p.EXCHANGE, p.WDATE, p.BILLNO, p.PARTY_CD, p.NARR, p.DEBIT, p.CREDIT, p.CONTROLNO, "
                                       "p.SETTNO, p.VALUE_DATE, p.USERID, p.CHQNO, 'ADD', %1, ?, ? FROM %2 WHERE w.RUNID = ? "
                                       "ORDER BY w.SEQNO")
                            .arg(m_db.dialect().dateParam(), kSetLedger),
                  m_logBinds + QVariantList{m_run});
    }

private:
    Database &m_db;
    qint64 m_run;
    bool m_chained;
    QVariantList m_logBinds;
};

// Journal vouchers: one ledger row per voucher row, amounts as they stand.
qint64 postJournals(LedgerWriter &ledger, VoucherNumbering numbering, const QString &valueDate)
{
    return ledger.insert(QStringLiteral("SELECT v.EXCHANGE, v.EXCHANGE || '-SX', v.VOUDATE, w.VOUNO, w.VOUNO, v.CHQNO, 'V', 'V', "
                                        "v.NARR, v.CLIENTCODE, NULL, v.DEBIT, v.CREDIT, %1, 0, 0, 0, 0, 0, 0, 'Y', v.USERID, "
                                        "v.CONTROLNO, v.BRANCHCODE, NULL, NULL, NULL FROM %2 WHERE w.RUNID = ? AND w.VOUTYPE = 'JV'")
                             .arg(valueDate, setRows(numbering)));
}

// Bank and cash vouchers by the day: per voucher row the account's row and a
// contra row on the bank or cash account narrated with the account's name,
// both made by one read of the voucher rows.
qint64 postBankCashByDay(LedgerWriter &ledger, const QString &valueDate)
{
    const QString amount = QStringLiteral("CASE WHEN %1 THEN COALESCE(v.DEBIT, 0) ELSE COALESCE(v.CREDIT, 0) END").arg(kPayment);
    // the account's side (s.SIDE 1) is the voucher's; the contra's the other
    const QString debit = QStringLiteral("CASE WHEN (%1) = (s.SIDE = 1) THEN %2 ELSE 0 END").arg(kPayment, amount);
    const QString credit = QStringLiteral("CASE WHEN (%1) = (s.SIDE = 1) THEN 0 ELSE %2 END").arg(kPayment, amount);
    return ledger.insert(
        QStringLiteral("SELECT v.EXCHANGE, v.EXCHANGE || '-SX', v.VOUDATE, w.VOUNO, w.VOUNO, v.CHQNO, 'V', 'V', "
                       "CASE WHEN s.SIDE = 1 THEN v.NARR ELSE (SELECT m.PAR_NAME FROM {CUPARTYMST} m WHERE m.PAR_CODE = v.CLIENTCODE) END, "
                       "CASE WHEN s.SIDE = 1 THEN v.CLIENTCODE ELSE v.BANKCASHCD END, "
                       "CASE WHEN s.SIDE = 1 THEN v.BANKCASHCD ELSE v.CLIENTCODE END, %1, %2, %3, "
                       "0, 0, 0, 0, 0, 0, 'Y', v.USERID, v.CONTROLNO, v.BRANCHCODE, v.SETTNO, v.REASON, NULL "
                       "FROM %4 CROSS JOIN (SELECT 1 AS SIDE UNION ALL SELECT 2) s WHERE w.RUNID = ? AND %5")
            .arg(debit, credit, valueDate, setRows(VoucherNumbering::ByDay), kBankCash));
}

// Bank and cash vouchers by the series: the account rows as they stand, and
// one contra row per account (and cheque, branch, reason, instrument) with
// the account's rows summed, sides exchanged, narrated with the type.
qint64 postBankCashBySeries(LedgerWriter &ledger)
{
    const QString rows = setRows(VoucherNumbering::BySeries);
    qint64 n = ledger.insert(QStringLiteral("SELECT v.EXCHANGE, v.EXCHANGE || '-SX', v.VOUDATE, w.VOUNO, w.VOUNO, v.CHQNO, 'V', 'V', "
                                            "v.NARR, v.CLIENTCODE, v.BANKCASHCD, v.DEBIT, v.CREDIT, COALESCE(v.BILLDATE, v.VOUDATE), "
                                            "NULL, NULL, NULL, NULL, NULL, NULL, 'Y', v.USERID, v.CONTROLNO, v.BRANCHCODE, NULL, "
                                            "v.REASON, v.INSTR_TYPE FROM %1 WHERE w.RUNID = ? AND %2")
                                 .arg(rows, kBankCash));
    n += ledger.insert(QStringLiteral("SELECT v.EXCHANGE, v.EXCHANGE || '-SX', v.VOUDATE, w.VOUNO, w.VOUNO, v.CHQNO, 'V', 'V', "
                                      "v.VOUTYPE, v.BANKCASHCD, v.CLIENTCODE, COALESCE(SUM(v.CREDIT), 0), COALESCE(SUM(v.DEBIT), 0), "
                                      "COALESCE(v.BILLDATE, v.VOUDATE), NULL, NULL, NULL, NULL, NULL, NULL, 'Y', v.USERID, "
                                      "v.CONTROLNO, v.BRANCHCODE, NULL, v.REASON, v.INSTR_TYPE FROM %1 WHERE w.RUNID = ? AND %2 "
                                      "GROUP BY w.SEQNO, w.VOUNO, v.EXCHANGE, v.VOUDATE, v.VOUTYPE, v.BRANCHCODE, v.CHQNO, "
                                      "v.BANKCASHCD, COALESCE(v.BILLDATE, v.VOUDATE), v.USERID, v.CONTROLNO, v.CLIENTCODE, "
                                      "v.REASON, v.INSTR_TYPE")
                           .arg(rows, kBankCash));
    return n;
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
    const Claimed claimed = stageSet(db, run, set, numbering);
    r.lines = claimed.lines;
    if (r.lines > 0) {
        if (claimed.missingAccounts > 0)
            requireAccounts(db, run, numbering);
        // the server's clock, as every workstation sees the same
        const QDateTime now = db::Query::toTimestamp(db.scalar(QStringLiteral("SELECT {NOW}")));
        const bool byDay = numbering == VoucherNumbering::ByDay;
        const QString journalValueDate = byDay && !options.valueDateFromEntry ? QStringLiteral("COALESCE(v.BILLDATE, v.VOUDATE)")
                                         : byDay                            ? QStringLiteral("date(v.ENTRYDATE)")
                                                                            : QStringLiteral("COALESCE(v.BILLDATE, date(v.ENTRYDATE))");
        LedgerWriter ledger(db, run, now, options.machineIp);
        r.ledgerRows = postJournals(ledger, numbering, journalValueDate);
        r.ledgerRows += byDay ? postBankCashByDay(ledger, options.valueDateFromEntry ? QStringLiteral("date(v.ENTRYDATE)")
                                                                                     : QStringLiteral("COALESCE(v.BILLDATE, v.VOUDATE)"))
                              : postBankCashBySeries(ledger);
        // the rows just released, never those of an earlier release
        db.exec(QStringLiteral("UPDATE {VOUFILE} AS v SET VOUNO = w.VOUNO, RELDATE = ? FROM {VOU_RELEASE_SET} w WHERE ")
                    + setMatch(numbering),
                {now, run});
        ledger.finish();
        if (claimed.unbalanced > 0)
            requireBalanced(db, run);
        for (const SetVoucher &v : set)
            r.numbers << v.number;
        r.vouchers = r.numbers.size();
    }
    db.exec(QStringLiteral("DELETE FROM {VOU_RELEASE_SET} WHERE RUNID = ?"), {run});
    tx.commit();
    return r;
}

QList<VoucherKey> UnpostedVouchers(Database &db, const QDate &date, const QString &type, const QString &exchange)
{
    QString sql = QStringLiteral("SELECT DISTINCT v.VOUDATE, v.VOUTYPE, v.EXCHANGE, v.CONTROLNO FROM {VOUFILE} v "
                                 "WHERE v.VOUDATE = %1 AND v.EXCHANGE = ? AND ")
                      .arg(db.dialect().dateParam())
                  + unpostedRow(VoucherNumbering::ByDay);
    QVariantList binds{date, exchange};
    if (!type.isEmpty()) {
        sql += QStringLiteral(" AND v.VOUTYPE = ?");
        binds << type;
    }
    QList<VoucherKey> out;
    for (auto q = db.query(sql + QStringLiteral(" ORDER BY v.CONTROLNO, v.VOUTYPE"), binds); q.next();)
        out << VoucherKey{q.date(0), q.text(1), q.text(2), q.integer(3), QString()};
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
