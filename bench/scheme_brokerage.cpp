// Works out the per-lot scheme brokerage of 1,000,000 generated trades of
// 20,000 scheme clients over five trade dates, beside one plain UPDATE that
// sets the same rows to |quantity| / market lot x rate through a join, in the
// same process; prints both and their ratio. SQLite always; PostgreSQL too
// when KOVRA_TEST_DB=postgres and the PG* variables name a server
// (scripts/with-postgres). The table is timed as loaded, never repacked.
#include "BenchSupport.h"

#include "brokerage/SchemeBrokerage.h"
#include "db/BulkLoad.h"
#include "db/Database.h"
#include "schema/Schema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace kovra;

namespace {

// KOVRA_BENCH_TRADES scales the run down for a quick look; KOVRA_BENCH_ITERATIONS
// sets how often each engine runs it.
int envInt(const char *name, int fallback)
{
    // An unset, non-numeric, zero or negative value reads as 0 or less and gives the fallback, so
    // a caller gets a positive number as long as its fallback is positive.
    const int v = qEnvironmentVariableIntValue(name);
    return v > 0 ? v : fallback;
}
// Set from the environment during static initialisation, before main runs; kClients below is
// derived from it and so must stay after it.
const int kTrades = envInt("KOVRA_BENCH_TRADES", 1000000);
// Fifty trades a client: 1,000,000 trades give 20,000 clients. Below 50 trades the division yields
// 0, which qMax lifts to 1 because the generator divides the trades among at least one client.
const int kClients = qMax(1, kTrades / 50);
constexpr int kDays = 5;
const QDate kFirstDay(2025, 6, 16);

QString client(int i) { return QStringLiteral("C%1").arg(i, 5, 10, QLatin1Char('0')); }

// Fills an empty company in one transaction: contracts with their market lots, clients with their
// scheme and rates, then the trades that refer to both by contract name and client code. The plain
// UPDATE joins on those two keys, so a name or code built differently here would leave trades
// unpriced.
void generate(db::Database &db)
{
    schema::upgrade(db);
    // The fixed seed gives both engines the same trades on each run. The order of the draws below
    // matters too: adding or moving one changes the trades after it.
    QRandomGenerator g(42);
    const QStringList symbols{"USDINR", "EURINR", "GBPINR", "JPYINR"};
    db::Transaction tx(db);
    db.exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, COMCMID) VALUES ('NSE', 'BROKER')"));
    for (const QString &s : symbols)
        for (const char *instrument : {"FUTCUR", "OPTCUR"})
            db.exec(QStringLiteral("INSERT INTO {CUCONTRACTS} (EXCHANGE, CONTNAME, SYMBOL, MKTLOT) VALUES ('NSE', ?, ?, ?)"),
                    {QString(QString::fromLatin1(instrument) + s + QStringLiteral("26JUN2025")), s, s == u"JPYINR" ? 100000 : 1000});
    {
        // Every client on the lot scheme for the year; one in four with a
        // rate of its own, the rest on the common rate.
        db::BulkLoad parties(db, QStringLiteral("CUPARTYMST"),
                             {QStringLiteral("PAR_CODE"), QStringLiteral("PAR_NAME"), QStringLiteral("INTERNET_INTRODATE_FO")});
        db::BulkLoad schemes(db, QStringLiteral("SCHEMEMST"),
                             {QStringLiteral("CLIENTCD"), QStringLiteral("SCHEME"), QStringLiteral("DATEFR"), QStringLiteral("DATETO")});
        db::BulkLoad rates(db, QStringLiteral("FIXBROKMAST"),
                           {QStringLiteral("BROKTYPE"), QStringLiteral("CLIENTCD"), QStringLiteral("DATEFR"), QStringLiteral("DATETO"),
                            QStringLiteral("FIXAMT"), QStringLiteral("CATG"), QStringLiteral("CALC_TYPE")});
        // Rates number their own rows, since only one client in four adds one and the client index
        // would leave gaps.
        int rateLine = 0;
        // The amount comes in as text so that 7.5 and 12.25 become decimals without passing
        // through a double.
        auto rate = [&](const QString &owner, const char *amount) {
            rates.beginRow(++rateLine);
            rates.text(QStringLiteral("LOT"));
            rates.text(owner);
            rates.date(QDate(2025, 1, 1));
            rates.date(QDate(2050, 12, 31));
            rates.number(Decimal::fromString(QString::fromLatin1(amount)));
            rates.text(QStringLiteral("Lower"));
            rates.text(QStringLiteral("Value"));
        };
        // The common rate, held under the code ZZZZZZ. The plain UPDATE reaches it through an
        // inner join, so without this row it would price no trade at all.
        rate(QStringLiteral("ZZZZZZ"), "10");
        for (int i = 0; i < kClients; ++i) {
            parties.beginRow(i + 1);
            parties.text(client(i));
            parties.text(QStringLiteral("Client %1").arg(i));
            parties.date(QDate(2025, 1, 1));
            schemes.beginRow(i + 1);
            schemes.text(client(i));
            schemes.text(QStringLiteral("LOT"));
            schemes.date(QDate(2025, 1, 1));
            schemes.date(QDate(2025, 12, 31));
            // Clients 0, 8, 16 get 7.5 and clients 4, 12, 20 get 12.25; clients 1, 2 and 3 have no
            // row and fall to the common 10.
            if (i % 4 == 0)
                rate(client(i), i % 8 == 0 ? "7.5" : "12.25");
        }
        parties.finish();
        schemes.finish();
        rates.finish();
    }
    db::BulkLoad trades(db, QStringLiteral("CUTRNMAST"),
                        {QStringLiteral("TRN_SLNO"), QStringLiteral("CLIENTCODE"), QStringLiteral("TRADE_DATE"), QStringLiteral("EXCHANGE"),
                         QStringLiteral("SYMBOL"), QStringLiteral("INSTRUMENT_TYPE"), QStringLiteral("SECURITYNAME"),
                         QStringLiteral("STRIKEPRICE"), QStringLiteral("TRADEPRICE"), QStringLiteral("NETPRICE"), QStringLiteral("TRN_QTY"),
                         QStringLiteral("UNIT"), QStringLiteral("MULTIPLIER"), QStringLiteral("TRADESTATUS"), QStringLiteral("ORDERNO"),
                         QStringLiteral("TRN_BROK")});
    for (int n = 0; n < kTrades; ++n) {
        // A client mostly trades its own contract, now and then another.
        const int c = g.bounded(kClients);
        // True for four trades in five on average.
        const bool usual = g.bounded(5) != 0;
        // The usual symbol follows from the client number: client 6 trades GBPINR (6 % 4 = 2).
        const QString symbol = symbols.at(usual ? c % symbols.size() : g.bounded(symbols.size()));
        // The usual option traders are the clients with c % 4 == 3, the same ones whose usual
        // symbol is JPYINR; client 7 mostly trades OPTCURJPYINR26JUN2025.
        const bool option = usual ? c % 4 == 3 : g.bounded(4) == 0;
        const QString instrument = option ? QStringLiteral("OPTCUR") : QStringLiteral("FUTCUR");
        const int lot = symbol == u"JPYINR" ? 100000 : 1000;
        // One to ten lots, as the upper bound is exclusive; about half are negative, which is why
        // the plain UPDATE takes ABS of the quantity.
        const int lots = g.bounded(1, 11) * (g.bounded(2) ? 1 : -1);
        // Options are priced from 0.05 to 1.9999, futures from 70 to 89.9999.
        const Decimal price = option ? Decimal(g.bounded(500, 20000)) / Decimal(10000) : Decimal(g.bounded(700000, 900000)) / Decimal(10000);
        trades.beginRow(n + 1);
        trades.integer(n + 1);
        trades.text(client(c));
        // Trades go round the five dates in turn, so each date gets an equal share, give or take
        // one.
        trades.date(kFirstDay.addDays(n % kDays));
        trades.text(QStringLiteral("NSE"));
        trades.text(symbol);
        trades.text(instrument);
        // Must spell the contract exactly as CONTNAME was built above, the key the market lot is
        // found by.
        trades.text(QString(instrument + symbol + QStringLiteral("26JUN2025")));
        trades.number(option ? Decimal(g.bounded(70, 90)) : Decimal());
        trades.number(price);
        trades.number(price);
        // A whole multiple of the market lot: three USDINR lots sold are -3000, which prices as
        // 3000 / 1000 x 7.5 = 22.5 for client 0.
        trades.number(Decimal(lots * lot));
        trades.number(Decimal(lots));
        trades.number(Decimal(1));
        trades.text(QStringLiteral("11"));
        trades.integer(n / 3);
        trades.number(Decimal());
    }
    trades.finish();
    tx.commit();
    // Gives the query planner statistics on the freshly loaded tables before anything is timed.
    for (const char *table : {"CUTRNMAST", "CUPARTYMST", "SCHEMEMST", "FIXBROKMAST", "CUCONTRACTS"})
        db.exec(QStringLiteral("ANALYZE {%1}").arg(QLatin1String(table)));
}

std::unique_ptr<bench::Company> open(db::Engine engine)
{
    auto c = std::make_unique<bench::Company>(engine, schema::fullCatalogue());
    generate(c->db());
    return c;
}

// Builds the company once, untimed, then in each iteration times the plain UPDATE and the scheme
// run over the same rows. Later iterations therefore price trades that already carry brokerage.
void BM_SchemeBrokerage(benchmark::State &state)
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
    auto company = open(engine);
    db::Database &db = company->db();
    brokerage::SchemeRequest r;
    r.exchange = QStringLiteral("NSE");
    r.from = kFirstDay;
    // The range includes both ends: 16 to 20 June 2025.
    r.to = kFirstDay.addDays(kDays - 1);
    r.user = QStringLiteral("ADMIN");
    // The least the run has to do: each trade's |quantity| / market lot x
    // the client's own lot rate, else the common one, in one statement.
    const QString plainSql = QStringLiteral(
        "UPDATE {CUTRNMAST} AS t SET BROKRECAL = 'Y', TRN_BROK = ABS(t.TRN_QTY) / c.MKTLOT * r.RATE "
        "FROM {CUCONTRACTS} c, (SELECT p.PAR_CODE, COALESCE(o.FIXAMT, z.FIXAMT) AS RATE FROM {CUPARTYMST} p "
        "LEFT JOIN {FIXBROKMAST} o ON o.BROKTYPE = 'LOT' AND o.CLIENTCD = p.PAR_CODE "
        "JOIN {FIXBROKMAST} z ON z.BROKTYPE = 'LOT' AND z.CLIENTCD = 'ZZZZZZ') r "
        "WHERE c.CONTNAME = t.SECURITYNAME AND c.EXCHANGE = t.EXCHANGE AND r.PAR_CODE = t.CLIENTCODE "
        "AND t.EXCHANGE = ? AND t.TRADE_DATE >= ? AND t.TRADE_DATE <= ?");
    double plainSeconds = 0, schemeSeconds = 0;
    std::vector<double> plainRuns, schemeRuns;
    bench::Rounds rounds; // the run beside the plain UPDATE timed before it, a pair an iteration
    qint64 written = 0, priced = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        {
            db::Transaction tx(db);
            // A client's own rate wins over the common one through COALESCE. Each trade matches
            // one contract and one rate, so the count returned should equal kTrades.
            written = db.exec(plainSql, {r.exchange, r.from, r.to});
            tx.commit();
        }
        const double plain = t.nsecsElapsed() / 1e9;
        t.restart();
        const auto result = brokerage::SchemeBrokerageRun(db, r);
        const double scheme = t.nsecsElapsed() / 1e9;
        plainSeconds += plain;
        schemeSeconds += scheme;
        plainRuns.push_back(plain);
        schemeRuns.push_back(scheme);
        rounds.add(1000 * scheme, 1000 * plain);
        priced = result.lotTrades;
        // Only the scheme run counts as the benchmark's reported time; the plain UPDATE appears in
        // the counters alone.
        state.SetIterationTime(scheme);
        // A ratio means something only if both sides priced the whole set, so a short count or a
        // client without a rate fails the run.
        if (written != kTrades || result.lotTrades != kTrades || !result.noRate.rows.isEmpty())
            state.SkipWithError("trades left without scheme brokerage");
    }
    if (engine == db::Engine::Postgres)
        db.exec(QStringLiteral("DROP SCHEMA ") + db.schemaOf(db.owner()) + QStringLiteral(" CASCADE"));
    state.counters["trades"] = double(written);
    state.counters["lot_trades"] = double(priced);
    state.counters["plain_update_s"] = plainSeconds / state.iterations();
    state.counters["scheme_s"] = schemeSeconds / state.iterations();
    state.counters["ratio"] = schemeSeconds / plainSeconds;
    bench::step(engine, "scheme brokerage / one plain UPDATE pricing the lots", rounds);
    // Guards front() and the middle index, which are undefined on an empty vector.
    if (!schemeRuns.empty()) {
        // the quickest and the middle run of each
        auto sorted = [](std::vector<double> v) {
            std::sort(v.begin(), v.end());
            return v;
        };
        const auto plainSorted = sorted(plainRuns), schemeSorted = sorted(schemeRuns);
        // With three runs this is index 1, the true median; with an even count it is the upper of
        // the two middle runs.
        const size_t mid = schemeSorted.size() / 2;
        state.counters["plain_min_s"] = plainSorted.front();
        state.counters["plain_median_s"] = plainSorted[mid];
        state.counters["scheme_min_s"] = schemeSorted.front();
        state.counters["scheme_median_s"] = schemeSorted[mid];
        // Compares the quickest run of each side, which may come from different iterations.
        state.counters["ratio_min"] = schemeSorted.front() / plainSorted.front();
        state.counters["ratio_median"] = schemeSorted[mid] / plainSorted[mid];
    }
}

} // namespace

// Argument 0 runs SQLite and 1 PostgreSQL. UseManualTime is what makes the time set in the loop
// count.
BENCHMARK(BM_SchemeBrokerage)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("postgres")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(envInt("KOVRA_BENCH_ITERATIONS", 3));

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
