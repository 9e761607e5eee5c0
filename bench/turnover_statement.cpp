// The client-wise and CTCL-wise turnover-brokerage statements of 20,000
// clients over 1,000,000 trades, beside one plain aggregate select of the
// same trades in the same run, and the ratios; and the client-wise rows laid
// out as the report engine holds them, against the statement's read.
// SQLite by default; KOVRA_TEST_DB=postgres runs on the server named by PG*.
#include "BenchSupport.h"
#include "db/BulkLoad.h"
#include "db/Database.h"
#include "masters/ContractName.h"
#include "report/ColumnTable.h"
#include "reports/TurnoverStatement.h"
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
// Fifty trades for each of 20,000 clients make the 1,000,000 trades.
const int kTradesPerClient = bench::envInt("KOVRA_BENCH_TRADES_PER_CLIENT", 50);
const QDate kTo(2024, 4, 30);
// Both ends count, so this is 25 days, 6 to 30 April 2024, the same spread the trade loader uses.
// It is computed from kTo, which must stay defined above it.
const QDate kFrom = kTo.addDays(-24);

// One thing that can be traded, used for the contract master and as the source of each trade's
// columns. Futures carry strike 0 and option FX.
struct Contract {
    QString name, type, symbol, option;
    int strike;
    int lot;
    double price;
};

// Returns five futures and eight options, 13 entries in a fixed order. The trade loader picks by
// index, so adding or moving an entry changes which trades are made.
QList<Contract> contracts()
{
    QList<Contract> out;
    const QDate expiry(2024, 5, 29);
    for (const auto &[symbol, price] : {std::pair("USDINR", 83.2), std::pair("EURINR", 90.1), std::pair("GBPINR", 104.6),
                                        std::pair("JPYINR", 55.3), std::pair("EURUSD", 1.085)})
        out.append({masters::contractName(QStringLiteral("FUTCUR"), QString::fromLatin1(symbol), expiry), QStringLiteral("FUTCUR"),
                    QString::fromLatin1(symbol), QStringLiteral("FX"), 0, 1000, price});
    // The strike is not passed to contractName, so all eight options share one name. Even strikes
    // are PE and odd ones CE; the price repeats every five strikes, so 80 and 85 both cost 0.25
    // and 84 costs 0.65.
    for (int strike = 80; strike < 88; ++strike)
        out.append({masters::contractName(QStringLiteral("OPTCUR"), QStringLiteral("USDINR"), expiry), QStringLiteral("OPTCUR"),
                    QStringLiteral("USDINR"), strike % 2 ? QStringLiteral("CE") : QStringLiteral("PE"), strike, 1000,
                    0.25 + (strike % 5) * 0.1});
    return out;
}

// The company under test, loaded once. db must stay declared after dir, so that it closes before
// the directory is removed.
struct TurnoverData {
    QTemporaryDir dir;
    std::unique_ptr<db::Database> db;
    QString owner;
    bool postgres = false;

    TurnoverData()
    {
        postgres = qEnvironmentVariable("KOVRA_TEST_DB") == QLatin1String("postgres");
        db = bench::openCompany(dir);
        owner = db->owner();
        schema::upgrade(*db);
        const QList<Contract> cs = contracts();
        const QDate expiry(2024, 5, 29);
        db::Transaction tx(*db);
        db->exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, COMPANY, COMCMID) VALUES ('NSE', 'Bench Brokers Ltd', 'CM01')"));
        QStringList names;
        for (const Contract &c : cs) {
            // Contracts are stored once per name: the eight option entries lead to a single row,
            // with the strike kept only on the trades.
            if (names.contains(c.name))
                continue;
            names << c.name;
            db->exec(QStringLiteral("INSERT INTO {CUCONTRACTS} (EXCHANGE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, CONTNAME, MKTLOT) "
                                    "VALUES ('NSE', ?, ?, ?, ?, ?)"),
                     {c.type, c.symbol, expiry, c.name, c.lot});
        }
        {
            // Clients are spread over 12 branches and 40 groups by their number, so client 45 is
            // in B9 and G5.
            db::BulkLoad clients(*db, QStringLiteral("CUPARTYMST"),
                                 {QStringLiteral("PAR_CODE"), QStringLiteral("PAR_NAME"), QStringLiteral("BRANCHIND"), QStringLiteral("GROUPCLIENT")});
            for (int c = 0; c < kClients; ++c) {
                clients.beginRow(c + 1);
                clients.text(QStringLiteral("C%1").arg(c, 6, 10, QLatin1Char('0')));
                clients.text(QStringLiteral("Client number %1").arg(c));
                clients.text(QStringLiteral("B%1").arg(c % 12));
                clients.text(QStringLiteral("G%1").arg(c % 40));
            }
            clients.finish();
        }
        {
            // Eighteen columns, filled by position; the calls in the inner loop must keep this
            // order.
            db::BulkLoad trades(*db, QStringLiteral("CUTRNMAST"),
                                {QStringLiteral("TRN_SLNO"), QStringLiteral("TRADE_DATE"), QStringLiteral("TRADESTATUS"),
                                 QStringLiteral("CLIENTCODE"), QStringLiteral("EXCHANGE"), QStringLiteral("SYMBOL"),
                                 QStringLiteral("INSTRUMENT_TYPE"), QStringLiteral("STRIKEPRICE"), QStringLiteral("OPTIONTYPE"),
                                 QStringLiteral("EXPIRYDATE"), QStringLiteral("SECURITYNAME"), QStringLiteral("MULTIPLIER"),
                                 QStringLiteral("TRN_QTY"), QStringLiteral("TRADEPRICE"), QStringLiteral("TRN_BROK"),
                                 QStringLiteral("APFLAG"), QStringLiteral("USERID"), QStringLiteral("CTCLID")});
            qint64 line = 0;
            for (int c = 0; c < kClients; ++c) {
                const QString code = QStringLiteral("C%1").arg(c, 6, 10, QLatin1Char('0'));
                for (int t = 0; t < kTradesPerClient; ++t) {
                    // Steps of 3 through 13 entries share no factor, so any 13 trades in a row by
                    // one client touch every entry. Client 2, trade 4 gives 14 + 12 = 26,
                    // remainder 0: the USDINR future.
                    const Contract &k = cs[(c * 7 + t * 3) % cs.size()];
                    // Even trades are positive and odd ones negative, in sizes of 1,000 to 5,000.
                    // For client 2, trade 4 gives 2,000 and trade 5 gives -3,000.
                    const int qty = ((t % 2) ? -1 : 1) * 1000 * (1 + (c + t) % 5);
                    trades.beginRow(++line);
                    trades.integer(line);
                    // Offsets of 0 to 24 days before kTo keep every trade inside the requested
                    // period. Client 2, trade 4 goes back six days, to 24 April.
                    trades.date(kTo.addDays(-((c + t) % 25)));
                    // Trades 0, 17 and 34 of a client get status EX, three in fifty; the others
                    // get 11.
                    trades.text(t % 17 == 0 ? QStringLiteral("EX") : QStringLiteral("11"));
                    trades.text(code);
                    trades.text(QStringLiteral("NSE"));
                    trades.text(k.symbol);
                    trades.text(k.type);
                    trades.number(Decimal(k.strike));
                    trades.text(k.option);
                    trades.date(expiry);
                    trades.text(k.name);
                    trades.number(Decimal(1));
                    trades.number(Decimal(qty));
                    // The contract's price rises by up to 0.02 in steps of 0.0025. Trade 4 on the
                    // USDINR future is 83.2 + 4 / 400 = 83.21.
                    trades.number(Decimal::fromDouble(k.price) + Decimal(t % 9) / Decimal(400));
                    // Brokerage is taken on the size without its sign, so it is positive for both
                    // directions: 2,000 and -2,000 each give 0.2.
                    trades.number(Decimal(qty > 0 ? qty : -qty) / Decimal(10000));
                    // The flag cycles through A, P and an empty string, a third of the trades
                    // each.
                    trades.text(t % 3 == 0 ? QStringLiteral("A") : t % 3 == 1 ? QStringLiteral("P") : QString());
                    trades.text(QStringLiteral("U%1").arg(c % 30));
                    // Each client trades under three ids, and clients 300 apart share them, which
                    // makes 900 distinct ids at full size. Client 302, trade 4 gets
                    // 11112222330021.
                    trades.text(QString(QStringLiteral("1111222233%1").arg(c % 300, 3, 10, QLatin1Char('0')) + QString::number(t % 3)));
                }
            }
            trades.finish();
        }
        tx.commit();
        // Refreshed after the commit and before anything is timed, so that the planner's figures
        // describe the loaded rows for all four filled tables.
        for (const char *t : {"CUTRNMAST", "CUPARTYMST", "CUCONTRACTS", "CUPARA"})
            db->refreshStatistics(QString::fromLatin1(t));
    }
    ~TurnoverData()
    {
        // The server would keep the schema after the run, so it is dropped while the connection is
        // still open. The name is lowered because PostgreSQL folds unquoted names to lower case.
        if (postgres && db)
            db->exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(owner.toLower()));
    }
};

TurnoverData &data()
{
    static TurnoverData d;
    return d;
}

// The one request used for the timed runs, the plan and the report rows, so all of them cover the
// same dates and exchange.
reports::TurnoverRequest request()
{
    reports::TurnoverRequest r;
    r.from = kFrom;
    r.to = kTo;
    r.exchange = QStringLiteral("NSE");
    return r;
}

// KOVRA_BENCH_EXPLAIN: the plan of a statement, values written in (a server
// cannot explain a prepared statement).
void explain(db::Database &db, const positions::Sql &b)
{
    if (!qEnvironmentVariableIsSet("KOVRA_BENCH_EXPLAIN"))
        return;
    QString text = b.text;
    // Placeholders are filled from left to right, one per bind, so the order of the binds matters.
    // Every value is quoted, numbers included.
    for (const QVariant &v : b.binds) {
        const QString literal = v.typeId() == QMetaType::QDate ? QLatin1Char('\'') + v.toDate().toString(Qt::ISODate) + QLatin1Char('\'')
                                                               : QLatin1Char('\'') + v.toString() + QLatin1Char('\'');
        text.replace(text.indexOf(QLatin1Char('?')), 1, literal);
    }
    std::printf("%s\n", qPrintable(db.sql(text)));
    auto q = db.query((db.engine() == db::Engine::Postgres ? QStringLiteral("EXPLAIN (ANALYZE, BUFFERS) ") : QStringLiteral("EXPLAIN QUERY PLAN "))
                      + text);
    while (q.next())
        std::printf("%s\n", qPrintable(q.value(q.columnCount() - 1).toString()));
}

// The latest time of each benchmark, read by main once they have run. Zero stands for not run.
double g_plain = 0, g_client = 0, g_ctcl = 0, g_layout = 0;

// The same trades summed per client, nothing joined, nothing filtered but the dates.
void BM_PlainSelect(benchmark::State &state)
{
    TurnoverData &d = data();
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        qint64 n = 0;
        Decimal sum;
        // ABS makes negative quantities add to the turnover instead of cancelling it: 2,000 and
        // -2,000 at 83.00 give 332,000, not 0.
        auto q = d.db->query(QStringLiteral("SELECT t.CLIENTCODE, SUM(t.TRN_BROK), SUM(ABS(t.TRN_QTY) * t.TRADEPRICE * t.MULTIPLIER) "
                                            "FROM {CUTRNMAST} t WHERE t.TRADE_DATE >= ? AND t.TRADE_DATE <= ? GROUP BY t.CLIENTCODE"),
                             {kFrom, kTo});
        while (q.next()) {
            sum += q.decimal(2);
            ++n;
        }
        g_plain = bench::msSince(t);
        state.counters["rows"] = double(n);
    }
}

// Shared body of the two statement benchmarks: number picks the statement and elapsed is the
// global that receives its time.
void statement(benchmark::State &state, int number, double &elapsed)
{
    TurnoverData &d = data();
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        // The time covers the whole call, up to the finished result table, not the database's part
        // alone.
        const reports::TurnoverResult r = reports::runTurnoverStatement(*d.db, request(), number);
        elapsed = bench::msSince(t);
        state.counters["rows"] = double(r.table.rows.size());
    }
    // Explained after the loop, because on PostgreSQL this executes the statement again and would
    // otherwise load its pages into the cache before the timed run.
    explain(*d.db, reports::Get_Query(number, request()));
}

void BM_ClientWise(benchmark::State &state) { statement(state, 1, g_client); }
void BM_CtclIdWise(benchmark::State &state) { statement(state, 7, g_ctcl); }

// The client-wise statement's rows laid out as the report shows them, in the
// report engine's typed columns.
void BM_ClientWiseTable(benchmark::State &state)
{
    TurnoverData &d = data();
    // Read once outside the timer; the loop then measures the layout alone, and main compares it
    // with the read time from BM_ClientWise.
    const reports::TurnoverResult r = reports::runTurnoverStatement(*d.db, request(), 1);
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        // Two steps are timed together: turning the result into report rows, and loading those
        // into typed columns.
        const report::ColumnTable columns = report::ColumnTable::fromTable(reports::turnoverReportRows(request(), r));
        // Marks the size as used, so that the compiler cannot drop the work that leads to it.
        benchmark::DoNotOptimize(columns.size());
        g_layout = bench::msSince(t);
        state.counters["rows"] = double(columns.size());
    }
}

} // namespace

// Registration order is run order, so the plain select comes first in each round and its time is
// there when the ratios are formed.
BENCHMARK(BM_PlainSelect)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ClientWise)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CtclIdWise)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ClientWiseTable)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Two sets of pairs, one per statement, both divided by the same plain select.
    bench::Rounds client, ctcl;
    bench::runRounds([&client, &ctcl] {
        // Without a plain select time there is nothing to divide by, so the round is passed over.
        if (g_plain > 0) {
            client.add(g_client, g_plain);
            ctcl.add(g_ctcl, g_plain);
        }
    });
    if (g_plain > 0) {
        const char *engine = data().postgres ? "PostgreSQL" : "SQLite";
        // These lines show the latest times only; the collected rounds go to the two steps below.
        std::printf("client-wise statement / plain aggregate select = %.2f (%.0f ms / %.0f ms, %d clients, %d trades, %s)\n",
                    g_client / g_plain, g_client, g_plain, kClients, kClients * kTradesPerClient, engine);
        std::printf("CTCL-wise statement / plain aggregate select = %.2f (%.0f ms / %.0f ms, %s)\n", g_ctcl / g_plain, g_ctcl,
                    g_plain, engine);
        bench::step(bench::processEngine(), "client-wise turnover statement / plain aggregate select", client);
        bench::step(bench::processEngine(), "CTCL-wise turnover statement / plain aggregate select", ctcl);
    }
    // Has its own check because this ratio does not need the plain select. A read of 400 ms with a
    // layout of 80 ms prints 0.200 and meets the goal; exactly 0.25 meets it too.
    if (g_client > 0)
        std::printf("client-wise statement's table layout / its read = %.3f (%.0f ms / %.0f ms)%s\n", g_layout / g_client, g_layout,
                    g_client, g_layout <= 0.25 * g_client ? "  goal 0.25x met" : "  goal 0.25x missed");
    benchmark::Shutdown();
    return 0;
}
