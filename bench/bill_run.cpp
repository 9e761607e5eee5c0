// Bills a generated day of 10,000 clients and 1,000,000 futures trades (the
// MTM run: brought forward, carried forward, every charge, GST, the ledger
// lines and detail rows, the closing steps and the balance check), beside one
// aggregate query over the same trades in the same process, and prints the
// ratio. SQLite by default; PostgreSQL when KOVRA_TEST_DB=postgres (with the
// PG* variables, e.g. under scripts/with-postgres). KOVRA_BENCH_TRADES and
// KOVRA_BENCH_CLIENTS scale the day.
#include "BillRunBench.h"
#include "charges/BillTypes.h"
#include "db/BulkLoad.h"
#include "db/Database.h"
#include "schema/Schema.h"

#include <QCoreApplication>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

using namespace kovra;

namespace {

void generate(db::Database &db, int clients, int trades)
{
    schema::upgrade(db);
    db::Transaction tx(db);
    bench::setUpBillingCompany(db, clients, "FUTPER", "0.0035", "0.0002");
    const QStringList contracts{QStringLiteral("FUTCURUSDINR26JUN2025"), QStringLiteral("FUTCURUSDINR29JUL2025"),
                                QStringLiteral("FUTCUREURINR26JUN2025")};
    const QList<QDate> expiries{QDate(2025, 6, 26), QDate(2025, 7, 29), QDate(2025, 6, 26)};
    const QStringList symbols{QStringLiteral("USDINR"), QStringLiteral("USDINR"), QStringLiteral("EURINR")};
    for (int i = 0; i < contracts.size(); ++i)
        db.exec(QStringLiteral("INSERT INTO {CUDAILYPRICE} (WDATE, EXCHANGE, CONTNAME, CLOSPRICE) VALUES (?, 'NSE', ?, ?)"),
                {bench::kBillDay, contracts.at(i), QStringLiteral("%1").arg(i == 2 ? 90.1 : 83.5 + i * 0.3)});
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
    // Yesterday's carried positions of every client in the June contract.
    for (int c = 0; c < clients; ++c)
        row(c + 1, QStringLiteral("K%1").arg(c, 6, 10, QLatin1Char('0')), bench::kBillPrevious, 0, (c % 7) - 3, Decimal::fromString(u"83.4"),
            Decimal(), QStringLiteral("CF"));
    for (int i = 0; i < trades; ++i) {
        const int contract = int(rnd.bounded(3));
        const qint64 qty = (rnd.bounded(2) ? 1 : -1) * qint64(1 + rnd.bounded(20));
        const Decimal price = Decimal(contract == 2 ? 9000 : 8300) / Decimal(100) + Decimal(int(rnd.bounded(400))) / Decimal(10000);
        row(clients + i + 1, QStringLiteral("K%1").arg(int(rnd.bounded(clients)), 6, 10, QLatin1Char('0')), bench::kBillDay, contract, qty, price,
            Decimal(int(rnd.bounded(500))) / Decimal(100), QStringLiteral("11"));
    }
    load.finish();
    tx.commit();
}

void BM_BillRun(benchmark::State &state)
{
    bench::measureBillRun(state, generate, QString(), charges::kDlyMtm, QStringLiteral(" AND INSTRUMENT_TYPE LIKE 'FUT%'"));
}

} // namespace

BENCHMARK(BM_BillRun)->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
