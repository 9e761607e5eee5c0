// A margin day of 20,000 clients: a 200,000-line NSE MG13 file imported (ten
// lines a client) and the day posted against the day before, on SQLite and,
// when the PG* variables name a server (scripts/with-postgres), on PostgreSQL.
// Beside them, in the same run: the raw bulk load of the same rows, and one
// INSERT ... SELECT of the same sums into the ledger. The ratios are printed
// at the end (goal: within 2x).
#include "margin/ComponentPosting.h"
#include "margin/MarginImport.h"
#include "margin/MarginPosting.h"
#include "margin/Serials.h"

#include "BenchSupport.h"

#include "db/BulkLoad.h"
#include "db/Clock.h"
#include "db/Database.h"
#include "db/SchemaRunner.h"
#include "schema/Schema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

using namespace kovra;

namespace {

// The size: KOVRA_BENCH_CLIENTS and KOVRA_BENCH_LINES for a smaller day.
const int kClients = bench::envInt("KOVRA_BENCH_CLIENTS", 20000);
// Keep this at or above kClients. Line i belongs to client i % kClients, so with fewer lines some
// clients would have no margin, and the checks for every client in BM_Posting and BM_InsertSelect
// would stop the run.
const int kLines = bench::envInt("KOVRA_BENCH_LINES", 200000);
// The dates are also written out as text in the file names, in the record text of BM_RawBulkLoad
// and in the fixed clock in main. They have to lie inside the financial year put into CUPARA,
// April 2026 to March 2027.
const QDate Day(2026, 12, 15), DayBefore(2026, 12, 14);

// Looks only at whether PGHOST is set; no connection is tried, so a server that is down shows up
// when the company is opened.
bool postgresReachable() { return !qEnvironmentVariableIsEmpty("PGHOST"); }
// These words end the keys of best() and componentRows() and the benchmark names. main builds the
// same keys to look the times up, so both sides must go through this function.
const char *engineName(db::Engine e) { return e == db::Engine::Postgres ? "postgres" : "sqlite"; }

// The best time (ms) of each benchmark, for the ratios.
std::map<std::string, double> &best()
{
    static std::map<std::string, double> m;
    return m;
}
// Keeps the lowest time: passes of 510, 480 and 495 ms leave 480. The first pass has no entry to
// compare with and is stored as it is.
void record(const std::string &name, double ms)
{
    auto it = best().find(name);
    if (it == best().end() || ms < it->second)
        best()[name] = ms;
}

// Five digits are enough for the 20,000 clients, C00000 to C19999. The masters, the files and the
// raw load all take their codes from here, which is what lets the import resolve them.
QString clientCode(int i) { return QStringLiteral("C%1").arg(i, 5, 10, QLatin1Char('0')); }

// One company per engine, with its clients, parameters and the two files.
class Company {
public:
    explicit Company(db::Engine engine)
    {
        db::DataSource source;
        source.engine = engine;
        QString owner = QStringLiteral("KOVRA");
        if (engine == db::Engine::Postgres) {
            source.host = qEnvironmentVariable("PGHOST");
            source.port = qEnvironmentVariableIntValue("PGPORT");
            source.database = qEnvironmentVariable("PGDATABASE", QStringLiteral("kovra_test"));
            // A schema name of its own for each run, from 16 hex digits of a new UUID, so that
            // runs sharing one server do not meet in the same tables.
            owner = QStringLiteral("B_") + QUuid::createUuid().toString(QUuid::Id128).left(16).toUpper();
        } else {
            source.path = m_dir.filePath(QStringLiteral("company.db"));
        }
        m_owner = owner;
        m_db = db::Database::open(source, {qEnvironmentVariable("PGUSER"), qEnvironmentVariable("PGPASSWORD")}, owner, true);
        // The foundation tables are put in place first and the upgrade follows; the inserts below
        // need the finished schema.
        db::ensureSchema(*m_db, schema::foundationCatalogue());
        schema::upgrade(*m_db);
        // Diagnostic: the company sequence on SQLite with its statement journals in memory.
        if (engine == db::Engine::Sqlite && !qEnvironmentVariableIsEmpty("KOVRA_BENCH_TEMP_STORE_MEMORY"))
            m_db->exec(QStringLiteral("PRAGMA temp_store = MEMORY"));
        auto &db = *m_db;
        db::Transaction tx(db);
        // The fixed rows match the requests built further down: OPER is the user of the postings,
        // PRO the own code of the import, and EMARG the account that takes the contras.
        db.exec(QStringLiteral("INSERT INTO {USERFILE} (USERID, RECORDID) VALUES ('OPER', '01')"));
        db.exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, PROCODE, FINYRFROM, FINYRTO) VALUES ('NSE', 'PRO', ?, ?)"),
                {QDate(2026, 4, 1), QDate(2027, 3, 31)});
        db.exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME) VALUES ('EMARG', 'MARGIN CONTROL'), ('PRO', 'PRO')"));
        {
            db::BulkLoad clients(db, QStringLiteral("CUPARTYMST"), {QStringLiteral("PAR_CODE"), QStringLiteral("PAR_NAME")});
            db::BulkLoad fixes(db, QStringLiteral("CUPARTYMST_FIXES"), {QStringLiteral("PARTY_CD"), QStringLiteral("EXCHANGE")});
            for (int i = 0; i < kClients; ++i) {
                clients.beginRow(i + 1);
                clients.text(clientCode(i));
                clients.text(QStringLiteral("CLIENT NUMBER %1").arg(i));
            }
            clients.finish();
            // The fixes row ties a client to NSE. The baseline in BM_InsertSelect joins on it, so
            // a client without one would drop out of its sums.
            for (int i = 0; i < kClients; ++i) {
                fixes.beginRow(i + 1);
                fixes.text(clientCode(i));
                fixes.text(QStringLiteral("NSE"));
            }
            fixes.finish();
        }
        tx.commit();
        // The masters of a working company are known to the planner.
        m_db->refreshStatistics(QStringLiteral("CUPARTYMST"));
        m_db->refreshStatistics(QStringLiteral("CUPARTYMST_FIXES"));
        // Both files come from the same formula and differ only in the date. The sums of the day
        // before therefore equal the day's, which lets the baseline take its reversal from this
        // day's rows.
        m_file = writeFile(Day, QStringLiteral("X_MG13_M1_15122026.lis"));
        m_fileBefore = writeFile(DayBefore, QStringLiteral("X_MG13_M1_14122026.lis"));
    }
    ~Company()
    {
        // On SQLite the database file lies in m_dir and goes with it; on the server the schema has
        // to be dropped by hand.
        if (m_db && m_db->engine() == db::Engine::Postgres) {
            try {
                // A benchmark that failed halfway may have left transactions open, perhaps nested.
                // They are rolled back one level at a time, so that the drop does not run inside
                // one of them.
                while (m_db->transactionDepth() > 0)
                    m_db->rollback();
                m_db->exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(m_owner.toLower()));
            } catch (...) {
            }
        }
    }
    db::Database &db() { return *m_db; }
    const QString &file() const { return m_file; }
    const QString &fileBefore() const { return m_fileBefore; }

private:
    QString writeFile(const QDate &date, const QString &name)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        const QByteArray d = date.toString(QStringLiteral("dd-MM-yyyy")).toLatin1();
        QByteArray chunk;
        for (int i = 0; i < kLines; ++i) {
            const int c = i % kClients;
            chunk += d + ',' + clientCode(c).toLatin1() + ',' + QByteArray::number(1000 + i % 977) + ".25,"
                     + QByteArray::number(i % 13) + ',' + QByteArray::number(200 + i % 101) + ".5," + QByteArray::number(i % 7)
                     + ',' + QByteArray::number(1300 + i % 977) + ".75," + QByteArray::number(1500 + i % 211) + "\r\n";
            // Written out whenever the buffer passes 1 MiB, so memory stays small however many
            // lines are asked for. The write after the loop takes what is left.
            if (chunk.size() > (1 << 20)) {
                f.write(chunk);
                chunk.clear();
            }
        }
        f.write(chunk);
        return path;
    }

    // Declared before m_db and so destroyed after it: the SQLite file is closed before its
    // directory is removed.
    QTemporaryDir m_dir;
    QString m_owner;
    std::unique_ptr<db::Database> m_db;
    QString m_file, m_fileBefore;
};

std::map<db::Engine, std::unique_ptr<Company>> &companies()
{
    static std::map<db::Engine, std::unique_ptr<Company>> m;
    return m;
}
// Builds the company on first use and hands out the same one afterwards, so the benchmarks of an
// engine work on shared tables and see what earlier ones left. If the constructor throws, the
// entry stays null and the next call tries again.
Company &company(db::Engine e)
{
    auto &c = companies()[e];
    if (!c)
        c = std::make_unique<Company>(e);
    return *c;
}

margin::ImportRequest importRequest(const QString &path, const QDate &date)
{
    margin::ImportRequest r;
    r.exchange = QStringLiteral("NSE");
    r.tradeDate = date;
    r.path = path;
    r.box = QStringLiteral("Text3");
    r.proCode = QStringLiteral("PRO");
    return r;
}

// Margin date and posting date are the Day, and the date to reverse is the DayBefore. BM_Posting
// changes a copy of this to post the earlier day.
margin::MarginPostingRequest postingRequest()
{
    margin::MarginPostingRequest r;
    r.basics = {QStringLiteral("NSE"), Day, DayBefore, Day, QStringLiteral("EMARG"), QStringLiteral("OPER")};
    return r;
}

// The day's file imported, when no earlier benchmark of the run left it.
void ensureDay(Company &c)
{
    // One row of the date is enough to count as imported. This lets a benchmark picked alone by a
    // filter find its input, without a second import in a full run.
    if (!c.db().exists(QStringLiteral("SELECT 1 FROM {CUMARGIN} WHERE WDATE = ?"), {Day}))
        margin::importMarginFile(c.db(), margin::MarginReader::NseMg13, importRequest(c.file(), Day));
}

// Takes nanoseconds so that fractions of a millisecond are kept: 1,500,000 ns gives 1.5.
double elapsed(QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

// The reader: check and parse every line, resolve the codes, replace the day's MG13 rows.
void BM_Import(benchmark::State &state, db::Engine engine)
{
    Company &c = company(engine);
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const auto o = margin::importMarginFile(c.db(), margin::MarginReader::NseMg13, importRequest(c.file(), Day));
        const double ms = elapsed(t);
        // A reader that skipped lines would look fast for the wrong reason, so a short count ends
        // the benchmark with an error.
        if (o.count != kLines)
            state.SkipWithError("not every line was read");
        // The benchmark library takes manual times in seconds, while the ratios are kept in
        // milliseconds.
        state.SetIterationTime(ms / 1000);
        record(std::string("import/") + engineName(engine), ms);
    }
}

// The same rows, already parsed, straight through the bulk load (SLNO given).
void BM_RawBulkLoad(benchmark::State &state, db::Engine engine)
{
    Company &c = company(engine);
    auto &db = c.db();
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        // The transaction, the delete and the commit are all inside the time, since the import
        // also replaces the day's rows. From the second pass on, the delete has a full day of
        // kLines rows to remove.
        db::Transaction tx(db);
        db.exec(QStringLiteral("DELETE FROM {CUMARGIN} WHERE WDATE = ? AND EXCHANGE = 'NSE' AND FILETYPE = 'MG13'"), {Day});
        db::BulkLoad load(db, QStringLiteral("CUMARGIN"),
                          {QStringLiteral("WDATE"), QStringLiteral("EXCHANGE"), QStringLiteral("FILETYPE"), QStringLiteral("ACTUALCODE"),
                           QStringLiteral("CLIENTCD"), QStringLiteral("SLNO"), QStringLiteral("RECORDMIRROR"), QStringLiteral("MARGIN"),
                           QStringLiteral("INITMARGIN"), QStringLiteral("MTMVALUE"), QStringLiteral("TOTALMGN"), QStringLiteral("SPLMGN1"),
                           QStringLiteral("MTMLOSS"), QStringLiteral("PEAKMGN")});
        for (int i = 0; i < kLines; ++i) {
            const QString code = clientCode(i % kClients);
            load.beginRow(i + 1);
            load.date(Day);
            load.text(QStringLiteral("NSE"));
            load.text(QStringLiteral("MG13"));
            load.text(code);
            load.text(code);
            // The serial is simply the line number, so this baseline never draws from the company
            // sequence; BM_Serials times that part by itself.
            load.integer(i + 1);
            load.text(QStringLiteral("15-12-2026,%1,1000.25,1,200.5,1,1300.75,1500").arg(code));
            // The amounts follow the formula of writeFile without its fixed fractions: where the
            // file has 1301.75, this row holds 1301.
            load.number(Decimal(1300 + i % 977));
            load.number(Decimal(1000 + i % 977));
            load.number(Decimal(200 + i % 101));
            load.number(Decimal(1300 + i % 977));
            load.number(Decimal(i % 13));
            load.number(Decimal(i % 7));
            load.number(Decimal(1500 + i % 211));
        }
        load.finish();
        tx.commit();
        const double ms = elapsed(t);
        state.SetIterationTime(ms / 1000);
        record(std::string("raw bulk load/") + engineName(engine), ms);
    }
    // Leave the day as the reader writes it, for the postings.
    margin::importMarginFile(db, margin::MarginReader::NseMg13, importRequest(c.file(), Day));
}

// The company sequence alone: one serial per line, drawn in one statement.
void BM_Serials(benchmark::State &state, db::Engine engine)
{
    Company &c = company(engine);
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        db::Transaction tx(c.db());
        // Asks for as many serials as the file has lines, so the result can be set against the
        // import as one share of it.
        margin::drawSerials(c.db(), kLines);
        tx.commit();
        const double ms = elapsed(t);
        state.SetIterationTime(ms / 1000);
        record(std::string("serials/") + engineName(engine), ms);
    }
}

// The day posted: 20,000 clients debited with their contras, and the day
// before (posted first, outside the timing) reversed.
void BM_Posting(benchmark::State &state, db::Engine engine)
{
    Company &c = company(engine);
    auto &db = c.db();
    ensureDay(c);
    // The reversal needs a posted day before, and this has to be there once only. The check on the
    // ledger skips the work when it was done already, and it all happens ahead of the clock.
    if (!db.exists(QStringLiteral("SELECT 1 FROM {PARTYTRN} WHERE VALUE_DATE = ?"), {DayBefore})) {
        margin::importMarginFile(db, margin::MarginReader::NseMg13, importRequest(c.fileBefore(), DayBefore));
        margin::MarginPostingRequest before = postingRequest();
        before.basics.marginDate = before.basics.postingDate = DayBefore;
        // Friday 11 December, a date for which no file is imported here, so this first posting
        // finds no margin day of its own to reverse.
        before.basics.reverseDate = QDate(2026, 12, 11);
        margin::applyMarginPosting(db, margin::planMarginPosting(db, before));
    }
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        // Planning and applying are timed together, because the plan already does the reading and
        // summing that the baseline does inside its one statement.
        const auto plan = margin::planMarginPosting(db, postingRequest());
        margin::applyMarginPosting(db, plan);
        const double ms = elapsed(t);
        // Each pass must post and reverse every client. A later pass that found less to do would
        // give a time that cannot be set beside the baseline.
        if (plan.posted != kClients || plan.reversed != kClients)
            state.SkipWithError("not every client was posted and reversed");
        state.SetIterationTime(ms / 1000);
        record(std::string("posting/") + engineName(engine), ms);
    }
}

// One INSERT ... SELECT of the same sums, writing the ledger rows the posting
// writes: per client its debit and the control account's contra, and the
// credit reversing the day before (the same sums in this day's file) with its
// contra -- four rows a client, read from CUMARGIN.
void BM_InsertSelect(benchmark::State &state, db::Engine engine)
{
    Company &c = company(engine);
    auto &db = c.db();
    ensureDay(c);
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        db::Transaction tx(db);
        // k turns each client's sum into four rows. For a sum of 100, N = 1 debits the client 100,
        // 2 credits EMARG, 3 credits the client and 4 debits EMARG, so debits and credits balance.
        // The first three binds are the dates written to the ledger; the fourth picks the margin
        // rows to sum.
        db.exec(QStringLiteral("INSERT INTO {PARTYTRN} (PARTY_CD, WDATE, VALUE_DATE, TR_DATE, DEBIT, CREDIT, BILLNO, SCRIPCD, TRN_TYPE, "
                               "EXCHANGE, MARGINFLAG, NARR) "
                               "SELECT CASE WHEN k.N IN (1, 3) THEN s.CLIENTCD ELSE 'EMARG' END, ?, ?, ?, "
                               "CASE WHEN k.N IN (1, 4) THEN s.AMOUNT ELSE 0 END, CASE WHEN k.N IN (2, 3) THEN s.AMOUNT ELSE 0 END, "
                               "'BENCH', 'CDSMAR', 'M', 'NSE', 'MG13', 'BENCH' "
                               "FROM (SELECT m.CLIENTCD, SUM(COALESCE(m.MARGIN, 0) - COALESCE(m.MTMLOSS, 0)) AS AMOUNT "
                               "FROM {CUMARGIN} m JOIN {CUPARTYMST_FIXES} f ON f.PARTY_CD = m.CLIENTCD "
                               "AND f.EXCHANGE = m.EXCHANGE WHERE m.WDATE = ? AND m.EXCHANGE = 'NSE' AND m.FILETYPE = 'MG13' "
                               "GROUP BY m.CLIENTCD) s "
                               "CROSS JOIN (SELECT 1 AS N UNION ALL SELECT 2 UNION ALL SELECT 3 UNION ALL SELECT 4) k"),
                {Day, Day, Day, Day});
        tx.commit();
        const double ms = elapsed(t);
        state.SetIterationTime(ms / 1000);
        record(std::string("insert select/") + engineName(engine), ms);
        state.PauseTiming();
        // For 20,000 clients this expects 80,000 rows. The check and the delete come after the
        // clock was read, so they are not in the recorded time.
        if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM {PARTYTRN} WHERE BILLNO = 'BENCH'")).toLongLong() != 4LL * kClients)
            state.SkipWithError("the baseline did not write four rows a client");
        // The BILLNO marks the baseline's rows. Left in place, they would double the count on the
        // next pass, 160,000 against 80,000, and stay in the ledger that the posting benchmarks
        // use.
        db.exec(QStringLiteral("DELETE FROM {PARTYTRN} WHERE BILLNO = 'BENCH'"));
        state.ResumeTiming();
    }
}

// The ledger rows the posting by components wrote, per engine.
std::map<std::string, double> &componentRows()
{
    static std::map<std::string, double> m;
    return m;
}

// The posting by components of the same day, for comparison.
void BM_ComponentPosting(benchmark::State &state, db::Engine engine)
{
    Company &c = company(engine);
    auto &db = c.db();
    ensureDay(c);
    margin::ComponentPostingRequest r;
    r.basics = {QStringLiteral("NSE"), Day, DayBefore, Day, QStringLiteral("EMARG"), QStringLiteral("OPER")};
    r.audit = {Day, QStringLiteral("10:30:00"), QStringLiteral("OPER"), QStringLiteral("127.0.0.1")};
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const auto plan = margin::planComponentPosting(db, r);
        margin::applyComponentPosting(db, plan);
        const double ms = elapsed(t);
        state.SetIterationTime(ms / 1000);
        record(std::string("component posting/") + engineName(engine), ms);
        // Kept for main, which needs the row count to compare the two postings per ledger row; the
        // number depends on the components the clients have.
        componentRows()[engineName(engine)] = double(plan.rows.size());
        state.counters["ledger_rows"] = double(plan.rows.size());
    }
}

void ratio(db::Engine e, const std::string &what, const std::string &a, const std::string &b)
{
    // A filter may have left out either side. Looking it up with [] would create a zero entry and
    // divide by it, so the line is left out instead.
    if (!best().count(a) || !best().count(b))
        return;
    std::printf("%-32s %10.1f ms / %10.1f ms = %5.2fx\n", (what + ", " + engineName(e)).c_str(), best()[a], best()[b], best()[a] / best()[b]);
    // A label that starts with two spaces is a part of the line above it: it is printed, but not
    // handed on as a step of its own.
    if (what.rfind("  ", 0) != 0)
        bench::step(e, what, best()[a], best()[b]);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Stamps of the postings from a fixed clock, as in the tests.
    db::Clock::setFixed(QDateTime(QDate(2026, 12, 15), QTime(18, 0)));
    std::vector<db::Engine> engines;
    for (db::Engine e : {db::Engine::Sqlite, db::Engine::Postgres})
        if (bench::wanted(e) && (e == db::Engine::Sqlite || postgresReachable()))
            engines.push_back(e);
    for (db::Engine e : engines) {
        const std::string n = engineName(e);
        // The order matters: the raw load ends by importing the day again, the baseline clears its
        // rows away, and the two postings, which leave theirs in the ledger, come last.
        benchmark::RegisterBenchmark(("RawBulkLoad/" + n).c_str(), BM_RawBulkLoad, e)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
        benchmark::RegisterBenchmark(("Import/" + n).c_str(), BM_Import, e)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
        benchmark::RegisterBenchmark(("Serials/" + n).c_str(), BM_Serials, e)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
        benchmark::RegisterBenchmark(("InsertSelect/" + n).c_str(), BM_InsertSelect, e)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
        benchmark::RegisterBenchmark(("Posting/" + n).c_str(), BM_Posting, e)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
        benchmark::RegisterBenchmark(("ComponentPosting/" + n).c_str(), BM_ComponentPosting, e)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nRatios (best of the iterations; goal within 2x):\n");
    for (db::Engine e : engines) {
        const std::string n = engineName(e);
        ratio(e, "margin import / raw bulk load", "import/" + n, "raw bulk load/" + n);
        ratio(e, "  of which serials", "serials/" + n, "raw bulk load/" + n);
        ratio(e, "margin posting / insert select", "posting/" + n, "insert select/" + n);
        ratio(e, "component posting / insert select", "component posting/" + n, "insert select/" + n);
        // The insert select writes four rows a client; the posting by
        // components two for each component a client has, and the reversals:
        // beside it, the same per ledger row.
        const std::string c = "component posting/" + n, i = "insert select/" + n;
        // Both times and a row count above zero are needed, since each one is divided by or into
        // here. For example, 800 ms over 80,000 baseline rows is 0.01 ms a row; 2,400 ms over
        // 160,000 component rows is 0.015 ms, which prints as 1.50x although the whole times
        // differ threefold.
        if (best().count(c) && best().count(i) && componentRows()[n] > 0) {
            const double perRow = best()[c] / componentRows()[n], perBaseRow = best()[i] / (4.0 * kClients);
            std::printf("  per ledger row (%.0f rows / %d)     %10.4f ms / %10.4f ms = %5.2fx\n", componentRows()[n], 4 * kClients, perRow,
                        perBaseRow, perRow / perBaseRow);
        }
    }
    // Runs the destructors now, which drops the server schemas and closes the databases while the
    // application object still exists.
    companies().clear();
    return 0;
}
