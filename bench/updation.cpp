// Start Updation of an older company holding 1,000,000 trades (a trade table
// without the columns later releases added, the older client flags and
// rates), beside the plain ALTER and UPDATE statements of its steps; and the
// FIFO flagging of one client's 500,000 trades beside one grouped select of
// them; on each engine the run reaches, with the ratios.
// KOVRA_BENCH_TRADES and KOVRA_BENCH_FLAG_TRADES give a smaller run;
// scripts/with-postgres adds PostgreSQL.
#include "BenchSupport.h"
#include "db/BulkLoad.h"
#include "db/KeyedUpdate.h"
#include "db/KeyedUpdate.h"
#include "db/Database.h"
#include "db/Dialect.h"
#include "fifo/FifoFlagging.h"
#include "schema/Schema.h"
#include "schema/FifoTables.h"
#include "schema/Updation.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

using namespace kovra;

namespace {

const int kTrades = bench::envInt("KOVRA_BENCH_TRADES", 1000000);
const int kFlagTrades = bench::envInt("KOVRA_BENCH_FLAG_TRADES", 500000);
const QDate kDay(2017, 5, 2);

// The trade table's columns an older release did not have.
const QStringList kLater = {QStringLiteral("CTCLID"), QStringLiteral("FUTFLAG"), QStringLiteral("REMARK"), QStringLiteral("REVERSECODE"),
                            QStringLiteral("VALUE_DATE"), QStringLiteral("DEAL_NO"), QStringLiteral("BNKREFNO"), QStringLiteral("BRCODE"),
                            QStringLiteral("RM_CODE"), QStringLiteral("CPCODE"), QStringLiteral("CLIENT_STATECD"),
                            QStringLiteral("DEALING_STATECD"), QStringLiteral("EXCH_NEW"), QStringLiteral("APFLAG")};

void loadTrades(db::Database &db, int n, const QString &client, int contracts)
{
    db::BulkLoad trades(db, QStringLiteral("CUTRNMAST"),
                        {QStringLiteral("TRN_SLNO"), QStringLiteral("TRADE_DATE"), QStringLiteral("TRADE_TIME"), QStringLiteral("TRADESTATUS"),
                         QStringLiteral("CLIENTCODE"), QStringLiteral("EXCHANGE"), QStringLiteral("INSTRUMENT_TYPE"), QStringLiteral("SYMBOL"),
                         QStringLiteral("EXPIRYDATE"), QStringLiteral("SECURITYNAME"), QStringLiteral("OPTIONTYPE"), QStringLiteral("STRIKEPRICE"),
                         QStringLiteral("TRN_QTY"), QStringLiteral("TRADEPRICE"), QStringLiteral("MULTIPLIER")});
    for (int i = 0; i < n; ++i) {
        trades.beginRow(i + 1);
        trades.integer(i + 1);
        trades.date(kDay.addDays(i % 5));
        trades.text(QStringLiteral("%1:%2:00").arg(9 + i % 7, 2, 10, QLatin1Char('0')).arg(i % 60, 2, 10, QLatin1Char('0')));
        trades.text(QByteArrayView("11"));
        trades.text(client.isEmpty() ? QStringLiteral("C%1").arg(i % 5000, 5, 10, QLatin1Char('0')) : client);
        trades.text(QByteArrayView("NSE"));
        trades.text(QByteArrayView("FUTCUR"));
        trades.text(QByteArrayView("USDINR"));
        trades.date(QDate(2017, 5, 26));
        trades.text(QStringLiteral("FUTCURUSDINR%1").arg(i % contracts));
        trades.text(QByteArrayView("FX"));
        trades.number(Decimal());
        trades.number(Decimal((i % 3 == 0) ? -(1 + i % 9) : (1 + i % 7)));
        trades.number(Decimal(64) + Decimal(i % 100) / Decimal(100));
        trades.number(Decimal(1000));
    }
    trades.finish();
}

// A company as an older release left it: every table, but the trade table
// without its later columns and holding the trades, the flags and rates in
// their older form, and no record of the data steps.
struct OlderCompany {
    bench::Company company;
    explicit OlderCompany(db::Engine engine) : company(engine, schema::fullCatalogue())
    {
        db::Database &db = company.db();
        const db::Catalogue full = schema::fullCatalogue();
        db::TableDecl older = *full.table(QStringLiteral("CUTRNMAST"));
        older.columns.erase(std::remove_if(older.columns.begin(), older.columns.end(),
                                           [](const db::Column &c) { return kLater.contains(c.name); }),
                            older.columns.end());
        const QString cascade = engine == db::Engine::Postgres ? QStringLiteral(" CASCADE") : QString();
        db.exec(QStringLiteral("DROP TABLE {CUTRNMAST}") + cascade);
        db.exec(QStringLiteral("DROP TABLE {UPDATION_STEPS}"));
        db::ensureTable(db, older);
        db::Transaction tx(db);
        loadTrades(db, kTrades, QString(), 40);
        for (int c = 0; c < 5000; ++c)
            db.exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME, ACTIVEFLAG) VALUES (?, 'CLIENT', ?)"),
                    {QStringLiteral("C%1").arg(c, 5, 10, QLatin1Char('0')), c % 2 ? QStringLiteral("101") : QString()});
        db.exec(QStringLiteral("INSERT INTO {STAXMST} (EXCHANGE, TAXTYPE, DATEFROM, DATETO, TAXPER) VALUES ('NSE', 'STAX', ?, ?, 15)"),
                {QDate(2017, 4, 1), QDate(2050, 12, 31)});
        tx.commit();
        db.refreshStatistics(QStringLiteral("CUTRNMAST"));
    }
};

// Each figure is taken over three runs: the counters min_ms and median_ms
// (milliseconds) are what the ratios compare.
constexpr int kRuns = 3;

void timeRuns(benchmark::State &state, const std::function<void()> &prepare, const std::function<void()> &timed)
{
    for (auto _ : state) {
        std::vector<double> ms;
        for (int i = 0; i < kRuns; ++i) {
            state.PauseTiming();
            prepare();
            state.ResumeTiming();
            const auto start = std::chrono::steady_clock::now();
            timed();
            ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
        std::sort(ms.begin(), ms.end());
        state.counters["min_ms"] = ms.front();
        state.counters["median_ms"] = ms[ms.size() / 2];
    }
}

void BM_Updation(benchmark::State &state, db::Engine engine)
{
    std::unique_ptr<OlderCompany> older;
    timeRuns(
        state, [&] { older.reset(); older = std::make_unique<OlderCompany>(engine); },
        [&] { schema::runUpgrade(older->company.db()); });
}

// The same columns added by hand, and the steps' own UPDATE statements.
void BM_PlainStatements(benchmark::State &state, db::Engine engine)
{
    std::unique_ptr<OlderCompany> older;
    QStringList adds;
    timeRuns(
        state,
        [&] {
            older.reset();
            older = std::make_unique<OlderCompany>(engine);
            db::Database &db = older->company.db();
            const db::Catalogue full = schema::fullCatalogue();
            const db::TableDecl *trades = full.table(QStringLiteral("CUTRNMAST"));
            adds.clear();
            for (const QString &c : kLater)
                adds << QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(db.table(QStringLiteral("CUTRNMAST")),
                                                                       db.dialect().columnDefinition(*trades->column(c)));
            db.exec(QStringLiteral("CREATE TABLE {UPDATION_STEPS} (STEP_NO INTEGER)"));
        },
        [&] {
            db::Database &db = older->company.db();
            db::Transaction tx(db);
            db.execScript(adds);
            for (const schema::DataStep &s : schema::dataSteps())
                s.run(db);
            tx.commit();
        });
}

// One client's trades over five days in 50 contracts, with a closing price
// for what it carries in.
struct FlagData {
    bench::Company company;
    explicit FlagData(db::Engine engine)
        : company(engine, bench::declared({QStringLiteral("CUTRNMAST"), QStringLiteral("CUPARTYMST"), QStringLiteral("CUDAILYPRICE")}))
    {
        db::Database &db = company.db();
        db::Transaction tx(db);
        db.exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME) VALUES ('C00001', 'CLIENT')"));
        loadTrades(db, kFlagTrades, QStringLiteral("C00001"), 50);
        tx.commit();
        db.refreshStatistics(QStringLiteral("CUTRNMAST"));
    }
};

std::map<db::Engine, std::unique_ptr<FlagData>> &flagCompanies()
{
    static std::map<db::Engine, std::unique_ptr<FlagData>> data;
    return data;
}

FlagData &flagData(db::Engine e)
{
    auto &d = flagCompanies()[e];
    if (!d)
        d = std::make_unique<FlagData>(e);
    return *d;
}

fifo::FlagRequest flagRequest()
{
    fifo::FlagRequest r;
    r.client = QStringLiteral("C00001");
    r.dateFrom = kDay;
    r.dateTo = kDay.addDays(4);
    r.closeDatePrev = kDay.addDays(-1);
    return r;
}

void BM_Flagging(benchmark::State &state, db::Engine engine)
{
    db::Database &db = flagData(engine).company.db();
    double rows = 0;
    timeRuns(state, [] {}, [&] {
        const fifo::FlagResult r = fifo::runFifoFlagging(db, flagRequest());
        rows = double(r.tradeRows + r.splits);
    });
    state.counters["rows"] = rows;
}

// The period's trades as one grouped select reads them, each row's values
// kept as the flagging keeps them.
QList<QVariantList> groupedSelect(db::Database &db)
{
    const fifo::FlagRequest r = flagRequest();
    QList<QVariantList> rows;
    db::Query q = db.query(QStringLiteral("SELECT t.SECURITYNAME, t.OPTIONTYPE, t.STRIKEPRICE, t.TRADE_DATE, t.TRADE_TIME, t.TRN_SLNO, "
                                          "SUM(t.TRN_QTY), t.TRADEPRICE FROM {CUTRNMAST} t JOIN {CUPARTYMST} p ON p.PAR_CODE = t.CLIENTCODE "
                                          "WHERE t.CLIENTCODE = ? AND t.TRADE_DATE >= ? AND t.TRADE_DATE <= ? "
                                          "GROUP BY t.SECURITYNAME, t.OPTIONTYPE, t.STRIKEPRICE, t.TRADE_DATE, t.TRADE_TIME, t.TRN_SLNO, "
                                          "t.TRADEPRICE"),
                           {r.client, r.dateFrom, r.dateTo});
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < 8; ++i)
            row << q.value(i);
        rows << row;
    }
    return rows;
}

void BM_GroupedSelect(benchmark::State &state, db::Engine engine)
{
    db::Database &db = flagData(engine).company.db();
    timeRuns(state, [] {}, [&] { benchmark::DoNotOptimize(groupedSelect(db).size()); });
}

// The least the flagging can do: write the period's trades into the
// session's work table inside the database as it does (the same columns,
// grouping and order, each row flagged jobbing) and read back what the
// matching reads, in one transaction; only the matching itself and the rows
// it writes back are left out.
void BM_ReadAndWriteWork(benchmark::State &state, db::Engine engine)
{
    db::Database &db = flagData(engine).company.db();
    const db::TableDecl work = schema::fifoFlagWorkTable();
    QStringList names;
    for (qsizetype i = 1; i < work.columns.size(); ++i)
        names << work.columns.at(i).name;
    const fifo::FlagRequest r = flagRequest();
    const QString byTrade = QStringLiteral("t.TRN_SLNO, t.TRADE_DATE, t.CLIENTCODE, t.TRADEPRICE, t.USERID, t.ORDERNO, t.TRADENO, "
                                           "t.TRADE_TIME, t.ORGCLIENTID, t.EXCHANGE, t.MULTIPLIER, t.INSTRUMENT_TYPE, t.SYMBOL, "
                                           "t.EXPIRYDATE, t.SECURITYNAME, t.OPTIONTYPE, t.STRIKEPRICE");
    const QString insert = QStringLiteral("INSERT INTO %1 (%2) SELECT t.INSTRUMENT_TYPE, t.SYMBOL, t.EXPIRYDATE, t.SECURITYNAME, "
                                          "t.OPTIONTYPE, t.STRIKEPRICE, t.TRADE_DATE, t.CLIENTCODE, t.TRN_SLNO, SUM(t.TRN_QTY), "
                                          "t.TRADEPRICE, t.TRADEPRICE, t.USERID, t.ORDERNO, t.TRADENO, t.TRADE_TIME, t.ORGCLIENTID, "
                                          "t.MULTIPLIER, t.EXCHANGE, AVG(t.REF_PRICE), 'NN' FROM {CUTRNMAST} t "
                                          "JOIN {CUPARTYMST} p ON p.PAR_CODE = t.CLIENTCODE "
                                          "WHERE t.CLIENTCODE = ? AND t.TRADESTATUS NOT IN ('BF', 'CF') AND t.TRADE_DATE >= ? "
                                          "AND t.TRADE_DATE <= ? GROUP BY %3 ORDER BY %3")
                                   .arg(work.name, names.join(QStringLiteral(", ")), byTrade);
    const QString read = QStringLiteral("SELECT w.ROW_NO, %1, w.CLIENTCODE, w.SECURITYNAME, w.OPTIONTYPE, w.STRIKEPRICE, w.TRADE_DATE, "
                                        "w.TRADE_TIME, w.TRN_SLNO, w.TRN_QTY, w.JDFLAG1 FROM %2 w ORDER BY w.ROW_NO")
                             .arg(db::KeyedUpdate::rowKeySql(db, QStringLiteral("w"), QStringLiteral("ROW_NO")), work.name);
    db.createWorkTable(work);
    timeRuns(state, [] {}, [&] {
        db::Transaction tx(db);
        db.exec(QStringLiteral("DELETE FROM ") + work.name);
        db.exec(insert, {r.client, r.dateFrom, r.dateTo});
        struct Row {
            qint64 key;
            QVariant group[4];
            QDate date;
            QString time;
            qint64 serial;
            Decimal qty;
            QString flag;
        };
        QList<Row> rows;
        db::Query q = db.query(read);
        while (q.next())
            rows << Row{q.integer(1), {q.value(2), q.value(3), q.value(4), q.value(5)}, q.date(6), q.text(7), q.integer(8), q.decimal(9),
                        q.text(10)};
        benchmark::DoNotOptimize(rows.size());
        tx.commit();
    });
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    for (db::Engine e : bench::engines()) {
        const std::string engine = bench::engineName(e);
        bench::add("PlainStatements", e, BM_PlainStatements)->Iterations(1);
        bench::add("Updation", e, BM_Updation)->Iterations(1);
        bench::add("GroupedSelect", e, BM_GroupedSelect)->Iterations(1);
        bench::add("ReadAndWriteWork", e, BM_ReadAndWriteWork)->Iterations(1);
        bench::add("Flagging", e, BM_Flagging)->Iterations(1);
        for (const char *figure : {"min_ms", "median_ms"}) {
            const std::string of = std::string(", ") + engine + " (" + figure + ")";
            bench::ratio("Start Updation / plain ALTER and UPDATE" + of, bench::name("Updation", e), bench::name("PlainStatements", e), 1.5,
                         figure);
            bench::ratio("FIFO flagging / grouped select" + of, bench::name("Flagging", e), bench::name("GroupedSelect", e), 3.0, figure);
            // The floor: the work rows written and read back as the flagging does, without the matching.
            bench::ratio("read + write of the work rows / grouped select" + of, bench::name("ReadAndWriteWork", e),
                         bench::name("GroupedSelect", e), 3.0, figure);
        }
    }
    const int rc = bench::run(argc, argv);
    // The companies close while the application still runs.
    flagCompanies().clear();
    return rc;
}
