// The trial balance over 1,000,000 ledger rows of 20,000 accounts, beside one
// grouped select of the same rows in the same run, and the ratio of the two.
// SQLite by default; KOVRA_TEST_DB=postgres runs on the server named by PG*.
#include "BenchSupport.h"
#include "accounts/TrialBalance.h"
#include "db/BulkLoad.h"
#include "db/Database.h"
#include "schema/Schema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace kovra;

namespace {

// KOVRA_BENCH_CLIENTS and KOVRA_BENCH_ROWS_PER_CLIENT give a smaller run.
const int kAccounts = bench::envInt("KOVRA_BENCH_CLIENTS", 20000);
// Fifty rows for each of 20,000 accounts make the 1,000,000 ledger rows.
const int kRowsPerAccount = bench::envInt("KOVRA_BENCH_ROWS_PER_CLIENT", 50);

// Members are destroyed in reverse order, so db closes before dir removes the directory. Keep dir
// declared first.
struct TrialData {
    QTemporaryDir dir;
    std::unique_ptr<db::Database> db;
    QString owner;
    bool postgres = false;
    accounts::TrialArgs args;

    TrialData()
    {
        // The engine is read once here; the destructor and the printed result both go by this
        // flag.
        postgres = qEnvironmentVariable("KOVRA_TEST_DB") == QLatin1String("postgres");
        db = bench::openCompany(dir);
        owner = db->owner();
        schema::upgrade(*db);
        db::Transaction tx(*db);
        {
            // The inner block ends this loader before the next one starts on another table, while
            // both stay in the one transaction.
            db::BulkLoad accounts(*db, QStringLiteral("CUPARTYMST"), {QStringLiteral("PAR_CODE"), QStringLiteral("PAR_NAME"),
                                                                     QStringLiteral("GROUPCODE"), QStringLiteral("GROUPLEVEL1")});
            for (int c = 0; c < kAccounts; ++c) {
                accounts.beginRow(c + 1);
                accounts.text(QStringLiteral("A%1").arg(c, 6, 10, QLatin1Char('0')));
                accounts.text(QStringLiteral("Account number %1").arg(c));
                // Every tenth account, starting with 0, goes to Current Liabilities: 2,000 of
                // 20,000. The sub group below cycles through seven names independently of this.
                accounts.text(c % 10 ? QStringLiteral("Sundry Debtors/Creditors") : QStringLiteral("Current Liabilities"));
                accounts.text(QStringLiteral("Sub group %1").arg(c % 7));
            }
            accounts.finish();
        }
        {
            // Nine columns, matched by position with the nine calls in the row loop.
            db::BulkLoad rows(*db, QStringLiteral("PARTYTRN"),
                              {QStringLiteral("EXCHANGE"), QStringLiteral("WDATE"), QStringLiteral("BILLNO"), QStringLiteral("TRN_TYPE"),
                               QStringLiteral("NARR"), QStringLiteral("PARTY_CD"), QStringLiteral("DEBIT"), QStringLiteral("CREDIT"),
                               QStringLiteral("CONTROLNO")});
            qint64 line = 0;
            for (int c = 0; c < kAccounts; ++c) {
                const QString code = QStringLiteral("A%1").arg(c, 6, 10, QLatin1Char('0'));
                for (int r = 0; r < kRowsPerAccount; ++r) {
                    rows.beginRow(++line);
                    rows.text(c % 2 ? QStringLiteral("NSE") : QStringLiteral("BSE"));
                    // Day offsets run from 0 to 364, that is 1 April 2024 to 31 March 2025.
                    // Account 3, row 2 gives 14 + 3 = 17, which is 18 April 2024.
                    rows.date(QDate(2024, 4, 1).addDays((r * 7 + c) % 365));
                    rows.text(QStringLiteral("B%1").arg(r));
                    // The first row of an account is its opening balance, but its date is not
                    // always the earliest: for account 364 it falls on 31 March 2025 and the next
                    // row on 7 April 2024.
                    rows.text(r == 0 ? QStringLiteral("O") : QStringLiteral("F"));
                    rows.text(r == 0 ? QStringLiteral("Op.Balance") : QStringLiteral("Daily MTM bill"));
                    rows.text(code);
                    // Even rows are credits and odd rows debits: credit 7, debit 15, credit 27,
                    // debit 35. Over fifty rows an account has 6,375 in debits and 6,175 in
                    // credits, so each one ends 200 in debit.
                    rows.number(r % 2 ? Decimal(r * 10 + 5) : Decimal(0));
                    rows.number(r % 2 ? Decimal(0) : Decimal(r * 10 + 7));
                    rows.integer(line);
                }
            }
            rows.finish();
        }
        tx.commit();
        db->exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, COMPANY) VALUES ('NSE', 'Bench Brokers Ltd')"));
        // Both the trial balance and the grouped select run with the
        // planner's figures present, as a server has them once its own pass
        // has been round, rather than whenever that pass comes mid-run.
        db->refreshStatistics(QStringLiteral("PARTYTRN"));
        db->refreshStatistics(QStringLiteral("CUPARTYMST"));
        // This is the last date the rows can carry, so the date condition is evaluated but drops
        // nothing.
        args.asOnDate = QDate(2025, 3, 31);
    }
    // On the server the schema would outlast the run, so it is dropped here while db is still
    // open. With SQLite there is no schema to drop.
    ~TrialData()
    {
        if (postgres && db)
            db->exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(owner.toLower()));
    }
};

TrialData &data()
{
    // Built on the first call and shared by all three benchmarks, so the load happens once however
    // many rounds are run.
    static TrialData d;
    return d;
}

// KOVRA_BENCH_EXPLAIN: the plan of a statement, values written in (a server
// cannot explain a prepared statement).
void explain(db::Database &db, const BuiltQuery &b)
{
    if (!qEnvironmentVariableIsSet("KOVRA_BENCH_EXPLAIN"))
        return;
    QString text = b.sql;
    // Each bind replaces the first question mark still left, so binds must be in placeholder order
    // and the statement may hold no other question marks. A date becomes '2025-03-31'.
    for (const QVariant &v : b.binds) {
        const QString literal = v.typeId() == QMetaType::QDate ? v.toDate().toString(Qt::ISODate) : v.toString();
        text.replace(text.indexOf(QLatin1Char('?')), 1, QLatin1Char('\'') + literal + QLatin1Char('\''));
    }
    std::printf("%s\n", qPrintable(db.sql(text)));
    // On PostgreSQL ANALYZE really executes the statement to get its timings; SQLite's form only
    // describes the plan.
    auto q = db.query((db.engine() == db::Engine::Postgres ? QStringLiteral("EXPLAIN (ANALYZE, BUFFERS) ") : QStringLiteral("EXPLAIN QUERY PLAN "))
                      + text);
    // The plan text is in the last column: PostgreSQL returns a single one, SQLite puts the detail
    // after its id columns.
    while (q.next())
        std::printf("%s\n", qPrintable(q.value(q.columnCount() - 1).toString()));
}

BuiltQuery groupedSelect()
{
    return {QStringLiteral("SELECT t.PARTY_CD, SUM(COALESCE(t.DEBIT, 0)), SUM(COALESCE(t.CREDIT, 0)) FROM {PARTYTRN} t "
                           "WHERE t.WDATE <= ? GROUP BY t.PARTY_CD"),
            {data().args.asOnDate}};
}

// Each benchmark leaves its latest time here for main to divide. Zero means that benchmark has not
// run, for instance because a filter left it out.
double g_grouped = 0, g_statement = 0, g_trial = 0;

// Milliseconds to the microsecond: a small company's steps take less than one.
double msSince(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

void BM_GroupedSelect(benchmark::State &state)
{
    TrialData &d = data();
    // The plan is printed before the loop, outside both the library's timing and the timer below.
    explain(*d.db, groupedSelect());
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        qint64 n = 0;
        Decimal sum;
        auto r = d.db->query(groupedSelect().sql, groupedSelect().binds);
        while (r.next()) {
            // Both sums are read on every row, so fetching and converting them is part of the
            // time. Column 2 is credit and column 1 debit.
            sum += r.decimal(2) - r.decimal(1);
            ++n;
        }
        g_grouped = msSince(t);
        state.counters["accounts"] = double(n);
    }
}

// The trial balance's statement alone, read through.
void BM_TrialQuery(benchmark::State &state)
{
    TrialData &d = data();
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        // Building the statement is timed along with running it. The rows are then only counted,
        // their values not read.
        const BuiltQuery q = accounts::trialQuery(*d.db, d.args);
        qint64 n = 0;
        auto r = d.db->query(q.sql, q.binds);
        while (r.next())
            ++n;
        g_statement = msSince(t);
        state.counters["accounts"] = double(n);
    }
}

void BM_TrialBalance(benchmark::State &state)
{
    TrialData &d = data();
    // Explains the sorted statement for the same arguments and the same user text as the timed
    // call below.
    explain(*d.db, accounts::sortedTrialQuery(*d.db, d.args, QStringLiteral("Ben")));
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const auto rows = accounts::trialGridRows(*d.db, d.args, QStringLiteral("Ben"));
        g_trial = msSince(t);
        state.counters["lines"] = double(rows.size());
    }
}

} // namespace

// The library runs benchmarks in the order they are registered. One iteration each means every
// stored time comes from a single pass.
BENCHMARK(BM_GroupedSelect)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TrialQuery)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TrialBalance)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    bench::Rounds trial;
    bench::runRounds([&trial] {
        // The trial balance and the grouped select are paired from the same run. The check keeps a
        // zero divisor out when the grouped select was filtered away.
        if (g_grouped > 0)
            trial.add(g_trial, g_grouped);
    });
    if (g_grouped > 0) {
        // The printed ratios use the latest times only, while the step below is given all the
        // pairs collected in trial.
        std::printf("trial balance statement / grouped select = %.2f; with the grid's totals = %.2f (%.1f ms, %.1f ms / %.1f ms, %s)\n",
                    g_statement / g_grouped, g_trial / g_grouped, g_statement, g_trial, g_grouped,
                    data().postgres ? "PostgreSQL" : "SQLite");
        bench::step(bench::processEngine(), "trial balance with the grid's totals / grouped select", trial);
    }
    benchmark::Shutdown();
    return 0;
}
