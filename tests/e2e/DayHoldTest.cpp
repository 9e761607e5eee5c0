/*
 * Watches which days, or the whole company, each run takes hold of, and compares them in order and
 * number with lists written out here. A watcher set before each test adds the text of each hold to
 * m_taken; a table entry clears that list, makes its run and compares. The day's steps and the
 * runs after them share one company, so their order matters, while the other runs each get a
 * company of their own. The master saves are watched through a second hook, which also lets
 * another session try for the same key while the save is under way.
 */
#include "DayRun.h"
#include "MasterSaves.h"
#include "Scenario.h"
#include "TestDb.h"
#include "TestMain.h"

#include "accounts/BankMatching.h"
#include "accounts/Compliance.h"
#include "accounts/TrialDifference.h"
#include "accounts/VoucherCopy.h"
#include "accounts/VoucherImport.h"
#include "billing/BillRun.h"
#include "billing/BrokerageAccounts.h"
#include "billing/CustodialRun.h"
#include "billing/OptionMtm.h"
#include "billing/PledgeCharges.h"
#include "brokerage/SttPosting.h"
#include "charges/Expenses.h"
#include "charges/StampPosting.h"
#include "common/DayLock.h"
#include "common/MasterHold.h"
#include "core/Refusal.h"
#include "db/Dialect.h"
#include "common/ExchangeParams.h"
#include "delivery/McxDelivery.h"
#include "delivery/NcdexAllocation.h"
#include "delivery/ObligationImport.h"
#include "fifo/FifoRun.h"
#include "interest/InterestPosting.h"
#include "margin/ComponentPosting.h"
#include "margin/DailyMarginFile.h"
#include "margin/MarginCopy.h"
#include "margin/MarginImport.h"
#include "market/ClosingPrices.h"
#include "market/PositionFiles.h"
#include "market/PositionMatch.h"
#include "market/RateEntry.h"
#include "penalties/PenaltyReview.h"
#include "penalties/ProvisionalPenalty.h"
#include "penalties/ProvisionalReversal.h"
#include "schema/Schema.h"
#include "trades/PositionClosing.h"
#include "trades/ReverseTrades.h"
#include "trades/TradeDeletion.h"
#include "tradeimport/ActivePassive.h"
#include "utilities/TradeSummary.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTest>

#include <functional>
#include <memory>

using namespace kovra;
using namespace kovra::e2e;

namespace dayholdtest {

// What a second operator would be told of a day a run took.
QString held(const char *exchange, const char *day, const char *doing, const char *user = "OP1")
{
    // held("NSE", "16-06-2025", "billed") gives "NSE 16-06-2025 is being billed by OP1". The texts
    // are compared whole with what DayHeldText gives, so the words for what is being done must
    // match it to the letter. OP1 is the default, the operator of the scenario's day.
    return QStringLiteral("%1 %2 is being %3 by %4").arg(QLatin1String(exchange), QLatin1String(day), QLatin1String(doing), QLatin1String(user));
}

// For a day taken several times in a row: the lists count each taking and not each different day.
// Zero gives an empty list.
QStringList times(int n, const QString &line)
{
    QStringList out;
    for (int i = 0; i < n; ++i)
        out << line;
    return out;
}

// Each step of the day with the days its runs take, in the order taken.
struct StepHolds {
    // The key by which the test finds the entry; the entry's place in the list plays no part.
    Step step;
    // Shown when the comparison fails, and not otherwise used.
    const char *runs;
    // An empty list is a statement as well: the step must take no day at all.
    QStringList holds;
};

const QList<StepHolds> &stepHolds()
{
    // A step's list follows its runs. For the prices, NSE's two files take NSE twice, then MCX's
    // file takes MCX and also NSE, under which its prices are copied: NSE, NSE, MCX, NSE. The
    // bank's statement is held under the account HDFC01 in the exchange's place, and saving a row
    // of it as a voucher then takes NSE's day.
    static const QList<StepHolds> steps = {
        {Step::Masters, "the masters (typed, no day's run)", {}},
        {Step::Prices, "NSE's futures and options prices, MCX's prices copied under NSE (the reference rates: one row per date and symbol)",
         {held("NSE", "16-06-2025", "given closing prices"), held("NSE", "16-06-2025", "given closing prices"),
          held("MCX", "16-06-2025", "given closing prices"), held("NSE", "16-06-2025", "given closing prices")}},
        {Step::Trades, "the trade files of NSE and MCX, the commodity trades, the opening positions",
         times(2, held("NSE", "16-06-2025", "imported")) + times(4, held("MCX", "16-06-2025", "imported"))},
        {Step::Brokerage, "the brokerage recalculation (the day's trades priced in place, the same by any operator)", {}},
        {Step::Scheme, "the scheme brokerage of each exchange",
         {held("NSE", "16-06-2025", "charged scheme brokerage"), held("MCX", "16-06-2025", "charged scheme brokerage")}},
        {Step::Bills, "four bill runs", times(2, held("NSE", "16-06-2025", "billed")) + times(2, held("MCX", "16-06-2025", "billed"))},
        {Step::Notes, "the contract notes (numbered as they are written)", {}},
        {Step::Margins, "NSE's margin file and its posting",
         {held("NSE", "16-06-2025", "imported for margins"), held("NSE", "16-06-2025", "posted for margins")}},
        {Step::Vouchers, "vouchers keyed one at a time", {}},
        {Step::VoucherCopy, "a payment copied", {held("NSE", "17-06-2025", "given voucher copies")}},
        {Step::VoucherImport, "the bank's sheet", {held("NSE", "17-06-2025", "given imported vouchers")}},
        {Step::BankStatement, "the bank's statement stored and a row saved as a voucher",
         {held("HDFC01", "17-06-2025", "given the bank's statement"), held("NSE", "17-06-2025", "matched with the bank's statement")}},
        {Step::VoucherRelease, "the waiting vouchers released", times(2, held("NSE", "17-06-2025", "given voucher releases"))},
        {Step::Stamp, "NSE's stamp file and the stamp posting",
         {held("NSE", "16-06-2025", "imported for stamp duty"), held("NSE", "16-06-2025", "posted for stamp duty")}},
        {Step::Penalty, "the provisional penalties", {held("NSE", "16-06-2025", "posted for penalties")}},
        {Step::PenaltyFile, "the penalty file, taking the provisional penalties back",
         times(2, held("NSE", "16-06-2025", "posted for penalties"))},
        {Step::Letters, "the penalty letters (files)", {}},
        {Step::Deposit, "the deposit margin", {held("NSE", "16-06-2025", "updated for deposits")}},
        {Step::Span, "NSE's risk parameters and the clients' SPAN margins",
         {held("NSE", "16-06-2025", "imported for risk parameters"), held("NSE", "16-06-2025", "calculated for SPAN margins")}},
        {Step::Ucc, "the UCC file (a file)", {}},
        {Step::Interest, "the interest posting", {held("NSE", "30-06-2025", "posted for interest")}},
        {Step::Delivery, "a commodity delivery", {held("MCX", "16-06-2025", "posted for deliveries")}},
        {Step::CommodityMargin, "MCX's additional margins of two days and their postings",
         {held("MCX", "16-06-2025", "imported for margins"), held("MCX", "16-06-2025", "posted for margins"),
          held("MCX", "17-06-2025", "imported for margins"), held("MCX", "17-06-2025", "posted for margins")}},
        {Step::Stt, "the commodity STT's calculation and posting", times(2, held("MCX", "16-06-2025", "calculated or posted for STT"))},
        {Step::Obligations, "NCDEX's obligations imported, given, posted, taken back, posted again",
         times(8, held("NCDEX", "16-06-2025", "posted for deliveries"))},
        {Step::McxDeliveries, "two MCX deliveries typed in the grid", {held("MCX", "17-06-2025", "posted for deliveries")}},
    };
    return steps;
}

// Runs that replace a day's rows and have no place in the scenario's day,
// each on a company of its own.
struct OtherRun {
    const char *name;
    // Gets the whole TestDb and not just its database, as some runs write their input file into
    // its folder.
    std::function<void(test::TestDb &)> run;
    // Compared in order, so a run that takes several exchanges must take them in the order listed.
    QStringList holds;
};

QString fixture(const QString &name) { return QDir(qEnvironmentVariable("KOVRA_FIXTURES")).filePath(name); }

const QList<OtherRun> &otherRuns()
{
    // The runs get the operator as "op2" and the lists expect "OP2": the name in a hold is to be
    // in capitals however it was typed, or one operator could appear as two. Where several
    // exchanges are taken the lists have them in alphabetical order; one fixed order keeps two
    // runs from each waiting for a day the other has.
    static const QList<OtherRun> runs = {
        {"a clearing position file",
         [](test::TestDb &t) {
             // The day comes from the request, 26-02-2010, and the hold is expected on it under
             // NSE, the exchange of the chosen format.
             market::PositionRequest r;
             r.date = QDate(2010, 2, 26);
             r.path = fixture(QStringLiteral("market/ps03_nse.csv"));
             r.user = QStringLiteral("op2");
             market::applyPositionImport(t.db(), market::planPositionImport(t.db(), market::PositionFormat::Nse, r));
         },
         {held("NSE", "26-02-2010", "imported for clearing positions", "OP2")}},
        {"a clearing position file's positions deleted",
         [](test::TestDb &t) {
             // No path is set, since a deletion reads no file. The company is new and has no
             // positions to delete, yet the day is expected to be held all the same.
             market::PositionRequest r;
             r.date = QDate(2010, 2, 26);
             const market::PositionScope scope = market::positionScope(market::PositionFormat::Nse, r);
             market::deletePositions(t.db(), scope, market::positionsFound(t.db(), scope), QStringLiteral("op2"));
         },
         {held("NSE", "26-02-2010", "imported for clearing positions", "OP2")}},
        {"NSE's trades of a day deleted",
         [](test::TestDb &t) {
             // One trade on the day to be cleared, so that the deletion has something to plan. Its
             // date is that of the text "26-02-2010" given to planDeletion.
             t->exec(QStringLiteral("INSERT INTO {CUTRNMAST} (TRN_SLNO, TRADE_DATE, EXCHANGE, TRADESTATUS, CLIENTCODE, TRN_QTY) "
                                    "VALUES (1, ?, 'NSE', '11', 'C1', 1000)"),
                     {QDate(2010, 2, 26)});
             trades::applyDeletion(t.db(), trades::planDeletion(t.db(), {QStringLiteral("26-02-2010"), QStringLiteral("NSE"), QString(), false,
                                                                         QStringLiteral("op2")}));
         },
         {held("NSE", "26-02-2010", "cleared of its trades", "OP2")}},
        {"a day's active and passive flags",
         [](test::TestDb &t) {
             // The day is in the file's name, 20100226, and in its line, 26FEB2010. The file names
             // no exchange, and the day is expected to be held for MCX, NCDEX and NSE.
             const QString path = QDir(t.folder()).filePath(QStringLiteral("CD_APFLAG_NS20100226.csv"));
             QFile f(path);
             // Inside these functions QFAIL records the failure and returns from the function
             // alone; the test that called it goes on to its comparison.
             if (!f.open(QIODevice::WriteOnly) || f.write("INSTRUMENT,SYMBOL,EXPIRY,TRADE,ORDER,FLAG\nFUTCUR,USDINR,26FEB2010,11,901,P\n") < 0)
                 QFAIL("the flag file was not written");
             // Closing writes out what the QFile still buffers. The import opens the file by its
             // path and could otherwise find it empty.
             f.close();
             tradeimport::importActivePassive(t.db(), path, QStringLiteral("op2"));
         },
         {held("MCX", "26-02-2010", "given active and passive flags", "OP2"), held("NCDEX", "26-02-2010", "given active and passive flags", "OP2"),
          held("NSE", "26-02-2010", "given active and passive flags", "OP2")}},
        {"MCX's trades of a day reversed onto the broker",
         [](test::TestDb &t) {
             // The broker is put into the party master first, because the request below names it
             // by its code as the account the trades go to.
             t->exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME) VALUES ('BRK1', 'Broker')"));
             // A commodity trade, so it goes into COTRNMAST; the NSE trade deleted above is in
             // CUTRNMAST.
             t->exec(QStringLiteral("INSERT INTO {COTRNMAST} (TRN_SLNO, TRADE_DATE, EXCHANGE, TRADESTATUS, CLIENTCODE, TRN_QTY) "
                                    "VALUES (1, ?, 'MCX', '11', 'C1', 5)"),
                     {QDate(2010, 2, 26)});
             trades::ReverseRequest r;
             r.dateText = QStringLiteral("26-02-2010");
             r.brokerCode = QStringLiteral("BRK1");
             r.exchange = QStringLiteral("MCX");
             r.loginUser = QStringLiteral("op2");
             trades::applyCommodityReverse(t.db(), trades::planCommodityReverse(t.db(), r));
         },
         {held("MCX", "26-02-2010", "given transferred trades", "OP2")}},
        {"NSE's waiting trades of a day transferred",
         [](test::TestDb &t) {
             t->exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME) VALUES ('BRK1', 'Broker'), ('C1', 'Client')"));
             // This trade is put among the waiting import legs and not among the booked trades.
             // The three dates fill the import date, the trade date and the expiry in that order,
             // all the same day.
             t->exec(QStringLiteral("INSERT INTO {IMPORTLEGS} (IMP_EXCHANGE, IMP_DATE, TRADE_DATE, EXCHANGE, CLIENTCODE, INSTRUMENT_TYPE, "
                                    "SYMBOL, EXPIRYDATE, SECURITYNAME, OPTIONTYPE, STRIKEPRICE, UNIT, TRN_QTY, BUYSELLIND, TRADEPRICE, "
                                    "NETPRICE, TRN_BROK, TRADESTATUS, TRADENO, MULTIPLIER) VALUES ('NSE', ?, ?, 'NSE', 'C1', 'FUTCUR', "
                                    "'USDINR', ?, 'FUTCURUSDINR26FEB2010', 'FF', 0, 1, 1000, '1', 46, 46, 0, '11', 11, 1000)"),
                     {QDate(2010, 2, 26), QDate(2010, 2, 26), QDate(2010, 2, 26)});
             trades::ReverseRequest r;
             r.dateText = QStringLiteral("26-02-2010");
             r.brokerCode = QStringLiteral("BRK1");
             r.exchange = QStringLiteral("NSE");
             r.loginUser = QStringLiteral("op2");
             // The settings are the defaults of CompanySettings; nothing is read from the company
             // for them.
             trades::applyReverseTrades(t.db(), trades::planReverseTrades(t.db(), r), CompanySettings());
         },
         {held("NSE", "26-02-2010", "given transferred trades", "OP2")}},
        {"NCDEX's obligations of a day removed",
         [](test::TestDb &t) {
             // Two dates are given, 15-12-2026 and 20-01-2027, and the hold is expected on the
             // first alone. No obligations were stored, so a removal that finds nothing must still
             // hold its day.
             delivery::removeObligations(t.db(), delivery::planObligationRemoval(t.db(), {QStringLiteral("NCDEX"), QStringLiteral("15-12-2026"),
                                                                                          QStringLiteral("20-01-2027"), QString(),
                                                                                          QStringLiteral("op2"), QString()}));
         },
         {held("NCDEX", "15-12-2026", "posted for deliveries", "OP2")}},
        {"a bill's detail rows on the ledger's side swapped",
         [](test::TestDb &t) {
             const QDate day(2010, 2, 26);
             t->exec(QStringLiteral("INSERT INTO {CUMNUFILE} (MNUID, MNUNAME, USERID, SECTYPE) VALUES ('C5', 'Trial Balance', 'OP2', '01111')"));
             // The ledger's row of the bill, with 200 in CREDIT.
             t->exec(QStringLiteral("INSERT INTO {PARTYTRN} (EXCHANGE, WDATE, PARTY_CD, DEBIT, CREDIT, BILLNO, TRN_TYPE) "
                                    "VALUES ('NSE', ?, 'C1', 0, 200, 'DLYMTM/C1-2602', 'F')"),
                     {day});
             // The detail row has the same bill number, client, day and exchange, and its 200 also
             // stands in CREDIT. Being on the ledger's side is what makes it one for the swap.
             t->exec(QStringLiteral("INSERT INTO {CUSTOCKTRN} (EXCHANGE, WDATE, CLIENTCODE, DEBIT, CREDIT, BILLNO) "
                                    "VALUES ('NSE', ?, 'C1', 0, 200, 'DLYMTM/C1-2602')"),
                     {day});
             // The plan is made and applied for the same operator, and the hold is the one billing
             // uses: a bill run of that day and this swap change the same bills and must not
             // overlap.
             accounts::swapBillSides(t.db(), QStringLiteral("op2"), accounts::planBillSwap(t.db(), QStringLiteral("op2")));
         },
         {held("NSE", "26-02-2010", "billed", "OP2")}},
        {"NCDEX's daily margin rates",
         [](test::TestDb &t) {
             // The name carries the day as 15122026, in agreement with the date passed to the
             // import; the 20-Jan-2027 inside the file is the contract's expiry and not the day
             // held.
             const QString path = QDir(t.folder()).filePath(QStringLiteral("DLYMGN_15122026_01.CSV"));
             QFile f(path);
             if (!f.open(QIODevice::WriteOnly) || f.write("SR,INSTRUMENT,SYMBOL,EXPIRY\r\n1,FUTCOM,GUAR,20-Jan-2027,10,2,12,3,4\r\n") < 0)
                 QFAIL("the margin file was not written");
             f.close();
             margin::importDailyMargins(t.db(), {path, QDate(2026, 12, 15), false, QStringLiteral("op2")});
         },
         {held("NCDEX", "15-12-2026", "imported for margins", "OP2")}},
        {"closing prices typed, and the symbols' rates of an expiry day",
         [](test::TestDb &t) {
             const QDate day(2010, 2, 26);
             // Typed prices and the expiry day's rates are saved by two calls, each taking NSE's
             // day under the same words, hence two equal holds.
             market::saveEnteredPrices(t.db(), {day, QStringLiteral("NSE"), QString(), market::PriceSet::Daily},
                                       {{QStringLiteral("USDINR"), day, Decimal::fromString(QStringLiteral("46.12")), Decimal(0),
                                         QStringLiteral("FX"), QStringLiteral("FUTCUR")}},
                                       QStringLiteral("op2"));
             market::saveExpiryRates(t.db(), day, QStringLiteral("NSE"), QStringLiteral("op2"),
                                     {{QStringLiteral("USDINR"), Decimal::fromString(QStringLiteral("46.12"))}});
         },
         times(2, held("NSE", "26-02-2010", "given closing prices", "OP2"))},
        {"MCX's prices deleted, with their copies under NSE",
         [](test::TestDb &t) { market::deleteDayPrices(t.db(), market::planPriceDeletion(t.db(), market::PriceFormat::Mcx, QDate(2010, 2, 26)),
                                                             QStringLiteral("op2")); },
         {held("MCX", "26-02-2010", "given closing prices", "OP2"), held("NSE", "26-02-2010", "given closing prices", "OP2")}},
        {"a comma-separated voucher file, updated into vouchers",
         [](test::TestDb &t) {
             // Both accounts of the voucher have to exist: C001 from the file's line and HDFC01,
             // the bank given with the request. Each code serves as its own name.
             for (const char *code : {"C001", "HDFC01"})
                 t->exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME) VALUES (?, ?)"),
                         {QString::fromLatin1(code), QString::fromLatin1(code)});
             t->exec(QStringLiteral("INSERT INTO {USERFILE} (USERID) VALUES ('OP2')"));
             const QString path = QDir(t.folder()).filePath(QStringLiteral("vouchers.csv"));
             QFile f(path);
             if (!f.open(QIODevice::WriteOnly) || f.write("TYPE,CODE,NARR,CHQNO,AMT\nBPV,C001,rent,501,1200\n") < 0)
                 QFAIL("the voucher file was not written");
             f.close();
             accounts::ImportContext ctx;
             ctx.voucher.loginUser = QStringLiteral("op2");
             // The number of this import run ties the two stages together: the release below is
             // planned for the lines stored under it.
             const qint64 run = accounts::importVoucherText(t.db(), ctx, {path, QStringLiteral("26-02-2010"), QStringLiteral("HDFC01"),
                                                                          QStringLiteral("JV"), QStringLiteral("NSE")})
                                    .runId;
             // Storing the file and turning it into vouchers are two calls, but a single hold is
             // expected for the pair.
             accounts::applyRelease(t.db(), ctx, accounts::planRelease(t.db(), ctx, accounts::ImportSource::TextFile, run));
         },
         {held("NSE", "26-02-2010", "given imported vouchers", "OP2")}},
    };
    return runs;
}

// Runs of the scenario's company once its day is run, in this order: the
// day's postings no step takes, taken back or made again, and the runs of
// the whole company; by another operator than the day's.
struct AfterRun {
    const char *name;
    // The folder is the one the scenario wrote its files to, for the runs that name one of them
    // again.
    std::function<void(db::Database &, const QString &folder)> run;
    // Only the takings of this entry's own run, as the record is cleared before each.
    QStringList holds;
};

// The lists below spell these days out as 16-06-2025 and 17-06-2025, so a change here has to be
// made there too.
const QDate kDay(2025, 6, 16), kNextDay(2025, 6, 17);
// In lower case on purpose for the comparison: the holds are expected to say OP2.
const QString kOp2 = QStringLiteral("op2");

// The day as an operator types it, and as the hold texts show it: 16 June 2025 is "16-06-2025".
QString dayText(const QDate &d) { return d.toString(QStringLiteral("dd-MM-yyyy")); }

const QList<AfterRun> &afterDayRuns()
{
    // These entries share the company with the whole day and with each other. What one adds, such
    // as the users file's row for OP2 or a menu row, is still there for those after it, so an
    // entry moved or added has to fit the state left by the earlier ones.
    static const QList<AfterRun> runs = {
        {"NSE's brokerage transfers of the day",
         [](db::Database &db, const QString &) { billing::PostBrokerageTransfers(db, {QStringLiteral("NSE"), kDay, kDay, false, kOp2}); },
         {held("NSE", "16-06-2025", "billed", "OP2")}},
        {"NSE's daily bills of the day posted again, asked and confirmed as the window does",
         [](db::Database &db, const QString &) {
             billing::BillRunRequest r;
             r.exchange = QStringLiteral("NSE");
             r.tradeDate = kDay;
             r.postingDate = Scenario::postingDate();
             r.previousDay = Scenario::previousDay();
             r.user = QStringLiteral("OP2");
             r.loginId = kOp2;
             // The questions are asked before posting, and the number of runs they saw goes into
             // PostDay, so that what was answered can be compared with what has been posted by
             // then.
             const billing::DayQuestions q = billing::CheckDay(db, r);
             // The callback returning true stands for the operator's confirmation after the bills
             // are shown.
             const billing::DayOutcome out = billing::PostDay(db, r, {}, [](const billing::DayOutcome &) { return true; }, q.runsSoFar);
             // A posting that does not go through comes back as a status and not as an exception;
             // throwing its message makes the test name the run and the cause.
             if (out.status != billing::DayOutcome::Status::Posted)
                 throw std::runtime_error(out.message.toStdString());
         },
         // worked out to be shown, then again to be kept
         times(2, held("NSE", "16-06-2025", "billed", "OP2"))},
        {"NSE's option MTM of the day posted, then cancelled",
         [](db::Database &db, const QString &) {
             billing::OptionMtmRequest r;
             r.exchange = QStringLiteral("NSE");
             r.positionDate = kDay;
             r.controlAccount = QStringLiteral("EMARG");
             r.user = kOp2;
             // Posted first and then cancelled through the same request with deleteOnly set, so
             // both calls mean the same exchange, day and account. Each takes the day once.
             billing::PostOptionMtm(db, r);
             r.deleteOnly = true;
             billing::PostOptionMtm(db, r);
         },
         times(2, held("NSE", "16-06-2025", "posted for option MTM", "OP2"))},
        {"NSE's custodial posting of the day, then its cancellation",
         [](db::Database &db, const QString &) {
             billing::CustodialRequest r;
             r.exchange = QStringLiteral("NSE");
             r.tradeDate = kDay;
             // The posting date is a day later than the trade date, which shows which of the two
             // is held: 16-06-2025, the trade date.
             r.postingDate = kNextDay;
             r.user = kOp2;
             billing::RunCustodialPosting(db, r);
             r.cancelOnly = true;
             billing::RunCustodialPosting(db, r);
         },
         times(2, held("NSE", "16-06-2025", "billed for custodial trades", "OP2"))},
        {"NSE's transaction charges of the day shown and posted, its pledge charges deleted",
         [](db::Database &db, const QString &) {
             billing::ChargeRequest show;
             show.exchange = QStringLiteral("NSE");
             show.from = show.to = kDay;
             billing::ChargePosting p;
             p.exchange = QStringLiteral("NSE");
             p.controlAccount = QStringLiteral("EMARG");
             p.from = p.to = p.postingDate = kDay;
             // ShowCharges works the charges out and PostCharges books the run it numbered. Two
             // holds are expected for the three calls of this entry, both from PostCharges and
             // none from the showing.
             p.runId = billing::ShowCharges(db, show).runId;
             p.user = kOp2;
             // posted after Show, as the window does: the hold that checks for a posting since
             p.shownFor = kDay;
             // Counted after the charges are shown and before they are posted. The count belongs
             // to shownFor and the exchange, so the three have to describe the same day.
             p.postingsAtShow = DayRunsSoFar(db, DayRun::TransactionCharges, p.exchange, kDay);
             billing::PostCharges(db, p);
             // The same request now stands for another kind of charge, and the words of the hold
             // change with it, from transaction charges to pledges.
             p.typeText = billing::kPledgeCharge;
             p.deleteOnly = true;
             billing::PostCharges(db, p);
         },
         {held("NSE", "16-06-2025", "charged transaction charges", "OP2"), held("NSE", "16-06-2025", "charged for pledges", "OP2")}},
        {"NSE's expense charges of June posted, then deleted",
         [](db::Database &db, const QString &) {
             db.exec(QStringLiteral("INSERT INTO {EXPMST} (EXPNO, EXPDURATION, EXPNAME, EXPCONTROLNO, EXPNARRATION) "
                                    "VALUES ('EXP-01', 'Monthly', 'Demat', 'EMARG', 'Demat charges')"));
             // The client's schedule runs from 1 April 2025 to 31 March 2026 and so covers June,
             // the month being posted.
             db.exec(QStringLiteral("INSERT INTO {EXPENSES_SCHEDULE} (CLIENTCD, EXPTYPE, CHARGES, STAXFLAG, DATEFROM, DATETO) "
                                    "VALUES (?, 'EXP-01', 100, 'N', ?, ?)"),
                     {Scenario().clients().first(), QDate(2025, 4, 1), QDate(2026, 3, 31)});
             // The run is given 16-06-2025 but the hold is expected on 01-06-2025. A monthly
             // expense belongs to the month, and holding its first day lets runs started for
             // different days of June meet on one hold.
             charges::postExpenses(db, QStringLiteral("NSE"), kDay, kOp2);
             charges::deleteExpensePosting(db, QStringLiteral("NSE"), kDay, kOp2);
         },
         times(2, held("NSE", "01-06-2025", "posted for expenses", "OP2"))},
        {"NSE's bank and custodian stamp of the day posted and taken back, the client stamp cancelled",
         [](db::Database &db, const QString &) {
             charges::BankStampRequest bank;
             bank.exchange = QStringLiteral("NSE");
             bank.fileType = QStringLiteral("01");
             bank.tradeDate = kDay;
             bank.postingDate = kNextDay;
             // A label and not a file on disk: the plan is put together by hand below, so no file
             // is planned from here.
             bank.path = QStringLiteral("bank stamp file");
             // Read from the company's settings through the exchange, so the bank is the one the
             // company clears through.
             bank.bankAccount = GetClearingBank(db, bank.exchange);
             bank.controlAccount = QStringLiteral("STAMPDT");
             bank.user = kOp2;
             // The plan consists of the request, a total of 125 and the number of stamp runs the
             // day has seen. That count is taken just before posting, for the request's own
             // exchange and trade date.
             charges::postBankStamp(db, {bank, Decimal(125), DayRunsSoFar(db, DayRun::Stamp, bank.exchange, bank.tradeDate)});
             // Taken back with the request that posted it. Post and delete for the bank, post and
             // cancel for the custodian, and the client's cancellation make the five holds;
             // planning takes none.
             charges::deleteBankStamp(db, bank);
             const charges::CustodianStampRequest custodian{QStringLiteral("NSE"), kDay, kNextDay, kOp2};
             charges::postCustodianStamp(db, charges::planCustodianStamp(db, custodian));
             charges::cancelCustodianStamp(db, custodian);
             // Bank, custodian and client stamp share one hold on the day, so this cancellation is
             // listed under the same words as the four calls before it.
             charges::cancelClientStamp(db, {kDay, QStringLiteral("NSE"), QStringLiteral("01"), QStringLiteral("STAMPDT"), kOp2});
         },
         times(5, held("NSE", "16-06-2025", "posted for stamp duty", "OP2"))},
        {"MCX's STT posting of the day cancelled",
         [](db::Database &db, const QString &) {
             const QString exchange = QStringLiteral("MCX");
             // The posting date, narration and bank come from the program's own functions and not
             // from literals, so that the cancellation describes the posting as the program would.
             brokerage::cancelStt(db, {exchange, kDay, brokerage::sttPostingDate(db, kDay, exchange), brokerage::sttNarration(kDay),
                                       GetClearingBank(db, exchange), kOp2});
         },
         {held("MCX", "16-06-2025", "calculated or posted for STT", "OP2")}},
        {"the fortnight's interest posting deleted",
         [](db::Database &db, const QString &) {
             QString cycle;
             // The cycle's number is looked up by its last day, 30-06-2025, since that is the day
             // the hold is expected on. If no cycle ended then, the number would stay empty.
             for (const accounts::InterestCycle &c : accounts::interestCycles(db))
                 if (c.to == QDate(2025, 6, 30))
                     cycle = c.number;
             interest::applyDeletion(db, interest::planDeletion(db, {cycle, QStringLiteral("NSE"), {}}, kOp2));
         },
         {held("NSE", "30-06-2025", "posted for interest", "OP2")}},
        {"an MCX delivery typed, edited and deleted",
         [](db::Database &db, const QString &) {
             // Three dates are in play, delivery 17-06-2025, expiry 30-06-2025 and posting
             // 19-06-2025, and all three holds are expected on the delivery day.
             delivery::McxRequest r;
             r.exchange = QStringLiteral("MCX");
             r.deliveryText = QStringLiteral("17-06-2025");
             r.expiryText = QStringLiteral("30-06-2025");
             r.postingText = QStringLiteral("19-06-2025");
             r.loginUser = kOp2;
             delivery::McxLine l;
             l.clientCode = Scenario().clients().first();
             // The name is read from the party master so that it agrees with the code on the line.
             l.clientName = db.scalar(QStringLiteral("SELECT PAR_NAME FROM {CUPARTYMST} WHERE PAR_CODE = ?"), {l.clientCode}).toString();
             l.contractName = QStringLiteral("FUTCOMSILVER30JUN2025");
             l.qtyText = QStringLiteral("2");
             l.priceText = QStringLiteral("7250");
             l.brokText = QStringLiteral("0");
             r.lines = {l};
             delivery::saveMcxDeliveries(db, delivery::planMcxDeliveries(db, r));
             // Read back to learn the serial the line was stored under. The client's code is part
             // of the search because the day already has deliveries typed by the scenario.
             const QList<delivery::McxLine> listed = delivery::mcxDeliveries(db, r.exchange, kNextDay, QDate(2025, 6, 30), QString(), l.clientCode);
             r.lines = listed;
             // Changes the quantity from 2 to 3 in the request's list only; Qt's lists copy on
             // write, so listed keeps what was read and still gives the serial for the removal.
             r.lines.first().qtyText = QStringLiteral("3");
             delivery::updateMcxDeliveries(db, delivery::planMcxDeliveries(db, r));
             delivery::removeMcxDelivery(db, r.exchange, listed.first().serial, kOp2, QString());
         },
         times(3, held("MCX", "17-06-2025", "posted for deliveries", "OP2"))},
        {"NCDEX's cotton obligation of the day given to a client for the next day",
         [](db::Database &db, const QString &) {
             delivery::AllocationRequest r;
             // The obligation is one the scenario's day imported, found by its number 102 on the
             // report date, as its ID is given out by the database. A query that found nothing
             // would give 0.
             r.obligationId = db.scalar(QStringLiteral("SELECT CODELIVERY_ID FROM {CODELIVERY} WHERE RECORDTYPE = '1' AND EXCHANGE = 'NCDEX' "
                                                       "AND REPORTDATE = ? AND DELVRECVNO = '102'"),
                                        {kDay})
                                  .toLongLong();
             r.delivered = false;
             // The obligation was reported on 16-06-2025 and is given to the client for
             // 17-06-2025. Both days are expected to be held, the obligation's first.
             r.deliveryText = dayText(kNextDay);
             r.qtyText = QStringLiteral("5");
             // value(4) is the fifth client; unlike at(), it gives an empty code and no failed
             // assertion if there are fewer.
             r.clientCode = Scenario().clients().value(4);
             r.loginUser = kOp2;
             delivery::saveAllocation(db, delivery::planAllocation(db, r));
         },
         {held("NCDEX", "16-06-2025", "posted for deliveries", "OP2"), held("NCDEX", "17-06-2025", "posted for deliveries", "OP2")}},
        {"a journal line of the next day copied to its copy account",
         [](db::Database &db, const QString &) {
             const QString client = Scenario().clients().first();
             db.exec(QStringLiteral("INSERT INTO {USERFILE} (USERID, NCDEXUNLOCKDAYS) VALUES ('OP2', 0)"));
             // The copy account's code is the client's with a P in front, so C0002 would have
             // PC0002. It is created here because the copied line is to be booked to it.
             db.exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME) VALUES (?, 'Copy account')"), {QString(QStringLiteral("P") + client)});
             db.exec(QStringLiteral("INSERT INTO {VOUFILE} (EXCHANGE, VOUTYPE, VOUDATE, VOUNO, CLIENTCODE, NARR, DEBIT, CREDIT, CONTROLNO) "
                                    "VALUES ('NSE', 'JV', ?, 'JV0901', ?, 'Journal', 10, 0, 990001)"),
                     {kNextDay, client});
             accounts::VoucherContext ctx;
             ctx.loginUser = QStringLiteral("OP2");
             // The financial year from 1 April 2025 to 31 March 2026 contains the voucher's day,
             // 17-06-2025.
             ctx.finYrFrom = QDate(2025, 4, 1);
             ctx.finYrTo = QDate(2026, 3, 31);
             const QString day = dayText(kNextDay);
             // The lines are read and planned with one context and one day, then applied. Only the
             // applying is expected to hold the day, as the single entry in the list shows.
             accounts::applyJournalCopy(db, ctx, accounts::planJournalCopy(db, ctx, day, accounts::journalLinesToCopy(db, ctx, day)));
         },
         {held("NSE", "17-06-2025", "given voucher copies", "OP2")}},
        {"the bank's vouchers of the next day matched, the others moved to the day after",
         [](db::Database &db, const QString &) {
             db.exec(QStringLiteral("INSERT INTO {CUMNUFILE} (MNUID, MNUNAME, USERID, SECTYPE) VALUES ('B9', 'Bank Reconciliation', 'OP2', '01111')"));
             // Takes a bank that has payment or receipt vouchers on the day. MIN makes the choice
             // the same on each run when several banks qualify.
             const QString bank = db.scalar(QStringLiteral("SELECT MIN(BANKCASHCD) FROM {VOUFILE} WHERE VOUDATE = ? "
                                                           "AND SUBSTR(VOUNO, 1, 3) IN ('BPV', 'BRV')"),
                                            {kNextDay})
                                      .toString();
             // Vouchers leave 17-06-2025 and arrive on 18-06-2025, so both days change and both
             // are held, the earlier first.
             accounts::applyBankMatch(db, kOp2, accounts::planBankMatch(db, kOp2, {bank, kNextDay, QDate(2025, 6, 18)}));
         },
         {held("NSE", "17-06-2025", "matched with the bank's statement", "OP2"), held("NSE", "18-06-2025", "matched with the bank's statement", "OP2")}},
        {"NSE's margins of the day copied to a holiday",
         [](db::Database &db, const QString &) {
             // 21 June 2025 is entered as an NSE holiday before the copy, which is made to a
             // holiday.
             db.exec(QStringLiteral("INSERT INTO {HOLIDAY} (HDATE, EXCHANGE) VALUES (?, 'NSE')"), {QDate(2025, 6, 21)});
             // The hold is expected on the day copied to, 21-06-2025, and not on 16-06-2025, whose
             // margins are only read.
             margin::copyMargins(db, QStringLiteral("NSE"), kDay, QDate(2025, 6, 21), kOp2);
         },
         {held("NSE", "21-06-2025", "given copied margins", "OP2")}},
        {"NSE's margin posting of the day taken back as the component posting does, its margin file deleted",
         [](db::Database &db, const QString &folder) {
             margin::ComponentPostingRequest post;
             // Filled by position with three dates in a row, the middle one being 13-06-2025;
             // exchanged dates would still compile.
             post.basics = {QStringLiteral("NSE"), kDay, QDate(2025, 6, 13), kDay, QStringLiteral("EMARG"), kOp2};
             post.deleteOnly = true;
             // The posting is taken back first and the file's margins are deleted after it, so the
             // ledger does not keep a posting whose margins are gone. The two holds are listed in
             // that order.
             margin::applyComponentPosting(db, margin::planComponentPosting(db, post));
             margin::ImportRequest r;
             r.exchange = QStringLiteral("NSE");
             r.tradeDate = kDay;
             r.path = QDir(folder).filePath(Scenario::fileName(QStringLiteral("nse-margins")));
             r.box = QStringLiteral("Text3");
             r.proCode = QStringLiteral("PRO01");
             // The path still names the scenario's margin file, but the run is to delete what that
             // file brought in.
             r.deleteOnly = true;
             r.user = kOp2;
             margin::importMarginFile(db, margin::MarginReader::NseMg13, r);
         },
         {held("NSE", "16-06-2025", "posted for margins", "OP2"), held("NSE", "16-06-2025", "imported for margins", "OP2")}},
        {"a client's open positions closed",
         [](db::Database &db, const QString &) {
             // Picks a client with a row of status CF on NSE that day, the smallest code so that
             // the choice does not vary between runs.
             const QString member = db.scalar(QStringLiteral("SELECT MIN(CLIENTCODE) FROM {CUTRNMAST} WHERE EXCHANGE = 'NSE' AND TRADE_DATE = ? "
                                                             "AND TRADESTATUS = 'CF'"),
                                              {kDay})
                                        .toString();
             // The day is given twice, as both ends of a range of one day. The position was looked
             // up on NSE alone, yet the closing is expected to hold MCX's day as well, and first.
             trades::ClosingRequest r{dayText(kDay), dayText(kDay), member, Scenario().clients().last(), kOp2};
             trades::applyClosing(db, trades::planClosing(db, r));
         },
         {held("MCX", "16-06-2025", "given closing trades", "OP2"), held("NSE", "16-06-2025", "given closing trades", "OP2")}},
        {"NSE's provisional penalties of the day reversed on their own",
         [](db::Database &db, const QString &) {
             // A single call is expected to take the day twice. The posting date comes from the
             // function in penalties, so it need not be written out here.
             penalties::runProvisionalReversal(db, {QStringLiteral("NSE"), kDay, penalties::provisionalPostingDate(db, kDay, QStringLiteral("NSE")),
                                                    kOp2, QString()});
         },
         times(2, held("NSE", "16-06-2025", "posted for penalties", "OP2"))},
        {"a bill of NSE's penalty file of the day moved to another client of its states",
         [](db::Database &db, const QString &) {
             const penalties::PenaltyScope scope{QStringLiteral("NSE"), 1, kDay};
             QList<penalties::ReviewLine> lines = penalties::ShowPenaltyLines(db, scope, false);
             // The line gets another code while storedCode keeps the old one, and that difference
             // is what marks the bill as moved. The new client has to share the old one's branch
             // and state and have an NSE row in CUPARTYMST_FIXES; the last condition keeps the
             // query from giving back the same client.
             lines.first().code = db.scalar(QStringLiteral("SELECT MIN(p.PAR_CODE) FROM {CUPARTYMST} p JOIN {CUPARTYMST} s ON s.PAR_CODE = ? "
                                                           "AND p.BRANCHIND = s.BRANCHIND AND p.GSTSTATECODE = s.GSTSTATECODE "
                                                           "JOIN {CUPARTYMST_FIXES} f ON f.PARTY_CD = p.PAR_CODE AND f.EXCHANGE = 'NSE' "
                                                           "WHERE p.PAR_CODE <> s.PAR_CODE"),
                                           {lines.first().storedCode})
                                      .toString();
             // Without this check an update that moved nothing could still take the day and pass.
             if (penalties::SavePenaltyCodes(db, scope, lines, kOp2).bills != 1)
                 throw std::runtime_error("the bill was not moved");
         },
         {held("NSE", "16-06-2025", "posted for penalties", "OP2")}},
        {"NSE's trades of the day classified by FIFO",
         [](db::Database &db, const QString &) {
             fifo::ProceedRequest r;
             r.exchange = QStringLiteral("NSE");
             r.mode = fifo::FifoMode::DayThenPeriod;
             // A range of one day, but the hold covers the whole company: its text names no
             // exchange or day, so it is written out in full and not built by held().
             r.fromText = r.toText = dayText(kDay);
             r.user = kOp2;
             fifo::runProceed(db, fifo::planProceed(db, r));
         },
         {QStringLiteral("The company is being classified for FIFO by OP2")}},
        {"the trade summary rebuilt",
         [](db::Database &db, const QString &) { utilities::rebuildSummary(db, utilities::planSummaryRebuild(db), kOp2); },
         {QStringLiteral("The company is being given its trade summary by OP2")}},
        {"the compliance of June calculated",
         [](db::Database &db, const QString &) {
             accounts::ComplianceArgs a;
             a.from = QDate(2025, 6, 1);
             a.to = QDate(2025, 6, 30);
             // One month is asked for, and still the company is held and not the days of June, as
             // the expected text shows.
             a.exchange = QStringLiteral("ALL");
             a.user = kOp2;
             accounts::calculateCompliance(db, a, QStringLiteral("Kov"), QStringLiteral("Kovra Scenario Broking"));
         },
         {QStringLiteral("The company is being checked for compliance by OP2")}},
        {"NSE's carried positions of the day merged into MCX",
         [](db::Database &db, const QString &) {
             db.exec(QStringLiteral("INSERT INTO {CUMNUFILE} (MNUID, MNUNAME, USERID, SECTYPE) VALUES ('P9', 'Position Matching', 'OP2', '01111')"));
             // One client serves as the contra account on both sides of the merger.
             const QString contra = Scenario().clients().last();
             // Accepts any password, so the "x" in the request will do. It is given to the check
             // and to the merger, which both ask for a verifier.
             const market::PasswordVerifier verify = [](db::Database &, const QString &) { return true; };
             const market::MergeRequest r{kDay, QStringLiteral("NSE"), QStringLiteral("MCX"), contra, contra, QStringLiteral("OP2"),
                                          QStringLiteral("x")};
             // The request goes from NSE to MCX, but the holds are expected as MCX, then NSE: the
             // order follows the names and not the direction of the merger.
             market::mergePositions(db, market::checkMerge(db, r, verify), verify);
         },
         {held("MCX", "16-06-2025", "merged into another exchange", "OP2"), held("NSE", "16-06-2025", "merged into another exchange", "OP2")}},
    };
    return runs;
}

} // namespace dayholdtest

using namespace dayholdtest;

// Every run that replaces or posts an exchange's day of rows holds that day
// first, in the name of its operator: a second operator's run of the day
// waits for it, and is told who holds it and what for (the SPAN run held
// nothing, and two operators' margins were both kept; the stamp and margin
// files held the day in nobody's name, called a posting). The runs no step
// of the day takes are run after it (the custodial posting's hold could go
// unseen; a member's position closing, the margin copy and the position
// merger held nothing, and two operators' rows were both kept; so did the
// waiting trades' transfer and the bank's statement), and so are the runs of
// the whole company (the FIFO run, the trade summary, the compliance
// calculation). The penalty review's Update moved bills without a hold, and
// a posting of the day's file in between left their ledger lines on the old
// clients.
class DayHoldTest : public QObject {
    Q_OBJECT

    QStringList m_taken;

private Q_SLOTS:
    // Qt Test calls this before each test function, so each starts with an empty record and a
    // watcher of its own.
    void init()
    {
        m_taken.clear();
        WatchDaysTaken([this](DayRun run, const QString &exchange, const QDate &day, const QString &user) {
            // A hold taken without an operator is recorded as "nobody", which matches no list, so
            // a run that forgets to pass its user fails the comparison.
            m_taken << DayHeldText(run, exchange, day, user.isEmpty() ? QStringLiteral("nobody") : user);
        });
    }
    // The watcher refers to this object and must not outlive it. Qt Test calls cleanup after a
    // failed test as well, so the watcher is removed in that case too.
    void cleanup() { WatchDaysTaken({}); }

    void everyRunOfTheDayHoldsItsDay()
    {
        test::TestDb t;
        schema::upgrade(t.db());
        // Relies on Masters being the first step, All coming after the last, and the steps between
        // having consecutive values. A step added to the day fails here until it has an entry in
        // stepHolds().
        for (int s = int(Step::Masters); s < int(Step::All); ++s) {
            const auto listed = std::find_if(stepHolds().begin(), stepHolds().end(), [&](const StepHolds &h) { return int(h.step) == s; });
            QVERIFY2(listed != stepHolds().end(), qPrintable(QStringLiteral("step %1 of the day is not listed").arg(s)));
            m_taken.clear();
            // The same step as first and last runs just that one, on the company as the earlier
            // steps left it. The record is cleared right before, so what it holds afterwards
            // belongs to this step.
            runDay(t.db(), Scenario(), t.folder(), Step(s), Step(s));
            // The lists must agree in content, order and number: a hold too many fails like one
            // missing.
            QVERIFY2(m_taken == listed->holds, qPrintable(QStringLiteral("%1:\n  took   %2\n  listed %3")
                                                              .arg(QLatin1String(listed->runs), m_taken.join(QStringLiteral("; ")),
                                                                   listed->holds.join(QStringLiteral("; ")))));
        }
        // Only after the whole day, because these runs take back, post again or move what its
        // steps have booked.
        for (const AfterRun &r : afterDayRuns()) {
            m_taken.clear();
            try {
                r.run(t.db(), t.folder());
            } catch (const std::exception &e) {
                // The exception is caught here so that the failure can name the run. QFAIL leaves
                // the test, and the remaining runs are not made: they would start from a
                // half-finished state.
                QFAIL(qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(r.name), QString::fromUtf8(e.what()))));
            }
            QVERIFY2(m_taken == r.holds, qPrintable(QStringLiteral("%1:\n  took   %2\n  listed %3")
                                                        .arg(QLatin1String(r.name), m_taken.join(QStringLiteral("; ")), r.holds.join(QStringLiteral("; ")))));
        }
    }

    // Every master save that looks for its row before it writes holds the
    // row's key inside its transaction, so that a second operator's save of
    // it waits and then finds it (two operators' saves both wrote the row).
    // The hold is really held: another session that takes it meanwhile is
    // kept waiting (the test watched the call alone, and passed with the
    // holds' lock taken away).
    void everyMasterSaveHoldsItsKey()
    {
        // In this function held is this list and hides the function of the same name.
        QStringList held, notHeld;
        // The second session. The watcher below uses it, so it has to be open before anything
        // takes a master hold.
        std::unique_ptr<db::Database> other;
        QString owner;
        // Called while the save is under way, on the save's own thread: the save goes no further
        // until the other session's attempt has ended.
        WatchMasterHolds([&](const QString &key) {
            held << key;
            // The attempt is expected to wait in vain for each key, so the wait is cut from 30000
            // to 100. The guard puts it back however the watcher is left, also when it throws.
            SetDayLockWait(100);
            const auto restore = qScopeGuard([] { SetDayLockWait(30000); });
            try {
                // This transaction is not committed: it is there for the attempt alone and ends
                // with the block.
                db::Transaction tx(*other);
                // The name has to be the one the save itself holds, made of the prefix, the owner
                // and the key. With another text the second session would get a free name at once,
                // and the key would be reported as not held.
                other->dialect().holdName(*other, QStringLiteral("kovra master ") + owner + QLatin1Char(' ') + key, QStringLiteral("OP9"));
                // Reached only when the other session got the hold, which means the save was not
                // really keeping it.
                notHeld << key;
            } catch (const Refusal &) {
            } catch (const db::DbError &e) {
                // Busy is the database's way of saying that the other session was kept waiting,
                // the result wanted here. Another database error is passed on through the save and
                // fails the test there.
                if (e.kind() != db::DbError::Kind::Busy)
                    throw;
            }
        });
        // The watcher refers to this function's local variables. The guard is declared after them
        // and so runs before they are destroyed, also when a check returns early.
        const auto unwatch = qScopeGuard([] { WatchMasterHolds({}); });
        for (const MasterSave &save : masterSaves()) {
            // A company for each save, so no row left by an earlier save changes whether this one
            // finds its row.
            test::TestDb t;
            other = t.openAnother();
            owner = t.owner();
            // Opening the other session comes before this, since prepare may take holds and the
            // watcher would use it. Clearing the lists comes after, so that prepare's holds are
            // not counted as the save's.
            save.prepare(t.db(), t.folder());
            held.clear();
            notHeld.clear();
            try {
                save.save(t.db(), QStringLiteral("OP2"), t.folder());
            } catch (const Refusal &e) {
                // Refusals are caught apart from other exceptions because their words are read
                // from text().
                QFAIL(qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(save.name), e.text())));
            } catch (const std::exception &e) {
                QFAIL(qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(save.name), QString::fromUtf8(e.what()))));
            }
            QVERIFY2(held == save.holds, qPrintable(QStringLiteral("%1:\n  held   %2\n  listed %3")
                                                        .arg(QLatin1String(save.name), held.join(QStringLiteral("; ")), save.holds.join(QStringLiteral("; ")))));
            // The list of keys shows that the save asked for its holds; this shows that they kept
            // another session out.
            QVERIFY2(notHeld.isEmpty(), qPrintable(QStringLiteral("%1: another session took %2 meanwhile")
                                                       .arg(QLatin1String(save.name), notHeld.join(QStringLiteral("; ")))));
            // The second session is closed before the company it is connected to goes at the end
            // of the loop.
            other.reset();
        }
    }

    void otherRunsHoldTheirDay()
    {
        for (const OtherRun &r : otherRuns()) {
            test::TestDb t;
            // The three exchanges get their parameter rows, since these companies do not go
            // through the scenario's masters. The active and passive flags are expected to take
            // the day for just these three.
            for (const char *x : {"NSE", "MCX", "NCDEX"})
                t->exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE) VALUES (?)"), {QString::fromLatin1(x)});
            // Cleared after the rows above are in, so the record has only what the run itself
            // takes.
            m_taken.clear();
            r.run(t);
            QVERIFY2(m_taken == r.holds, qPrintable(QStringLiteral("%1:\n  took   %2\n  listed %3")
                                                        .arg(QLatin1String(r.name), m_taken.join(QStringLiteral("; ")), r.holds.join(QStringLiteral("; ")))));
        }
    }
};

KOVRA_TEST(DayHoldTest)

#include "DayHoldTest.moc"
