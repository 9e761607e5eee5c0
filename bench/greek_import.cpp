// The Greek terminal's MCX trade file of a day (1,000,000 lines by default;
// KOVRA_BENCH_TRADES sets another number) imported through its speedy reader
// into a fresh company, beside the engine's raw bulk load of the same file's
// fields into a plain table, in the same run: once without the transfer
// (load, contract values, client mapping) and once with it. SQLite, and
// PostgreSQL when the PG* variables name a server (scripts/with-postgres).
#include "BenchSupport.h"
#include "ImportMasters.h"
#include "RawLoad.h"

#include "core/Decimal.h"
#include "db/BulkLoad.h"
#include "db/Dialect.h"
#include "db/SchemaRunner.h"
#include "masters/ContractName.h"
#include "schema/Schema.h"
#include "schema/TradeTables.h"
#include "tradeimport/ImportRun.h"
#include "tradeimport/LineReader.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTime>

#include <cstdio>
#include <memory>

using namespace kovra;

namespace {

const QDate kDay(2026, 12, 15);
constexpr int kClients = 20000;
constexpr int kTerminals = 500;
constexpr int kFields = 26;
const QStringList kSymbols = {QStringLiteral("USDINR"), QStringLiteral("EURINR"), QStringLiteral("GBPINR"), QStringLiteral("JPYINR")};
const QList<QDate> kExpiries = {QDate(2026, 12, 29), QDate(2027, 1, 27), QDate(2027, 2, 24)};

int lineCount() { return bench::envInt("KOVRA_BENCH_TRADES", 1000000); }

const QString &greekFile()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath(QStringLiteral("greek.txt"));
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        QByteArray buf;
        const int lines = lineCount();
        for (int i = 0; i < lines; ++i) {
            const QString symbol = kSymbols[i % kSymbols.size()];
            const QDate expiry = kExpiries[(i / 7) % kExpiries.size()];
            // One in a hundred is the firm's own trade; the rest carry a client code.
            const QString client = i % 100 == 7 ? QStringLiteral("90871") : QStringLiteral("C%1").arg(i % kClients, 5, 10, QLatin1Char('0'));
            const QString time = QTime(9, 0).addSecs(i % 25000).toString(QStringLiteral("HH:mm:ss"));
            buf += QStringLiteral("%1,11,FUTCUR,%2,%3,,,,,,,%4,,%5,%6,%7,,%8,90871,,,15 DEC 2026 %9,%9,%10,,15 DEC 2026 %9\n")
                       .arg(i + 1)
                       .arg(symbol, QLocale::c().toString(expiry, QStringLiteral("ddMMMyyyy")).toUpper())
                       .arg(1 + i % kTerminals)
                       .arg(i % 2 ? 1 : 2)
                       .arg(1 + i % 20)
                       .arg(QStringLiteral("83.%1").arg(1000 + i % 8999))
                       .arg(client, time)
                       .arg(Q_INT64_C(1000000000000000) + i)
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

// The MCX parameters, the clients, the contracts and the file's terminals, fifty of
// them each of a client of its own.
void setUp(db::Database &db)
{
    db::Transaction tx(db);
    db.exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, COMCMID, PROCODE, NSETRDID, TRFMAIN, DEF_STCODE) "
                           "VALUES ('MCX', 'BRK01', 'PRO01', '90871', 'N', '27')"));
    db.exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, COMCMID, PROCODE, NSETRDID, TRFMAIN, DEF_STCODE) "
                           "VALUES ('NSE', 'BRK01', 'PRO01', '90871', 'N', '27')"));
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
    for (const QString &s : kSymbols)
        for (const QDate &e : kExpiries)
            db.exec(QStringLiteral("INSERT INTO {CUCONTRACTS} (EXCHANGE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, CONTNAME, MKTLOT, "
                                   "COMULTIPLIER) VALUES ('MCX', 'FUTCUR', ?, ?, ?, ?, ?)"),
                    {s, e, masters::contractName(QStringLiteral("FUTCUR"), s, e), s == QLatin1String("JPYINR") ? 100000 : 1000,
                     QVariant::fromValue(Decimal::fromString(s == QLatin1String("JPYINR") ? u"0.01" : u"1"))});
    // The file's other terminals book their own trades to the pro client and
    // their clients' trades by the file's client codes.
    for (int t = 1; t <= kTerminals; ++t)
        db.exec(QStringLiteral("INSERT INTO {CUBRANCHFILE} (EXCHANGE, BRANCHCODE, CLIENTID, PROCLIENT) VALUES ('MCX', ?, ?, 'PRO01')"),
                {QString::number(t), t <= 50 ? QVariant(QStringLiteral("C%1").arg(t, 5, 10, QLatin1Char('0'))) : QVariant()});
    tx.commit();
}

// A company with a plain table of the file's fields.
std::unique_ptr<bench::Company> rawCompany(db::Engine engine)
{
    db::Catalogue c = bench::declared({});
    c.add(bench::rawTradesTable(kFields));
    return std::make_unique<bench::Company>(engine, c);
}

// The file's fields loaded into the plain table.
void rawLoad(db::Database &db) { bench::loadRawTrades(db, greekFile(), kFields); }

void BM_RawLoad(benchmark::State &state, db::Engine engine)
{
    greekFile();
    for (auto _ : state) {
        state.PauseTiming();
        const auto company = rawCompany(engine);
        state.ResumeTiming();
        rawLoad(company->db());
    }
    state.counters["lines"] = lineCount();
}

// The speedy import of the day's file.
tradeimport::ImportRequest greekRequest()
{
    return bench::importRequest(QStringLiteral("MCX"), kDay, tradeimport::FileType::Greek, greekFile());
}

void greekImport(benchmark::State &state, db::Engine engine, bool transfer)
{
    for (auto _ : state) {
        state.PauseTiming();
        bench::Company company(engine, schema::fullCatalogue());
        schema::upgrade(company.db());
        setUp(company.db());
        if (transfer)
            company.db().exec(QStringLiteral("UPDATE {CUPARA} SET TRFMAIN = 'Y' WHERE EXCHANGE = 'MCX'"));
        const tradeimport::ImportRequest r = greekRequest();
        state.ResumeTiming();
        tradeimport::ImportRun run(company.db(), {});
        // Where the time goes: each step's caption as it starts.
        if (qEnvironmentVariableIsSet("KOVRA_BENCH_TRACE")) {
            auto clock = std::make_shared<QElapsedTimer>();
            clock->start();
            run.setProgress([clock, last = QString()](const QString &caption, qint64, qint64) mutable {
                if (caption != last)
                    std::fprintf(stderr, "%8.3f s  %s\n", clock->elapsed() / 1000.0, qPrintable(caption));
                last = caption;
            });
        }
        const tradeimport::ImportOutcome out = run.run(r, {});
        if (!out.ok() || out.imported != lineCount())
            state.SkipWithError(qPrintable(QStringLiteral("the import failed: %1 (%2 imported)").arg(out.message).arg(out.imported)));
    }
    state.counters["lines"] = lineCount();
}

// A company holding `extra` beside the declared tables, with the day's file
// imported (no transfer); null, with the bench marked failed, if it fails.
std::unique_ptr<bench::Company> importedCompany(benchmark::State &state, db::Engine engine, const db::TableDecl &extra)
{
    db::Catalogue catalogue = schema::fullCatalogue();
    catalogue.add(extra);
    auto company = std::make_unique<bench::Company>(engine, catalogue);
    schema::upgrade(company->db());
    setUp(company->db());
    tradeimport::ImportRun run(company->db(), {});
    const tradeimport::ImportOutcome out = run.run(greekRequest(), {});
    if (!out.ok() || out.imported != lineCount()) {
        state.SkipWithError("the import failed");
        return nullptr;
    }
    return company;
}

// The least the import writes: the day's legs as the import leaves them,
// copied within the engine (nothing read from the file, nothing parsed or
// mapped) into a table of the legs table's columns and index.
void BM_LegsWrite(benchmark::State &state, db::Engine engine)
{
    for (auto _ : state) {
        state.PauseTiming();
        db::TableDecl copy = bench::legsTableNamed(QStringLiteral("IMPORTLEGS_COPY"));
        for (db::Index &i : copy.indexes)
            i.name += QStringLiteral("_COPY");
        const auto company = importedCompany(state, engine, copy);
        if (!company)
            break;
        state.ResumeTiming();
        db::Transaction tx(company->db());
        company->db().exec(QStringLiteral("INSERT INTO {IMPORTLEGS_COPY} SELECT * FROM {IMPORTLEGS}"));
        tx.commit();
    }
    state.counters["lines"] = lineCount();
}

// The least of the best write path: the raw load, then the day's legs written
// once into a fresh table of their columns (as a new day's partition would
// be), its index built after the rows, committed. The legs are a plain copy
// within the engine of those the import left.
void BM_FreshDayFloor(benchmark::State &state, db::Engine engine)
{
    for (auto _ : state) {
        state.PauseTiming();
        const auto raw = rawCompany(engine);
        db::TableDecl legs = bench::legsTableNamed(QStringLiteral("DAYLEGS"));
        legs.indexes.clear();
        const auto company = importedCompany(state, engine, legs);
        if (!company)
            break;
        QStringList columns;
        for (const db::Column &c : legs.columns)
            columns << c.name;
        db::Database &db = company->db();
        state.ResumeTiming();
        rawLoad(raw->db());
        db::Transaction tx(db);
        db.exec(QStringLiteral("INSERT INTO {DAYLEGS} (%1) SELECT %1 FROM {IMPORTLEGS}").arg(columns.join(QStringLiteral(", "))));
        db.exec(db.dialect().createIndex({QStringLiteral("DAYLEGS_IDX"),
                                          {QStringLiteral("IMP_EXCHANGE"), QStringLiteral("IMP_DATE"), QStringLiteral("TRADENO"),
                                           QStringLiteral("ORDERNO")}},
                                         db.schemaOf(db.owner()), db.table(QStringLiteral("DAYLEGS"))));
        tx.commit();
    }
    state.counters["lines"] = lineCount();
}

void BM_GreekImport(benchmark::State &state, db::Engine engine) { greekImport(state, engine, false); }
void BM_GreekImportTransfer(benchmark::State &state, db::Engine engine) { greekImport(state, engine, true); }

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    for (db::Engine e : bench::engines()) {
        bench::add("RawLoad", e, BM_RawLoad)->Iterations(1);
        bench::add("GreekImport", e, BM_GreekImport)->Iterations(1);
        bench::add("GreekImportTransfer", e, BM_GreekImportTransfer)->Iterations(1);
        bench::add("LegsWrite", e, BM_LegsWrite)->Iterations(1);
        bench::add("FreshDayFloor", e, BM_FreshDayFloor)->Iterations(1);
        bench::ratioWithNote(std::string("Greek import / raw load, ") + bench::engineName(e), bench::name("GreekImport", e),
                             bench::name("RawLoad", e), 2.0,
                             "its floor is the raw load plus the day's legs written once with the columns and index they "
                             "hold: printed below, with the import against it");
        bench::ratio(std::string("floor: raw load + the legs written once, fresh table / raw, ") + bench::engineName(e),
                     bench::name("FreshDayFloor", e), bench::name("RawLoad", e), 2.0);
        bench::ratio(std::string("Greek import / that floor, ") + bench::engineName(e), bench::name("GreekImport", e),
                     bench::name("FreshDayFloor", e), 1.25);
        bench::ratio(std::string("Greek import with transfer / raw load, ") + bench::engineName(e),
                     bench::name("GreekImportTransfer", e), bench::name("RawLoad", e), 2.0);
        bench::ratio(std::string("floor: the legs alone, copied in the engine / raw load, ") + bench::engineName(e),
                     bench::name("LegsWrite", e), bench::name("RawLoad", e), 2.0);
    }
    return bench::run(argc, argv);
}
