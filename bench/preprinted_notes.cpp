// Writes the pre-printed contract notes (one layout, to report.txt of a
// program folder of its own, through the document writer) of a day of
// 20,000 clients and 500,000 trades, beside one plain SELECT of the same
// trades joined to their notes, read whole, in the same run, on each engine
// the run reaches (scripts/with-postgres for PostgreSQL).
// KOVRA_BENCH_CLIENTS and KOVRA_BENCH_TRADES_PER_CLIENT scale the day.
#include "BenchSupport.h"
#include "contractnotes/PrePrintedLayouts.h"
#include "contractnotes/PrePrintedRun.h"
#include "db/BulkLoad.h"
#include "db/Database.h"

#include <QFile>
#include <QTemporaryDir>

using namespace kovra;

namespace {

const QDate kDay(2025, 6, 16);

int clients() { return bench::envInt("KOVRA_BENCH_CLIENTS", 20000); }
int perClient() { return bench::envInt("KOVRA_BENCH_TRADES_PER_CLIENT", 25); }

QString code(int c) { return QStringLiteral("K%1").arg(c, 6, 10, QLatin1Char('0')); }

void generate(db::Database &db)
{
    db::Transaction tx(db);
    db.exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, COMPANY, STAXPER, NEWSTAXDATE) VALUES ('NSE', 'Bench', 18, ?)"),
            {QDate(2017, 7, 1)});
    db.exec(QStringLiteral("INSERT INTO {BRANCHMST} (CODE, NAME, ADD1, ADD2) VALUES ('HO', 'Head Office', 'Rampart Row', 'Fort'), "
                           "('B27', 'Dadar', 'Shop 3', 'Dadar')"));
    const QStringList contracts{QStringLiteral("FUTCURUSDINR26JUN2025"), QStringLiteral("FUTCURUSDINR29JUL2025"),
                                QStringLiteral("FUTCUREURINR26JUN2025")};
    for (const QString &c : contracts)
        db.exec(QStringLiteral("INSERT INTO {CUCONTRACTS} (EXCHANGE, CONTNAME, MKTLOT) VALUES ('NSE', ?, 1000)"), {c});
    db::BulkLoad parties(db, QStringLiteral("CUPARTYMST"),
                         {QStringLiteral("PAR_CODE"), QStringLiteral("PAR_NAME"), QStringLiteral("BRANCHIND"),
                          QStringLiteral("PAR_ADD1"), QStringLiteral("PAR_ADD2"), QStringLiteral("ITAXNO")});
    db::BulkLoad fixes(db, QStringLiteral("CUPARTYMST_FIXES"), {QStringLiteral("PARTY_CD"), QStringLiteral("EXCHANGE")});
    db::BulkLoad notes(db, QStringLiteral("CUPARTYCONT"),
                       {QStringLiteral("PARTY_CD"), QStringLiteral("PDATE"), QStringLiteral("EXCHANGE"), QStringLiteral("CONTNO")});
    db::BulkLoad bills(db, QStringLiteral("CUBILL"),
                       {QStringLiteral("CLIENTID"), QStringLiteral("BDATE"), QStringLiteral("EXCHANGE"), QStringLiteral("BILLNO"),
                        QStringLiteral("BROK"), QStringLiteral("STAX"), QStringLiteral("STAMP"), QStringLiteral("NSETAX"),
                        QStringLiteral("STAX_TURN"), QStringLiteral("NETAMT")});
    for (int c = 0; c < clients(); ++c) {
        parties.beginRow(c);
        parties.text(code(c));
        parties.text(QStringLiteral("Client %1 & Sons").arg(c));
        parties.text(c % 3 ? QStringLiteral("B27") : QStringLiteral("HO"));
        parties.text(QStringLiteral("Flat %1, O'Neil House").arg(c));
        parties.text(QStringLiteral("Mumbai"));
        parties.text(QStringLiteral("ABCDE1234F"));
        fixes.beginRow(c);
        fixes.text(code(c));
        fixes.text(QStringLiteral("NSE"));
        notes.beginRow(c);
        notes.text(code(c));
        notes.date(kDay);
        notes.text(QStringLiteral("NSE"));
        notes.text(QStringLiteral("CN%1").arg(c, 8, 10, QLatin1Char('0')));
        bills.beginRow(c);
        bills.text(code(c));
        bills.date(kDay);
        bills.text(QStringLiteral("NSE"));
        bills.text(QStringLiteral("DLYMTM%1").arg(c));
        for (const char *v : {"12.5", "2.25", "0.4", "3.1", "0.56", "-1500.75"})
            bills.number(Decimal::fromString(QString::fromLatin1(v)));
    }
    parties.finish();
    fixes.finish();
    notes.finish();
    bills.finish();
    db::BulkLoad trades(db, QStringLiteral("CUTRNMAST"),
                        {QStringLiteral("CLIENTCODE"), QStringLiteral("TRADE_DATE"), QStringLiteral("EXCHANGE"),
                         QStringLiteral("SECURITYNAME"), QStringLiteral("TRN_QTY"), QStringLiteral("TRADEPRICE"),
                         QStringLiteral("TRN_BROK"), QStringLiteral("TRADESTATUS"), QStringLiteral("TRADENO"),
                         QStringLiteral("ORDERNO"), QStringLiteral("ORDER_TIME"), QStringLiteral("TRADE_TIME")});
    qint64 n = 0;
    for (int c = 0; c < clients(); ++c)
        for (int i = 0; i < perClient(); ++i) {
            trades.beginRow(++n);
            trades.text(code(c));
            trades.date(kDay);
            trades.text(QStringLiteral("NSE"));
            trades.text(contracts.at(int(n % 3)));
            trades.number(Decimal(qint64((n % 2 ? 1 : -1) * (1000 + 1000 * (n % 7)))));
            trades.number(Decimal(830000 + n % 4000) / Decimal(10000));
            trades.number(Decimal(qint64(n % 500)) / Decimal(100));
            trades.text(QStringLiteral("11"));
            trades.integer(n);
            trades.integer(1000000000000000 + n);
            trades.text(QStringLiteral("10:01:05"));
            trades.text(QStringLiteral("10:01:07"));
        }
    trades.finish();
    tx.commit();
    db.refreshStatistics(QStringLiteral("CUTRNMAST"));
    db.refreshStatistics(QStringLiteral("CUPARTYCONT"));
}

// The generated companies, made once per engine and dropped before the
// program ends (their connections must close while Qt is still up).
std::map<db::Engine, std::unique_ptr<bench::Company>> &companies()
{
    static std::map<db::Engine, std::unique_ptr<bench::Company>> made;
    return made;
}

bench::Company &company(db::Engine e)
{
    auto &c = companies()[e];
    if (!c) {
        c = std::make_unique<bench::Company>(
            e, bench::declared({QStringLiteral("CUPARA"), QStringLiteral("BRANCHMST"), QStringLiteral("CUCONTRACTS"),
                                QStringLiteral("CUPARTYMST"), QStringLiteral("CUPARTYMST_FIXES"), QStringLiteral("CUPARTYCONT"),
                                QStringLiteral("CUBILL"), QStringLiteral("CUTRNMAST")}));
        generate(c->db());
    }
    return *c;
}

void BM_Notes(benchmark::State &state, db::Engine e)
{
    auto &db = company(e).db();
    QTemporaryDir home;
    qputenv("KOVRA_HOME", home.path().toLocal8Bit());
    QFile batch(home.filePath(QStringLiteral("PRINTCONT.sh")));
    batch.open(QIODevice::WriteOnly);
    batch.write("true\n");
    batch.close();
    contractnotes::PrePrintedRequest r;
    r.exchange = QStringLiteral("NSE");
    r.from = r.to = kDay;
    const auto &layout = *contractnotes::prePrintedLayout(QStringLiteral("HUX"));
    int notes = 0;
    for (auto _ : state)
        notes = contractnotes::runPrePrintedNotes(db, layout, r);
    state.counters["notes"] = notes;
    state.counters["bytes"] = double(QFileInfo(home.filePath(QStringLiteral("report.txt"))).size());
}

// The least work: the same trades joined to their notes, every column read.
void BM_Select(benchmark::State &state, db::Engine e)
{
    auto &db = company(e).db();
    qint64 rows = 0;
    for (auto _ : state) {
        rows = 0;
        auto q = db.query(QStringLiteral(
                              "SELECT pc.PARTY_CD, pc.PDATE, pc.CONTNO, t.ORDERNO, t.ORDER_TIME, t.TRADENO, t.TRADE_TIME, "
                              "t.SECURITYNAME, t.TRN_QTY, t.TRADEPRICE, t.TRN_BROK FROM {CUPARTYCONT} pc "
                              "JOIN {CUTRNMAST} t ON t.CLIENTCODE = pc.PARTY_CD AND t.TRADE_DATE = pc.PDATE AND t.EXCHANGE = pc.EXCHANGE "
                              "WHERE pc.PDATE = ? AND pc.EXCHANGE = 'NSE'"),
                          {kDay});
        while (q.next()) {
            for (int i = 0; i < 11; ++i)
                benchmark::DoNotOptimize(q.value(i));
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
        bench::add("PrePrintedNotes", e, BM_Notes)->Iterations(3);
        bench::add("PlainSelect", e, BM_Select)->Iterations(3);
        bench::ratio(std::string("pre-printed notes / plain select (") + bench::engineName(e) + ")",
                     bench::name("PrePrintedNotes", e), bench::name("PlainSelect", e), 2.0);
    }
    const int rc = bench::run(argc, argv);
    companies().clear();
    return rc;
}
