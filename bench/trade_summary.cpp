// The trade summary rebuilt from 1,000,000 trades (20,000 clients over ten
// days, as a company holds them), beside one plain INSERT ... SELECT ...
// GROUP BY of the same rows in the same run, and the ratio. SQLite always;
// PostgreSQL too when the PG* variables name a server (scripts/with-postgres).
#include "BenchSupport.h"
#include "db/BulkLoad.h"
#include "utilities/TradeSummary.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <map>

using namespace kovra;

namespace {

// KOVRA_BENCH_CLIENTS and KOVRA_BENCH_TRADES_PER_CLIENT give a smaller run.
const int kClients = bench::envInt("KOVRA_BENCH_CLIENTS", 20000);
// Fifty trades for each of 20,000 clients make the 1,000,000 rows. With kDays at 10 a client then
// has five trades on each day; a value below ten leaves the later days without rows.
const int kTradesPerClient = bench::envInt("KOVRA_BENCH_TRADES_PER_CLIENT", 50);
const int kDays = 10;

// One loaded company per engine, shared by both benchmarks. The constructor fills only CUTRNMAST;
// CUTRNMAST_SUMM is declared but stays empty until a benchmark writes it.
struct Trades {
    bench::Company company;
    qint64 trades = 0;

    explicit Trades(db::Engine e) : company(e, bench::declared({QStringLiteral("CUTRNMAST"), QStringLiteral("CUTRNMAST_SUMM"), QStringLiteral("DAYLOCK")}))
    {
        db::Database &db = company.db();
        const QStringList symbols = {QStringLiteral("USDINR"), QStringLiteral("EURINR"), QStringLiteral("GBPINR"),
                                     QStringLiteral("JPYINR")};
        const QDate first(2024, 6, 3), expiry(2024, 6, 26);
        db::Transaction t(db);
        // The loader takes values by position, so the calls in the row loop must follow this list
        // of 21 columns exactly.
        db::BulkLoad load(db, QStringLiteral("CUTRNMAST"),
                          {QStringLiteral("TRN_SLNO"), QStringLiteral("TRADE_DATE"), QStringLiteral("EXCHANGE"), QStringLiteral("CLIENTCODE"),
                           QStringLiteral("TRADESTATUS"), QStringLiteral("INSTRUMENT_TYPE"), QStringLiteral("SYMBOL"),
                           QStringLiteral("EXPIRYDATE"), QStringLiteral("STRIKEPRICE"), QStringLiteral("OPTIONTYPE"),
                           QStringLiteral("SECURITYNAME"), QStringLiteral("USERID"), QStringLiteral("TRN_QTY"), QStringLiteral("UNIT"),
                           QStringLiteral("TRADEPRICE"), QStringLiteral("NETPRICE"), QStringLiteral("TRN_BROK"),
                           QStringLiteral("MULTIPLIER"), QStringLiteral("CTCLID"), QStringLiteral("EXCH_NEW"), QStringLiteral("BOOKTYPE")});
        // A fixed seed gives the same rows on every run and on both engines, which keeps the
        // figures comparable.
        quint32 seed = 20240603;
        // The generator relies on unsigned 32-bit wrap-around. Its lowest two bits repeat every
        // four calls, so symbols come in a fixed rotation: from this seed GBPINR, EURINR, USDINR,
        // JPYINR.
        auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
        for (int c = 0; c < kClients; ++c) {
            const QString client = QStringLiteral("C%1").arg(c, 6, 10, QLatin1Char('0'));
            for (int k = 0; k < kTradesPerClient; ++k) {
                const quint32 r = next();
                const QString &symbol = symbols[int(r % 4)];
                const int lots = int((r >> 4) % 9) + 1;
                // One bit picks the sign and lots is 1 to 9, so a quantity is never zero. The
                // plain insert divides by SUM(TRN_QTY) within one sign and depends on this.
                const qint64 qty = ((r >> 9) & 1) ? lots : -lots;
                // Prices run from 8000 to 8399 paise, stored as 80.00 to 83.99 after the exact
                // decimal division by 100.
                const qint64 paise = 8000 + qint64((r >> 10) % 400);
                load.beginRow(++trades);
                load.integer(trades);
                // The day follows the trade's place within the client: trades 3, 13, 23, 33 and 43
                // all fall on 6 June 2024.
                load.date(first.addDays(k % kDays));
                load.text(u"NSE");
                load.text(client);
                load.text(u"11");
                load.text(u"FUTCUR");
                load.text(symbol);
                load.date(expiry);
                load.number(Decimal());
                load.text(u"FX");
                load.text(QString(QStringLiteral("FUTCUR") + symbol + QStringLiteral("26JUN2024")));
                load.text(((r >> 20) & 3) == 0 ? QStringView(u"U2") : QStringView(u"U1"));
                load.number(Decimal(qty));
                load.number(Decimal(qty));
                load.number(Decimal(paise) / Decimal(100));
                load.number(Decimal(paise) / Decimal(100));
                load.number(Decimal(lots) / Decimal(4));
                load.number(Decimal(1000));
                load.text(u"111111111111");
                // About half the rows hold null here and the rest NSE. EXCH_NEW is a grouping key,
                // and GROUP BY puts nulls in a group of their own, so this raises the number of
                // summary rows.
                if ((r >> 22) & 1)
                    load.null();
                else
                    load.text(u"NSE");
                load.text(u"RL");
            }
        }
        // The loader must finish before the commit, so that its last rows belong to the
        // transaction.
        load.finish();
        t.commit();
        db.refreshStatistics(QStringLiteral("CUTRNMAST"));
    }
};

std::map<db::Engine, std::unique_ptr<Trades>> &made()
{
    // The map is reached through a function so that main can empty it while the application object
    // still exists.
    static std::map<db::Engine, std::unique_ptr<Trades>> m;
    return m;
}

Trades &trades(db::Engine e)
{
    // Indexing adds a null pointer for a new engine, and the reference lets the next lines fill
    // that same entry. The slow load therefore happens once per engine.
    auto &t = made()[e];
    if (!t)
        t = std::make_unique<Trades>(e);
    return *t;
}

// The rebuild as the window runs it: the old summary goes and the new one is
// written, in one transaction.
void BM_Rebuild(benchmark::State &state, db::Engine e)
{
    // Fetched before the loop, so a first-time load is not counted in the measured time.
    Trades &t = trades(e);
    db::Database &db = t.company.db();
    qint64 rows = 0;
    for (auto _ : state) {
        // The plan is made again on each pass and its cost is part of the measurement. From the
        // second pass on there is an earlier summary to replace.
        const utilities::SummaryResult r = utilities::rebuildSummary(db, utilities::planSummaryRebuild(db), QStringLiteral("BENCH"));
        rows = r.written;
    }
    state.counters["trades"] = double(t.trades);
    state.counters["rows"] = double(rows);
}

// The least the database can do: one grouped insert of the same rows into
// an empty summary.
void BM_PlainGroupBy(benchmark::State &state, db::Engine e)
{
    Trades &t = trades(e);
    db::Database &db = t.company.db();
    // One list serves the insert, the select and the grouping, since arg() replaces every %1. The
    // columns therefore cannot fall out of step.
    const QString keys = QStringLiteral(
        "TRADE_DATE, EXCHANGE, CLIENTCODE, TRADESTATUS, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, STRIKEPRICE, OPTIONTYPE, "
        "SECURITYNAME, USERID, ORGCLIENTID, BOOKTYPE, BOOKTYPENAME, MULTIPLIER, CTCLID, REMARK, EXCH_NEW");
    for (auto _ : state) {
        // Emptying the summary is left out of the timing; without the delete each pass would add
        // its rows to those of the last.
        state.PauseTiming();
        db.exec(QStringLiteral("DELETE FROM {CUTRNMAST_SUMM}"));
        state.ResumeTiming();
        // The CASE keeps positive and negative quantities apart, so they never cancel in the
        // divisor. Prices are weighted by quantity: 2 at 80.00 and 3 at 81.00 give 403 / 5 =
        // 80.60.
        db.exec(QStringLiteral("INSERT INTO {CUTRNMAST_SUMM} (%1, UNIT, TRN_QTY, TRADEPRICE, NETPRICE, TRN_BROK) "
                               "SELECT %1, SUM(UNIT), SUM(TRN_QTY), SUM(TRADEPRICE * TRN_QTY) / SUM(TRN_QTY), "
                               "SUM(NETPRICE * TRN_QTY) / SUM(TRN_QTY), SUM(TRN_BROK) FROM {CUTRNMAST} "
                               "GROUP BY %1, CASE WHEN TRN_QTY < 0 THEN -1 ELSE 1 END")
                    .arg(keys));
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    for (db::Engine e : bench::engines()) {
        bench::add("SummaryRebuild", e, BM_Rebuild)->Iterations(3);
        bench::add("PlainGroupBy", e, BM_PlainGroupBy)->Iterations(3);
        // The two names are built from the same strings as the registrations above; change one and
        // the other must follow.
        bench::ratio(std::string("summary rebuild / plain INSERT SELECT GROUP BY (") + bench::engineName(e) + ")",
                     bench::name("SummaryRebuild", e), bench::name("PlainGroupBy", e), 1.5);
    }
    const int rc = bench::run(argc, argv);
    made().clear(); // the companies close while the application still stands
    return rc;
}
