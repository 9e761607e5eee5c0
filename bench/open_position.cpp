// The open position of 20,000 clients over 1,000,000 commodity trades, beside
// one plain grouped select of the same rows in the same run, and the ratio.
// SQLite by default; KOVRA_TEST_DB=postgres runs on the server named by PG*.
#include "BenchSupport.h"
#include "db/BulkLoad.h"
#include "db/Database.h"
#include "db/Dialect.h"
#include "positions/OpenPosition.h"
#include "schema/Schema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace kovra;

namespace {

// KOVRA_BENCH_CLIENTS and KOVRA_BENCH_TRADES_PER_CLIENT give a smaller run.
const int kClients = bench::envInt("KOVRA_BENCH_CLIENTS", 20000);
const int kTradesPerClient = bench::envInt("KOVRA_BENCH_TRADES_PER_CLIENT", 50);
const QDate kOn(2024, 4, 30);

// One generated company shared by both benchmarks. Members are destroyed in reverse order, so db
// closes before dir removes the temporary directory; keep dir declared first.
struct OpenData {
    QTemporaryDir dir;
    std::unique_ptr<db::Database> db;
    QString owner;
    bool postgres = false;

    OpenData()
    {
        postgres = qEnvironmentVariable("KOVRA_TEST_DB") == QLatin1String("postgres");
        db = bench::openCompany(dir);
        owner = db->owner();
        schema::upgrade(*db);
        const QStringList symbols{QStringLiteral("GOLD"), QStringLiteral("SILVER"), QStringLiteral("ZINC"), QStringLiteral("LEAD"),
                                  QStringLiteral("COPPER")};
        // The first expiry falls before kOn, so the plain select's EXPIRYDATE condition drops its
        // trades; the other two are still running on that day.
        const QList<QDate> expiries{QDate(2024, 4, 26), QDate(2024, 5, 31), QDate(2024, 6, 28)};
        db::Transaction tx(*db);
        db->exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, COMPANY, COMCMID) VALUES ('MCX', 'Bench Brokers Ltd', 'CM01')"));
        {
            db::BulkLoad clients(*db, QStringLiteral("CUPARTYMST"), {QStringLiteral("PAR_CODE"), QStringLiteral("PAR_NAME")});
            for (int c = 0; c < kClients; ++c) {
                clients.beginRow(c + 1);
                clients.text(QStringLiteral("C%1").arg(c, 6, 10, QLatin1Char('0')));
                clients.text(QStringLiteral("Client number %1").arg(c));
            }
            clients.finish();
        }
        {
            db::BulkLoad trades(*db, QStringLiteral("COTRNMAST"),
                                {QStringLiteral("TRN_SLNO"), QStringLiteral("TRADE_DATE"), QStringLiteral("TRADESTATUS"),
                                 QStringLiteral("CLIENTCODE"), QStringLiteral("EXCHANGE"), QStringLiteral("SYMBOL"),
                                 QStringLiteral("EXPIRYDATE"), QStringLiteral("SECURITYNAME"), QStringLiteral("MULTIPLIER"),
                                 QStringLiteral("TRN_QTY"), QStringLiteral("NETPRICE")});
            qint64 line = 0;
            for (int c = 0; c < kClients; ++c) {
                // Must give the same code as the client master load above, for example C000007 for
                // c = 7, or the trades would belong to no client.
                const QString code = QStringLiteral("C%1").arg(c, 6, 10, QLatin1Char('0'));
                for (int t = 0; t < kTradesPerClient; ++t) {
                    const QString &symbol = symbols[(c + t) % symbols.size()];
                    // With three expiries, c * 3 drops out of the remainder and t alone picks the
                    // date: t = 0, 3, 6 take the expired April contract for every client.
                    const QDate &expiry = expiries[(c * 3 + t) % expiries.size()];
                    trades.beginRow(++line);
                    trades.integer(line);
                    // Dates run from three days after kOn back to 36 days before it: a remainder
                    // of 0 gives 3 May, 3 gives kOn itself and 39 gives 25 March. The first three
                    // remainders are there to be left out by the date condition.
                    trades.date(kOn.addDays(-((c + t) % 40) + 3));
                    trades.text(t % 17 == 0 ? QStringLiteral("CL") : QStringLiteral("11"));
                    trades.text(code);
                    trades.text(QStringLiteral("MCX"));
                    trades.text(symbol);
                    trades.date(expiry);
                    trades.text(QString(symbol + expiry.toString(QStringLiteral("yyMM"))));
                    trades.number(Decimal(100));
                    // Even t buys and odd t sells, in sizes 1 to 7: for c = 0, t = 0 gives 1 and t
                    // = 1 gives -2.
                    trades.number(Decimal(((t % 2) ? -1 : 1) * (1 + (c + t) % 7)));
                    trades.number(Decimal(60000 + t));
                }
            }
            trades.finish();
        }
        tx.commit();
        for (const char *t : {"COTRNMAST", "CUPARTYMST", "CUPARA"})
            db->refreshStatistics(QString::fromLatin1(t));
    }
    // On PostgreSQL the schema lives on the server and would outlast the process, so it is dropped
    // here while db is still open. SQLite needs no step of its own.
    ~OpenData()
    {
        if (postgres && db)
            db->exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(owner.toLower()));
    }
};

// Built on the first call, which both benchmarks make before their loop, so generating the trades
// stays out of the measured time.
OpenData &data()
{
    static OpenData d;
    return d;
}

// Milliseconds of the latest run of each benchmark, handed to main through these globals. Zero
// means it has not run yet.
double g_plain = 0, g_open = 0;

// The same rows grouped by client, exchange, symbol and expiry, nothing joined or left out.
void BM_PlainSelect(benchmark::State &state)
{
    OpenData &d = data();
    // The placeholder text is the dialect's own. arg() puts it in both places marked %1, which is
    // why kOn is bound twice.
    const QString dp = d.db->dialect().dateParam();
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        qint64 n = 0;
        Decimal sum;
        auto r = d.db->query(QStringLiteral("SELECT CLIENTCODE, EXCHANGE, SYMBOL, EXPIRYDATE, SUM(TRN_QTY) FROM {COTRNMAST} "
                                            "WHERE TRADE_DATE <= %1 AND EXPIRYDATE >= %1 "
                                            "GROUP BY CLIENTCODE, EXCHANGE, SYMBOL, EXPIRYDATE")
                                 .arg(dp),
                             {kOn, kOn});
        // Fetching and decoding each group is part of the measured work, since the clock is read
        // only after the last row.
        while (r.next()) {
            sum += r.decimal(4);
            ++n;
        }
        g_plain = bench::msSince(t);
        state.counters["rows"] = double(n);
    }
}

// Uses the same kOn as the plain select, and the time includes building the whole returned list.
void BM_OpenPosition(benchmark::State &state)
{
    OpenData &d = data();
    positions::OpenPositionArgs a;
    a.onDate = kOn;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const auto rows = positions::openPosition(*d.db, a);
        g_open = bench::msSince(t);
        state.counters["rows"] = double(rows.size());
    }
}

} // namespace

// Registered first so that g_plain is already set when the open position of the same round
// finishes.
BENCHMARK(BM_PlainSelect)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_OpenPosition)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    bench::Rounds open;
    // A round counts only if the plain select has run, since its time is the divisor; a benchmark
    // filter can leave it out.
    bench::runRounds([&open] {
        if (g_plain > 0)
            open.add(g_open, g_plain);
    });
    // With no rounds recorded there is no median to print, and data() is not called just to name
    // the engine.
    if (open.count() > 0) {
        std::printf("open position / plain grouped select = %.2f (%.0f ms / %.0f ms, %d clients, %d trades, %s; the medians of %d rounds)\n",
                    open.ratio().median, bench::spreadOf(open.step).median, bench::spreadOf(open.floor).median, kClients,
                    kClients * kTradesPerClient, data().postgres ? "PostgreSQL" : "SQLite", int(open.count()));
        bench::step(bench::processEngine(), "open position / plain grouped select", open);
    }
    benchmark::Shutdown();
    return 0;
}
