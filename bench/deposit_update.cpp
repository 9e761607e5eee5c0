// The deposit margin update of a day of 20,000 clients (one margin row each,
// ten ledger lines, a cash-margin account, an MCX line, an uncleared cheque,
// a next-day receipt and a deposited scrip), on SQLite and, when the PG*
// variables name a server (scripts/with-postgres), on PostgreSQL. Beside it,
// in the same run: the plain aggregate selects of the same balances, read
// whole. The ratio is printed at the end (goal: within 2x).
#include "margin/DepositMargin.h"

#include "BenchSupport.h"

#include "db/Clock.h"
#include "db/Database.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

using namespace kovra;

namespace {

const int kClients = bench::envInt("KOVRA_BENCH_CLIENTS", 20000);
// The fixed point of the data: ledger lines run back from it, and one receipt is dated the day
// after, so the date conditions of the selects have something on both sides.
const QDate Day(2026, 12, 15);

// Holds one company per engine for the whole run, so both benchmarks of an engine work on the same
// rows. The map is created at the first call.
std::map<db::Engine, std::unique_ptr<bench::Company>> &companies()
{
    static std::map<db::Engine, std::unique_ptr<bench::Company>> m;
    return m;
}

// Creates and fills the company at the first call for an engine and returns the stored one
// afterwards. The benchmarks call it ahead of their timed loops, so the loading is never measured.
bench::Company &company(db::Engine e)
{
    auto &slot = companies()[e];
    if (slot)
        return *slot;
    slot = std::make_unique<bench::Company>(
        e, bench::declared({QStringLiteral("CUMARGIN"), QStringLiteral("CUPARTYMST_FIXES"), QStringLiteral("PARTYTRN"),
                            QStringLiteral("VOUFILE"), QStringLiteral("SECURITYDEPOSIT"), QStringLiteral("SECURITYVALUEPRICE"),
                            QStringLiteral("SHAREMST"), QStringLiteral("RATEFILE"), QStringLiteral("USER_ACTIVITY_LOG"),
                            QStringLiteral("CUPARA"), QStringLiteral("HOLIDAY"), QStringLiteral("CUPARTYMST"), QStringLiteral("DAYLOCK")}));
    db::Database &d = slot->db();
    db::Transaction tx(d);
    // A recursive select that counts from 1 to kClients. Put in front of an INSERT ... SELECT, it
    // makes the server produce a row per client from a single statement.
    const QString numbers = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ").arg(kClients);
    // Both forms give C000042 for client 42. SQLite's SUBSTR with -6 takes the last six characters
    // of 00000042; PostgreSQL doesn't count a negative start from the end, so it pads with LPAD
    // instead.
    const QString code = d.engine() == db::Engine::Postgres ? QStringLiteral("'C' || LPAD(CAST(n.i AS TEXT), 6, '0')")
                                                            : QStringLiteral("'C' || SUBSTR('000000' || n.i, -6)");
    // Wraps the SQL expression, not a value: the digits of C000042 are kept behind a K, giving
    // K000042 as the client's cash-margin account.
    const QString cash = QStringLiteral("'K' || SUBSTR(%1, 2)").arg(code);
    d.exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, MTMDAYS) VALUES ('NSE', 1)"));
    d.exec(numbers + QStringLiteral("INSERT INTO {CUPARTYMST_FIXES} (PARTY_CD, EXCHANGE, CASHMARGINACCOUNTCODE) SELECT %1, 'NSE', %2 FROM n")
                         .arg(code, cash));
    // The margin differs by client: 1,001 for the first, 1,042 for client 42.
    d.exec(numbers + QStringLiteral("INSERT INTO {CUMARGIN} (WDATE, EXCHANGE, FILETYPE, ACTUALCODE, CLIENTCD, MARGIN) "
                                    "SELECT ?, 'NSE', 'MG13', %1, %1, 1000 + n.i FROM n")
                         .arg(code),
           {Day});
    // Ten lines per client, dated from Day back to nine days earlier, with debits of 0, 7, 14 up
    // to 63 against a credit of 100.25 each. The NSE ledger balance is therefore 1,002.50 - 315 =
    // 687.50.
    for (int k = 0; k < 10; ++k)
        d.exec(numbers + QStringLiteral("INSERT INTO {PARTYTRN} (EXCHANGE, WDATE, VALUE_DATE, BILLNO, PARTY_CD, DEBIT, CREDIT) "
                                        "SELECT 'NSE', ?, ?, %2, %1, %3, 100.25 FROM n")
                             .arg(code, k == 0 ? QStringLiteral("'CDSMarg'") : QStringLiteral("NULL"), QString::number(k * 7)),
               {Day.addDays(-k), Day.addDays(-k)});
    // Booked under the K code, so in the plain NSE select the cash account forms a group of its
    // own with a balance of 55.
    d.exec(numbers + QStringLiteral("INSERT INTO {PARTYTRN} (EXCHANGE, WDATE, PARTY_CD, DEBIT, CREDIT) SELECT 'NSE', ?, %1, 0, 55 FROM n")
                         .arg(cash),
           {Day.addDays(-3)});
    d.exec(numbers + QStringLiteral("INSERT INTO {PARTYTRN} (EXCHANGE, WDATE, PARTY_CD, DEBIT, CREDIT) SELECT 'MCX', ?, %1, 10, 0 FROM n")
                         .arg(code),
           {Day.addDays(-2)});
    // Dated Day and numbered UnPosted, so it counts as an uncleared cheque; the receipts select
    // passes over it because it wants dates after Day.
    d.exec(numbers + QStringLiteral("INSERT INTO {VOUFILE} (EXCHANGE, VOUTYPE, VOUNO, VOUDATE, CLIENTCODE, DEBIT, CREDIT) "
                                    "SELECT 'NSE', 'BRV', 'UnPosted', ?, %1, 0, 40 FROM n")
                         .arg(code),
           {Day});
    // The reverse case: a day later and with a real voucher number, so the receipts select finds
    // it and the uncleared one doesn't.
    d.exec(numbers + QStringLiteral("INSERT INTO {VOUFILE} (EXCHANGE, VOUTYPE, VOUNO, VOUDATE, CLIENTCODE, DEBIT, CREDIT) "
                                    "SELECT 'NSE', 'BRV', 'V1', ?, %1, 0, 60 FROM n")
                         .arg(code),
           {Day.addDays(1)});
    d.exec(QStringLiteral("INSERT INTO {SHAREMST} (SH_CODE, VARIANCE) VALUES ('S1', 80)"));
    d.exec(QStringLiteral("INSERT INTO {SECURITYVALUEPRICE} (SCRIPCD, CLOSPRICE, VALUEDATE) VALUES ('S1', 250, ?)"), {Day});
    // All clients hold the same scrip, 10 units each, worth 2,500 at the closing price of 250.
    d.exec(numbers + QStringLiteral("INSERT INTO {SECURITYDEPOSIT} (CLIENTCD, SCRIPCD, TRXDATE, DQTYCREDIT, DQTYDEBIT) "
                                    "SELECT %1, 'S1', ?, 10, 0 FROM n")
                         .arg(code),
           {Day.addDays(-5)});
    tx.commit();
    // The tables that grow with the number of clients get fresh statistics once their rows are
    // committed, so the query planner doesn't work from figures taken before the load.
    for (const char *t : {"PARTYTRN", "VOUFILE", "CUMARGIN", "CUPARTYMST_FIXES", "SECURITYDEPOSIT"})
        d.refreshStatistics(QString::fromLatin1(t));
    return *slot;
}

// Switches on the balances that the plain selects read as well. Turning one on or off here without
// changing that list makes the printed ratio compare unequal work.
margin::DepositRunInput runInput()
{
    margin::DepositRunInput in;
    in.marginDate = in.asOnDate = Day;
    in.exchange = QStringLiteral("NSE");
    margin::DepositOptions &o = in.options;
    o.finBalance = o.cashMargin = o.securityValue = o.mcxBalance = o.unclearedCheques = o.bankReceipts = true;
    o.otherExchangeMargin = false;
    in.user = QStringLiteral("BENCH");
    return in;
}

// Nothing is reset between passes, so the second and third update the same margin rows again.
void BM_DepositUpdate(benchmark::State &state, db::Engine e)
{
    db::Database &d = company(e).db();
    int clients = 0;
    for (auto _ : state)
        clients = margin::updateDepositMargin(d, runInput()).clients;
    state.counters["clients"] = clients;
}

// The same balances as plain grouped selects, every row read.
void BM_AggregateSelects(benchmark::State &state, db::Engine e)
{
    db::Database &d = company(e).db();
    // Each select has exactly one placeholder, because the loop below binds Day and nothing else.
    const QStringList selects = {
        QStringLiteral("SELECT PARTY_CD, SUM(COALESCE(CREDIT, 0) - COALESCE(DEBIT, 0)) FROM {PARTYTRN} WHERE WDATE <= ? AND EXCHANGE = 'NSE' GROUP BY PARTY_CD"),
        QStringLiteral("SELECT PARTY_CD, SUM(COALESCE(DEBIT, 0) - COALESCE(CREDIT, 0)) FROM {PARTYTRN} WHERE VALUE_DATE <= ? AND BILLNO = 'CDSMarg' AND DEBIT <> 0 GROUP BY PARTY_CD"),
        QStringLiteral("SELECT PARTY_CD, SUM(COALESCE(CREDIT, 0) - COALESCE(DEBIT, 0)) FROM {PARTYTRN} WHERE WDATE <= ? AND EXCHANGE = 'MCX' GROUP BY PARTY_CD"),
        QStringLiteral("SELECT CLIENTCODE, SUM(COALESCE(CREDIT, 0) - COALESCE(DEBIT, 0)) FROM {VOUFILE} WHERE VOUDATE <= ? AND VOUNO = 'UnPosted' GROUP BY CLIENTCODE"),
        QStringLiteral("SELECT CLIENTCODE, SUM(COALESCE(CREDIT, 0) - COALESCE(DEBIT, 0)) FROM {VOUFILE} WHERE VOUDATE > ? AND VOUTYPE = 'BRV' GROUP BY CLIENTCODE"),
        QStringLiteral("SELECT CLIENTCD, SUM(DQTYCREDIT - DQTYDEBIT) FROM {SECURITYDEPOSIT} WHERE TRXDATE <= ? GROUP BY CLIENTCD")};
    qint64 rows = 0;
    for (auto _ : state) {
        // Reset in every pass, so the counter shows the rows of one pass and not the sum of all
        // three.
        rows = 0;
        for (const QString &s : selects) {
            auto q = d.query(s, {Day});
            while (q.next()) {
                // Keeps the compiler from dropping a value that nothing else uses, so fetching it
                // stays part of the measured time.
                benchmark::DoNotOptimize(q.value(1));
                ++rows;
            }
        }
    }
    state.counters["rows"] = double(rows);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    for (db::Engine e : bench::engines()) {
        bench::add("AggregateSelects", e, BM_AggregateSelects)->Iterations(3);
        bench::add("DepositUpdate", e, BM_DepositUpdate)->Iterations(3);
        // The update is divided by the selects: if those take 1.5 seconds, the limit of 2.0 allows
        // the update 3.
        bench::ratio(std::string("deposit update / aggregate selects (") + bench::engineName(e) + ")",
                     bench::name("DepositUpdate", e), bench::name("AggregateSelects", e), 2.0);
    }
    const int rc = bench::run(argc, argv);
    // Empties the static map while app is still alive; its own destructor would run only after
    // main() has returned.
    companies().clear();
    return rc;
}
