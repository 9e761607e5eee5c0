// The FIFO Proceed run ("FIFO-2") over 1,000,000 trades of 20,000 clients,
// beside one plain running-sum select over the same rows, a plain read of
// them, and the run's floor: in one transaction the run's row taken (the
// company's lock) and the earlier work rows cleared, the running-sum select
// of every column the run copies, joined to the clients as the run reads
// them, and a bare bulk write of as many work rows as the run writes, on
// each engine the run reaches, with the ratios; and the first run right
// after a load of the same trades beside the run on the measured tables.
// KOVRA_BENCH_CLIENTS and KOVRA_BENCH_TRADES_PER_CLIENT give a smaller run;
// scripts/with-postgres adds PostgreSQL.
#include "BenchSupport.h"
#include "FifoDays.h"
#include "db/BulkLoad.h"
#include "db/Database.h"
#include "db/RowReader.h"
#include "fifo/FifoRun.h"

#include <QElapsedTimer>

using namespace kovra;

namespace {

const int kClients = bench::envInt("KOVRA_BENCH_CLIENTS", 20000);
const int kTradesPerClient = bench::envInt("KOVRA_BENCH_TRADES_PER_CLIENT", 50);
using bench::kFifoDay1;
using bench::kFifoDay2;

// A company holding the day's trades as an import leaves them.
struct FifoData {
    bench::Company company;
    explicit FifoData(db::Engine engine)
        : company(engine, bench::declared({QStringLiteral("CUTRNMAST"), QStringLiteral("CUPARTYMST"), QStringLiteral("CUDAILYPRICE"),
                                           QStringLiteral("CUPARA"), QStringLiteral("CUTRN_JDFLAG1"), QStringLiteral("CUFIFORUN"),
                                           QStringLiteral("DAYLOCK")}))
    {
        bench::loadFifoDays(company.db(), kClients, kTradesPerClient);
    }
};

std::map<db::Engine, std::unique_ptr<FifoData>> &held()
{
    static std::map<db::Engine, std::unique_ptr<FifoData>> m;
    return m;
}

FifoData &data(db::Engine e)
{
    auto &d = held()[e];
    if (!d)
        d = std::make_unique<FifoData>(e);
    return *d;
}

const QString kSelection = QStringLiteral(" FROM {CUTRNMAST} t WHERE COALESCE(t.TRADESTATUS, '-') NOT IN ('BF', 'CF') AND t.EXCHANGE = 'NSE' "
                                          "AND t.TRADE_DATE >= ? AND t.TRADE_DATE <= ?");

// The work rows each engine's last run wrote (the floor writes as many).
std::map<db::Engine, qint64> g_written;

// Proceed with "FIFO-2" and "First BF": the plan, then the run in its transaction.
void BM_Proceed(benchmark::State &state, db::Engine e)
{
    db::Database &db = data(e).company.db();
    const fifo::ProceedRequest r = bench::fifoTwoDaysRequest();
    fifo::ProceedResult res;
    for (auto _ : state)
        res = fifo::runProceed(db, fifo::planProceed(db, r));
    g_written[e] = res.rows();
    state.counters["trades"] = double(res.trades);
    state.counters["rows"] = double(res.rows());
    state.counters["splits"] = double(res.splits);
}

// The first run on trades a load has just written, on a company of its own,
// beside the same run once the tables are measured on purpose: the load
// leaves the planner its figures, so the first takes what the second takes
// (99.9 s for 100,000 trades on PostgreSQL when the loaded table had never
// been measured). Printed as a step; the benchmark's own time is not.
void BM_ProceedRightAfterLoad(benchmark::State &state, db::Engine e)
{
    const fifo::ProceedRequest r = bench::fifoTwoDaysRequest();
    for (auto _ : state) {
        state.PauseTiming();
        {
            FifoData fresh(e);
            db::Database &db = fresh.company.db();
            QElapsedTimer t;
            t.start();
            fifo::runProceed(db, fifo::planProceed(db, r));
            const double first = bench::msSince(t);
            for (const char *table : {"CUTRNMAST", "CUPARTYMST", "CUDAILYPRICE"})
                db.refreshStatistics(QString::fromLatin1(table));
            t.restart();
            fifo::runProceed(db, fifo::planProceed(db, r));
            bench::step(e, "Proceed right after a load / on the measured tables", first, bench::msSince(t));
        }
        state.ResumeTiming();
    }
}

// The baseline: the running sum of each client's contract, first in first, read through.
void BM_RunningSum(benchmark::State &state, db::Engine e)
{
    db::Database &db = data(e).company.db();
    for (auto _ : state) {
        qint64 n = 0;
        db::RowReader q(db, QStringLiteral("SELECT t.CLIENTCODE, t.SECURITYNAME, t.TRN_QTY, SUM(t.TRN_QTY) OVER (PARTITION BY t.CLIENTCODE, "
                                           "t.SECURITYNAME, t.OPTIONTYPE, t.STRIKEPRICE ORDER BY t.TRADE_DATE, t.TRADE_TIME, t.TRN_SLNO)")
                                + kSelection,
                        {kFifoDay1, kFifoDay2});
        while (q.next())
            n += q.sign(3);
        benchmark::DoNotOptimize(n);
    }
}

// The least work: the same rows read once, in no order.
void BM_Read(benchmark::State &state, db::Engine e)
{
    db::Database &db = data(e).company.db();
    for (auto _ : state) {
        qint64 n = 0;
        db::RowReader q(db, QStringLiteral("SELECT t.CLIENTCODE, t.SECURITYNAME, t.TRN_QTY") + kSelection, {kFifoDay1, kFifoDay2});
        while (q.next())
            n += q.sign(2);
        benchmark::DoNotOptimize(n);
    }
}


// The floor: what the run must do whatever its matching, on the tables as
// declared. Its parts are timed apart: the lock and the clearing, the
// running-sum select stepped through with every value taken, the bare
// write of the run's number of work rows (each row's values as read, the
// rows past the trades, the splits' delivery copies, repeating the last).
void BM_Floor(benchmark::State &state, db::Engine e)
{
    db::Database &db = data(e).company.db();
    if (!g_written.count(e)) {
        const fifo::ProceedRequest r = bench::fifoTwoDaysRequest();
        g_written[e] = fifo::runProceed(db, fifo::planProceed(db, r)).rows();
    }
    const qint64 rows = g_written[e];
    double lockMs = 0, readMs = 0, writeMs = 0, commitMs = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        db::Transaction tx(db);
        db.exec(QStringLiteral("UPDATE {CUFIFORUN} SET ROWS_WRITTEN = 0 WHERE KEYNO = 1"));
        db.exec(QStringLiteral("DELETE FROM {CUTRN_JDFLAG1}"));
        lockMs = double(t.nsecsElapsed()) / 1e6;
        qint64 read = 0, written = 0;
        double writing = 0;
        {
            db::BulkLoad load(db, QStringLiteral("CUTRN_JDFLAG1"), fifo::workColumns());
            db::RowReader q(db, QStringLiteral("SELECT t.INSTRUMENT_TYPE, t.SYMBOL, t.EXPIRYDATE, t.SECURITYNAME, t.OPTIONTYPE, "
                                               "t.STRIKEPRICE, t.TRADE_DATE, t.CLIENTCODE, t.TRN_SLNO, t.TRN_QTY, t.TRADEPRICE, "
                                               "t.NETPRICE, t.USERID, t.ORDERNO, t.TRADENO, t.TRADE_TIME, t.ORGCLIENTID, t.MULTIPLIER, "
                                               "t.EXCHANGE, t.REF_PRICE, SUM(t.TRN_QTY) OVER (PARTITION BY t.CLIENTCODE, t.SECURITYNAME, "
                                               "t.OPTIONTYPE, t.STRIKEPRICE ORDER BY t.TRADE_DATE, t.TRADE_TIME, t.TRN_SLNO) "
                                               "FROM {CUTRNMAST} t JOIN {CUPARTYMST} p ON p.PAR_CODE = t.CLIENTCODE "
                                               "WHERE COALESCE(t.TRADESTATUS, '-') NOT IN ('BF', 'CF') AND t.EXCHANGE = 'NSE' "
                                               "AND t.TRADE_DATE >= ? AND t.TRADE_DATE <= ? ORDER BY t.CLIENTCODE, t.SECURITYNAME, "
                                               "t.OPTIONTYPE, t.STRIKEPRICE, t.TRADE_DATE, t.TRN_SLNO"),
                            {kFifoDay1, kFifoDay2});
            QElapsedTimer w;
            auto put = [&](const db::RowReader &r) {
                w.start();
                load.beginRow(++written);
                load.integer(1);
                load.integer(written);
                for (int c = 0; c < 20; ++c) {
                    if (c == 9)
                        load.number(r.decimal(c).value_or(Decimal()));
                    else
                        load.text(r.text(c));
                }
                load.text(QByteArrayView("J"));
                load.text(r.text(7));
                writing += double(w.nsecsElapsed());
            };
            while (q.next()) {
                benchmark::DoNotOptimize(q.sign(20));
                ++read;
                if (written < rows)
                    put(q);
            }
            w.start();
            // the rows the run writes past its trades: the last row's values again
            if (read > 0) {
                db::RowReader last(db, QStringLiteral("SELECT t.INSTRUMENT_TYPE, t.SYMBOL, t.EXPIRYDATE, t.SECURITYNAME, t.OPTIONTYPE, "
                                                      "t.STRIKEPRICE, t.TRADE_DATE, t.CLIENTCODE, t.TRN_SLNO, t.TRN_QTY, t.TRADEPRICE, "
                                                      "t.NETPRICE, t.USERID, t.ORDERNO, t.TRADENO, t.TRADE_TIME, t.ORGCLIENTID, "
                                                      "t.MULTIPLIER, t.EXCHANGE, t.REF_PRICE FROM {CUTRNMAST} t ORDER BY t.TRN_SLNO LIMIT 1"));
                if (last.next())
                    while (written < rows)
                        put(last);
            }
            w.start();
            load.finish();
            writing += double(w.nsecsElapsed());
        }
        writeMs = writing / 1e6;
        readMs = double(t.nsecsElapsed()) / 1e6 - lockMs - writeMs;
        QElapsedTimer c;
        c.start();
        tx.commit();
        commitMs = double(c.nsecsElapsed()) / 1e6;
    }
    state.counters["rows"] = double(rows);
    state.counters["lock_ms"] = lockMs;
    state.counters["select_ms"] = readMs;
    state.counters["write_ms"] = writeMs;
    state.counters["commit_ms"] = commitMs;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    for (db::Engine e : bench::engines()) {
        bench::add("Read", e, BM_Read)->Iterations(2);
        bench::add("RunningSum", e, BM_RunningSum)->Iterations(2);
        bench::add("ProceedFifo2", e, BM_Proceed)->Iterations(2);
        bench::add("ProceedFloor", e, BM_Floor)->Iterations(2);
        bench::add("ProceedRightAfterLoad", e, BM_ProceedRightAfterLoad)->Iterations(1);
        bench::ratioWithNote(std::string("Proceed FIFO-2 / its floor, ") + bench::engineName(e), bench::name("ProceedFifo2", e),
                             bench::name("ProceedFloor", e), 1.25,
                             "the floor's parts (lock_ms, select_ms, write_ms, commit_ms) are the ProceedFloor counters above");
        bench::ratio(std::string("Proceed FIFO-2 / running-sum select, ") + bench::engineName(e), bench::name("ProceedFifo2", e),
                     bench::name("RunningSum", e), 3.0);
        bench::ratio(std::string("running-sum select / plain read, ") + bench::engineName(e), bench::name("RunningSum", e),
                     bench::name("Read", e), 100.0);
    }
    const int rc = bench::run(argc, argv);
    held().clear(); // the companies close while the application still stands
    return rc;
}
