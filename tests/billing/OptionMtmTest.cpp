/*
 * Checks the option MTM posting, which debits each client with the value of its short option
 * positions and credits a control account, and which reverses the posting of an earlier date.
 * MtmDay adds the control account and closing prices to the fixture day, builds requests, and
 * reads the result back as net() per account or as full lines(). Requests are built from the
 * ledger as it stands, so the order of posting and building matters. Further tests cover operators
 * posting at once in child processes, a failure at each statement in turn, the refusals, and
 * values taken from risk parameters.
 */
#include "OptionFixture.h"
#include "SameDayRace.h"
#include "TestMain.h"

#include "billing/OptionMtm.h"

#include <QTest>
#include <QTextStream>

using namespace kovra;
using namespace kovra::billing;

namespace optionmtmtest {

using test::OptionDay;

Decimal D(const char *text) { return Decimal::fromString(QString::fromLatin1(text)); }

// The options day with an option MTM control account and the contracts'
// closing prices of the 24th and 25th.
struct MtmDay : OptionDay {
    // The day after the fixture day. The constructor prices the contracts for these two days only;
    // a test that posts the expiry date adds that date's prices itself.
    const QDate next{2025, 6, 25};
    MtmDay()
    {
        t->exec(QStringLiteral("UPDATE {CUPARA} SET OPTMTMCONTROLAC = 'OPTMTM'"));
        t->exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME) VALUES ('OPTMTM', 'Option MTM Control')"));
        optionPrice(day, "83.25", "CE", "0.45");
        optionPrice(day, "83", "PE", "0.05");
        optionPrice(day, "84", "CE", "0.02");
        optionPrice(next, "83.25", "CE", "0.30");
        optionPrice(next, "83", "PE", "0.02");
    }
    // Stores one closing price for the June USDINR option contract. The values are bound in the
    // order of the placeholders, so strike, type and close must keep their places in the list.
    void optionPrice(const QDate &d, const char *strike, const char *type, const char *close)
    {
        t->exec(QStringLiteral("INSERT INTO {CUDAILYPRICE} (WDATE, EXCHANGE, CONTNAME, STRIKEPRICE, OPTIONTYPE, CLOSPRICE) "
                               "VALUES (?, 'NSE', 'OPTCURUSDINR26JUN2025', ?, ?, ?)"),
                {d, test::money(strike), QString::fromLatin1(type), test::money(close)});
    }
    // Builds the request from what the database holds at the time of the call. The reversal date
    // is looked up in the ledger, so a request for the 25th has to be built after the 24th is
    // posted to reverse it. The control account is read from the parameters in the same way, which
    // lets a test change them first.
    OptionMtmRequest request(const QDate &date, bool deleteOnly = false)
    {
        OptionMtmRequest r;
        r.exchange = QStringLiteral("NSE");
        r.positionDate = date;
        r.reversalDate = LatestOptionMtmBefore(t.db(), r.exchange, date);
        r.controlAccount = OptionMtmControlAccount(t.db(), r.exchange);
        r.deleteOnly = deleteOnly;
        r.user = QStringLiteral("OP1");
        return r;
    }
    // What the option MTM lines of the ledger come to, per account.
    QStringList net()
    {
        QStringList out;
        db::Query q = t->query(QStringLiteral("SELECT PARTY_CD, SUM(COALESCE(DEBIT, 0) - COALESCE(CREDIT, 0)) FROM {PARTYTRN} "
                                              "WHERE BILLNO LIKE 'OPTMTM%' GROUP BY PARTY_CD ORDER BY PARTY_CD"));
        while (q.next())
            out << q.text(0) + QLatin1Char(' ') + q.decimal(1).toFixed(2);
        return out;
    }
    // Shows the lines in full and in a fixed order. Of the control number it tells only whether
    // there is one, so two postings that were given different numbers still compare equal.
    QStringList lines()
    {
        QStringList out;
        db::Query q = t->query(QStringLiteral("SELECT PARTY_CD, WDATE, TR_DATE, BILLNO, DEBIT, CREDIT, NARR, CONTROLNO FROM {PARTYTRN} "
                                              "WHERE BILLNO LIKE 'OPTMTM%' ORDER BY WDATE, NARR, BILLNO, PARTY_CD"));
        while (q.next())
            out << QStringLiteral("%1 %2 %3 %4 Dr %5 Cr %6 | %7 | %8")
                       .arg(q.text(0), q.date(1).toString(QStringLiteral("dd-MM")), q.date(2).toString(QStringLiteral("dd-MM")), q.text(3),
                            q.decimal(4).toFixed(2), q.decimal(5).toFixed(2), q.text(6), q.isNull(7) ? QStringLiteral("no number") : QStringLiteral("numbered"));
        return out;
    }
};

// Gives the refusal as its text, a bar and the name of the box it belongs to. Where no box is
// named the text ends with the bar, and where the check passes the result is empty.
QString refusalOf(db::Database &db, const OptionMtmRequest &r)
{
    try {
        CheckOptionMtm(db, r);
    } catch (const Refusal &e) {
        return e.text() + QLatin1Char('|') + e.field();
    }
    return QString();
}

// An operator of the day's option MTM posting (a child process): posts the
// date of its arguments once released; prints "posted" or what it was refused.
static int optionMtmOperator(const QStringList &args)
{
    // The child process opens the parent's test database from its arguments. The date follows at
    // index 3, where value() gives an empty string if there is none, which turns into an invalid
    // date.
    auto db = test::TestDb::openFromArgs(args);
    OptionMtmRequest r;
    r.exchange = QStringLiteral("NSE");
    r.positionDate = QDate::fromString(args.value(3), Qt::ISODate);
    r.controlAccount = OptionMtmControlAccount(*db, r.exchange);
    r.user = QStringLiteral("OP1");
    return test::raceOperator(args, [&] { PostOptionMtm(*db, r); });
}
// The name registered here has to be the one handed to raceOperators() in the test of operators
// posting at once.
KOVRA_CHILD(optionMtmOperator, optionMtmOperator)

class OptionMtmTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void shortPositionsAtTheClosingPrices()
    {
        MtmDay d;
        // A001 short 3000 CE 83.25 at 0.45; C003 short 1000 PE 83 at 0.05,
        // its long CE 84 offsetting nothing; B002 only long.
        QList<QString> got;
        // Values are the short quantity times the close: 3000 x 0.45 = 1350 and 1000 x 0.05 = 50.
        // B002 holds only long positions and gets no entry at all, not one of 0.
        for (const OptionMtmValue &v : OptionMtmValues(d.db(), QStringLiteral("NSE"), d.day, OptionMtmPrices::ClosingFile))
            got << v.client + QLatin1Char(' ') + v.value.toString();
        QCOMPARE(got, (QList<QString>{QStringLiteral("A001 1350"), QStringLiteral("C003 50")}));
        // A contract without a closing price of the day is worth nothing.
        d.t->exec(QStringLiteral("DELETE FROM {CUDAILYPRICE} WHERE OPTIONTYPE = 'PE'"));
        QCOMPARE(OptionMtmValues(d.db(), QStringLiteral("NSE"), d.day, OptionMtmPrices::ClosingFile).size(), 1);
    }

    // Operators who post the same date at once: one posts, the others wait
    // for it and are refused as a posted date is (each used to post it),
    // told who posted it and when (they were told neither).
    void operatorsAtOncePostTheDateOnce()
    {
        MtmDay d;
        // One posting made alone is the reference for every race. Before each race Delete Only
        // takes the date's lines away, so that every group of operators starts from an unposted
        // date.
        PostOptionMtm(d.db(), d.request(d.day));
        const QStringList one = d.lines();
        for (const int operators : test::raceSizes()) {
            PostOptionMtm(d.db(), d.request(d.day, true));
            const test::RaceOutcome race = test::raceOperators(d.t, QStringLiteral("optionMtmOperator"), {d.day.toString(Qt::ISODate)}, operators);
            QVERIFY2(race.failures.isEmpty(), qPrintable(race.failures.join(QLatin1Char('\n'))));
            QVERIFY2(race.posted() == 1, qPrintable(race.lines.join(QLatin1Char('\n'))));
            QVERIFY2(race.unexpectedRefusals({QStringLiteral("Option MTM already Posted in this Date! (by OP1 on 16-06-2025 at 10:30:00)")})
                         .isEmpty(),
                     qPrintable(race.lines.join(QLatin1Char('\n'))));
            // The count of winners alone would not show lines left by a refused operator;
            // comparing the ledger with the single posting does.
            QCOMPARE(d.lines(), one);
        }
    }

    void postingsOfTwoDatesAndARepostNetToOnePosting()
    {
        MtmDay d;
        QCOMPARE(PostOptionMtm(d.db(), d.request(d.day)).message, QStringLiteral("Option MTM Posted Successfully"));
        QCOMPARE(d.lines(), (QStringList{
                                QStringLiteral("A001 24-06 24-06 OPTMTM/A001(2406) Dr 1350.00 Cr 0.00 | Option MTM Posting-CDS-(24-06-2025) | numbered"),
                                QStringLiteral("OPTMTM 24-06 24-06 OPTMTM/A001(2406) Dr 0.00 Cr 1350.00 | Option MTM Posting-CDS-(24-06-2025) | numbered"),
                                QStringLiteral("C003 24-06 24-06 OPTMTM/C003(2406) Dr 50.00 Cr 0.00 | Option MTM Posting-CDS-(24-06-2025) | numbered"),
                                QStringLiteral("OPTMTM 24-06 24-06 OPTMTM/C003(2406) Dr 0.00 Cr 50.00 | Option MTM Posting-CDS-(24-06-2025) | numbered")}));
        QCOMPARE(d.request(d.next).reversalDate, d.day);
        const OptionMtmOutcome second = PostOptionMtm(d.db(), d.request(d.next));
        // The four lines of the 24th, a client line and a control line for each of two clients,
        // are answered one by one. A001 then comes to 1350 - 1350 + 3000 x 0.30 = 900, and C003 to
        // 1000 x 0.02 = 20.
        QCOMPARE(second.reversed, 4);
        QCOMPARE(second.clients, 2);
        const QStringList once{QStringLiteral("A001 900.00"), QStringLiteral("C003 20.00"), QStringLiteral("OPTMTM -920.00")};
        QCOMPARE(d.net(), once);
        // The same date again is refused before anything is written.
        QCOMPARE(refusalOf(d.db(), d.request(d.next)), QStringLiteral("Option MTM already Posted in this Date! (by OP1 on 16-06-2025 at 10:30:00)|"));
        // Delete Only takes the date's lines away, reversals with them; posting
        // again reverses the earlier posting once more, and once only.
        QCOMPARE(PostOptionMtm(d.db(), d.request(d.next, true)).message, QStringLiteral("Option MTM Posting Cancelled"));
        QCOMPARE(d.net(), (QStringList{QStringLiteral("A001 1350.00"), QStringLiteral("C003 50.00"), QStringLiteral("OPTMTM -1400.00")}));
        PostOptionMtm(d.db(), d.request(d.next));
        QCOMPARE(d.net(), once);
        // An earlier date asked to be reversed again (the latest earlier
        // posting that a later run had already answered) was reversed twice.
        d.optionPrice(d.expiry, "83.25", "CE", "0.25");
        d.optionPrice(d.expiry, "83", "PE", "0.01");
        // The proposed reversal date is the 25th, the latest posting before the expiry. The test
        // then puts the 24th in its place, whose lines the run of the 25th has already reversed.
        OptionMtmRequest third = d.request(d.expiry);
        QCOMPARE(third.reversalDate, d.next);
        third.reversalDate = d.day;
        PostOptionMtm(d.db(), third);
        // Counts the reversal lines that occur more than once for the same account, bill number
        // and date. A result of 0 means no line of the 24th was reversed a second time.
        QCOMPARE(d.t->scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT PARTY_CD, BILLNO, TR_DATE FROM {PARTYTRN} "
                                            "WHERE NARR LIKE '%(Rev%)' GROUP BY PARTY_CD, BILLNO, TR_DATE HAVING COUNT(*) > 1) x")).toInt(),
                 0);
        // With the date it proposes, each day's posting replaces the one before.
        PostOptionMtm(d.db(), d.request(d.expiry, true));
        // The request is built again after the cancel and so carries the proposed date, the 25th.
        // The net falls to the expiry's own values: 3000 x 0.25 = 750, 1000 x 0.01 = 10, and -760
        // on the control account.
        PostOptionMtm(d.db(), d.request(d.expiry));
        QCOMPARE(d.net(), (QStringList{QStringLiteral("A001 750.00"), QStringLiteral("C003 10.00"), QStringLiteral("OPTMTM -760.00")}));
    }

    // A posting that stands was refused naming nobody: the refusal names
    // who posted it and when.
    void aPostingThatStandsIsRefusedNamingWhoPostedItAndWhen_data()
    {
        QTest::addColumn<int>("postedDay");
        QTest::addColumn<QString>("refusal");
        // The column holds days after the 24th. With 0 the same date already stands; with 1 it is
        // the 25th, and the refusal then also names the date box, Text1.
        QTest::newRow("the same date") << 0 << "Option MTM already Posted in this Date! (by ANITA on 16-06-2025 at 11:25:49)|";
        QTest::newRow("a later date") << 1
                                      << "Option MTM is already Posted on a later Date! Cancel that posting first "
                                         "(by ANITA on 16-06-2025 at 11:25:49)|Text1";
    }
    void aPostingThatStandsIsRefusedNamingWhoPostedItAndWhen()
    {
        QFETCH(int, postedDay);
        QFETCH(QString, refusal);
        MtmDay d;
        {
            // The clock is fixed only inside this block. The check runs after it has been
            // released, so the time in the refusal has to come from what the posting stored.
            const db::ScopedClock at(QDateTime(QDate(2025, 6, 16), QTime(11, 25, 49)));
            OptionMtmRequest anita = d.request(d.day.addDays(postedDay));
            anita.user = QStringLiteral("ANITA");
            PostOptionMtm(d.db(), anita);
        }
        OptionMtmRequest bela = d.request(d.day);
        bela.user = QStringLiteral("BELA");
        QCOMPARE(refusalOf(d.db(), bela), refusal);
    }

    void aFailureAtAnyStatementLeavesTheLedgerAsItWas()
    {
        MtmDay d;
        PostOptionMtm(d.db(), d.request(d.day));
        // The request is built once, before the loop. Each failed attempt must leave the ledger as
        // it was, so its reversal date, the 24th, holds for all attempts.
        const OptionMtmRequest r = d.request(d.next);
        const QStringList before = d.lines();
        int failures = 0;
        // Makes the first statement fail, then the second, and so on, until n lies beyond the last
        // statement and the posting goes through. That way each statement of the run gets its turn
        // without the test knowing how many there are.
        for (int n = 1;; ++n) {
            d.db().failStatement(n);
            try {
                PostOptionMtm(d.db(), r);
                // The failure is switched off here as well, because break skips the reset below
                // and the net() after the loop needs working statements.
                d.db().failStatement(0);
                break;
            } catch (const OptionMtmFailure &e) {
                ++failures;
                QVERIFY2(e.text().contains(QLatin1String(" at Line No:")), qPrintable(e.text()));
                QCOMPARE(e.title(), QStringLiteral("Error"));
            } catch (const db::DbError &) {
                ++failures;   // a check before the transaction
            }
            // Switched off before the ledger is read, or the test's own query could be the
            // statement that fails.
            d.db().failStatement(0);
            QCOMPARE(d.lines(), before);
            QCOMPARE(db::Database::openTransactions(), 0);
        }
        // Shows that the loop met failures well into the run. Without it a posting that passed at
        // once would end the loop with nothing tested.
        QVERIFY(failures > 5);
        QCOMPARE(d.net(), (QStringList{QStringLiteral("A001 900.00"), QStringLiteral("C003 20.00"), QStringLiteral("OPTMTM -920.00")}));
    }

    void checks_data()
    {
        QTest::addColumn<QStringList>("setup");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<bool>("riskParameters");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("no control account") << QStringList{QStringLiteral("UPDATE {CUPARA} SET OPTMTMCONTROLAC = NULL")}
                                            << QDate(2025, 6, 24) << false << QStringLiteral("Control A/c is missing|Text2");
        QTest::newRow("a control account that is no account")
            << QStringList{QStringLiteral("UPDATE {CUPARA} SET OPTMTMCONTROLAC = 'NOSUCH'")} << QDate(2025, 6, 24) << false
            << QStringLiteral("Invalid Code|Text2");
        // The fixture day's prices start on the 24th, so the 23rd is taken for a non-working day.
        // An invalid date gets the same refusal in the next row.
        QTest::newRow("a day without trades or prices") << QStringList{} << QDate(2025, 6, 23) << false
                                                        << QStringLiteral("Posting Not Allowed on Non-Working Day!|Text1");
        QTest::newRow("no date") << QStringList{} << QDate() << false << QStringLiteral("Posting Not Allowed on Non-Working Day!|Text1");
        QTest::newRow("no option prices of the day")
            << QStringList{QStringLiteral("DELETE FROM {CUDAILYPRICE} WHERE WDATE = '2025-06-24'")} << QDate(2025, 6, 24) << false
            << QStringLiteral("Closing File Not Imported For Option Trades!|");
        QTest::newRow("the risk parameters need no closing file")
            << QStringList{QStringLiteral("DELETE FROM {CUDAILYPRICE} WHERE WDATE = '2025-06-24'")} << QDate(2025, 6, 24) << true
            << QString();
        QTest::newRow("a locked date was posted") << QStringList{QStringLiteral("UPDATE {CUPARA} SET DATABLOCKDATE = '2025-06-24'")}
                                                  << QDate(2025, 6, 24) << false
                                                  << QStringLiteral("Data is Locked for this date! Contact ADMIN to Release Lock |Text1");
        // The financial year is made to end on 20 June, four days before the posting date, which
        // puts that date outside it.
        QTest::newRow("a date outside the financial year was posted")
            << QStringList{QStringLiteral("UPDATE {CUPARA} SET FINYRTO = '2025-06-20'")} << QDate(2025, 6, 24) << false
            << QStringLiteral("Posting Date should be in Financial Year!|Text1");
    }
    void checks()
    {
        QFETCH(QStringList, setup);
        QFETCH(QDate, date);
        QFETCH(bool, riskParameters);
        QFETCH(QString, refusal);
        MtmDay d;
        for (const QString &sql : setup)
            d.t->exec(sql);
        // Built after the set-up statements, so that the request picks up the control account they
        // changed or removed.
        OptionMtmRequest r = d.request(date);
        r.prices = riskParameters ? OptionMtmPrices::RiskParameters : OptionMtmPrices::ClosingFile;
        QCOMPARE(refusalOf(d.db(), r), refusal);
    }

    // The risk parameters were joined whatever their date and exchange: a
    // contract with rows of several days was counted once for each.
    void riskParametersOfTheDayAndExchangeOnly()
    {
        MtmDay d;
        // Adds a trade in an index option, with a negative quantity for a sale. Its exchange is
        // left NULL, and these trades still count in the values asked for NSE.
        auto trade = [&](const char *client, const char *qty, const char *strike, const char *type) {
            d.t->exec(QStringLiteral("INSERT INTO {FOTRNMAST} (CLIENTCODE, SYMBOL, INSTRUMENT_TYPE, OPTIONTYPE, EXPIRYDATE, STRIKEPRICE, "
                                     "TRADE_DATE, TRADESTATUS, TRN_QTY, EXCHANGE) VALUES (?, 'NIFTY', 'OPTIDX', ?, ?, ?, ?, '11', ?, NULL)"),
                      {QString::fromLatin1(client), QString::fromLatin1(type), d.expiry, test::money(strike), d.day, test::money(qty)});
        };
        // Adds a risk parameter row. The contract's side is written as C or P here, where the
        // trades say CE or PE, so matching the two takes more than comparing the columns.
        auto param = [&](const QDate &date, const char *exchange, const char *strike, const char *flag, const char *price) {
            d.t->exec(QStringLiteral("INSERT INTO {REPCAT$_PARAM_FILE} (PARAMDATE, EXCHANGE, SYMBOL, INDEXTYPE, CALLPUTFLAG, EXPDATE, "
                                     "STRIKEPRICE, PRICE) VALUES (?, ?, 'NIFTY', 'OPT', ?, ?, ?, ?)"),
                      {date, QString::fromLatin1(exchange), QString::fromLatin1(flag), d.expiry, test::money(strike), test::money(price)});
        };
        trade("A001", "-50", "22000", "CE");
        trade("A001", "-25", "22100", "CE");   // same price as the 22000 call: nets with it
        trade("B002", "-10", "21000", "PE");
        trade("B002", "10", "21100", "PE");    // another price: no offset
        trade("CNSE", "-10", "22000", "CE");   // the exchange's own account
        param(d.day, "NSE", "22000", "C", "12");
        param(d.day, "NSE", "22100", "C", "12");
        param(d.day, "NSE", "21000", "P", "4.5");
        param(d.day, "NSE", "21100", "P", "6");
        param(d.next, "NSE", "22000", "C", "40");   // another day
        param(d.day, "BSE", "22000", "C", "40");    // another exchange
        QList<QString> got;
        // A001 is short 50 and 25 at the same price: 75 x 12 = 900. B002 is short 10 at 4.5, which
        // makes 45, and its long 10 at 6 takes nothing off. The prices of 40 would show up at once
        // if the date or the exchange were not matched.
        for (const OptionMtmValue &v : OptionMtmValues(d.db(), QStringLiteral("NSE"), d.day, OptionMtmPrices::RiskParameters))
            got << v.client + QLatin1Char(' ') + v.value.toString();
        QCOMPARE(got, (QList<QString>{QStringLiteral("A001 900"), QStringLiteral("B002 45")}));
    }
};

KOVRA_TEST(OptionMtmTest)

} // namespace optionmtmtest

#include "OptionMtmTest.moc"
