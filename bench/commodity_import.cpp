// MCX's comma-separated commodity trade file of a day (1,000,000 trades by
// default; KOVRA_BENCH_TRADES sets another number) through the commodity
// Daily Trade Import, row by row and as the bulk load reads it, into a fresh
// company, beside the engine's plain bulk load of the same file's fields
// into a plain table, in the same run. The import reads and checks the file,
// plans again inside its transaction and writes the day's legs, the client
// rows and the exchange-side rows (brokerage off). Beside them, the least
// work: the same file's three rows a trade (the leg, the client row and the
// exchange-side row) written by the bulk load into the import's own tables
// with their indexes, the fields as the file gives them, nothing mapped or
// checked. SQLite, and PostgreSQL when the PG* variables name a server
// (scripts/with-postgres).
#include "BenchSupport.h"
#include "RawLoad.h"

#include "core/Decimal.h"
#include "db/BulkLoad.h"
#include "masters/ContractName.h"
#include "schema/Schema.h"
#include "tradeimport/CommodityImport.h"
#include "tradeimport/FileLayout.h"
#include "tradeimport/LineReader.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QTime>

#include <cstdio>

using namespace kovra;

namespace {

const QDate kDay(2026, 12, 15);
constexpr int kClients = 20000;
// The number of comma-separated fields in a line of tradeFile(), indexes 0 to 24. The raw table is
// declared and loaded with this width, so a change to the line's pattern must change it too.
constexpr int kFields = 25;
const QStringList kSymbols = {QStringLiteral("GOLD"), QStringLiteral("SILVER"), QStringLiteral("CRUDEOIL"), QStringLiteral("COPPER")};
const QList<QDate> kExpiries = {QDate(2026, 12, 26), QDate(2027, 1, 27), QDate(2027, 2, 24)};

int lineCount() { return bench::envInt("KOVRA_BENCH_TRADES", 1000000); }

// The C locale keeps the month names English whatever the machine's settings, so 26 December 2026
// becomes 26DEC2026 everywhere.
QString expiryText(const QDate &d) { return QLocale::c().toString(d, QStringLiteral("ddMMMyyyy")).toUpper(); }

// Writes the file on the first call and gives the same path to later ones, since a function's
// static is initialised once. The directory is static as well because QTemporaryDir deletes its
// contents when it is destroyed. The benchmarks call this before their loop or while the timing is
// paused, so writing the file isn't timed.
const QString &tradeFile()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath(QStringLiteral("TRD20261215.CSV"));
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        QByteArray buf;
        const int lines = lineCount();
        for (int i = 0; i < lines; ++i) {
            const QString symbol = kSymbols[i % kSymbols.size()];
            // The symbol changes on every line and the expiry every seven: i = 7 gives COPPER with
            // 27 January 2027.
            const QDate expiry = kExpiries[(i / 7) % kExpiries.size()];
            // One in a hundred is the member's own trade.
            const QString client = i % 100 == 7 ? QStringLiteral("55001") : QStringLiteral("C%1").arg(i % kClients, 5, 10, QLatin1Char('0'));
            // At most 24,999 seconds after nine, which is 15:56:39, so the time never runs past
            // the day printed in front of it.
            const QString time = QTime(9, 0).addSecs(i % 25000).toString(QStringLiteral("HH:mm:ss"));
            // Each arg call fills the lowest-numbered places left, so the calls must stay in the
            // order %1 to %10. The line for i = 0 has trade 1, GOLD, 26DEC2026, T1, 2, quantity 1,
            // price 61100.50, client C00000, 09:00:00 and order 1000000000000000000.
            // BM_LeastWrites picks fields by position, so a comma more or less here shifts its
            // indexes.
            buf += QStringLiteral("%1,11,,FUTCOM,%2,%3,,,,,,,,T%4,%5,%6,%7,,%8,55001,,,,15 DEC 2026 %9,%10\n")
                       .arg(i + 1)
                       .arg(symbol, expiryText(expiry))
                       .arg(1 + i % 50)
                       .arg(i % 2 ? 1 : 2)
                       .arg(1 + i % 20)
                       .arg(QStringLiteral("61%1.50").arg(100 + i % 899))
                       .arg(client, time)
                       .arg(Q_INT64_C(1000000000000000000) + i)
                       .toLatin1();
            if (buf.size() > (1 << 20)) {
                f.write(buf);
                buf.clear();
            }
        }
        f.write(buf);
        return p;
    }();
    return path;
}

// MCX's parameters, the clients and the contracts.
void setUp(db::Database &db)
{
    // Gives a fresh company the codes that the file and the import request use: BRK01, PRO01,
    // 55001 and the user ADMIN. A code changed here must change there too.
    db::Transaction tx(db);
    db.exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, COMCMID, PROCODE, NSETRDID) VALUES ('MCX', 'BRK01', 'PRO01', '55001')"));
    db.exec(QStringLiteral("INSERT INTO {USERFILE} (USERID) VALUES ('ADMIN')"));
    db::BulkLoad clients(db, QStringLiteral("CUPARTYMST"), {QStringLiteral("PAR_CODE"), QStringLiteral("PAR_NAME")});
    for (int i = 0; i < kClients; ++i) {
        clients.beginRow(i);
        clients.text(QStringLiteral("C%1").arg(i, 5, 10, QLatin1Char('0')));
        clients.text(QStringLiteral("Client %1").arg(i));
    }
    for (const char *c : {"BRK01", "PRO01"}) {
        clients.beginRow(0);
        clients.text(QString::fromLatin1(c));
        clients.text(QString::fromLatin1(c));
    }
    clients.finish();
    // All twelve pairs of symbol and expiry need a contract: the first 21 lines of the file
    // already use every one of them.
    for (const QString &s : kSymbols)
        for (const QDate &e : kExpiries)
            db.exec(QStringLiteral("INSERT INTO {COCONTRACTS} (EXCHANGE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, CONTNAME, MKTLOT, "
                                   "COMULTIPLIER) VALUES ('MCX', 'FUTCOM', ?, ?, ?, 100, 10)"),
                    {s, e, masters::contractName(QStringLiteral("FUTCOM"), s, e)});
    tx.commit();
}

// The baseline: the file's fields as text into a plain table, by the
// service's fastest plain load, in one transaction.
void BM_RawLoad(benchmark::State &state, db::Engine engine)
{
    const QString &file = tradeFile();
    for (auto _ : state) {
        state.PauseTiming();
        db::Catalogue c = bench::declared({});
        c.add(bench::rawTradesTable(kFields));
        bench::Company company(engine, c);
        state.ResumeTiming();
        bench::loadRawTrades(company.db(), file, kFields);
    }
    state.counters["lines"] = lineCount();
}

// The file's lines cut into fields, each given to `row`.
template <typename Row>
void eachLine(const QString &file, Row row)
{
    // One Fields object serves the whole file and each split replaces the line before, so `row`
    // must use or copy the fields before it returns.
    tradeimport::LineReader reader(file, MissingFileWords::named());
    reader.open();
    tradeimport::Fields fields;
    QByteArrayView line;
    while (reader.next(line)) {
        fields.split(line, reader.lineNumber());
        row(reader.lineNumber(), fields);
    }
}

// A field that doesn't parse becomes NULL instead of stopping the load. Either branch writes
// exactly one column, which keeps the values after it under their own columns.
void numberOf(db::BulkLoad &load, QByteArrayView field)
{
    if (const auto n = FixedDecimal::parse(field))
        load.number(*n);
    else
        load.null();
}

// The least the import writes: a leg and two trade rows a line, into the
// import's tables as a company declares them, in one transaction.
void BM_LeastWrites(benchmark::State &state, db::Engine engine)
{
    const QString &file = tradeFile();
    for (auto _ : state) {
        state.PauseTiming();
        bench::Company company(engine, schema::fullCatalogue());
        schema::upgrade(company.db());
        setUp(company.db());
        state.ResumeTiming();
        db::Transaction tx(company.db());
        {
            // Values meet their columns by position: the 25 names here and the 25 calls for each
            // row below must stay in step. The load is finished and its block closed before the
            // second load starts its own pass over the file.
            db::BulkLoad legs(company.db(), QStringLiteral("COIMPORTLEGS"),
                              {"IMP_EXCHANGE", "IMP_DATE", "TRADENO", "ORDERNO", "TRADE_DATE", "TRADE_TIME", "INSTRUMENT_TYPE",
                               "SYMBOL", "EXPIRYDATE", "STRIKEPRICE", "OPTIONTYPE", "SECURITYNAME", "TRADEPRICE", "TRN_QTY", "UNIT",
                               "MULTIPLIER", "BUYSELLIND", "TRADESTATUS", "BRANCHID", "USERID", "ORGCLIENTID", "TMID", "CLIENTCODE",
                               "EXCHANGE", "IMP_FLAG"},
                              db::BulkLoad::Mode::Grouped);
            eachLine(file, [&](qint64 line, const tradeimport::Fields &f) {
                legs.beginRow(line);
                legs.text(QByteArrayView("MCX"));
                legs.date(kDay);
                legs.text(f[0]);
                legs.text(f[24]);
                legs.date(kDay);
                // The field reads like 15 DEC 2026 09:00:00. Its first 12 characters are the date
                // and the blank after it, so 09:00:00 is left. sliced needs at least 12 characters
                // in the field.
                legs.text(f[23].sliced(12));
                legs.text(f[3]);
                legs.text(f[4]);
                legs.dateOrNull(tradeimport::parseFileDate(f[5]));
                legs.number(FixedDecimal{});
                legs.text(QByteArrayView("FF"));
                legs.text(f[4]);
                numberOf(legs, f[16]);
                numberOf(legs, f[15]);
                numberOf(legs, f[15]);
                // The same 10 that setUp stores as every contract's COMULTIPLIER, written here
                // without a look-up.
                legs.number(FixedDecimal{10, 0});
                legs.text(f[14]);
                legs.text(f[1]);
                legs.null();
                legs.text(f[13]);
                legs.text(f[18]);
                legs.text(f[19]);
                // The client id goes in unmapped, so the member's own trades stay under 55001
                // here.
                legs.text(f[18]);
                legs.text(QByteArrayView("MCX"));
                legs.text(QByteArrayView("Y"));
            });
            legs.finish();
        }
        {
            db::BulkLoad trades(company.db(), QStringLiteral("COTRNMAST"),
                                {"TRN_SLNO", "TRADENO", "TRADE_DATE", "INSTRUMENT_TYPE", "SYMBOL", "EXPIRYDATE", "STRIKEPRICE",
                                 "OPTIONTYPE", "TRADEPRICE", "NETPRICE", "TRADE_TIME", "TRN_QTY", "UNIT", "MULTIPLIER", "BRANCHID",
                                 "USERID", "ORDERNO", "ORGCLIENTID", "TMID", "BUYSELLIND", "CLIENTCODE", "SECURITYNAME", "BOOKTYPE",
                                 "BOOKTYPENAME", "MKT_TYPE", "OPENCLOSFLAG", "EXCHANGE", "TRADESTATUS", "BROKFLAG", "TRN_BROK",
                                 "BROKROUND", "IMP_FLAG"},
                                db::BulkLoad::Mode::Staged);
            // One call reserves two serials for every line, so no row has to ask the database for
            // its own. The lines use them in order: the third line takes the fifth and sixth of
            // the span. The count must match the rows that the two sides write below.
            qint64 serial = company.db().nextSequenceSpan(2 * lineCount()).first;
            eachLine(file, [&](qint64 line, const tradeimport::Fields &f) {
                // Side 0 is the client's row and side 1 the exchange's, under BRK01. They differ
                // in the serial and the client code alone; BUYSELLIND is the file's on both.
                for (int side = 0; side < 2; ++side) {
                    trades.beginRow(line);
                    trades.integer(serial++);
                    trades.text(f[0]);
                    trades.date(kDay);
                    trades.text(f[3]);
                    trades.text(f[4]);
                    trades.dateOrNull(tradeimport::parseFileDate(f[5]));
                    trades.number(FixedDecimal{});
                    trades.text(QByteArrayView("FF"));
                    numberOf(trades, f[16]);
                    numberOf(trades, f[16]);
                    trades.text(f[23].sliced(12));
                    numberOf(trades, f[15]);
                    numberOf(trades, f[15]);
                    trades.number(FixedDecimal{10, 0});
                    trades.null();
                    trades.text(f[13]);
                    trades.text(f[24]);
                    trades.text(f[18]);
                    trades.text(f[19]);
                    trades.text(f[14]);
                    trades.text(side == 0 ? f[18] : QByteArrayView("BRK01"));
                    trades.text(f[4]);
                    trades.text(QByteArrayView("RL"));
                    trades.text(QByteArrayView("RL"));
                    trades.text(QByteArrayView("01"));
                    trades.text(QByteArrayView("OPEN"));
                    trades.text(QByteArrayView("MCX"));
                    trades.text(f[1]);
                    trades.text(QByteArrayView("NN"));
                    trades.number(FixedDecimal{});
                    trades.number(FixedDecimal{});
                    trades.text(QByteArrayView("Y"));
                }
            });
            trades.finish();
        }
        tx.commit();
    }
    state.counters["lines"] = lineCount();
}

// The body of both import benchmarks, with `bulk` as the only difference between them. Every run
// gets a new company, so no run imports a day whose trades are already there.
void commodityImport(benchmark::State &state, db::Engine engine, bool bulk)
{
    for (auto _ : state) {
        state.PauseTiming();
        bench::Company company(engine, schema::fullCatalogue());
        schema::upgrade(company.db());
        setUp(company.db());
        tradeimport::CommodityImportRequest r;
        r.exchange = QStringLiteral("MCX");
        r.tradeDate = kDay;
        r.fileType = tradeimport::CommodityFileType::Csv;
        r.bulkLoad = bulk;
        r.fileName = tradeFile();
        r.proCode = QStringLiteral("PRO01");
        r.exchangeCode = QStringLiteral("BRK01");
        // With brokerage on, the import would do work that BM_LeastWrites leaves out, and the
        // ratio between them would compare unlike things.
        r.calculateBrokerage = false;
        r.loginUser = QStringLiteral("ADMIN");
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        // The plan and its application are both timed. `planned` holds the milliseconds up to the
        // end of the plan, so the trace's second figure is the clock's reading less that one.
        const tradeimport::CommodityPlan plan = tradeimport::planCommodityImport(company.db(), r);
        const qint64 planned = clock.elapsed();
        const tradeimport::CommodityResult out = tradeimport::applyCommodityImport(company.db(), plan);
        // Where the time goes: the plan, then the transaction (which plans again and writes).
        if (qEnvironmentVariableIsSet("KOVRA_BENCH_TRACE"))
            std::fprintf(stderr, "plan %lld ms, import %lld ms\n", planned, clock.elapsed() - planned);
        // Each line must give one client row. Another count marks the run as failed instead of
        // reporting a time for different work. The message is a pointer into a temporary string,
        // which lives to the end of the SkipWithError statement.
        if (out.clientRows != lineCount())
            state.SkipWithError(qPrintable(QStringLiteral("the import took %1 trades").arg(out.clientRows)));
    }
    state.counters["lines"] = lineCount();
}

void BM_RowByRow(benchmark::State &state, db::Engine engine) { commodityImport(state, engine, false); }
void BM_BulkLoad(benchmark::State &state, db::Engine engine) { commodityImport(state, engine, true); }

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    for (db::Engine e : bench::engines()) {
        bench::add("RawLoad", e, BM_RawLoad)->Iterations(1);
        bench::add("CommodityRowByRow", e, BM_RowByRow)->Iterations(1);
        bench::add("CommodityBulkLoad", e, BM_BulkLoad)->Iterations(1);
        bench::add("LeastWrites", e, BM_LeastWrites)->Iterations(1);
        bench::ratio(std::string("commodity import row by row / raw load, ") + bench::engineName(e), bench::name("CommodityRowByRow", e),
                     bench::name("RawLoad", e), 2.0);
        bench::ratio(std::string("commodity import as the bulk load reads / raw load, ") + bench::engineName(e),
                     bench::name("CommodityBulkLoad", e), bench::name("RawLoad", e), 2.0);
        // Shows how much of the import's distance from the raw load comes from writing three
        // indexed rows a trade, before any mapping or checking.
        bench::ratio(std::string("floor: the three rows a trade, bulk loaded / raw load, ") + bench::engineName(e),
                     bench::name("LeastWrites", e), bench::name("RawLoad", e), 2.0);
        // Against the floor the goal is tighter: a floor of 10 seconds allows the import 12.5.
        bench::ratio(std::string("commodity import row by row / floor, ") + bench::engineName(e), bench::name("CommodityRowByRow", e),
                     bench::name("LeastWrites", e), 1.25);
        bench::ratio(std::string("commodity import as the bulk load reads / floor, ") + bench::engineName(e),
                     bench::name("CommodityBulkLoad", e), bench::name("LeastWrites", e), 1.25);
    }
    return bench::run(argc, argv);
}
