// The lists the masters open on a company of 20,000 accounts: the group
// tree, the account list and each picker, each beside a plain select of the
// same rows in the same run, and the ratio of the two (target: within 2x).
// SQLite by default; scripts/with-postgres runs both engines.
#include "BenchSupport.h"
#include "db/BulkLoad.h"
#include "masters/AccountGroups.h"
#include "masters/AccountHeads.h"
#include "masters/Banks.h"
#include "masters/ClientPickers.h"
#include "masters/Organisation.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <functional>

using namespace kovra;

namespace {

// KOVRA_BENCH_CLIENTS gives a smaller run.
const int kAccounts = bench::envInt("KOVRA_BENCH_CLIENTS", 20000);
// Integer division: 20,000 accounts give 2,000 heads and leave 18,000 clients, while a run of
// fewer than 10 accounts has no heads at all.
const int kHeads = kAccounts / 10;  // accounts outside the clients' group
const int kBranches = 400;
const int kRms = 400;
const int kMainGroups = 20, kSubGroups = 50;

// Pads the number to six digits, so code("B", 7) is B000007. The masters and the columns that
// point at them both take their codes from here, which is what makes the joins match.
QString code(const char *prefix, int i) { return QString::fromLatin1(prefix) + QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')); }

// Made once per engine, dropped before the program's end.
std::map<db::Engine, std::unique_ptr<bench::Company>> companies;

// Builds the engine's company on the first call and hands back the same one afterwards. The
// benchmarks of one engine therefore share one set of rows, and a benchmark that changed them
// would change what the later ones measure.
std::unique_ptr<bench::Company> &company(db::Engine e)
{
    // Indexing the map adds an empty pointer for a new engine. Since c refers to the map's own
    // slot, the assignment below is what stores the company.
    auto &c = companies[e];
    if (c)
        return c;
    c = std::make_unique<bench::Company>(e, schema::fullCatalogue());
    db::Database &db = c->db();
    // One transaction spans the five tables' loads and is committed once, after the last of them
    // has finished.
    db::Transaction tx(db);
    {
        db::BulkLoad groups(db, QStringLiteral("GROUPMAST"), {QStringLiteral("GROUPCD"), QStringLiteral("SUBGROUP"), QStringLiteral("GROUPDES")});
        // Numbers main and sub group rows in one sequence, because both kinds go into the same
        // table: 20 * 51 = 1,020 rows.
        qint64 line = 0;
        for (int g = 1; g <= kMainGroups; ++g) {
            groups.beginRow(++line);
            groups.integer(g);
            // A null SUBGROUP marks the main group's own row; its sub groups follow with the same
            // GROUPCD.
            groups.null();
            groups.text(QStringLiteral("Main Group %1").arg(g));
            for (int s = 1; s <= kSubGroups; ++s) {
                groups.beginRow(++line);
                groups.integer(g);
                // Sub group 3 of main group 2 becomes 2003. The numbers stay distinct across main
                // groups as long as kSubGroups is below 1000.
                groups.integer(g * 1000 + s);
                groups.text(QStringLiteral("Sub Group %1 %2").arg(g).arg(s));
            }
        }
        groups.finish();
    }
    {
        db::BulkLoad accounts(db, QStringLiteral("CUPARTYMST"),
                              {QStringLiteral("PAR_CODE"), QStringLiteral("PAR_NAME"), QStringLiteral("GROUPCODE"),
                               QStringLiteral("GROUPLEVEL1"), QStringLiteral("BRANCHIND"), QStringLiteral("RMCODE")});
        // Heads and clients share one running number, heads first. With 20,000 accounts the heads
        // are H000000 to H001999 and the clients start at C002000, not at C000000.
        for (int a = 0; a < kAccounts; ++a) {
            const bool head = a < kHeads;
            accounts.beginRow(a + 1);
            accounts.text(code(head ? "H" : "C", a));
            accounts.text(QStringLiteral("ACCOUNT NUMBER %1").arg(a));
            // The clients' group text has to equal the value bound in the AccountList case's plain
            // select, which leaves the clients out by it.
            accounts.text(head ? QStringLiteral("Indirect Expenses") : QStringLiteral("Sundry Debtors/Creditors"));
            accounts.text(QStringLiteral("Sub Group %1").arg(a % 7));
            accounts.text(code("B", a % kBranches));
            accounts.text(code("R", a % kRms));
        }
        accounts.finish();
    }
    {
        db::BulkLoad banks(db, QStringLiteral("BANKDETAILS"),
                           {QStringLiteral("CLIENTCODE"), QStringLiteral("BANKACNO"), QStringLiteral("BANKNAME")});
        // Starts at kHeads so that each client gets one bank account and the heads get none. The
        // code is built from the same number as in CUPARTYMST, so the bank join finds its account.
        for (int a = kHeads; a < kAccounts; ++a) {
            banks.beginRow(a + 1);
            banks.text(code("C", a));
            // Scatters the account numbers so that they do not follow the clients' order: client
            // 2000 gives 15,838,000 % 1000003 = 837955, stored as 000000837955. The product is an
            // int, which holds it up to a = 271,181.
            banks.text(QStringLiteral("%1").arg(a * 7919 % 1000003, 12, 10, QLatin1Char('0')));
            banks.text(QStringLiteral("BANK %1").arg(a % 40));
        }
        banks.finish();
    }
    {
        db::BulkLoad branches(db, QStringLiteral("BRANCHMST"), {QStringLiteral("CODE"), QStringLiteral("NAME"), QStringLiteral("ACTIVE")});
        for (int b = 0; b < kBranches; ++b) {
            branches.beginRow(b + 1);
            branches.text(code("B", b));
            branches.text(QStringLiteral("BRANCH %1").arg(b));
            // Every tenth branch is inactive, beginning with branch 0: 40 of the 400, so the plain
            // select beside the branch picker returns 360 rows.
            branches.text(b % 10 ? QStringLiteral("Y") : QStringLiteral("N"));
        }
        branches.finish();
        db::BulkLoad rms(db, QStringLiteral("RMMASTER"), {QStringLiteral("RMCODE"), QStringLiteral("RMDESC"), QStringLiteral("MOBILENO")});
        for (int r = 0; r < kRms; ++r) {
            rms.beginRow(r + 1);
            rms.text(code("R", r));
            rms.text(QStringLiteral("RM %1").arg(r));
            rms.text(QStringLiteral("98%1").arg(r, 8, 10, QLatin1Char('0')));
        }
        rms.finish();
    }
    tx.commit();
    // Runs after the commit, so that the planner's figures describe the loaded tables and not the
    // empty ones.
    for (const char *t : {"GROUPMAST", "CUPARTYMST", "BANKDETAILS", "BRANCHMST", "RMMASTER"})
        db.refreshStatistics(QString::fromLatin1(t));
    return c;
}

// The rows of a plain select, read as the lists read theirs: every value
// as text.
int plainRows(db::Database &db, const QString &sql, const QVariantList &binds = {})
{
    auto q = db.query(sql, binds);
    const int columns = q.record().count();
    // The rows are kept and not just counted, so the plain side also pays for holding its values
    // in memory.
    QList<QStringList> out;
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < columns; ++i)
            row << q.text(i);
        out << row;
    }
    return int(out.size());
}

// Both functions return a row count, which run() reports as a counter; a list and its plain select
// that disagree on the rows can be seen there.
struct Case {
    const char *name;
    std::function<int(db::Database &)> list;  // what the form opens
    std::function<int(db::Database &)> plain; // the same rows, plainly
};

// The vector is static because main's registered lambdas keep references to its elements and use
// them only later, when the benchmarks run.
const std::vector<Case> &cases()
{
    static const std::vector<Case> all{
        {"GroupTree",
         [](db::Database &db) {
             // The tree is nested while the plain select is flat, so a group counts as one row
             // plus its sub groups: 20 groups of 50 make 1,020.
             int n = 0;
             for (const auto &g : masters::groupTree(db, false))
                 n += 1 + int(g.subGroups.size());
             return n;
         },
         [](db::Database &db) { return plainRows(db, QStringLiteral("SELECT GROUPCD, SUBGROUP, GROUPDES FROM {GROUPMAST}")); }},
        {"AccountList", [](db::Database &db) { return int(masters::otherAccounts(db, QString()).size()); },
         [](db::Database &db) {
             return plainRows(db, QStringLiteral("SELECT PAR_CODE, PAR_NAME, GROUPLEVEL1 FROM {CUPARTYMST} WHERE GROUPCODE <> ?"),
                              {QStringLiteral("Sundry Debtors/Creditors")});
         }},
        {"ClientPicker", [](db::Database &db) { return int(masters::ClientPickers::clientList(db, {}).size()); },
         [](db::Database &db) {
             // There is no WHERE, so heads come back as well as clients. The load above sets no
             // GROUPCLIENT, BANKACNO1, BANKNAME1 or ITAXNO.
             return plainRows(db, QStringLiteral("SELECT PAR_NAME, PAR_CODE, GROUPCLIENT, GROUPCODE, BANKACNO1, BANKNAME1, ITAXNO "
                                                 "FROM {CUPARTYMST}"));
         }},
        {"BankAccountPicker", [](db::Database &db) { return int(masters::bankAccountPickRows(db, QString(), QString()).size()); },
         [](db::Database &db) {
             return plainRows(db, QStringLiteral("SELECT b.BANKACNO, b.BANKNAME, b.CLIENTCODE, p.PAR_NAME FROM {BANKDETAILS} b "
                                                 "JOIN {CUPARTYMST} p ON p.PAR_CODE = b.CLIENTCODE"));
         }},
        {"BranchPicker", [](db::Database &db) { return int(masters::branchPickRows(db, QString()).size()); },
         [](db::Database &db) { return plainRows(db, QStringLiteral("SELECT CODE, NAME FROM {BRANCHMST} WHERE COALESCE(ACTIVE, 'Y') <> 'N'")); }},
        {"RmPicker", [](db::Database &db) { return int(masters::rmPickRows(db, QString()).size()); },
         [](db::Database &db) { return plainRows(db, QStringLiteral("SELECT RMCODE, RMDESC, MOBILENO FROM {RMMASTER}")); }},
    };
    return all;
}

void run(benchmark::State &state, db::Engine e, const Case &c, bool plain)
{
    // Fetched ahead of the timing loop, so the first benchmark of an engine does not count the
    // building of the company in its time.
    db::Database &db = company(e)->db();
    int rows = 0;
    for (auto _ : state)
        rows = plain ? c.plain(db) : c.list(db);
    state.counters["rows"] = rows;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    for (db::Engine e : bench::engines()) {
        for (const Case &c : cases()) {
            const std::string list = bench::name(c.name, e), plain = bench::name(std::string(c.name) + "Plain", e);
            // The engine is captured by value, as the loop variable is gone by the time the
            // benchmark runs; the case is captured by reference into the static vector. Real time
            // is used so that waiting for a database server counts too.
            benchmark::RegisterBenchmark(plain.c_str(), [e, &c](benchmark::State &s) { run(s, e, c, true); })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Iterations(5);
            benchmark::RegisterBenchmark(list.c_str(), [e, &c](benchmark::State &s) { run(s, e, c, false); })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Iterations(5);
            // Takes the same two names that were registered above, the list over its plain select,
            // with 2.0 as the target.
            bench::ratio(std::string(c.name) + " / plain select", list, plain, 2.0);
        }
    }
    const int result = bench::run(argc, argv);
    // Closes the companies while the QCoreApplication still exists; left to the map's own
    // destruction, they would go after main has returned.
    companies.clear();
    return result;
}
