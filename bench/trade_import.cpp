// A day of NSE trades (1,000,000 by default; KOVRA_BENCH_TRADES sets another
// number) for 20,000 clients, imported through the speedy NSE reader into a
// fresh company: once with the validation only ("Direct Transfer to MAIN"
// off: load, contract values, client mapping), once in full (with the
// transfer of every trade and its contra row into the trade table), beside
// the engine's raw bulk load of the same file's fields into a plain table,
// in the same process (the reader's own load time too: the rate of the
// speedy reader beside the raw load); then once more in full with "Calculate Brokerage"
// ticked (every client's trades priced by a lot slab). SQLite by default; KOVRA_TEST_DB=postgres runs on the
// PostgreSQL server that the PG* variables name (scripts/with-postgres).
// KOVRA_BENCH_FORMAT=notis generates the same trades as the NSE terminals'
// Admin NOTIS file and imports it through its reader (the day's brokerage
// recalculation that follows that import is left out of the timing).
// KOVRA_BENCH_FORMAT=tr01 generates the trades as a clearing TR01 file, both
// member sides of each record the firm's clients (two legs a record), and
// imports it through the bulk TR01 reader.
#include "core/Decimal.h"
#include "db/Dialect.h"
#include "db/BulkLoad.h"
#include "db/Database.h"
#include "db/SchemaRunner.h"
#include "masters/ContractName.h"
#include "schema/Schema.h"
#include "schema/TradeTables.h"
#include "tradeimport/ImportRun.h"
#include "tradeimport/LineReader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <cstdio>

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
        const QString symbol = kSymbols[i % kSymbols.size()];
        const QDate expiry = kExpiries[(i / 7) % kExpiries.size()];
        // Ten in a thousand are the firm's own trades; the rest carry a client code.
        const QString client = i % 100 == 7 ? QStringLiteral("90871") : QStringLiteral("C%1").arg(i % kClients, 5, 10, QLatin1Char('0'));
        const QString time = QTime(9, 0).addSecs(i % 25000).toString(QStringLiteral("HH:mm:ss"));
        const QString layout = adminNotis()
            ? QStringLiteral("%1,11,FUTCUR,%2,%3,,XX,,,,,%4,,%5,%6,%7,,%8,90871,,,15 Dec 2026,15 Dec 2026 %9,%10,,15 Dec 2026 %9,%11\n")
            : QStringLiteral("%1,11,%2,FUTCUR,%3,0,XX,,,,%4,1,%5,%6,%7,2,%8,90871,OPEN,15 Dec 2026 %9,15 Dec 2026 %9,%10,,15 Dec 2026 %9,%11\n");
        buf += layout
                   .arg(i + 1)
                   .arg(symbol, QLocale::c().toString(expiry, QStringLiteral("dd MMM yyyy")))
                   .arg(1 + i % kTerminals)
                   .arg(i % 2 ? 1 : 2)
                   .arg(1 + i % 20)
                   .arg(QStringLiteral("83.%1").arg(1000 + i % 8999))
                   .arg(client, time)
                   .arg(Q_INT64_C(1000000000000000) + i)
                   .arg(i % 3 ? QStringLiteral("111122223333%1").arg(i % 10) : QString())
                   .toLatin1();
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
        for (const char *x : {"NSE", "BSE", "MCX", "USE"})
            db->exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, COMCMID, PROCODE, NSETRDID, TRFMAIN, DEF_STCODE) "
                                    "VALUES (?, 'BRK01', 'PRO01', '90871', 'Y', '27')"),
                     {QString::fromLatin1(x)});
        db->exec(QStringLiteral("INSERT INTO {USERFILE} (USERID) VALUES ('ADMIN')"));
        {
            db::BulkLoad clients(*db, QStringLiteral("CUPARTYMST"),
                                 {QStringLiteral("PAR_CODE"), QStringLiteral("PAR_NAME"), QStringLiteral("GSTSTATECODE")});
            for (int i = 0; i < kClients; ++i) {
                clients.beginRow(i);
                clients.text(QStringLiteral("C%1").arg(i, 5, 10, QLatin1Char('0')));
                clients.text(QStringLiteral("Client %1").arg(i));
                clients.text(QStringLiteral("27"));
            }
            for (const char *c : {"BRK01", "PRO01"}) {
                clients.beginRow(0);
                clients.text(QString::fromLatin1(c));
                clients.text(QString::fromLatin1(c));
                clients.null();
            }
            clients.finish();
        }
        for (const QString &s : kSymbols)
            for (const QDate &e : kExpiries)
                db->exec(QStringLiteral("INSERT INTO {CUCONTRACTS} (EXCHANGE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, CONTNAME, MKTLOT, "
                                        "COMULTIPLIER) VALUES ('NSE', 'FUTCUR', ?, ?, ?, ?, ?)"),
                         {s, e, masters::contractName(QStringLiteral("FUTCUR"), s, e), s == QLatin1String("JPYINR") ? 100000 : 1000,
                          QVariant::fromValue(Decimal::fromString(s == QLatin1String("JPYINR") ? u"0.01" : u"1"))});
        // A slab for every client (by lot), and each client's brokerage settings.
        db->exec(QStringLiteral("INSERT INTO {CUBROKSLAB} (SLB_CLIENTCD, EXCHANGE, SLBFROM, SLBTO, SLB_BROKTYPE, SLB_INSTRUMENT, "
                                "BROKTYPE, FIXEDBROK, FIXMIN) VALUES ('COMMON', 'NSE', ?, ?, 'NN', 'AllTyp', 'Unit', 0, 10)"),
                 {QDate(2026, 1, 1), QDate(2027, 12, 31)});
        {
            db::BulkLoad fixes(*db, QStringLiteral("CUPARTYMST_FIXES"),
                               {QStringLiteral("PARTY_CD"), QStringLiteral("EXCHANGE"), QStringLiteral("BROKERAGEMETHOD")});
            for (int i = 0; i < kClients; ++i) {
                fixes.beginRow(i);
                fixes.text(QStringLiteral("C%1").arg(i, 5, 10, QLatin1Char('0')));
                fixes.text(QStringLiteral("NSE"));
                fixes.text(QStringLiteral("Charge"));
            }
            fixes.finish();
        }
        // Fifty terminals of their own clients.
        for (int t = 1; t <= 50; ++t)
            db->exec(QStringLiteral("INSERT INTO {CUBRANCHFILE} (EXCHANGE, BRANCHCODE, CLIENTID) VALUES ('NSE', ?, ?)"),
                     {QString::number(t), QStringLiteral("C%1").arg(t, 5, 10, QLatin1Char('0'))});
        tx.commit();
        db::TableDecl raw;
        raw.name = QStringLiteral("RAWTRADES");
        for (int i = 1; i <= fieldCount(); ++i)
            raw.columns << db::Column::text(QStringLiteral("F%1").arg(i), 50);
        db::ensureTable(*db, raw);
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
    tradeimport::LineReader reader(file);
    reader.open();
    tradeimport::Fields fields;
    QStringList columns;
    for (int i = 1; i <= fieldCount(); ++i)
        columns << QStringLiteral("F%1").arg(i);
    db::Transaction tx(db);
    // The fastest plain load the service has (on SQLite a group of rows a
    // statement), as the day's legs are loaded.
    db::BulkLoad load(db, QStringLiteral("RAWTRADES"), columns, db::BulkLoad::Mode::Grouped);
    QByteArrayView line;
    while (reader.next(line)) {
        fields.split(line, reader.lineNumber());
        load.beginRow(reader.lineNumber());
        for (int i = 0; i < fieldCount(); ++i)
            load.text(fields[i]);
    }
    load.finish();
    tx.commit();
    return t.elapsed() / 1000.0;
}

// The bare writes that every full import must make once its reader has
// loaded the legs (already marked as transferred): each waiting leg copied
// into the trade table as it stands, its contra row beside it, committed.
// Plain in-engine copies: no master is read, nothing is priced or numbered.
// Run on a company whose legs were loaded but not transferred.
double bareWrites(db::Database &db)
{
    // each column as the client row and as the contra row take it
    const QHash<QString, std::pair<QString, QString>> changed = {
        {QStringLiteral("TRN_SLNO"), {QStringLiteral("IMP_ID"), QStringLiteral("IMP_ID + 100000000")}},
        {QStringLiteral("TRN_QTY"), {QStringLiteral("TRN_QTY"), QStringLiteral("-TRN_QTY")}},
        {QStringLiteral("UNIT"), {QStringLiteral("UNIT"), QStringLiteral("-UNIT")}},
        {QStringLiteral("CLIENTCODE"), {QStringLiteral("CLIENTCODE"), QStringLiteral("'BRK01'")}},
        {QStringLiteral("BUYSELLIND"), {QStringLiteral("BUYSELLIND"), QStringLiteral("CASE BUYSELLIND WHEN '1' THEN '2' WHEN '2' THEN '1' END")}},
    };
    QStringList names, own, contra;
    for (const db::Column &c : schema::tradeColumns()) {
        const auto [client, mirror] = changed.value(c.name, {c.name, c.name});
        names << c.name;
        own << client;
        contra << mirror;
    }
    const QString columns = names.join(QStringLiteral(", "));
    const QString waiting = QStringLiteral(" FROM {IMPORTLEGS} WHERE IMP_EXCHANGE = 'NSE' AND IMP_DATE = ?");
    QElapsedTimer t;
    t.start();
    db::Transaction tx(db);
    db.exec(QStringLiteral("INSERT INTO {CUTRNMAST} (%1) SELECT %2").arg(columns, own.join(QStringLiteral(", "))) + waiting, {kDay});
    const double ownRows = t.elapsed() / 1000.0;
    db.exec(QStringLiteral("INSERT INTO {CUTRNMAST} (%1) SELECT %2").arg(columns, contra.join(QStringLiteral(", "))) + waiting, {kDay});
    const double contraRows = t.elapsed() / 1000.0 - ownRows;
    tx.commit();
    const double all = t.elapsed() / 1000.0;
    std::printf("bare writes: client rows %.3f s, contra rows %.3f s, commit %.3f s\n", ownRows, contraRows, all - ownRows - contraRows);
    return all;
}

// The least work of the best write path, beside the raw load: the day's legs
// and both trade rows of each written once into fresh tables of their columns
// (as a new day's partitions would be), every index built after the rows,
// committed. Plain in-engine copies of the legs the validation left.
double freshDayWrites(db::Database &db)
{
    db::TableDecl legs = schema::importLegsTable();
    legs.name = QStringLiteral("DAYLEGS");
    legs.indexes.clear();
    db::TableDecl trades;
    trades.name = QStringLiteral("DAYTRADES");
    trades.columns = schema::tradeColumns();
    db::ensureTable(db, legs);
    db::ensureTable(db, trades);
    QStringList legColumns, names, own, contra;
    for (const db::Column &c : legs.columns)
        legColumns << c.name;
    const QHash<QString, std::pair<QString, QString>> changed = {
        {QStringLiteral("TRN_SLNO"), {QStringLiteral("IMP_ID"), QStringLiteral("IMP_ID + 100000000")}},
        {QStringLiteral("TRN_QTY"), {QStringLiteral("TRN_QTY"), QStringLiteral("-TRN_QTY")}},
        {QStringLiteral("UNIT"), {QStringLiteral("UNIT"), QStringLiteral("-UNIT")}},
        {QStringLiteral("CLIENTCODE"), {QStringLiteral("CLIENTCODE"), QStringLiteral("'BRK01'")}},
        {QStringLiteral("BUYSELLIND"), {QStringLiteral("BUYSELLIND"), QStringLiteral("CASE BUYSELLIND WHEN '1' THEN '2' WHEN '2' THEN '1' END")}},
    };
    for (const db::Column &c : trades.columns) {
        const auto [client, mirror] = changed.value(c.name, {c.name, c.name});
        names << c.name;
        own << client;
        contra << mirror;
    }
    const db::Dialect &d = db.dialect();
    const QString schema = db.schemaOf(db.owner());
    QElapsedTimer t;
    t.start();
    db::Transaction tx(db);
    db.exec(QStringLiteral("INSERT INTO {DAYLEGS} (%1) SELECT %1 FROM {IMPORTLEGS} WHERE IMP_EXCHANGE = 'NSE' AND IMP_DATE = ?")
                .arg(legColumns.join(QStringLiteral(", "))),
            {kDay});
    const double legRows = t.elapsed() / 1000.0;
    const QString columns = names.join(QStringLiteral(", "));
    db.exec(QStringLiteral("INSERT INTO {DAYTRADES} (%1) SELECT %2 FROM {DAYLEGS}").arg(columns, own.join(QStringLiteral(", "))));
    db.exec(QStringLiteral("INSERT INTO {DAYTRADES} (%1) SELECT %2 FROM {DAYLEGS}").arg(columns, contra.join(QStringLiteral(", "))));
    const double tradeRows = t.elapsed() / 1000.0 - legRows;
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
    const double indexes = t.elapsed() / 1000.0 - legRows - tradeRows;
    tx.commit();
    const double all = t.elapsed() / 1000.0;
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
    const double aggregate = t.elapsed() / 1000.0;
    if (groups == 0)
        qFatal("the import booked no trades to mark");
    t.restart();
    db::Transaction tx(db);
    db.exec(QStringLiteral("UPDATE {CUTRNMAST} SET POSTINGFLAG = 'Y' WHERE TRADE_DATE = ? AND EXCHANGE = 'NSE' "
                           "AND (POSTINGFLAG IS NULL OR POSTINGFLAG <> 'Y')"),
            {kDay});
    tx.commit();
    return {t.elapsed() / 1000.0, aggregate};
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
    return bareWrites(db);
}

// The import's time in seconds; `read`, when given, takes the time its reader
// spent loading the file into the day's legs (until the validation starts).
double import(db::Database &db, const QString &file, bool transfer, bool brokerage = false, double *read = nullptr)
{
    db.exec(QStringLiteral("UPDATE {CUPARA} SET TRFMAIN = ?"), {transfer ? QStringLiteral("Y") : QStringLiteral("N")});
    tradeimport::ImportRequest r;
    r.exchange = QStringLiteral("NSE");
    r.tradeDate = kDay;
    r.fileType = clearingFile() ? tradeimport::FileType::Tr01
        : adminNotis()          ? tradeimport::FileType::AdminNotis
                                : tradeimport::FileType::FtpFile;
    r.fileName = file;
    r.speedy = true;
    r.proCode = QStringLiteral("PRO01");
    r.brokerCode = QStringLiteral("BRK01");
    r.memberId = QStringLiteral("90871");
    r.loginUser = QStringLiteral("ADMIN");
    r.quiet = true;
    r.calculateBrokerage = brokerage;
    QElapsedTimer t;
    t.start();
    tradeimport::ImportRun run(db, {});
    run.setRecalculation([](db::Database &, const tradeimport::ImportRequest &) {});
    const bool trace = qEnvironmentVariableIsSet("KOVRA_BENCH_TRACE");
    run.setProgress([&t, trace, read, last = QString()](const QString &caption, qint64, qint64) mutable {
        if (caption == last)
            return;
        // Where the time goes: each step's caption as it starts.
        if (trace)
            fprintf(stderr, "%8.3f s  %s\n", t.elapsed() / 1000.0, qPrintable(caption));
        if (read && *read == 0 && caption == QLatin1String("Opening New Contracts"))
            *read = t.elapsed() / 1000.0;
        last = caption;
    });
    const tradeimport::ImportOutcome out = run.run(r, {});
    const double s = t.elapsed() / 1000.0;
    if (!out.ok())
        qFatal("the import failed: %s", qPrintable(out.message));
    return s;
}

void BM_TradeImport(benchmark::State &state)
{
    QTemporaryDir dir;
    const int trades = tradeCount();
    const QString file = generate(dir.path(), trades);
    for (auto _ : state) {
        state.PauseTiming();
        Company load;
        Company validate;
        Company full;
        Company priced;
        state.ResumeTiming();
        const double raw = rawLoad(*load.db, file);
        double read = 0;
        const double validated = import(*validate.db, file, false, false, &read);
        const double imported = import(*full.db, file, true);
        const double withBrokerage = import(*priced.db, file, true, true);
        const auto [marking, aggregate] = markingAndAggregate(*priced.db);
        const double bare = bareWrites(*validate.db);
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
        std::fflush(stdout);
    }
}

} // namespace

BENCHMARK(BM_TradeImport)->Unit(benchmark::kSecond)->Iterations(1);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
