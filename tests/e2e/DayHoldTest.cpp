#include "DayRun.h"
#include "Scenario.h"
#include "TestDb.h"
#include "TestMain.h"

#include "accounts/VoucherImport.h"
#include "common/DayLock.h"
#include "margin/DailyMarginFile.h"
#include "market/ClosingPrices.h"
#include "market/PositionFiles.h"
#include "market/RateEntry.h"
#include "schema/Schema.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <functional>

using namespace kovra;
using namespace kovra::e2e;

namespace dayholdtest {

// What a second operator would be told of a day a run took.
QString held(const char *exchange, const char *day, const char *doing, const char *user = "OP1")
{
    return QStringLiteral("%1 %2 is being %3 by %4").arg(QLatin1String(exchange), QLatin1String(day), QLatin1String(doing), QLatin1String(user));
}

QStringList times(int n, const QString &line)
{
    QStringList out;
    for (int i = 0; i < n; ++i)
        out << line;
    return out;
}

// Each step of the day with the days its runs take, in the order taken.
struct StepHolds {
    Step step;
    const char *runs;
    QStringList holds;
};

const QList<StepHolds> &stepHolds()
{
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
        {Step::BankStatement, "the bank's statement", {held("NSE", "17-06-2025", "matched with the bank's statement")}},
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
    std::function<void(test::TestDb &)> run;
    QStringList holds;
};

QString fixture(const QString &name) { return QDir(qEnvironmentVariable("KOVRA_FIXTURES")).filePath(name); }

const QList<OtherRun> &otherRuns()
{
    static const QList<OtherRun> runs = {
        {"a clearing position file",
         [](test::TestDb &t) {
             market::PositionRequest r;
             r.date = QDate(2010, 2, 26);
             r.path = fixture(QStringLiteral("market/ps03_nse.csv"));
             r.user = QStringLiteral("op2");
             market::applyPositionImport(t.db(), market::planPositionImport(t.db(), market::PositionFormat::Nse, r));
         },
         {held("NSE", "26-02-2010", "imported for clearing positions", "OP2")}},
        {"NCDEX's daily margin rates",
         [](test::TestDb &t) {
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
             market::saveEnteredPrices(t.db(), {day, QStringLiteral("NSE"), QString(), market::PriceSet::Daily},
                                       {{QStringLiteral("USDINR"), day, Decimal::fromString(QStringLiteral("46.12")), Decimal(0),
                                         QStringLiteral("FX"), QStringLiteral("FUTCUR")}},
                                       QStringLiteral("op2"));
             market::saveExpiryRates(t.db(), day, QStringLiteral("NSE"), QStringLiteral("op2"),
                                     {{QStringLiteral("USDINR"), Decimal::fromString(QStringLiteral("46.12"))}});
         },
         times(2, held("NSE", "26-02-2010", "given closing prices", "OP2"))},
        {"MCX's prices deleted, with their copies under NSE",
         [](test::TestDb &t) { market::deleteDayPrices(t.db(), market::PriceFormat::Mcx, QDate(2010, 2, 26), QStringLiteral("op2")); },
         {held("MCX", "26-02-2010", "given closing prices", "OP2"), held("NSE", "26-02-2010", "given closing prices", "OP2")}},
        {"a comma-separated voucher file, updated into vouchers",
         [](test::TestDb &t) {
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
             const qint64 run = accounts::importVoucherText(t.db(), ctx, {path, QStringLiteral("26-02-2010"), QStringLiteral("HDFC01"),
                                                                          QStringLiteral("JV"), QStringLiteral("NSE")})
                                    .runId;
             accounts::applyRelease(t.db(), ctx, accounts::planRelease(t.db(), ctx, accounts::ImportSource::TextFile, run));
         },
         {held("NSE", "26-02-2010", "given imported vouchers", "OP2")}},
    };
    return runs;
}

} // namespace dayholdtest

using namespace dayholdtest;

// Every run that replaces or posts an exchange's day of rows holds that day
// first, in the name of its operator: a second operator's run of the day
// waits for it, and is told who holds it and what for (the SPAN run held
// nothing, and two operators' margins were both kept; the stamp and margin
// files held the day in nobody's name, called a posting).
class DayHoldTest : public QObject {
    Q_OBJECT

    QStringList m_taken;

private Q_SLOTS:
    void init()
    {
        m_taken.clear();
        WatchDaysTaken([this](DayRun run, const QString &exchange, const QDate &day, const QString &user) {
            m_taken << DayHeldText(run, exchange, day, user.isEmpty() ? QStringLiteral("nobody") : user);
        });
    }
    void cleanup() { WatchDaysTaken({}); }

    void everyRunOfTheDayHoldsItsDay()
    {
        test::TestDb t;
        schema::upgrade(t.db());
        for (int s = int(Step::Masters); s < int(Step::All); ++s) {
            const auto listed = std::find_if(stepHolds().begin(), stepHolds().end(), [&](const StepHolds &h) { return int(h.step) == s; });
            QVERIFY2(listed != stepHolds().end(), qPrintable(QStringLiteral("step %1 of the day is not listed").arg(s)));
            m_taken.clear();
            runDay(t.db(), Scenario(), t.folder(), Step(s), Step(s));
            QVERIFY2(m_taken == listed->holds, qPrintable(QStringLiteral("%1:\n  took   %2\n  listed %3")
                                                              .arg(QLatin1String(listed->runs), m_taken.join(QStringLiteral("; ")),
                                                                   listed->holds.join(QStringLiteral("; ")))));
        }
    }

    void otherRunsHoldTheirDay()
    {
        for (const OtherRun &r : otherRuns()) {
            test::TestDb t;
            for (const char *x : {"NSE", "MCX", "NCDEX"})
                t->exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE) VALUES (?)"), {QString::fromLatin1(x)});
            m_taken.clear();
            r.run(t);
            QVERIFY2(m_taken == r.holds, qPrintable(QStringLiteral("%1:\n  took   %2\n  listed %3")
                                                        .arg(QLatin1String(r.name), m_taken.join(QStringLiteral("; ")), r.holds.join(QStringLiteral("; ")))));
        }
    }
};

KOVRA_TEST(DayHoldTest)

#include "DayHoldTest.moc"
