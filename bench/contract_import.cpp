// Loads a generated NCDEX contract master of 200,000 lines (20,000 symbols,
// ten expiries each) into an empty SQLite company, in one transaction.
#include "db/Database.h"
#include "masters/ContractImport.h"
#include "schema/Schema.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace kovra;

namespace {

constexpr int kLines = 200000;

QString generate(const QString &folder)
{
    const QString path = folder + QStringLiteral("/NCDEX_CN01_15122026.CSV");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    for (int i = 0; i < kLines; ++i) {
        const QDate expiry = QDate(2027, 1, 20).addMonths(i % 10);
        const QString line =
            QStringLiteral("%1,FUTCOM,S%2,%3,,,,1,%4,RS/QTL,10 QTL,10,QTL,%5,01-06-2026,%3,,,N,N,"
                           "100.5,101.25,99.75,100.00,100.10,100.20,,UNDERLYING,SPOT\r\n")
                .arg(i)
                .arg(i / 10, 5, 10, QLatin1Char('0'))
                .arg(expiry.toString(QStringLiteral("dd-MM-yyyy")))
                .arg(1 + i % 4)
                .arg(10 + i % 90);
        f.write(line.toLatin1());
    }
    return path;
}

void BM_ContractMasterImport(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString file = generate(dir.path());
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        db::DataSource source;
        source.path = dir.filePath(QStringLiteral("company%1.db").arg(run++));
        auto db = db::Database::open(source, {}, QStringLiteral("KOVRA"), true);
        schema::upgrade(*db);
        state.ResumeTiming();
        const auto result = masters::importContracts(*db, masters::ContractLayout::Ncdex, file, QDate(2026, 12, 15));
        if (result.inserted != kLines)
            state.SkipWithError("not every contract was added");
    }
    state.counters["lines"] = kLines;
    state.counters["lines_per_s"] = benchmark::Counter(double(kLines) * state.iterations(), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_ContractMasterImport)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
