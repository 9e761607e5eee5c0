// A day of NSE trades (1,000,000 by default; KOVRA_BENCH_TRADES sets another
// number) for 20,000 clients, imported through the speedy NSE reader into a
// fresh company: once with the validation only ("Direct Transfer to MAIN"
// off: load, contract values, client mapping), once in full (with the
// transfer of every trade and its contra row into the trade table), beside
// the engine's raw bulk load of the same file's fields into a plain table,
// in the same process (the reader's own load time too: the rate of the
// speedy reader beside the raw load); then once more in full with "Calculate Brokerage"
// ticked (every client's trades priced by a lot slab); and in full as its window
// runs it, on a company of its own: the first pass, the question answered at
// once, the pass that books. SQLite by default; KOVRA_TEST_DB=postgres runs on the
// PostgreSQL server that the PG* variables name (scripts/with-postgres).
// Each full import is printed beside its floor, the least work the day's
// rows need on the declared tables: the reader's floor (the file read and
// split, the legs written as stored, typed, into the declared legs table),
// then the bare writes of both trade rows taking the masters' values; with
// brokerage, the pricing's inputs read, its outcomes written and taken by
// the client rows as they are copied; asked, the question's least and the
// booking's (see importRound).
// KOVRA_BENCH_TRACE=1 prints each import's steps as they start and, on
// SQLite, the statements that took a twentieth of it or more.
// KOVRA_BENCH_FORMAT=notis generates the same trades as the NSE terminals'
// Admin NOTIS file and imports it through its reader (the day's brokerage
// recalculation that follows that import is left out of the timing).
// KOVRA_BENCH_FORMAT=tr01 generates the trades as a clearing TR01 file, both
// member sides of each record the firm's clients (two legs a record), and
// imports it through the bulk TR01 reader.
// BM_DayPartitions (PostgreSQL): a day's first import written into fresh day
// partitions of the trade and leg tables beside the declared tables, and the
// reads across days through each layout (see below).
#include "BareWrites.h"
#include "BenchSupport.h"
#include "ImportMasters.h"
#include "RawLoad.h"
#include "StoredRows.h"
#include "core/Decimal.h"
#include "db/Dialect.h"
#include "db/BulkLoad.h"
#include "db/Database.h"
#include "db/DriverHandle.h"
#include "db/RowReader.h"
#include "db/SchemaRunner.h"
#include "masters/ContractName.h"
#include "schema/Schema.h"
#include "schema/TradeTables.h"
#include "tradeimport/ImportRun.h"
#include "tradeimport/LineReader.h"
#include "tradeimport/PricingStage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <optional>
#include <cstdio>

#include <sys/resource.h>

using namespace kovra;

namespace {

const QDate kDay(2026, 12, 15);
constexpr int kClients = 20000;
constexpr int kTerminals = 500;

int tradeCount() { return qEnvironmentVariableIsSet("KOVRA_BENCH_TRADES") ? qEnvironmentVariableIntValue("KOVRA_BENCH_TRADES") : 1000000; }
bool onPostgres() { return qEnvironmentVariable("KOVRA_TEST_DB") == QLatin1String("postgres"); }
bool adminNotis() { return qEnvironmentVariable("KOVRA_BENCH_FORMAT") == QLatin1String("notis"); }
bool clearingFile() { return qEnvironmentVariable("KOVRA_BENCH_FORMAT") == QLatin1String("tr01"); }
int fieldCount() { return clearingFile() ? 44 : adminNotis() ? 27 : 25; }

const QStringList kSymbols = {QStringLiteral("USDINR"), QStringLiteral("EURINR"), QStringLiteral("GBPINR"), QStringLiteral("JPYINR")};
const QList<QDate> kExpiries = {QDate(2026, 12, 29), QDate(2027, 1, 27), QDate(2027, 2, 24)};

// A TR01 record: both sides the firm's, each with its own client, terminal
// and order.
QByteArray clearingRecord(int i)
{
    const QString symbol = kSymbols[i % kSymbols.size()];
    const QDate expiry = kExpiries[(i / 7) % kExpiries.size()];
    const QString time = QTime(9, 0).addSecs(i % 25000).toString(QStringLiteral("HH:mm:ss"));
    auto client = [](int n) { return QStringLiteral("C%1").arg(n % kClients, 5, 10, QLatin1Char('0')); };
    QStringList f(44);
    f[0] = QStringLiteral("20261215%1").arg(i + 1, 8, 10, QLatin1Char('0'));
    f[1] = QStringLiteral("15 Dec 2026 ") + time;
    f[4] = QStringLiteral("FUTCUR");
    f[5] = symbol;
    f[6] = QLocale::c().toString(expiry, QStringLiteral("dd-MMM-yyyy"));
    f[8] = QStringLiteral("FF");
    f[10] = f[11] = QStringLiteral("90871");
    f[12] = QStringLiteral("83.%1").arg(1000 + i % 8999);
    f[13] = QStringLiteral("15 Dec 2026 ") + time;
    f[14] = QString::number(1 + i % 20);
    f[30] = QString::number(1 + i % kTerminals);
    f[31] = QString::number(1 + (i + 7) % kTerminals);
    f[32] = QString::number(Q_INT64_C(1000000000000000) + 2 * qint64(i));
    f[33] = QString::number(Q_INT64_C(1000000000000001) + 2 * qint64(i));
    f[34] = i % 100 == 7 ? QStringLiteral("90871") : client(i);
    f[35] = client(i + 1);
    f[43] = QStringLiteral("15 Dec 2026 ") + time;
    return f.join(QLatin1Char(',')).toLatin1() + '\n';
}

QString generate(const QString &folder, int trades)
{
    const QString path = folder + (clearingFile() ? QStringLiteral("/NSE_TR01_15122026.csv") : QStringLiteral("/X_15122026_90871.TXT"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    QByteArray buf;
    for (int i = 0; i < trades; ++i) {
        if (clearingFile()) {
            buf += clearingRecord(i);
            if (buf.size() > (1 << 20)) {
                f.write(buf);
                buf.clear();
            }
            continue;
        }
        const QString layout = adminNotis()
            ? QStringLiteral("%1,11,FUTCUR,%2,%3,,XX,,,,,%4,,%5,%6,%7,,%8,90871,,,15 Dec 2026,15 Dec 2026 %9,%10,,15 Dec 2026 %9,%11\n")
            : bench::kFtpTradeLayout;
        buf += bench::tradeLine(layout, i, kClients, kTerminals, kSymbols, kExpiries);
        if (buf.size() > (1 << 20)) {
            f.write(buf);
            buf.clear();
        }
    }
    f.write(buf);
    return path;
}

struct Company {
    QTemporaryDir dir;
    QString owner;
    db::DataSource source;
    std::unique_ptr<db::Database> db;

    Company()
    {
        if (onPostgres()) {
            source.engine = db::Engine::Postgres;
            source.host = qEnvironmentVariable("PGHOST");
            source.port = qEnvironmentVariableIntValue("PGPORT");
            source.database = qEnvironmentVariable("PGDATABASE", QStringLiteral("kovra_test"));
            owner = QStringLiteral("B_") + QUuid::createUuid().toString(QUuid::Id128).left(16).toUpper();
        } else {
            source.engine = db::Engine::Sqlite;
            source.path = dir.filePath(QStringLiteral("company.db"));
            owner = QStringLiteral("KOVRA");
        }
        db = db::Database::open(source, {qEnvironmentVariable("PGUSER"), qEnvironmentVariable("PGPASSWORD")}, owner, true);
        schema::upgrade(*db);
        db::Transaction tx(*db);
        bench::setUpImportMasters(*db, kClients, kSymbols, kExpiries);
        // A slab for every client (by lot).
        db->exec(QStringLiteral("INSERT INTO {CUBROKSLAB} (SLB_CLIENTCD, EXCHANGE, SLBFROM, SLBTO, SLB_BROKTYPE, SLB_INSTRUMENT, "
                                "BROKTYPE, FIXEDBROK, FIXMIN) VALUES ('COMMON', 'NSE', ?, ?, 'NN', 'AllTyp', 'Unit', 0, 10)"),
                 {QDate(2026, 1, 1), QDate(2027, 12, 31)});
        // Fifty terminals of their own clients.
        for (int t = 1; t <= 50; ++t)
            db->exec(QStringLiteral("INSERT INTO {CUBRANCHFILE} (EXCHANGE, BRANCHCODE, CLIENTID) VALUES ('NSE', ?, ?)"),
                     {QString::number(t), QStringLiteral("C%1").arg(t, 5, 10, QLatin1Char('0'))});
        tx.commit();
        db::ensureTable(*db, bench::rawTradesTable(fieldCount()));
    }
    ~Company()
    {
        if (onPostgres() && db) {
            try {
                db->exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(owner.toLower()));
            } catch (...) {
            }
        }
    }
};

// The engine's own bulk load of the file's fields, as text, in one transaction.
double rawLoad(db::Database &db, const QString &file)
{
    QElapsedTimer t;
    t.start();
    bench::loadRawTrades(db, file, fieldCount());
    return bench::msSince(t) / 1000.0;
}

// The least work of the best write path, beside the raw load: the day's legs
// and both trade rows of each written once into fresh tables of their columns
// (as a new day's partitions would be), every index built after the rows,
// committed. Plain in-engine copies of the legs the validation left.
double freshDayWrites(db::Database &db)
{
    db::TableDecl legs = schema::importLegsTable();
    legs.name = QStringLiteral("DAYLEGS");
    legs.copyOf.clear(); // its columns are whole: it copies no table of the company
    legs.ownColumns.clear();
    legs.indexes.clear();
    db::TableDecl trades;
    trades.name = QStringLiteral("DAYTRADES");
    trades.columns = schema::tradeColumns();
    db::ensureTable(db, legs);
    db::ensureTable(db, trades);
    QStringList legColumns;
    for (const db::Column &c : legs.columns)
        legColumns << c.name;
    const auto [own, contra] = bench::tradeRowValues();
    const db::Dialect &d = db.dialect();
    const QString schema = db.schemaOf(db.owner());
    QElapsedTimer t;
    t.start();
    db::Transaction tx(db);
    db.exec(QStringLiteral("INSERT INTO {DAYLEGS} (%1) SELECT %1 FROM {IMPORTLEGS} WHERE IMP_EXCHANGE = 'NSE' AND IMP_DATE = ?")
                .arg(legColumns.join(QStringLiteral(", "))),
            {kDay});
    const double legRows = bench::msSince(t) / 1000.0;
    const QString columns = bench::tradeColumnList();
    db.exec(QStringLiteral("INSERT INTO {DAYTRADES} (%1) SELECT %2 FROM {DAYLEGS}").arg(columns, own));
    db.exec(QStringLiteral("INSERT INTO {DAYTRADES} (%1) SELECT %2 FROM {DAYLEGS}").arg(columns, contra));
    const double tradeRows = bench::msSince(t) / 1000.0 - legRows;
    const QString legTable = db.table(QStringLiteral("DAYLEGS"));
    const QString tradeTable = db.table(QStringLiteral("DAYTRADES"));
    db.exec(d.createIndex({QStringLiteral("DAYLEGS_IDX"),
                           {QStringLiteral("IMP_EXCHANGE"), QStringLiteral("IMP_DATE"), QStringLiteral("TRADENO"), QStringLiteral("ORDERNO")}},
                          schema, legTable));
    db.exec(d.createIndex({QStringLiteral("DAYTRADES_DAY_IDX"),
                           {QStringLiteral("TRADE_DATE"), QStringLiteral("EXCHANGE"), QStringLiteral("CLIENTCODE")}},
                          schema, tradeTable));
    db.exec(d.createIndex({QStringLiteral("DAYTRADES_POSROWS_IDX"),
                           {QStringLiteral("TRADESTATUS"), QStringLiteral("EXCHANGE"), QStringLiteral("TRADE_DATE")}, false,
                           schema::positionRowsSql()},
                          schema, tradeTable));
    db.exec(d.createIndex({QStringLiteral("DAYTRADES_SLNO_IDX"), {QStringLiteral("TRN_SLNO")}}, schema, tradeTable));
    const double indexes = bench::msSince(t) / 1000.0 - legRows - tradeRows;
    tx.commit();
    const double all = bench::msSince(t) / 1000.0;
    std::printf("fresh day tables: legs %.3f s, trade rows %.3f s, indexes after %.3f s, commit %.3f s\n", legRows, tradeRows,
                indexes, all - legRows - tradeRows - indexes);
    return all;
}

// The day's marking as the bill run marks it (one committed UPDATE of the
// posted flag), timed on the trade table as the import left it: PostgreSQL's
// table vacuumed as autovacuum would, never repacked. Beside it, in seconds,
// its baseline: one aggregate SELECT of the same trades, as a report runs it.
QPair<double, double> markingAndAggregate(db::Database &db)
{
    if (onPostgres())
        db.exec(QStringLiteral("VACUUM ANALYZE {CUTRNMAST}"));
    QElapsedTimer t;
    t.start();
    int groups = 0;
    for (auto q = db.query(QStringLiteral("SELECT CLIENTCODE, SUM(ABS(TRN_QTY) * TRADEPRICE * MULTIPLIER), "
                                          "SUM(TRN_QTY * TRADEPRICE * MULTIPLIER), SUM(TRN_BROK), COUNT(*) FROM {CUTRNMAST} "
                                          "WHERE TRADE_DATE = ? AND EXCHANGE = 'NSE' GROUP BY CLIENTCODE"),
                           {kDay});
         q.next();)
        ++groups;
    const double aggregate = bench::msSince(t) / 1000.0;
    if (groups == 0)
        qFatal("the import booked no trades to mark");
    t.restart();
    db::Transaction tx(db);
    db.exec(QStringLiteral("UPDATE {CUTRNMAST} SET POSTINGFLAG = 'Y' WHERE TRADE_DATE = ? AND EXCHANGE = 'NSE' "
                           "AND (POSTINGFLAG IS NULL OR POSTINGFLAG <> 'Y')"),
            {kDay});
    tx.commit();
    return {bench::msSince(t) / 1000.0, aggregate};
}

// The bare writes again, on the trade table as earlier releases stored it:
// the day's rows taken out, the earlier indexes made
// and the pages packed full.
double bareWritesWithEarlierIndexes(db::Database &db)
{
    {
        db::Transaction tx(db);
        db.exec(QStringLiteral("DELETE FROM {CUTRNMAST} WHERE TRADE_DATE = ?"), {kDay});
        const db::Dialect &d = db.dialect();
        const QString schema = db.schemaOf(db.owner());
        const QString trades = db.table(QStringLiteral("CUTRNMAST"));
        for (const char *index : {"CUTRNMAST_DAY_IDX", "CUTRNMAST_POSROWS_IDX", "CUTRNMAST_SLNO_IDX"})
            db.exec(d.dropIndex(schema, QString::fromLatin1(index)));
        db.exec(d.createIndex({QStringLiteral("CUTRNMAST_SLNO"), {QStringLiteral("TRN_SLNO")}, true}, schema, trades));
        db.exec(d.createIndex({QStringLiteral("CUTRNMAST_BROK_IDX"),
                               {QStringLiteral("TRADE_DATE"), QStringLiteral("EXCHANGE"), QStringLiteral("CLIENTCODE"),
                                QStringLiteral("INSTRUMENT_TYPE"), QStringLiteral("SYMBOL"), QStringLiteral("TRADESTATUS")}},
                              schema, trades));
        db.exec(d.createIndex({QStringLiteral("CUTRNMAST_STATUS_IDX"),
                               {QStringLiteral("TRADE_DATE"), QStringLiteral("EXCHANGE"), QStringLiteral("TRADESTATUS")}},
                              schema, trades));
        const QString packFull = d.setFillFactor(trades, 0);
        if (!packFull.isEmpty())
            db.exec(packFull);
        tx.commit();
    }
    if (onPostgres())
        db.exec(QStringLiteral("VACUUM ANALYZE {CUTRNMAST}"));
    return bench::bareWrites(db, kDay);
}

// The least a reader does past the raw load's text: every line read and
// split (each field taken), and the day's legs written as the run stored
// them, each value of its column's type, by the bulk load the reader uses
// into a twin of the legs table (its serial and declared index), committed.
// The legs are read back untimed from a company the import validated.
// A server takes the rows while the program reads on (the reader's own load
// overlaps them so): its least is the longer of the two. SQLite writes in
// the program's own thread: the sum.
struct ReaderFloor {
    double split = 0, legs = 0;
    int columns = 0;
    bool overlapped = false;
    double all() const { return overlapped ? std::max(split, legs) : split + legs; }
};

ReaderFloor readerFloor(db::Database &db, const QString &file)
{
    ReaderFloor f;
    const bench::StoredRows stored =
        bench::readStoredRows(db, QStringLiteral("IMPORTLEGS"), QStringLiteral("IMP_EXCHANGE = 'NSE' AND IMP_DATE = ? ORDER BY IMP_ID"), {kDay});
    f.columns = int(stored.columns.size());
    f.overlapped = db.engine() == db::Engine::Postgres;
    db::TableDecl twin = schema::importLegsTable();
    twin.name = QStringLiteral("IMPORTLEGS_COPY");
    twin.copyOf.clear();
    twin.ownColumns.clear();
    for (db::Index &i : twin.indexes)
        i.name += QStringLiteral("_COPY");
    db::ensureTable(db, twin);
    const int fields = fieldCount();
    QElapsedTimer t;
    t.start();
    tradeimport::LineReader reader(file, MissingFileWords::named());
    reader.open();
    tradeimport::Fields split;
    QByteArrayView line;
    qint64 taken = 0;
    while (reader.next(line)) {
        split.split(line, reader.lineNumber());
        for (int i = 0; i < fields; ++i)
            taken += split[i].size();
    }
    benchmark::DoNotOptimize(taken);
    f.split = t.restart() / 1000.0;
    db::Transaction tx(db);
    bench::writeStoredRows(db, stored, twin.name, db::BulkLoad::Mode::Grouped);
    tx.commit();
    f.legs = bench::msSince(t) / 1000.0;
    db.exec(QStringLiteral("DROP TABLE {IMPORTLEGS_COPY}"));
    return f;
}

// What pricing at the transfer adds to the floor: the pricing's inputs of
// every waiting leg read (each value taken), and each priced row's outcome
// written by the bulk load into the pricing work table, committed (the
// client rows then take them as they are copied: see bareWrites). The
// outcomes are the client rows' priced values as the run booked them, read
// back untimed from the priced company, given to the legs of `legs` (the day
// unbooked) in the file's order; they are left in the work table.
double pricingFloor(db::Database &legs, db::Database &priced)
{
    QList<qint64> ids;
    for (auto q = legs.query(QStringLiteral("SELECT IMP_ID FROM {IMPORTLEGS} WHERE IMP_EXCHANGE = 'NSE' AND IMP_DATE = ? ORDER BY IMP_ID"),
                             {kDay});
         q.next();)
        ids << q.integer(0);
    bench::StoredRows outcomes{QStringLiteral("IMPORTPRICING"), QString(),
                               {QStringLiteral("IMP_EXCHANGE"), QStringLiteral("IMP_DATE"), QStringLiteral("ROW_ID"),
                                QStringLiteral("BROKROUND"), QStringLiteral("BROKTYPE"), QStringLiteral("BROKRECAL"),
                                QStringLiteral("TRN_BROK"), QStringLiteral("NETPRICE")},
                               {}, {}};
    for (auto q = priced.query(QStringLiteral("SELECT TRN_SLNO, BROKROUND, BROKTYPE, BROKRECAL, TRN_BROK, NETPRICE FROM {CUTRNMAST} "
                                              "WHERE TRADE_DATE = ? AND EXCHANGE = 'NSE' AND CLIENTCODE <> 'BRK01' ORDER BY TRN_SLNO"),
                               {kDay});
         q.next() && outcomes.rowCount() < ids.size();) {
        outcomes.addText(QStringLiteral("NSE"));
        outcomes.add(kDay);
        outcomes.add(ids.at(outcomes.rowCount()));
        for (int i = 1; i < 6; ++i)
            bench::addStoredValue(outcomes, q.value(i), schema::column(QStringLiteral("IMPORTPRICING"), outcomes.columns.at(i + 2)).type);
    }
    if (outcomes.rowCount() == 0)
        qFatal("the priced import booked no client rows");
    QElapsedTimer t;
    t.start();
    db::Transaction tx(legs);
    {
        db::RowReader rows(legs,
                           QStringLiteral("SELECT IMP_ID, CLIENTCODE, EXCHANGE, SYMBOL, INSTRUMENT_TYPE, TRADEPRICE, STRIKEPRICE, "
                                          "TRN_QTY, UNIT, MULTIPLIER, TRADESTATUS, REVERSECODE FROM {IMPORTLEGS} "
                                          "WHERE IMP_EXCHANGE = 'NSE' AND IMP_DATE = ?"),
                           {kDay});
        while (rows.next())
            benchmark::DoNotOptimize(bench::receiveRow(rows));
    }
    const double read = bench::msSince(t) / 1000.0;
    bench::writeStoredRows(legs, outcomes, QString(), db::BulkLoad::Mode::Grouped);
    tx.commit();
    const double all = bench::msSince(t) / 1000.0;
    std::printf("pricing floor: the legs' pricing inputs read %.3f s, %lld outcomes written %.3f s\n", read,
                qint64(outcomes.rowCount()), all - read);
    return all;
}

// The process's CPU time so far (every thread's) and the bytes it has had
// written to disk: beside a run's wall time they tell a run that waited (for
// the disk, or for anything else) from one that worked longer.
struct Spent {
    double cpu = 0;
    qint64 written = 0;
    static Spent now()
    {
        Spent s;
        rusage u{};
        if (getrusage(RUSAGE_SELF, &u) == 0)
            s.cpu = double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
        QFile io(QStringLiteral("/proc/self/io"));
        if (io.open(QIODevice::ReadOnly))
            for (const QByteArray &line : io.readAll().split('\n'))
                if (line.startsWith("write_bytes:"))
                    s.written = line.mid(12).trimmed().toLongLong();
        return s;
    }
};

// With KOVRA_BENCH_TRACE on SQLite, the time each statement of the import
// took (from its first step to its reset, so a statement read beside
// another's work holds that work's time too), summed by its text.
class StatementTimes {
public:
    explicit StatementTimes(db::Database &db) : m_handle(onPostgres() ? nullptr : db::sqliteHandle(db))
    {
        if (m_handle)
            sqlite3_trace_v2(m_handle, SQLITE_TRACE_PROFILE, &StatementTimes::took, this);
    }
    ~StatementTimes()
    {
        if (m_handle)
            sqlite3_trace_v2(m_handle, 0, nullptr, nullptr);
    }
    StatementTimes(const StatementTimes &) = delete;
    StatementTimes &operator=(const StatementTimes &) = delete;
    // Those that took a twentieth of `seconds` or more, longest first.
    void print(double seconds) const
    {
        QList<QPair<double, QByteArray>> longest;
        for (auto it = m_spent.cbegin(); it != m_spent.cend(); ++it)
            if (it->first >= seconds * 1000 / 20)
                longest.append({it->first, it.key()});
        std::sort(longest.begin(), longest.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
        for (const auto &[ms, sql] : longest)
            fprintf(stderr, "    %9.1f ms in %lld runs: %.160s\n", ms, m_spent.value(sql).second, sql.constData());
    }

private:
    static int took(unsigned, void *self, void *statement, void *nanoseconds)
    {
        auto &spent = static_cast<StatementTimes *>(self)->m_spent[QByteArray(sqlite3_sql(static_cast<sqlite3_stmt *>(statement)))];
        spent.first += double(*static_cast<sqlite3_int64 *>(nanoseconds)) / 1e6;
        ++spent.second;
        return 0;
    }
    sqlite3 *m_handle;
    QHash<QByteArray, QPair<double, qint64>> m_spent; // milliseconds and runs of each statement
};

// The import asked as its window asks it: the first pass, the question
// (answered at once, as soon as it is asked) and the second pass, which
// books. `question` takes when the question was asked, in seconds.
struct Asked {
    double question = 0;
};

// The import's time in seconds; `read`, when given, takes the time its reader
// spent loading the file into the day's legs (until the validation starts).
// With `asked`, the import is asked (see Asked), else run unattended.
double import(db::Database &db, const QString &file, bool transfer, bool brokerage = false, double *read = nullptr,
              Asked *asked = nullptr)
{
    db.exec(QStringLiteral("UPDATE {CUPARA} SET TRFMAIN = ?"), {transfer ? QStringLiteral("Y") : QStringLiteral("N")});
    const tradeimport::FileType type = clearingFile() ? tradeimport::FileType::Tr01
                                       : adminNotis()  ? tradeimport::FileType::AdminNotis
                                                       : tradeimport::FileType::FtpFile;
    tradeimport::ImportRequest r = bench::importRequest(QStringLiteral("NSE"), kDay, type, file);
    r.calculateBrokerage = brokerage;
    r.quiet = !asked;
    const Spent before = Spent::now();
    QElapsedTimer t;
    t.start();
    tradeimport::ImportRun run(db, {});
    run.setRecalculation([](db::Database &, const tradeimport::ImportRequest &) {});
    const bool trace = qEnvironmentVariableIsSet("KOVRA_BENCH_TRACE");
    std::optional<StatementTimes> statements;
    if (trace)
        statements.emplace(db);
    QList<QPair<QString, double>> steps; // each step's caption and when it started
    run.setProgress([&t, &steps, trace, read](const QString &caption, qint64, qint64) {
        if (!steps.isEmpty() && caption == steps.last().first)
            return;
        // Where the time goes: each step's caption as it starts.
        if (trace)
            fprintf(stderr, "%8.3f s  %s\n", bench::msSince(t) / 1000.0, qPrintable(caption));
        if (read && *read == 0 && caption == QLatin1String("Opening New Contracts"))
            *read = bench::msSince(t) / 1000.0;
        steps.append({caption, bench::msSince(t) / 1000.0});
    });
    const tradeimport::ImportOutcome out = run.run(r, [&](const tradeimport::ImportOutcome &) {
        asked->question = bench::msSince(t) / 1000.0;
        steps.append({QStringLiteral("(the question)"), asked->question});
        return true;
    });
    const double s = bench::msSince(t) / 1000.0;
    const Spent after = Spent::now();
    if (statements)
        statements->print(s);
    // The steps that took a tenth of the run or more, so that a slow round
    // says where it waited.
    QStringList longest;
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const double took = (i + 1 < steps.size() ? steps[i + 1].second : s) - steps[i].second;
        if (took >= s / 10)
            longest << QStringLiteral("%1 %2 s").arg(steps[i].first).arg(took, 0, 'f', 3);
    }
    std::printf("  import%s%s%s %.3f s (CPU %.3f s, %.0f MB written to disk); its longest steps: %s\n", asked ? " asked" : "",
                transfer ? " with transfer" : " validated", brokerage ? " and brokerage" : "", s, after.cpu - before.cpu,
                double(after.written - before.written) / 1e6, qPrintable(longest.join(QStringLiteral(", "))));
    if (!out.ok())
        qFatal("the import failed: %s", qPrintable(out.message));
    return s;
}

// The full imports' rounds beside their floors (bench::rounds()), and the
// validation's beside the raw load.
struct ImportRounds {
    bench::Rounds transfer, brokerage, validated, asked;
};

// One round: every import on a fresh company and each floor after them; the
// figures that only explain (the bare writes on other layouts, the marking)
// in the first round alone.
void importRound(benchmark::State &state, const QString &file, int trades, bool detail, ImportRounds &rounds);

void BM_TradeImport(benchmark::State &state)
{
    QTemporaryDir dir;
    const int trades = tradeCount();
    const QString file = generate(dir.path(), trades);
    ImportRounds rounds;
    for (auto _ : state)
        for (int round = 0; round < bench::rounds(); ++round) {
            importRound(state, file, trades, round == 0, rounds);
            std::printf("round %d: with transfer %.3f s / floor %.3f s = %.2f; with brokerage %.3f s / floor %.3f s = %.2f; "
                        "asked %.3f s / floor %.3f s = %.2f\n",
                        round + 1, rounds.transfer.step.back() / 1000, rounds.transfer.floor.back() / 1000,
                        rounds.transfer.ratios().back(), rounds.brokerage.step.back() / 1000, rounds.brokerage.floor.back() / 1000,
                        rounds.brokerage.ratios().back(), rounds.asked.step.back() / 1000, rounds.asked.floor.back() / 1000,
                        rounds.asked.ratios().back());
            std::fflush(stdout);
        }
    const db::Engine engine = onPostgres() ? db::Engine::Postgres : db::Engine::Sqlite;
    bench::step(engine, "trade import with transfer / its floor", rounds.transfer);
    bench::step(engine, "trade import with brokerage / its floor", rounds.brokerage);
    bench::step(engine, "trade import validated / the raw bulk load", rounds.validated);
    bench::step(engine, "trade import asked, its question answered at once / its floor", rounds.asked);
}

void importRound(benchmark::State &state, const QString &file, int trades, bool detail, ImportRounds &rounds)
{
    // The import as an operator runs it, on a company of its own (made and
    // let go first: the day's other companies stand beside one another).
    double askedOpening = 0;
    Asked asked;
    double askedImport = 0;
    {
        QElapsedTimer opened;
        opened.start();
        Company c;
        askedOpening = bench::msSince(opened) / 1000.0;
        askedImport = import(*c.db, file, true, false, nullptr, &asked);
    }
    {
        Company load;
        Company validate;
        Company full;
        Company priced;
        const double raw = rawLoad(*load.db, file);
        double read = 0;
        const double validated = import(*validate.db, file, false, false, &read);
        const double imported = import(*full.db, file, true);
        const double withBrokerage = import(*priced.db, file, true, true);
        const ReaderFloor readerLeast = readerFloor(*validate.db, file);
        // Each set of bare writes on the trade table as the day found it.
        auto takeOut = [&validate] {
            db::Transaction tx(*validate.db);
            validate.db->exec(QStringLiteral("DELETE FROM {CUTRNMAST} WHERE TRADE_DATE = ?"), {kDay});
            validate.db->exec(QStringLiteral("DELETE FROM {IMPORTPRICING}"));
            tx.commit();
            if (onPostgres())
                validate.db->exec(QStringLiteral("VACUUM ANALYZE {CUTRNMAST}"));
        };
        const double bareMasters = bench::bareWrites(*validate.db, kDay, true);
        takeOut();
        double pricingLeast = 0, barePriced = 0;
        {
            // the outcomes in the session's work table, as the run keeps them
            tradeimport::PricingStage stage(*validate.db, true);
            pricingLeast = pricingFloor(*validate.db, *priced.db);
            barePriced = bench::bareWrites(*validate.db, kDay, true, true);
        }
        rounds.transfer.add(1000 * imported, 1000 * (readerLeast.all() + bareMasters));
        rounds.brokerage.add(1000 * withBrokerage, 1000 * (readerLeast.all() + pricingLeast + barePriced));
        rounds.validated.add(1000 * validated, 1000 * raw);
        // The asked import reads and validates the day twice: no question is
        // asked while a transaction is open, so the pass that books after the
        // answer reads the file again. Its least: the question's (the reader's
        // floor: the file read and its legs written, for the checks against
        // the masters and the day) and the booking's (the import with
        // transfer's floor).
        const double questionLeast = readerLeast.all();
        const double floorAsked = questionLeast + readerLeast.all() + bareMasters;
        rounds.asked.add(1000 * askedImport, 1000 * floorAsked);
        std::printf("import asked %.3f s (its company made in %.3f s): the question after %.3f s (its least %.3f s), the booking "
                    "%.3f s (its least %.3f s); / its floor %.3f s = %.2f; / the import with transfer's floor %.2f\n",
                    askedImport, askedOpening, asked.question, questionLeast, askedImport - asked.question,
                    readerLeast.all() + bareMasters, floorAsked, askedImport / floorAsked,
                    askedImport / (readerLeast.all() + bareMasters));
        if (!detail) {
            std::printf("import with transfer %.3f s (reader %.3f s), with brokerage %.3f s; reader floor %.3f s, bare writes %.3f s, "
                        "pricing floor %.3f s, bare writes priced %.3f s\n",
                        imported, read, withBrokerage, readerLeast.all(), bareMasters, pricingLeast, barePriced);
            return;
        }
        const auto [marking, aggregate] = markingAndAggregate(*priced.db);
        takeOut();
        const double bare = bench::bareWrites(*validate.db, kDay);
        const double fresh = freshDayWrites(*validate.db);
        const double bareOld = bareWritesWithEarlierIndexes(*validate.db);
        state.counters["trades"] = trades;
        state.counters["raw_load_s"] = raw;
        state.counters["validate_s"] = validated;
        state.counters["full_import_s"] = imported;
        state.counters["raw_per_s"] = trades / raw;
        state.counters["validate_per_s"] = trades / validated;
        state.counters["full_per_s"] = trades / imported;
        state.counters["validate_ratio"] = validated / raw;
        state.counters["full_ratio"] = imported / raw;
        state.counters["brokerage_s"] = withBrokerage;
        state.counters["brokerage_ratio"] = withBrokerage / raw;
        state.counters["marking_s"] = marking;
        state.counters["aggregate_s"] = aggregate;
        state.counters["marking_ratio"] = marking / qMax(0.001, aggregate);
        state.counters["reader_s"] = read;
        state.counters["reader_per_s"] = trades / read;
        state.counters["reader_ratio"] = read / raw;
        state.counters["bare_writes_s"] = bare;
        state.counters["floor_ratio"] = (raw + bare) / raw;
        state.counters["fresh_day_s"] = fresh;
        state.counters["floor_fresh_day_ratio"] = (raw + fresh) / raw;
        state.counters["bare_writes_earlier_s"] = bareOld;
        state.counters["floor_earlier_ratio"] = (raw + bareOld) / raw;
        std::printf("%s, %d lines: the %s reader loads %.0f lines/s (%.3f s); the engine's raw bulk load of the "
                    "same file %.0f lines/s (%.3f s); ratio %.2fx\n",
                    onPostgres() ? "PostgreSQL" : "SQLite", trades,
                    clearingFile() ? "bulk TR01" : adminNotis() ? "Admin NOTIS" : "speedy NSE", trades / read, read, trades / raw, raw, read / raw);
        std::printf("import / raw load: validate %.2fx (%.3f s), with transfer %.2fx (%.3f s), with brokerage %.2fx (%.3f s); "
                    "goal %s; floor of the best write path (raw load + each leg and both trade rows written once into "
                    "fresh day tables, indexes built after) %.2fx (%.3f s)\n",
                    validated / raw, validated, imported / raw, imported, withBrokerage / raw, withBrokerage,
                    onPostgres() ? "5x" : "4x", (raw + fresh) / raw, raw + fresh);
        std::printf("marking the imported day posted (one UPDATE, committed, on the table as the import left it) %.3f s = "
                    "%.2fx one aggregate SELECT of it (%.3f s)\n",
                    marking, marking / qMax(0.001, aggregate), aggregate);
        // The least a full import on the declared tables can take: the raw
        // load itself (its legs loaded marked at no extra cost) and the bare
        // writes after it.
        std::printf("bare writes after the load (each leg and its contra row copied into the trade table): "
                    "%.3f s = %.2fx the raw load; floor of a full import (raw load + bare writes) %.2fx\n",
                    bare, bare / raw, (raw + bare) / raw);
        std::printf("  with the trade table's declared indexes and storage; with the earlier ones (unique serial, two wide "
                    "day indexes, pages packed full) %.3f s, floor %.2fx\n",
                    bareOld, (raw + bareOld) / raw);
        // The reader's floor in place of the raw load: the legs as it must
        // store them, typed, in the declared table.
        const double floorFull = readerLeast.all() + bareMasters;
        const double floorPriced = readerLeast.all() + pricingLeast + barePriced;
        state.counters["reader_floor_s"] = readerLeast.all();
        state.counters["floor_full_s"] = floorFull;
        state.counters["full_floor_ratio"] = imported / floorFull;
        state.counters["brokerage_floor_ratio"] = withBrokerage / floorPriced;
        // The legs as stored hold the validation's values too: the floor
        // stands beside the import validated, not its reader alone.
        std::printf("reader floor (every line read and split %.3f s; the day's %d columns of legs written typed into a twin of "
                    "the legs table, its serial and index, committed %.3f s; %s) %.3f s: the import validated / that %.2f\n",
                    readerLeast.split, readerLeast.columns, readerLeast.legs,
                    readerLeast.overlapped ? "the server takes the rows as the program reads: the longer" : "one after the other",
                    readerLeast.all(), validated / readerLeast.all());
        std::printf("import with transfer / its floor (reader floor + bare writes taking the masters' values %.3f s = %.3f s) %.2f; "
                    "with brokerage / its floor (reader floor + pricing floor %.3f s + the bare writes taking the outcomes too "
                    "%.3f s = %.3f s) %.2f; goal 1.25\n",
                    bareMasters, floorFull, imported / floorFull, pricingLeast, barePriced, floorPriced, withBrokerage / floorPriced);
        std::fflush(stdout);
    }
}


// ---------------------------------------------------------------------------
// Day partitions on PostgreSQL, beside today's tables, on the same rows: the
// trade and leg tables as declared (one table each) and twins of them
// partitioned by their day column, each holding the same year of earlier
// days (a partition a working day). The day's legs, as the reader left them,
// are loaded once more through the bulk-load service into each layout, and
// both trade rows of each leg written after them:
// - as declared: the legs by COPY into the leg table, the trade rows by
//   INSERT ... SELECT into the trade table, every index kept up row by row;
// - partitioned: the legs by COPY into a fresh table of the day, the trade
//   rows by INSERT ... SELECT into another, each created with its day's CHECK,
//   every index built after, then both attached (the CHECK spares the scan).
// Then reads through each layout that span days (a client's trades of the
// year, the day before a bill's brought-forward rows, a month's report, rows
// by serial), and a day's read through the partitioned parent, whose plan
// must use the index the day's partition brought with it.

constexpr int kHistoryDays = 249;

QList<QDate> earlierWorkingDays()
{
    QList<QDate> days;
    for (QDate d = kDay.addDays(-1); days.size() < kHistoryDays; d = d.addDays(-1))
        if (d.dayOfWeek() < 6)
            days << d;
    return days;
}

QString dateLiteral(const QDate &d) { return QStringLiteral("DATE '%1'").arg(d.toString(Qt::ISODate)); }

// Every leg of the day, as text, one row a line: the values parted by \x01,
// a null as \x02.
struct HeldLegs {
    QStringList columns;
    QByteArray values;
    std::vector<qsizetype> rowStart;
};

HeldLegs holdLegs(db::Database &db)
{
    HeldLegs held;
    for (const db::Column &c : schema::importLegsTable().columns)
        if (c.type != db::ColumnType::Serial)
            held.columns << c.name;
    db::RowReader r(db, QStringLiteral("SELECT %1 FROM {IMPORTLEGS} WHERE IMP_DATE = ? ORDER BY IMP_ID").arg(held.columns.join(QStringLiteral(", "))),
                    {kDay});
    while (r.next()) {
        held.rowStart.push_back(held.values.size());
        for (int i = 0; i < held.columns.size(); ++i) {
            if (i)
                held.values += '\x01';
            if (r.isNull(i))
                held.values += '\x02';
            else
                held.values += r.text(i);
        }
    }
    held.rowStart.push_back(held.values.size() + 1);
    return held;
}

void loadHeldLegs(db::Database &db, const QString &table, const HeldLegs &held)
{
    db::BulkLoad load(db, table, held.columns);
    for (size_t row = 0; row + 1 < held.rowStart.size(); ++row) {
        load.beginRow(qint64(row) + 1);
        const QByteArrayView line(held.values.constData() + held.rowStart[row], held.rowStart[row + 1] - held.rowStart[row] - 1);
        qsizetype from = 0;
        while (from <= line.size()) {
            qsizetype to = line.indexOf('\x01', from);
            if (to < 0)
                to = line.size();
            const QByteArrayView v = line.sliced(from, to - from);
            if (v.size() == 1 && v[0] == '\x02')
                load.null();
            else
                load.text(v);
            from = to + 1;
        }
    }
    load.finish();
}

// The columns of a trade row written from its leg: the client's row and the
// broker's contra row; `day` and `serialShift` stand in for the leg's day and
// serial where given (the earlier days made from the day's legs).
std::pair<QString, QString> tradeRowsFromLegs(const QString &day = QString(), const QString &serialShift = QString())
{
    const QString slno = QStringLiteral("IMP_ID") + serialShift;
    bench::RowValues changed = {{QStringLiteral("TRN_SLNO"), {slno, slno + QStringLiteral(" + 100000000")}}};
    if (!day.isEmpty()) {
        changed[QStringLiteral("TRADE_DATE")] = {day, day};
        // a few position rows a day, as a year of bill runs leaves them
        const QString status = QStringLiteral("CASE MOD(IMP_ID, 50) WHEN 0 THEN 'BF' WHEN 1 THEN 'CF' ELSE TRADESTATUS END");
        changed[QStringLiteral("TRADESTATUS")] = {status, status};
    }
    return bench::tradeRowValues(QString(), changed);
}

// The trade table's and the leg table's indexes, on the partitioned parent or on a day's table.
QStringList tradeIndexes(const QString &schema, const QString &table, const QString &prefix)
{
    return {QStringLiteral("CREATE INDEX %1_DAY_IDX ON %2.%3 (TRADE_DATE, EXCHANGE, CLIENTCODE)").arg(prefix, schema, table),
            QStringLiteral("CREATE INDEX %1_POSROWS_IDX ON %2.%3 (TRADESTATUS, EXCHANGE, TRADE_DATE) WHERE %4")
                .arg(prefix, schema, table, schema::positionRowsSql()),
            QStringLiteral("CREATE INDEX %1_SLNO_IDX ON %2.%3 (TRN_SLNO)").arg(prefix, schema, table)};
}
QStringList legIndexes(const QString &schema, const QString &table, const QString &prefix)
{
    return {QStringLiteral("ALTER TABLE %2.%3 ADD CONSTRAINT %1_PK PRIMARY KEY (IMP_DATE, IMP_ID)").arg(prefix, schema, table),
            QStringLiteral("CREATE INDEX %1_IDX ON %2.%3 (IMP_EXCHANGE, IMP_DATE, TRADENO, ORDERNO)").arg(prefix, schema, table)};
}

QString partitionName(const char *parent, const QDate &d)
{
    return QStringLiteral("%1_%2").arg(QString::fromLatin1(parent), d.toString(QStringLiteral("yyyyMMdd")));
}

// The year before the day, in both layouts: each earlier working day's legs
// and trade rows made from a share of the day's legs.
void buildYear(db::Database &db)
{
    const QString s = db.schemaOf(db.owner());
    const QList<QDate> days = earlierWorkingDays();
    QStringList values;
    for (int k = 0; k < days.size(); ++k)
        values << QStringLiteral("(%1, %2)").arg(k + 1).arg(dateLiteral(days[k]));
    const QString dayList = QStringLiteral("(VALUES %1) AS D(K, DAY)").arg(values.join(QStringLiteral(", ")));
    // half the day's legs, leg i to the earlier day i mod the days: a year of smaller days
    const QString shift = QStringLiteral(" + D.K * CAST(1000000000 AS BIGINT)");
    const auto [own, contra] = tradeRowsFromLegs(QStringLiteral("D.DAY"), shift);
    const QString source = QStringLiteral(" FROM {IMPORTLEGS} JOIN %1 ON MOD(IMP_ID, %2) = D.K - 1 WHERE IMP_DATE = %3 AND MOD(IMP_ID, 2) = 0")
                               .arg(dayList)
                               .arg(days.size())
                               .arg(dateLiteral(kDay));
    db::Transaction tx(db);
    const QString columns = bench::tradeColumnList();
    db.exec(QStringLiteral("INSERT INTO {CUTRNMAST} (%1) SELECT %2").arg(columns, own) + source);
    db.exec(QStringLiteral("INSERT INTO {CUTRNMAST} (%1) SELECT %2").arg(columns, contra) + source);
    // the earlier days' legs
    QStringList legOwn;
    for (const db::Column &c : schema::tradeColumns())
        legOwn << (c.name == QLatin1String("TRADE_DATE") ? QStringLiteral("D.DAY") : c.name);
    db.exec(QStringLiteral("INSERT INTO {IMPORTLEGS} (IMP_EXCHANGE, IMP_DATE, %1) SELECT IMP_EXCHANGE, D.DAY, %2")
                .arg(columns, legOwn.join(QStringLiteral(", ")))
            + source);
    // the partitioned twins, a partition an earlier day, the same indexes
    db.exec(QStringLiteral("CREATE TABLE %1.PTRADES (LIKE %1.CUTRNMAST INCLUDING DEFAULTS) PARTITION BY RANGE (TRADE_DATE)").arg(s));
    db.exec(QStringLiteral("CREATE SEQUENCE %1.PLEGS_SEQ START 1000000000").arg(s));
    db.exec(QStringLiteral("CREATE TABLE %1.PLEGS (LIKE %1.IMPORTLEGS INCLUDING DEFAULTS) PARTITION BY RANGE (IMP_DATE)").arg(s));
    db.exec(QStringLiteral("ALTER TABLE %1.PLEGS ALTER COLUMN IMP_ID SET DEFAULT nextval('%1.PLEGS_SEQ')").arg(s));
    for (const QDate &d : days) {
        const QString range = QStringLiteral("FOR VALUES FROM (%1) TO (%2)").arg(dateLiteral(d), dateLiteral(d.addDays(1)));
        db.exec(QStringLiteral("CREATE TABLE %1.%2 PARTITION OF %1.PTRADES %3 WITH (fillfactor = 50)").arg(s, partitionName("PTRADES", d), range));
        db.exec(QStringLiteral("CREATE TABLE %1.%2 PARTITION OF %1.PLEGS %3").arg(s, partitionName("PLEGS", d), range));
    }
    for (const QString &ddl : tradeIndexes(s, QStringLiteral("PTRADES"), QStringLiteral("PTRADES")) + legIndexes(s, QStringLiteral("PLEGS"), QStringLiteral("PLEGS")))
        db.exec(ddl);
    db.exec(QStringLiteral("INSERT INTO %1.PTRADES SELECT * FROM %1.CUTRNMAST").arg(s));
    db.exec(QStringLiteral("INSERT INTO %1.PLEGS SELECT * FROM %1.IMPORTLEGS WHERE IMP_DATE <> %2").arg(s, dateLiteral(kDay)));
    // the day's legs leave the declared table: both layouts load them anew
    db.exec(QStringLiteral("DELETE FROM {IMPORTLEGS} WHERE IMP_DATE = ?"), {kDay});
    tx.commit();
    for (const char *t : {"CUTRNMAST", "IMPORTLEGS", "PTRADES", "PLEGS"})
        db.exec(QStringLiteral("VACUUM ANALYZE %1.%2").arg(s, QString::fromLatin1(t)));
}

struct WriteTimes {
    double legs = 0, tradeRows = 0, indexes = 0, attach = 0, commit = 0;
    double all() const { return legs + tradeRows + indexes + attach + commit; }
};

// Today's path: the day's legs and trade rows into the declared tables.
WriteTimes declaredDayWrites(db::Database &db, const HeldLegs &held)
{
    WriteTimes w;
    const auto [own, contra] = tradeRowsFromLegs();
    const QString columns = bench::tradeColumnList();
    QElapsedTimer t;
    t.start();
    db::Transaction tx(db);
    loadHeldLegs(db, QStringLiteral("IMPORTLEGS"), held);
    w.legs = t.restart() / 1000.0;
    const QString waiting = QStringLiteral(" FROM {IMPORTLEGS} WHERE IMP_EXCHANGE = 'NSE' AND IMP_DATE = ?");
    db.exec(QStringLiteral("INSERT INTO {CUTRNMAST} (%1) SELECT %2").arg(columns, own) + waiting, {kDay});
    db.exec(QStringLiteral("INSERT INTO {CUTRNMAST} (%1) SELECT %2").arg(columns, contra) + waiting, {kDay});
    w.tradeRows = t.restart() / 1000.0;
    tx.commit();
    w.commit = t.restart() / 1000.0;
    return w;
}

// A day's first import into fresh partitions: tables of the day with its
// CHECK, rows, indexes, attached.
WriteTimes partitionedDayWrites(db::Database &db, const HeldLegs &held)
{
    WriteTimes w;
    const QString s = db.schemaOf(db.owner());
    const QString legs = partitionName("PLEGS", kDay);
    const QString trades = partitionName("PTRADES", kDay);
    const auto [own, contra] = tradeRowsFromLegs();
    const QString columns = bench::tradeColumnList();
    const QString from = dateLiteral(kDay), to = dateLiteral(kDay.addDays(1));
    QElapsedTimer t;
    t.start();
    db::Transaction tx(db);
    db.exec(QStringLiteral("CREATE TABLE %1.%2 (LIKE %1.PLEGS INCLUDING DEFAULTS, CONSTRAINT %2_DAY CHECK (IMP_DATE IS NOT NULL "
                           "AND IMP_DATE >= %3 AND IMP_DATE < %4))")
                .arg(s, legs, from, to));
    db.exec(QStringLiteral("CREATE TABLE %1.%2 (LIKE %1.PTRADES INCLUDING DEFAULTS, CONSTRAINT %2_DAY CHECK (TRADE_DATE IS NOT NULL "
                           "AND TRADE_DATE >= %3 AND TRADE_DATE < %4)) WITH (fillfactor = 50)")
                .arg(s, trades, from, to));
    loadHeldLegs(db, legs, held);
    w.legs = t.restart() / 1000.0;
    const QString waiting = QStringLiteral(" FROM %1.%2 WHERE IMP_EXCHANGE = 'NSE' AND IMP_DATE = ?").arg(s, legs);
    db.exec(QStringLiteral("INSERT INTO %1.%2 (%3) SELECT %4").arg(s, trades, columns, own) + waiting, {kDay});
    db.exec(QStringLiteral("INSERT INTO %1.%2 (%3) SELECT %4").arg(s, trades, columns, contra) + waiting, {kDay});
    w.tradeRows = t.restart() / 1000.0;
    for (const QString &ddl : tradeIndexes(s, trades, trades) + legIndexes(s, legs, legs))
        db.exec(ddl);
    w.indexes = t.restart() / 1000.0;
    const QString range = QStringLiteral("FOR VALUES FROM (%1) TO (%2)").arg(from, to);
    db.exec(QStringLiteral("ALTER TABLE %1.PLEGS ATTACH PARTITION %1.%2 %3").arg(s, legs, range));
    db.exec(QStringLiteral("ALTER TABLE %1.PTRADES ATTACH PARTITION %1.%2 %3").arg(s, trades, range));
    db.exec(QStringLiteral("ALTER TABLE %1.%2 DROP CONSTRAINT %2_DAY").arg(s, legs));
    db.exec(QStringLiteral("ALTER TABLE %1.%2 DROP CONSTRAINT %2_DAY").arg(s, trades));
    w.attach = t.restart() / 1000.0;
    tx.commit();
    w.commit = t.restart() / 1000.0;
    return w;
}

// The reads that span days, each as its run makes it, through a layout's trade table.
struct SpanRead {
    const char *what;
    QString sql;  // %1: the trade table
    QVariantList binds;
    int times;    // repeated: the short reads are timed over many calls
};

QList<SpanRead> spanReads()
{
    const QDate yearFrom(2026, 4, 1);
    QList<SpanRead> reads = {
        {"the day's totals by client (one day)",
         QStringLiteral("SELECT CLIENTCODE, SUM(ABS(TRN_QTY) * TRADEPRICE * MULTIPLIER), SUM(TRN_BROK), COUNT(*) FROM %1 "
                        "WHERE TRADE_DATE = ? AND EXCHANGE = 'NSE' GROUP BY CLIENTCODE"),
         {kDay}, 1},
        {"a client's trades of the year, day by day",
         QStringLiteral("SELECT TRADE_DATE, SUM(TRN_QTY * TRADEPRICE * MULTIPLIER), COUNT(*) FROM %1 WHERE TRADE_DATE BETWEEN ? AND ? "
                        "AND EXCHANGE = 'NSE' AND CLIENTCODE = ? GROUP BY TRADE_DATE ORDER BY TRADE_DATE"),
         {yearFrom, kDay, QStringLiteral("C00042")}, 20},
        {"the last traded day before the bill (brought-forward rows' day)",
         QStringLiteral("SELECT MAX(TRADE_DATE) FROM %1 WHERE EXCHANGE = ? AND TRADE_DATE < ?"), {QStringLiteral("NSE"), kDay}, 20},
        {"the latest day of the year (proposed date)",
         QStringLiteral("SELECT MAX(TRADE_DATE) FROM %1 WHERE TRADE_DATE >= ? AND TRADE_DATE <= ?"), {yearFrom, QDate(2027, 3, 31)}, 20},
        {"a day's brought-forward rows by client and contract",
         QStringLiteral("SELECT EXCHANGE, CLIENTCODE, SECURITYNAME, SUM(TRN_QTY) FROM %1 WHERE TRADE_DATE = ? AND TRADESTATUS = 'BF' "
                        "GROUP BY EXCHANGE, CLIENTCODE, SECURITYNAME"),
         {kDay.addDays(-1)}, 5},
        {"a month's totals by client (a report over a range)",
         QStringLiteral("SELECT CLIENTCODE, SUM(ABS(TRN_QTY) * TRADEPRICE * MULTIPLIER), COUNT(*) FROM %1 WHERE TRADE_DATE BETWEEN ? AND ? "
                        "AND EXCHANGE = 'NSE' GROUP BY CLIENTCODE"),
         {kDay.addDays(-30), kDay.addDays(-1)}, 1},
        {"position rows of the year (carry-forward, by status)",
         QStringLiteral("SELECT CLIENTCODE, SECURITYNAME, SUM(TRN_QTY) FROM %1 WHERE TRADESTATUS IN ('BF', 'CF') AND EXCHANGE = 'NSE' "
                        "AND TRADE_DATE BETWEEN ? AND ? GROUP BY CLIENTCODE, SECURITYNAME"),
         {yearFrom, kDay}, 1},
        {"rows by serial, no day given (trade editing, closing out)",
         QStringLiteral("SELECT TRN_SLNO, TRADE_DATE, TRN_QTY FROM %1 WHERE TRN_SLNO IN (?, ?, ?, ?, ?)"),
         {Q_INT64_C(5) + 3000000000, Q_INT64_C(17) + 100000000, Q_INT64_C(105), Q_INT64_C(250) + 7000000000, Q_INT64_C(999)}, 20},
    };
    return reads;
}

double timeRead(db::Database &db, const SpanRead &r, const QString &table)
{
    double best = 1e9;
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < r.times; ++i)
            for (auto q = db.query(r.sql.arg(table), r.binds); q.next();) {
            }
        best = qMin(best, bench::msSince(t) / 1000.0 / r.times);
    }
    return best;
}

void BM_DayPartitions(benchmark::State &state)
{
    if (!onPostgres()) {
        bench::skip(state, "day partitions are PostgreSQL's");
        return;
    }
    QTemporaryDir dir;
    const int trades = tradeCount();
    const QString file = generate(dir.path(), trades);
    for (auto _ : state) {
        state.PauseTiming();
        Company c;
        import(*c.db, file, false);
        const HeldLegs held = holdLegs(*c.db);
        buildYear(*c.db);
        state.ResumeTiming();
        db::Database &db = *c.db;
        const QString s = db.schemaOf(db.owner());
        const WriteTimes declared = declaredDayWrites(db, held);
        const WriteTimes partitioned = partitionedDayWrites(db, held);
        for (const char *t : {"CUTRNMAST", "PTRADES"})
            db.exec(QStringLiteral("VACUUM ANALYZE %1.%2").arg(s, QString::fromLatin1(t)));
        const qint64 declaredRows = db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1.CUTRNMAST").arg(s)).toLongLong();
        const qint64 partitionedRows = db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1.PTRADES").arg(s)).toLongLong();
        if (declaredRows != partitionedRows)
            qFatal("the layouts hold %lld and %lld trade rows", declaredRows, partitionedRows);
        std::printf("PostgreSQL, %d legs of the day, %d earlier days (%lld trade rows in all):\n", int(held.rowStart.size() - 1),
                    kHistoryDays, declaredRows);
        std::printf("  as declared: legs %.3f s, trade rows %.3f s, commit %.3f s = %.3f s\n", declared.legs, declared.tradeRows,
                    declared.commit, declared.all());
        std::printf("  fresh day partitions: legs %.3f s, trade rows %.3f s, indexes after %.3f s, attach %.3f s, commit %.3f s "
                    "= %.3f s (%.2f of the declared path)\n",
                    partitioned.legs, partitioned.tradeRows, partitioned.indexes, partitioned.attach, partitioned.commit,
                    partitioned.all(), partitioned.all() / declared.all());
        // A day's read through the parent: the plan names the day's partition
        // and an index it brought.
        QStringList plan;
        for (auto q = db.query(QStringLiteral("EXPLAIN SELECT * FROM %1.PTRADES WHERE TRADE_DATE = ? AND EXCHANGE = 'NSE' AND CLIENTCODE = ?")
                                   .arg(s),
                               {kDay, QStringLiteral("C00042")});
             q.next();)
            plan << q.value(0).toString().trimmed();
        const QString planText = plan.join(QStringLiteral(" | "));
        std::printf("  a client's day through the partitioned parent: %s\n", qPrintable(planText));
        if (!planText.contains(partitionName("PTRADES", kDay), Qt::CaseInsensitive) || !planText.contains(QLatin1String("Index")))
            qFatal("the day's read does not use its partition's index");
        for (const SpanRead &r : spanReads()) {
            const double a = timeRead(db, r, s + QStringLiteral(".CUTRNMAST"));
            const double b = timeRead(db, r, s + QStringLiteral(".PTRADES"));
            std::printf("  %-66s declared %9.4f s, partitioned %9.4f s (%.2fx)", r.what, a, b, b / qMax(1e-6, a));
            // where a partitioned read's time goes: planning (a partition at a
            // time) or running
            QStringList times;
            for (auto q = db.query(QStringLiteral("EXPLAIN (ANALYZE) ") + r.sql.arg(s + QStringLiteral(".PTRADES")), r.binds); q.next();) {
                const QString line = q.value(0).toString().trimmed();
                if (line.startsWith(QLatin1String("Planning Time")) || line.startsWith(QLatin1String("Execution Time")))
                    times << line;
            }
            std::printf("; %s\n", qPrintable(times.join(QStringLiteral(", "))));
        }
        state.counters["declared_s"] = declared.all();
        state.counters["partitioned_s"] = partitioned.all();
        state.counters["partitioned_ratio"] = partitioned.all() / declared.all();
        std::fflush(stdout);
    }
}

} // namespace

BENCHMARK(BM_TradeImport)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_DayPartitions)->Unit(benchmark::kSecond)->Iterations(1);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
