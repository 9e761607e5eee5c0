// Imports a generated NSE stamp file of a trading member (1,000,000 lines by
// default: one member total, then per client one client total and four
// contracts) into a company that knows every client, in the import's one
// transaction, on each engine; against the engine's own bulk path for the
// same rows in the same table: COPY of ready text on PostgreSQL, one
// prepared statement bound through the SQLite API on SQLite.
#include "BenchSupport.h"

#include "charges/StampFiles.h"
#include "db/BulkLoad.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlDriver>
#include <QTemporaryDir>

#include <libpq-fe.h>
#include <sqlite3.h>

using namespace kovra;

namespace {

// Times the stamp file import and a raw bulk load of the matching rows for each engine.
// stampFile(), copyText() and insertRows() each spell out the same rows from the same counts and
// client codes, so a change to one must be made in the others. Each iteration loads into a new
// company, created and destroyed while the timer is paused, and compares the row count with
// fileLines().
const QDate kDay(2024, 3, 14);
constexpr int kContractsPerClient = 4;

int lines() { return bench::envInt("KOVRA_BENCH_STAMP_LINES", 1000000); }
// Rounds down to whole clients of five lines each after the one member total: 1,000,000 lines give
// 999,999 / 5 = 199,999 clients.
int clients() { return (lines() - 1) / (1 + kContractsPerClient); }
// The real length, which can fall short of the setting: 1 + 199,999 * 5 = 999,996. The checks
// compare with this number, not with lines().
int fileLines() { return 1 + clients() * (1 + kContractsPerClient); }

std::string clientCode(int i)
{
    // Twelve bytes are enough: seven padded digits (42 gives C0000042), or at most nine for the
    // largest int line count, plus the C and the end byte.
    char code[12];
    std::snprintf(code, sizeof code, "C%07d", i);
    return code;
}

const QString &stampFile()
{
    // Static, so the file is written once and shared by later calls. The directory must come first
    // because the path lies in it; it is removed at program exit.
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath(QStringLiteral("stamp_01.csv"));
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        std::string text = "10,14-MAR-2024,12345,1250000.00\n";
        for (int i = 0; i < clients(); ++i) {
            const std::string c = clientCode(i);
            text += "20,14-MAR-2024,12345," + c + ",1.24,Maharashtra\n";
            for (int k = 0; k < kContractsPerClient; ++k)
                text += "30,14-MAR-2024,12345," + c + ",FUTCUR,USDINR,27-MAR-2024,0,,,100,8312500.00,0.31\n";
            // Writes out once the buffer passes 1 MiB, so a long file does not sit in memory
            // whole; the rest goes out after the loop.
            if (text.size() > (1 << 20)) {
                f.write(text.data(), qint64(text.size()));
                text.clear();
            }
        }
        f.write(text.data(), qint64(text.size()));
        return p;
    }();
    return path;
}

// A company that knows the file's clients and states.
std::unique_ptr<bench::Company> company(db::Engine engine)
{
    auto c = std::make_unique<bench::Company>(engine, schema::fullCatalogue());
    db::Database &db = c->db();
    db::Transaction tx(db);
    db::BulkLoad load(db, QStringLiteral("CUPARTYMST"), {QStringLiteral("PAR_CODE"), QStringLiteral("PAR_NAME")});
    for (int i = 0; i < clients(); ++i) {
        const QString code = QString::fromStdString(clientCode(i));
        load.beginRow(i + 1);
        load.text(code);
        load.text(code);
    }
    load.finish();
    db.exec(QStringLiteral("INSERT INTO {STATEMST} (CODE, NAME, STATEID) VALUES ('MH', 'MAHARASHTRA', '27')"));
    tx.commit();
    db.refreshStatistics(QStringLiteral("CUPARTYMST"));
    return c;
}

void BM_StampImport(benchmark::State &state, db::Engine engine)
{
    const QString file = stampFile();
    for (auto _ : state) {
        state.PauseTiming();
        auto c = company(engine);
        charges::StampImportRequest rq;
        rq.exchange = QStringLiteral("NSE");
        rq.fileType = QStringLiteral("01");
        rq.tradeDate = kDay;
        rq.path = file;
        rq.proCode = QStringLiteral("PRO");
        state.ResumeTiming();
        const auto result = charges::importStampFile(c->db(), rq);
        if (result.rows != fileLines() || !result.missing.isEmpty())
            state.SkipWithError("not every line was loaded and mapped");
        // Closing the company is left out of the time. The timer must run again before the next
        // iteration pauses it.
        state.PauseTiming();
        c.reset();
        state.ResumeTiming();
    }
    state.counters["lines"] = fileLines();
}

// The order matters twice: copyText() writes its fields in it, and insertRows() binds by its
// positions, where TOTALSTAMP is 11 and CLIENTCODE 12.
const char *const kColumns = "RECORDTYPE, STAMPDATE, TRADINGMEM_CODE, ORGCLIENTCODE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, "
                             "STRIKEPRICE, BUY_QTY, BUY_VALUE, TOTALSTAMP, CLIENTCODE, TYPE, EXCHANGE, STATECODE, STATE, FILE_FLAG";

// The rows the import writes, as COPY text.
const std::string &copyText()
{
    static const std::string text = [] {
        // COPY text takes tabs between fields and \N for null, so each line needs exactly
        // seventeen fields.
        std::string t = "10\t2024-03-14\t12345\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\t1250000.00\t\\N\tE\tNSE\t\\N\t\\N\t01\n";
        for (int i = 0; i < clients(); ++i) {
            const std::string c = clientCode(i);
            t += "20\t2024-03-14\t12345\t" + c + "\t\\N\t\\N\t\\N\t\\N\t\\N\t\\N\t1.24\t" + c + "\tE\tNSE\t27\tMAHARASHTRA\t01\n";
            for (int k = 0; k < kContractsPerClient; ++k)
                t += "30\t2024-03-14\t12345\t" + c + "\tFUTCUR\tUSDINR\t2024-03-27\t0\t100\t8312500.00\t0.31\t" + c
                    + "\tE\tNSE\t\\N\t\\N\t01\n";
        }
        return t;
    }();
    return text;
}

void copyRows(db::Database &db)
{
    // The variant holds the connection pointer itself, so its data is a pointer to that pointer.
    // Qt's driver still owns the connection; it must not be closed here.
    PGconn *conn = *static_cast<PGconn *const *>(db.handle().driver()->handle().constData());
    const QByteArray sql = (QStringLiteral("COPY ") + db.table(QStringLiteral("CUSTAMPFILE")) + QStringLiteral(" (")
                            + QString::fromLatin1(kColumns) + QStringLiteral(") FROM STDIN"))
                               .toUtf8();
    PQclear(PQexec(conn, "BEGIN"));
    PGresult *r = PQexec(conn, sql.constData());
    if (PQresultStatus(r) != PGRES_COPY_IN)
        throw std::runtime_error(PQerrorMessage(conn));
    PQclear(r);
    const std::string &text = copyText();
    // Sends pieces of 256 KiB: a text of 600 KiB goes as 256, 256 and 88. A piece may end inside a
    // row, since COPY reads one continuous stream.
    for (size_t at = 0; at < text.size(); at += 256 * 1024)
        PQputCopyData(conn, text.data() + at, int(std::min<size_t>(256 * 1024, text.size() - at)));
    PQputCopyEnd(conn, nullptr);
    bool ok = true;
    // Results must be read until null before the connection takes another command, so a failure is
    // remembered here and thrown after the transaction has ended.
    while (PGresult *res = PQgetResult(conn)) {
        ok = ok && PQresultStatus(res) == PGRES_COMMAND_OK;
        PQclear(res);
    }
    PQclear(PQexec(conn, "COMMIT"));
    if (!ok)
        throw std::runtime_error("COPY failed");
}

void insertRows(db::Database &db)
{
    sqlite3 *h = *static_cast<sqlite3 *const *>(db.handle().driver()->handle().constData());
    const QByteArray sql = QStringLiteral("INSERT INTO CUSTAMPFILE (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                               .arg(QString::fromLatin1(kColumns))
                               .toUtf8();
    // One transaction for all rows, since SQLite would otherwise commit each insert by itself;
    // IMMEDIATE takes the write lock at the start.
    sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(h, sql.constData(), -1, &st, nullptr);
    auto fixed = [&](int i, const char *s) { sqlite3_bind_text(st, i, s, -1, SQLITE_STATIC); };
    auto step = [&] {
        if (sqlite3_step(st) != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(h));
        // Needed before new values can be bound. Clearing then sets all parameters to null, so a
        // contract row does not inherit the state of the client row before it, and common() has to
        // run again for each row.
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
    };
    auto common = [&] {
        fixed(2, "2024-03-14");
        fixed(3, "12345");
        fixed(13, "E");
        fixed(14, "NSE");
        fixed(17, "01");
    };
    common();
    fixed(1, "10");
    sqlite3_bind_double(st, 11, 1250000.00);
    step();
    for (int i = 0; i < clients(); ++i) {
        const std::string c = clientCode(i);
        common();
        fixed(1, "20");
        // SQLITE_STATIC keeps the pointer without a copy, so c must stay alive and unchanged until
        // this client's last step(), which its place in the loop body ensures.
        sqlite3_bind_text(st, 4, c.data(), int(c.size()), SQLITE_STATIC);
        sqlite3_bind_double(st, 11, 1.24);
        sqlite3_bind_text(st, 12, c.data(), int(c.size()), SQLITE_STATIC);
        fixed(15, "27");
        fixed(16, "MAHARASHTRA");
        step();
        for (int k = 0; k < kContractsPerClient; ++k) {
            common();
            fixed(1, "30");
            sqlite3_bind_text(st, 4, c.data(), int(c.size()), SQLITE_STATIC);
            fixed(5, "FUTCUR");
            fixed(6, "USDINR");
            fixed(7, "2024-03-27");
            sqlite3_bind_int(st, 8, 0);
            sqlite3_bind_int(st, 9, 100);
            sqlite3_bind_double(st, 10, 8312500.00);
            sqlite3_bind_double(st, 11, 0.31);
            sqlite3_bind_text(st, 12, c.data(), int(c.size()), SQLITE_STATIC);
            step();
        }
    }
    sqlite3_finalize(st);
    sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
}

// The engine's own bulk path for the same rows, in the same table and indexes.
void BM_EngineBulk(benchmark::State &state, db::Engine engine)
{
    // Builds the text ahead of the loop, so that sending it is timed and composing it is not.
    if (engine == db::Engine::Postgres)
        copyText();
    for (auto _ : state) {
        state.PauseTiming();
        auto c = company(engine);
        state.ResumeTiming();
        if (engine == db::Engine::Postgres)
            copyRows(c->db());
        else
            insertRows(c->db());
        state.PauseTiming();
        if (c->db().scalar(QStringLiteral("SELECT COUNT(*) FROM {CUSTAMPFILE}")).toInt() != fileLines())
            state.SkipWithError("not every row was written");
        c.reset();
        state.ResumeTiming();
    }
    state.counters["lines"] = fileLines();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    for (db::Engine e : bench::engines()) {
        // One iteration each: a single load into a single new company.
        bench::add("StampImport", e, BM_StampImport)->Iterations(1);
        bench::add("EngineBulk", e, BM_EngineBulk)->Iterations(1);
        bench::ratio(std::string("stamp import / ") + (e == db::Engine::Postgres ? "COPY (postgres)" : "bulk insert (sqlite)"),
                     bench::name("StampImport", e), bench::name("EngineBulk", e), 2.0);
    }
    return bench::run(argc, argv);
}
