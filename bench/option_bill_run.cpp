// Bills a generated day of 10,000 clients and 1,000,000 option trades (the
// daily option bill: every charge, GST, the ledger lines and detail rows, the
// closing steps and the balance check), beside one aggregate query over the
// same trades in the same process, and prints the ratio. SQLite by default; PostgreSQL when KOVRA_TEST_DB=postgres (with the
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
    bench::setUpBillingCompany(db, clients, "OPTPER", "0.05", "0.003");
    // The June options of USDINR: four strikes, calls and puts.
    const QDate expiry(2025, 6, 26);
    const QString contract = QStringLiteral("OPTCURUSDINR26JUN2025");
    const QList<Decimal> strikes{Decimal::fromString(u"83"), Decimal::fromString(u"83.25"), Decimal::fromString(u"83.5"),
                                 Decimal::fromString(u"83.75")};
    for (const Decimal &strike : strikes)
        for (const char *type : {"CE", "PE"})
            db.exec(QStringLiteral("INSERT INTO {CUDAILYPRICE} (WDATE, EXCHANGE, CONTNAME, STRIKEPRICE, OPTIONTYPE, CLOSPRICE) "
                                   "VALUES (?, 'NSE', ?, ?, ?, 0.25)"),
                    {bench::kBillDay, contract, strike.toVariant(), QString::fromLatin1(type)});
    for (const char *head : {"CGST", "SGST", "IGST", "UTT"})
        db.exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME) VALUES (?, ?)"),
                {QString::fromLatin1(head), QString::fromLatin1(head)});
    QRandomGenerator rnd(20250616);
    db::BulkLoad load(db, QStringLiteral("CUTRNMAST"), bench::billTradeColumns());
    auto row = [&](qint64 n, const QString &client, int strike, bool call, qint64 qty, const Decimal &price, const Decimal &brok) {
        load.beginRow(n);
        load.text(client);
        load.date(bench::kBillDay);
        load.text(QStringLiteral("NSE"));
        load.text(QStringLiteral("OPTCUR"));
        load.text(QStringLiteral("USDINR"));
        load.date(expiry);
        load.text(contract);
        load.number(Decimal(qty));
        load.number(price);
        load.number(price);
        load.number(brok);
        load.text(QStringLiteral("11"));
        load.number(Decimal(1));
        load.number(strikes.at(strike));
        load.text(call ? QStringLiteral("CE") : QStringLiteral("PE"));
        load.integer(n);
        load.text(QStringLiteral("Y"));
        load.number(Decimal(qty) / Decimal(1000));
        load.text(QStringLiteral("RL"));
        load.text(QStringLiteral("U1"));
    };
    for (int i = 0; i < trades; ++i) {
        const qint64 qty = (rnd.bounded(2) ? 1 : -1) * qint64(1000 * (1 + rnd.bounded(20)));
        const Decimal price = Decimal(1 + int(rnd.bounded(9900))) / Decimal(10000);
        row(i + 1, QStringLiteral("K%1").arg(int(rnd.bounded(clients)), 6, 10, QLatin1Char('0')), int(rnd.bounded(4)),
            rnd.bounded(2) == 1, qty, price, Decimal(int(rnd.bounded(500))) / Decimal(100));
    }
    load.finish();
    tx.commit();
}

void BM_OptionBillRun(benchmark::State &state)
{
    bench::measureBillRun(state, generate, QStringLiteral(" AND INSTRUMENT_TYPE LIKE 'OPT%'"), charges::kOptDly, QStringLiteral(" AND INSTRUMENT_TYPE LIKE 'OPT%' AND TRADE_DATE <> EXPIRYDATE"));
}

} // namespace

BENCHMARK(BM_OptionBillRun)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
