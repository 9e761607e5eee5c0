/*
 * Bills a range of dates in one go and checks that the result is the same as billing each day by
 * itself. A range is first examined into a grid with one row per date, which says whether the day
 * can be billed and why not; RunRange then works through that grid and returns lines saying what
 * became of each date and bill. The tests compare grid and lines as short texts, and compare whole
 * database snapshots where nothing, or nothing different, may have been written. The last test
 * drives the same two steps through the form, which must check the days before it can bill them.
 */
#include "BillingFixture.h"
#include "TestMain.h"

#include "billing/RangeBilling.h"
#include "billing/forms/RangeBillingForm.h"
#include "common/Session.h"
#include "ui/FormKit.h"
#include "ui/Grid.h"

#include <QPushButton>
#include "charges/BillTypes.h"
#include "common/DataLocks.h"
#include "db/Clock.h"

#include <QTest>

#include <memory>

using namespace kovra;
using namespace kovra::billing;

namespace rangebillingtest {

// The small day and the two working days after it: Tuesday with a new trade
// of A001, Wednesday with prices only.
struct ThreeDays : test::SmallDay {
    // Members are initialised before the constructor body runs, so the loop there can already use
    // both dates.
    const QDate tue{2025, 6, 17}, wed{2025, 6, 18};
    ThreeDays()
    {
        // Without closing prices the grid would mark these two days as lacking rates and leave
        // them out of the run. The prices differ between the days, so the positions carried
        // through them are valued anew each day.
        for (const QDate &d : {tue, wed}) {
            price(d, "FUTCURUSDINR26JUN2025", d == tue ? "83.60" : "83.55");
            price(d, "FUTCURUSDINR29JUL2025", d == tue ? "83.90" : "83.85");
            db().exec(QStringLiteral("INSERT INTO {RBIREFRATE} (TRDATE, SYMB, REF_RATE) VALUES (?, 'GBPUSD', 83.5)"), {d});
        }
        trade("A001", tue, "11", "-1", "83.65", "1", expiry, "FUTCURUSDINR26JUN2025", 6001);
    }
    // With the checks left at their defaults, both trades without a client code and missing
    // closing rates hold a day back. The first member of RangeChecks switches the blank code
    // check, the second the one on closing rates.
    QList<RangeDay> grid(const QDate &from, const QDate &to, RangeChecks checks = {})
    {
        return BillingStat(db(), QStringLiteral("NSE"), from, to, checks, CompanySettings::defaults());
    }
    // Builds a new grid right before each run, so a second call starts from the bills the first
    // one left. A test about changes made after the grid was shown must keep its own grid and call
    // RunRange itself. No answer to the holiday question is passed here.
    QList<RangeLine> run(const QDate &from, const QDate &to)
    {
        return RunRange(db(), request(), grid(from, to));
    }
    // Lists one day's position rows of one status as client, contract, quantity and price. The
    // fixed order and the single blanks matter: the tests below split these lines at the blanks
    // and compare one day's list with the next day's.
    QStringList positions(const QDate &d, const char *status)
    {
        QStringList out;
        db::Query q = t->query(QStringLiteral("SELECT CLIENTCODE, SECURITYNAME, TRN_QTY, TRADEPRICE FROM {CUTRNMAST} "
                                              "WHERE TRADE_DATE = ? AND TRADESTATUS = ? ORDER BY CLIENTCODE, SECURITYNAME"),
                               {d, QString::fromLatin1(status)});
        while (q.next())
            out << QStringLiteral("%1 %2 %3 %4").arg(q.text(0), q.text(1), q.decimal(2).toString(), q.decimal(3).toString());
        return out;
    }
};

// Shortens the lines of a run to day, bill type and outcome, for example "16 DLYMTM billed". A
// skipped date has no bill type and reads "19 skipped".
QString kinds(const QList<RangeLine> &lines)
{
    QStringList out;
    for (const RangeLine &l : lines) {
        // Indexed by the value of the line's kind, so the names must stay in the order of that
        // enum. A kind added without a name here would read past the end of the array.
        static const char *names[] = {"billed", "cancelled", "skipped", "refused", "failed", "not run"};
        out << l.date.toString(QStringLiteral("dd")) + (l.billType.isEmpty() ? QString() : QLatin1Char(' ') + l.billType)
                   + QLatin1Char(' ') + QLatin1String(names[int(l.kind)]);
    }
    return out.join(QStringLiteral(", "));
}

// Shows a grid row as the day, five marks and the verdict. The marks are Sunday, holiday, blank
// client codes, closing rates missing and expiry, so "20 ---CE closing rates missing" is an expiry
// day held back for its rates.
QString flags(const RangeDay &d)
{
    return QStringLiteral("%1 %2%3%4%5%6 %7")
        .arg(d.date.toString(QStringLiteral("dd")), d.sunday ? QStringLiteral("S") : QStringLiteral("-"),
             d.holiday ? QStringLiteral("H") : QStringLiteral("-"), d.blankCodes ? QStringLiteral("B") : QStringLiteral("-"),
             d.closingRatesMissing ? QStringLiteral("C") : QStringLiteral("-"), d.expiry ? QStringLiteral("E") : QStringLiteral("-"),
             d.billing ? QStringLiteral("bill") : d.reason());
}

} // namespace rangebillingtest

using namespace rangebillingtest;

class RangeBillingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theGridComesFromCalendarTradesAndPrices()
    {
        ThreeDays d;
        // Thursday a holiday, Friday an expiry without its settlement price,
        // a trade without client on Tuesday.
        d.db().exec(QStringLiteral("INSERT INTO {HOLIDAY} (HDATE, REASON, EXCHANGE) VALUES (?, 'Holiday', 'NSE')"), {QDate(2025, 6, 19)});
        // The contract has its closing price for the 20th, so what holds the day back is only the
        // settlement price an expiry day needs in addition.
        d.price(QDate(2025, 6, 20), "FUTCUREURINR20JUN2025", "90.10");
        d.trade("A001", QDate(2025, 6, 20), "11", "1", "90.00", "1", QDate(2025, 6, 20), "FUTCUREURINR20JUN2025", 7001);
        d.trade("", d.tue, "11", "1", "83.60", "1", d.expiry, "FUTCURUSDINR26JUN2025", 7002);
        // Holidays and Sundays are not examined further: a blank code on a Sunday sets nothing.
        // A Saturday is a working day (it was left out as a weekend day).
        d.trade("", QDate(2025, 6, 22), "11", "1", "83.60", "1", d.expiry, "FUTCURUSDINR26JUN2025", 7003);
        QStringList got;
        for (const RangeDay &day : d.grid(QDate(2025, 6, 14), QDate(2025, 6, 22)))
            got << flags(day);
        // Each date of the range has a row, billable or not. Saturdays 14 and 21 are held back for
        // missing prices and not for being Saturdays. The 22nd shows S alone, although it has a
        // trade without client.
        QCOMPARE(got, (QStringList{"14 ---C- closing rates missing", "15 S---- Sunday", "16 ----- bill",
                                   "17 --B-- trades without client code", "18 ----- bill", "19 -H--- holiday",
                                   "20 ---CE closing rates missing", "21 ---C- closing rates missing", "22 S---- Sunday"}));
        // Without the two checks the working days are all billed; the expiry mark stays.
        got.clear();
        for (const RangeDay &day : d.grid(QDate(2025, 6, 17), QDate(2025, 6, 20), RangeChecks{false, false}))
            got << flags(day);
        // Switching a check off clears its mark as well as its verdict: the 17th loses its B and
        // the 20th its C. The holiday is no check of this kind and still holds its day back.
        QCOMPARE(got, (QStringList{"17 ----- bill", "18 ----- bill", "19 -H--- holiday", "20 ----E bill"}));
        // The settlement price clears the expiry day; one day is one row.
        d.db().exec(QStringLiteral("INSERT INTO {CUSYMBOLCLOSPRICE} (WDATE, SYMBOL, CLOSPRICE, EXCHANGE) VALUES (?, 'USDINR', 90.2, 'NSE')"),
                    {QDate(2025, 6, 20)});
        const QList<RangeDay> one = d.grid(QDate(2025, 6, 20), QDate(2025, 6, 20));
        QCOMPARE(one.size(), 1);
        QCOMPARE(flags(one.first()), QStringLiteral("20 ----E bill"));
    }

    void aBadRangeIsRefused_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("staxTurn");
        QTest::addColumn<QString>("message");
        // The inverted range lies inside the financial year, so only its order can be at fault.
        // The range after it starts inside the year and ends two days beyond it, which shows that
        // both ends are tested. The last case is a good date refused for a setting of the
        // parameters.
        QTest::newRow("inverted") << QDate(2025, 6, 18) << QDate(2025, 6, 16) << "N"
                                  << "Date To (16-06-2025) is before the Trade Date (18-06-2025).";
        QTest::newRow("crosses the year") << QDate(2026, 3, 30) << QDate(2026, 4, 2) << "N"
                                          << "Bill Date should be in Financial Year! The range 30-03-2026 to 02-04-2026 is not "
                                             "within 01-04-2025 to 31-03-2026.";
        QTest::newRow("no control account") << QDate(2025, 6, 16) << QDate(2025, 6, 16) << "Y"
                                            << "Control A/c for Stax on Trxn Tax is Missing in Parameters!";
    }
    void aBadRangeIsRefused()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QString, staxTurn);
        QFETCH(QString, message);
        ThreeDays d;
        d.db().exec(QStringLiteral("UPDATE {CUPARA} SET STAXTURN_ACTIVATE = ?"), {staxTurn});
        try {
            // The refusal must come while the grid is built, before any run. QFAIL leaves the
            // test, so the catch block is reached only through a thrown Refusal.
            d.grid(from, to);
            QFAIL("not refused");
        } catch (const Refusal &r) {
            QCOMPARE(r.text(), message);
        }
    }

    void threeDaysBillAsTheThreeSingleDays()
    {
        // Two databases start with the same data; one is billed as a range, the other day by day.
        // Any difference between the snapshots at the end comes from the way of billing.
        ThreeDays range, single;
        const QList<RangeLine> lines = range.run(range.day, range.wed);
        QCOMPARE(kinds(lines), QStringLiteral("16 DLYMTM billed, 17 DLYMTM billed, 18 DLYMTM billed"));
        // The days must go in date order, because each one brings forward the positions the day
        // before carried out.
        for (const QDate &day : {single.day, single.tue, single.wed}) {
            BillRunRequest r = single.request();
            r.tradeDate = day;
            // The single run needs its posting date and previous day set for each date. RunRange
            // gets only Monday's request and has to arrive at the same dates by itself.
            const DayDates dates = DatesOf(single.db(), r.exchange, day, r.billType, CompanySettings::defaults(), false);
            r.postingDate = dates.postingDate;
            r.previousDay = dates.previousDay;
            QCOMPARE(int(PostDay(single.db(), r).status), int(DayOutcome::Status::Posted));
        }
        // The range run's position rows are of option type FF, the daily run's FX; the rest is alike.
        const QString written = QStringLiteral(" FROM {CUTRNMAST} WHERE TRADESTATUS IN ('BF', 'CF') AND TRADE_DATE >= ?");
        QCOMPARE(range.t->scalar(QStringLiteral("SELECT COUNT(*)") + written + QStringLiteral(" AND OPTIONTYPE <> 'FF'"), {range.day}).toInt(), 0);
        // Guards the count of zero above, which would also hold if no position rows had been
        // written at all.
        QVERIFY(range.t->scalar(QStringLiteral("SELECT COUNT(*)") + written, {range.day}).toInt() > 0);
        // Evens out the one expected difference before the snapshots are compared. The summary
        // table repeats the option type, so it needs the same change.
        range.db().exec(QStringLiteral("UPDATE {CUTRNMAST} SET OPTIONTYPE = 'FX' WHERE TRADESTATUS IN ('BF', 'CF') AND TRADE_DATE >= ?"),
                        {range.day});
        range.db().exec(QStringLiteral("UPDATE {CUTRNMAST_SUMM} SET OPTIONTYPE = 'FX' WHERE OPTIONTYPE = 'FF'"));
        QCOMPARE(range.snapshot(), single.snapshot());
        // Tuesday's brought-forward rows reopen Monday's carried positions.
        QCOMPARE(range.positions(range.tue, "BF").size(), range.positions(range.day, "CF").size());
        QVERIFY(RangeReport(lines).startsWith(QLatin1String("Posting Done: ")));
    }

    // A Saturday session is billed, and the Monday after brings its positions
    // forward (the range left the Saturday out as a weekend day).
    void aSaturdaySessionIsBilled()
    {
        ThreeDays d;
        const QDate thu{2025, 6, 19}, fri{2025, 6, 20}, sat{2025, 6, 21}, mon{2025, 6, 23};
        // With Thursday and Friday as holidays, the billed day before the Saturday is Wednesday,
        // so positions must be carried across two closed days.
        for (const QDate &h : {thu, fri})
            d.db().exec(QStringLiteral("INSERT INTO {HOLIDAY} (HDATE, REASON, EXCHANGE) VALUES (?, 'Holiday', 'NSE')"), {h});
        // Both days need their closing prices, otherwise the grid would hold them back and the
        // Saturday would not be tested at all.
        for (const QDate &day : {sat, mon}) {
            d.price(day, "FUTCURUSDINR26JUN2025", "83.70");
            d.price(day, "FUTCURUSDINR29JUL2025", "84.00");
            d.db().exec(QStringLiteral("INSERT INTO {RBIREFRATE} (TRDATE, SYMB, REF_RATE) VALUES (?, 'USDINR', 83.5)"), {day});
        }
        d.trade("A001", sat, "11", "2", "83.65", "2", d.nextExpiry, "FUTCURUSDINR29JUL2025", 6101);
        // The callback answers the question put for a holiday in the range. Returning true accepts
        // it, and the date is then reported as skipped.
        const QList<RangeLine> lines = RunRange(d.db(), d.request(), d.grid(d.day, mon), [](const QDate &) { return true; });
        QCOMPARE(kinds(lines), QStringLiteral("16 DLYMTM billed, 17 DLYMTM billed, 18 DLYMTM billed, 19 skipped, 20 skipped, "
                                              "21 DLYMTM billed, 22 skipped, 23 DLYMTM billed"));
        QCOMPARE(d.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {CUBILL} WHERE BDATE = ? AND CLIENTID = 'A001'"), {sat}).toInt(), 1);
        QStringList carried;
        // A carried row closes the position and so has the opposite sign of the row that reopens
        // it: a holding of 2 is carried as -2 and comes back as 2. The quantity, third in the
        // line, is turned round so that the lists can be compared directly, prices included.
        for (const QString &cf : d.positions(sat, "CF")) {
            QStringList parts = cf.split(QLatin1Char(' '));
            parts[2] = (Decimal() - Decimal::fromString(parts[2])).toString();
            carried << parts.join(QLatin1Char(' '));
        }
        // Makes sure Saturday's own trade is among the carried positions; otherwise the comparison
        // with Monday could pass on older positions alone.
        QVERIFY(carried.join(QLatin1Char(',')).contains(QLatin1String("A001 FUTCURUSDINR29JUL2025")));
        QCOMPARE(d.positions(mon, "BF"), carried);
    }

    void reBillingAnEarlierDayRefreshesTheLaterDays()
    {
        ThreeDays d;
        d.run(d.day, d.wed);
        // Kept so that the test can show the second run really changed Tuesday, and did not merely
        // leave two lists that happen to agree.
        const QStringList tuesdayBefore = d.positions(d.tue, "BF");
        // Monday gains a trade; billing the range again carries it through.
        d.trade("C003", d.day, "11", "3", "83.50", "3", d.nextExpiry, "FUTCURUSDINR29JUL2025", 8001);
        d.run(d.day, d.wed);
        QStringList carried;
        for (const QString &cf : d.positions(d.day, "CF")) {
            QStringList parts = cf.split(QLatin1Char(' '));
            parts[2] = (Decimal() - Decimal::fromString(parts[2])).toString();
            carried << parts.join(QLatin1Char(' '));
        }
        // Tuesday has to reopen what Monday carries after its second billing. Wednesday is checked
        // as well: C003's 3 can reach it only through Tuesday's new rows.
        QCOMPARE(d.positions(d.tue, "BF"), carried);
        QVERIFY(d.positions(d.tue, "BF") != tuesdayBefore);
        QVERIFY(d.positions(d.wed, "BF").join(QLatin1Char(',')).contains(QLatin1String("C003 FUTCURUSDINR29JUL2025 3")));
    }

    void nothingIsBilledWhenADayIsNotCleared()
    {
        ThreeDays d;
        d.db().exec(QStringLiteral("INSERT INTO {HOLIDAY} (HDATE, REASON, EXCHANGE) VALUES (?, 'Holiday', 'NSE')"), {d.wed});
        d.trade("", d.tue, "11", "1", "83.60", "1", d.expiry, "FUTCURUSDINR26JUN2025", 7002);
        // The whole database is captured, so even a single row written for Monday before the
        // refusal would show up.
        const QStringList before = d.snapshot();
        const QList<RangeDay> days = d.grid(d.day, d.wed);
        QStringList asked;
        try {
            // The callback notes each date it is asked about. It must not be asked at all: the
            // blank codes refuse the range before the question about Wednesday's holiday is put.
            RunRange(d.db(), d.request(), days, [&](const QDate &day) {
                asked << day.toString(Qt::ISODate);
                return true;
            });
            QFAIL("not refused");
        } catch (const Refusal &r) {
            QCOMPARE(r.text(), QStringLiteral("Blank Codes Exist in Trade Date: 17-06-2025"));
        }
        QVERIFY(asked.isEmpty());
        QCOMPARE(d.snapshot(), before);
        // A holiday the operator does not accept stops the run as well.
        const QList<RangeDay> noBlank = d.grid(d.day, d.wed, RangeChecks{false, true});
        // The holiday is the last date of the range, yet Monday is not billed either. The question
        // is therefore settled before the first day is posted.
        QVERIFY_THROWS_EXCEPTION(Refusal, RunRange(d.db(), d.request(), noBlank, [](const QDate &) { return false; }));
        QCOMPARE(d.snapshot(), before);
        // Accepted, the holiday is reported as skipped; with the check of
        // blank codes off the daily run's own check still refuses the day.
        const QList<RangeLine> lines = RunRange(d.db(), d.request(), noBlank, [](const QDate &) { return true; });
        // Once the days are running, a refusal does not undo what came before: Monday stays
        // billed. Wednesday is reported as a skipped holiday and not as "not run", although the
        // run had stopped on Tuesday.
        QCOMPARE(kinds(lines), QStringLiteral("16 DLYMTM billed, 17 DLYMTM refused, 18 skipped"));
        QCOMPARE(lines[2].reason, QStringLiteral("holiday"));
        QVERIFY2(RangeReport(lines).contains(QLatin1String("17-06-2025 DLYMTM: refused: ")), qPrintable(RangeReport(lines)));
    }

    void eachDateIsCheckedOnItsOwn()
    {
        // A locked Monday is refused and the later days go on; a Tuesday the
        // masters refuse stops the run, since Wednesday rests on it.
        ThreeDays d;
        d.db().exec(QStringLiteral("UPDATE {CUPARA} SET DATABLOCKDATE = ?"), {d.day});
        // The client Z999 is not in the masters. The grid does not look for this, so Tuesday
        // appears billable and is refused only when its turn comes.
        d.trade("Z999", d.tue, "11", "1", "83.60", "1", d.expiry, "FUTCURUSDINR26JUN2025", 9001);
        const QList<RangeLine> lines = d.run(d.day, d.wed);
        // Two refusals with different effects: the lock on Monday lets the run go on to Tuesday,
        // while Tuesday's refusal ends it. Wednesday's reason then names the date and bill type
        // where the run stopped.
        QCOMPARE(kinds(lines), QStringLiteral("16 DLYMTM refused, 17 DLYMTM refused, 18 DLYMTM not run"));
        QCOMPARE(lines[0].reason, DataLockedMessage);
        QVERIFY2(!lines[1].reason.isEmpty(), qPrintable(lines[1].reason));
        QCOMPARE(lines[2].reason, QStringLiteral("not billed: the run stopped at 17-06-2025 DLYMTM"));
        // A refused day leaves no bill behind, so the table is empty and the report opens with
        // "Nothing was billed" before its counts.
        QCOMPARE(d.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {CUBILL}")).toInt(), 0);
        const QString report = RangeReport(lines);
        QVERIFY2(report.startsWith(QLatin1String("Nothing was billed. 2 refused, 1 not run.")), qPrintable(report));
    }

    // Another operator billed a day of the range after its grid was shown:
    // the range deleted and replaced their bills without a word. The day is
    // refused naming them, and the run stops there. The range's own bills
    // (an expiry day's daily bill before its expiry bill, a range started
    // again) never refuse it.
    void aDayBilledByAnotherOperatorSinceTheGridWasShownIsRefused()
    {
        ThreeDays d;
        // A contract that expires on Monday itself makes Monday an expiry day with two bills,
        // DLYMTM and DLYEXP. The contract price and the settlement price below keep the day
        // billable.
        d.trade("B002", d.day, "11", "1", "83.10", "1", d.day, "FUTCURUSDINR16JUN2025", 9101);
        d.price(d.day, "FUTCURUSDINR16JUN2025", "83.15");
        d.db().exec(QStringLiteral("INSERT INTO {CUSYMBOLCLOSPRICE} (WDATE, SYMBOL, CLOSPRICE, EXCHANGE) VALUES (?, 'USDINR', 83.15, 'NSE')"),
                    {d.day});
        // Taken before the other operator bills Tuesday and used after it. Building it again
        // before the run would hide the very change the test is about.
        QList<RangeDay> days = d.grid(d.day, d.wed);
        {
            // The second connection plays the other operator. The block closes it and ends the
            // fixed clock before the range runs.
            const std::unique_ptr<db::Database> other = d.t.openAnother();
            BillRunRequest anita = d.request();
            anita.user = QStringLiteral("ANITA");
            anita.tradeDate = d.tue;
            anita.previousDay = d.day;
            anita.postingDate = d.wed;
            // Fixes the time of the other operator's billing, because the refusal quotes it to the
            // second.
            const db::ScopedClock at(QDateTime(d.day, QTime(11, 25, 49)));
            QCOMPARE(int(PostDay(*other, anita).status), int(DayOutcome::Status::Posted));
        }
        const QList<RangeLine> lines = RunRange(d.db(), d.request(), days);
        // Monday's expiry bill goes through although the daily bill of the same day was written
        // moments earlier by this run. Tuesday is refused, and Wednesday is left alone as it
        // builds on Tuesday.
        QCOMPARE(kinds(lines), QStringLiteral("16 DLYMTM billed, 16 DLYEXP billed, 17 DLYMTM refused, 18 DLYMTM not run"));
        QCOMPARE(lines[2].reason, QStringLiteral("NSE 17-06-2025 was billed by ANITA on 16-06-2025 at 11:25:49 since the question: "
                                                 "nothing was posted. Look at the day's bills first; run it again only to replace them."));
        const QString tuesdays = QStringLiteral(" FROM {PARTYTRN} WHERE BILLNO LIKE 'DLYMTM/%-1706'");
        // One distinct user, and that user ANITA, together show that none of Tuesday's entries was
        // replaced.
        QCOMPARE(d.t->scalar(QStringLiteral("SELECT COUNT(DISTINCT USERID)") + tuesdays).toInt(), 1);
        QCOMPARE(d.t->scalar(QStringLiteral("SELECT MIN(USERID)") + tuesdays).toString(), QStringLiteral("ANITA"));
        // Enters the finished run's bills into the grid already held, so the same grid can be used
        // again for Monday. Without this step it would still describe the state before those
        // bills.
        AddOwnRuns(days, lines);
        QCOMPARE(kinds(RunRange(d.db(), d.request(), days.mid(0, 1))), QStringLiteral("16 DLYMTM billed, 16 DLYEXP billed"));
    }

    void theFormShowsTheGridAndBillsIt()
    {
        ThreeDays d;
        Session session;
        // The form works on a connection of its own, while the test reads the same data through
        // the fixture's.
        session.con3 = d.t.openAnother();
        session.exchanges = {QStringLiteral("NSE")};
        session.exchange = QStringLiteral("NSE");
        session.LoginUser = QStringLiteral("OP1");
        session.LoginId = QStringLiteral("op1");
        // Catches the messages the form shows, so the test can read them. It is set up before the
        // form exists and, being declared first, outlives it.
        ScopedRecorder rec;
        Posting_Range form(session);
        auto *start = form.findChild<QPushButton *>(QStringLiteral("Command5"));
        // Billing is locked until the days have been checked; the same button must be enabled once
        // checkDays has run.
        QVERIFY(start && !start->isEnabled());
        auto *kit = form.findChild<ui::FormKit *>();
        QVERIFY(kit);
        kit->setDate(QStringLiteral("DTP1"), QDate(2025, 6, 15));
        kit->setDate(QStringLiteral("DTP2"), d.wed);
        QVERIFY(kit->guarded([&] { form.checkDays(); }));
        QVERIFY(start->isEnabled());
        // Row 0 is the heading, so the four dates from Sunday the 15th to Wednesday the 18th make
        // five rows, and the first date stands in row 1.
        QCOMPARE(form.grid()->rows(), 5);
        QCOMPARE(form.grid()->cellText(0, 6), QStringLiteral("Billing"));
        QCOMPARE(form.grid()->cellText(1, 1), QStringLiteral("15-06-2025"));
        if (qEnvironmentVariableIsSet("KOVRA_GRAB"))
            form.grab().save(QStringLiteral("/tmp/i53a/posting_range.png"));
        QVERIFY(kit->guarded([&] { form.billDays(); }));
        QCOMPARE(kinds(form.lines()), QStringLiteral("15 skipped, 16 DLYMTM billed, 17 DLYMTM billed, 18 DLYMTM billed"));
        // The report counts bills and dates separately: several clients are billed on each of the
        // three days, and the Sunday counts as skipped.
        QVERIFY2(rec.last().startsWith(QLatin1String("Posting Done: 7 bills on 3 dates. 1 skipped.")), qPrintable(rec.last()));
        // A message waits for the operator, and inside an open transaction it would hold the
        // database's locks for as long as it stays on the screen.
        QVERIFY(rec.shownInsideTransaction().isEmpty());
    }
};

KOVRA_TEST(RangeBillingTest)
#include "RangeBillingTest.moc"
