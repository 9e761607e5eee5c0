// A 90-day interest cycle for 20,000 clients over a year's ledger of
// 1,000,000 rows (the balances, one row per client and day with its interest
// and GST), against one plain running-sum select of the same ledger rows and
// against the least work of the run: the client-days written bare, on each
// engine. KOVRA_BENCH_CLIENTS and KOVRA_BENCH_ROWS change the sizes.
#include "BenchSupport.h"

#include "db/BulkLoad.h"
#include "interest/InterestCalc.h"
#include "schema/Schema.h"

#include <QCoreApplication>

using namespace kovra;

namespace {

// Read while the program's globals are set up, before main. The defaults give 1,000,000 / 20,000 =
// 50 ledger rows per client.
const int kClients = bench::envInt("KOVRA_BENCH_CLIENTS", 20000);
const int kRows = bench::envInt("KOVRA_BENCH_ROWS", 1000000);
// The ledger runs from kYear to kTo, and the cycle covers its last part. fill() also writes these
// dates as the financial year, with its end as a literal, so moving kTo means changing that
// literal too.
const QDate kYear(2024, 4, 1);
const QDate kFrom(2025, 1, 1);
const QDate kTo(2025, 3, 31); // 90 days

// Zero-padded to six digits, so client(42) is "C000042". The parties, the fixes and the ledger all
// take their codes from here, which is what makes the joins on the code match.
QString client(int i) { return QStringLiteral("C%1").arg(i, 6, 10, QLatin1Char('0')); }

void fill(db::Database &db)
{
    db::Transaction tx(db);
    db.exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, FINYRFROM, FINYRTO, DEF_STCODE, STAXCD, NEWSTAXDATE, STAXPER, STAXPER_OLD) "
                           "VALUES ('NSE', ?, ?, '27', 'STAX', ?, 0, 0)"),
            {kYear, QDate(2025, 3, 31), kYear});
    // CGST and SGST at 9 each add up to the 18 of IGST, so the tax comes to the same total whether
    // it is split or not. The date range spans the whole cycle.
    for (const auto &[type, per] : {std::pair("CGST", 9), std::pair("SGST", 9), std::pair("IGST", 18)})
        db.exec(QStringLiteral("INSERT INTO {STAXMST} (EXCHANGE, TAXTYPE, DATEFROM, DATETO, TAXPER) VALUES ('NSE', ?, ?, ?, ?)"),
                {QString::fromLatin1(type), QDate(2017, 7, 1), QDate(2050, 12, 31), per});
    db.exec(QStringLiteral("INSERT INTO {BRANCHMST} (CODE, STCODE) VALUES ('MUM', '27'), ('BLR', '29')"));
    {
        // The loaders live in an inner block, so all three are finished and destroyed before the
        // transaction commits. Values go in by position and must follow the order of the column
        // list.
        db::BulkLoad parties(db, QStringLiteral("CUPARTYMST"),
                             {QStringLiteral("PAR_CODE"), QStringLiteral("PAR_NAME"), QStringLiteral("GROUPCODE"),
                              QStringLiteral("BRANCHIND"), QStringLiteral("GSTSTATECODE")});
        for (int i = 0; i < kClients; ++i) {
            parties.beginRow(i);
            parties.text(client(i));
            parties.text(QStringLiteral("Client number %1").arg(i));
            // BM_RunningSum filters on this exact text; if the two differ, its select returns no
            // rows.
            parties.text(u"Sundry Debtors/Creditors");
            // The different divisors give all four pairings of branch and client state: client 0
            // is BLR/29, client 1 MUM/27, client 3 BLR/27 and client 4 MUM/29.
            parties.text(QByteArrayView(i % 3 ? "MUM" : "BLR"));
            parties.text(QByteArrayView(i % 4 ? "27" : "29"));
        }
        parties.finish();
        db::BulkLoad fixes(db, QStringLiteral("CUPARTYMST_FIXES"),
                           {QStringLiteral("PARTY_CD"), QStringLiteral("EXCHANGE"), QStringLiteral("INTMIN")});
        for (int i = 0; i < kClients; i += 5) {
            fixes.beginRow(i);
            fixes.text(client(i));
            fixes.text(u"NSE");
            fixes.number(Decimal(12));
        }
        fixes.finish();
        // A year of bills, margins and receipts: each client's rows spread
        // over the days, debits mostly, so that most clients owe interest.
        db::BulkLoad entries(db, QStringLiteral("PARTYTRN"),
                             {QStringLiteral("PARTY_CD"), QStringLiteral("WDATE"), QStringLiteral("EXCHANGE"), QStringLiteral("NARR"),
                              QStringLiteral("BILLNO"), QStringLiteral("TRN_TYPE"), QStringLiteral("DEBIT"), QStringLiteral("CREDIT"),
                              QStringLiteral("SCRIPCD")});
        // Both ends count: 364 days apart plus one makes 365.
        const int days = int(kYear.daysTo(kTo)) + 1;
        for (int i = 0; i < kRows; ++i) {
            const int c = i % kClients;
            entries.beginRow(i);
            entries.text(client(c));
            // Each round over the clients moves a client on by 7 days, wrapping at the year's end.
            // Row 20003 is client 3 in round 1, so day 10, 11 April 2024. As 7 and 365 share no
            // factor, a client's first 365 rows fall on different days.
            entries.date(kYear.addDays((i / kClients * 7 + c) % days));
            entries.text(QByteArrayView(i % 3 ? "NSE" : "MCX"));
            entries.text(QByteArrayView(i % 10 == 0 ? "Margin of the day" : "Bill of the day"));
            entries.text(QByteArrayView(i % 10 == 0 ? "MARGIN" : "DLYMTM/0001"));
            entries.text(QByteArrayView(i % 10 == 0 ? "M" : "F"));
            // One side is filled and the other null. With 20,000 clients, a multiple of 4, i % 4
            // equals c % 4, so a client's rows are all debits or all credits: client 1 has just
            // debits, client 4 just credits.
            if (i % 4) {
                entries.number(FixedDecimal{1000 + i % 977, 2});
                entries.null();
            } else {
                entries.null();
                entries.number(FixedDecimal{2000 + i % 911, 2});
            }
            if (i % 10 == 0)
                entries.text(u"CDSMAR");
            else
                entries.null();
        }
        entries.finish();
    }
    tx.commit();
}

// One filled company per engine, shared by the three benchmarks, so they measure the same ledger.
std::map<db::Engine, std::unique_ptr<bench::Company>> made;

bench::Company &company(db::Engine e)
{
    // The first call for an engine creates an empty entry here, which is then built and filled;
    // later calls return the same company.
    auto &c = made[e];
    if (!c) {
        c = std::make_unique<bench::Company>(e, schema::fullCatalogue());
        fill(c->db());
        // ANALYZE gives the PostgreSQL planner figures for the rows just loaded; without them it
        // may plan the joins from poor estimates.
        if (e == db::Engine::Postgres)
            for (const char *t : {"PARTYTRN", "CUPARTYMST", "CUPARTYMST_FIXES"})
                c->db().exec(QStringLiteral("ANALYZE {%1}").arg(QLatin1String(t)));
    }
    return *c;
}

interest::InterestRequest request(db::Database &db)
{
    interest::InterestInputs in;
    in.dateFrom = kFrom.toString(QStringLiteral("dd-MM-yyyy"));
    in.dateTo = kTo.toString(QStringLiteral("dd-MM-yyyy"));
    in.rate = QStringLiteral("18");
    in.stax = QStringLiteral("Y");
    in.user = QStringLiteral("BENCH");
    return interest::checkInterest(db, in);
}

// The cycle as "&Calculate" runs it: the previous run's rows removed, the
// balances, the client-days with their interest and GST.
void BM_InterestCycle(benchmark::State &state, db::Engine e)
{
    // The company and the checked request are made ahead of the loop, so the load is not timed.
    db::Database &db = company(e).db();
    const interest::InterestRequest r = request(db);
    qint64 previous = 0;
    interest::InterestCount c;
    for (auto _ : state) {
        c = interest::calculateInterest(db, r, previous);
        // Hands this pass's run number to the next: the first pass gets 0, the second the first's
        // run, the third the second's.
        previous = c.run;
    }
    state.counters["clients"] = double(c.clients);
    state.counters["client-days"] = double(c.rows);
}

// One plain running-sum select of the same ledger rows, read to the end.
void BM_RunningSum(benchmark::State &state, db::Engine e)
{
    db::Database &db = company(e).db();
    qint64 rows = 0;
    for (auto _ : state) {
        // Each row has a null debit or credit, and a null in the subtraction would drop the row
        // from the sum, hence the COALESCE. PARTYTRN_ID orders rows of the same day.
        auto q = db.query(QStringLiteral("SELECT p.PARTY_CD, p.WDATE, SUM(COALESCE(p.CREDIT, 0) - COALESCE(p.DEBIT, 0)) "
                                         "OVER (PARTITION BY p.PARTY_CD ORDER BY p.WDATE, p.PARTYTRN_ID) "
                                         "FROM {PARTYTRN} p JOIN {CUPARTYMST} m ON m.PAR_CODE = p.PARTY_CD "
                                         "WHERE m.GROUPCODE = 'Sundry Debtors/Creditors'"));
        // Reset in each pass, so the counter shows one pass's rows and not the total of all
        // passes.
        rows = 0;
        while (q.next()) {
            benchmark::DoNotOptimize(q.value(2));
            ++rows;
        }
    }
    state.counters["rows"] = double(rows);
}

// The least the cycle must write: one bare row per client and day, in one
// transaction, taken out again.
void BM_LeastWork(benchmark::State &state, db::Engine e)
{
    db::Database &db = company(e).db();
    qint64 rows = 0;
    for (auto _ : state) {
        db::Transaction tx(db);
        // The days come from the ledger itself. At the default sizes all 90 have entries, so
        // 20,000 clients give 1,800,000 rows.
        rows = db.exec(QStringLiteral("INSERT INTO {INTDETAIL} (RUNNO, CODE, DT) SELECT -1, m.PAR_CODE, d.DT FROM {CUPARTYMST} m "
                                      "CROSS JOIN (SELECT DISTINCT WDATE AS DT FROM {PARTYTRN} WHERE WDATE BETWEEN ? AND ?) d"),
                       {kFrom, kTo});
        // Run number -1 marks this benchmark's own rows, and removing them before the commit lets
        // the next pass start from the same table.
        db.exec(QStringLiteral("DELETE FROM {INTDETAIL} WHERE RUNNO = -1"));
        tx.commit();
    }
    state.counters["rows"] = double(rows);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    for (db::Engine e : bench::engines()) {
        bench::add("RunningSum", e, BM_RunningSum)->Iterations(3);
        bench::add("LeastWork", e, BM_LeastWork)->Iterations(3);
        bench::add("InterestCycle", e, BM_InterestCycle)->Iterations(3);
        bench::ratio(std::string("90-day cycle, 20,000 clients / running-sum select (") + bench::engineName(e) + ")",
                     bench::name("InterestCycle", e), bench::name("RunningSum", e), 3.0);
        bench::ratio(std::string("90-day cycle / its client-days written bare (") + bench::engineName(e) + ")",
                     bench::name("InterestCycle", e), bench::name("LeastWork", e), 3.0);
    }
    const int rc = bench::run(argc, argv);
    // The map would otherwise outlive main's locals, closing the companies after the
    // QCoreApplication is gone.
    made.clear();
    return rc;
}
