// Recalculates the brokerage of 1,000,000 generated trades of 20,000 clients
// over five trade dates through the set-based slab step, beside one plain
// UPDATE of the same rows, in the same process; prints both and their ratio.
// SQLite always; PostgreSQL too when KOVRA_TEST_DB=postgres and the PG*
// variables name a server (scripts/with-postgres).
#include "BenchSupport.h"
#include "brokerage/BrokerageRecal.h"
#include "db/BulkLoad.h"
#include "db/RowReader.h"
#include "db/Database.h"
#include "schema/Schema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

using namespace kovra;

namespace {

// KOVRA_BENCH_TRADES scales the run down for a quick look.
const int kTrades = qEnvironmentVariableIntValue("KOVRA_BENCH_TRADES") > 0 ? qEnvironmentVariableIntValue("KOVRA_BENCH_TRADES") : 1000000;
// Fifty trades a client on average: the default 1,000,000 trades give 20,000 clients, 1,000 give
// 20. Under 50 trades the division gives 0, and the floor of one still leaves a client for the
// trades to belong to.
const int kClients = qMax(1, kTrades / 50);
// Trades are dealt to the days in turn by n % kDays, and the request's last day is derived from
// the same constant, so changing it here keeps both in step.
constexpr int kDays = 5;
const QDate kFirstDay(2025, 6, 16);

// The padding is a minimum width: 7 becomes C00007, while 100000 becomes C100000, so codes stay
// distinct beyond five digits. Parties, slabs and trades all take their codes from here and so
// match one another.
QString client(int i) { return QStringLiteral("C%1").arg(i, 5, 10, QLatin1Char('0')); }

// Fills an empty company in one transaction, in the order contracts, parties, slabs, trades. The
// statistics are refreshed only after the commit.
void generate(db::Database &db)
{
    schema::upgrade(db);
    // The fixed seed gives both engines the same trades, so their times can be compared. The draws
    // form one sequence: a draw added or dropped in the trade loop changes every trade after it.
    QRandomGenerator g(42);
    const QStringList symbols{"USDINR", "EURINR", "GBPINR", "JPYINR"};
    db::Transaction tx(db);
    db.exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, COMCMID) VALUES ('NSE', 'BROKER')"));
    // Eight contracts, four symbols by two instruments. The name is built exactly as the trades
    // build their SECURITYNAME, and the lot of 1000 is the factor between their lots and quantity;
    // change these together.
    for (const QString &s : symbols)
        for (const char *instrument : {"FUTCUR", "OPTCUR"})
            db.exec(QStringLiteral("INSERT INTO {CUCONTRACTS} (EXCHANGE, CONTNAME, SYMBOL, MKTLOT) VALUES ('NSE', ?, ?, 1000)"),
                    {QString(QString::fromLatin1(instrument) + s + QStringLiteral("26JUN2025")), s});
    {
        db::BulkLoad parties(db, QStringLiteral("CUPARTYMST"), {QStringLiteral("PAR_CODE"), QStringLiteral("PAR_NAME")});
        db::BulkLoad fixes(db, QStringLiteral("CUPARTYMST_FIXES"),
                           {QStringLiteral("PARTY_CD"), QStringLiteral("EXCHANGE"), QStringLiteral("BROKERAGEMETHOD"),
                            QStringLiteral("BROKUPTODECIMAL")});
        for (int i = 0; i < kClients; ++i) {
            parties.beginRow(i + 1);
            parties.text(client(i));
            parties.text(QStringLiteral("Client %1").arg(i));
            fixes.beginRow(i + 1);
            fixes.text(client(i));
            fixes.text(QStringLiteral("NSE"));
            // One client in ten is on Pay, and the decimals go round 2, 3, 4: client 0 gets Pay
            // and 2, client 1 Charge and 3, client 10 Pay and 3.
            fixes.text(i % 10 == 0 ? QStringLiteral("Pay") : QStringLiteral("Charge"));
            fixes.text(QString::number(2 + i % 3));
        }
        parties.finish();
        fixes.finish();
    }
    {
        // "COMMON" slabs, and slabs of their own for one client in four.
        db::BulkLoad slabs(db, QStringLiteral("CUBROKSLAB"),
                           {QStringLiteral("SLB_CLIENTCD"), QStringLiteral("EXCHANGE"), QStringLiteral("SLBFROM"), QStringLiteral("SLBTO"),
                            QStringLiteral("SLB_BROKTYPE"), QStringLiteral("SLB_INSTRUMENT"), QStringLiteral("SLB_SYMBOL"),
                            QStringLiteral("FIXEDBROK"), QStringLiteral("FIXMIN"), QStringLiteral("BROKTYPE")});
        int line = 0;
        // Values must follow the column order given to the load. The rate and minimum come as text
        // so that they reach Decimal without passing through a binary double; the line number is
        // captured by reference and runs on across calls.
        auto slab = [&](const QString &owner, const QString &instrument, const QString &symbol, const char *rate, const char *min,
                        const QString &basis) {
            slabs.beginRow(++line);
            slabs.text(owner);
            slabs.text(QStringLiteral("NSE"));
            // The one validity range spans all the generated trade dates, so no slab drops out by
            // date.
            slabs.date(QDate(2025, 1, 1));
            slabs.date(QDate(2050, 12, 31));
            slabs.text(QStringLiteral("NN"));
            slabs.text(instrument);
            slabs.text(symbol);
            slabs.number(Decimal::fromString(QString::fromLatin1(rate)));
            slabs.number(Decimal::fromString(QString::fromLatin1(min)));
            slabs.text(basis);
        };
        slab(QStringLiteral("COMMON"), QStringLiteral("AllTyp"), QString(), "0.01", "0.0025", QStringLiteral("Value"));
        slab(QStringLiteral("COMMON"), QStringLiteral("OPTCUR"), QString(), "0.02", "0.001", QStringLiteral("Value"));
        // The inner tests only see multiples of 4. Client 4 gets the general slab alone, client 8
        // also the USDINR futures one, client 12 the general and the option one, client 24 all
        // three. With 20,000 clients that is 5,000 + 2,500 + 1,667 rows, beside the two COMMON
        // ones.
        for (int i = 0; i < kClients; i += 4) {
            slab(client(i), QStringLiteral("AllTyp"), QString(), "0.008", "0.002", QStringLiteral("Value"));
            if (i % 8 == 0)
                slab(client(i), QStringLiteral("FUTCUR"), QStringLiteral("USDINR"), "0.006", "0.0015", QStringLiteral("Value"));
            if (i % 12 == 0)
                slab(client(i), QStringLiteral("OPTCUR"), QString(), "0", "20", QStringLiteral("Unit"));
        }
        slabs.finish();
    }
    db::BulkLoad trades(db, QStringLiteral("CUTRNMAST"),
                        {QStringLiteral("TRN_SLNO"), QStringLiteral("CLIENTCODE"), QStringLiteral("TRADE_DATE"), QStringLiteral("EXCHANGE"),
                         QStringLiteral("SYMBOL"), QStringLiteral("INSTRUMENT_TYPE"), QStringLiteral("SECURITYNAME"),
                         QStringLiteral("STRIKEPRICE"), QStringLiteral("TRADEPRICE"), QStringLiteral("NETPRICE"), QStringLiteral("TRN_QTY"),
                         QStringLiteral("UNIT"), QStringLiteral("MULTIPLIER"), QStringLiteral("TRADESTATUS"), QStringLiteral("ORDERNO"),
                         QStringLiteral("TRN_BROK"), QStringLiteral("BROKROUND")});
    for (int n = 0; n < kTrades; ++n) {
        // A client mostly trades its own contract, now and then another.
        const int c = g.bounded(kClients);
        // True for four trades in five.
        const bool usual = g.bounded(5) != 0;
        // A client's own symbol follows from its number: client 5 has 5 % 4 = 1, EURINR. The other
        // draw may hit the same symbol again.
        const QString symbol = symbols.at(usual ? c % symbols.size() : g.bounded(symbols.size()));
        // Clients with c % 4 == 3, whose own symbol is JPYINR, usually trade options and the
        // others futures. Clients with slabs of their own are multiples of 4, so they usually
        // trade USDINR futures and reach an option only in about one trade in twenty.
        const bool option = usual ? c % 4 == 3 : g.bounded(4) == 0;
        const QString instrument = option ? QStringLiteral("OPTCUR") : QStringLiteral("FUTCUR");
        // The upper bound is exclusive: 1 to 10 lots, never zero, with the sign telling the two
        // sides apart.
        const int lots = g.bounded(1, 11) * (g.bounded(2) ? 1 : -1);
        // Options cost 0.05 to 1.9999 and futures 70 to 89.9999, divided as Decimal so that the
        // four places are exact.
        const Decimal price = option ? Decimal(g.bounded(500, 20000)) / Decimal(10000) : Decimal(g.bounded(700000, 900000)) / Decimal(10000);
        trades.beginRow(n + 1);
        trades.integer(n + 1);
        trades.text(client(c));
        trades.date(kFirstDay.addDays(n % kDays));
        trades.text(QStringLiteral("NSE"));
        trades.text(symbol);
        trades.text(instrument);
        trades.text(QString(instrument + symbol + QStringLiteral("26JUN2025")));
        // The strike is drawn for options alone, so a future uses one random number fewer.
        trades.number(option ? Decimal(g.bounded(70, 90)) : Decimal());
        trades.number(price);
        // The net price starts equal to the trade price, as no brokerage has been charged yet.
        trades.number(price);
        // Three lots sold give a quantity of -3000 and a unit of -3.
        trades.number(Decimal(lots * 1000));
        trades.number(Decimal(lots));
        trades.number(Decimal(1));
        trades.text(QStringLiteral("11"));
        trades.integer(n / 3);
        trades.number(Decimal());
        trades.number(Decimal());
    }
    trades.finish();
    tx.commit();
    // The planner needs figures for the filled tables; without them it would plan the first timed
    // statements on guesses.
    for (const char *table : {"CUTRNMAST", "CUBROKSLAB", "CUPARTYMST", "CUPARTYMST_FIXES", "CUCONTRACTS"})
        db.exec(QStringLiteral("ANALYZE {%1}").arg(QLatin1String(table)));
}

// Members are destroyed in reverse order, so the database object goes before the directory holding
// its SQLite file. Keep dir declared first.
struct Company {
    QTemporaryDir dir;
    std::unique_ptr<db::Database> db;
};

std::unique_ptr<Company> open(db::Engine engine)
{
    auto c = std::make_unique<Company>();
    db::DataSource source;
    source.engine = engine;
    db::Database::Login login;
    QString owner = QStringLiteral("KOVRA");
    if (engine == db::Engine::Sqlite) {
        source.path = c->dir.filePath(QStringLiteral("company.db"));
    } else {
        source.host = qEnvironmentVariable("PGHOST");
        source.port = qEnvironmentVariableIntValue("PGPORT");
        source.database = qEnvironmentVariable("PGDATABASE", QStringLiteral("kovra_test"));
        login = {qEnvironmentVariable("PGUSER"), qEnvironmentVariable("PGPASSWORD")};
        // The process id gives each PostgreSQL run an owner of its own, so two runs on one server
        // do not share tables. The benchmark drops that schema when it ends.
        owner = QStringLiteral("BROKBENCH%1").arg(QCoreApplication::applicationPid());
    }
    c->db = db::Database::open(source, login, owner, true);
    generate(*c->db);
    return c;
}

// The steps the run's write path is made of, each timed alone on the same
// trades, inside one transaction that is rolled back: the trades' read, the
// keyed values loaded into the session's twin of the work table (temporary,
// dropped at commit), its statistics and the joined UPDATE. Their sum is the
// least a run of this design does besides its pricing.
std::map<std::string, double> writePathSteps(db::Database &db, const brokerage::RecalcRequest &r)
{
    // A map iterates in key order, so the digit that starts each key keeps the steps in the order
    // they ran.
    std::map<std::string, double> out;
    QElapsedTimer t;
    db::Transaction tx(db);
    t.start();
    qint64 n = 0;
    std::vector<qint64> keys;
    {
        db::RowReader q(db,
                        QStringLiteral("SELECT t.CLIENTCODE, t.TRADE_DATE, t.INSTRUMENT_TYPE, t.SYMBOL, t.TRN_SLNO, t.TRADEPRICE, "
                                       "t.REF_PRICE, t.STRIKEPRICE, t.TRN_QTY, t.UNIT, t.MULTIPLIER, t.NETPRICE, t.TRN_SLNO "
                                       "FROM {CUTRNMAST} t WHERE t.EXCHANGE = ? AND t.TRADE_DATE >= ? AND t.TRADE_DATE <= ? "
                                       "AND t.POSTINGFLAG IS NULL"),
                        {r.exchange, r.from, r.to});
        while (q.next()) {
            // Column 12 is the trade's key, selected a second time at the end of the list.
            keys.push_back(q.integer(12));
            n += q.number(5).size();
        }
    }
    out["1 read"] = t.nsecsElapsed() / 1e9;
    // Sorted between reading the clock and restarting it, so the sort counts in no step.
    std::sort(keys.begin(), keys.end());
    t.restart();
    const QString twin = QStringLiteral("KEYED_BROKRECALPRICING");
    db.exec(QStringLiteral("CREATE TEMPORARY TABLE IF NOT EXISTS %1 (LIKE {BROKRECALPRICING}) ON COMMIT DROP").arg(twin));
    db.exec(QStringLiteral("TRUNCATE %1").arg(twin));
    // From here a load naming BROKRECALPRICING goes to the twin, until the call with an empty name
    // below ends the redirection.
    db.stageTable(QStringLiteral("BROKRECALPRICING"), twin);
    {
        db::BulkLoad load(db, QStringLiteral("BROKRECALPRICING"),
                          {QStringLiteral("ROW_ID"), QStringLiteral("BROKFLAG"), QStringLiteral("BROKRECAL"), QStringLiteral("BROKROUND"),
                           QStringLiteral("TRN_BROK"), QStringLiteral("NETPRICE"), QStringLiteral("UNIT")});
        qint64 line = 0;
        for (qint64 k : keys) {
            load.beginRow(++line);
            load.integer(k);
            // Every key gets the same constants, so the step times the load without any pricing.
            load.text(QStringLiteral("NN"));
            load.null();
            load.text(QByteArrayView("0.0125"));
            load.text(QByteArrayView("12.5"));
            load.text(QByteArrayView("83.2525"));
            load.text(QByteArrayView("5"));
        }
        load.finish();
    }
    db.stageTable(QStringLiteral("BROKRECALPRICING"), QString());
    out["2 work table load"] = t.nsecsElapsed() / 1e9;
    t.restart();
    // A temporary table is out of autovacuum's reach, so it has no statistics unless the session
    // gathers them before the join is planned.
    db.refreshWorkTableStatistics(twin);
    out["3 statistics"] = t.nsecsElapsed() / 1e9;
    const QString update = QStringLiteral("UPDATE {CUTRNMAST} AS t SET BROKFLAG = w.BROKFLAG, BROKRECAL = w.BROKRECAL, "
                                          "BROKROUND = w.BROKROUND, TRN_BROK = w.TRN_BROK, NETPRICE = w.NETPRICE, UNIT = w.UNIT "
                                          "FROM KEYED_BROKRECALPRICING w WHERE t.TRN_SLNO = w.ROW_ID");
    db::RoomyRead room(db, 64); // as the run writes
    // KOVRA_BENCH_EXPLAIN: the joined UPDATE's plan as run (in a savepoint given up after)
    if (qEnvironmentVariableIsSet("KOVRA_BENCH_EXPLAIN")) {
        // EXPLAIN ANALYZE really executes the UPDATE; giving it up lets the timed one below start
        // from the same values. The clock restarts afterwards, so this look is not counted.
        db::Transaction look(db);
        auto q = db.query(QStringLiteral("EXPLAIN (ANALYZE, BUFFERS) ") + update);
        while (q.next())
            std::printf("    %s\n", qPrintable(q.text(0)));
    }
    t.restart();
    db.exec(update);
    out["4 joined update"] = t.nsecsElapsed() / 1e9;
    Q_UNUSED(n);
    return out; // the transaction rolled back as it ends

}

void BM_Recalculation(benchmark::State &state)
{
    const auto engine = state.range(0) == 0 ? db::Engine::Sqlite : db::Engine::Postgres;
    // Checked before the company is opened, so a skipped run neither connects nor generates
    // anything.
    if (engine == db::Engine::Postgres && qEnvironmentVariable("KOVRA_TEST_DB") != QLatin1String("postgres")) {
        bench::skip(state, "no PostgreSQL server (run under scripts/with-postgres)");
        return;
    }
    if (!bench::wanted(engine)) {
        bench::skip(state, "another engine's run");
        return;
    }
    auto company = open(engine);
    db::Database &db = *company->db;
    brokerage::RecalcRequest r;
    r.exchange = QStringLiteral("NSE");
    r.from = kFirstDay;
    // The range includes both ends: 16 June plus 4 days is 20 June.
    r.to = kFirstDay.addDays(kDays - 1);
    r.workTables = true;
    r.user = QStringLiteral("ADMIN");
    double plainSeconds = 0, recalcSeconds = 0;
    qint64 written = 0;
    bench::Rounds rounds; // the run beside the plain UPDATE timed before it, a pair an iteration
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        {
            // Commit included, as a write is only complete then. The statement also puts BROKRECAL
            // and TRN_BROK back to the same values before each recalculation.
            db::Transaction tx(db);
            written = db.exec(QStringLiteral("UPDATE {CUTRNMAST} SET BROKRECAL = 'Y', TRN_BROK = 0 WHERE EXCHANGE = ? "
                                             "AND TRADE_DATE >= ? AND TRADE_DATE <= ?"),
                              {r.exchange, r.from, r.to});
            tx.commit();
        }
        const double plain = t.nsecsElapsed() / 1e9;
        t.restart();
        // the run's own stages, from one stage's start to the next
        std::vector<std::pair<QString, qint64>> stages;
        // Repeated reports of one stage keep only its first time. Starts at 0.1 s and 0.9 s with
        // the end at 1.5 s print 0.80 and 0.60; what precedes the first report belongs to no
        // stage.
        const auto progress = [&](const QString &stage, qint64, qint64) {
            if (stages.empty() || stages.back().first != stage)
                stages.push_back({stage, t.nsecsElapsed()});
        };
        const auto result = brokerage::BrokerageRecal(db, r, progress);
        const double recalc = t.nsecsElapsed() / 1e9;
        // Closes the last stage, since each length is the next entry's time less its own.
        stages.push_back({QStringLiteral("end"), t.nsecsElapsed()});
        for (size_t i = 0; i + 1 < stages.size(); ++i)
            std::printf("  %s run stage \"%s\": %.2f s\n", engine == db::Engine::Postgres ? "PostgreSQL" : "SQLite",
                        qPrintable(stages[i].first), (stages[i + 1].second - stages[i].second) / 1e9);
        plainSeconds += plain;
        recalcSeconds += recalc;
        rounds.add(1000 * recalc, 1000 * plain);
        // Only the recalculation counts as the iteration's time; the plain UPDATE and the printing
        // stay out of it.
        state.SetIterationTime(recalc);
        // A run that left trades unpriced did less work, so its time must not pass as a result.
        if (!result.passes.first().notDefined.isEmpty())
            state.SkipWithError("trades left without brokerage");
    }
    const double recalcMs = 1000 * recalcSeconds / state.iterations();
    bench::step(engine, "brokerage recalculation / one plain UPDATE of the trades", rounds);
    if (engine == db::Engine::Postgres) {
        double floor = 0;
        for (const auto &[step, seconds] : writePathSteps(db, r)) {
            std::printf("  PostgreSQL write path step %s: %.2f s\n", step.c_str(), seconds);
            floor += seconds;
        }
        // The floor is measured once, the other two are means per iteration. With a floor of 6 s,
        // a plain UPDATE of 4 s and a run of 7.5 s this prints 1.50 and 1.25.
        std::printf("  PostgreSQL write path floor: %.2f s = %.2f x the plain UPDATE; the run / floor = %.2f\n", floor,
                    floor / (plainSeconds / state.iterations()), (recalcSeconds / state.iterations()) / floor);
        bench::step(engine, "brokerage recalculation / its write path floor", recalcMs, 1000 * floor);
        state.counters["floor_s"] = floor;
        // Must stay the last statement on the database. SQLite needs no such step, as its file
        // goes with the temporary directory.
        db.exec(QStringLiteral("DROP SCHEMA ") + db.schemaOf(db.owner()) + QStringLiteral(" CASCADE"));
    }
    state.counters["trades"] = double(written);
    state.counters["plain_update_s"] = plainSeconds / state.iterations();
    state.counters["recalc_s"] = recalcSeconds / state.iterations();
    // Both sums cover the same iterations, so their quotient equals that of the means.
    state.counters["ratio"] = recalcSeconds / plainSeconds;
}

} // namespace

// The fixed count keeps the library from calling the function again with growing counts to find
// one, which would generate the whole company each time. Argument 0 is SQLite, 1 PostgreSQL.
BENCHMARK(BM_Recalculation)->Arg(0)->Arg(1)->ArgName("postgres")->UseManualTime()->Unit(benchmark::kMillisecond)
    ->Iterations(bench::envInt("KOVRA_BENCH_ITERATIONS", bench::rounds()));

int main(int argc, char **argv)
{
    // Qt's SQL drivers are plugins and need the application object to exist before a database is
    // opened.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
