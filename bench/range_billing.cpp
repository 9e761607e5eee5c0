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
#include "db/BulkLoad.h"
#include "db/Database.h"
#include "schema/Schema.h"

#include <QCoreApplication>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

using namespace kovra;

namespace {

constexpr int kDays = 5;
QDate weekDay(int i) { return bench::kBillDay.addDays(i); }   // Monday to Friday

void generate(db::Database &db, int clients, int trades)
{
    schema::upgrade(db);
    db::Transaction tx(db);
    bench::setUpBillingCompany(db, clients, "FUTPER", "0.0035", "0.0002");
    const QStringList contracts{QStringLiteral("FUTCURUSDINR26JUN2025"), QStringLiteral("FUTCURUSDINR29JUL2025"),
                                QStringLiteral("FUTCUREURINR26JUN2025")};
    const QList<QDate> expiries{QDate(2025, 6, 26), QDate(2025, 7, 29), QDate(2025, 6, 26)};
    const QStringList symbols{QStringLiteral("USDINR"), QStringLiteral("USDINR"), QStringLiteral("EURINR")};
    for (int d = 0; d < kDays; ++d) {
        for (int i = 0; i < contracts.size(); ++i)
            db.exec(QStringLiteral("INSERT INTO {CUDAILYPRICE} (WDATE, EXCHANGE, CONTNAME, CLOSPRICE) VALUES (?, 'NSE', ?, ?)"),
                    {weekDay(d), contracts.at(i), QStringLiteral("%1").arg((i == 2 ? 90.1 : 83.5 + i * 0.3) + d * 0.01)});
        if (d > 0)
            db.exec(QStringLiteral("INSERT INTO {RBIREFRATE} (TRDATE, SYMB, REF_RATE) VALUES (?, 'USDINR', 83.45)"), {weekDay(d)});
    }
    QRandomGenerator rnd(20250616);
    db::BulkLoad load(db, QStringLiteral("CUTRNMAST"), bench::billTradeColumns());
    auto row = [&](qint64 n, const QString &client, const QDate &date, int contract, qint64 qty, const Decimal &price,
                   const Decimal &brok, const QString &status) {
        load.beginRow(n);
        load.text(client);
        load.date(date);
        load.text(QStringLiteral("NSE"));
        load.text(QStringLiteral("FUTCUR"));
        load.text(symbols.at(contract));
        load.date(expiries.at(contract));
        load.text(contracts.at(contract));
        load.number(Decimal(qty));
        load.number(price);
        load.number(price);
        load.number(brok);
        load.text(status);
        load.number(Decimal(1000));
        load.number(Decimal());
        load.text(QStringLiteral("FX"));
        load.integer(n);
        load.text(QStringLiteral("Y"));
        load.number(Decimal(qty) / Decimal(1000));
        load.text(QStringLiteral("RL"));
        load.text(QStringLiteral("U1"));
    };
    // The previous Friday's carried positions of every client in the June contract.
    for (int c = 0; c < clients; ++c)
        row(c + 1, QStringLiteral("K%1").arg(c, 6, 10, QLatin1Char('0')), bench::kBillPrevious, 0, (c % 7) - 3, Decimal::fromString(u"83.4"),
            Decimal(), QStringLiteral("CF"));
    for (int i = 0; i < trades; ++i) {
        const int contract = int(rnd.bounded(3));
        const qint64 qty = (rnd.bounded(2) ? 1 : -1) * qint64(1 + rnd.bounded(20));
        const Decimal price = Decimal(contract == 2 ? 9000 : 8300) / Decimal(100) + Decimal(int(rnd.bounded(400))) / Decimal(10000);
        row(clients + i + 1, QStringLiteral("K%1").arg(int(rnd.bounded(clients)), 6, 10, QLatin1Char('0')), weekDay(i % kDays), contract, qty,
            price, Decimal(int(rnd.bounded(500))) / Decimal(100), QStringLiteral("11"));
    }
    load.finish();
    tx.commit();
}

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
    generate(*db, clients, trades);
    double firstMs = 0, rangeMs = 0, againMs = 0;
    int runs = 0;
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
    if (db->engine() == db::Engine::Postgres)
        db->exec(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(db->schemaOf(db->owner())));
}

} // namespace

BENCHMARK(BM_RangeBilling)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
