// The scenario's broker's day at scale (by default 1,000,000 trades of 20,000
// clients, half on each exchange), on every engine the run reaches (SQLite;
// PostgreSQL too under scripts/with-postgres): each step of the day beside
// its baseline in the same process, with the ratio printed.
//
//   step                          baseline
//   trade import (both files)     the raw bulk load of the rows the import books
//   brokerage recalculation       one UPDATE of the day's trades
//   bills (4 runs)                one aggregate SELECT of the day's trades
//   contract numbering            one aggregate SELECT of the client-days
//
// A last line gives the least the bills can take: marking the trades they
// posted, alone, in one committed UPDATE, beside the bills' baseline.
//
// Each step and each baseline commits its work. The raw load writes the same
// rows as the import (each trade's client row and its clearing leg, with the
// columns the import fills from the file) under a spare trade date, and they
// are taken away again before the import.
//
// KOVRA_BENCH_TRADES and KOVRA_BENCH_CLIENTS scale the day.
#include "BenchSupport.h"
#include "DayRun.h"
#include "Scenario.h"

#include "contractnotes/ContractNumbering.h"
#include "db/BulkLoad.h"
#include "db/Database.h"
#include "schema/Schema.h"
#include "schema/Updation.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace kovra;
using namespace kovra::e2e;

namespace {

double ms(QElapsedTimer &t)
{
    const double v = double(t.nsecsElapsed()) / 1e6;
    t.restart();
    return v;
}

constexpr double kTarget = 2.0;

void line(db::Engine engine, const char *step, double stepMs, const char *baseline, double baseMs)
{
    const double ratio = stepMs / qMax(1.0, baseMs);
    std::printf("  %-26s %10.0f ms   %-32s %10.0f ms   ratio %6.2f  %s\n", step, stepMs, baseline, baseMs, ratio,
                ratio <= kTarget ? "met" : "MISSED");
    bench::step(engine, std::string("day: ") + QByteArray(step).trimmed().constData() + " / " + baseline, stepMs, baseMs);
}

// The spare trade date the raw load writes under.
QDate spareDate() { return {2025, 6, 14}; }

// The rows the import books for the scenario's trades, written by the bulk
// load alone: each trade's client row and its clearing leg.
qint64 rawLoad(db::Database &db, const Scenario &scenario)
{
    db::Transaction tx(db);
    db::BulkLoad load(db, QStringLiteral("CUTRNMAST"),
                      {"TRN_SLNO", "TRADENO", "TRADE_DATE", "INSTRUMENT_TYPE", "SYMBOL", "EXPIRYDATE", "STRIKEPRICE", "OPTIONTYPE",
                       "SECURITYNAME", "TRADEPRICE", "NETPRICE", "TRADE_TIME", "ORDER_TIME", "TRN_QTY", "UNIT", "MULTIPLIER",
                       "BRANCHID", "USERID", "TMID", "ORDERNO", "CLIENTCODE", "BOOKTYPE", "MKT_TYPE", "TRADESTATUS", "EXCHANGE",
                       "BUYSELLIND", "TRN_BROK", "BROKROUND"});
    qint64 serial = 900000000, lineNo = 0;
    const QString clearing = QStringLiteral("CLG01");
    for (const ScenarioTrade &t : scenario.trades()) {
        ++lineNo;
        for (const bool contra : {false, true}) {
            const int qty = (contra ? -t.lots : t.lots) * 1000;
            load.beginRow(lineNo);
            load.integer(++serial);
            load.integer(t.tradeNo);
            load.date(spareDate());
            load.text(t.instrument);
            load.text(t.symbol);
            load.date(t.expiry);
            load.number(t.strike);
            load.text(t.optionType);
            load.text(t.contract);
            load.number(t.price);
            load.number(t.price);
            load.text(u"10:15:00");
            load.text(u"10:14:00");
            load.number(Decimal(qty));
            load.number(Decimal(qty / 1000));
            load.number(Decimal(1000));
            load.text(u"41207");
            load.text(u"OP1");
            load.text(u"41207");
            load.integer(t.orderNo);
            load.text(contra ? clearing : t.client);
            load.text(u"RL");
            load.text(u"RL");
            load.text(u"11");
            load.text(t.exchange);
            load.text(QByteArrayView((qty < 0) ? "2" : "1"));
            load.number(Decimal());
            load.number(Decimal());
        }
    }
    const qint64 rows = load.finish();
    tx.commit();
    return rows;
}

qint64 count(db::Database &db, const QString &sql, const QVariantList &binds = {})
{
    return db::Query::toInteger(db.scalar(sql, binds));
}

void BM_ScenarioDay(benchmark::State &state, db::Engine engine)
{
    ScenarioSize size;
    size.clients = bench::envInt("KOVRA_BENCH_CLIENTS", 20000);
    size.tradesPerExchange = bench::envInt("KOVRA_BENCH_TRADES", 1000000) / 2;
    const QDate day = Scenario::tradeDate();
    for (auto _ : state) {
        bench::Company company(engine, schema::fullCatalogue());
        db::Database &db = company.db();
        // a company made by this release, as the program makes one: no older
        // data to bring up (an older company's steps would add the GST rates
        // the scenario's masters bring themselves)
        schema::markUpdationsDone(db);
        schema::upgrade(db);
        const QString folder = company.folder();
        QElapsedTimer t;
        t.start();
        const Scenario scenario(size);
        const double generateMs = ms(t);
        runDay(db, scenario, folder, Step::Masters, Step::Prices);
        const double mastersMs = ms(t);

        // the import beside the raw bulk load of the rows it books
        const qint64 rawRows = rawLoad(db, scenario);
        const double loadMs = ms(t);
        db.exec(QStringLiteral("DELETE FROM {CUTRNMAST} WHERE TRADE_DATE = ?"), {spareDate()});
        t.restart();
        runDay(db, scenario, folder, Step::Trades, Step::Trades);
        const double importMs = ms(t);
        const qint64 booked = count(db, QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST} WHERE TRADE_DATE = ?"), {day});
        t.restart();

        // the recalculation beside one UPDATE of the same trades
        {
            db::Transaction tx(db);
            db.exec(QStringLiteral("UPDATE {CUTRNMAST} SET TRN_BROK = ROUND(TRADEPRICE * 0.0001, 4) * TRN_QTY, "
                                   "BROKROUND = ROUND(TRADEPRICE * 0.0001, 4) * TRN_QTY WHERE TRADE_DATE = ?"),
                    {day});
            tx.commit();
        }
        const double updateMs = ms(t);
        runDay(db, scenario, folder, Step::Brokerage, Step::Brokerage);
        const double recalcMs = ms(t);

        // the bills beside one aggregate SELECT over the same trades
        const QString aggregate = QStringLiteral(
            "SELECT EXCHANGE, CLIENTCODE, SUM(ABS(TRN_QTY) * TRADEPRICE * MULTIPLIER), SUM(TRN_QTY * TRADEPRICE * MULTIPLIER), "
            "SUM(TRN_BROK), COUNT(*) FROM {CUTRNMAST} WHERE TRADE_DATE = ? GROUP BY EXCHANGE, CLIENTCODE");
        int groups = 0;
        {
            db::Query q = db.query(aggregate, {day});
            while (q.next())
                ++groups;
        }
        const double aggregateMs = ms(t);
        runDay(db, scenario, folder, Step::Bills, Step::Bills);
        const double billsMs = ms(t);
        const qint64 bills = count(db, QStringLiteral("SELECT COUNT(*) FROM {CUBILL}"));

        // the contract numbering of both exchanges beside one aggregate SELECT of its client-days
        db.exec(QStringLiteral("UPDATE {CUPARTYMST_FIXES} SET CONTRACTGENERATE = 'Y' WHERE PARTY_CD <> 'CLG01'"));
        t.restart();
        int clientDays = 0;
        {
            db::Query q = db.query(QStringLiteral("SELECT EXCHANGE, CLIENTCODE, SUM(TRADEPRICE * ABS(TRN_QTY)) FROM {CUTRNMAST} "
                                                  "WHERE TRADE_DATE = ? AND CLIENTCODE <> 'CLG01' "
                                                  "AND COALESCE(TRADESTATUS, ' ') NOT IN ('BF', 'CF', 'CL') GROUP BY EXCHANGE, CLIENTCODE"),
                                   {day});
            while (q.next())
                ++clientDays;
        }
        const double clientDaysMs = ms(t);
        int notes = 0;
        for (const QString &exchange : Scenario::exchanges()) {
            contractnotes::NumberingRequest r;
            r.exchange = exchange;
            r.from = r.to = day;
            contractnotes::CheckNumbering(db, r);
            for (const contractnotes::NumberedDay &d : contractnotes::NumberContractNotes(db, r))
                notes += d.notes;
        }
        const double numberingMs = ms(t);

        // The least the bills can take: marking the trades they posted, in one
        // committed UPDATE. The marks are first set aside (PostgreSQL's table
        // then vacuumed as autovacuum would, never repacked: a company's table
        // is not) and put back timed.
        auto markPosted = [&]() {
            {
                db::Transaction tx(db);
                db.exec(QStringLiteral("UPDATE {CUTRNMAST} SET POSTINGFLAG = 'Z' WHERE TRADE_DATE = ? AND POSTINGFLAG = 'Y'"), {day});
                tx.commit();
            }
            if (engine == db::Engine::Postgres)
                db.exec(QStringLiteral("VACUUM ANALYZE {CUTRNMAST}"));
            t.restart();
            db::Transaction tx(db);
            db.exec(QStringLiteral("UPDATE {CUTRNMAST} SET POSTINGFLAG = 'Y' WHERE TRADE_DATE = ? AND POSTINGFLAG = 'Z'"), {day});
            tx.commit();
            return ms(t);
        };
        const double markMs = markPosted();

        std::printf("\n%s: %d clients, %d trades; %lld trade rows booked (%lld by the raw load), %lld bills, "
                    "%d contract notes of %d client-days\n"
                    "  generated in %.0f ms, masters, files and prices %.0f ms\n",
                    bench::engineName(engine), size.clients, size.tradesPerExchange * 2, booked, rawRows, bills, notes, clientDays,
                    generateMs, mastersMs);
        line(engine, "trade import", importMs, "raw bulk load", loadMs);
        line(engine, "brokerage recalculation", recalcMs, "one UPDATE", updateMs);
        line(engine, "bills (4 runs)", billsMs, "one aggregate SELECT", aggregateMs);
        line(engine, "contract numbering", numberingMs, "one aggregate SELECT", clientDaysMs);
        line(engine, "  floor: marking posted", markMs, "one aggregate SELECT", aggregateMs);
        if (booked != rawRows || notes != clientDays || groups == 0) {
            std::printf("  the steps did not write what the baselines did\n");
            state.SkipWithError("the steps did not write what the baselines did");
        }
        state.counters["import_ratio"] = importMs / qMax(1.0, loadMs);
        state.counters["recalc_ratio"] = recalcMs / qMax(1.0, updateMs);
        state.counters["bills_ratio"] = billsMs / qMax(1.0, aggregateMs);
        state.counters["numbering_ratio"] = numberingMs / qMax(1.0, clientDaysMs);
        state.counters["mark_ratio"] = markMs / qMax(1.0, aggregateMs);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    for (db::Engine e : bench::engines())
        bench::add("ScenarioDay", e, BM_ScenarioDay)->Iterations(1);
    return bench::run(argc, argv);
}
