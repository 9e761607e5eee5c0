// Client merging on a company's tables: one client with 200,000 trades and
// 50,000 ledger lines (KOVRA_BENCH_TRADES and KOVRA_BENCH_LINES set other
// numbers) among 50 other clients with as many again, merged into another
// client through the merge service, beside the least work: plain UPDATEs of
// the same trade and ledger rows in one transaction, in the same process.
// Each run moves the rows one way and the next moves them back.
// SQLite always; PostgreSQL when the PG* variables name a server
// (scripts/with-postgres).
#include "BenchSupport.h"

#include "clients/ClientMerge.h"
#include "db/BulkLoad.h"

using namespace kovra;

namespace {

// Both the merge request and the plain UPDATEs use these bounds. The loaders date row i at kFrom
// plus i % 360 days, so the latest date is 26 March 2027 and no loaded row falls outside the
// range.
const QDate kFrom(2026, 4, 1), kTo(2027, 3, 31);
constexpr int kOthers = 50;

int trades() { return bench::envInt("KOVRA_BENCH_TRADES", 200000); }
int lines() { return bench::envInt("KOVRA_BENCH_LINES", 50000); }

// Builds a fresh company for one benchmark. Even rows belong to OLD01 and odd ones go round the
// other clients: row 0 is OLD01's, row 1 K0000's, row 3 K0001's and row 101 K0000's again.
std::unique_ptr<bench::Company> company(db::Engine e)
{
    auto c = std::make_unique<bench::Company>(e, schema::fullCatalogue());
    db::Database &db = c->db();
    db::Transaction tx(db);
    db.exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE) VALUES ('MCX')"));
    db.exec(QStringLiteral("INSERT INTO {USERFILE} (USERID) VALUES ('OPER')"));
    // The owner lambda below relies on this order: index 0 is the old client and the others start
    // at index 2. NEW01 at index 1 is given no rows, so a move back from it returns just what came
    // from OLD01.
    QStringList codes{QStringLiteral("OLD01"), QStringLiteral("NEW01")};
    for (int i = 0; i < kOthers; ++i)
        codes << QStringLiteral("K%1").arg(i, 4, 10, QLatin1Char('0'));
    for (const QString &code : codes) {
        db.exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME) VALUES (?, ?)"), {code, code});
        db.exec(QStringLiteral("INSERT INTO {CUPARTYMST_FIXES} (PARTY_CD, EXCHANGE) VALUES (?, 'MCX')"), {code});
    }
    // The old client's rows, then as many again spread over the others.
    const auto owner = [&](qint64 i) { return i % 2 == 0 ? codes[0] : codes[2 + int(i / 2 % kOthers)]; };
    {
        db::BulkLoad load(db, QStringLiteral("CUTRNMAST"),
                          {QStringLiteral("TRADE_DATE"), QStringLiteral("EXCHANGE"), QStringLiteral("CLIENTCODE"), QStringLiteral("TRADENO"),
                           QStringLiteral("SECURITYNAME"), QStringLiteral("TRN_QTY"), QStringLiteral("TRADEPRICE")});
        // Twice the setting, because half of the rows are OLD01's: 200,000 gives 400,000 rows
        // here. 2LL makes the product 64-bit before it could pass the range of int.
        for (qint64 i = 0; i < 2LL * trades(); ++i) {
            load.beginRow(i + 1);
            load.date(kFrom.addDays(i % 360));
            load.text(u"MCX");
            load.text(owner(i));
            load.integer(1 + i);
            load.text(u"FUTCURUSDINR29DEC2026");
            load.integer(1 + i % 10);
            load.number(Decimal::fromString(u"83.2575"));
        }
        load.finish();
    }
    {
        db::BulkLoad load(db, QStringLiteral("PARTYTRN"),
                          {QStringLiteral("WDATE"), QStringLiteral("EXCHANGE"), QStringLiteral("PARTY_CD"), QStringLiteral("NARR"),
                           QStringLiteral("DEBIT")});
        for (qint64 i = 0; i < 2LL * lines(); ++i) {
            load.beginRow(i + 1);
            load.date(kFrom.addDays(i % 360));
            load.text(u"MCX");
            load.text(owner(i));
            load.text(u"Bill");
            load.number(Decimal::fromString(u"125.50"));
        }
        load.finish();
    }
    tx.commit();
    // Statistics are refreshed once the rows are committed, so both ways of moving them are
    // planned for tables of this size.
    db.refreshStatistics(QStringLiteral("CUTRNMAST"));
    db.refreshStatistics(QStringLiteral("PARTYTRN"));
    return c;
}

void BM_Merge(benchmark::State &state, db::Engine e)
{
    // The load stays outside the loop and so outside the timing. The direction flips after each
    // run, so the next merge finds its source client full again.
    auto c = company(e);
    bool forward = true;
    int moved = 0;
    for (auto _ : state) {
        clients::MergeRequest r{QStringLiteral("MCX"), kFrom, kTo, forward ? QStringLiteral("OLD01") : QStringLiteral("NEW01"),
                                forward ? QStringLiteral("NEW01") : QStringLiteral("OLD01"), {}, QStringLiteral("OPER")};
        moved = clients::mergeClients(c->db(), r).moved();
        forward = !forward;
    }
    state.counters["rows"] = moved;
}

void BM_PlainUpdates(benchmark::State &state, db::Engine e)
{
    auto c = company(e);
    db::Database &db = c->db();
    bool forward = true;
    int moved = 0;
    for (auto _ : state) {
        const QString from = forward ? QStringLiteral("OLD01") : QStringLiteral("NEW01");
        const QString to = forward ? QStringLiteral("NEW01") : QStringLiteral("OLD01");
        db::Transaction tx(db);
        // The assignment starts the count afresh in every run and the second UPDATE adds to it, so
        // the counter shows one run's rows: 200,000 trades and 50,000 ledger lines make 250,000 by
        // default.
        moved = db.exec(QStringLiteral("UPDATE {CUTRNMAST} SET CLIENTCODE = ? WHERE CLIENTCODE = ? AND EXCHANGE = 'MCX' "
                                       "AND TRADE_DATE >= ? AND TRADE_DATE <= ?"),
                        {to, from, kFrom, kTo});
        moved += db.exec(QStringLiteral("UPDATE {PARTYTRN} SET PARTY_CD = ? WHERE PARTY_CD = ? AND EXCHANGE = 'MCX' "
                                        "AND WDATE >= ? AND WDATE <= ?"),
                         {to, from, kFrom, kTo});
        tx.commit();
        forward = !forward;
    }
    state.counters["rows"] = moved;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    for (db::Engine e : bench::engines()) {
        // Four runs are two there and back, so the rows end at OLD01 again. The ratio below names
        // its two results with the same words and engine, so a benchmark renamed here must be
        // renamed there too.
        bench::add("Merge", e, BM_Merge)->Iterations(4);
        bench::add("PlainUpdates", e, BM_PlainUpdates)->Iterations(4);
        bench::ratio(std::string("merge / plain UPDATEs (") + bench::engineName(e) + ")", bench::name("Merge", e),
                     bench::name("PlainUpdates", e), 2.0);
    }
    return bench::run(argc, argv);
}
