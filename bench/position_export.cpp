// The position list of 20,000 clients over 1,000,000 trades (five contracts,
// some expired, some closed), written as the default comma-separated list; against a plain
// grouped select of the same trades, on each engine.
#include "BenchSupport.h"

#include "exports/PositionExport.h"
#include "db/BulkLoad.h"
#include "schema/Schema.h"

#include <QCoreApplication>
#include <QTemporaryDir>

using namespace kovra;

namespace {

// Over 20,000 clients this makes 50 trades each, ten in each of the five contracts.
constexpr int kTrades = 1000000;
constexpr int kClients = 20000;
// The day the list is drawn up for: the contract that expired on 29 December 2025 is already over,
// the other four still run.
const QDate kDay(2026, 1, 15);

// Five digits, zero padded: 42 gives C00042, and the highest client is C19999.
QString client(int i) { return QStringLiteral("C%1").arg(i, 5, 10, QLatin1Char('0')); }

struct Contract {
    const char *type, *symbol, *name;
    QDate expiry;
};
// USDINR stands here with two expiries, so a position is told apart by contract name and not by
// symbol. fill() picks contracts with a literal 5, which must follow the length of this table.
const Contract kContracts[] = {
    {"FUTCUR", "USDINR", "FUTCURUSDINR28JAN2026", QDate(2026, 1, 28)},
    {"FUTCUR", "USDINR", "FUTCURUSDINR25FEB2026", QDate(2026, 2, 25)},
    {"FUTCUR", "EURINR", "FUTCUREURINR28JAN2026", QDate(2026, 1, 28)},
    {"FUTCUR", "GBPINR", "FUTCURGBPINR28JAN2026", QDate(2026, 1, 28)},
    {"FUTCUR", "JPYINR", "FUTCURJPYINR29DEC2025", QDate(2025, 12, 29)},
};

void fill(db::Database &db)
{
    db::Transaction tx(db);
    db.exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, NSETRDID) VALUES ('NSE', '12345')"));
    {
        // Two loads are open side by side, on different tables, and take one row each per client.
        db::BulkLoad parties(db, QStringLiteral("CUPARTYMST"), {QStringLiteral("PAR_CODE"), QStringLiteral("PAR_NAME")});
        db::BulkLoad fixes(db, QStringLiteral("CUPARTYMST_FIXES"), {QStringLiteral("PARTY_CD"), QStringLiteral("EXCHANGE")});
        for (int i = 0; i < kClients; ++i) {
            parties.beginRow(i);
            parties.text(client(i));
            parties.text(QStringLiteral("Client %1").arg(i));
            fixes.beginRow(i);
            fixes.text(client(i));
            fixes.text(QStringLiteral("NSE"));
        }
        parties.finish();
        fixes.finish();
    }
    {
        db::BulkLoad contracts(db, QStringLiteral("CUCONTRACTS"),
                               {QStringLiteral("EXCHANGE"), QStringLiteral("INSTRUMENT_TYPE"), QStringLiteral("SYMBOL"),
                                QStringLiteral("EXPIRYDATE"), QStringLiteral("CONTNAME"), QStringLiteral("MKTLOT")});
        int n = 0;
        for (const Contract &c : kContracts) {
            contracts.beginRow(++n);
            contracts.text(QStringLiteral("NSE"));
            contracts.text(QLatin1String(c.type));
            contracts.text(QLatin1String(c.symbol));
            contracts.date(c.expiry);
            contracts.text(QLatin1String(c.name));
            contracts.integer(1000);
        }
        contracts.finish();
    }
    db::BulkLoad trades(db, QStringLiteral("CUTRNMAST"),
                        {QStringLiteral("TRN_SLNO"), QStringLiteral("CLIENTCODE"), QStringLiteral("EXCHANGE"),
                         QStringLiteral("INSTRUMENT_TYPE"), QStringLiteral("SYMBOL"), QStringLiteral("EXPIRYDATE"),
                         QStringLiteral("STRIKEPRICE"), QStringLiteral("SECURITYNAME"), QStringLiteral("TRN_QTY"),
                         QStringLiteral("TRADEPRICE"), QStringLiteral("TRADE_DATE"), QStringLiteral("TRADESTATUS")},
                        db::BulkLoad::Mode::Staged);
    for (int i = 0; i < kTrades; ++i) {
        // Works in blocks of 20,000 trades: the first block gives each client a trade in contract
        // 0, the next in contract 1, and trade 100,000 starts over at contract 0.
        const Contract &c = kContracts[(i / kClients) % 5];
        trades.beginRow(i);
        trades.integer(i + 1);
        trades.text(client(i % kClients));
        trades.text(QStringLiteral("NSE"));
        trades.text(QLatin1String(c.type));
        trades.text(QLatin1String(c.symbol));
        trades.date(c.expiry);
        trades.number(Decimal());
        trades.text(QLatin1String(c.name));
        // Quantities run from -3000 to 3000. A client's ten trades in one contract lie 100,000
        // apart, so the first seven cancel out and the last three decide the net. Client 5 in
        // contract 0 ends with 2000, 0 and -2000 and is closed; about one position in seven closes
        // like this.
        trades.integer((i % 7 - 3) * 1000);
        trades.number(Decimal::fromString(QStringLiteral("83.2525")));
        // Dates reach back 19 days from kDay and none lies after it. As 20,000 is a multiple of
        // 20, all trades of one client fall on the same day.
        trades.date(kDay.addDays(-(i % 20)));
        // 20,000 is also a multiple of 50, so the CF trades gather on 400 clients, C00000, C00050
        // and so on, whose trades all have that status.
        trades.text(i % 50 == 0 ? QStringLiteral("CF") : QStringLiteral("11"));
    }
    trades.finish();
    tx.commit();
}

// Holds one company per engine, shared by both benchmarks; main empties it before the application
// object goes away.
std::map<db::Engine, std::unique_ptr<bench::Company>> made;
QTemporaryDir out;

// Makes and fills the company on the first call for an engine and hands out the same one later.
// Both benchmarks call it ahead of their timed loop, so the million-row load is not measured.
bench::Company &company(db::Engine e)
{
    auto &c = made[e];
    if (!c) {
        c = std::make_unique<bench::Company>(e, schema::fullCatalogue());
        fill(c->db());
        // A company's tables, the small masters among them, carry the
        // server's statistics; freshly loaded ones have none yet.
        for (const char *table : {"CUTRNMAST", "CUPARTYMST", "CUPARTYMST_FIXES", "CUCONTRACTS", "CUPARA", "CUDAILYPRICE"})
            c->db().refreshStatistics(QLatin1String(table));
    }
    return *c;
}

void BM_PositionExport(benchmark::State &state, db::Engine e)
{
    db::Database &db = company(e).db();
    exports::PositionListChoice choice;
    choice.asOn = kDay;
    choice.exchange = QStringLiteral("NSE");
    int lines = 0;
    // Each iteration writes to the same path, and the counter shows the line count of the last
    // one.
    for (auto _ : state)
        lines = exports::exportPositionList(db, choice, out.filePath(QStringLiteral("POS"))).lines;
    state.counters["lines"] = lines;
}

// The yardstick: the database sums the positions itself and nothing is written. The expiry test
// drops the lapsed contract and HAVING drops closed positions, so of 80,000 client and contract
// pairs 68,572 remain.
void BM_PlainAggregate(benchmark::State &state, db::Engine e)
{
    db::Database &db = company(e).db();
    qint64 rows = 0;
    for (auto _ : state) {
        auto q = db.query(QStringLiteral("SELECT CLIENTCODE, SECURITYNAME, SUM(TRN_QTY) FROM {CUTRNMAST} "
                                         "WHERE EXCHANGE = ? AND TRADE_DATE <= ? AND EXPIRYDATE >= ? "
                                         "GROUP BY CLIENTCODE, SECURITYNAME HAVING SUM(TRN_QTY) <> 0"),
                          {QStringLiteral("NSE"), kDay, kDay});
        // Starts again in each iteration, so the counter gives the rows of one select and not of
        // all three.
        rows = 0;
        while (q.next()) {
            // Keeps the compiler from dropping the read of the sum as unused.
            benchmark::DoNotOptimize(q.value(2));
            ++rows;
        }
    }
    state.counters["rows"] = double(rows);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    for (db::Engine e : bench::engines()) {
        bench::add("PlainAggregate", e, BM_PlainAggregate)->Iterations(3);
        bench::add("PositionExport", e, BM_PositionExport)->Iterations(3);
        bench::ratio(std::string("positions of 20,000 clients over 1,000,000 trades / plain aggregate (") + bench::engineName(e) + ")",
                     bench::name("PositionExport", e), bench::name("PlainAggregate", e), 2.0);
    }
    const int rc = bench::run(argc, argv);
    // The map is global and would otherwise be destroyed after main has returned, when the
    // QCoreApplication is already gone. The result is kept in rc so that this can happen in
    // between.
    made.clear();
    return rc;
}
