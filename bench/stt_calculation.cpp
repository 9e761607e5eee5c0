// The STT calculation of one MCX trading day of 1,000,000 commodity trades
// (20,000 clients, fifty trades each over five of twenty contracts, about
// half of them sells), on SQLite and, when the PG* variables name a server
// (scripts/with-postgres), on PostgreSQL. Beside it, in the same run: one
// plain aggregate SELECT of the same sells per client and contract, the least
// the calculation reads, and the least it writes: the day's records taken
// away and bulk-loaded again as the calculation leaves them. The three run in
// turn, three rounds, so a change of the machine's load falls on all of them;
// the minimum and the median of the three and their ratios to the aggregate
// are printed at the end (goal: within 2x), with the floor: aggregate and
// write together.
#include "brokerage/SttCalculation.h"

#include "BenchSupport.h"

#include "db/BulkLoad.h"
#include "db/Database.h"
#include "db/RowReader.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <vector>

using namespace kovra;

namespace {

// KOVRA_BENCH_CLIENTS and KOVRA_BENCH_TRADES_PER_CLIENT give a smaller run.
const int kClients = bench::envInt("KOVRA_BENCH_CLIENTS", 20000);
const int kTradesPerClient = bench::envInt("KOVRA_BENCH_TRADES_PER_CLIENT", 50);
const QDate D(2026, 12, 15);

struct Contract {
    QString symbol;
    QDate expiry;
};

QList<Contract> contracts()
{
    QList<Contract> out;
    for (const char *s : {"GOLD", "SILVER", "CRUDEOIL", "NATURALGAS", "COPPER", "ZINC", "LEAD", "NICKEL", "ALUMINIUM", "COTTON"})
        for (const QDate &e : {QDate(2027, 1, 19), QDate(2027, 2, 18)})
            out.append({QString::fromLatin1(s), e});
    return out;
}

QString clientCode(int c) { return QStringLiteral("C%1").arg(c, 6, 10, QLatin1Char('0')); }

class Day {
public:
    explicit Day(db::Engine engine) : m_company(engine, schema::fullCatalogue())
    {
        auto &db = m_company.db();
        const QList<Contract> cs = contracts();
        db::Transaction tx(db);
        // Client totals keep paise: the effect date is before the day.
        db.exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, FOSTTONBILLEFFECTDATE) VALUES ('MCX', ?)"), {D.addDays(-30)});
        {
            db::BulkLoad fixes(db, QStringLiteral("CUPARTYMST_FIXES"),
                               {QStringLiteral("PARTY_CD"), QStringLiteral("EXCHANGE"), QStringLiteral("BROKERAGEMETHOD"), QStringLiteral("CSTT")});
            for (int c = 0; c < kClients; ++c) {
                fixes.beginRow(c + 1);
                fixes.text(clientCode(c));
                fixes.text(QStringLiteral("MCX"));
                fixes.text(c % 10 == 0 ? QStringLiteral("Pay") : QStringLiteral("Rec"));
                if (c % 2)
                    fixes.null();
                else
                    fixes.text(c % 50 == 0 ? QStringLiteral("N") : QStringLiteral("Y"));
            }
            fixes.finish();
        }
        {
            db::BulkLoad trades(db, QStringLiteral("COTRNMAST"),
                                {QStringLiteral("TRN_SLNO"), QStringLiteral("TRADE_DATE"), QStringLiteral("TRADESTATUS"),
                                 QStringLiteral("CLIENTCODE"), QStringLiteral("EXCHANGE"), QStringLiteral("INSTRUMENT_TYPE"),
                                 QStringLiteral("SYMBOL"), QStringLiteral("EXPIRYDATE"), QStringLiteral("TRN_QTY"),
                                 QStringLiteral("TRADEPRICE"), QStringLiteral("REF_PRICE")});
            qint64 line = 0;
            for (int c = 0; c < kClients; ++c) {
                const QString code = clientCode(c);
                for (int t = 0; t < kTradesPerClient; ++t) {
                    const int k = (c * 3 + (t % 5) * 4) % cs.size();
                    const Contract &contract = cs[k];
                    trades.beginRow(++line);
                    trades.integer(line);
                    trades.date(D);
                    trades.text(t % 23 == 0 ? QStringLiteral("CF") : t % 2 ? QStringLiteral("12") : QStringLiteral("11"));
                    trades.text(code);
                    trades.text(QStringLiteral("MCX"));
                    trades.text(QStringLiteral("FUTCOM"));
                    trades.text(contract.symbol);
                    trades.date(contract.expiry);
                    trades.number(Decimal((t % 2 ? -1 : 1) * (1 + (c + t) % 7)));
                    trades.number(Decimal::fromString(QStringLiteral("%1.%2").arg(1000 + 41 * k + t % 17).arg((c + t) % 100, 2, 10, QLatin1Char('0'))));
                    if (k % 4 == 0)
                        trades.number(Decimal::fromString(QStringLiteral("1.5")));
                    else
                        trades.null();
                }
            }
            trades.finish();
        }
        tx.commit();
        // PostgreSQL's tables vacuumed as autovacuum would after the load, so
        // that no round is the first to read the rows just written.
        for (const char *t : {"COTRNMAST", "CUPARTYMST_FIXES", "CUPARA"}) {
            if (db.engine() == db::Engine::Postgres)
                db.exec(QStringLiteral("VACUUM ANALYZE {%1}").arg(QLatin1String(t)));
            else
                db.refreshStatistics(QString::fromLatin1(t));
        }
    }
    db::Database &db() { return m_company.db(); }

private:
    bench::Company m_company;
};

std::map<db::Engine, std::unique_ptr<Day>> &days()
{
    static std::map<db::Engine, std::unique_ptr<Day>> d;
    return d;
}

Day &day(db::Engine e)
{
    auto &d = days()[e];
    if (!d)
        d = std::make_unique<Day>(e);
    return *d;
}

// Every iteration's real time in milliseconds, by benchmark name.
std::map<std::string, std::vector<double>> &times()
{
    static std::map<std::string, std::vector<double>> t;
    return t;
}

template <class Work>
void timed(benchmark::State &state, const std::string &name, Work work)
{
    auto &kept = times()[name];
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        work();
        kept.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
}

brokerage::SttCalcCount calculate(db::Database &db)
{
    return brokerage::calculateStt(db, {QStringLiteral("MCX"), D, Decimal::fromString(QString::fromLatin1(brokerage::SttPercentText)),
                                        QString(), QString(), QStringLiteral("BENCH")});
}

void BM_SttCalculation(benchmark::State &state, db::Engine e)
{
    auto &db = day(e).db();
    brokerage::SttCalcCount n;
    timed(state, bench::name("SttCalculation", e), [&] { n = calculate(db); });
    state.counters["contracts"] = n.contracts;
    state.counters["clients"] = n.clients;
}

// The least the calculation reads: the day's sells summed per client and
// contract, quantity and value, one grouped select.
void BM_SellAggregate(benchmark::State &state, db::Engine e)
{
    auto &db = day(e).db();
    qint64 rows = 0;
    timed(state, bench::name("SellAggregate", e), [&] {
        rows = 0;
        auto q = db.query(QStringLiteral("SELECT CLIENTCODE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, OPTIONTYPE, SUM(ABS(TRN_QTY)), "
                                         "SUM(ABS(TRN_QTY) * TRADEPRICE) FROM {COTRNMAST} WHERE TRADE_DATE = ? AND EXCHANGE = 'MCX' "
                                         "AND TRN_QTY < 0 GROUP BY CLIENTCODE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, OPTIONTYPE"),
                          {D});
        while (q.next())
            ++rows;
    });
    state.counters["rows"] = double(rows);
}

// The records as the calculation writes them, in its column order.
const QStringList kRecordColumns{QStringLiteral("EXCHANGE"), QStringLiteral("RECORDTYPE"), QStringLiteral("STTDATE"),
                                 QStringLiteral("ORGCLIENTCODE"), QStringLiteral("INSTRUMENT_TYPE"), QStringLiteral("SYMBOL"),
                                 QStringLiteral("EXPIRYDATE"), QStringLiteral("OPTION_TYPE"), QStringLiteral("SELL_QTY"),
                                 QStringLiteral("SELL_VALUE"), QStringLiteral("FUTURES_SELL"), QStringLiteral("STT_FUTURES"),
                                 QStringLiteral("TOTALSTT"), QStringLiteral("CLIENTCODE"), QStringLiteral("TYPE")};

struct Record {
    QString text[8];         // the text columns, in order
    QDate expiry;
    std::optional<Decimal> number[5];
};

// The day's records of the last calculation, read once.
const std::vector<Record> &records(db::Engine e)
{
    static std::map<db::Engine, std::vector<Record>> kept;
    auto &out = kept[e];
    if (!out.empty())
        return out;
    if (!day(e).db().exists(QStringLiteral("SELECT 1 FROM {STTFILECO} WHERE STTDATE = ? AND EXCHANGE = 'MCX'"), {D}))
        calculate(day(e).db()); // when run alone
    db::RowReader r(day(e).db(), QStringLiteral("SELECT EXCHANGE, RECORDTYPE, ORGCLIENTCODE, INSTRUMENT_TYPE, SYMBOL, OPTION_TYPE, "
                                                "CLIENTCODE, TYPE, EXPIRYDATE, SELL_QTY, SELL_VALUE, FUTURES_SELL, STT_FUTURES, "
                                                "TOTALSTT FROM {STTFILECO} WHERE STTDATE = ? AND EXCHANGE = 'MCX'"),
                    {D});
    while (r.next()) {
        Record rec;
        for (int i = 0; i < 8; ++i)
            rec.text[i] = r.string(i);
        rec.expiry = r.date(8);
        for (int i = 0; i < 5; ++i)
            rec.number[i] = r.decimal(9 + i);
        out.push_back(std::move(rec));
    }
    return out;
}

// The least the calculation writes: the day's records taken away and the
// same records bulk-loaded again, in one transaction.
void BM_SttRecordsWrite(benchmark::State &state, db::Engine e)
{
    auto &db = day(e).db();
    const std::vector<Record> &recs = records(e);
    timed(state, bench::name("SttRecordsWrite", e), [&] {
        db::Transaction tx(db);
        db.exec(QStringLiteral("DELETE FROM {STTFILECO} WHERE STTDATE = ? AND EXCHANGE = 'MCX'"), {D});
        db::BulkLoad load(db, QStringLiteral("STTFILECO"), kRecordColumns, db::BulkLoad::Mode::Grouped);
        qint64 line = 0;
        for (const Record &rec : recs) {
            load.beginRow(++line);
            load.text(rec.text[0]);
            load.text(rec.text[1]);
            load.date(D);
            for (int i = 2; i < 5; ++i)
                load.text(rec.text[i]);
            load.date(rec.expiry);
            load.text(rec.text[5]);
            for (const auto &n : rec.number)
                load.numberOrNull(n);
            load.text(rec.text[6]);
            load.text(rec.text[7]);
        }
        load.finish();
        tx.commit();
    });
    state.counters["records"] = double(recs.size());
}

double minimum(std::vector<double> v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }
double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void printMinAndMedian()
{
    std::printf("\n%-26s %9s %9s %9s %9s %9s %9s %7s %7s %8s %8s\n", "of three rounds (ms)", "STT min", "agg. min", "write min",
                "STT med.", "agg. med.", "write med", "min x", "med. x", "floor x", "goal 2x");
    for (db::Engine e : bench::engines()) {
        const auto &stt = times()[bench::name("SttCalculation", e)];
        const auto &agg = times()[bench::name("SellAggregate", e)];
        const auto &write = times()[bench::name("SttRecordsWrite", e)];
        if (stt.empty() || agg.empty())
            continue;
        const double sm = minimum(stt), am = minimum(agg), wm = minimum(write), sd = median(stt), ad = median(agg),
                     wd = median(write);
        // The floor: what the calculation cannot do without, the sells
        // summed and the records written, against the sum alone.
        std::printf("%-26s %9.1f %9.1f %9.1f %9.1f %9.1f %9.1f %6.2fx %6.2fx %7.2fx %8s\n",
                    (std::string("STT / aggregate (") + bench::engineName(e) + ")").c_str(), sm, am, wm, sd, ad, wd, sm / am,
                    sd / ad, (ad + wd) / ad, sd / ad <= 2.0 ? "met" : "MISSED");
        bench::step(e, "STT calculation / the sells' aggregate", sd, ad);
        bench::step(e, "STT calculation / its floor (the aggregate and the records written)", sd, ad + wd);
    }
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    for (db::Engine e : bench::engines())
        for (int round = 1; round <= 3; ++round) {
            const std::string r = "/round:" + std::to_string(round);
            bench::add("SttCalculation", e, BM_SttCalculation)->Name(bench::name("SttCalculation", e) + r)->Iterations(1);
            bench::add("SellAggregate", e, BM_SellAggregate)->Name(bench::name("SellAggregate", e) + r)->Iterations(1);
            bench::add("SttRecordsWrite", e, BM_SttRecordsWrite)->Name(bench::name("SttRecordsWrite", e) + r)->Iterations(1);
        }
    const int rc = bench::run(argc, argv);
    printMinAndMedian();
    // The companies close while the application still stands.
    days().clear();
    return rc;
}
