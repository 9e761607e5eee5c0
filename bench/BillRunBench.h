#pragma once

// What the two bill run benchmarks share: the company a generated day is
// billed in (BillingDays.h), and the timed runs beside one aggregate over the
// same trades, with the marking floor and the floor of one pass that reads
// and marks after them. Each benchmark brings its own trades.
#include "BenchSupport.h"
#include "BillingDays.h"
#include "StoredRows.h"
#include "billing/BillRun.h"
#include "db/Database.h"
#include "db/Dialect.h"
#include "db/Query.h"
#include "db/RowReader.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>

namespace kovra::bench {

// One round's times: the two runs beside the aggregate, the first run beside
// the floor of its required writes.
struct BillRound {
    double perRun = 0, aggregateMs = 0, firstMs = 0, floorMs = 0;
};

inline void printMarkingFloors(benchmark::State &state, db::Database &day, const QString &markFilter, double aggregateMs, double firstMs);
inline BillRound requiredWritesFloor(benchmark::State &state, std::unique_ptr<db::Database> &db, QTemporaryDir &dir,
                                     const std::function<void(db::Database &, int clients, int trades)> &generate,
                                     const QString &aggregate, const QString &markFilter, int clients, int trades,
                                     const QString &billType, BillRound times);

// One round: generates the day with `generate`, times one aggregate over the
// day's trades of `tradeFilter` (" AND ..." or empty), bills the day with
// `billType` twice (the day, then the posted day again), and times the floor
// of the first run's required writes on a twin of the day generated afresh;
// with `detail`, the floors of marking the trades of `markFilter` posted
// alone too.
inline BillRound billRound(benchmark::State &state, const std::function<void(db::Database &, int clients, int trades)> &generate,
                           const QString &tradeFilter, const QString &billType, const QString &markFilter, bool detail)
{
    const int clients = envInt("KOVRA_BENCH_CLIENTS", 10000);
    const int trades = envInt("KOVRA_BENCH_TRADES", 1000000);
    QTemporaryDir dir;
    dir.setAutoRemove(!qEnvironmentVariableIsSet("KOVRA_BENCH_KEEP"));
    auto db = openCompany(dir);
    if (!dir.autoRemove())
        std::printf("company kept in %s\n", qPrintable(dir.path()));
    QElapsedTimer timer;
    timer.start();
    generate(*db, clients, trades);
    const double generateMs = double(timer.elapsed());

    // The baseline: one aggregate over the same trades, as a report would run
    // it. Read once untimed first, on both engines alike: the first read after
    // the load pays for the pages' first visit (and on PostgreSQL for setting
    // the rows' visibility hints), which no later read does. Then the least of
    // three timed reads.
    const QString aggregate = QStringLiteral("SELECT CLIENTCODE, SUM(ABS(TRN_QTY) * TRADEPRICE * MULTIPLIER), SUM(TRN_QTY * TRADEPRICE * MULTIPLIER), "
                                             "SUM(TRN_BROK), COUNT(*) FROM {CUTRNMAST} WHERE TRADE_DATE = ? AND EXCHANGE = ?%1 "
                                             "GROUP BY CLIENTCODE")
                                  .arg(tradeFilter);
    int groups = 0;
    auto readAggregate = [&] {
        timer.restart();
        db::Query q = db->query(aggregate, {kBillDay, QStringLiteral("NSE")});
        groups = 0;
        while (q.next())
            ++groups;
        return double(timer.elapsed());
    };
    const double coldAggregateMs = readAggregate();
    double unmeasuredAggregateMs = readAggregate();
    for (int i = 0; i < 2; ++i)
        unmeasuredAggregateMs = qMin(unmeasuredAggregateMs, readAggregate());
    // A company's trade table has its planner statistics (the server's own
    // upkeep takes them soon after a load): the baseline is timed on the table
    // measured. The figure on the table as generated, which earlier runs of
    // this benchmark used, is printed beside it.
    db->refreshStatistics(QStringLiteral("CUTRNMAST"));
    double aggregateMs = readAggregate();
    for (int i = 0; i < 2; ++i)
        aggregateMs = qMin(aggregateMs, readAggregate());

    billing::BillRunRequest r;
    r.exchange = QStringLiteral("NSE");
    r.tradeDate = kBillDay;
    r.postingDate = kBillPosting;
    r.previousDay = kBillPrevious;
    r.billType = billType;
    r.user = QStringLiteral("OP1");
    r.machine = QStringLiteral("bench");
    double runMs = 0, firstMs = 0;
    int runs = 0;
    while (runs < 2) {
        timer.restart();
        QElapsedTimer step;
        step.start();
        const bool steps = qEnvironmentVariableIsSet("KOVRA_BENCH_STEPS");
        const billing::DayOutcome out = billing::PostDay(*db, r, [&](const QString &status) {
            if (steps)
                std::printf("%8lld ms  %s\n", step.elapsed(), qPrintable(status));
        });
        runMs += double(timer.elapsed());
        if (++runs == 1)
            firstMs = runMs;
        if (out.status != billing::DayOutcome::Status::Posted)
            state.SkipWithError(out.message.toUtf8().constData());
        state.counters["bills"] = out.bills;
    }
    const double perRun = runMs / qMax(1, runs);
    state.counters["trades"] = trades;
    state.counters["generate_ms"] = generateMs;
    state.counters["aggregate_ms"] = aggregateMs;
    state.counters["cold_aggregate_ms"] = coldAggregateMs;
    state.counters["unmeasured_aggregate_ms"] = unmeasuredAggregateMs;
    state.counters["run_ms"] = perRun;
    state.counters["ratio"] = perRun / qMax(1.0, aggregateMs);
    std::printf("%s: %d clients, %d trades: aggregate %.0f ms (first read %.0f ms), bill run %.0f ms, ratio %.2f\n",
                db->engine() == db::Engine::Postgres ? "PostgreSQL" : "SQLite", groups, trades, aggregateMs, coldAggregateMs, perRun,
                perRun / qMax(1.0, aggregateMs));
    if (db->engine() == db::Engine::Postgres)
        std::printf("aggregate on the table as generated, before its statistics: %.0f ms; first run / that %.2f\n", unmeasuredAggregateMs,
                    firstMs / qMax(1.0, unmeasuredAggregateMs));
    std::printf("first run (the day posted) %.0f ms, ratio %.2f; a run of a posted day %.0f ms, ratio %.2f\n", firstMs,
                firstMs / qMax(1.0, aggregateMs), (runMs - firstMs) / qMax(1, runs - 1), (runMs - firstMs) / qMax(1, runs - 1) / qMax(1.0, aggregateMs));

    if (detail)
        printMarkingFloors(state, *db, markFilter, aggregateMs, firstMs);
    return requiredWritesFloor(state, db, dir, generate, aggregate, markFilter, clients, trades, billType,
                               {perRun, aggregateMs, firstMs, 0});
}

// The least a first run can take, printed beside its figures: marking the
// day's trades posted (one UPDATE), and reading and marking them in one pass
// or in two statements.
inline void printMarkingFloors(benchmark::State &state, db::Database &day, const QString &markFilter, double aggregateMs, double firstMs)
{
    db::Database *db = &day;
    // The least a first run can take: marking the day's trades posted, as the
    // run marks them, in one committed UPDATE. The flags are cleared first and
    // PostgreSQL's table is vacuumed as autovacuum would, never repacked:
    // timed as a company holds it.
    const QString marked = QStringLiteral(" WHERE TRADE_DATE = ? AND EXCHANGE = 'NSE'") + markFilter;
    auto markPosted = [&]() {
        {
            db::Transaction tx(*db);
            db->exec(QStringLiteral("UPDATE {CUTRNMAST} SET POSTINGFLAG = NULL") + marked, {kBillDay});
            tx.commit();
        }
        if (db->engine() == db::Engine::Postgres)
            db->exec(QStringLiteral("VACUUM ANALYZE {CUTRNMAST}"));
        QElapsedTimer markTimer;
        markTimer.start();
        db::Transaction tx(*db);
        // The day's rows in the order stored where they lie together, as the run finds them.
        const db::Dialect::StoredStretch stretch = db->dialect().storedStretch(
            *db, QStringLiteral("CUTRNMAST"), QStringLiteral("TRADE_DATE = ? AND EXCHANGE = 'NSE'"), {kBillDay});
        db->exec(QStringLiteral("UPDATE {CUTRNMAST}") + stretch.tableSuffix + QStringLiteral(" SET POSTINGFLAG = 'Y'") + marked
                     + QStringLiteral(" AND (POSTINGFLAG IS NULL OR POSTINGFLAG <> 'Y')")
                     + (stretch.condition.isEmpty() ? QString() : QString(QStringLiteral(" AND ") + stretch.condition)),
                 {kBillDay});
        tx.commit();
        return double(markTimer.elapsed());
    };
    const double markMs = markPosted();
    state.counters["first_run_ms"] = firstMs;
    state.counters["mark_ms"] = markMs;
    state.counters["mark_ratio"] = markMs / qMax(1.0, aggregateMs);
    std::printf("marking the day's trades posted alone (one UPDATE, committed) on the table as held %.0f ms = %.2fx the "
                "aggregate\n",
                markMs, markMs / qMax(1.0, aggregateMs));

    // The least the run's read and marking take together: one pass that marks
    // the day's trades posted and returns the columns the bill sums, read as
    // they stream, committed. From the flags cleared and the table vacuumed,
    // as above.
    auto readAndMark = [&]() {
        {
            db::Transaction tx(*db);
            db->exec(QStringLiteral("UPDATE {CUTRNMAST} SET POSTINGFLAG = NULL") + marked, {kBillDay});
            tx.commit();
        }
        if (db->engine() == db::Engine::Postgres)
            db->exec(QStringLiteral("VACUUM ANALYZE {CUTRNMAST}"));
        QElapsedTimer passTimer;
        passTimer.start();
        db::Transaction tx(*db);
        const db::Dialect::StoredStretch stretch = db->dialect().storedStretch(
            *db, QStringLiteral("CUTRNMAST"), QStringLiteral("TRADE_DATE = ? AND EXCHANGE = 'NSE'"), {kBillDay});
        db::RowReader rows(*db,
                           QStringLiteral("UPDATE {CUTRNMAST}") + stretch.tableSuffix + QStringLiteral(" SET POSTINGFLAG = 'Y'") + marked
                               + QStringLiteral(" AND (POSTINGFLAG IS NULL OR POSTINGFLAG <> 'Y')")
                               + (stretch.condition.isEmpty() ? QString() : QString(QStringLiteral(" AND ") + stretch.condition))
                               + QStringLiteral(" RETURNING CLIENTCODE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, STRIKEPRICE, OPTIONTYPE, "
                                                "SECURITYNAME, MULTIPLIER, TRADESTATUS, EXCH_NEW, APFLAG, TRADEPRICE, BRCODE, "
                                                "CLIENT_STATECD, DEALING_STATECD, USERID, ORGCLIENTID, BOOKTYPE, BOOKTYPENAME, CTCLID, "
                                                "REMARK, TRN_QTY, REF_PRICE, UNIT, TRN_BROK, NETPRICE"),
                           {kBillDay});
        while (rows.next())
            benchmark::DoNotOptimize(receiveRow(rows));
        tx.commit();
        return double(passTimer.elapsed());
    };
    const double passMs = readAndMark();
    state.counters["read_and_mark_ms"] = passMs;
    std::printf("reading and marking the day in one pass (UPDATE ... RETURNING the bill's columns, streamed, committed) %.0f ms = "
                "%.2fx the aggregate; first run / that %.2f\n",
                passMs, passMs / qMax(1.0, aggregateMs), firstMs / qMax(1.0, passMs));
    // Beside it, the same read and marking as two statements: the day's
    // columns read, then the rows marked, committed.
    auto readThenMark = [&]() {
        {
            db::Transaction tx(*db);
            db->exec(QStringLiteral("UPDATE {CUTRNMAST} SET POSTINGFLAG = NULL") + marked, {kBillDay});
            tx.commit();
        }
        if (db->engine() == db::Engine::Postgres)
            db->exec(QStringLiteral("VACUUM ANALYZE {CUTRNMAST}"));
        QElapsedTimer twoTimer;
        twoTimer.start();
        db::Transaction tx(*db);
        const db::Dialect::StoredStretch stretch = db->dialect().storedStretch(
            *db, QStringLiteral("CUTRNMAST"), QStringLiteral("TRADE_DATE = ? AND EXCHANGE = 'NSE'"), {kBillDay});
        const QString inStretch = stretch.condition.isEmpty() ? QString() : QString(QStringLiteral(" AND ") + stretch.condition);
        {
            db::RowReader rows(*db,
                               QStringLiteral("SELECT CLIENTCODE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, STRIKEPRICE, OPTIONTYPE, "
                                              "SECURITYNAME, MULTIPLIER, TRADESTATUS, EXCH_NEW, APFLAG, TRADEPRICE, BRCODE, "
                                              "CLIENT_STATECD, DEALING_STATECD, USERID, ORGCLIENTID, BOOKTYPE, BOOKTYPENAME, CTCLID, "
                                              "REMARK, TRN_QTY, REF_PRICE, UNIT, TRN_BROK, NETPRICE FROM {CUTRNMAST}")
                                   + stretch.tableSuffix + marked + inStretch,
                               {kBillDay});
            while (rows.next())
                benchmark::DoNotOptimize(receiveRow(rows));
        }
        db->exec(QStringLiteral("UPDATE {CUTRNMAST}") + stretch.tableSuffix + QStringLiteral(" SET POSTINGFLAG = 'Y'") + marked
                     + QStringLiteral(" AND (POSTINGFLAG IS NULL OR POSTINGFLAG <> 'Y')") + inStretch,
                 {kBillDay});
        tx.commit();
        return double(twoTimer.elapsed());
    };
    const double twoMs = readThenMark();
    state.counters["read_then_mark_ms"] = twoMs;
    std::printf("the same as two statements (the columns read, then the rows marked, committed) %.0f ms = %.2fx the aggregate\n",
                twoMs, twoMs / qMax(1.0, aggregateMs));

}

// The floor of the first run's required writes, in a twin of the day (the
// day's company is dropped first); `times` given, with the floor filled in.
inline BillRound requiredWritesFloor(benchmark::State &state, std::unique_ptr<db::Database> &db, QTemporaryDir &dir,
                                     const std::function<void(db::Database &, int clients, int trades)> &generate,
                                     const QString &aggregate, const QString &markFilter, int clients, int trades,
                                     const QString &billType, BillRound times)
{
    const double aggregateMs = times.aggregateMs, firstMs = times.firstMs;
    const QString marked = QStringLiteral(" WHERE TRADE_DATE = ? AND EXCHANGE = 'NSE'") + markFilter;
    // The floor of the bill's required writes: the one pass that reads and
    // marks the day (as the run takes it on the engine: streamed returned
    // rows, or the columns read then the rows marked) and every row the run
    // stores (bills and their log, ledger lines, detail rows, scrip summary,
    // trade summary, position rows) written by the bulk-load service, in one
    // transaction, committed. The rows are the posted day's own, read back
    // from this company. They are written into a twin company holding the same
    // day generated afresh and measured: the first run meets the trade
    // table's pages as the load packed them, and marking grows each row, so
    // a floor timed here, on pages the runs have already spread out, would
    // be a pass no first run can take.
    const QVariantList day{kBillDay};
    const QList<StoredRows> stored{
        readStoredRows(*db, QStringLiteral("CUBILL"), QStringLiteral("BDATE = ?"), day),
        readStoredRows(*db, QStringLiteral("CUBILL_LOG"), QStringLiteral("BDATE = ? AND STATUS = 'ADD'"), day, QStringLiteral("BILLNO")),
        readStoredRows(*db, QStringLiteral("PARTYTRN"), QStringLiteral("VALUE_DATE = ?"), day),
        readStoredRows(*db, QStringLiteral("CUSTOCKTRN"), QStringLiteral("VALUE_DATE = ?"), day),
        readStoredRows(*db, QStringLiteral("SCRIPSUMCUR"), QStringLiteral("BDATE = ?"), day),
        readStoredRows(*db, QStringLiteral("CUTRNMAST_SUMM"), QStringLiteral("TRADE_DATE = ?"), day),
        readStoredRows(*db, QStringLiteral("CUTRNMAST"), QStringLiteral("TRADE_DATE = ? AND TRADESTATUS IN ('BF', 'CF')"), day)};
    qint64 storedRows = 0;
    for (const StoredRows &t : std::as_const(stored))
        storedRows += t.rowCount();
    if (db->engine() == db::Engine::Postgres && dir.autoRemove())
        db->exec(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(db->schemaOf(db->owner())));
    db.reset();
    QTemporaryDir twinDir;
    auto twin = openCompany(twinDir, QStringLiteral("T"));
    generate(*twin, clients, trades);
    {
        // As the day was before its first run: read once, then measured.
        db::Query q = twin->query(aggregate, {kBillDay, QStringLiteral("NSE")});
        while (q.next()) {
        }
    }
    twin->refreshStatistics(QStringLiteral("CUTRNMAST"));
    double floorMs = 0, floorPassMs = 0, floorWritesMs = 0;
    {
        QElapsedTimer floorTimer;
        floorTimer.start();
        db::Transaction tx(*twin);
        const db::Dialect::StoredStretch stretch = twin->dialect().storedStretch(
            *twin, QStringLiteral("CUTRNMAST"), QStringLiteral("TRADE_DATE = ? AND EXCHANGE = 'NSE'"), {kBillDay});
        const QString inStretch = stretch.condition.isEmpty() ? QString() : QString(QStringLiteral(" AND ") + stretch.condition);
        const QString columns = QStringLiteral("CLIENTCODE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, STRIKEPRICE, OPTIONTYPE, "
                                               "SECURITYNAME, MULTIPLIER, TRADESTATUS, EXCH_NEW, APFLAG, TRADEPRICE, BRCODE, "
                                               "CLIENT_STATECD, DEALING_STATECD, USERID, ORGCLIENTID, BOOKTYPE, BOOKTYPENAME, CTCLID, "
                                               "REMARK, TRN_QTY, REF_PRICE, UNIT, TRN_BROK, NETPRICE");
        const QString mark = QStringLiteral("UPDATE {CUTRNMAST}") + stretch.tableSuffix + QStringLiteral(" SET POSTINGFLAG = 'Y'") + marked
                             + QStringLiteral(" AND (POSTINGFLAG IS NULL OR POSTINGFLAG <> 'Y')") + inStretch;
        if (twin->dialect().streamsReturnedRows()) {
            db::RowReader rows(*twin, mark + QStringLiteral(" RETURNING ") + columns, {kBillDay});
            while (rows.next())
                benchmark::DoNotOptimize(receiveRow(rows));
        } else {
            {
                db::RowReader rows(*twin, QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM {CUTRNMAST}") + stretch.tableSuffix
                                              + marked + inStretch,
                                   {kBillDay});
                while (rows.next())
                    benchmark::DoNotOptimize(receiveRow(rows));
            }
            twin->exec(mark, {kBillDay});
        }
        floorPassMs = double(floorTimer.elapsed());
        for (const StoredRows &t : std::as_const(stored))
            writeStoredRows(*twin, t);
        floorWritesMs = double(floorTimer.elapsed()) - floorPassMs;
        tx.commit();
        floorMs = double(floorTimer.elapsed());
    }
    state.counters["required_writes_ms"] = floorMs;
    std::printf("the floor of the bill's required writes (the read-and-mark pass as the run takes it, and the %lld rows the run "
                "stores written by the bulk-load service, committed, in a twin of the day as generated) %.0f ms = %.2fx the aggregate; first run / that %.2f\n",
                storedRows, floorMs, floorMs / qMax(1.0, aggregateMs), firstMs / qMax(1.0, floorMs));
    std::printf("  of which the pass %.0f ms, the stored rows %.0f ms, the commit %.0f ms\n", floorPassMs, floorWritesMs,
                floorMs - floorPassMs - floorWritesMs);
    if (floorMs > 1.25 * floorPassMs && firstMs > 4 * aggregateMs)
        std::printf("  the required writes alone take %.2fx the pass, past the 1.25x of the goal: the run is measured against "
                    "them (first run / that %.2f)\n",
                    floorMs / qMax(1.0, floorPassMs), firstMs / qMax(1.0, floorMs));
    if (twin->engine() == db::Engine::Postgres && dir.autoRemove())
        twin->exec(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(twin->schemaOf(twin->owner())));
    times.floorMs = floorMs;
    return times;
}

// The bill run beside its baselines in rounds (bench::rounds()), each round
// on a day generated afresh: the runs beside one aggregate of the trades,
// and the first run beside the floor of its required writes.
inline void measureBillRun(benchmark::State &state, const std::function<void(db::Database &, int clients, int trades)> &generate,
                           const QString &tradeFilter, const QString &billType, const QString &markFilter)
{
    Rounds runs, firsts;
    db::Engine engine = processEngine();
    for (auto _ : state) {
        for (int round = 0; round < rounds(); ++round) {
            const BillRound r = billRound(state, generate, tradeFilter, billType, markFilter, round == 0);
            std::printf("round %d: bill run %.0f ms, aggregate %.0f ms; first run %.0f ms, its required writes %.0f ms (%.2fx)\n",
                        round + 1, r.perRun, r.aggregateMs, r.firstMs, r.floorMs, r.firstMs / qMax(1.0, r.floorMs));
            std::fflush(stdout);
            runs.add(r.perRun, r.aggregateMs);
            firsts.add(r.firstMs, r.floorMs);
        }
    }
    step(engine, "bill run " + billType.toStdString() + " / one aggregate of its trades", runs);
    step(engine, "first bill run " + billType.toStdString() + " / its required writes", firsts);
}

} // namespace kovra::bench
