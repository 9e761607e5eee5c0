// Bills a generated day of 10,000 clients and 1,000,000 futures trades (the
// MTM run: brought forward, carried forward, every charge, GST, the ledger
// lines and detail rows, the closing steps and the balance check), beside one
// aggregate query over the same trades in the same process, and prints the
// ratio. SQLite by default; PostgreSQL when KOVRA_TEST_DB=postgres (with the
// PG* variables, e.g. under scripts/with-postgres). KOVRA_BENCH_TRADES and
// KOVRA_BENCH_CLIENTS scale the day.
#include "BillRunBench.h"
#include "charges/BillTypes.h"
#include "db/Database.h"
#include "schema/Schema.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

using namespace kovra;

namespace {

void BM_BillRun(benchmark::State &state)
{
    bench::measureBillRun(state, bench::generateFuturesDay, QString(), charges::kDlyMtm, QStringLiteral(" AND INSTRUMENT_TYPE LIKE 'FUT%'"));
}

} // namespace

BENCHMARK(BM_BillRun)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
