// The commodity daily margin report of NCDEX for 20,000 clients holding
// 200,000 trades (ten a client over twenty contracts), the day and the
// previous margin date side by side, on SQLite and, when the PG* variables
// name a server (scripts/with-postgres), on PostgreSQL. Beside it, in the
// same run: one plain aggregate SELECT of the same trades a day, per
// position (the least the report reads) and per client. The ratios are
// printed at the end (goal: within 2x).
#include "margin/CommodityMarginReport.h"

#include "BenchSupport.h"

#include "db/BulkLoad.h"
#include "db/Database.h"

#include <QCoreApplication>
#include <QLocale>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

using namespace kovra;

namespace {

// KOVRA_BENCH_CLIENTS and KOVRA_BENCH_TRADES_PER_CLIENT give a smaller run.
const int kClients = bench::envInt("KOVRA_BENCH_CLIENTS", 20000);
const int kTradesPerClient = bench::envInt("KOVRA_BENCH_TRADES_PER_CLIENT", 10);
// D is the report's day and P the previous margin date. The loading and all three benchmarks use
// both.
const QDate D(2026, 12, 15), P(2026, 12, 14);

struct Contract {
    QString symbol;
    QDate expiry;
    // GUAR expiring on 20 January 2027 gives FUTCOMGUAR20JAN2027. The same text goes into
    // CODAILYPRICE as CONTNAME and into the trades as SECURITYNAME, so both must keep taking it
    // from here. The C locale keeps the month names English.
    QString name() const { return (QStringLiteral("FUTCOM") + symbol + QLocale::c().toString(expiry, QStringLiteral("ddMMMyyyy"))).toUpper(); }
};

// Twenty contracts, with the two expiries of a symbol next to each other: 0 and 1 are GUAR, 2 and
// 3 CHANA. Both expiries lie after D, so the expiry filters of the aggregates drop no trade.
QList<Contract> contracts()
{
    QList<Contract> out;
    for (const char *s : {"GUAR", "CHANA", "JEERA", "SOYBEAN", "TURMERIC", "CASTOR", "COTTON", "MAIZE", "BARLEY", "DHANIYA"})
        for (const QDate &e : {QDate(2027, 1, 20), QDate(2027, 2, 19)})
            out.append({QString::fromLatin1(s), e});
    return out;
}

// One loaded company for an engine. The constructor writes all the rows in one transaction and
// refreshes the statistics after the commit, so that the queries are planned for the tables' full
// size.
class Day {
public:
    explicit Day(db::Engine engine)
        : m_company(engine, schema::fullCatalogue())
    {
        auto &db = m_company.db();
        const QList<Contract> cs = contracts();
        db::Transaction tx(db);
        for (int i = 0; i < cs.size(); ++i)
            for (const QDate &day : {D, P}) {
                // Closing prices differ between contracts, and by 5 between the days: contract 2
                // closes at 1079 on D and 1074 on P.
                db.exec(QStringLiteral("INSERT INTO {CODAILYPRICE} (WDATE, EXCHANGE, CONTNAME, EXPIRYDATE, CLOSPRICE) VALUES (?, 'NCDEX', ?, ?, ?)"),
                        {day, cs[i].name(), cs[i].expiry, 1000 + 37 * i + (day == D ? 5 : 0)});
                db.exec(QStringLiteral("INSERT INTO {DLYMGN} (MDATE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, PREEXP, ADDMARGL, ADDMARGS) "
                                       "VALUES (?, 'FUTCOM', ?, ?, ?, 2, 3)"),
                        {day, cs[i].symbol, cs[i].expiry, i % 3});
            }
        {
            db::BulkLoad clients(db, QStringLiteral("CUPARTYMST"), {QStringLiteral("PAR_CODE"), QStringLiteral("PAR_NAME")});
            db::BulkLoad margins(db, QStringLiteral("CUMARGIN"),
                                 {QStringLiteral("WDATE"), QStringLiteral("EXCHANGE"), QStringLiteral("FILETYPE"), QStringLiteral("CLIENTCD"),
                                  QStringLiteral("MARGIN"), QStringLiteral("MTMVALUE")});
            qint64 m = 0;
            for (int c = 0; c < kClients; ++c) {
                const QString code = QStringLiteral("C%1").arg(c, 6, 10, QLatin1Char('0'));
                clients.beginRow(c + 1);
                clients.text(code);
                clients.text(QStringLiteral("Client number %1").arg(c));
                // Each client has a margin row for both days, with the same amounts: client 523
                // has 1023 and 123.
                for (const QDate &day : {D, P}) {
                    margins.beginRow(++m);
                    margins.date(day);
                    margins.text(QStringLiteral("NCDEX"));
                    margins.text(QStringLiteral("MG13"));
                    margins.text(code);
                    margins.number(Decimal(1000 + c % 500));
                    margins.number(Decimal(100 + c % 50));
                }
            }
            clients.finish();
            margins.finish();
        }
        {
            db::BulkLoad trades(db, QStringLiteral("COTRNMAST"),
                                {QStringLiteral("TRN_SLNO"), QStringLiteral("TRADE_DATE"), QStringLiteral("TRADESTATUS"),
                                 QStringLiteral("CLIENTCODE"), QStringLiteral("EXCHANGE"), QStringLiteral("INSTRUMENT_TYPE"),
                                 QStringLiteral("SYMBOL"), QStringLiteral("EXPIRYDATE"), QStringLiteral("SECURITYNAME"),
                                 QStringLiteral("MULTIPLIER"), QStringLiteral("TRN_QTY")});
            qint64 line = 0;
            for (int c = 0; c < kClients; ++c) {
                const QString code = QStringLiteral("C%1").arg(c, 6, 10, QLatin1Char('0'));
                for (int t = 0; t < kTradesPerClient; ++t) {
                    // 3 and 20 share no factor, so up to twenty trades of a client all fall on
                    // different contracts: client 0 takes 0, 3, 6 and so on to 18, then 1, 4 and
                    // 7. Ten trades therefore make ten positions, 200,000 in all.
                    const Contract &k = cs[(c * 7 + t * 3) % cs.size()];
                    trades.beginRow(++line);
                    trades.integer(line);
                    // Trades are spread over the twenty days from 26 November to D. One in twenty
                    // is dated D itself and so counts for D but not for P, which makes the two
                    // sides of the report differ.
                    trades.date(D.addDays(-((c + t) % 20)));
                    trades.text(t % 2 ? QStringLiteral("12") : QStringLiteral("11"));
                    trades.text(code);
                    trades.text(QStringLiteral("NCDEX"));
                    trades.text(QStringLiteral("FUTCOM"));
                    trades.text(k.symbol);
                    trades.date(k.expiry);
                    trades.text(k.name());
                    trades.number(Decimal(10));
                    // Every third trade, from t = 0, is negative and has a factor of two. For
                    // client 0 the quantities start -2, 2, 3, -8, and none is ever zero.
                    trades.number(Decimal(((t % 3) ? 1 : -2) * (1 + (c + t) % 4)));
                }
            }
            trades.finish();
        }
        tx.commit();
        for (const char *t : {"COTRNMAST", "CUPARTYMST", "CUMARGIN", "CODAILYPRICE", "DLYMGN"})
            db.refreshStatistics(QString::fromLatin1(t));
    }
    db::Database &db() { return m_company.db(); }

private:
    bench::Company m_company;
};

// The map sits behind a function that main can also reach, to empty it. Left to itself, a static
// is destroyed after main has returned, when the QCoreApplication there is already gone.
std::map<db::Engine, std::unique_ptr<Day>> &days()
{
    static std::map<db::Engine, std::unique_ptr<Day>> d;
    return d;
}

// The first call for an engine finds a null pointer and loads the company; later calls reuse it.
// The benchmarks call this before their loops, so the loading isn't timed. If the loading throws,
// the entry stays null and the next call tries again.
Day &day(db::Engine e)
{
    auto &d = days()[e];
    if (!d)
        d = std::make_unique<Day>(e);
    return *d;
}

void BM_Report(benchmark::State &state, db::Engine e)
{
    auto &db = day(e).db();
    qint64 rows = 0;
    for (auto _ : state)
        rows = margin::commodityMarginRows(db, {QStringLiteral("NCDEX"), D, P}).size();
    state.counters["rows"] = double(rows);
}

// The least a report of these trades reads: each day's open quantity of
// every position (client and contract), one grouped select a day.
void BM_PositionAggregate(benchmark::State &state, db::Engine e)
{
    auto &db = day(e).db();
    qint64 rows = 0;
    for (auto _ : state) {
        // Reset in each run, so the counter holds one run's rows. By default that is 200,000
        // positions for D and 190,000 for P, as 10,000 trades are dated D.
        rows = 0;
        for (const QDate &x : {D, P}) {
            auto q = db.query(QStringLiteral("SELECT CLIENTCODE, SECURITYNAME, SUM(TRN_QTY) FROM {COTRNMAST} WHERE EXCHANGE = 'NCDEX' "
                                             "AND EXPIRYDATE >= ? AND TRADE_DATE <= ? GROUP BY CLIENTCODE, SECURITYNAME"),
                              {x, x});
            while (q.next())
                ++rows;
        }
    }
    state.counters["rows"] = double(rows);
}

// For scale: the same trades summed per client only.
void BM_ClientAggregate(benchmark::State &state, db::Engine e)
{
    auto &db = day(e).db();
    qint64 rows = 0;
    for (auto _ : state) {
        rows = 0;
        for (const QDate &x : {D, P}) {
            // ABS keeps a client's positive and negative quantities from cancelling out. By
            // default every client still has trades on P, so the count is 40,000, 20,000 for each
            // day.
            auto q = db.query(QStringLiteral("SELECT CLIENTCODE, SUM(ABS(TRN_QTY) * MULTIPLIER) FROM {COTRNMAST} WHERE EXCHANGE = 'NCDEX' "
                                             "AND EXPIRYDATE >= ? AND TRADE_DATE <= ? GROUP BY CLIENTCODE"),
                              {x, x});
            while (q.next())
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
        bench::add("CommodityMarginReport", e, BM_Report)->Iterations(3);
        bench::add("PositionAggregate", e, BM_PositionAggregate)->Iterations(3);
        bench::add("ClientAggregate", e, BM_ClientAggregate)->Iterations(3);
        bench::ratio(std::string("daily margin report / position aggregate (") + bench::engineName(e) + ")",
                     bench::name("CommodityMarginReport", e), bench::name("PositionAggregate", e), 2.0);
        bench::ratio(std::string("daily margin report / client aggregate (") + bench::engineName(e) + ")",
                     bench::name("CommodityMarginReport", e), bench::name("ClientAggregate", e), 2.0);
    }
    // The result is kept so that the companies can be closed between the last benchmark and the
    // return.
    const int rc = bench::run(argc, argv);
    // The companies close while the application still stands.
    days().clear();
    return rc;
}
