// Releases a day's 100,000 waiting voucher lines (by default) from the
// release list of the day, a type at a time (bank payments, bank receipts,
// journals): each voucher numbered on its counter of the day, its ledger rows
// written, its lines stamped and its ledger rows logged, in one transaction
// per type. Beside it, in the same run and tables: the same ledger rows by
// plain bulk inserts (the baseline), and the least work a release can do:
// its question's count and the count again in its transaction, the type's
// numbers drawn, the lines read with their accounts' names, the ledger and
// log rows by plain bulk inserts and the voucher lines stamped by one plain
// update per type.
//
// On SQLite each run pays one checkpoint of the write-ahead log, at its end:
// the engine's own checkpoint at a commit is set off in the bench's companies,
// so that the release's three commits (one per type) do not copy the ledger's
// index pages into the file three times where the baseline's one commit
// copies them once. Every run checkpoints the whole of what it wrote.
#include "BenchSupport.h"

#include "accounts/VoucherReleaseRun.h"
#include "db/BulkLoad.h"
#include "db/Clock.h"
#include "db/Dialect.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>

using namespace kovra;

namespace {

const QDate kDay(2024, 4, 5);
constexpr int kClients = 1000;

int lines() { return bench::envInt("KOVRA_BENCH_RELEASE_LINES", 100000); }

QString clientCode(int i) { return QStringLiteral("C%1").arg(i % kClients, 5, 10, QLatin1Char('0')); }
// Of every four lines: a bank payment, a bank receipt and a journal of two lines.
QString typeOf(int i) { return i % 4 == 0 ? QStringLiteral("BPV") : i % 4 == 1 ? QStringLiteral("BRV") : QStringLiteral("JV"); }
qint64 controlOf(int i) { return i % 4 == 3 ? i : i + 1; } // a journal's two lines share one
Decimal amount(int i) { return Decimal(100 + (i / 4) % 50); }
bool debitSide(int i) { return i % 4 == 0 || i % 4 == 2; }
// The ledger rows of a line: bank and cash lines two, journal lines one.
int ledgerRowsOf(int i) { return i % 4 < 2 ? 2 : 1; }

// On SQLite: copies the write-ahead log into the file, as the engine does
// at a commit past its threshold.
void checkpoint(db::Database &db)
{
    if (db.engine() == db::Engine::Sqlite)
        db.exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
}

// A company that knows the clients and the bank, with the day's lines waiting.
std::unique_ptr<bench::Company> company(db::Engine engine, bool withVouchers)
{
    auto c = std::make_unique<bench::Company>(engine, schema::fullCatalogue());
    db::Database &db = c->db();
    db::Transaction tx(db);
    {
        db::BulkLoad load(db, QStringLiteral("CUPARTYMST"), {QStringLiteral("PAR_CODE"), QStringLiteral("PAR_NAME")});
        for (int i = 0; i < kClients; ++i) {
            load.beginRow(i + 1);
            load.text(clientCode(i));
            load.text(QString(QStringLiteral("Client ") + clientCode(i)));
        }
        load.beginRow(kClients + 1);
        load.text(QStringLiteral("HDFC01"));
        load.text(QStringLiteral("Bank"));
        load.finish();
    }
    db.exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, FINYRFROM, FINYRTO) VALUES ('NSE', ?, ?)"),
            {QDate(2024, 4, 1), QDate(2025, 3, 31)});
    if (withVouchers) {
        db::BulkLoad v(db, QStringLiteral("VOUFILE"),
                       {QStringLiteral("EXCHANGE"), QStringLiteral("VOUTYPE"), QStringLiteral("VOUDATE"), QStringLiteral("VOUNO"),
                        QStringLiteral("CONTROLNO"), QStringLiteral("CLIENTCODE"), QStringLiteral("NARR"), QStringLiteral("CHQNO"),
                        QStringLiteral("DEBIT"), QStringLiteral("CREDIT"), QStringLiteral("BANKCASHCD"), QStringLiteral("USERID"),
                        QStringLiteral("BRANCHCODE")});
        for (int i = 0; i < lines(); ++i) {
            const bool bank = i % 4 < 2;
            v.beginRow(i + 1);
            v.text(QStringLiteral("NSE"));
            v.text(typeOf(i));
            v.date(kDay);
            v.text(QStringLiteral("UnPosted"));
            v.integer(controlOf(i));
            v.text(clientCode(i));
            v.text(QStringLiteral("voucher line"));
            if (bank)
                v.integer(100000 + i);
            else
                v.null();
            v.number(debitSide(i) ? amount(i) : Decimal());
            v.number(debitSide(i) ? Decimal() : amount(i));
            v.text(bank ? QStringLiteral("HDFC01") : QString());
            v.text(QStringLiteral("OP1"));
            v.text(QStringLiteral("HO"));
        }
        v.finish();
    }
    tx.commit();
    db.refreshStatistics(QStringLiteral("CUPARTYMST"));
    if (withVouchers)
        db.refreshStatistics(QStringLiteral("VOUFILE"));
    if (engine == db::Engine::Sqlite) {
        checkpoint(db);
        db.exec(QStringLiteral("PRAGMA wal_autocheckpoint = 0"));
    }
    return c;
}

void BM_ReleaseTheDay(benchmark::State &state, db::Engine engine)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto c = company(engine, true);
        state.ResumeTiming();
        qint64 released = 0;
        for (const QString &type : {QStringLiteral("BPV"), QStringLiteral("BRV"), QStringLiteral("JV")}) {
            const accounts::VoucherReleasePlan plan =
                accounts::planDayRelease(c->db(), QStringLiteral("NSE"), QStringLiteral("05-04-2024"), type, QStringLiteral("OP1"),
                                         QStringLiteral("10.0.0.7"), QStringLiteral("Ben"));
            released += accounts::applyVoucherRelease(c->db(), plan).lines;
        }
        checkpoint(c->db());
        state.PauseTiming();
        qint64 ledger = 0;
        for (int i = 0; i < lines(); ++i)
            ledger += ledgerRowsOf(i);
        if (released != lines() || c->db().scalar(QStringLiteral("SELECT COUNT(*) FROM {PARTYTRN}")).toLongLong() != ledger)
            state.SkipWithError("not every line was released");
        c.reset();
        state.ResumeTiming();
    }
    state.counters["lines"] = lines();
}

// The release's ledger rows (of one voucher type; empty: of every type), or
// their log rows, by the bulk load: every column the release writes, with
// its values (a bank line's contra row on the bank, narrated with the
// account's name and carrying the account beside it).
// A voucher's number: its type's counter's last number before the day's
// block (`before`) and the voucher's place among the type's vouchers, in the
// order of their control numbers (the lines of a voucher of the day lie four
// apart by type).
QString voucherNumber(int i, qint64 before) { return QStringLiteral("%1%2-0504").arg(typeOf(i)).arg(before + i / 4 + 1); }

void loadLedger(db::Database &db, const QString &table, const QString &type = QString(), qint64 before = 0)
{
    const bool log = table == QLatin1String("VOUFILE_LOG");
    QStringList columns{QStringLiteral("EXCHANGE"), QStringLiteral("WDATE"), QStringLiteral("BILLNO"), QStringLiteral("PARTY_CD"),
                        QStringLiteral("NARR"), QStringLiteral("DEBIT"), QStringLiteral("CREDIT"), QStringLiteral("CONTROLNO"),
                        QStringLiteral("USERID"), QStringLiteral("CHQNO"), QStringLiteral("VALUE_DATE")};
    if (log)
        columns << QStringLiteral("STATUS") << QStringLiteral("CHNGDATE") << QStringLiteral("CHNGTIME") << QStringLiteral("MACHINEIP");
    else
        columns << QStringLiteral("SEGMENT") << QStringLiteral("SBILLNO") << QStringLiteral("TRN_TYPE") << QStringLiteral("TRN_FLAG")
                << QStringLiteral("ETAX_CLIENT") << QStringLiteral("QTY") << QStringLiteral("RATE") << QStringLiteral("MKT_RATE")
                << QStringLiteral("BROK") << QStringLiteral("STAX") << QStringLiteral("TRNSLNO") << QStringLiteral("POSTED")
                << QStringLiteral("BRANCHCODE");
    db::BulkLoad l(db, table, columns);
    qint64 n = 0;
    for (int i = 0; i < lines(); ++i)
        for (int r = 0; r < ledgerRowsOf(i) && (type.isEmpty() || typeOf(i) == type); ++r) {
            const bool debit = debitSide(i) != (r == 1);
            const bool bank = i % 4 < 2;
            const QString number = voucherNumber(i, before);
            l.beginRow(++n);
            l.text(QStringLiteral("NSE"));
            l.date(kDay);
            l.text(number);
            l.text(r == 1 ? QStringLiteral("HDFC01") : clientCode(i));
            l.text(r == 1 ? QString(QStringLiteral("Client ") + clientCode(i)) : QStringLiteral("voucher line"));
            l.number(debit ? amount(i) : Decimal());
            l.number(debit ? Decimal() : amount(i));
            l.integer(controlOf(i));
            l.text(QStringLiteral("OP1"));
            if (bank)
                l.text(QString::number(100000 + i));
            else
                l.null();
            l.date(kDay);
            if (log) {
                l.text(QStringLiteral("ADD"));
                l.date(kDay);
                l.text(QStringLiteral("18:00:00"));
                l.text(QStringLiteral("10.0.0.7"));
                continue;
            }
            l.text(QStringLiteral("NSE-SX"));
            l.text(number);
            l.text(QStringLiteral("V"));
            l.text(QStringLiteral("V"));
            if (bank)
                l.text(r == 1 ? clientCode(i) : QStringLiteral("HDFC01"));
            else
                l.null();
            for (int zero = 0; zero < 5; ++zero)
                l.number(Decimal());
            l.integer(0);
            l.text(QStringLiteral("Y"));
            l.text(QStringLiteral("HO"));
        }
    l.finish();
}

// The baseline: the same ledger rows, written by plain inserts.
void BM_PlainLedgerInserts(benchmark::State &state, db::Engine engine)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto c = company(engine, false);
        state.ResumeTiming();
        db::Transaction tx(c->db());
        loadLedger(c->db(), QStringLiteral("PARTYTRN"));
        tx.commit();
        checkpoint(c->db());
        state.PauseTiming();
        c.reset();
        state.ResumeTiming();
    }
    state.counters["lines"] = lines();
}

// The least a release must do: count the type's waiting vouchers and lines
// for its question and again once it holds the day, draw the type's numbers
// (one a voucher), read the lines it posts (locked on the server) with the
// names of their accounts (a bank or cash line's contra row is narrated with
// its account's name), write the ledger rows and their log rows (every column
// the release writes; the ledger rows' 27 and the log rows' 16), and stamp
// each voucher line with its voucher's number and the release time, a type at
// a time in a transaction of its own, as the release runs. A voucher's number
// is the next of its counter's block in the order of the vouchers' control
// numbers, the same on its ledger rows and its lines.
//
// On PostgreSQL the bulk load refreshes a table's statistics after a commit
// once the table grew by a tenth; the bench's ledger and log are empty before
// the day, so each type's commit measures them again. The release writes its
// rows by statement and makes no such refresh (the server's own upkeep
// measures the tables in the background), so the floor's commits are left
// out of its time there (the commit itself, with no flush to disk, takes a
// millisecond).
void BM_LeastWork(benchmark::State &state, db::Engine engine)
{
    using Clock = std::chrono::steady_clock;
    const auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
    for (auto _ : state) {
        auto c = company(engine, true);
        const auto start = Clock::now();
        double commits = 0;
        db::Database &db = c->db();
        const QString date = db.dialect().dateParam();
        const QString ofType = QStringLiteral(" FROM {VOUFILE} WHERE VOUDATE = %1 AND EXCHANGE = 'NSE' AND VOUTYPE = ? AND VOUNO = 'UnPosted'")
                                   .arg(date);
        // the question names the vouchers and their lines
        const auto waiting = [&](const QString &type) {
            auto q = db.query(QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT CONTROLNO)") + ofType, {kDay, type});
            q.next();
            return std::pair(q.integer(0), q.integer(1));
        };
        for (const QString &type : {QStringLiteral("BPV"), QStringLiteral("BRV"), QStringLiteral("JV")}) {
            const auto asked = waiting(type);
            db::Transaction tx(db);
            if (waiting(type) != asked)
                state.SkipWithError("the lines changed");
            const qint64 before =
                db.scalar(QStringLiteral("INSERT INTO {BILLNOFILE} AS b (BILLDATE, BILLTYPE, LASTNO) VALUES (%1, ?, ?) "
                                         "ON CONFLICT (BILLDATE, BILLTYPE) DO UPDATE SET LASTNO = COALESCE(b.LASTNO, 0) + excluded.LASTNO "
                                         "RETURNING LASTNO")
                              .arg(date),
                          {kDay, type, asked.second})
                    .toLongLong()
                - asked.second;
            // The type's waiting lines read with their accounts' names, as
            // a release reads what it posts, and on the server locked, as it
            // holds them against a second operator's release.
            {
                const QString lock = db.dialect().rowLockClause();
                db::Query q = db.query(QStringLiteral("SELECT v.EXCHANGE, v.VOUDATE, v.CONTROLNO, v.CLIENTCODE, v.NARR, v.CHQNO, v.DEBIT, "
                                                      "v.CREDIT, v.BANKCASHCD, v.USERID, v.BRANCHCODE, m.PAR_NAME FROM {VOUFILE} v "
                                                      "LEFT JOIN {CUPARTYMST} m ON m.PAR_CODE = v.CLIENTCODE "
                                                      "WHERE v.VOUTYPE = ? AND v.VOUNO = 'UnPosted'")
                                           + (lock.isEmpty() ? QString() : lock + QStringLiteral(" OF v")),
                                       {type});
                while (q.next()) {
                }
            }
            loadLedger(db, QStringLiteral("PARTYTRN"), type, before);
            loadLedger(db, QStringLiteral("VOUFILE_LOG"), type, before);
            // each line stamped with its voucher's number: the counter's
            // block taken in the order of the vouchers' control numbers
            db.exec(QStringLiteral("UPDATE {VOUFILE} AS v SET VOUNO = v.VOUTYPE || CAST(CAST(? AS BIGINT) + r.N AS TEXT) || '-0504', "
                                   "RELDATE = ? FROM (SELECT CONTROLNO, ROW_NUMBER() OVER (ORDER BY CONTROLNO) AS N FROM (SELECT DISTINCT "
                                   "CONTROLNO")
                        + ofType + QStringLiteral(") d) r WHERE v.CONTROLNO = r.CONTROLNO AND v.VOUTYPE = ? AND v.VOUNO = 'UnPosted'"),
                    {before, QDateTime(kDay, QTime(18, 0)), kDay, type, type});
            const auto committing = Clock::now();
            tx.commit();
            if (engine == db::Engine::Postgres)
                commits += seconds(Clock::now() - committing);
        }
        checkpoint(db);
        state.SetIterationTime(seconds(Clock::now() - start) - commits);
        // every line carries the number its ledger rows carry
        if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM {VOUFILE} v WHERE NOT EXISTS (SELECT 1 FROM {PARTYTRN} p "
                                     "WHERE p.CONTROLNO = v.CONTROLNO AND p.BILLNO = v.VOUNO)"))
                .toLongLong()
            != 0)
            state.SkipWithError("a line's number is not its ledger rows'");
        c.reset();
    }
    state.counters["lines"] = lines();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    db::Clock::setFixed(QDateTime(kDay, QTime(18, 0)));
    for (db::Engine e : bench::engines()) {
        bench::repeated(bench::add("PlainLedgerInserts", e, BM_PlainLedgerInserts));
        // The release and its floor take turns, so that a slower spell of the
        // machine or the server falls on both alike.
        for (int run = 0; run < bench::envInt("KOVRA_BENCH_RUNS", 3); ++run) {
            bench::add("ReleaseTheDay", e, BM_ReleaseTheDay)->Iterations(1);
            // timed by hand: the floor's commits on the server are left out (above)
            benchmark::RegisterBenchmark(bench::name("LeastWork", e).c_str(), [e](benchmark::State &s) { BM_LeastWork(s, e); })
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime()
                ->Iterations(1);
        }
        bench::ratio(std::string("release / plain ledger inserts (") + bench::engineName(e) + ")", bench::name("ReleaseTheDay", e),
                     bench::name("PlainLedgerInserts", e), 2.0);
        bench::ratio(std::string("least work / plain ledger inserts (") + bench::engineName(e) + ")", bench::name("LeastWork", e),
                     bench::name("PlainLedgerInserts", e), 2.0);
        bench::ratio(std::string("release / least work (") + bench::engineName(e) + ")", bench::name("ReleaseTheDay", e),
                     bench::name("LeastWork", e), 1.25);
    }
    const int rc = bench::run(argc, argv);
    std::printf("floor: the least work; besides the ledger rows a release must count the vouchers and lines it asks about and again\n"
                "       once it holds the day, draw the type's numbers (one a voucher), read the lines it posts with their accounts'\n"
                "       names (locked on the server), write every column of the ledger and log rows the release writes, and stamp every\n"
                "       voucher line with its voucher's number (the counter's block in control-number order, as on its ledger rows),\n"
                "       one transaction per type (on PostgreSQL the stamp, a new version of each line in every index of the voucher table, costs about half\n"
                "       the plain inserts; the statistics' refresh the bulk load makes at the floor's commits, for a ledger empty\n"
                "       before the day, is left out: the release makes none).\n");
    return rc;
}
