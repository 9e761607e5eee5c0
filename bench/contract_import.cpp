// Loads a generated NCDEX contract master of 200,000 lines (20,000 symbols,
// ten expiries each) into an empty company, in one transaction, on each
// engine; against the engine's own bulk path for the same rows in the same
// table: COPY of ready text on PostgreSQL, one prepared statement bound
// through the SQLite API on SQLite.
#include "BenchSupport.h"

#include "masters/ContractImport.h"
#include "schema/Schema.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlDriver>
#include <QTemporaryDir>

#include <libpq-fe.h>
#include <sqlite3.h>

using namespace kovra;

namespace {

// Shared by the generator and by the checks in both benchmarks. At ten lines a symbol it gives
// S00000 to S19999, which fits the five digits of the symbol format.
constexpr int kLines = 200000;
// Agrees with the 15122026 in the generated file's name, and lies before the earliest expiry, 20
// January 2027.
const QDate kBusiness(2026, 12, 15);

// One generated contract, as the file has it and as the table gets it.
struct Row {
    int token;
    std::string symbol;
    QDate expiry;
    // Runs from 1 to 4. multiplier() and insertRows() both derive the contract multiplier from it
    // as one over this number.
    int multiDeno;
    int lot;
};

// Holds for 0 to 99 only, as it makes exactly two digits: 7 gives "07".
std::string two(int v) { return std::string{char('0' + v / 10), char('0' + v % 10)}; }
std::string dmy(const QDate &d) { return two(d.day()) + "-" + two(d.month()) + "-" + std::to_string(d.year()); }
std::string iso(const QDate &d) { return d.toString(Qt::ISODate).toStdString(); }

// Built on the first call and kept for the whole process, so references and string pointers into
// it stay valid while SQLite has them bound.
const std::vector<Row> &rows()
{
    static const std::vector<Row> r = [] {
        std::vector<Row> out;
        out.reserve(kLines);
        for (int i = 0; i < kLines; ++i) {
            char symbol[16];
            std::snprintf(symbol, sizeof symbol, "S%05d", i / 10);
            out.push_back({i, symbol, QDate(2027, 1, 20).addMonths(i % 10), 1 + i % 4, 10 + i % 90});
        }
        return out;
    }();
    return r;
}

const QString &contractFile()
{
    // Static, so the folder outlives each benchmark that reads the file and is removed when the
    // program ends.
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath(QStringLiteral("NCDEX_CN01_15122026.CSV"));
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        std::string text;
        for (const Row &r : rows()) {
            const std::string e = dmy(r.expiry);
            // The expiry goes in twice, as the expiry and again after the 01-06-2026 date. The
            // commas with nothing between them are empty fields that keep the later ones in
            // position.
            text += std::to_string(r.token) + ",FUTCOM," + r.symbol + "," + e + ",,,,1," + std::to_string(r.multiDeno)
                + ",RS/QTL,10 QTL,10,QTL," + std::to_string(r.lot) + ",01-06-2026," + e
                + ",,,N,N,100.5,101.25,99.75,100.00,100.10,100.20,,UNDERLYING,SPOT\r\n";
            // Writes out whenever more than 1 MiB has gathered, so the whole file is never held in
            // memory. The write after the loop takes what is left.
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

std::string monthName(int m)
{
    static const char *const n[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    // Takes months 1 to 12, as QDate numbers them; 1 gives JAN.
    return n[m - 1];
}

std::string contractName(const Row &r)
{
    return "FUTCOM" + r.symbol + two(r.expiry.day()) + monthName(r.expiry.month()) + std::to_string(r.expiry.year());
}

std::string multiplier(int deno)
{
    // Ready decimal text for COPY, with a third cut at twelve places. The default stands for 4,
    // the one other value rows() makes.
    switch (deno) {
    case 1: return "1";
    case 2: return "0.5";
    case 3: return "0.333333333333";
    default: return "0.25";
    }
}

// The order is a contract: the fields in copyText() and the bind numbers 1 to 27 in insertRows()
// follow it by position. A column added or moved here must change in both.
const QStringList kColumns{
    "EXCHANGE", "INSTRUMENT_TYPE", "SYMBOL", "EXPIRYDATE", "CONTNAME", "OPTIONTYPE", "MKTLOT", "COMULTIPLIER",
    "MULTINUM", "MULTIDENO", "PRICEUNIT", "QTY", "DELVLOT", "DELVUNIT", "MKTTYPE", "CONTINTRODATE", "CONTMATDATE",
    "STARTDATE", "CONTEXPFLAG", "CONTOPENPRICE", "CONTHIGHPRICE", "CONTLOWPRICE", "CONTCLOSPRICE",
    "CONTSETTLEPRICE", "CONTUNDERPRICE", "CONTUNDERCOMMODITY", "CONTUNDERSERIES"};

// The rows the import writes, as COPY text.
const std::string &copyText()
{
    static const std::string text = [] {
        std::string t;
        for (const Row &r : rows()) {
            const std::string e = iso(r.expiry);
            // COPY's default text format: tabs between fields, a newline after each row. No value
            // here holds a tab, newline or backslash, so nothing needs escaping.
            t += "NCDEX\tFUTCOM\t" + r.symbol + "\t" + e + "\t" + contractName(r) + "\tFF\t" + std::to_string(r.lot) + "\t"
                + multiplier(r.multiDeno) + "\t1\t" + std::to_string(r.multiDeno)
                + "\tRS/QTL\t10 QTL\t10\tQTL\tN\t2026-06-01\t" + e + "\t2026-06-01\tN\t100.5\t101.25\t99.75\t100.00\t"
                  "100.10\t100.20\tUNDERLYING\tSPOT\n";
        }
        return t;
    }();
    return text;
}

db::Catalogue contracts()
{
    return bench::declared({QStringLiteral("CUCONTRACTS")});
}

void BM_ContractImport(benchmark::State &state, db::Engine engine)
{
    // Makes the file before the loop, so generating it is not timed.
    const QString file = contractFile();
    for (auto _ : state) {
        state.PauseTiming();
        // A new company for each iteration, since the check below expects every line to be
        // inserted, not found already there.
        auto company = std::make_unique<bench::Company>(engine, contracts());
        state.ResumeTiming();
        const auto result = masters::importContracts(company->db(), masters::ContractLayout::Ncdex, file, kBusiness);
        if (result.inserted != kLines)
            state.SkipWithError("not every contract was added");
        state.PauseTiming();
        // Torn down by hand while the clock is stopped; left to the end of the loop body, the
        // destructor would run after timing resumes.
        company.reset();
        state.ResumeTiming();
    }
    state.counters["lines"] = kLines;
}

void copyRows(db::Database &db)
{
    // The driver's handle is a QVariant holding a PGconn pointer, so its data is the address of
    // that pointer. The connection still belongs to the driver and is not closed here.
    PGconn *conn = *static_cast<PGconn *const *>(db.handle().driver()->handle().constData());
    const QByteArray sql = (QStringLiteral("COPY ") + db.table(QStringLiteral("CUCONTRACTS")) + QStringLiteral(" (")
                            + kColumns.join(QStringLiteral(", ")) + QStringLiteral(") FROM STDIN"))
                               .toUtf8();
    PQclear(PQexec(conn, "BEGIN"));
    PGresult *r = PQexec(conn, sql.constData());
    if (PQresultStatus(r) != PGRES_COPY_IN)
        throw std::runtime_error(PQerrorMessage(conn));
    PQclear(r);
    const std::string &text = copyText();
    // Sends slices of 256 KiB, the last one cut to what remains.
    for (size_t at = 0; at < text.size(); at += 256 * 1024)
        PQputCopyData(conn, text.data() + at, int(std::min<size_t>(256 * 1024, text.size() - at)));
    // A null message ends the copy normally; a text here would make the server fail it.
    PQputCopyEnd(conn, nullptr);
    bool ok = true;
    // libpq signals the end of a command with a null result, so the loop reads until then and
    // remembers whether any result failed.
    while (PGresult *res = PQgetResult(conn)) {
        ok = ok && PQresultStatus(res) == PGRES_COMMAND_OK;
        PQclear(res);
    }
    // After a failed COPY PostgreSQL answers COMMIT with a rollback, so the transaction is closed
    // before the error is thrown.
    PQclear(PQexec(conn, "COMMIT"));
    if (!ok)
        throw std::runtime_error("COPY failed");
}

// The text values of each row, made before the clock runs.
struct Texts {
    std::string expiry, name;
};
const std::vector<Texts> &texts()
{
    // Entry k belongs to row k of rows(); insertRows() relies on the two having the same order.
    static const std::vector<Texts> t = [] {
        std::vector<Texts> out;
        out.reserve(kLines);
        for (const Row &r : rows())
            out.push_back({iso(r.expiry), contractName(r)});
        return out;
    }();
    return t;
}

void insertRows(db::Database &db)
{
    sqlite3 *h = *static_cast<sqlite3 *const *>(db.handle().driver()->handle().constData());
    QString marks;
    // One placeholder for each column, so the statement follows the length of kColumns.
    for (int i = 0; i < kColumns.size(); ++i)
        marks += i ? QStringLiteral(", ?") : QStringLiteral("?");
    const QByteArray sql =
        QStringLiteral("INSERT INTO CUCONTRACTS (%1) VALUES (%2)").arg(kColumns.join(QStringLiteral(", ")), marks).toUtf8();
    // Takes the write lock at once, and one transaction for all rows avoids a commit for each.
    sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(h, sql.constData(), -1, &st, nullptr);
    // SQLITE_STATIC means SQLite does not copy the bytes, so they must outlive the step. The
    // strings from rows() and texts() do, being held in statics.
    auto text = [&](int i, const std::string &s) { sqlite3_bind_text(st, i, s.data(), int(s.size()), SQLITE_STATIC); };
    auto fixed = [&](int i, const char *s) { sqlite3_bind_text(st, i, s, -1, SQLITE_STATIC); };
    const auto &values = texts();
    for (size_t k = 0; k < rows().size(); ++k) {
        const Row &r = rows()[k];
        const std::string &e = values[k].expiry;
        fixed(1, "NCDEX");
        fixed(2, "FUTCOM");
        text(3, r.symbol);
        text(4, e);
        text(5, values[k].name);
        fixed(6, "FF");
        sqlite3_bind_int(st, 7, r.lot);
        // Computed as a double here, where the COPY path sends the text from multiplier().
        sqlite3_bind_double(st, 8, 1.0 / r.multiDeno);
        sqlite3_bind_int(st, 9, 1);
        sqlite3_bind_int(st, 10, r.multiDeno);
        fixed(11, "RS/QTL");
        fixed(12, "10 QTL");
        sqlite3_bind_int(st, 13, 10);
        fixed(14, "QTL");
        fixed(15, "N");
        fixed(16, "2026-06-01");
        text(17, e);
        fixed(18, "2026-06-01");
        fixed(19, "N");
        sqlite3_bind_double(st, 20, 100.5);
        sqlite3_bind_double(st, 21, 101.25);
        sqlite3_bind_double(st, 22, 99.75);
        sqlite3_bind_double(st, 23, 100.0);
        sqlite3_bind_double(st, 24, 100.1);
        sqlite3_bind_double(st, 25, 100.2);
        fixed(26, "UNDERLYING");
        fixed(27, "SPOT");
        // An INSERT that returns no rows ends with SQLITE_DONE; another code means the row was not
        // written.
        if (sqlite3_step(st) != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(h));
        // Needed before the statement can be bound and stepped again for the next row.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
}

// The engine's own bulk path for the same rows, in the same table and indexes.
void BM_EngineBulk(benchmark::State &state, db::Engine engine)
{
    // Fills the three caches before the loop; otherwise the first iteration would pay for making
    // them.
    rows();
    texts();
    copyText();
    for (auto _ : state) {
        state.PauseTiming();
        auto company = std::make_unique<bench::Company>(engine, contracts());
        state.ResumeTiming();
        if (engine == db::Engine::Postgres)
            copyRows(company->db());
        else
            insertRows(company->db());
        state.PauseTiming();
        // Counted with the clock stopped, so the check adds nothing to the measured load.
        const int n = company->db().scalar(QStringLiteral("SELECT COUNT(*) FROM {CUCONTRACTS}")).toInt();
        if (n != kLines)
            state.SkipWithError("not every row was written");
        company.reset();
        state.ResumeTiming();
    }
    state.counters["lines"] = kLines;
}

} // namespace

int main(int argc, char **argv)
{
    // Qt needs the application object in place before it loads its SQL driver plugins.
    QCoreApplication app(argc, argv);
    for (db::Engine e : bench::engines()) {
        bench::add("ContractImport", e, BM_ContractImport)->Iterations(3);
        bench::add("EngineBulk", e, BM_EngineBulk)->Iterations(3);
        // Finds its two measurements by name, so the names given here must match those passed to
        // bench::add above.
        bench::ratio(std::string("contract import 200,000 lines / ")
                         + (e == db::Engine::Postgres ? "COPY (postgres)" : "bulk insert (sqlite)"),
                     bench::name("ContractImport", e), bench::name("EngineBulk", e), e == db::Engine::Postgres ? 1.5 : 2.0);
    }
    return bench::run(argc, argv);
}
