// The scenario's broker's day at scale (by default 1,000,000 trades of 20,000
// clients on two exchanges): each step beside its baseline in the same
// process, with the ratio printed. The trades are written by the raw bulk
// load (the baseline of an import); the brokerage recalculation is set
// beside one UPDATE of the same trades, the bills beside one aggregate SELECT.
// SQLite by default; PostgreSQL when KOVRA_TEST_DB=postgres (with the PG*
// variables, e.g. under scripts/with-postgres). KOVRA_BENCH_TRADES and
// KOVRA_BENCH_CLIENTS scale the day.
#include "BenchSupport.h"
#include "DayRun.h"
#include "Scenario.h"

#include "billing/BillRun.h"
#include "charges/BillTypes.h"
#include "charges/BrokerageRecal.h"
#include "db/Database.h"
#include "schema/Schema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace kovra;
using namespace kovra::e2e;

namespace {

using bench::envInt;
using bench::openCompany;

double ms(QElapsedTimer &t)
{
    const double v = double(t.nsecsElapsed()) / 1e6;
    t.restart();
    return v;
}

void line(const char *step, double stepMs, const char *baseline, double baseMs)
{
    std::printf("  %-26s %10.0f ms   %-28s %10.0f ms   ratio %6.2f\n", step, stepMs, baseline, baseMs, stepMs / qMax(1.0, baseMs));
}

void BM_ScenarioDay(benchmark::State &state)
{
    ScenarioSize size;
    size.clients = envInt("KOVRA_BENCH_CLIENTS", 20000);
    size.tradesPerExchange = envInt("KOVRA_BENCH_TRADES", 1000000) / 2;
    for (auto _ : state) {
        QTemporaryDir dir;
        auto db = openCompany(dir);
        schema::upgrade(*db);
        QElapsedTimer t;
        t.start();
        const Scenario scenario(size);
        const double generateMs = ms(t);
        runDay(*db, scenario, dir.path(), Step::Masters, Step::Prices);
        const double mastersMs = ms(t);

        // import: the raw bulk load of the day's trades (the import's baseline)
        runDay(*db, scenario, dir.path(), Step::Trades, Step::Trades);
        const double loadMs = ms(t);

        // recalculation beside one UPDATE of the same trades (rolled back)
        {
            db::Transaction tx(*db);
            db->exec(QStringLiteral("UPDATE {CUTRNMAST} SET TRN_BROK = ROUND(TRADEPRICE * 0.0001, 4) * TRN_QTY, BROKRECAL = 'Y' "
                                    "WHERE TRADE_DATE = ?"),
                     {Scenario::tradeDate()});
        }
        const double updateMs = ms(t);
        runDay(*db, scenario, dir.path(), Step::Brokerage, Step::Brokerage);
        const double recalcMs = ms(t);

        // bills beside one aggregate SELECT over the same trades
        db::Query q = db->query(QStringLiteral("SELECT EXCHANGE, CLIENTCODE, SUM(ABS(TRN_QTY) * TRADEPRICE * MULTIPLIER), "
                                               "SUM(TRN_QTY * TRADEPRICE * MULTIPLIER), SUM(TRN_BROK), COUNT(*) FROM {CUTRNMAST} "
                                               "WHERE TRADE_DATE = ? GROUP BY EXCHANGE, CLIENTCODE"),
                                {Scenario::tradeDate()});
        int groups = 0;
        while (q.next())
            ++groups;
        const double aggregateMs = ms(t);
        runDay(*db, scenario, dir.path(), Step::Bills, Step::Bills);
        const double billsMs = ms(t);

        const bool pg = db->engine() == db::Engine::Postgres;
        std::printf("%s: %d clients, %d trades (%d client days); generated in %.0f ms, masters and prices %.0f ms\n",
                    pg ? "PostgreSQL" : "SQLite", size.clients, size.tradesPerExchange * 2, groups, generateMs, mastersMs);
        std::printf("  %-26s %10.0f ms   (the trade import is not in this build; the raw load is its baseline)\n", "raw bulk load", loadMs);
        line("brokerage recalculation", recalcMs, "one UPDATE", updateMs);
        line("bills (4 runs)", billsMs, "one aggregate SELECT", aggregateMs);
        state.counters["recalc_ratio"] = recalcMs / qMax(1.0, updateMs);
        state.counters["bills_ratio"] = billsMs / qMax(1.0, aggregateMs);
        if (pg)
            db->exec(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(db->schemaOf(db->owner())));
    }
}

} // namespace

BENCHMARK(BM_ScenarioDay)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
