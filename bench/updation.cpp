// Start Updation of an older company holding 1,000,000 trades (a trade table
// without the columns later releases added, the older client flags and
// rates), beside the plain ALTER and UPDATE statements of its steps; and the
// FIFO flagging of one client's 500,000 trades beside one grouped select of
// them; on each engine the run reaches, with the ratios.
// KOVRA_BENCH_TRADES and KOVRA_BENCH_FLAG_TRADES give a smaller run;
// scripts/with-postgres adds PostgreSQL.
#include "BenchSupport.h"
#include "db/BulkLoad.h"
#include "db/Database.h"
#include "db/Dialect.h"
#include "fifo/FifoFlagging.h"
#include "schema/Schema.h"
#include "schema/Updation.h"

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

void BM_Updation(benchmark::State &state, db::Engine engine)
{
    for (auto _ : state) {
        state.PauseTiming();
        OlderCompany older(engine);
        state.ResumeTiming();
        schema::runUpgrade(older.company.db());
    }
}

// The same columns added by hand, and the steps' own UPDATE statements.
void BM_PlainStatements(benchmark::State &state, db::Engine engine)
{
    for (auto _ : state) {
        state.PauseTiming();
        OlderCompany older(engine);
        db::Database &db = older.company.db();
        const db::Catalogue full = schema::fullCatalogue();
        const db::TableDecl *trades = full.table(QStringLiteral("CUTRNMAST"));
        QStringList adds;
        for (const QString &c : kLater)
            adds << QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(db.table(QStringLiteral("CUTRNMAST")),
                                                                   db.dialect().columnDefinition(*trades->column(c)));
        db.exec(QStringLiteral("CREATE TABLE {UPDATION_STEPS} (STEP_NO INTEGER)"));
        state.ResumeTiming();
        db::Transaction tx(db);
        db.execScript(adds);
        for (const schema::DataStep &s : schema::dataSteps())
            s.run(db);
        tx.commit();
    }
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

FlagData &flagData(db::Engine e)
{
    static std::map<db::Engine, std::unique_ptr<FlagData>> data;
    auto &d = data[e];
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
    for (auto _ : state) {
        const fifo::FlagResult r = fifo::runFifoFlagging(db, flagRequest());
        state.counters["rows"] = double(r.tradeRows + r.splits);
    }
}

void BM_GroupedSelect(benchmark::State &state, db::Engine engine)
{
    db::Database &db = flagData(engine).company.db();
    const fifo::FlagRequest r = flagRequest();
    for (auto _ : state) {
        qint64 n = 0;
        db::Query q = db.query(QStringLiteral("SELECT t.SECURITYNAME, t.OPTIONTYPE, t.STRIKEPRICE, t.TRADE_DATE, t.TRADE_TIME, t.TRN_SLNO, "
                                              "SUM(t.TRN_QTY), t.TRADEPRICE FROM {CUTRNMAST} t JOIN {CUPARTYMST} p ON p.PAR_CODE = t.CLIENTCODE "
                                              "WHERE t.CLIENTCODE = ? AND t.TRADE_DATE >= ? AND t.TRADE_DATE <= ? "
                                              "GROUP BY t.SECURITYNAME, t.OPTIONTYPE, t.STRIKEPRICE, t.TRADE_DATE, t.TRADE_TIME, t.TRN_SLNO, "
                                              "t.TRADEPRICE"),
                               {r.client, r.dateFrom, r.dateTo});
        while (q.next())
            ++n;
        benchmark::DoNotOptimize(n);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    for (db::Engine e : bench::engines()) {
        bench::add("PlainStatements", e, BM_PlainStatements)->Iterations(1);
        bench::add("Updation", e, BM_Updation)->Iterations(1);
        bench::ratio(std::string("Start Updation / plain ALTER and UPDATE, ") + bench::engineName(e), bench::name("Updation", e),
                     bench::name("PlainStatements", e), 1.5);
        bench::add("GroupedSelect", e, BM_GroupedSelect)->Iterations(2);
        bench::add("Flagging", e, BM_Flagging)->Iterations(2);
        bench::ratio(std::string("FIFO flagging / grouped select, ") + bench::engineName(e), bench::name("Flagging", e),
                     bench::name("GroupedSelect", e), 3.0);
    }
    return bench::run(argc, argv);
}
