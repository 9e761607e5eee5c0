// The client-wise net position of 20,000 clients over 1,000,000 trades, beside
// one plain grouped select of the same trades and the least work the report
// must do (the two taking turns, the least of each's runs kept) in the same
// run, and the ratios; and its rows laid out as the report engine holds them,
// against its read.
// SQLite by default; KOVRA_TEST_DB=postgres runs on the server named by PG*.
#include "BenchSupport.h"
#include "db/BulkLoad.h"
#include "db/Database.h"
#include "db/Dialect.h"
#include "positions/NetPosReport.h"
#include "positions/NetPosition.h"
#include "report/ColumnTable.h"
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
// One date plays several parts: the last trade date, the day of the closing prices and of the
// reference rate, and the earliest expiry that the selects let through.
const QDate kAsOn(2024, 4, 30);

// Futures carry strike 0 and option FX. The same strike and option go into the contract, its
// closing price and its trades, and the floor's price join compares them.
struct Contract {
    QString name, type, symbol, option;
    int strike;
    int lot;
    double close;
};

// Returns 21 contracts, 5 futures and then 8 strikes with a call and a put each. The trades pick
// theirs by position in this list, so changing its length or order changes who holds what.
QList<Contract> contracts()
{
    QList<Contract> out;
    for (const auto &[symbol, close] : {std::pair("USDINR", 83.2), std::pair("EURINR", 90.1), std::pair("GBPINR", 104.6),
                                        std::pair("JPYINR", 55.3), std::pair("EURUSD", 1.085)})
        out.append({QString::fromLatin1(symbol) + QStringLiteral("24MAYFUT"), QStringLiteral("FUTCUR"), QString::fromLatin1(symbol),
                    QStringLiteral("FX"), 0, 1000, close});
    // The closing price depends on the strike alone, so a call and its put share it: strike 83
    // gives 0.25 + 3 * 0.1 = 0.55 for both USDINR24MAY83CE and USDINR24MAY83PE.
    for (int strike = 80; strike < 88; ++strike)
        for (const char *opt : {"CE", "PE"})
            out.append({QStringLiteral("USDINR24MAY%1%2").arg(strike).arg(QLatin1String(opt)), QStringLiteral("OPTCUR"),
                        QStringLiteral("USDINR"), QString::fromLatin1(opt), strike, 1000, 0.25 + (strike % 5) * 0.1});
    return out;
}

// Holds the company that the benchmarks share. Members are destroyed in reverse order, so with dir
// declared before db the database closes before its temporary directory is removed; keep them in
// that order.
struct PositionData {
    QTemporaryDir dir;
    std::unique_ptr<db::Database> db;
    QString owner;
    bool postgres = false;
    positions::NetPosArgs args;

    PositionData()
    {
        postgres = qEnvironmentVariable("KOVRA_TEST_DB") == QLatin1String("postgres");
        db = bench::openCompany(dir);
        // Kept because the destructor needs the name to drop the schema.
        owner = db->owner();
        schema::upgrade(*db);
        const QList<Contract> cs = contracts();
        // Later than kAsOn, so the selects' expiry condition passes every trade loaded here.
        const QDate expiry(2024, 5, 29);
        db::Transaction tx(*db);
        // The tax date bound here, 1 January 2024, lies before all the trades, which fall in
        // April. The floor's NEWBROK therefore gets the whole brokerage and OLDBROK stays null.
        db->exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, COMPANY, ADD1, STAXPER, STAXPER_OLD, NEWSTAXDATE, COMCMID) "
                                "VALUES ('NSE', 'Bench Brokers Ltd', '1 Dalal Street', 18, 12, ?, 'CM01')"),
                 {QDate(2024, 1, 1)});
        // Each contract gets one contract row and one closing price on kAsOn. A second row for the
        // same contract would double its positions in the floor's joins.
        for (const Contract &c : cs) {
            db->exec(QStringLiteral("INSERT INTO {CUCONTRACTS} (EXCHANGE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, CONTNAME, OPTIONTYPE, "
                                    "STRIKEPRICE, MKTLOT) VALUES ('NSE', ?, ?, ?, ?, ?, ?, ?)"),
                     {c.type, c.symbol, expiry, c.name, c.option, c.strike, c.lot});
            db->exec(QStringLiteral("INSERT INTO {CUDAILYPRICE} (WDATE, EXCHANGE, CONTNAME, STRIKEPRICE, OPTIONTYPE, CLOSPRICE) "
                                    "VALUES (?, 'NSE', ?, ?, ?, ?)"),
                     {kAsOn, c.name, c.strike, c.option, QVariant::fromValue(Decimal::fromDouble(c.close))});
        }
        // Only EURUSD gets a reference rate. The other contracts find none in the floor's left
        // join and are valued at a rate of 1.
        db->exec(QStringLiteral("INSERT INTO {RBIREFRATE} (TRDATE, SYMB, REF_RATE) VALUES (?, 'EURUSD', 83.2)"), {kAsOn});
        {
            db::BulkLoad clients(*db, QStringLiteral("CUPARTYMST"),
                                 {QStringLiteral("PAR_CODE"), QStringLiteral("PAR_NAME"), QStringLiteral("BRANCHIND"), QStringLiteral("GROUPCLIENT")});
            db::BulkLoad fixes(*db, QStringLiteral("CUPARTYMST_FIXES"),
                               {QStringLiteral("PARTY_CD"), QStringLiteral("EXCHANGE"), QStringLiteral("STAXMETHOD")});
            // Writes one CUPARTYMST_FIXES row for each client. The floor joins both tables with
            // inner joins, so a client lacking either row would drop out of its result.
            for (int c = 0; c < kClients; ++c) {
                const QString code = QStringLiteral("C%1").arg(c, 6, 10, QLatin1Char('0'));
                clients.beginRow(c + 1);
                clients.text(code);
                clients.text(QStringLiteral("Client number %1").arg(c));
                clients.text(QStringLiteral("B%1").arg(c % 12));
                clients.text(QStringLiteral("G%1").arg(c % 40));
                fixes.beginRow(c + 1);
                fixes.text(code);
                fixes.text(QStringLiteral("NSE"));
                // Every fifth client, beginning with client 0, gets Pay and the rest Charge: 4,000
                // against 16,000 in a full run.
                fixes.text(c % 5 ? QStringLiteral("Charge") : QStringLiteral("Pay"));
            }
            clients.finish();
            fixes.finish();
        }
        {
            db::BulkLoad trades(*db, QStringLiteral("CUTRNMAST"),
                                {QStringLiteral("TRN_SLNO"), QStringLiteral("TRADE_DATE"), QStringLiteral("TRADESTATUS"),
                                 QStringLiteral("CLIENTCODE"), QStringLiteral("EXCHANGE"), QStringLiteral("SYMBOL"),
                                 QStringLiteral("INSTRUMENT_TYPE"), QStringLiteral("STRIKEPRICE"), QStringLiteral("OPTIONTYPE"),
                                 QStringLiteral("EXPIRYDATE"), QStringLiteral("SECURITYNAME"), QStringLiteral("MULTIPLIER"),
                                 QStringLiteral("TRN_QTY"), QStringLiteral("TRADEPRICE"), QStringLiteral("NETPRICE"),
                                 QStringLiteral("TRN_BROK"), QStringLiteral("USERID")});
            // Serves both as the load's row number and as TRN_SLNO, counting from 1 across all
            // clients.
            qint64 line = 0;
            for (int c = 0; c < kClients; ++c) {
                const QString code = QStringLiteral("C%1").arg(c, 6, 10, QLatin1Char('0'));
                for (int t = 0; t < kTradesPerClient; ++t) {
                    // Steps of 3 through 21 contracts come round after 7, so a client trades 7
                    // contracts however many trades it has. Client 0 takes positions 0, 3, 6 up to
                    // 18, and client 1 starts at 7. A full run thus makes 20,000 * 7 = 140,000
                    // positions.
                    const Contract &k = cs[(c * 7 + t * 3) % cs.size()];
                    // Even trades buy and odd ones sell, in sizes from 1,000 to 5,000. Client 0
                    // starts with +1000, then -2000, then +3000.
                    const int qty = ((t % 2) ? -1 : 1) * 1000 * (1 + (c + t) % 5);
                    // Moves the price up from the close in steps of 0.0025, at most 0.02, so that
                    // a position's trades do not all have one price.
                    const Decimal price = Decimal::fromDouble(k.close) + Decimal(t % 9) / Decimal(400);
                    trades.beginRow(++line);
                    trades.integer(line);
                    // Spreads the trades over the 25 days from 6 to 30 April. None is later than
                    // kAsOn, so the date condition keeps them all.
                    trades.date(kAsOn.addDays(-((c + t) % 25)));
                    // Both statuses count as turnover in tradeSums(), so its columns for trades
                    // outside the turnover, BUYN and SELLN, add up to zero on this data.
                    trades.text(t % 2 ? QStringLiteral("12") : QStringLiteral("11"));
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
                    trades.number(price);
                    trades.number(price + Decimal(1) / Decimal(10000));
                    // Brokerage is positive for sales as well as purchases: 0.1 on a quantity of
                    // 1,000 either way.
                    trades.number(Decimal(qty > 0 ? qty : -qty) / Decimal(10000));
                    // The user depends on the client alone, so all of a client's trades carry one
                    // USERID, and the floor's grouping by user yields one block for each position.
                    trades.text(QStringLiteral("U%1").arg(c % 30));
                }
            }
            trades.finish();
        }
        tx.commit();
        // Follows the commit, so that the planner works from the loaded sizes. CUPARA and
        // RBIREFRATE hold one inserted row each and are left out.
        for (const char *t : {"CUTRNMAST", "CUPARTYMST", "CUPARTYMST_FIXES", "CUCONTRACTS", "CUDAILYPRICE"})
            db->refreshStatistics(QString::fromLatin1(t));
        args.from = args.closeDate = kAsOn;
        args.exchange = QStringLiteral("NSE");
    }
    // The body runs before the members are destroyed, so the connection is still open for the
    // drop. On SQLite there is no schema to drop.
    ~PositionData()
    {
        // KOVRA_BENCH_KEEP leaves the company on the server for a look at its plans.
        if (postgres && db && !qEnvironmentVariableIsSet("KOVRA_BENCH_KEEP"))
            db->exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(owner.toLower()));
    }
};

// Built on the first call. Each benchmark calls this ahead of its loop and stopwatch, so whichever
// runs first does not count the load in its figure.
PositionData &data()
{
    static PositionData d;
    return d;
}

// KOVRA_BENCH_EXPLAIN: the plan of a statement, values written in (a server
// cannot explain a prepared statement).
void explain(db::Database &db, const BuiltQuery &b)
{
    if (!qEnvironmentVariableIsSet("KOVRA_BENCH_EXPLAIN"))
        return;
    QString text = b.sql;
    for (const QVariant &v : b.binds) {
        // An invalid date and an empty string are written as NULL, the same as a null value.
        const bool none = v.isNull() || (v.typeId() == QMetaType::QDate && !v.toDate().isValid()) || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
        const QString literal = none                                 ? QStringLiteral("NULL")
                                : v.typeId() == QMetaType::QDate ? QLatin1Char('\'') + v.toDate().toString(Qt::ISODate) + QLatin1Char('\'')
                                                                 : QLatin1Char('\'') + v.toString() + QLatin1Char('\'');
        // Replaces the first question mark still left, so the values must be listed in the order
        // of their placeholders.
        text.replace(text.indexOf(QLatin1Char('?')), 1, literal);
    }
    // With the value "sql" the finished statement is printed for use elsewhere and is not run.
    if (qEnvironmentVariable("KOVRA_BENCH_EXPLAIN") == QLatin1String("sql")) {
        std::printf("%s;\n", qPrintable(text));
        return;
    }
    // On PostgreSQL, ANALYZE really executes the statement, so asking for a plan costs another
    // full run; SQLite's form only describes the plan.
    auto q = db.query((db.engine() == db::Engine::Postgres ? QStringLiteral("EXPLAIN (ANALYZE, BUFFERS) ") : QStringLiteral("EXPLAIN QUERY PLAN "))
                      + text);
    // The last column is the readable one on both engines: PostgreSQL returns a single column, and
    // SQLite puts the detail after its id columns.
    while (q.next())
        std::printf("%s\n", qPrintable(q.value(q.columnCount() - 1).toString()));
}

// The same trades, grouped per client and contract, nothing joined.
BuiltQuery plainSelect()
{
    // Reads CUTRNMAST alone. BM_PlainSelect takes the fourth column, the value sum, by its
    // position, so a change in the column order must be followed there.
    return {QStringLiteral("SELECT t.CLIENTCODE, t.SECURITYNAME, SUM(t.TRN_QTY), SUM(t.TRN_QTY * t.TRADEPRICE * t.MULTIPLIER) "
                           "FROM {CUTRNMAST} t WHERE t.EXPIRYDATE >= ? AND t.TRADE_DATE <= ? GROUP BY t.CLIENTCODE, t.SECURITYNAME"),
            {kAsOn, kAsOn}};
}

// The least the report must do: the same trades summed per client, contract
// and terminal user into what its blocks take (quantities and values by side
// and by whether a row counts in the turnover, brokerage either side of the
// service tax date, the contract's details), with the rate and the exchange's
// date; the blocks summed once more across the users into the positions (a
// block's sale values taken whole, as their absolute sums); and each position
// given what the report shows and works out from (the client's name and tax
// method, the contract's lot, the closing price), in the report's order.
BuiltQuery tradeSums()
{
    // The signed value of a trade, brokerage included. Without a reference rate, a price of at
    // most four decimals is used as it is and the rounding skipped. A EURUSD buy of 1,000 at 1.085
    // with rate 83.2 gives 1000 * 90.272 + 0.1 = 90,272.1. A sale is negative, so its positive
    // brokerage makes it smaller in size.
    const QString value = QStringLiteral("t.TRN_QTY * CASE WHEN rb.REF_RATE IS NULL AND t.TRADEPRICE * 10000 = CAST(t.TRADEPRICE * 10000 AS BIGINT) "
                                         "THEN t.TRADEPRICE ELSE ROUND(t.TRADEPRICE * COALESCE(rb.REF_RATE, 1), 4) END * t.MULTIPLIER "
                                         "+ COALESCE(t.TRN_BROK, 0)");
    const QString turn = QStringLiteral("t.TRADESTATUS IN ('11', '12')");
    // The inner select makes one block per user, the middle one adds the blocks into positions.
    // Sale values are made absolute block by block before adding: blocks of -100 and -50 give 150.
    // MAX carries details along without grouping by them. Rate, tax date and closing price come by
    // left joins, so a position lacking one stays; a null tax date sends the brokerage to OLDBROK.
    // The date placeholder %3 occurs four times, matching the four values bound.
    return {QStringLiteral("SELECT q.*, p.PAR_NAME, f.STAXMETHOD, c2.MKTLOT, r.CLOSPRICE FROM ("
                           "SELECT b.EXCHANGE, b.CLIENTCODE, b.SECURITYNAME, MAX(b.SYMBOL) AS SYMBOL, MAX(b.ITYPE) AS ITYPE, MAX(b.STRIKE) AS STRIKE, "
                           "MAX(b.OPT) AS OPT, MAX(b.EXPIRY) AS EXPIRY, b.MULTIPLIER, MAX(b.RATE) AS RATE, SUM(b.BUYQ) AS BUYQ, SUM(b.SELLQ) AS SELLQ, "
                           "SUM(b.BROK) AS BROK, SUM(b.BUYT) AS BUYT, SUM(b.BUYN) AS BUYN, SUM(ABS(b.SELLT)) AS SELLT, SUM(ABS(b.SELLN)) AS SELLN, "
                           "SUM(b.ZEROBROK) AS ZEROBROK, SUM(b.TURNBROK) AS TURNBROK, SUM(b.NEWBROK) AS NEWBROK, SUM(b.OLDBROK) AS OLDBROK FROM ("
                           "SELECT t.EXCHANGE, t.CLIENTCODE, t.SECURITYNAME, MAX(TRIM(t.SYMBOL)) AS SYMBOL, MAX(t.INSTRUMENT_TYPE) AS ITYPE, "
                           "MAX(COALESCE(t.STRIKEPRICE, 0)) AS STRIKE, MAX(t.OPTIONTYPE) AS OPT, MAX(t.EXPIRYDATE) AS EXPIRY, t.MULTIPLIER, "
                           "MAX(COALESCE(rb.REF_RATE, 1)) AS RATE, SUM(CASE WHEN t.TRN_QTY > 0 THEN t.TRN_QTY ELSE 0 END) AS BUYQ, "
                           "SUM(CASE WHEN t.TRN_QTY < 0 THEN t.TRN_QTY ELSE 0 END) AS SELLQ, SUM(COALESCE(t.TRN_BROK, 0)) AS BROK, "
                           "SUM(CASE WHEN t.TRN_QTY > 0 AND %1 THEN %2 ELSE 0 END) AS BUYT, SUM(CASE WHEN t.TRN_QTY > 0 AND NOT %1 THEN %2 ELSE 0 END) AS BUYN, "
                           "SUM(CASE WHEN t.TRN_QTY < 0 AND %1 THEN %2 ELSE 0 END) AS SELLT, SUM(CASE WHEN t.TRN_QTY < 0 AND NOT %1 THEN %2 ELSE 0 END) AS SELLN, "
                           "SUM(CASE WHEN t.TRN_QTY = 0 THEN COALESCE(t.TRN_BROK, 0) ELSE 0 END) AS ZEROBROK, "
                           "SUM(CASE WHEN %1 THEN CASE WHEN t.TRN_QTY > 0 THEN COALESCE(t.TRN_BROK, 0) WHEN t.TRN_QTY < 0 "
                           "THEN 0 - COALESCE(t.TRN_BROK, 0) ELSE 0 END ELSE 0 END) AS TURNBROK, "
                           "SUM(CASE WHEN t.TRADE_DATE > x.NEWSTAXDATE THEN t.TRN_BROK END) AS NEWBROK, "
                           "SUM(CASE WHEN t.TRADE_DATE > x.NEWSTAXDATE THEN NULL ELSE t.TRN_BROK END) AS OLDBROK "
                           "FROM {CUTRNMAST} t LEFT JOIN {RBIREFRATE} rb ON rb.SYMB = t.SYMBOL AND rb.TRDATE = %3 "
                           "AND rb.SYMB IN ('EURUSD', 'GBPUSD', 'USDJPY') LEFT JOIN {CUPARA} x ON x.EXCHANGE = t.EXCHANGE "
                           "WHERE t.EXPIRYDATE >= %3 AND t.TRADE_DATE <= %3 AND t.EXCHANGE = 'NSE' "
                           "GROUP BY t.EXCHANGE, t.CLIENTCODE, t.SECURITYNAME, t.MULTIPLIER, t.USERID) b "
                           "GROUP BY b.EXCHANGE, b.CLIENTCODE, b.SECURITYNAME, b.MULTIPLIER) q "
                           "JOIN {CUPARTYMST} p ON p.PAR_CODE = q.CLIENTCODE "
                           "JOIN {CUPARTYMST_FIXES} f ON f.PARTY_CD = q.CLIENTCODE AND f.EXCHANGE = q.EXCHANGE "
                           "JOIN {CUCONTRACTS} c2 ON c2.EXCHANGE = q.EXCHANGE AND c2.CONTNAME = q.SECURITYNAME "
                           "LEFT JOIN {CUDAILYPRICE} r ON r.WDATE = %3 AND r.EXCHANGE = q.EXCHANGE AND r.CONTNAME = q.SECURITYNAME "
                           "AND COALESCE(r.OPTIONTYPE, 'FF') = q.OPT AND COALESCE(r.STRIKEPRICE, 0) = q.STRIKE "
                           "ORDER BY q.CLIENTCODE, q.SECURITYNAME")
                .arg(turn, value, data().db->dialect().dateParam()),
            {kAsOn, kAsOn, kAsOn, kAsOn}};
}

// Each step's least time of its runs (KOVRA_BENCH_RUNS, three by default).
double g_plain = 0, g_position = 0, g_floor = 0, g_statement = 0, g_layout = 0;
// How often the floor and the report are each registered in main, not a count of iterations within
// one benchmark.
const int kRuns = bench::envInt("KOVRA_BENCH_RUNS", 3);

// Zero stands for "not timed yet", so the first time is taken as it is and later ones only lower
// it: 120, 95 and 110 leave 95. main reads a zero the same way, as a step that did not run.
void least(double &slot, double ms) { slot = slot > 0 ? std::min(slot, ms) : ms; }

void BM_PlainSelect(benchmark::State &state)
{
    PositionData &d = data();
    for (auto _ : state) {
        // The benchmark keeps its own stopwatch because the ratios in main need the figure. It
        // covers sending the statement and reading the rows, but not the explaining after the
        // loop.
        QElapsedTimer t;
        t.start();
        qint64 n = 0;
        Decimal sum;
        auto r = d.db->query(plainSelect().sql, plainSelect().binds);
        while (r.next()) {
            sum += r.decimal(3);
            ++n;
        }
        least(g_plain, bench::msSince(t));
        state.counters["rows"] = double(n);
    }
    explain(*d.db, plainSelect());
}

void BM_TradeSums(benchmark::State &state)
{
    PositionData &d = data();
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        qint64 n = 0;
        Decimal sum;
        // under the settings the report reads with
        db::RoomyRead room(*d.db, 64);
        // Both settings objects last until the end of the iteration, so they cover the whole read,
        // and setting them up falls inside the measured time.
        db::JoinsWithoutLoops joins(*d.db);
        auto r = d.db->query(tradeSums().sql, tradeSums().binds);
        while (r.next()) {
            // Column 14, counting from zero, is BUYN. Taking one value from each row matches what
            // BM_PlainSelect does with its own rows.
            sum += r.decimal(14);
            ++n;
        }
        least(g_floor, bench::msSince(t));
        state.counters["rows"] = double(n);
    }
    explain(*d.db, tradeSums());
}

// The client-wise net position's statement, built and read through the
// report's own reader.
void BM_NetPosition(benchmark::State &state)
{
    PositionData &d = data();
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        // Building the statement is part of the time here, whereas BM_NetPositionStatement builds
        // its own before the stopwatch starts.
        const positions::NetPosQuery q = positions::buildNetPosQuery(*d.db, d.args, positions::NetPosCompany());
        const report::ReportTable table = positions::netPosTable(*d.db, q, d.args);
        // Taken while the table still exists, so freeing its rows is not counted.
        least(g_position, bench::msSince(t));
        state.counters["rows"] = double(table.rows.size());
    }
    // explained under the settings the report reads with
    db::RoomyRead room(*d.db, 64);
    // Kept in scope up to the end of the function, so that the plan printed below is made under
    // both settings.
    db::JoinsWithoutLoops joins(*d.db);
    explain(*d.db, positions::buildNetPosQuery(*d.db, d.args, positions::NetPosCompany()));
}

// The net position's rows laid out in the report engine's typed columns, as
// the report holds them.
void BM_NetPositionTable(benchmark::State &state)
{
    PositionData &d = data();
    const positions::NetPosQuery q = positions::buildNetPosQuery(*d.db, d.args, positions::NetPosCompany());
    // Read once, ahead of the loop, so only the layout is timed. Reading it here also lets this
    // benchmark run without BM_NetPosition.
    const report::ReportTable table = positions::netPosTable(*d.db, q, d.args);
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const report::ColumnTable columns = report::ColumnTable::fromTable(table);
        // Makes the result count as used, so that the compiler cannot drop the layout being
        // measured.
        benchmark::DoNotOptimize(columns.size());
        least(g_layout, bench::msSince(t));
        state.counters["rows"] = double(columns.size());
    }
}

// The report's statement alone: the server's work and the rows' transfer,
// under the report's settings, each row stepped over without reading it.
void BM_NetPositionStatement(benchmark::State &state)
{
    PositionData &d = data();
    for (auto _ : state) {
        const positions::NetPosQuery q = positions::buildNetPosQuery(*d.db, d.args, positions::NetPosCompany());
        QElapsedTimer t;
        t.start();
        db::RoomyRead room(*d.db, 64);
        db::JoinsWithoutLoops joins(*d.db);
        qint64 n = 0;
        auto r = d.db->query(q.sql, q.binds);
        // No value is taken from the rows, so the difference between this time and
        // BM_NetPosition's shows what reading the values and keeping them costs.
        while (r.next())
            ++n;
        least(g_statement, bench::msSince(t));
        state.counters["rows"] = double(n);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // The floor and the report take turns, so that a slower spell of the
    // machine or the server falls on both alike.
    const auto add = [](const char *name, void (*fn)(benchmark::State &)) {
        // One iteration for each registration; repeats come from registering the same name again,
        // which is what allows two benchmarks to alternate.
        benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond)->Iterations(1);
    };
    add("BM_PlainSelect", BM_PlainSelect);
    // With three runs the order is floor, report, floor, report, floor, report, and least() keeps
    // the best time of each.
    for (int run = 0; run < kRuns; ++run) {
        add("BM_TradeSums", BM_TradeSums);
        add("BM_NetPosition", BM_NetPosition);
    }
    add("BM_NetPositionStatement", BM_NetPositionStatement);
    add("BM_NetPositionTable", BM_NetPositionTable);
    benchmark::RunSpecifiedBenchmarks();
    // A benchmark left out by a command line filter leaves its time at zero. This test and those
    // below keep such a zero from being a divisor.
    if (g_plain > 0) {
        std::printf("client-wise net position / plain grouped select = %.2f (%.0f ms / %.0f ms, %d clients, %d trades, %s; each the least of %d runs)\n",
                    g_position / g_plain, g_position, g_plain, kClients, kClients * kTradesPerClient,
                    data().postgres ? "PostgreSQL" : "SQLite", kRuns);
        bench::step(bench::processEngine(), "client-wise net position / plain grouped select", g_position, g_plain);
    }
    if (g_plain > 0 && g_floor > 0) {
        std::printf("floor: the trades' sums per block, summed into the positions / plain grouped select = %.2f (%.0f ms); "
                    "net position / floor = %.2f\n",
                    g_floor / g_plain, g_floor, g_position / g_floor);
        bench::step(bench::processEngine(), "client-wise net position / its floor", g_position, g_floor);
    }
    if (g_floor > 0 && g_statement > 0) {
        std::printf("the report's statement alone (server and transfer) / floor = %.2f (%.0f ms); net position / its "
                    "statement = %.2f (the rows are read as the server sends them)\n",
                    g_statement / g_floor, g_statement, g_position / g_statement);
        // The explanation appears only past the limit: with a floor of 400 ms, a report of 500 ms
        // prints nothing more and one of 501 ms does.
        if (g_position > 1.25 * g_floor)
            std::printf("above 1.25x the floor: the position level groups by the report's keys with the client's name and "
                        "the exchange's texts, and each position is sent with its 62 columns\n");
    }
    if (g_position > 0)
    {
        std::printf("net position's table layout / its read = %.3f (%.0f ms / %.0f ms)%s\n", g_layout / g_position, g_layout,
                    g_position, g_layout <= 0.25 * g_position ? "  goal 0.25x met" : "  goal 0.25x missed");
        // Records the read plus the layout over the read, not the printed fraction: a 1,000 ms
        // read with a 200 ms layout prints 0.200 and is recorded as 1,200 against 1,000.
        bench::step(bench::processEngine(), "net position read and laid out / read", g_position + g_layout, g_position);
    }
    benchmark::Shutdown();
    return 0;
}
