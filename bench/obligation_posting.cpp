// The delivery obligation posting of a day of 20,000 allocations
// (KOVRA_BENCH_ROWS sets another number) in two settlements of ten symbols,
// each with its client's and its clearing member's closing trade, beside the
// least work: plain INSERTs of the rows the posting writes (a stock row per
// allocation, a pay-out pair and a bill per group), in one transaction, in
// the same process. Each posting is taken back, untimed, before the next.
// SQLite always; PostgreSQL when the PG* variables name a server
// (scripts/with-postgres).
#include "BenchSupport.h"

#include "db/BulkLoad.h"
#include "delivery/ObligationPosting.h"

using namespace kovra;

namespace {

// Times delivery obligation posting against bare INSERTs on each engine that bench::engines()
// returns. Both benchmarks call company() for a new database before their timed loop, and they
// clear what an iteration wrote while the clock is paused, so the next one starts from the same
// input. main registers the pair with a ratio over their two names, and bench::run then does the
// measuring. The count read here sizes the loaded day and the plain stock inserts alike, which
// keeps the two sides comparable.
int rows() { return bench::envInt("KOVRA_BENCH_ROWS", 20000); }

const QDate kDay(2026, 12, 16);

std::unique_ptr<bench::Company> company(db::Engine e)
{
    auto c = std::make_unique<bench::Company>(e, schema::fullCatalogue());
    db::Database &db = c->db();
    db::Transaction tx(db);
    db.exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, COMCMID, COMCLGBANK) VALUES ('NCDEX', 'CM01', 'CLGBANK')"));
    db.exec(QStringLiteral("INSERT INTO {USERFILE} (USERID) VALUES ('BENCH')"));
    // Values go in by position: each append in the loop fills the next column of this list, so the
    // two orders must change together.
    db::BulkLoad allocations(db, QStringLiteral("CODELIVERY"),
                             {"RECORDTYPE", "REPORTDATE", "EXCHANGE", "CLIENTCODE", "SETTLETYPE", "SETTNO", "DELVRECVNO", "SYMBOL",
                              "DELVQTY", "RECVQTY", "DELVPRICE", "DELV_VALUE", "RECV_VALUE", "COMMISSION", "MULTIPLIER", "EXPDATE",
                              "CONTROLNO", "COUNTER_CONTROLNO"});
    db::BulkLoad trades(db, QStringLiteral("COTRNMAST"),
                        {"TRADE_DATE", "EXCHANGE", "CLIENTCODE", "SYMBOL", "BOOKTYPE", "TRADESTATUS", "TRN_QTY", "TRN_SLNO"});
    for (qint64 i = 0; i < rows(); ++i) {
        // Every third allocation is a receipt: i = 0 gets RECVQTY 10 and RECV_VALUE 2500, while i
        // = 1 and i = 2 carry the same figures on the delivery side, 10 at a price of 250.
        const bool delivered = i % 3 != 0;
        const QString symbol = QStringLiteral("SYM%1").arg(i % 10);
        // Each allocation owns two consecutive numbers: i = 0 takes 1 and 2, i = 1 takes 3 and 4.
        // They are stored here as CONTROLNO and COUNTER_CONTROLNO and again as TRN_SLNO on the two
        // trades, which ties an allocation to its closing pair.
        const qint64 control = 2 * i + 1;
        allocations.beginRow(i + 1);
        allocations.text(u"2");
        allocations.date(kDay);
        allocations.text(u"NCDEX");
        allocations.text(QStringLiteral("C%1").arg(i % 500, 5, 10, QLatin1Char('0')));
        allocations.text(u"N");
        allocations.text(i % 2 == 0 ? u"2026240" : u"2026241");
        allocations.text(QString::number(100 + i % 200));
        allocations.text(symbol);
        allocations.number(Decimal(delivered ? 10 : 0));
        allocations.number(Decimal(delivered ? 0 : 10));
        allocations.number(Decimal(250));
        allocations.number(Decimal(delivered ? 2500 : 0));
        allocations.number(Decimal(delivered ? 0 : 2500));
        allocations.number(Decimal(5));
        allocations.number(Decimal(1));
        allocations.date({2026, 12, 31});
        allocations.integer(control);
        allocations.integer(control + 1);
        // Side 0 is the client with +10 and side 1 is CM01 with -10, so a pair nets to zero. The
        // client code must be built exactly as for the allocation above.
        for (int side = 0; side < 2; ++side) {
            trades.beginRow(2 * i + side + 1);
            trades.date(kDay);
            trades.text(u"NCDEX");
            trades.text(side == 0 ? QStringLiteral("C%1").arg(i % 500, 5, 10, QLatin1Char('0')) : QStringLiteral("CM01"));
            trades.text(symbol);
            trades.text(u"DL");
            trades.text(u"CL");
            trades.number(Decimal(side == 0 ? 10 : -10));
            trades.integer(control + side);
        }
    }
    allocations.finish();
    trades.finish();
    tx.commit();
    for (const char *t : {"CODELIVERY", "COTRNMAST"})
        db.refreshStatistics(QString::fromLatin1(t));
    return c;
}

// The first date is kDay written day-month-year and has to move with it; the second is the date
// the plain inserts put in WDATE.
delivery::ObligationPostingRequest request()
{
    return {QStringLiteral("NCDEX"), QStringLiteral("16-12-2026"), QStringLiteral("21-12-2026"), QStringLiteral("BENCH"), QStringLiteral("bench")};
}

void BM_Posting(benchmark::State &state, db::Engine e)
{
    auto c = company(e);
    db::Database &db = c->db();
    delivery::ObligationPostingResult r;
    for (auto _ : state) {
        const delivery::ObligationPostingPlan plan = delivery::planObligationPosting(db, request());
        r = delivery::postObligations(db, plan);
        state.PauseTiming();
        // The reversal is planned from the same request only after the posting has run, and must
        // finish before the next iteration plans the same day again.
        delivery::reverseObligationPosting(db, delivery::planObligationReversal(db, request()));
        state.ResumeTiming();
    }
    state.counters["stock rows"] = r.stockRows;
    state.counters["trades"] = r.trades;
}

// The same rows the posting writes, each by a plain prepared INSERT.
void BM_PlainInserts(benchmark::State &state, db::Engine e)
{
    auto c = company(e);
    db::Database &db = c->db();
    const int groups = 20;
    for (auto _ : state) {
        db::Transaction tx(db);
        auto stock = db.prepare(QStringLiteral("INSERT INTO {CUSTOCKTRN} (WDATE, DEBIT, CREDIT, BILLNO, CLIENTCODE, VALUE_DATE, TRXTYPE, "
                                               "EXCHANGE, SYMBOL, EXPIRYDATE, RECVD, DELVRD, NARR, MULTIPLIER, INSTRUMENT_TYPE, CONTROLNO, "
                                               "BROK) VALUES (?, ?, ?, ?, 'CM01', ?, 'P', 'NCDEX', ?, ?, ?, ?, ?, 1, 'FUTCOM', 9, 0)"));
        for (qint64 i = 0; i < rows(); ++i) {
            const bool delivered = i % 3 != 0;
            // Uses the same one-in-three split as company(): i = 0 is a debit of 2500 with 10
            // received, i = 1 a credit of 2500 with 10 delivered.
            stock.exec({QDate(2026, 12, 21), QVariant::fromValue(Decimal(delivered ? 0 : 2500)),
                        QVariant::fromValue(Decimal(delivered ? 2500 : 0)), QString::number(100 + i % 200), kDay,
                        QStringLiteral("SYM%1").arg(i % 10), QDate(2026, 12, 31), QVariant::fromValue(Decimal(delivered ? 0 : 10)),
                        QVariant::fromValue(Decimal(delivered ? 10 : 0)), QStringLiteral("DELV :%1:N2026240").arg(100 + i % 200)});
        }
        auto ledger = db.prepare(QStringLiteral("INSERT INTO {PARTYTRN} (PARTY_CD, WDATE, NARR, DEBIT, CREDIT, BILLNO, TRN_TYPE, VALUE_DATE, "
                                                "EXCHANGE, CONTROLNO) VALUES (?, ?, 'DELV PAYOUT : N2026240', 0, 1000, 'DELVOBIL', 'P', ?, "
                                                "'NCDEX', 9)"));
        auto bill = db.prepare(QStringLiteral("INSERT INTO {CUBILL} (BDATE, CLIENTID, BILLNO, EXCHANGE, BILLTYPE, BILLDATE, GROSSAMT, NETAMT, "
                                              "CONTROLNO) VALUES (?, 'CLGBANK', 'DELV:SYM ', 'NCDEX', 'DELV', ?, 1000, 1000, 9)"));
        for (int g = 0; g < groups; ++g) {
            ledger.exec({QStringLiteral("CLGBANK"), QDate(2026, 12, 21), kDay});
            ledger.exec({QStringLiteral("CM01"), QDate(2026, 12, 21), kDay});
            bill.exec({kDay, QDate(2026, 12, 21)});
        }
        // The commit comes before the pause, so its cost counts as part of the plain inserts, as
        // do the three prepares.
        tx.commit();
        state.PauseTiming();
        db::Transaction clean(db);
        // The literal 9 in the INSERTs marks their rows for this cleanup. The allocation i = 4
        // also has CONTROLNO 9, but CODELIVERY is not in the list and keeps it.
        for (const char *t : {"CUSTOCKTRN", "PARTYTRN", "CUBILL"})
            db.exec(QStringLiteral("DELETE FROM {%1} WHERE CONTROLNO = 9").arg(QLatin1String(t)));
        clean.commit();
        state.ResumeTiming();
    }
    state.counters["stock rows"] = rows();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    for (db::Engine e : bench::engines()) {
        bench::add("ObligationPosting", e, BM_Posting)->Iterations(3);
        bench::add("PlainInserts", e, BM_PlainInserts)->Iterations(3);
        // The ratio finds its two sides by name, so these names must match the ones registered
        // just above.
        bench::ratio(std::string("posting / plain inserts (") + bench::engineName(e) + ")", bench::name("ObligationPosting", e),
                     bench::name("PlainInserts", e), 3.0);
    }
    return bench::run(argc, argv);
}
