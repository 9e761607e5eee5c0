// Recalculates the brokerage of 1,000,000 generated trades of 20,000 clients
// over five trade dates through the set-based slab step, beside one plain
// UPDATE of the same rows, in the same process; prints both and their ratio.
// SQLite always; PostgreSQL too when KOVRA_TEST_DB=postgres and the PG*
// variables name a server (scripts/with-postgres).
#include "brokerage/BrokerageRecal.h"
#include "db/BulkLoad.h"
#include "db/Database.h"
#include "schema/Schema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace kovra;

namespace {

// KOVRA_BENCH_TRADES scales the run down for a quick look.
const int kTrades = qEnvironmentVariableIntValue("KOVRA_BENCH_TRADES") > 0 ? qEnvironmentVariableIntValue("KOVRA_BENCH_TRADES") : 1000000;
const int kClients = qMax(1, kTrades / 50);
constexpr int kDays = 5;
const QDate kFirstDay(2025, 6, 16);

QString client(int i) { return QStringLiteral("C%1").arg(i, 5, 10, QLatin1Char('0')); }

void generate(db::Database &db)
{
    schema::upgrade(db);
    QRandomGenerator g(42);
    const QStringList symbols{"USDINR", "EURINR", "GBPINR", "JPYINR"};
    db::Transaction tx(db);
    db.exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, COMCMID) VALUES ('NSE', 'BROKER')"));
    for (const QString &s : symbols)
        for (const char *instrument : {"FUTCUR", "OPTCUR"})
            db.exec(QStringLiteral("INSERT INTO {CUCONTRACTS} (EXCHANGE, CONTNAME, SYMBOL, MKTLOT) VALUES ('NSE', ?, ?, 1000)"),
                    {QString(QString::fromLatin1(instrument) + s + QStringLiteral("26JUN2025")), s});
    {
        db::BulkLoad parties(db, QStringLiteral("CUPARTYMST"), {QStringLiteral("PAR_CODE"), QStringLiteral("PAR_NAME")});
        db::BulkLoad fixes(db, QStringLiteral("CUPARTYMST_FIXES"),
                           {QStringLiteral("PARTY_CD"), QStringLiteral("EXCHANGE"), QStringLiteral("BROKERAGEMETHOD"),
                            QStringLiteral("BROKUPTODECIMAL")});
        for (int i = 0; i < kClients; ++i) {
            parties.beginRow(i + 1);
            parties.text(client(i));
            parties.text(QStringLiteral("Client %1").arg(i));
            fixes.beginRow(i + 1);
            fixes.text(client(i));
            fixes.text(QStringLiteral("NSE"));
            fixes.text(i % 10 == 0 ? QStringLiteral("Pay") : QStringLiteral("Charge"));
            fixes.text(QString::number(2 + i % 3));
        }
        parties.finish();
        fixes.finish();
    }
    {
        // "COMMON" slabs, and slabs of their own for one client in four.
        db::BulkLoad slabs(db, QStringLiteral("CUBROKSLAB"),
                           {QStringLiteral("SLB_CLIENTCD"), QStringLiteral("EXCHANGE"), QStringLiteral("SLBFROM"), QStringLiteral("SLBTO"),
                            QStringLiteral("SLB_BROKTYPE"), QStringLiteral("SLB_INSTRUMENT"), QStringLiteral("SLB_SYMBOL"),
                            QStringLiteral("FIXEDBROK"), QStringLiteral("FIXMIN"), QStringLiteral("BROKTYPE")});
        int line = 0;
        auto slab = [&](const QString &owner, const QString &instrument, const QString &symbol, const char *rate, const char *min,
                        const QString &basis) {
            slabs.beginRow(++line);
            slabs.text(owner);
            slabs.text(QStringLiteral("NSE"));
            slabs.date(QDate(2025, 1, 1));
            slabs.date(QDate(2050, 12, 31));
            slabs.text(QStringLiteral("NN"));
            slabs.text(instrument);
            slabs.text(symbol);
            slabs.number(Decimal::fromString(QString::fromLatin1(rate)));
            slabs.number(Decimal::fromString(QString::fromLatin1(min)));
            slabs.text(basis);
        };
        slab(QStringLiteral("COMMON"), QStringLiteral("AllTyp"), QString(), "0.01", "0.0025", QStringLiteral("Value"));
        slab(QStringLiteral("COMMON"), QStringLiteral("OPTCUR"), QString(), "0.02", "0.001", QStringLiteral("Value"));
        for (int i = 0; i < kClients; i += 4) {
            slab(client(i), QStringLiteral("AllTyp"), QString(), "0.008", "0.002", QStringLiteral("Value"));
            if (i % 8 == 0)
                slab(client(i), QStringLiteral("FUTCUR"), QStringLiteral("USDINR"), "0.006", "0.0015", QStringLiteral("Value"));
            if (i % 12 == 0)
                slab(client(i), QStringLiteral("OPTCUR"), QString(), "0", "20", QStringLiteral("Unit"));
        }
        slabs.finish();
    }
    db::BulkLoad trades(db, QStringLiteral("CUTRNMAST"),
                        {QStringLiteral("TRN_SLNO"), QStringLiteral("CLIENTCODE"), QStringLiteral("TRADE_DATE"), QStringLiteral("EXCHANGE"),
                         QStringLiteral("SYMBOL"), QStringLiteral("INSTRUMENT_TYPE"), QStringLiteral("SECURITYNAME"),
                         QStringLiteral("STRIKEPRICE"), QStringLiteral("TRADEPRICE"), QStringLiteral("NETPRICE"), QStringLiteral("TRN_QTY"),
                         QStringLiteral("UNIT"), QStringLiteral("MULTIPLIER"), QStringLiteral("TRADESTATUS"), QStringLiteral("ORDERNO"),
                         QStringLiteral("TRN_BROK"), QStringLiteral("BROKROUND")});
    for (int n = 0; n < kTrades; ++n) {
        // A client mostly trades its own contract, now and then another.
        const int c = g.bounded(kClients);
        const bool usual = g.bounded(5) != 0;
        const QString symbol = symbols.at(usual ? c % symbols.size() : g.bounded(symbols.size()));
        const bool option = usual ? c % 4 == 3 : g.bounded(4) == 0;
        const QString instrument = option ? QStringLiteral("OPTCUR") : QStringLiteral("FUTCUR");
        const int lots = g.bounded(1, 11) * (g.bounded(2) ? 1 : -1);
        const Decimal price = option ? Decimal(g.bounded(500, 20000)) / Decimal(10000) : Decimal(g.bounded(700000, 900000)) / Decimal(10000);
        trades.beginRow(n + 1);
        trades.integer(n + 1);
        trades.text(client(c));
        trades.date(kFirstDay.addDays(n % kDays));
        trades.text(QStringLiteral("NSE"));
        trades.text(symbol);
        trades.text(instrument);
        trades.text(QString(instrument + symbol + QStringLiteral("26JUN2025")));
        trades.number(option ? Decimal(g.bounded(70, 90)) : Decimal());
        trades.number(price);
        trades.number(price);
        trades.number(Decimal(lots * 1000));
        trades.number(Decimal(lots));
        trades.number(Decimal(1));
        trades.text(QStringLiteral("11"));
        trades.integer(n / 3);
        trades.number(Decimal());
        trades.number(Decimal());
    }
    trades.finish();
    tx.commit();
    for (const char *table : {"CUTRNMAST", "CUBROKSLAB", "CUPARTYMST", "CUPARTYMST_FIXES", "CUCONTRACTS"})
        db.exec(QStringLiteral("ANALYZE {%1}").arg(QLatin1String(table)));
}

struct Company {
    QTemporaryDir dir;
    std::unique_ptr<db::Database> db;
};

std::unique_ptr<Company> open(db::Engine engine)
{
    auto c = std::make_unique<Company>();
    db::DataSource source;
    source.engine = engine;
    db::Database::Login login;
    QString owner = QStringLiteral("KOVRA");
    if (engine == db::Engine::Sqlite) {
        source.path = c->dir.filePath(QStringLiteral("company.db"));
    } else {
        source.host = qEnvironmentVariable("PGHOST");
        source.port = qEnvironmentVariableIntValue("PGPORT");
        source.database = qEnvironmentVariable("PGDATABASE", QStringLiteral("kovra_test"));
        login = {qEnvironmentVariable("PGUSER"), qEnvironmentVariable("PGPASSWORD")};
        owner = QStringLiteral("BROKBENCH%1").arg(QCoreApplication::applicationPid());
    }
    c->db = db::Database::open(source, login, owner, true);
    generate(*c->db);
    return c;
}

void BM_Recalculation(benchmark::State &state)
{
    const auto engine = state.range(0) == 0 ? db::Engine::Sqlite : db::Engine::Postgres;
    if (engine == db::Engine::Postgres && qEnvironmentVariable("KOVRA_TEST_DB") != QLatin1String("postgres")) {
        state.SkipWithError("no PostgreSQL server (run under scripts/with-postgres)");
        return;
    }
    auto company = open(engine);
    db::Database &db = *company->db;
    brokerage::RecalcRequest r;
    r.exchange = QStringLiteral("NSE");
    r.from = kFirstDay;
    r.to = kFirstDay.addDays(kDays - 1);
    r.workTables = true;
    r.user = QStringLiteral("ADMIN");
    double plainSeconds = 0, recalcSeconds = 0;
    qint64 written = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        {
            db::Transaction tx(db);
            written = db.exec(QStringLiteral("UPDATE {CUTRNMAST} SET BROKRECAL = 'Y', TRN_BROK = 0 WHERE EXCHANGE = ? "
                                             "AND TRADE_DATE >= ? AND TRADE_DATE <= ?"),
                              {r.exchange, r.from, r.to});
            tx.commit();
        }
        const double plain = t.nsecsElapsed() / 1e9;
        t.restart();
        const auto result = brokerage::BrokerageRecal(db, r);
        const double recalc = t.nsecsElapsed() / 1e9;
        plainSeconds += plain;
        recalcSeconds += recalc;
        state.SetIterationTime(recalc);
        if (!result.passes.first().notDefined.isEmpty())
            state.SkipWithError("trades left without brokerage");
    }
    if (engine == db::Engine::Postgres)
        db.exec(QStringLiteral("DROP SCHEMA ") + db.schemaOf(db.owner()) + QStringLiteral(" CASCADE"));
    state.counters["trades"] = double(written);
    state.counters["plain_update_s"] = plainSeconds / state.iterations();
    state.counters["recalc_s"] = recalcSeconds / state.iterations();
    state.counters["ratio"] = recalcSeconds / plainSeconds;
}

} // namespace

BENCHMARK(BM_Recalculation)->Arg(0)->Arg(1)->ArgName("postgres")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
