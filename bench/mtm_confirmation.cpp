// The MTM summary over a year of weekly bills of 20,000 clients and the trade
// confirmation over 1,000,000 trades, each beside one plain aggregate select
// of the same rows in the same run, with the ratios; and the report engine's
// table of the confirmation and of the register of transactions against the
// reads they lay out.
// SQLite by default; KOVRA_TEST_DB=postgres runs on the server named by PG*.
// KOVRA_BENCH_CLIENTS, KOVRA_BENCH_BILLS_PER_CLIENT and
// KOVRA_BENCH_TRADES_PER_CLIENT give a smaller run.
#include "BenchSupport.h"
#include "db/BulkLoad.h"
#include "db/Database.h"
#include "db/RowReader.h"
#include "positions/MtmSummary.h"
#include "report/ColumnTable.h"
#include "reports/Confirmation.h"
#include "reports/TradeRegisters.h"
#include "reports/TradeReportCommon.h"
#include "schema/Schema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <memory>

using namespace kovra;

namespace {

const int kClients = bench::envInt("KOVRA_BENCH_CLIENTS", 20000);
const int kBills = bench::envInt("KOVRA_BENCH_BILLS_PER_CLIENT", 52);
const int kTrades = bench::envInt("KOVRA_BENCH_TRADES_PER_CLIENT", 50);
const QDate kYearStart(2024, 4, 1), kDay(2025, 3, 28);

QString code(int c) { return QStringLiteral("C%1").arg(c, 6, 10, QLatin1Char('0')); }

struct Data {
    QTemporaryDir dir;
    std::unique_ptr<db::Database> db;
    QString owner;
    bool postgres = false;

    Data()
    {
        postgres = qEnvironmentVariable("KOVRA_TEST_DB") == QLatin1String("postgres");
        db = bench::openCompany(dir);
        owner = db->owner();
        schema::upgrade(*db);
        db::Transaction tx(*db);
        db->exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, COMPANY, COMCMID) VALUES ('NSE', 'Bench Brokers Ltd', 'CM01')"));
        db->exec(QStringLiteral("INSERT INTO {CUCONTRACTS} (EXCHANGE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, CONTNAME, OPTIONTYPE, "
                                "STRIKEPRICE, MKTLOT) VALUES ('NSE', 'FUTCUR', 'USDINR', ?, 'USDINR25APRFUT', 'FX', 0, 1000)"),
                 {QDate(2025, 4, 28)});
        db::BulkLoad clients(*db, QStringLiteral("CUPARTYMST"),
                             {QStringLiteral("PAR_CODE"), QStringLiteral("PAR_NAME"), QStringLiteral("BRANCHIND"), QStringLiteral("GROUPCLIENT")});
        db::BulkLoad fixes(*db, QStringLiteral("CUPARTYMST_FIXES"),
                           {QStringLiteral("PARTY_CD"), QStringLiteral("EXCHANGE"), QStringLiteral("BROKERAGEMETHOD")});
        for (int c = 0; c < kClients; ++c) {
            clients.beginRow(c + 1);
            clients.text(code(c));
            clients.text(QStringLiteral("Client number %1").arg(c));
            clients.text(QStringLiteral("B%1").arg(c % 12));
            clients.text(QStringLiteral("G%1").arg(c % 40));
            fixes.beginRow(c + 1);
            fixes.text(code(c));
            fixes.text(QStringLiteral("NSE"));
            fixes.text(c % 5 ? QStringLiteral("Charge") : QStringLiteral("Normal"));
        }
        clients.finish();
        fixes.finish();
        db::BulkLoad bills(*db, QStringLiteral("CUBILL"),
                           {QStringLiteral("CLIENTID"), QStringLiteral("BDATE"), QStringLiteral("BILLDATE"), QStringLiteral("BILLNO"),
                            QStringLiteral("EXCHANGE"), QStringLiteral("NETAMT")});
        qint64 line = 0;
        for (int c = 0; c < kClients; ++c)
            for (int b = 0; b < kBills; ++b) {
                const QDate d = kYearStart.addDays((b * 7 + c % 7) % 362);
                bills.beginRow(++line);
                bills.text(code(c));
                bills.date(d);
                bills.date(d);
                bills.text(QStringLiteral("DLYMTM%1").arg(line));
                bills.text(QStringLiteral("NSE"));
                bills.number(Decimal((c * 31 + b * 17) % 20000 - 10000) / Decimal(4));
            }
        bills.finish();
        db::BulkLoad trades(*db, QStringLiteral("CUTRNMAST"),
                            {QStringLiteral("TRN_SLNO"), QStringLiteral("TRADE_DATE"), QStringLiteral("TRADESTATUS"),
                             QStringLiteral("CLIENTCODE"), QStringLiteral("EXCHANGE"), QStringLiteral("SYMBOL"),
                             QStringLiteral("INSTRUMENT_TYPE"), QStringLiteral("STRIKEPRICE"), QStringLiteral("OPTIONTYPE"),
                             QStringLiteral("EXPIRYDATE"), QStringLiteral("SECURITYNAME"), QStringLiteral("MULTIPLIER"),
                             QStringLiteral("TRN_QTY"), QStringLiteral("TRADEPRICE"), QStringLiteral("NETPRICE"),
                             QStringLiteral("TRN_BROK"), QStringLiteral("TRADE_TIME")});
        line = 0;
        for (int c = 0; c < kClients; ++c)
            for (int t = 0; t < kTrades; ++t) {
                const int qty = ((t % 2) ? -1 : 1) * 1000 * (1 + (c + t) % 5);
                const Decimal price = Decimal(83) + Decimal(t % 9) / Decimal(400);
                trades.beginRow(++line);
                trades.integer(line);
                trades.date(kDay);
                trades.text(QStringLiteral("11"));
                trades.text(code(c));
                trades.text(QStringLiteral("NSE"));
                trades.text(QStringLiteral("USDINR"));
                trades.text(QStringLiteral("FUTCUR"));
                trades.number(Decimal());
                trades.text(QStringLiteral("FX"));
                trades.date(QDate(2025, 4, 28));
                trades.text(QStringLiteral("USDINR25APRFUT"));
                trades.number(Decimal(1));
                trades.number(Decimal(qty));
                trades.number(price);
                trades.number(price);
                trades.number(Decimal(qty > 0 ? qty : -qty) / Decimal(10000));
                trades.text(QStringLiteral("%1:%2:00").arg(9 + t % 6, 2, 10, QLatin1Char('0')).arg(t % 60, 2, 10, QLatin1Char('0')));
            }
        trades.finish();
        tx.commit();
        for (const char *t : {"CUTRNMAST", "CUBILL", "CUPARTYMST", "CUPARTYMST_FIXES", "CUCONTRACTS"})
            db->refreshStatistics(QString::fromLatin1(t));
    }
    ~Data()
    {
        if (postgres && db)
            db->exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(owner.toLower()));
    }
};

Data &data()
{
    static Data d;
    return d;
}

double g_billsPlain = 0, g_mtm = 0, g_tradesPlain = 0, g_confStatement = 0, g_conf = 0, g_confTable = 0, g_tableForm = 0;
double g_registerRead = 0, g_registerTable = 0;
// The round's confirmation read, which the table form then lays out.
std::unique_ptr<reports::Confirmation> g_read;

template <class F>
double timed(F &&f)
{
    QElapsedTimer t;
    t.start();
    f();
    // to the microsecond: a small company's reads take less than a millisecond
    return double(t.nsecsElapsed()) / 1e6;
}

// The year's bills summed per client, nothing joined.
void BM_BillsPlain(benchmark::State &state)
{
    Data &d = data();
    for (auto _ : state)
        g_billsPlain = timed([&] {
            auto r = d.db->query(QStringLiteral("SELECT CLIENTID, SUM(NETAMT) FROM {CUBILL} WHERE BILLDATE >= ? AND BILLDATE <= ? "
                                                "GROUP BY CLIENTID"),
                                 {kYearStart, kDay});
            Decimal sum;
            while (r.next())
                sum += r.decimal(1);
        });
}

// The MTM summary: the earlier months, the current month, the day and the margin.
void BM_MtmSummary(benchmark::State &state)
{
    Data &d = data();
    positions::MtmArgs a;
    a.from1 = kYearStart;
    a.to1 = QDate(2025, 2, 28);
    a.from2 = QDate(2025, 3, 1);
    a.to2 = kDay;
    a.marginDate = kDay;
    for (auto _ : state) {
        qint64 n = 0;
        g_mtm = timed([&] { n = positions::mtmSummaryLines(*d.db, a).size(); });
        state.counters["rows"] = double(n);
    }
}

// The day's trades summed per client, nothing joined.
void BM_TradesPlain(benchmark::State &state)
{
    Data &d = data();
    for (auto _ : state)
        g_tradesPlain = timed([&] {
            auto r = d.db->query(QStringLiteral("SELECT CLIENTCODE, TRN_SLNO, TRN_QTY * TRADEPRICE * MULTIPLIER FROM {CUTRNMAST} "
                                                "WHERE TRADE_DATE >= ? AND TRADE_DATE <= ? ORDER BY CLIENTCODE, TRN_SLNO"),
                                 {kDay, kDay});
            Decimal sum;
            while (r.next())
                sum += r.decimal(2);
        });
}

// The confirmation's statement alone, stepped through with each of its
// twenty values taken as it lies (a text's bytes, a number's fixed point,
// an integer): the least work the engine and its driver need to hand the
// rows over, before any of them is kept.
void BM_ConfStatement(benchmark::State &state)
{
    Data &d = data();
    reports::ConfArgs a;
    a.from = a.to = kDay;
    enum Kind { T, N, I };
    // the statement's columns, in its order
    static const Kind kinds[] = {T, T, T, N, T, T, T, T, N, N, N, N, N, T, T, T, I, T, I, N};
    for (auto _ : state)
        g_confStatement = timed([&] {
            const reports::ConfQuery q = reports::GetConfQry(*d.db, a);
            db::RowReader r(*d.db, q.sql, q.binds);
            qint64 n = 0;
            while (r.next())
                for (int c = 0; c < int(std::size(kinds)); ++c) {
                    if (r.isNull(c))
                        continue;
                    qint64 units = 0;
                    int places = 0;
                    switch (kinds[c]) {
                    case T: n += r.text(c).size(); break;
                    case N: n += r.fixedPoint(c, units, places) ? units + places : r.number(c).size(); break;
                    case I: n += r.integer(c); break;
                    }
                }
            benchmark::DoNotOptimize(n);
        });
}

// The confirmation's rows as every output of it reads them: the statement
// with the firm's lines and the clients' charges, in the confirmation's order.
void BM_Confirmation(benchmark::State &state)
{
    Data &d = data();
    reports::ConfArgs a;
    a.from = a.to = kDay;
    for (auto _ : state) {
        qint64 n = 0;
        g_read.reset();
        g_conf = timed([&] {
            auto c = std::make_unique<reports::Confirmation>(reports::readConfirmation(*d.db, a));
            Decimal sum;
            for (const reports::ConfTrade &t : c->trades)
                sum += t.pValue;
            n = qint64(c->trades.size());
            g_read = std::move(c);
        });
        state.counters["rows"] = double(n);
    }
}

// The same rows laid out as the report engine's table (typed columns), and
// read back as a report reads them.
void BM_ConfirmationTable(benchmark::State &state)
{
    Data &d = data();
    reports::ConfArgs a;
    a.from = a.to = kDay;
    for (auto _ : state) {
        qint64 n = 0;
        g_confTable = timed([&] {
            const report::ColumnTable t = reports::confirmationRows(*d.db, a);
            const int at = t.indexOf(QStringLiteral("PVALUE"));
            Decimal sum;
            report::Cell cell;
            for (qint64 r = 0; r < t.size(); ++r) {
                t.get(r, at, cell);
                sum += cell.number;
            }
            n = t.size();
        });
        state.counters["rows"] = double(n);
    }
}

// The report engine's table form alone, from the round's confirmation read
// (read here when that benchmark was left out): the read's rows laid out in
// the table's 37 typed columns.
void BM_TableForm(benchmark::State &state)
{
    Data &d = data();
    if (!g_read) {
        reports::ConfArgs a;
        a.from = a.to = kDay;
        g_read = std::make_unique<reports::Confirmation>(reports::readConfirmation(*d.db, a));
    }
    for (auto _ : state)
        g_tableForm = timed([&] {
            const report::ColumnTable t = reports::confirmationTable(*g_read);
            benchmark::DoNotOptimize(t.size());
        });
    g_read.reset();
}

reports::TransactionRegisterRequest registerRequest()
{
    reports::TransactionRegisterRequest r;
    r.exchange = QStringLiteral("NSE");
    r.from = r.to = kDay;
    return r;
}

// The register of transactions' statement, every value of every row taken
// from the engine as the report's reader takes it, nothing kept.
void BM_RegisterRead(benchmark::State &state)
{
    Data &d = data();
    const report::ReportLayout l = reports::transactionRegisterReport(*d.db, registerRequest(), QString());
    for (auto _ : state)
        g_registerRead = timed([&] {
            auto q = d.db->query(l.sql, l.binds);
            const int n = q.record().count();
            qint64 kept = 0;
            while (q.next())
                for (int i = 0; i < n; ++i)
                    kept += q.value(i).isNull() ? 0 : 1;
            benchmark::DoNotOptimize(kept);
        });
}

// The same statement read into the report engine's table.
void BM_RegisterTable(benchmark::State &state)
{
    Data &d = data();
    const report::ReportLayout l = reports::transactionRegisterReport(*d.db, registerRequest(), QString());
    for (auto _ : state) {
        qint64 n = 0;
        g_registerTable = timed([&] { n = reports::readReportColumns(*d.db, l).size(); });
        state.counters["rows"] = double(n);
    }
}

} // namespace

BENCHMARK(BM_BillsPlain)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MtmSummary)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TradesPlain)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ConfStatement)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Confirmation)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ConfirmationTable)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TableForm)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RegisterRead)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RegisterTable)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Each benchmark once a round (KOVRA_BENCH_RUNS rounds, three by
    // default); each line below is the median of the rounds' ratios, with
    // their spread.
    bench::Rounds mtm, statement, conf, confTable, laidOut, registerTable;
    bench::runRounds([&] {
        mtm.add(g_mtm, g_billsPlain);
        statement.add(g_confStatement, g_tradesPlain);
        conf.add(g_conf, g_tradesPlain);
        confTable.add(g_confTable, g_tradesPlain);
        // the layout alone where it was timed alone, else what the table adds to the read
        if (g_conf > 0)
            laidOut.add(g_conf + (g_tableForm > 0 ? g_tableForm : std::max(0.0, g_confTable - g_conf)), g_conf);
        registerTable.add(g_registerTable, g_registerRead);
    });
    const char *engine = data().postgres ? "PostgreSQL" : "SQLite";
    const auto median = [](const std::vector<double> &v) { return bench::spreadOf(v).median; };
    const auto measured = [&median](const bench::Rounds &r) { return median(r.step) > 0 && median(r.floor) > 0; };
    // The goal is 2x the plain read; where it is missed, the least work the
    // rows need is printed beside it with what stands between.
    auto line = [&](const char *what, const bench::Rounds &r, int rows, const char *unit, const char *floorText) {
        if (!measured(r))
            return;
        const bench::Spread x = r.ratio();
        std::printf("%s = %.2f (%.1f ms / %.1f ms, %d %s, %s; spread %.2f-%.2f of %d)%s%s\n", what, x.median, median(r.step),
                    median(r.floor), rows, unit, engine, x.min, x.max, int(r.count()), x.median <= 2.0 ? "  goal 2x met" : "  goal 2x missed; ",
                    x.median <= 2.0 ? "" : floorText);
        bench::step(bench::processEngine(), what, r);
    };
    const char *mtmFloor = "floor: the same bills grouped once by client, with three period sums where the plain read has one, "
                           "the margin and the clients' names and groups on top";
    const double plain = std::max(median(conf.floor), 1.0);
    const QByteArray confFloor = QByteArray("floor: the statement with every value taken, ")
                               + QByteArray::number(median(statement.step) / plain, 'f', 2) + "x, and the confirmation is "
                               + QByteArray::number(median(conf.step) / std::max(median(statement.step), 1.0), 'f', 2)
                               + "x of it; on top each trade is kept (its own time, quantities, rates, values and numbers) "
                                 "and the rows sorted in the confirmation's order";
    const QByteArray tableFloor = QByteArray("floor: the confirmation, then the report engine's table form alone ")
                                + QByteArray::number((median(laidOut.step) - median(laidOut.floor)) / plain, 'f', 2)
                                + "x: 37 typed columns";
    line("MTM summary / plain bill sum", mtm, kClients * kBills, "bills", mtmFloor);
    line("confirmation statement, every value / plain trade read", statement, kClients * kTrades, "trades",
         "floor: the trades' filters and twenty values a row taken where the plain read takes three");
    line("confirmation / plain trade read", conf, kClients * kTrades, "trades", confFloor.constData());
    line("confirmation as a table / plain trade read", confTable, kClients * kTrades, "trades", tableFloor.constData());
    // A table's layout against the read it lays out: at most a quarter.
    const auto layoutLine = [&](const char *what, const bench::Rounds &r, const char *step) {
        if (!measured(r))
            return;
        const bench::Spread x = r.ratio();
        const double layout = x.median - 1;
        std::printf("%s = %.3f (%.0f ms read and laid out, %.0f ms read, %s; spread %.3f-%.3f of %d)%s\n", what, layout,
                    median(r.step), median(r.floor), engine, x.min - 1, x.max - 1, int(r.count()),
                    layout <= 0.25 ? "  goal 0.25x met" : "  goal 0.25x missed");
        bench::step(bench::processEngine(), step, r);
    };
    layoutLine("confirmation's table layout / the confirmation read", laidOut, "confirmation read and laid out / read");
    layoutLine("register of transactions' table layout / its read", registerTable,
               "register of transactions read and laid out / read");
    benchmark::Shutdown();
    return 0;
}
