// The client-wise SPAN run of one exchange and date over 20,000 clients and
// 200,000 open positions (ten contracts a client across two symbols: two
// futures months and three option series each), beside one plain aggregate
// SELECT that nets the same positions, in the same process; prints both and
// their ratio. SQLite always; PostgreSQL too when KOVRA_TEST_DB=postgres and
// the PG* variables name a server (scripts/with-postgres).
#include "BenchSupport.h"

#include "db/BulkLoad.h"
#include "db/Database.h"
#include "schema/Schema.h"
#include "span/ClientSpanRun.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

using namespace kovra;

namespace {

// Fills a new company with risk parameters, contract settings and trades, then times the SPAN run
// against a grouped select over those trades. generate() loads everything in one transaction
// before the timing loop starts, so loading stays out of the figures. The symbols and months below
// feed both the risk rows and the trades, which gives each traded contract a parameter row. Each
// iteration times the select first and the run second, then checks that both counted the same
// positions.
const int kClients = bench::envInt("KOVRA_BENCH_CLIENTS", 20000);
const QDate kDay(2025, 6, 16);
// Futures trade in the first two months and options in all three. Each month lies after kDay, so
// the select's EXPIRYDATE condition drops none of the trades.
const QDate kMonths[] = {QDate(2025, 6, 26), QDate(2025, 7, 29), QDate(2025, 8, 27)};
const QStringList kSymbols = {QStringLiteral("USDINR"), QStringLiteral("EURINR"), QStringLiteral("GBPINR"),
                              QStringLiteral("JPYINR")};

QString client(int i) { return QStringLiteral("C%1").arg(i, 5, 10, QLatin1Char('0')); }

void generate(db::Database &db)
{
    // The fixed seed repeats the same draws on each run, so timings of two runs are over the same
    // trades.
    QRandomGenerator g(7);
    db::Transaction tx(db);
    db.exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, COMCMID) VALUES ('NSE', 'BROKER')"));
    {
        QStringList columns = {QStringLiteral("EXCHANGE"), QStringLiteral("WDATE"), QStringLiteral("LINE_NO"),
                               QStringLiteral("INSTRUMENT_TYPE"), QStringLiteral("SYMBOL"), QStringLiteral("INDEXTYPE"),
                               QStringLiteral("EXPDATE"), QStringLiteral("PRICE")};
        // Adds PARA01 to PARA16. With the eight columns before and the four after, that makes 28,
        // and row() must write its values in exactly this order.
        for (int k = 1; k <= 16; ++k)
            columns << QStringLiteral("PARA%1").arg(k, 2, 10, QLatin1Char('0'));
        columns << QStringLiteral("SPREADVAL") << QStringLiteral("DELTA") << QStringLiteral("STRIKEPRICE")
                << QStringLiteral("CALLPUTFLAG");
        db::BulkLoad risk(db, QStringLiteral("CUREPCAT$_PARAM_FILE"), columns);
        qint64 line = 0;
        // Writes one parameter row. Each symbol gets 135 of them, 540 in all: 44 a month (two
        // futures rows and 42 option rows) and three without a date.
        auto row = [&](const QString &symbol, const char *marker, const char *index, const QDate &expiry, int price,
                       int scale, int spread, const char *delta, int strike, const char *cp) {
            risk.beginRow(++line);
            risk.text(u"NSE");
            risk.date(kDay);
            risk.integer(line);
            risk.text(QString::fromLatin1(marker));
            risk.text(symbol);
            risk.text(QString::fromLatin1(index));
            risk.date(expiry);
            // Prices come in hundredths: 8000 is stored as 80.00, and the option at strike 70 gets
            // 50 + 70 = 120, stored as 1.20.
            risk.number(Decimal(price) / Decimal(100));
            // Builds sixteen values of both signs from the scale: with scale 10 the first five are
            // -10, 0, 30, 80 and -50. Scale 0 gives sixteen zeros.
            for (int k = 0; k < 16; ++k)
                risk.number(Decimal(scale * ((k % 4) - 1) * (k + 1)));
            risk.number(Decimal(spread));
            risk.number(Decimal::fromString(QString::fromLatin1(delta)));
            risk.number(Decimal(strike));
            risk.text(QString::fromLatin1(cp));
        };
        for (const QString &s : kSymbols) {
            for (const QDate &m : kMonths) {
                row(s, "C", "FUT", m, 8000, 0, 0, "1", 0, "");
                row(s, "", "FUT", m, 0, 10, 0, "1", 0, "");
                for (int strike = 70; strike <= 90; ++strike)
                    for (const char *cp : {"C", "P"})
                        row(s, "", "OPT", m, 50 + strike, 2, 0, *cp == 'C' ? "0.4" : "-0.4", strike, cp);
            }
            row(s, "C", "OPT", QDate(), 7950, 1, 0, "1", 0, "");
            row(s, "S", "OPT", QDate(), 0, 0, 25, "0", 0, "P");
            row(s, "", "OPT", QDate(), 0, 0, 400, "0", 0, "P");
        }
        risk.finish();
    }
    for (const QString &s : kSymbols) {
        db.exec(QStringLiteral("INSERT INTO {CUMTMPER} (INSTRUMENT, LOTSIZE, MTMVALPER, TYPE) VALUES (?, 1000, 2, 'FUTCUR')"), {s});
        db.exec(QStringLiteral("INSERT INTO {CUMTMPER} (INSTRUMENT, LOTSIZE, MTMVALPER, TYPE) VALUES (?, 1000, 3, 'OPTCUR')"), {s});
        db.exec(QStringLiteral("INSERT INTO {CUCONTRACTS} (EXCHANGE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, CONTNAME, MKTLOT) "
                               "VALUES ('NSE', 'FUTCUR', ?, ?, ?, ?)"),
                {s, kMonths[2], QString(QStringLiteral("FUTCUR") + s), s == u"JPYINR" ? 100000 : 1000});
    }
    db::BulkLoad trades(db, QStringLiteral("CUTRNMAST"),
                        {QStringLiteral("TRN_SLNO"), QStringLiteral("CLIENTCODE"), QStringLiteral("TRADE_DATE"),
                         QStringLiteral("EXCHANGE"), QStringLiteral("SYMBOL"), QStringLiteral("INSTRUMENT_TYPE"),
                         QStringLiteral("SECURITYNAME"), QStringLiteral("EXPIRYDATE"), QStringLiteral("STRIKEPRICE"),
                         QStringLiteral("OPTIONTYPE"), QStringLiteral("TRN_QTY"), QStringLiteral("MULTIPLIER"),
                         QStringLiteral("TRADESTATUS")});
    qint64 n = 0;
    for (int c = 0; c < kClients; ++c)
        for (int k = 0; k < 2; ++k) {
            // Two neighbouring symbols per client, wrapping round: client 3 gets JPYINR and then
            // USDINR.
            const QString symbol = kSymbols.at((c + k) % kSymbols.size());
            const int lot = symbol == u"JPYINR" ? 100000 : 1000;
            auto trade = [&](bool option, const QDate &expiry, int strike, const char *cp) {
                // One to ten lots, bought or sold, never zero: a zero quantity would fall to the
                // select's HAVING clause and lower the position count.
                const int lots = g.bounded(1, 11) * (g.bounded(2) ? 1 : -1);
                trades.beginRow(++n);
                trades.integer(n);
                trades.text(client(c));
                // Goes back zero to four days, from 16 to 12 June 2025, so no trade is later than
                // the run's date.
                trades.date(kDay.addDays(-int(g.bounded(5))));
                trades.text(u"NSE");
                trades.text(symbol);
                trades.text(option ? u"OPTCUR" : u"FUTCUR");
                trades.text(QString((option ? QStringLiteral("OPTCUR") : QStringLiteral("FUTCUR")) + symbol));
                trades.date(expiry);
                trades.number(Decimal(strike));
                trades.text(QString::fromLatin1(cp));
                // The quantity is in units, not lots: 3 lots of USDINR give 3000, and -2 lots of
                // JPYINR give -200000 with the multiplier 0.01.
                trades.number(Decimal(lots * lot));
                trades.number(symbol == u"JPYINR" ? Decimal::fromString(u"0.01") : Decimal(1));
                trades.text(u"11");
            };
            trade(false, kMonths[0], 0, "");
            trade(false, kMonths[1], 0, "");
            // Each option has a month of its own, so no two trades of a client share a contract
            // and none net out: 20,000 clients with two symbols of five trades give 200,000
            // positions. The strikes 70 to 90 match the risk rows.
            for (int o = 0; o < 3; ++o)
                trade(true, kMonths[o], 70 + int(g.bounded(21)), g.bounded(2) ? "CE" : "PE");
        }
    trades.finish();
    tx.commit();
    // Refreshed after the commit, so the engine plans its queries for the loaded tables rather
    // than for empty ones.
    for (const char *table : {"CUTRNMAST", "CUREPCAT$_PARAM_FILE", "CUCONTRACTS", "CUMTMPER"})
        db.refreshStatistics(QString::fromLatin1(table));
}

void BM_SpanRun(benchmark::State &state)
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
    bench::Company company(engine, schema::fullCatalogue());
    db::Database &db = company.db();
    generate(db);
    // The least the run has to read: the same open positions netted per
    // client and contract, in one statement, every row fetched.
    const QString plainSql = QStringLiteral(
        "SELECT CLIENTCODE, SYMBOL, SUBSTR(INSTRUMENT_TYPE, 1, 3), EXPIRYDATE, STRIKEPRICE, OPTIONTYPE, MULTIPLIER, "
        "SUM(TRN_QTY) FROM {CUTRNMAST} WHERE EXCHANGE = ? AND EXPIRYDATE >= ? AND TRADE_DATE <= ? "
        "AND TRADESTATUS NOT IN ('BF', 'CF') GROUP BY CLIENTCODE, SYMBOL, SUBSTR(INSTRUMENT_TYPE, 1, 3), EXPIRYDATE, "
        "STRIKEPRICE, OPTIONTYPE, MULTIPLIER HAVING SUM(TRN_QTY) <> 0");
    span::ClientSpanRequest r{QStringLiteral("NSE"), kDay, QString(), QDate(), false, true, false};
    double plainSeconds = 0, runSeconds = 0;
    qint64 positions = 0;
    span::ClientSpanResult result;
    bench::Rounds rounds; // the run beside the select timed before it, a pair an iteration
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        positions = 0;
        auto q = db.query(plainSql, {r.exchange, r.asOn, r.asOn});
        while (q.next())
            positions += q.value(7).isValid() ? 1 : 0;
        const double plain = t.nsecsElapsed() / 1e9;
        t.restart();
        result = span::runClientSpan(db, r);
        const double run = t.nsecsElapsed() / 1e9;
        plainSeconds += plain;
        runSeconds += run;
        rounds.add(1000 * run, 1000 * plain);
        // Under UseManualTime this is the time the library reports, so the select stays out of it.
        state.SetIterationTime(run);
        // Every client has ten open positions, so a different count of clients or positions means
        // the run did not cover what the select read.
        if (result.positions != positions || result.clients != kClients)
            state.SkipWithError("positions or clients left out of the run");
    }
    state.counters["positions"] = double(positions);
    state.counters["clients"] = double(result.clients);
    state.counters["select_s"] = plainSeconds / state.iterations();
    state.counters["run_s"] = runSeconds / state.iterations();
    state.counters["ratio"] = runSeconds / plainSeconds;
    bench::step(engine, "client SPAN run / one grouped select of the positions", rounds);
}

} // namespace

// Argument 0 is SQLite and 1 is PostgreSQL. The second is registered even without a server, and
// the function then skips itself.
BENCHMARK(BM_SpanRun)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("postgres")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::envInt("KOVRA_BENCH_ITERATIONS", bench::rounds()));

int main(int argc, char **argv)
{
    // Qt's SQL drivers need an application object, so it is created before the benchmarks open a
    // database and outlives them.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
