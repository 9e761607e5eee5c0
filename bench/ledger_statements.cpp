// Writes the ledger statements of 20,000 clients over 1,000,000 ledger rows,
// beside a plain select of the same rows in the same run, and prints the ratio;
// then the statement of every client read into the report engine's table
// beside the read of the columns it is made of.
// SQLite by default; KOVRA_TEST_DB=postgres runs on the server named by PG*.
#include "BenchSupport.h"
#include "accounts/Statements.h"
#include "db/BulkLoad.h"
#include "db/Database.h"
#include "schema/Schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

using namespace kovra;

namespace {

// KOVRA_BENCH_CLIENTS and KOVRA_BENCH_ROWS_PER_CLIENT give a smaller run.
const int kClients = bench::envInt("KOVRA_BENCH_CLIENTS", 20000);
// The defaults give 20,000 x 50 = 1,000,000 ledger rows.
const int kRowsPerClient = bench::envInt("KOVRA_BENCH_ROWS_PER_CLIENT", 50);

// The one set of books that the four benchmarks share. Members are destroyed in reverse order, so
// db closes before dir removes the directory it was given.
struct Books {
    QTemporaryDir dir;
    std::unique_ptr<db::Database> db;
    QString owner;
    bool postgres = false;
    accounts::StatementArgs args;

    Books()
    {
        postgres = qEnvironmentVariable("KOVRA_TEST_DB") == QLatin1String("postgres");
        db = bench::openCompany(dir);
        owner = db->owner();
        // The tables must stand before the bulk loads below can name them.
        schema::upgrade(*db);
        db::Transaction tx(*db);
        {
            db::BulkLoad clients(*db, QStringLiteral("CUPARTYMST"), {QStringLiteral("PAR_CODE"), QStringLiteral("PAR_NAME"),
                                                                    QStringLiteral("GROUPCODE")});
            db::BulkLoad fixes(*db, QStringLiteral("CUPARTYMST_FIXES"), {QStringLiteral("PARTY_CD"), QStringLiteral("EXCHANGE"),
                                                                         QStringLiteral("OPBAL")});
            for (int c = 0; c < kClients; ++c) {
                // Six digits, so client 7 is C000007. The ledger loop further down builds the code
                // with the same expression; the two must stay alike, or entries would belong to no
                // client.
                const QString code = QStringLiteral("C%1").arg(c, 6, 10, QLatin1Char('0'));
                clients.beginRow(c + 1);
                clients.text(code);
                clients.text(QStringLiteral("Client number %1").arg(c));
                clients.text(QStringLiteral("Sundry Debtors/Creditors"));
                fixes.beginRow(c + 1);
                fixes.text(code);
                fixes.text(QStringLiteral("NSE"));
                // Opening balances run from -500 to 499, so debit, credit and zero (c = 500, 1500
                // and so on) all occur.
                fixes.number(Decimal(c % 1000 - 500));
            }
            clients.finish();
            fixes.finish();
        }
        {
            db::BulkLoad rows(*db, QStringLiteral("PARTYTRN"),
                              {QStringLiteral("EXCHANGE"), QStringLiteral("WDATE"), QStringLiteral("BILLNO"), QStringLiteral("TRN_TYPE"),
                               QStringLiteral("NARR"), QStringLiteral("PARTY_CD"), QStringLiteral("DEBIT"), QStringLiteral("CREDIT"),
                               QStringLiteral("CONTROLNO")});
            qint64 line = 0;
            for (int c = 0; c < kClients; ++c) {
                const QString code = QStringLiteral("C%1").arg(c, 6, 10, QLatin1Char('0'));
                for (int r = 0; r < kRowsPerClient; ++r) {
                    rows.beginRow(++line);
                    rows.text(QStringLiteral("NSE"));
                    // A client's rows lie a week apart, shifted by its number. For c = 30 and r =
                    // 48 the sum is 366, which wraps to 1, 2 April 2024; the remainder keeps each
                    // date inside the period set in args.
                    rows.date(QDate(2024, 4, 1).addDays((r * 7 + c) % 365));
                    rows.text(QStringLiteral("DLYMTM/%1-%2").arg(code).arg(r));
                    rows.text(QStringLiteral("F"));
                    rows.text(QStringLiteral("Daily MTM bill"));
                    rows.text(code);
                    // Odd rows are debits and even rows credits, with zero on the other side: r =
                    // 3 debits 35, r = 4 credits 47.
                    rows.number(r % 2 ? Decimal(r * 10 + 5) : Decimal(0));
                    rows.number(r % 2 ? Decimal(0) : Decimal(r * 10 + 7));
                    rows.integer(line);
                }
            }
            rows.finish();
        }
        tx.commit();
        args.from = QDate(2024, 4, 1);
        args.to = QDate(2025, 3, 31);
    }
    // A schema on the server would outlive the run, so it is dropped here.
    ~Books()
    {
        if (postgres && db)
            db->exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(owner.toLower()));
    }
};

// Built on the first call, which each benchmark makes ahead of its timed loop, so the loading
// stays out of the figures.
Books &books()
{
    static Books b;
    return b;
}

// Milliseconds of the latest pass of each benchmark. Zero means it has not run, for instance
// because a filter left it out, and main tests for that before dividing.
double g_select = 0, g_statements = 0, g_statementRead = 0, g_statementTable = 0;

// The columns a statement's table is made of, read as the engine hands them
// out, in the order the statement lays them out.
void BM_StatementRead(benchmark::State &state)
{
    Books &b = books();
    const BuiltQuery q = accounts::orderedStatementQuery(accounts::statementQuery(*b.db, b.args));
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        auto r = b.db->query(q.sql, q.binds);
        // Positions are resolved once, ahead of the rows, so the loop measures reading values and
        // not looking up names.
        QList<int> columns;
        for (const char *name : {"wdate", "narr", "billno", "chqno", "party_cd", "par_name", "debit", "credit", "ReportMsg", "ack"})
            columns << r.indexOf(QString::fromLatin1(name));
        // Counting the values that are not null gives each read a result that is used, so the
        // compiler cannot drop the reads.
        qint64 kept = 0;
        while (r.next())
            for (int c : columns)
                kept += r.value(c).isNull() ? 0 : 1;
        benchmark::DoNotOptimize(kept);
        g_statementRead = bench::msSince(t);
    }
}

// The same rows read into the report engine's table, as the statement's
// preview and print take them.
void BM_StatementTable(benchmark::State &state)
{
    Books &b = books();
    const BuiltQuery q = accounts::statementQuery(*b.db, b.args);
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const auto report = accounts::statementReport(*b.db, q, QStringLiteral("Bench Brokers Ltd"), b.args.from, b.args.to);
        // The clock is read while report is still alive, so freeing the table is not counted.
        g_statementTable = bench::msSince(t);
        benchmark::DoNotOptimize(report);
    }
}

void BM_PlainSelect(benchmark::State &state)
{
    Books &b = books();
    const BuiltQuery q = accounts::statementQuery(*b.db, b.args);
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        qint64 n = 0;
        Decimal sum;
        // SQL counts columns from 1 and the reads below count from 0: text(5) is the column that
        // ORDER BY calls 6.
        auto r = b.db->query(q.sql + QStringLiteral(" ORDER BY 10, 5, 6"), q.binds);
        while (r.next()) {
            sum += r.decimal(10) - r.decimal(11);
            benchmark::DoNotOptimize(r.text(5));
            ++n;
        }
        g_select = bench::msSince(t);
        state.counters["rows"] = double(n);
    }
}

void BM_WriteStatements(benchmark::State &state)
{
    Books &b = books();
    for (auto _ : state) {
        // A new directory for each pass, made before the clock starts and removed after it is
        // read, so neither is timed.
        QTemporaryDir out;
        accounts::StatementFiles f;
        f.exportPath = out.path();
        QElapsedTimer t;
        t.start();
        // Finding the clients is part of the job, so it is timed together with the writing.
        const auto clients = accounts::statementClients(*b.db, b.args, false);
        const auto results = accounts::writeStatementFiles(*b.db, b.args, f, clients, QStringLiteral("Bench Brokers Ltd"));
        g_statements = bench::msSince(t);
        state.counters["clients"] = double(results.size());
    }
}

} // namespace

// Benchmarks run in the order registered here, so the plain select usually comes first and builds
// the books. One iteration each suits the globals, which hold a single time.
BENCHMARK(BM_PlainSelect)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_WriteStatements)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_StatementRead)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_StatementTable)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    bench::Rounds statements, laidOut;
    // Pairs the times after a round, so that a ratio compares two figures taken close together.
    bench::runRounds([&statements, &laidOut] {
        if (g_select > 0)
            statements.add(g_statements, g_select);
        if (g_statementRead > 0 && g_statementTable > 0)
            laidOut.add(g_statementTable, g_statementRead);
    });
    if (g_select > 0) {
        std::printf("statements / plain select = %.2f (%.0f ms / %.0f ms, %s)\n", g_statements / g_select, g_statements, g_select,
                    books().postgres ? "PostgreSQL" : "SQLite");
        bench::step(bench::processEngine(), "ledger statements / one plain select of the rows", statements);
    }
    if (g_statementRead > 0 && g_statementTable > 0) {
        // The layout has no clock of its own: it is the table's time less the plain read's. Noise
        // can make that negative, hence the floor at zero. With 400 ms read and 480 ms for the
        // table, 80 / 400 = 0.20 meets the goal; 520 ms gives 0.30 and misses it.
        const double layout = std::max(0.0, g_statementTable - g_statementRead);
        std::printf("ledger statement's table layout / its read = %.3f (%.0f ms read and laid out, %.0f ms read, %s)%s\n",
                    layout / g_statementRead, g_statementTable, g_statementRead, books().postgres ? "PostgreSQL" : "SQLite",
                    layout / g_statementRead <= 0.25 ? "  goal 0.25x met" : "  goal 0.25x missed");
        // This step takes the whole time over the read, 480 / 400 = 1.20 in the same example, not
        // the layout share printed above.
        bench::step(bench::processEngine(), "ledger statement read and laid out / read", laidOut);
    }
    benchmark::Shutdown();
    return 0;
}
