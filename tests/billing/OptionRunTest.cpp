/*
 * Checks the option bill run from the day's checks through posting, re-running and cancelling to
 * the books it leaves. Most tests take a fresh OptionDay, change its tables with SQL, call
 * CheckDay or PostDay, and compare the books, a snapshot or single columns. A full posting is held
 * against a hand-checked text file, read by lines() and trimmed in the same way as the books. The
 * expiry run also generates exercise and assignment rows, which exerciseRows() turns into text.
 * Smaller tests call the row, narration and bill number functions directly.
 */
#include "OptionFixture.h"
#include "TestMain.h"

#include "billing/BillPosting.h"
#include "billing/BillRun.h"
#include "billing/OptionRun.h"
#include "charges/DayCharges.h"
#include "common/DayLock.h"
#include "db/Clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

using namespace kovra;
using namespace kovra::billing;

namespace optionruntest {

using test::OptionDay;

// Gives the path of a billing fixture. KOVRA_FIXTURES names the root folder; if it is unset or
// empty, the root is the fixtures folder beside the one holding this source file's folder, found
// from the path the compiler put into __FILE__.
QString fixture(const QString &name)
{
    QString root = qEnvironmentVariable("KOVRA_FIXTURES");
    if (root.isEmpty())
        root = QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("../fixtures"));
    return QDir(root).filePath(QStringLiteral("billing/") + name);
}

QStringList lines(const QString &path)
{
    QFile f(path);
    // A file that cannot be read gives one line naming its path, so the comparison fails with the
    // path in view and not against an empty list.
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {QStringLiteral("cannot read ") + path};
    QStringList out;
    for (const QString &l : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        out << l.trimmed();
    return out;
}

// Brings the books to the form lines() gives the fixture file. Without it, blanks at the ends of a
// line would make equal books differ.
QStringList trimmed(const QStringList &in)
{
    QStringList out;
    for (const QString &l : in)
        out << l.trimmed();
    return out;
}

Decimal D(const char *text) { return Decimal::fromString(QString::fromLatin1(text)); }

// Puts the status number before the message, so one comparison covers both. In these tests 0 goes
// with a posting, 1 with a cancel and 2 with a refusal met inside the run.
QString status(const DayOutcome &o) { return QString::number(int(o.status)) + QLatin1Char(' ') + o.message; }

// The generated rows of the expiry, as text.
QStringList exerciseRows(OptionDay &d)
{
    QStringList out;
    db::Query q = d.t->query(QStringLiteral("SELECT CLIENTCODE, TRADESTATUS, OPTIONTYPE, STRIKEPRICE, TRN_QTY, BUYSELLIND, TRADEPRICE, "
                                            "NETPRICE, UNIT, TRN_BROK, BOOKTYPE, BOOKTYPENAME, MKT_TYPE, BROKTYPE, TRN_SLNO FROM {CUTRNMAST} "
                                            "WHERE TRADESTATUS IN ('EX', 'AS') ORDER BY CLIENTCODE, OPTIONTYPE, STRIKEPRICE"));
    while (q.next()) {
        // The first arg() call fills %1 to %9 and the second goes on with the lowest numbers left,
        // %10 to %14. The values therefore have to stay in the order of the markers.
        out << QStringLiteral("%1 %2 %3 %4 qty %5 side %6 at %7/%8 unit %9 brok %10 %11 %12 %13 %14")
                   .arg(q.text(0), q.text(1), q.text(2), q.decimal(3).toString(), q.decimal(4).toString(), q.text(5),
                        q.decimal(6).toString(), q.decimal(7).toString(), q.decimal(8).toString())
                   .arg(q.decimal(9).toString(), q.text(10), q.text(11), q.text(12), q.text(13));
        // A row without a positive serial adds a line of its own. The expected lists contain no
        // such line, so every test comparing them checks the serials as well.
        if (q.integer(14) <= 0)
            out << QStringLiteral("row without its serial");
    }
    return out;
}

class OptionRunTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void anOptionsDayPostsTheHandCheckedBooks()
    {
        OptionDay d;
        ScopedRecorder rec;
        QCOMPARE(d.postAll(), QStringList());
        QCOMPARE(d.trial(), Decimal());
        const QStringList expected = lines(fixture(QStringLiteral("option_day_books.txt")));
        const QStringList got = trimmed(d.books());
        // Prints all the books before the comparison, which by itself would report only the first
        // difference.
        if (got != expected)
            qWarning().noquote() << got.join(QLatin1Char('\n'));
        QCOMPARE(got, expected);
        // An assignment and an exercise, with the worthless positions of C003 at 0.
        QCOMPARE(exerciseRows(d), (QStringList{QStringLiteral("A001 AS CE 83.25 qty 3000 side 2 at 0.25/0.25 unit 3 brok 4.5 01 RL 01 V"),
                                               QStringLiteral("B002 EX PE 84 qty -2000 side 1 at 0.5/0.5 unit -2 brok 0 01 RL 01 V"),
                                               QStringLiteral("C003 EX CE 84 qty -1000 side 1 at 0/0 unit -1 brok 0 01 RL 01 V"),
                                               QStringLiteral("C003 AS PE 83 qty 1000 side 2 at 0/0 unit 1 brok 0 01 RL 01 V")}));
        // Both kinds of option bill set the day's option flag; every option row is marked posted.
        QCOMPARE(d.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {DAYTASK} WHERE OPTDLY = 'OK'")).toInt(), 2);
        QCOMPARE(d.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST} WHERE COALESCE(POSTINGFLAG, 'N') <> 'Y'")).toInt(), 0);
        // The day's summary: buys and sells apart, the expiry's generated rows with it.
        QCOMPARE(d.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST_SUMM}")).toInt(), 10);
        QCOMPARE(d.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {CUBILL_LOG} WHERE STATUS = 'ADD'")).toInt(), 6);
        QVERIFY(rec.shown.isEmpty());
    }

    // Each option bill marks its own rows as it reads them: the daily bill
    // those not traded on their expiry date, the expiry bill those traded on
    // it, also the ones the daily bill of the expiry day billed. A row an
    // earlier run marked is billed again with the rest.
    void eachOptionBillMarksItsOwnRowsAsItReadsThem()
    {
        OptionDay d;
        ScopedRecorder rec;
        d.t->exec(QStringLiteral("UPDATE {CUTRNMAST} SET POSTINGFLAG = 'Y' WHERE TRADENO = 7001"));
        // Writes each row as trade number, status and flag run together: "700111 Y" is trade 7001
        // with status 11, marked. Generated rows have no trade number and appear as "AS Y" or "EX
        // Y". A dash stands for a flag that is NULL.
        auto flags = [&] {
            QStringList out;
            db::Query q = d.t->query(QStringLiteral("SELECT TRADENO, TRADESTATUS, COALESCE(POSTINGFLAG, '-') FROM {CUTRNMAST} "
                                                    "ORDER BY TRADE_DATE, TRADESTATUS, TRADENO, CLIENTCODE, OPTIONTYPE"));
            while (q.next())
                out << QStringLiteral("%1%2 %3").arg(q.isNull(0) ? QString() : q.text(0), q.text(1), q.text(2));
            return out.join(QLatin1Char(' '));
        };
        // The steps build on each other in one database. The daily run of the 24th marks 7001 to
        // 7004. The daily run of the expiry day leaves 7005 and 7006, traded on that day,
        // unmarked. The expiry run marks those two and its own four generated rows.
        const struct {
            const char *billType;
            QDate date;
            const char *flags;
        } runs[] = {
            {"OPTDLY", d.day, "700111 Y 700211 Y 700311 Y 700411 Y 700511 - 700611 -"},
            {"OPTDLY", d.expiry, "700111 Y 700211 Y 700311 Y 700411 Y 700511 - 700611 -"},
            {"OPTEXP", d.expiry, "700111 Y 700211 Y 700311 Y 700411 Y 700511 Y 700611 Y AS Y AS Y EX Y EX Y"},
        };
        for (const auto &run : runs) {
            const BillRunRequest r = d.request(QString::fromLatin1(run.billType), run.date);
            QCOMPARE(PostDay(d.db(), r).message, QStringLiteral("BILL POSTED"));
            QCOMPARE(flags(), QString::fromLatin1(run.flags));
        }
        const QStringList got = trimmed(d.books());
        const QStringList expected = lines(fixture(QStringLiteral("option_day_books.txt")));
        if (got != expected)
            qWarning().noquote() << got.join(QLatin1Char('\n'));
        QCOMPARE(got, expected);
    }

    // The examples of the expiry: one row per open position at its value
    // against the symbol's close; no row where buys and sells net to 0.
    void exerciseAndAssignment_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("strike");
        QTest::addColumn<QString>("net");
        QTest::addColumn<QString>("expected");
        // With the symbol's close at 83.5, a call is worth the close less the strike and a put the
        // strike less the close, with 0 as the floor: 83.5 - 83.25 = 0.25. The generated quantity
        // is the open net with its sign turned. A short position gives AS with side 2, a long one
        // EX with side 1.
        QTest::newRow("short call in the money is assigned") << "CE" << "83.25" << "-3000" << "AS 3000 2 0.25";
        QTest::newRow("long put in the money is exercised") << "PE" << "84" << "2000" << "EX -2000 1 0.5";
        QTest::newRow("long call out of the money at 0") << "CE" << "84" << "1000" << "EX -1000 1 0";
        QTest::newRow("short put out of the money at 0") << "PE" << "83" << "-1000" << "AS 1000 2 0";
        // The type starts with the same letter as the European call, and the price tells the cases
        // apart: taken as a put, strike 83 against a close of 83.5 would give 0 and not 0.5.
        QTest::newRow("an American call is a call, not a put") << "CA" << "83" << "1000" << "EX -1000 1 0.5";
        QTest::newRow("an American put is a put") << "PA" << "84" << "1000" << "EX -1000 1 0.5";
        QTest::newRow("a type neither call nor put was valued as a put") << "XX" << "84" << "1000"
                                                                       << "refused Option Type is neither a Call nor a Put";
    }
    void exerciseAndAssignment()
    {
        QFETCH(QString, type);
        QFETCH(QString, strike);
        QFETCH(QString, net);
        QFETCH(QString, expected);
        ExpiringPosition p;
        p.client = QStringLiteral("A001");
        p.instrument = QStringLiteral("OPTCUR");
        p.symbol = QStringLiteral("USDINR");
        p.optionType = type;
        p.expiry = QDate(2025, 6, 26);
        p.strike = Decimal::fromString(strike);
        p.multiplier = Decimal(1);
        p.net = Decimal::fromString(net);
        QString got;
        try {
            // value(0) gives a default-built row when the list is empty, so a position that
            // produced nothing fails in the comparisons and does not read past the end. The
            // security name is put together from instrument, symbol and expiry.
            const PositionRow r = ExerciseRows({p}, {{QStringLiteral("USDINR"), D("83.5")}}, p.expiry, QStringLiteral("NSE")).value(0);
            got = QStringLiteral("%1 %2 %3 %4").arg(r.status, r.qty.toString(), r.buySell, r.price.toString());
            QCOMPARE(r.securityName, QStringLiteral("OPTCURUSDINR26JUN2025"));
            QCOMPARE(r.optionType, type);
            QCOMPARE(r.strike, p.strike);
        } catch (const DayRefusal &e) {
            // Keeps the refusal's text up to its first colon, so that the expected column needs
            // only the general part and not the details after it.
            got = QStringLiteral("refused ") + e.text().section(QLatin1Char(':'), 0, 0);
        }
        QCOMPARE(got, expected);
    }

    // A position whose trades are all of earlier days has no trade on the
    // expiry date; its symbol's missing close aborted the run half-way.
    void aPositionWithoutItsClosingPriceRefusesTheDayBeforeItsTransaction()
    {
        OptionDay d;
        // Takes away the expiry day's own trades and the symbol closes. The positions opened on
        // the 24th are still open, so the expiry needs the USDINR close although nothing was
        // traded in it that day.
        d.t->exec(QStringLiteral("DELETE FROM {CUTRNMAST} WHERE TRADE_DATE = ?"), {d.expiry});
        d.t->exec(QStringLiteral("DELETE FROM {CUSYMBOLCLOSPRICE}"));
        try {
            CheckDay(d.db(), d.request(charges::kOptExp, d.expiry));
            QFAIL("the day was not refused");
        } catch (const DayRefusal &e) {
            QCOMPARE(e.text(), QStringLiteral("Closing Rates Not Found For:USDINR"));
            QCOMPARE(e.codes(), QStringList{QStringLiteral("USDINR")});
        }
        // Reached past the checks, the run refuses as well and leaves nothing.
        const QStringList before = d.snapshot();
        // PostDay is called here without a successful CheckDay. It reports the refusal in its
        // outcome where CheckDay throws, and the equal snapshots show that nothing was written.
        const DayOutcome out = PostDay(d.db(), d.request(charges::kOptExp, d.expiry));
        QCOMPARE(status(out), QStringLiteral("2 Closing Rates Not Found For:USDINR"));
        QCOMPARE(d.snapshot(), before);
        // A daily run never asks for the symbols' closes.
        CheckDay(d.db(), d.request(charges::kOptDly, d.day));
    }

    void reRunningReplacesExactly()
    {
        OptionDay d;
        QCOMPARE(d.postAll(), QStringList());
        // The bill log is left out because it grows with each run. The rest of the snapshot has to
        // be identical after a second posting.
        auto withoutLog = [&] {
            QStringList s = d.snapshot();
            s.removeIf([](const QString &l) { return l.startsWith(QLatin1String("CUBILL_LOG")); });
            return s;
        };
        const QStringList first = withoutLog();
        QCOMPARE(d.postAll(), QStringList());
        QCOMPARE(withoutLog(), first);
        // The expiry run alone again: the same generated rows, not a second set.
        QCOMPARE(status(PostDay(d.db(), d.request(charges::kOptExp, d.expiry))), QStringLiteral("0 BILL POSTED"));
        QCOMPARE(withoutLog(), first);
    }

    void deleteOnlyRestoresTheLedger()
    {
        OptionDay d;
        const QStringList before = d.snapshot();
        QCOMPARE(d.postAll(), QStringList());
        // Cancels in the opposite order to the dates, with the expiry bill first. Each request
        // goes through CheckDay as well, which has to let a Delete Only run pass.
        for (const auto &[type, date] : {std::pair{charges::kOptExp, d.expiry}, std::pair{charges::kOptDly, d.expiry},
                                         std::pair{charges::kOptDly, d.day}}) {
            BillRunRequest del = d.request(type, date);
            del.deleteOnly = true;
            CheckDay(d.db(), del);
            const DayOutcome out = PostDay(d.db(), del);
            QCOMPARE(status(out), QStringLiteral("1 Posting Cancelled Successfully"));
        }
        QStringList after = d.snapshot();
        // These four tables keep traces of the runs themselves, such as log rows and status rows,
        // so they are taken out before the comparison. The counts below then look at two of them
        // on their own.
        after.removeIf([](const QString &s) {
            return s.startsWith(QLatin1String("CUBILL_LOG")) || s.startsWith(QLatin1String("SCRIPSUMCUR"))
                   || s.startsWith(QLatin1String("DAYTASK")) || s.startsWith(QLatin1String("CURRENT_STATUS"));
        });
        QCOMPARE(after, before);
        // Two deletion entries stand for three cancelled bills.
        QCOMPARE(d.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {CURRENT_STATUS} WHERE STATUS = 'DELETION' AND REMARK = 'OPTBILL'")).toInt(),
                 2);
        QCOMPARE(d.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {DAYTASK} WHERE OPTDLY IS NOT NULL")).toInt(), 0);
        // The expiry's generated rows are gone with their bills.
        QCOMPARE(exerciseRows(d), QStringList());
    }

    void aFailureAtAnyStatementLeavesThePreviousState()
    {
        OptionDay d;
        QCOMPARE(d.postAll(), QStringList());
        // The day is fully posted before the loop, so each run here replaces standing bills. What
        // has to survive a failure is therefore the earlier posting and not an empty table.
        for (const auto &[type, date] : {std::pair{charges::kOptDly, d.day}, std::pair{charges::kOptExp, d.expiry}}) {
            const QStringList before = d.snapshot();
            const BillRunRequest r = d.request(type, date);
            int failures = 0;
            for (int n = 1;; ++n) {
                // Fails statement n of the run and moves on by one until a run is posted. PostDay
                // hands the failure back as an outcome, so there is nothing to catch here. The
                // failure is switched off again before the snapshot is read.
                d.db().failStatement(n);
                const DayOutcome out = PostDay(d.db(), r);
                d.db().failStatement(0);
                if (out.status == DayOutcome::Status::Posted)
                    break;
                ++failures;
                QCOMPARE(int(out.status), int(DayOutcome::Status::Failed));
                QVERIFY2(out.message.contains(QStringLiteral(" at Line No: ")), qPrintable(out.message));
                QCOMPARE(d.snapshot(), before);
                QCOMPARE(db::Database::openTransactions(), 0);
            }
            // A lower bound on the statements reached. If the run stopped using the connection on
            // which failures are set, the loop would end at once and this line would show it.
            QVERIFY(failures > 30);
        }
    }

    // One client's cancel cleared the whole exchange's brokerage transfer and
    // day flag: the other clients' bills of the day were still posted.
    void oneClientsCancelKeepsTheOthersTransferAndTheDayFlag()
    {
        OptionDay d;
        QCOMPARE(d.postAll(), QStringList());
        const QStringList all = trimmed(d.books());
        // Naming a client limits the run to that client's bill; the same request serves for the
        // cancel and, with deleteOnly turned off, for the later posting.
        BillRunRequest one = d.request(charges::kOptDly, d.day);
        one.client = QStringLiteral("B002");
        one.deleteOnly = true;
        QCOMPARE(status(PostDay(d.db(), one)), QStringLiteral("1 Posting Cancelled Successfully"));
        const QStringList after = trimmed(d.books());
        // A001's 3.00 stays on the brokerage account for the 24th; B002's 2.00 is gone.
        QVERIFY(after.contains(QStringLiteral("PARTYTRN BROK 25-06-2025 Brok.Trf Dr 0.00 Cr 3.00 | Brokerage for the day(NSE) |  | FUTBRK | brok 0.00 stax 0.00 |")));
        QVERIFY(after.contains(QStringLiteral("PARTYTRN BROK2 25-06-2025 Brok.Trf Dr 2.00 Cr 0.00 | Brokerage for the day(NSE) |  | FUTBRK | brok 0.00 stax 0.00 |")));
        for (const QString &l : after)
            QVERIFY2(!l.contains(QLatin1String("B002-2406")), qPrintable(l));
        QCOMPARE(d.t->scalar(QStringLiteral("SELECT OPTDLY FROM {DAYTASK} WHERE DDATE = ?"), {d.day}).toString(), QStringLiteral("OK"));
        // Billed alone again, the day is whole: the run's trial covers its own bill.
        one.deleteOnly = false;
        const DayOutcome out = PostDay(d.db(), one);
        QCOMPARE(status(out), QStringLiteral("0 BILL POSTED"));
        // One bill is counted, B002's, and the books must then equal those of the full posting.
        // The transfer has to be made from all of the day's bills again and not from this run's
        // bill alone.
        QCOMPARE(out.bills, 1);
        QCOMPARE(trimmed(d.books()), all);
    }

    void checksRefuseTheDay_data()
    {
        QTest::addColumn<QString>("billType");
        QTest::addColumn<QStringList>("setup");
        QTest::addColumn<bool>("deleteOnly");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("title");
        // The lock date is 30 June and the bill date 24 June: a lock covers the dates before it
        // too, not just its own day.
        QTest::newRow("locked date") << QStringLiteral("OPTDLY")
                                     << QStringList{QStringLiteral("UPDATE {CUPARA} SET DATABLOCKDATE = '2025-06-30'")} << false
                                     << QStringLiteral("Data is Locked for this date! Contact ADMIN to Release Lock ")
                                     << QStringLiteral("Validate");
        // With no parameter row several checks would have reason to refuse. The expected text
        // fixes which of them speaks first.
        QTest::newRow("no parameters: the financial year first") << QStringLiteral("OPTDLY")
                                                                 << QStringList{QStringLiteral("DELETE FROM {CUPARA}")} << false
                                                                 << QStringLiteral("Bill Date should be in Financial Year!")
                                                                 << QStringLiteral("Validate");
        QTest::newRow("holiday") << QStringLiteral("OPTDLY")
                                 << QStringList{QStringLiteral("INSERT INTO {HOLIDAY} (HDATE, EXCHANGE) VALUES ('2025-06-24', 'NSE')")}
                                 << false << QStringLiteral("Billing Not Allowed on Sunday or Holiday!") << QStringLiteral("Validate");
        QTest::newRow("another exchange's holiday is no holiday")
            << QStringLiteral("OPTDLY") << QStringList{QStringLiteral("INSERT INTO {HOLIDAY} (HDATE, EXCHANGE) VALUES ('2025-06-24', 'MCX')")}
            << false << QString() << QString();
        QTest::newRow("no closing prices") << QStringLiteral("OPTDLY") << QStringList{QStringLiteral("DELETE FROM {CUDAILYPRICE}")}
                                           << false << QStringLiteral("Closing Rate Not Found for this date!")
                                           << QStringLiteral("Validate");
        QTest::newRow("a GST head missing") << QStringLiteral("OPTDLY")
                                            << QStringList{QStringLiteral("DELETE FROM {CUPARTYMST} WHERE PAR_CODE = 'IGST'")} << false
                                            << QStringLiteral("IGST Code Doesn't Exist,Open it First") << QStringLiteral("Message");
        QTest::newRow("no default state") << QStringLiteral("OPTDLY") << QStringList{QStringLiteral("UPDATE {CUPARA} SET DEF_STCODE = NULL")}
                                          << false << QStringLiteral("Default State Code not Defined in Para")
                                          << QStringLiteral("Validate");
        // The UTT account is deleted along with the rates. The run passes, so the GST accounts are
        // asked for only when there are rates to charge by.
        QTest::newRow("no GST rates: no GST heads needed")
            << QStringLiteral("OPTDLY")
            << QStringList{QStringLiteral("DELETE FROM {STAXMST}"), QStringLiteral("DELETE FROM {CUPARTYMST} WHERE PAR_CODE = 'UTT'")}
            << false << QString() << QString();
        QTest::newRow("turnover tax without its account")
            << QStringLiteral("OPTDLY") << QStringList{QStringLiteral("UPDATE {CUPARA} SET STAXTURN_ACTIVATE = 'Y'")} << false
            << QStringLiteral("Control A/c for Stax on Trxn Tax is Missing in Parameters!") << QStringLiteral("Validate");
        QTest::newRow("blank client") << QStringLiteral("OPTDLY")
                                      << QStringList{QStringLiteral("UPDATE {CUTRNMAST} SET CLIENTCODE = NULL WHERE TRADENO = 7003")}
                                      << false << QStringLiteral("Blank Client Codes exist in TransacTions!") << QStringLiteral("Validate");
        QTest::newRow("a client missing from the client master: its charges were not posted")
            << QStringLiteral("OPTDLY") << QStringList{QStringLiteral("DELETE FROM {CUPARTYMST} WHERE PAR_CODE = 'B002'")} << false
            << QStringLiteral("Client Master or its exchange settings missing for: B002") << QStringLiteral("Validate");
        // Both causes of refusal from the rows around this one are set up together, and a cancel
        // has to pass all the same, as it neither reads the trades nor values positions.
        QTest::newRow("Delete Only skips the checks of the trades")
            << QStringLiteral("OPTEXP")
            << QStringList{QStringLiteral("UPDATE {CUTRNMAST} SET CLIENTCODE = NULL WHERE TRADENO = 7003"),
                           QStringLiteral("DELETE FROM {CUSYMBOLCLOSPRICE}")}
            << true << QString() << QString();
        QTest::newRow("an expiring symbol without its close")
            << QStringLiteral("OPTEXP") << QStringList{QStringLiteral("DELETE FROM {CUSYMBOLCLOSPRICE}")} << false
            << QStringLiteral("Closing Rates Not Found For:USDINR") << QStringLiteral("Validate");
    }
    void checksRefuseTheDay()
    {
        QFETCH(QString, billType);
        QFETCH(QStringList, setup);
        QFETCH(bool, deleteOnly);
        QFETCH(QString, message);
        QFETCH(QString, title);
        OptionDay d;
        // An expiry bill is checked on the expiry date and any other type on the 24th, which is
        // the date the set-up statements change.
        BillRunRequest r = d.request(billType, billType == charges::kOptExp ? d.expiry : d.day);
        r.deleteOnly = deleteOnly;
        for (const QString &sql : setup)
            d.t->exec(sql);
        QString got, gotTitle;
        try {
            CheckDay(d.db(), r);
        } catch (const DayRefusal &e) {
            // Text and title both stay empty when nothing is thrown, which is what the rows
            // without a message expect.
            got = e.text();
            gotTitle = e.title();
        }
        QCOMPARE(got, message);
        QCOMPARE(gotTitle, title);
    }

    // Bill numbers and narrations: the exchange MCX is shown as MSEI.
    void numbersAndNarrations_data()
    {
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<QString>("billType");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("billNo");
        QTest::addColumn<QString>("clientLine");
        QTest::addColumn<QString>("detailRow");
        QTest::newRow("daily") << "NSE" << "OPTDLY" << QDate(2024, 3, 15) << "OPTDLY/A001-1503"
                               << "Daily Option Bill(NSECDS) - 15-03-2024" << "Daily Option Bill(NSE)-A001-15-03-2024";
        // 2 January tells the order of the digits: 0201 has the day first, where a date such as 15
        // March could not be mistaken.
        QTest::newRow("expiry") << "NSE" << "OPTEXP" << QDate(2024, 1, 2) << "OPTEXP/A001-0201"
                                << "Option Expiry Bill(NSECDS) - 02-01-2024" << "Option Expiry Bill(NSE)-A001-02-01-2024";
        // Only the shown name changes, to MSEI in both narrations. The bill itself still carries
        // MCX as its exchange, and its number does not mention the exchange.
        QTest::newRow("MCX shown as MSEI") << "MCX" << "OPTDLY" << QDate(2024, 3, 15) << "OPTDLY/A001-1503"
                                           << "Daily Option Bill(MSEICDS) - 15-03-2024" << "Daily Option Bill(MSEI)-A001-15-03-2024";
    }
    void numbersAndNarrations()
    {
        QFETCH(QString, exchange);
        QFETCH(QString, billType);
        QFETCH(QDate, date);
        QFETCH(QString, billNo);
        QFETCH(QString, clientLine);
        QFETCH(QString, detailRow);
        QCOMPARE(charges::billNumber(billType, QStringLiteral("A001"), date), billNo);
        charges::Bill b;
        b.client = QStringLiteral("A001");
        b.billNo = billNo;
        b.billType = billType;
        b.exchange = exchange;
        b.bdate = date;
        b.netAmt = D("10");
        b.staxTax1 = D("1");
        PostingAccounts accounts;
        accounts.staxTax1 = QStringLiteral("STXSEBI");
        charges::ClientMaster c;
        c.name = QStringLiteral("Asha Traders");
        // A bill with a net amount and one tax gives two lines, the client's first and then the
        // tax account's. The tax line is narrated with the client's name and not its code, which
        // is why the client master is passed in.
        const QList<LedgerLine> l = BillLedgerLines({b}, {{QStringLiteral("A001"), c}}, accounts, false);
        QCOMPARE(l.size(), 2);
        QCOMPARE(l.at(0).narr, clientLine);
        QCOMPARE(l.at(1).narr, QStringLiteral("STAX on Tax1 Chrg for Asha Traders"));
        // A database with the schema and no rows, so that the detail row written below is the only
        // one and can be read without a condition.
        test::TestDb t;
        schema::upgrade(t.db());
        charges::TradeGroup g;
        g.symbol = QStringLiteral("USDINR");
        g.instrument = QStringLiteral("OPTCUR");
        g.expiry = date;
        g.multiplier = Decimal(1);
        g.multiplierText = QStringLiteral("1");
        {
            // WriteDetailRows works inside the caller's transaction. Without the commit the rows
            // would be rolled back when the block ends, and the queries after it would find none.
            db::Transaction tx(t.db());
            WriteDetailRows(t.db(), billType, date, date, exchange, {{QStringLiteral("A001"), {g}}}, {}, QString(), false);
            tx.commit();
        }
        QCOMPARE(t->scalar(QStringLiteral("SELECT NARR FROM {CUSTOCKTRN}")).toString(), detailRow);
        QCOMPARE(t->scalar(QStringLiteral("SELECT BILLNO FROM {CUSTOCKTRN}")).toString(), billNo);
    }

    // The columns of A001's daily bill of the 24th (premium 1200, brokerage 3)
    // under the set-ups of the service tax, cess, TAX4 and stamp-file rules.
    void billColumns_data()
    {
        // Switches between the two ways of computing charges: true takes all clients at once,
        // false goes client by client. Rows that differ only in this expect the same columns from
        // both.
        QTest::addColumn<bool>("newSystem");
        QTest::addColumn<QStringList>("setup");
        QTest::addColumn<QStringList>("expected");
        const QString noGst = QStringLiteral("DELETE FROM {STAXMST}");
        // From 1200 come off the brokerage of 3, the transaction charge of 0.60 and the stamp of
        // 1, which leaves 1195.40. The GST of 0.64 in the fixture's set-up brings it to 1194.76.
        QTest::newRow("the net amount of a bill without service tax was left empty")
            << true << QStringList{} << QStringList{QStringLiteral("STAX=0"), QStringLiteral("NETAMT=1194.76")};
        // With GST removed, the service tax is 15% of the brokerage of 3, or 0.45. Each cess is
        // 0.5% of 3, or 0.015, rounded to 0.02. The net is 1195.40 - 0.45 - 0.02 - 0.02 = 1194.91.
        QTest::newRow("service tax with both cesses")
            << true
            << QStringList{noGst, QStringLiteral("UPDATE {CUPARA} SET STAXPER = 15, SBCCONTROLCODE = 'SBC', KKCCONTROLCODE = 'KKC', "
                                                 "SBCAPPDATE = '2015-11-15', KKCAPPDATE = '2016-06-01'"),
                           QStringLiteral("INSERT INTO {SBCSTAXMST} (EXCHANGE, SBCTAXTYPE, DATEFROM, DATETO, SBCTAXPER) VALUES "
                                          "('NSE', 'SBC', '2015-01-01', '2050-12-31', 0.5), ('NSE', 'KKC', '2015-01-01', '2050-12-31', 0.5)"),
                           QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME) VALUES ('SBC', 'SBC'), ('KKC', 'KKC')")}
            << QStringList{QStringLiteral("STAX=0.45"), QStringLiteral("SBC_STAX=0.02"), QStringLiteral("KKC_STAX=0.02"),
                           QStringLiteral("NETAMT=1194.91")};
        // The second cess starts in 2030, so its rate row, valid for the day, is not enough to
        // charge it. The net is higher than in the row before by its 0.02.
        QTest::newRow("a cess before its date is not charged")
            << true
            << QStringList{noGst, QStringLiteral("UPDATE {CUPARA} SET STAXPER = 15, SBCCONTROLCODE = 'SBC', KKCCONTROLCODE = 'KKC', "
                                                 "SBCAPPDATE = '2015-11-15', KKCAPPDATE = '2030-01-01'"),
                           QStringLiteral("INSERT INTO {SBCSTAXMST} (EXCHANGE, SBCTAXTYPE, DATEFROM, DATETO, SBCTAXPER) VALUES "
                                          "('NSE', 'SBC', '2015-01-01', '2050-12-31', 0.5), ('NSE', 'KKC', '2015-01-01', '2050-12-31', 0.5)"),
                           QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME) VALUES ('SBC', 'SBC'), ('KKC', 'KKC')")}
            << QStringList{QStringLiteral("SBC_STAX=0.02"), QStringLiteral("KKC_STAX=0"), QStringLiteral("NETAMT=1194.93")};
        // TAX4 is 0.1% of the premium of 1200, or 1.20, and holds the transaction charge. Of it
        // 0.60 goes to that charge's account. The other 0.60 includes 18% service tax and splits
        // into 0.51 and 0.09. The bill's own NSETAX stays 0, or the charge would be taken twice.
        const QStringList tax4{noGst,
                               QStringLiteral("UPDATE {CUPARA} SET STAXPER = 18, TAX4CONTROL = 'TAX4AC'"),
                               QStringLiteral("UPDATE {CUPARTYMST_FIXES} SET TAX4APPLIED = 'C'"),
                               QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME) VALUES ('TAX4AC', 'TAX4AC')"),
                               QStringLiteral("INSERT INTO {TAXMASTER} (EXCHANGE, TAXTYPE, CLIENTCD, CODETYPE, DATEFROM, DATETO, FUTPER, "
                                              "OPTPER, SEP_TAX4) VALUES ('NSE', 'TAX4', 'ZZZZZZ', 'CLIENT', '2000-01-01', '2050-12-31', 0, "
                                              "0.1, '010')")};
        QTest::newRow("TAX4 holding the transaction charge, client by client")
            << false << tax4
            << QStringList{QStringLiteral("TAX4=1.2"), QStringLiteral("NSETAX=0"), QStringLiteral("CONTROL_TRNX=0.6"),
                           QStringLiteral("CONTROL_TAX4=0.51"), QStringLiteral("CONTROL_STAX_TAX4=0.09")};
        QTest::newRow("TAX4 holding the transaction charge, all clients at once")
            << true << tax4
            << QStringList{QStringLiteral("TAX4=1.2"), QStringLiteral("NSETAX=0"), QStringLiteral("CONTROL_TRNX=0.6"),
                           QStringLiteral("CONTROL_TAX4=0.51"), QStringLiteral("CONTROL_STAX_TAX4=0.09")};
        // Turns on the buyer's stamp from July 2020, with the amounts read from the stamp file.
        // The rows below differ only in what the file holds for A001 on the 24th.
        const QString buyType = QStringLiteral("UPDATE {CUPARA} SET STAMP_BUY_STARTDATE = '2020-07-01', STAMP_BUY_TYPE = 'I'");
        auto stampFile = [](const char *total, const char *fut, const char *futExp, const char *opt, const char *optExp) {
            return QStringLiteral("INSERT INTO {CUSTAMPFILE} (STAMPDATE, TYPE, EXCHANGE, CLIENTCODE, TOTALSTAMP, STAMP_FUTURES, "
                                  "STAMP_FUTEXP, STAMP_OPTION, STAMP_OPEXP) VALUES ('2025-06-24', 'E', 'NSE', 'A001', %1, %2, %3, %4, %5)")
                .arg(QLatin1String(total), QLatin1String(fut), QLatin1String(futExp), QLatin1String(opt), QLatin1String(optExp));
        };
        QTest::newRow("stamp file: no option stamp") << true << QStringList{buyType, stampFile("5", "5", "0", "0", "0")}
                                                     << QStringList{QStringLiteral("STAMP=0")};
        // With no option expiry part, the daily bill takes what futures leave of the total: 9 - 5
        // - 1 = 3, and not the option part of 2.
        QTest::newRow("stamp file: the rest of the total without an expiry part")
            << true << QStringList{buyType, stampFile("9", "5", "1", "2", "0")} << QStringList{QStringLiteral("STAMP=3")};
        // The same amounts with an option expiry part of 1: the daily bill now takes the option
        // part of 2 as it stands, and the 1 is left out.
        QTest::newRow("stamp file: the option part beside an expiry part")
            << true << QStringList{buyType, stampFile("9", "5", "1", "2", "1")} << QStringList{QStringLiteral("STAMP=2")};
        QTest::newRow("stamp file: no row of the client") << true << QStringList{buyType} << QStringList{QStringLiteral("STAMP=0")};
        // A fixed amount replaces the percentage: 10 is charged whatever the premium is, and the
        // net falls from 1194.76 to 1184.76. Code ZZZZZZ is the row that applies to clients
        // without one of their own.
        QTest::newRow("fixed TAX4 of a day of options only")
            << true
            << QStringList{QStringLiteral("UPDATE {CUPARA} SET TAX4CONTROL = 'TAX4AC'"),
                           QStringLiteral("UPDATE {CUPARTYMST_FIXES} SET TAX4APPLIED = 'C'"),
                           QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME) VALUES ('TAX4AC', 'TAX4AC')"),
                           QStringLiteral("INSERT INTO {TAXMASTER} (EXCHANGE, TAXTYPE, CLIENTCD, CODETYPE, DATEFROM, DATETO, FIXAMT, TAXPER) "
                                          "VALUES ('NSE', 'TAX4', 'ZZZZZZ', 'CLIENT', '2000-01-01', '2050-12-31', 'Y', 10)")}
            << QStringList{QStringLiteral("TAX4=10"), QStringLiteral("CONTROL_TAX4=10"), QStringLiteral("NETAMT=1184.76")};
        // A client of the paying brokerage method: the fixed amount was paid to it
        // (TAX4 -12.5) in place of being charged.
        const QStringList payingFixed{QStringLiteral("UPDATE {CUPARA} SET TAX4CONTROL = 'TAX4AC'"),
                                      QStringLiteral("UPDATE {CUPARTYMST_FIXES} SET TAX4APPLIED = NULL, BROKERAGEMETHOD = 'PAY'"),
                                      QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME) VALUES ('TAX4AC', 'TAX4AC')"),
                                      QStringLiteral("INSERT INTO {TAXMASTER} (EXCHANGE, TAXTYPE, CLIENTCD, CODETYPE, DATEFROM, DATETO, "
                                                     "FIXAMT, TAXPER) VALUES ('NSE', 'TAX4', 'ZZZZZZ', 'CLIENT', '2000-01-01', "
                                                     "'2050-12-31', 'Y', 12.5)")};
        // The brokerage turns negative for a client who is paid it, while the fixed amount keeps
        // its positive sign as a charge. Both ways of computing are held to this same list.
        const QStringList payingBill{QStringLiteral("BROK=-3"), QStringLiteral("TAX4=12.5"), QStringLiteral("CONTROL_TAX4=12.5"),
                                     QStringLiteral("NETAMT=1192.74")};
        QTest::newRow("fixed TAX4 of a paying client, all clients at once") << true << payingFixed << payingBill;
        QTest::newRow("fixed TAX4 of a paying client, client by client") << false << payingFixed << payingBill;
        // A fixed amount in place of a TAX4 that held the transaction charge: the
        // charge's part stays on its account, the TAX4 account takes the rest.
        QStringList fixedOverHeld = tax4;
        // A row for A001 itself stands beside the general one and wins. Of its 25, the parts 0.60
        // and 0.09 stay where they were and 24.31 is left for the TAX4 account. The net is 1200 -
        // 3 - 1 - 25 - 0.54, the last being 18% of the brokerage, which gives 1170.46.
        fixedOverHeld << QStringLiteral("INSERT INTO {TAXMASTER} (EXCHANGE, TAXTYPE, CLIENTCD, CODETYPE, DATEFROM, DATETO, FIXAMT, "
                                        "TAXPER) VALUES ('NSE', 'TAX4', 'A001', 'CLIENT', '2000-01-01', '2050-12-31', 'Y', 25)");
        QTest::newRow("fixed TAX4 over a TAX4 holding the transaction charge, client by client")
            << false << fixedOverHeld
            << QStringList{QStringLiteral("TAX4=25"), QStringLiteral("CONTROL_TRNX=0.6"), QStringLiteral("CONTROL_STAX_TAX4=0.09"),
                           QStringLiteral("CONTROL_TAX4=24.31"), QStringLiteral("NETAMT=1170.46")};
        // Adds one futures trade for A001 on the same day. The fixed amount then stays off the
        // option bill, and the net is back at 1194.76.
        QTest::newRow("no fixed TAX4 for a client who traded futures that day")
            << true
            << QStringList{QStringLiteral("UPDATE {CUPARA} SET TAX4CONTROL = 'TAX4AC'"),
                           QStringLiteral("UPDATE {CUPARTYMST_FIXES} SET TAX4APPLIED = 'C'"),
                           QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME) VALUES ('TAX4AC', 'TAX4AC')"),
                           QStringLiteral("INSERT INTO {TAXMASTER} (EXCHANGE, TAXTYPE, CLIENTCD, CODETYPE, DATEFROM, DATETO, FIXAMT, TAXPER) "
                                          "VALUES ('NSE', 'TAX4', 'ZZZZZZ', 'CLIENT', '2000-01-01', '2050-12-31', 'Y', 10)"),
                           QStringLiteral("INSERT INTO {CUTRNMAST} (CLIENTCODE, TRADE_DATE, EXCHANGE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, "
                                          "SECURITYNAME, TRN_QTY, TRADEPRICE, TRADESTATUS, MULTIPLIER, BROKRECAL) VALUES ('A001', "
                                          "'2025-06-24', 'NSE', 'FUTCUR', 'USDINR', '2025-06-26', 'FUTCURUSDINR26JUN2025', 1, 83.4, '11', "
                                          "1000, 'Y')")}
            << QStringList{QStringLiteral("TAX4=0"), QStringLiteral("NETAMT=1194.76")};
    }
    void billColumns()
    {
        QFETCH(bool, newSystem);
        QFETCH(QStringList, setup);
        QFETCH(QStringList, expected);
        OptionDay d;
        for (const QString &sql : setup)
            d.t->exec(sql);
        BillRunRequest r = d.request(charges::kOptDly, d.day);
        r.newSystem = newSystem;
        // Called for its refusals: a set-up that lacks an account or a rate would throw here and
        // show the mistake before any posting.
        CheckDay(d.db(), r);
        const DayOutcome out = PostDay(d.db(), r);
        QCOMPARE(status(out), QStringLiteral("0 BILL POSTED"));
        QStringList got;
        for (const QString &e : expected) {
            const QString column = e.section(QLatin1Char('='), 0, 0);
            // A column name cannot be bound as a value, so it is put into the text of the
            // statement. Only the 24th was billed in this database, so A001 has a single bill and
            // no date is needed.
            const QVariant v = d.t->scalar(QStringLiteral("SELECT %1 FROM {CUBILL} WHERE CLIENTID = 'A001'").arg(column));
            got << column + QLatin1Char('=') + Decimal::fromVariant(v).toString();
        }
        QCOMPARE(got, expected);
        // However the charges are split over the control accounts, the trial has to come to 0.
        // This catches a part that was taken from the client and credited nowhere.
        QCOMPARE(d.trial(), Decimal());
    }

    // A contract row without a market lot: its rows are counted in lots of
    // 1000, while the lot brokerage takes each unit as a lot (3000 x 1.50).
    // Before, the lot brokerage divided by 1000 too.
    void aContractWithoutItsLotIsChargedEachUnitAsALot()
    {
        OptionDay d;
        d.t->exec(QStringLiteral("UPDATE {CUCONTRACTS} SET MKTLOT = NULL"));
        QCOMPARE(d.postAll(), QStringList());
        // The quantity of 3000 gives a unit of 3, because 1000 stands in for the lot. The
        // brokerage is 3000 x 1.50 = 4500, where the fixture's lot size gives 3 x 1.50 = 4.5.
        QCOMPARE(exerciseRows(d).value(0), QStringLiteral("A001 AS CE 83.25 qty 3000 side 2 at 0.25/0.25 unit 3 brok 4500 01 RL 01 V"));
    }

    // Every bill of a day fills the lot counts and reference rates of the
    // day's rows, whatever their kind: the option bill used to leave a
    // futures trade without them when its own rows lacked none, and the
    // futures bill an option trade. The rows beside the bill's own are found
    // in the read of the bill's rows, whichever statement of it meets them:
    // a row the bill neither marks nor reads, one it marks but does not read,
    // its own row without a client; and looked up where that read gives up.
    void everyBillCompletesTheDaysOtherRows_data()
    {
        QTest::addColumn<QString>("billType");
        QTest::addColumn<QStringList>("setUp");
        QTest::addColumn<qint64>("tradeNo");
        QTest::addColumn<QString>("completed");
        // Fills both values of the futures trade in advance, so that in the rows using it the
        // option trade is the only one left to complete.
        const QString futuresComplete = QStringLiteral("UPDATE {CUTRNMAST} SET UNIT = 2, REF_PRICE = 90 WHERE TRADENO = 7101");
        QTest::newRow("the option bill, a futures trade") << QString(charges::kOptDly) << QStringList() << qint64(7101) << "unit 2 rate 90";
        // The unit of 7001 is emptied and comes back as -3, its sign showing the sale of 3000 in
        // lots of 1000. The rate stays NULL, shown as a dash, as no reference rate is set up here
        // for its symbol.
        QTest::newRow("the futures bill, an option trade")
            << QStringLiteral("DLYMTM") << QStringList{futuresComplete, QStringLiteral("UPDATE {CUTRNMAST} SET UNIT = NULL WHERE TRADENO = 7001")}
            << qint64(7001) << "unit -3 rate -";
        QTest::newRow("the option bill, a futures trade's rate alone")
            << QString(charges::kOptDly) << QStringList{QStringLiteral("UPDATE {CUTRNMAST} SET UNIT = 2 WHERE TRADENO = 7101")}
            << qint64(7101) << "unit 2 rate 90";
        QTest::newRow("the option bill, an option row it marks but does not bill")
            << QString(charges::kOptDly)
            << QStringList{futuresComplete, QStringLiteral("UPDATE {CUTRNMAST} SET UNIT = NULL, TRADESTATUS = 'EX' WHERE TRADENO = 7002")}
            << qint64(7002) << "unit 2 rate -";
        // Trade 7003 loses its client as well as its unit. PostDay is called directly, so the
        // check that refuses blank client codes does not stop the run.
        QTest::newRow("the option bill, its own trade without a client")
            << QString(charges::kOptDly)
            << QStringList{futuresComplete, QStringLiteral("UPDATE {CUTRNMAST} SET UNIT = NULL, CLIENTCODE = NULL WHERE TRADENO = 7003")}
            << qint64(7003) << "unit 1 rate -";
        QTest::newRow("the option bill, a futures trade, its own rows summed by the engine")
            << QString(charges::kOptDly) << QStringList{QStringLiteral("UPDATE {CUTRNMAST} SET TRADEPRICE = 0.550000001 WHERE TRADENO = 7002")}
            << qint64(7101) << "unit 2 rate 90";
    }
    void everyBillCompletesTheDaysOtherRows()
    {
        QFETCH(QString, billType);
        QFETCH(QStringList, setUp);
        QFETCH(qint64, tradeNo);
        QFETCH(QString, completed);
        OptionDay d;
        ScopedRecorder rec;
        // Gives the futures trade all that its completion needs: a lot of 1000, a closing price
        // and a reference rate of 90. Its quantity of 2000 then makes a unit of 2.
        d.t->exec(QStringLiteral("INSERT INTO {CUCONTRACTS} (EXCHANGE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, CONTNAME, MKTLOT) "
                                 "VALUES ('NSE', 'FUTCUR', 'EURUSD', ?, 'FUTCUREURUSD26JUN2025', 1000)"),
                  {d.expiry});
        d.price(d.day, "FUTCUREURUSD26JUN2025", "1.0900");
        d.t->exec(QStringLiteral("INSERT INTO {RBIREFRATE} (TRDATE, SYMB, REF_RATE) VALUES (?, 'EURUSD', 90)"), {d.day});
        d.t->exec(QStringLiteral("INSERT INTO {CUTRNMAST} (CLIENTCODE, TRADE_DATE, EXCHANGE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, "
                                 "SECURITYNAME, TRN_QTY, TRADEPRICE, NETPRICE, TRN_BROK, TRADESTATUS, MULTIPLIER, BROKRECAL, TRADENO, "
                                 "BUYSELLIND) VALUES ('A001', ?, 'NSE', 'FUTCUR', 'EURUSD', ?, 'FUTCUREURUSD26JUN2025', 2000, 1.0850, "
                                 "1.0850, 0, '11', 1000, 'Y', 7101, '1')"),
                  {d.day, d.expiry});
        // The bill's own rows lack nothing (but where a row says otherwise);
        // the row looked at lacks its lot count, or its rate.
        for (const QString &sql : std::as_const(setUp))
            d.t->exec(sql);
        QCOMPARE(PostDay(d.db(), d.request(billType, d.day)).message, QStringLiteral("BILL POSTED"));
        db::Query q = d.t->query(QStringLiteral("SELECT UNIT, REF_PRICE FROM {CUTRNMAST} WHERE TRADENO = ?"), {tradeNo});
        QVERIFY(q.next());
        QCOMPARE(QStringLiteral("unit %1 rate %2").arg(q.isNull(0) ? QStringLiteral("-") : q.decimal(0).toString(),
                                                        q.isNull(1) ? QStringLiteral("-") : q.decimal(1).toString()),
                 completed);
    }

    // The bill of a client whose charges take all its premium nets to 0: it
    // was deleted with its charges unposted.
    void aBillThatNetsToNothingStillPostsItsCharges()
    {
        OptionDay d;
        // Leaves A001 alone and drops the GST rates, so that the sum can be done by hand: 1200 -
        // 1198.40 - 0.60 - 1 = 0. A tax on the brokerage would spoil it.
        d.t->exec(QStringLiteral("DELETE FROM {CUTRNMAST} WHERE CLIENTCODE <> 'A001'"));
        d.t->exec(QStringLiteral("DELETE FROM {STAXMST}"));
        // The premium less the transaction charge of 0.60 and the stamp of 1 rupee: this brokerage leaves 0.
        d.t->exec(QStringLiteral("UPDATE {CUTRNMAST} SET TRN_BROK = 1198.4"));
        QCOMPARE(d.postAll(), QStringList());
        QCOMPARE(Decimal::fromVariant(d.t->scalar(QStringLiteral("SELECT NETAMT FROM {CUBILL} WHERE BDATE = ?"), {d.day})), Decimal());
        // The net of 0 could also come from a bill that was dropped, so the transaction charge is
        // looked up on its own account, where 0.60 must have arrived.
        QCOMPARE(Decimal::fromVariant(d.t->scalar(QStringLiteral("SELECT CREDIT FROM {PARTYTRN} WHERE PARTY_CD = 'TRXN' AND TR_DATE = ?"), {d.day})),
                 D("0.6"));
        QCOMPARE(d.trial(), Decimal());
    }

    // An operator's option bills were refused "NSE 24-06-2025 was billed by
    // ANITA ... since the question" when ANITA posted the futures' daily bills
    // meanwhile, another bill run of the day that changes nothing the option
    // bills read. Now only a run of the option bills, or a run of the day's
    // hold that posts no bills, refuses them, naming it.
    void optionBillsAreRefusedOnlyForARunThatChangedWhatTheyPlannedOn_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("refused");
        QTest::newRow("the futures' daily bills") << charges::kDlyMtm << false;
        QTest::newRow("the option bills") << charges::kOptDly << true;
        // An empty bill type stands for a run that takes the day's hold and posts nothing; the
        // test then calls LockDay in place of PostDay.
        QTest::newRow("a run of the day's hold that posts no bills") << QString() << true;
    }
    void optionBillsAreRefusedOnlyForARunThatChangedWhatTheyPlannedOn()
    {
        QFETCH(QString, meanwhile);
        QFETCH(bool, refused);
        OptionDay d;
        ScopedRecorder rec;
        const BillRunRequest mine = d.request(charges::kOptDly, d.day);
        // Taken before the other operator's run. It notes the runs known so far, and PostDay
        // compares against them later. Asked afterwards, it would count ANITA's run as known and
        // there would be nothing to refuse.
        const DayQuestions asked = CheckDay(d.db(), mine);
        {
            const auto other = d.t.openAnother();
            // The other operator works over a separate connection with the clock fixed at
            // 11:25:49, the time the refusal has to show. Connection and clock are both given up
            // at the end of the block, before the option bills are posted.
            const db::ScopedClock at(QDateTime(d.day, QTime(11, 25, 49)));
            if (meanwhile.isEmpty()) {
                db::Transaction tx(*other);
                LockDay(*other, DayRun::Bills, mine.exchange, d.day, QStringLiteral("ANITA"));
                // The hold is recorded only with this commit. Rolled back, it would leave no trace
                // of ANITA's run and the option bills would be posted.
                tx.commit();
            } else {
                BillRunRequest anita = d.request(meanwhile, d.day);
                anita.user = QStringLiteral("ANITA");
                QCOMPARE(int(PostDay(*other, anita).status), int(DayOutcome::Status::Posted));
            }
        }
        const DayOutcome out = PostDay(d.db(), mine, {}, {}, asked.runsSoFar);
        if (refused)
            QCOMPARE(out.message, QStringLiteral("NSE 24-06-2025 was billed by ANITA on 24-06-2025 at 11:25:49 since the question: "
                                                 "nothing was posted. Look at the day's bills first; run it again only to replace them."));
        else
            QCOMPARE(out.message, QStringLiteral("BILL POSTED"));
    }
};

KOVRA_TEST(OptionRunTest)

} // namespace optionruntest

#include "OptionRunTest.moc"
