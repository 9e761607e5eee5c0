// Bills a generated week (Monday 16-06-2025 to Friday 20-06-2025) of 10,000
// clients and 1,000,000 futures trades by the date-range run, beside the five
// single-day runs of the same days in the same process, and prints the
// ratio. The days are first billed one by one (the first posting); then they
// are re-billed one by one, by the range, and one by one again: the range is
// compared with the mean of the two single-day passes, all being re-bills of
// posted days.
// SQLite by default; PostgreSQL when KOVRA_TEST_DB=postgres (with the PG*
// variables, e.g. under scripts/with-postgres). KOVRA_BENCH_TRADES and
// KOVRA_BENCH_CLIENTS scale the week.
#include "BillRunBench.h"
#include "billing/RangeBilling.h"
#include "charges/BillTypes.h"
#include "db/Database.h"
#include "schema/Schema.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

using namespace kovra;

namespace {

constexpr int kDays = 5;
QDate weekDay(int i) { return bench::kBillDay.addDays(i); }   // Monday to Friday

billing::BillRunRequest request()
{
    billing::BillRunRequest r;
    r.exchange = QStringLiteral("NSE");
    r.billType = charges::kDlyMtm;
    r.user = QStringLiteral("OP1");
    r.machine = QStringLiteral("bench");
    return r;
}

// The five days billed one by one, as the daily run's form would.
double singleDays(db::Database &db, benchmark::State &state)
{
    QElapsedTimer timer;
    timer.start();
    for (int d = 0; d < kDays; ++d) {
        billing::BillRunRequest r = request();
        r.tradeDate = weekDay(d);
        r.previousDay = d == 0 ? bench::kBillPrevious : weekDay(d - 1);
        r.postingDate = d == kDays - 1 ? weekDay(d).addDays(3) : weekDay(d + 1);
        // The daily form checks the day before it bills it, as the range does.
        billing::CheckDay(db, r);
        const billing::DayOutcome out = billing::PostDay(db, r);
        if (out.status != billing::DayOutcome::Status::Posted)
            state.SkipWithError(out.message.toUtf8().constData());
    }
    return double(timer.elapsed());
}

void BM_RangeBilling(benchmark::State &state)
{
    const int clients = bench::envInt("KOVRA_BENCH_CLIENTS", 10000);
    const int trades = bench::envInt("KOVRA_BENCH_TRADES", 1000000);
    QTemporaryDir dir;
    auto db = bench::openCompany(dir);
    bench::generateFuturesDays(*db, clients, trades, kDays);
    double firstMs = 0, rangeMs = 0, againMs = 0;
    int runs = 0;
    bench::Rounds rounds; // the range beside the single days of its round
    for (auto _ : state) {
        firstMs += singleDays(*db, state);
        // The re-billed single days are timed before and after the range, so
        // that neither side gains from what the other leaves the server
        // (dead rows to clean, warm pages): the range is set against their mean.
        const double before = singleDays(*db, state);
        QElapsedTimer timer;
        timer.start();
        const QList<billing::RangeDay> days =
            billing::BillingStat(*db, QStringLiteral("NSE"), weekDay(0), weekDay(kDays - 1), {}, CompanySettings::defaults());
        const QList<billing::RangeLine> lines = billing::RunRange(*db, request(), days);
        const double range = double(timer.elapsed());
        for (const billing::RangeLine &l : lines)
            if (l.kind != billing::RangeLine::Kind::Billed)
                state.SkipWithError(billing::RangeReport(lines).toUtf8().constData());
        rangeMs += range;
        const double after = singleDays(*db, state);
        std::printf("single days before the range %.0f ms, after it %.0f ms\n", before, after);
        againMs += (before + after) / 2;
        rounds.add(range, (before + after) / 2);
        state.SetIterationTime(range / 1000.0);
        ++runs;
    }
    state.counters["trades"] = trades;
    state.counters["first_days_ms"] = firstMs / runs;
    state.counters["range_ms"] = rangeMs / runs;
    state.counters["days_ms"] = againMs / runs;
    state.counters["ratio"] = rangeMs / qMax(1.0, againMs);
    std::printf("%s: %d clients, %d trades over %d days: five single days %.0f ms (first posting %.0f ms), range %.0f ms, ratio %.2f\n",
                db->engine() == db::Engine::Postgres ? "PostgreSQL" : "SQLite", clients, trades, kDays, againMs / runs, firstMs / runs,
                rangeMs / runs, rangeMs / qMax(1.0, againMs));
    bench::step(db->engine(), "range billing / the same days billed one by one", rounds);
    if (db->engine() == db::Engine::Postgres)
        db->exec(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(db->schemaOf(db->owner())));
}

} // namespace

BENCHMARK(BM_RangeBilling)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(bench::rounds());

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
