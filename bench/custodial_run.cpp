// Runs the custodial brokerage posting of one trade date over 200,000
// generated custodial trades of 4,000 clients (one in four with same-day
// slabs), beside one aggregate SELECT of the same rows (quantity and value per
// client, contract and side), in the same process; prints both and their
// ratio. SQLite always; PostgreSQL too when KOVRA_TEST_DB=postgres and the PG*
// variables name a server (scripts/with-postgres).
//
// Beside them, the floor: that SELECT and the least the run writes, its rows
// (the day's charge rows and ledger lines, the cut rows' copies) written by
// the bulk-load service into tables of their columns and indexes, as a run
// that makes its rows in the program must write them, and the day's same-day
// flags written again in place, in one transaction. Nothing is priced,
// paired or summed there.
//
// And mark_as_read_ratio: the day's rows read while every row's flag is
// written (one UPDATE ... RETURNING where the engine streams it), against
// the same SELECT: the least of a run that marked the day as it read it,
// to set beside the read and the flag writes the run makes today.
#include "BenchSupport.h"
#include "StoredRows.h"

#include "billing/CustodialRun.h"
#include "db/BulkLoad.h"
#include "db/Database.h"
#include "db/Dialect.h"
#include "db/RowReader.h"
#include "schema/Schema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace kovra;

namespace {

// KOVRA_BENCH_TRADES scales the run down for a quick look; KOVRA_BENCH_ITERATIONS
// sets how often each engine runs it.
const int kTrades = bench::envInt("KOVRA_BENCH_TRADES", 200000);
const int kClients = qMax(1, kTrades / 50);
const QDate kDay(2025, 6, 16);
// The run's goal, as a ratio to the aggregate SELECT.
constexpr double kGoal = 3.0;

QString client(int i) { return QStringLiteral("K%1").arg(i, 5, 10, QLatin1Char('0')); }

void generate(db::Database &db)
{
    schema::upgrade(db);
    QRandomGenerator g(42);
    const QStringList symbols{"USDINR", "EURINR", "GBPINR", "JPYINR"};
    db::Transaction tx(db);
    db.exec(QStringLiteral("INSERT INTO {USERFILE} (USERID, NCDEXUNLOCKDAYS) VALUES ('ADMIN', 0)"));
    db.exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, COMPANY, FINYRFROM, FINYRTO, STAXPER, STAXPER_OLD, NEWSTAXDATE, STAXCD, "
                           "NSETAXCD, STAMPDUTYCONTROL, BROKACCOUNT, DEF_STCODE) "
                           "VALUES ('NSE', 'Bench Broking', ?, ?, 0, 0, ?, 'STAX', 'TRXN', 'STAMPDT', 'BROK', '27')"),
            {QDate(2025, 4, 1), QDate(2026, 3, 31), QDate(2017, 7, 1)});
    // The upgrade gives each exchange the standard GST rates: the day's own replace them.
    db.exec(QStringLiteral("DELETE FROM {STAXMST} WHERE EXCHANGE = 'NSE'"));
    for (const char *type : {"CGST", "SGST", "UTT"})
        db.exec(QStringLiteral("INSERT INTO {STAXMST} (EXCHANGE, TAXTYPE, DATEFROM, DATETO, TAXPER) VALUES ('NSE', ?, ?, ?, 9)"),
                {QString::fromLatin1(type), QDate(2017, 7, 1), QDate(2050, 12, 31)});
    db.exec(QStringLiteral("INSERT INTO {STAXMST} (EXCHANGE, TAXTYPE, DATEFROM, DATETO, TAXPER) VALUES ('NSE', 'IGST', ?, ?, 18)"),
            {QDate(2017, 7, 1), QDate(2050, 12, 31)});
    db.exec(QStringLiteral("INSERT INTO {BRANCHMST} (CODE, NAME, STCODE) VALUES ('B27', 'Mumbai', '27'), ('B29', 'Bengaluru', '29')"));
    db.exec(QStringLiteral("INSERT INTO {STATEMST} (CODE, NAME, STATEID, UT) VALUES ('MH', 'Maharashtra', '27', 'N'), ('KA', 'Karnataka', '29', 'N')"));
    for (const char *type : {"TRXNTAX", "STAMP"})
        db.exec(QStringLiteral("INSERT INTO {TAXMASTER} (EXCHANGE, TAXTYPE, CLIENTCD, CODETYPE, DATEFROM, DATETO, FUTPER, OPTPER) "
                               "VALUES ('NSE', ?, 'ZZZZZZ', 'CLIENT', ?, ?, 0.0035, 0.05)"),
                {QString::fromLatin1(type), QDate(2000, 1, 1), QDate(2050, 12, 31)});
    for (const char *account : {"STAX", "TRXN", "STAMPDT", "BROK", "CGST-27", "SGST-27", "IGST-29"})
        db.exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME) VALUES (?, ?)"), {QString::fromLatin1(account), QString::fromLatin1(account)});
    {
        db::BulkLoad parties(db, QStringLiteral("CUPARTYMST"),
                             {QStringLiteral("PAR_CODE"), QStringLiteral("PAR_NAME"), QStringLiteral("BRANCHIND"), QStringLiteral("GSTSTATECODE"),
                              QStringLiteral("CUST_TRXN_CHRG"), QStringLiteral("CUST_STAMP_DUTY")});
        db::BulkLoad slabs(db, QStringLiteral("CUBROKSLAB"),
                           {QStringLiteral("SLB_CLIENTCD"), QStringLiteral("EXCHANGE"), QStringLiteral("SLB_BROKTYPE"), QStringLiteral("SLB_INSTRUMENT"),
                            QStringLiteral("SLBFROM"), QStringLiteral("SLBTO"), QStringLiteral("BROKTYPE"), QStringLiteral("FIXEDBROK"),
                            QStringLiteral("FIXEDBROKSALE")});
        int slabLine = 0;
        auto slab = [&](const QString &owner, const char *type, const char *instrument, const char *rate) {
            slabs.beginRow(++slabLine);
            slabs.text(owner);
            slabs.text(QStringLiteral("NSE"));
            slabs.text(QString::fromLatin1(type));
            slabs.text(QString::fromLatin1(instrument));
            slabs.date(QDate(2025, 4, 1));
            slabs.date(QDate(2026, 3, 31));
            slabs.text(QStringLiteral("Value"));
            slabs.number(Decimal::fromString(QString::fromLatin1(rate)));
            slabs.number(Decimal::fromString(QString::fromLatin1(rate)));
        };
        for (int i = 0; i < kClients; ++i) {
            parties.beginRow(i + 1);
            parties.text(client(i));
            parties.text(QStringLiteral("Custodial client %1").arg(i));
            parties.text(i % 3 == 0 ? QStringLiteral("B29") : QStringLiteral("B27"));
            parties.text(QStringLiteral("27"));
            parties.text(QStringLiteral("Y"));
            parties.text(QStringLiteral("Y"));
            slab(client(i), "NN", "AllTyp", "0.05");
            if (i % 2 == 0)
                slab(client(i), "NN", "FUTCUR", "0.03");
            if (i % 4 == 0)
                slab(client(i), "SD", "AllTyp", "0.02");
        }
        parties.finish();
        slabs.finish();
    }
    db::BulkLoad trades(db, QStringLiteral("CUCTRNMAST"),
                        {QStringLiteral("TRN_SLNO"), QStringLiteral("CLIENTCODE"), QStringLiteral("TRADE_DATE"), QStringLiteral("EXCHANGE"),
                         QStringLiteral("SYMBOL"), QStringLiteral("INSTRUMENT_TYPE"), QStringLiteral("SECURITYNAME"),
                         QStringLiteral("STRIKEPRICE"), QStringLiteral("OPTIONTYPE"), QStringLiteral("TRADEPRICE"), QStringLiteral("TRN_QTY"),
                         QStringLiteral("UNIT"), QStringLiteral("MULTIPLIER"), QStringLiteral("TRADESTATUS")});
    // Serials from the common sequence, as the imports draw them.
    const QList<qint64> serials = db.nextSequences(kTrades);
    for (int n = 0; n < kTrades; ++n) {
        const int c = g.bounded(kClients);
        const QString symbol = symbols.at(g.bounded(symbols.size()));
        const bool option = g.bounded(4) == 0;
        const QString instrument = option ? QStringLiteral("OPTCUR") : QStringLiteral("FUTCUR");
        const int lots = g.bounded(1, 11) * (g.bounded(2) ? 1 : -1);
        const Decimal price = option ? Decimal(g.bounded(500, 20000)) / Decimal(10000) : Decimal(g.bounded(700000, 900000)) / Decimal(10000);
        trades.beginRow(n + 1);
        trades.integer(serials.at(n));
        trades.text(client(c));
        trades.date(kDay);
        trades.text(QStringLiteral("NSE"));
        trades.text(symbol);
        trades.text(instrument);
        trades.text(QString(instrument + symbol + QStringLiteral("26JUN2025")));
        if (option) {
            trades.number(Decimal(80));
            trades.text(QStringLiteral("CE"));
        } else {
            trades.null();
            trades.null();
        }
        trades.number(price);
        trades.number(Decimal(lots * 1000));
        trades.number(Decimal(lots));
        trades.number(Decimal(1));
        trades.text(QStringLiteral("11"));
    }
    trades.finish();
    // The custodian notes of every contract side, as the note run numbers them.
    db.exec(QStringLiteral("INSERT INTO {CUCPARTYCONT} (EXCHANGE, PARTY_CD, PDATE, CONTNO, CONTNAME, STRIKEPRICE, OPTIONTYPE, BSFLAG, GSTBILLNO) "
                           "SELECT DISTINCT 'NSE', CLIENTCODE, TRADE_DATE, CLIENTCODE, SECURITYNAME, STRIKEPRICE, OPTIONTYPE, "
                           "CASE WHEN TRN_QTY > 0 THEN 'BUY' ELSE 'SELL' END, CLIENTCODE FROM {CUCTRNMAST}"));
    tx.commit();
    for (const char *table : {"CUCTRNMAST", "CUPARTYMST", "CUBROKSLAB", "CUCPARTYCONT"})
        db.exec(QStringLiteral("ANALYZE {%1}").arg(QLatin1String(table)));
}

// The tables the floor copies the run's rows into, each a twin of one the run writes.
const QStringList kCopied{QStringLiteral("CUST_CUCHARGES"), QStringLiteral("PARTYTRN"), QStringLiteral("CUCTRNMAST")};

db::Catalogue withCopies()
{
    db::Catalogue c = schema::fullCatalogue();
    const db::Catalogue resolved = c.resolved();
    for (const QString &name : kCopied) {
        db::TableDecl copy = *resolved.table(name);
        copy.name = name + QStringLiteral("_COPY");
        for (db::Index &i : copy.indexes)
            i.name += QStringLiteral("_COPY");
        copy.retiredIndexes.clear();
        c.add(copy);
    }
    return c;
}

// Seconds the run's least writes take (see the top).
double floorWrites(db::Database &db, const billing::CustodialRequest &r)
{
    const QVariantList day{r.tradeDate, r.exchange};
    // The rows the run made, read back untimed: the floor writes them as the
    // run must, from the program.
    const QList<bench::StoredRows> made{
        bench::readStoredRows(db, QStringLiteral("CUST_CUCHARGES"), QStringLiteral("TRADE_DATE = ? AND EXCHANGE = ?"), day),
        bench::readStoredRows(db, QStringLiteral("PARTYTRN"), QStringLiteral("VALUE_DATE = ? AND EXCHANGE = ?"), day),
        bench::readStoredRows(db, QStringLiteral("CUCTRNMAST"),
                              QStringLiteral("TRN_SLNO IN (SELECT ADDED_SLNO FROM {CUST_SPLITS} WHERE TRADE_DATE = ? AND EXCHANGE = ?)"),
                              day)};
    QElapsedTimer t;
    t.start();
    db::Transaction tx(db);
    // KOVRA_BENCH_STEPS: when each write ended.
    const bool steps = qEnvironmentVariableIsSet("KOVRA_BENCH_STEPS");
    auto lap = [&](const char *what) {
        if (steps)
            std::printf("floor: %s by %lld ms\n", what, t.elapsed());
    };
    for (const bench::StoredRows &rows : made) {
        bench::writeStoredRows(db, rows, rows.table + QStringLiteral("_COPY"));
        lap(qPrintable(rows.table));
    }
    db.exec(QStringLiteral("UPDATE {CUCTRNMAST} SET BROKFLAG = BROKFLAG WHERE TRADE_DATE = ? AND EXCHANGE = ? AND BROKFLAG IS NOT NULL"), day);
    lap("flags");
    tx.commit();
    lap("commit");
    const double seconds = t.nsecsElapsed() / 1e9;
    for (const QString &name : kCopied)
        db.exec(QStringLiteral("DELETE FROM {%1_COPY}").arg(name));
    return seconds;
}

// Seconds of the day read as one pass that marks every row as it reads it
// (each row's flag written again in place, its columns returned), rolled back:
// the least a run that took the day's flags and its rows in one statement
// would do before any pairing. Rows are returned only where the engine
// streams a change's rows; else the rows are read, then marked.
double markAsRead(db::Database &db, const billing::CustodialRequest &r)
{
    const QVariantList day{r.tradeDate, r.exchange};
    const QString columns = QStringLiteral("CLIENTCODE, SECURITYNAME, OPTIONTYPE, STRIKEPRICE, INSTRUMENT_TYPE, TRN_SLNO, TRN_QTY, UNIT, "
                                           "BROKFLAG, TRADEPRICE");
    const QString where = QStringLiteral(" WHERE TRADE_DATE = ? AND EXCHANGE = ? AND COALESCE(TRADESTATUS, ' ') NOT IN ('BF', 'CF')");
    QElapsedTimer t;
    t.start();
    db::Transaction tx(db);
    qint64 rows = 0;
    auto read = [&](const QString &sql) {
        db::RowReader q(db, sql, day);
        while (q.next())
            rows += q.integer(5) > 0;
    };
    if (db.dialect().streamsReturnedRows()) {
        read(QStringLiteral("UPDATE {CUCTRNMAST} SET BROKFLAG = BROKFLAG") + where + QStringLiteral(" RETURNING ") + columns);
    } else {
        read(QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM {CUCTRNMAST}") + where);
        db.exec(QStringLiteral("UPDATE {CUCTRNMAST} SET BROKFLAG = BROKFLAG") + where, day);
    }
    const double seconds = t.nsecsElapsed() / 1e9;
    benchmark::DoNotOptimize(rows);
    return seconds;   // the transaction rolls back as it goes
}

void BM_CustodialRun(benchmark::State &state)
{
    const auto engine = state.range(0) == 0 ? db::Engine::Sqlite : db::Engine::Postgres;
    if (engine == db::Engine::Postgres && qEnvironmentVariable("KOVRA_TEST_DB") != QLatin1String("postgres")) {
        bench::skip(state, "no PostgreSQL server (run under scripts/with-postgres)");
        return;
    }
    if (!bench::wanted(engine)) {
        bench::skip(state, "another engine's run");
        return;
    }
    bench::Company company(engine, withCopies());
    db::Database &db = company.db();
    generate(db);
    billing::CustodialRequest r;
    r.exchange = QStringLiteral("NSE");
    r.tradeDate = kDay;
    r.postingDate = kDay.addDays(1);
    r.user = QStringLiteral("ADMIN");
    // The least the run has to read: the day's quantity and value per client,
    // contract and side.
    const QString aggregateSql = QStringLiteral(
        "SELECT CLIENTCODE, SECURITYNAME, OPTIONTYPE, STRIKEPRICE, CASE WHEN TRN_QTY > 0 THEN 1 ELSE -1 END, SUM(ABS(TRN_QTY)), "
        "SUM(ABS(TRN_QTY) * TRADEPRICE) FROM {CUCTRNMAST} WHERE TRADE_DATE = ? AND EXCHANGE = ? "
        "GROUP BY CLIENTCODE, SECURITYNAME, OPTIONTYPE, STRIKEPRICE, CASE WHEN TRN_QTY > 0 THEN 1 ELSE -1 END");
    double selectSeconds = 0, runSeconds = 0, floorSeconds = 0, markSeconds = 0;
    qint64 groups = 0;
    billing::CustodialOutcome out;
    bench::Rounds aggregateRounds, floorRounds; // the run beside its baselines, timed around it in each iteration
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        groups = 0;
        {
            db::Query q = db.query(aggregateSql, {r.tradeDate, r.exchange});
            while (q.next())
                ++groups;
        }
        const double plain = t.nsecsElapsed() / 1e9;
        t.restart();
        // KOVRA_BENCH_STEPS: when the same-day pairing and the posting began and ended.
        const bool steps = qEnvironmentVariableIsSet("KOVRA_BENCH_STEPS");
        qint64 firstPair = -1, lastPair = -1, firstVoucher = -1;
        out = billing::RunCustodialPosting(db, r, [&](const QString &text) {
            if (!steps)
                return;
            if (text.startsWith(QLatin1String("Same Day")))
                (firstPair < 0 ? firstPair : lastPair) = t.elapsed();
            else if (firstVoucher < 0)
                firstVoucher = t.elapsed();
        });
        if (steps)
            std::printf("same-day pairing %lld to %lld ms, posting from %lld ms, end %lld ms\n", firstPair, lastPair, firstVoucher, t.elapsed());
        const double run = t.nsecsElapsed() / 1e9;
        selectSeconds += plain;
        runSeconds += run;
        state.SetIterationTime(run);
        if (out.vouchers != kClients || out.unposted != 0)
            state.SkipWithError("clients left without a voucher");
        state.PauseTiming();
        const double floor = plain + floorWrites(db, r);
        floorSeconds += floor;
        aggregateRounds.add(1000 * run, 1000 * plain);
        floorRounds.add(1000 * run, 1000 * floor);
        markSeconds += markAsRead(db, r);
        state.ResumeTiming();
    }
    state.counters["trades"] = double(kTrades);
    state.counters["groups"] = double(groups);
    state.counters["charge_rows"] = double(out.chargeRows);
    state.counters["cut_rows"] = double(out.cutRows);
    state.counters["select_s"] = selectSeconds / state.iterations();
    state.counters["run_s"] = runSeconds / state.iterations();
    state.counters["ratio"] = runSeconds / selectSeconds;
    state.counters["floor_s"] = floorSeconds / state.iterations();
    state.counters["floor_ratio"] = floorSeconds / selectSeconds;
    state.counters["mark_as_read_ratio"] = markSeconds / selectSeconds;
    // The goal beside the floor, and why the run stays above the goal.
    const double ratio = runSeconds / selectSeconds, floorRatio = floorSeconds / selectSeconds;
    const char *why = ratio <= kGoal ? "goal reached"
                      : floorRatio >= kGoal
                          ? "the floor alone reaches the goal: the day's rows, charge rows, ledger lines and flags must be read and written"
                          : "the pricing, pairing and summing past the reads and writes";
    std::printf("  %s custodial run: %.2f x the aggregate (goal %.0f x); floor %.2f x; run / floor %.2f: %s\n",
                engine == db::Engine::Postgres ? "PostgreSQL" : "SQLite", ratio, kGoal, floorRatio, runSeconds / floorSeconds, why);
    bench::step(engine, "custodial run / one aggregate select", aggregateRounds);
    bench::step(engine, "custodial run / its floor", floorRounds);
}

} // namespace

BENCHMARK(BM_CustodialRun)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("postgres")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::envInt("KOVRA_BENCH_ITERATIONS", bench::rounds()));

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
