/*
 * Tests the STT calculation and the STT posting against a test database, through their functions
 * and through their two forms. A calculation turns the day's sell trades in COTRNMAST into
 * contract, client and day-total records in STTFILECO; a posting turns the client records into
 * PARTYTRN lines under bill number FSTT. Those lines in turn block a new calculation of the same
 * exchange and day. Posting takes two steps, planSttPosting and then postStt, and a plan is
 * refused once the day has changed under it. The tests compare texts of the tables before and
 * after, so a stray change shows as well as a wrong sum.
 */
#include "../taxes/ChargesFixture.h"
#include "TestMain.h"

#include "brokerage/SttCalculation.h"
#include "brokerage/SttPosting.h"
#include "brokerage/forms/STT_Post.h"
#include "brokerage/forms/STTCAL.h"
#include "common/Session.h"
#include "core/Messages.h"
#include "core/Refusal.h"
#include "db/Clock.h"
#include "ui/FormRegistry.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QRegularExpression>
#include <QTest>

using namespace kovra;
using namespace kovra::brokerage;
using test::D;

namespace sttrunstest {

// A Monday, so the day after it is a working day and can serve as the ledger date in posting().
// The expected texts below spell this date out and have to change along with it.
const QDate kDay(2025, 6, 16);

// Four parties, each there for one case: C1 is charged, C2 is paid because of its BROKERAGEMETHOD,
// BRK serves as a broker code and BANK1 as the balancing account. BRK is set up like any client
// and counts as the broker only when a request names it.
struct Company : test::ChargesCompany {
    Company()
    {
        t->exec(QStringLiteral("INSERT INTO {USERFILE} (USERID) VALUES ('ADMIN')"));
        client(QStringLiteral("C1"));
        client(QStringLiteral("C2"), {QStringLiteral("BROKERAGEMETHOD=Pay")});
        client(QStringLiteral("BRK"));
        client(QStringLiteral("BANK1"));
        para(QStringLiteral("COMCLGBANK"), QStringLiteral("BANK1"));
    }
    // Writes a client record straight into STTFILECO, so that posting can be tested without a
    // calculation. The sign decides the ledger side: 125.50 becomes a debit and -40 a credit of
    // 40. A null client makes the blank-code record that posting refuses.
    void sttRecord(const QString &client, const char *stt, const QString &exchange = QStringLiteral("NSE"))
    {
        t->exec(QStringLiteral("INSERT INTO {STTFILECO} (EXCHANGE, RECORDTYPE, STTDATE, CLIENTCODE, TOTALSTT) VALUES (?, '20', ?, ?, ?)"),
                {exchange, kDay, client, test::dec(stt)});
    }
    // Every ledger line, in a fixed order.
    QStringList ledger()
    {
        QStringList out;
        // CONTROLNO settles the order of otherwise equal lines but is left out of the text, so a
        // repost under a new number gives the same list as the posting it replaced.
        db::Query q = t->query(QStringLiteral("SELECT EXCHANGE, BILLNO, PARTY_CD, WDATE, DEBIT, CREDIT, NARR FROM {PARTYTRN} "
                                              "ORDER BY EXCHANGE, BILLNO, PARTY_CD, CONTROLNO"));
        while (q.next())
            out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7").arg(q.text(0), q.text(1), q.text(2), q.date(3).toString(Qt::ISODate),
                                                             q.decimal(4).toString(), q.decimal(5).toString(), q.text(6));
        return out;
    }
    // As this is a set, a size of 1 means that the lines of the NSE posting share one control
    // number, and two sets that differ tell a repost from the posting before it.
    QSet<qint64> controlNumbers()
    {
        QSet<qint64> out;
        db::Query q = t->query(QStringLiteral("SELECT CONTROLNO FROM {PARTYTRN} WHERE BILLNO = 'FSTT' AND EXCHANGE = 'NSE'"));
        while (q.next())
            out.insert(q.integer(0));
        return out;
    }
    // The values go in by position, and exchange, narration, bank and user are all strings, so two
    // of them swapped would still compile. The ledger date is the day after the trade date, while
    // the narration names the trade date itself.
    SttPostRequest posting(const QString &bank = QStringLiteral("BANK1")) const
    {
        return {QStringLiteral("NSE"), kDay, kDay.addDays(1), sttNarration(kDay), bank, QStringLiteral("ADMIN")};
    }
    // A negative quantity is a sell, the side that is charged. Without refPrice the value is
    // quantity times price, 10000 x 100 = 1,000,000; with one it is multiplied in as well, 5 x 100
    // x 10 = 5000.
    void trade(const QString &client, const char *qty, const char *price, const char *refPrice = nullptr,
               const QDate &date = kDay, const QString &exchange = QStringLiteral("NSE"))
    {
        t->exec(QStringLiteral("INSERT INTO {COTRNMAST} (TRADE_DATE, CLIENTCODE, EXCHANGE, INSTRUMENT_TYPE, SYMBOL, "
                               "EXPIRYDATE, OPTIONTYPE, TRN_QTY, TRADEPRICE, REF_PRICE, TRADESTATUS) "
                               "VALUES (?, ?, ?, 'FUTCOM', 'GOLD', ?, 'FX', ?, ?, ?, '11')"),
                {date, client, exchange, QDate(2025, 7, 29), test::dec(qty), test::dec(price), test::dec(refPrice)});
    }
    // Makes kDay count as posted with a single line: bill number FSTT on the exchange is enough
    // for the calculation to refuse. The line names no operator, so that refusal has no "Posted
    // by" part.
    void fsttLine(const QString &exchange)
    {
        t->exec(QStringLiteral("INSERT INTO {PARTYTRN} (PARTY_CD, WDATE, TR_DATE, BILLNO, EXCHANGE, DEBIT, CREDIT) "
                               "VALUES ('C1', ?, ?, 'FSTT', ?, 1, 0)"),
                {kDay, kDay, exchange});
    }
    // Every STT record, in a fixed order.
    QStringList records()
    {
        QStringList out;
        // Sorting the types downwards puts contracts (30) before clients (20) and the day total
        // (10) last. The day total has no client code and prints as '-'.
        db::Query q = t->query(QStringLiteral("SELECT STTDATE, RECORDTYPE, COALESCE(CLIENTCODE, '-'), SELL_QTY, SELL_VALUE, TOTALSTT "
                                              "FROM {STTFILECO} ORDER BY STTDATE, RECORDTYPE DESC, CLIENTCODE"));
        while (q.next())
            out << QStringLiteral("%1 %2 %3 %4 %5 %6").arg(q.date(0).toString(Qt::ISODate), q.text(1), q.text(2),
                                                          q.decimal(3).toString(), q.decimal(4).toString(), q.decimal(5).toString());
        return out;
    }
    SttCalcRequest request(const QString &broker1 = QString()) const
    {
        return {QStringLiteral("NSE"), kDay, D(SttPercentText), broker1, QString(), QStringLiteral("ADMIN")};
    }
};

} // namespace sttrunstest

using namespace sttrunstest;

class SttRunsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The calculation runs twice over the same trades. The second run must replace the records of
    // the first and not add to them, so both lists are equal.
    void calculationReplacesTheDaysRecords()
    {
        Company c;
        c.trade(QStringLiteral("C1"), "-5", "100", "10");      // 5 x 1000 = 5000 at 0.017 % = 0.85
        c.trade(QStringLiteral("C1"), "-10000", "100");         // no reference price: 1,000,000 -> 170
        c.trade(QStringLiteral("C2"), "-10000", "100");         // "Pay": -170
        c.trade(QStringLiteral("BRK"), "-10000", "100");        // the broker code bears none
        c.trade(QStringLiteral("C1"), "-10000", "100", nullptr, kDay.addDays(1)); // another day
        // An earlier calculation of the day, and one of the next day, which stays.
        c.t->exec(QStringLiteral("INSERT INTO {STTFILECO} (EXCHANGE, RECORDTYPE, STTDATE, CLIENTCODE, TOTALSTT) VALUES "
                                 "('NSE', '20', ?, 'OLD', 9), ('NSE', '20', ?, 'NEXT', 4)"),
                  {kDay, kDay.addDays(1)});
        c.fsttLine(QStringLiteral("BSE")); // another exchange's posting does not block this one

        // C1's two sells fall into one contract record and C2 has the other; the sell of BRK is
        // dropped because the request names it as broker. The one record replaced is OLD's, since
        // NEXT belongs to the following day.
        const SttCalcCount n = calculateStt(c.db(), c.request(QStringLiteral("BRK")));
        QCOMPARE(n.contracts, 2);
        QCOMPARE(n.clients, 2);
        QCOMPARE(n.replaced, 1);
        QCOMPARE(n.dayTotal, D("1"));   // 170.85 -> 171 whole, less 170
        const QStringList once = c.records();
        // The contract record keeps the fraction, 0.85 + 170 = 170.85, while the client record is
        // rounded to 171. C1's sell value is 5000 + 1,000,000 = 1,005,000. The day total adds up
        // the client records, 171 - 170 = 1.
        QCOMPARE(once, (QStringList{"2025-06-16 30 C1 10005 1005000 170.85", "2025-06-16 30 C2 10000 1000000 -170",
                                    "2025-06-16 20 C1 0 0 171", "2025-06-16 20 C2 0 0 -170", "2025-06-16 10 - 0 0 1",
                                    "2025-06-17 20 NEXT 0 0 4"}));
        QCOMPARE(sttCalculatedText(c.request(), n),
                 QStringLiteral("STT Calculated Successfully for :16-Jun-2025\n2 contract records of 2 clients, day total 1.00."));
        calculateStt(c.db(), c.request(QStringLiteral("BRK")));
        QCOMPARE(c.records(), once);

        // A day without a qualifying sell leaves no records and says so.
        const SttCalcRequest empty{QStringLiteral("NSE"), kDay.addDays(2), D(SttPercentText), QString(), QString(), QStringLiteral("ADMIN")};
        const SttCalcCount none = calculateStt(c.db(), empty);
        QCOMPARE(none.contracts, 0);
        QVERIFY(sttCalculatedText(empty, none).startsWith(QStringLiteral("STT Calculated Successfully for :18-Jun-2025\nNo sell")));
        // Type 10 is left out of the count: the empty day may have a day total, but no contract or
        // client record.
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {STTFILECO} WHERE STTDATE = ? AND RECORDTYPE <> '10'"),
                             {kDay.addDays(2)}).toInt(), 0);
    }

    void refusalsChangeNothing_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("broker");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("box");
        QTest::newRow("locked date") << "lock" << "" << "Data is Locked for this date! Contact ADMIN to Release Lock " << "Text4";
        QTest::newRow("posted date") << "post" << "" << "STT Posted for this Date!,Changes Not Allowed" << "Text4";
        // the refusal named nobody
        QTest::newRow("posted date, by whom") << "posted" << ""
                                              << "STT Posted for this Date!,Changes Not Allowed\nPosted by OP7 on 16-06-2025 at 10:30:00."
                                              << "Text4";
        QTest::newRow("broker code no party") << "" << "NOSUCH" << "Invalid Client Code!" << "Text1";
    }
    void refusalsChangeNothing()
    {
        QFETCH(QString, setup);
        QFETCH(QString, broker);
        QFETCH(QString, message);
        QFETCH(QString, box);
        Company c;
        c.trade(QStringLiteral("C1"), "-10000", "100");
        calculateStt(c.db(), c.request());
        // Added after the first calculation on purpose: a run that was not refused would store
        // records for C2, so an unchanged list proves that nothing was written.
        c.trade(QStringLiteral("C2"), "-10000", "100");
        // The lock date, 30 June, lies after the trade day and so covers it.
        if (setup == QLatin1String("lock"))
            c.para(QStringLiteral("DATABLOCKDATE"), QDate(2025, 6, 30));
        else if (setup == QLatin1String("post"))
            c.fsttLine(QStringLiteral("NSE"));
        else if (setup == QLatin1String("posted")) {
            // With the clock fixed for this block the refusal can be compared down to the second.
            // OP7's posting goes through plan and post, because a line from fsttLine carries no
            // operator to name.
            const db::ScopedClock clock(QDateTime(QDate(2025, 6, 16), QTime(10, 30)));
            SttPostRequest posting = c.posting();
            posting.user = QStringLiteral("OP7");
            postStt(c.db(), planSttPosting(c.db(), posting));
        }
        const QStringList before = c.records();
        try {
            calculateStt(c.db(), c.request(broker));
            QFAIL("not refused");
        } catch (const Refusal &r) {
            QCOMPARE(r.text(), message);
            QCOMPARE(r.field(), box);
        }
        QCOMPARE(c.records(), before);
    }

    // Fails the first statement of a calculation, then the second and so on, until a run gets
    // through. After each failure the earlier records must still be there in full, so removing the
    // old ones and writing the new ones have to stand or fall together.
    void aFailureAnywhereKeepsTheEarlierRecords()
    {
        Company c;
        c.trade(QStringLiteral("C1"), "-10000", "100");
        calculateStt(c.db(), c.request());
        c.trade(QStringLiteral("C2"), "-10000", "100");
        const QStringList before = c.records();
        int failures = 0;
        for (int n = 1;; ++n) {
            c.db().failStatement(n);
            try {
                calculateStt(c.db(), c.request());
                // This run ended without reaching its n-th statement, so the injection is switched
                // off before the closing checks read the table.
                c.db().failStatement(0);
                break;
            } catch (const db::DbError &e) {
                QCOMPARE(e.kind(), db::DbError::Kind::Injected);
                ++failures;
                QVERIFY2(c.records() == before, qPrintable(QStringLiteral("changed by a failure at statement %1").arg(n)));
            }
            QVERIFY(n < 200);
        }
        // Without this the test could pass while proving nothing: if no failure took hold, the
        // first run would succeed and the count would stay at 0. The next check makes sure that
        // the last run did store C2's trade.
        QVERIFY(failures > 3);
        QVERIFY(c.records() != before);
    }

    // A posting whose question ("STT already Posted!,Do you Want to RePost?")
    // another operator's posting of the day overtook posts nothing and names
    // them (the second replaced the first's posting in silence).
    void aPostingOvertakenSinceItsQuestionNamesTheOtherOperator()
    {
        Company c;
        const db::ScopedClock clock(QDateTime(QDate(2025, 6, 16), QTime(11, 25, 49)));
        c.sttRecord(QStringLiteral("C1"), "125.50");
        // This plan holds the day as it was when the question was asked. ANITA then plans and
        // posts, and postStt has to notice that the day moved on in between. Were this plan made
        // after her posting, it would be an ordinary repost and go through.
        const SttPostPlan mine = planSttPosting(c.db(), c.posting());
        SttPostRequest theirs = c.posting();
        theirs.user = QStringLiteral("ANITA");
        postStt(c.db(), planSttPosting(c.db(), theirs));
        const QStringList posted = c.ledger();
        try {
            postStt(c.db(), mine);
            QFAIL("not refused");
        } catch (const Refusal &e) {
            QCOMPARE(e.text(), QStringLiteral("NSE 16-06-2025 was calculated or posted for STT by ANITA on 16-06-2025 at 11:25:49 since the "
                                              "question: nothing was posted. Look at the day's STT posting first; post again only to replace it."));
        }
        QCOMPARE(c.ledger(), posted);
    }

    void postingDebitsChargedClientsAndBalancesOnTheBank()
    {
        Company c;
        // C1's debit of 125.50 less C2's credit of 40 leaves 85.50, which the bank takes on the
        // credit side, so both sides of the posting come to 125.50. With no line for BRK's 0 that
        // makes two clients and three lines.
        c.sttRecord(QStringLiteral("C1"), "125.50");
        c.sttRecord(QStringLiteral("C2"), "-40");
        c.sttRecord(QStringLiteral("BRK"), "0");               // no line
        c.sttRecord(QStringLiteral("C1"), "7", QStringLiteral("BSE")); // another exchange's record
        // Two lines that posting and cancelling must leave alone: one shares the bill number but
        // not the exchange, the other the exchange but not the bill number.
        c.t->exec(QStringLiteral("INSERT INTO {PARTYTRN} (PARTY_CD, WDATE, TR_DATE, BILLNO, EXCHANGE, DEBIT, CREDIT, NARR) VALUES "
                                 "('C1', ?, ?, 'FSTT', 'BSE', 3, 0, 'other exchange'), ('C1', ?, ?, 'B1', 'NSE', 5, 0, 'a bill')"),
                  {kDay, kDay, kDay, kDay});
        const SttPostCount n = postStt(c.db(), planSttPosting(c.db(), c.posting()));
        QCOMPARE(n.clients, 2);
        QCOMPARE(n.lines, 3);
        QCOMPARE(n.net, D("85.5"));
        const QStringList posted{"BSE FSTT C1 2025-06-16 3 0 other exchange", "NSE B1 C1 2025-06-16 5 0 a bill",
                                 "NSE FSTT BANK1 2025-06-17 0 85.5 Security Transaction Tax(F&O)-16-06-2025",
                                 "NSE FSTT C1 2025-06-17 125.5 0 Security Transaction Tax(F&O)-16-06-2025",
                                 "NSE FSTT C2 2025-06-17 0 40 Security Transaction Tax(F&O)-16-06-2025"};
        QCOMPARE(c.ledger(), posted);
        const QSet<qint64> first = c.controlNumbers();
        QCOMPARE(first.size(), 1);
        QVERIFY(sttPosted(c.db(), kDay, QStringLiteral("NSE")));

        // A repost replaces the lines under a new control number.
        const SttPostCount again = postStt(c.db(), planSttPosting(c.db(), c.posting()));
        QCOMPARE(again.removed, 3);
        // whose the replaced lines were, and when
        QVERIFY2(again.removedBy.contains(QRegularExpression(QStringLiteral("^\\S+ on \\d\\d-\\d\\d-\\d{4} at \\d\\d:\\d\\d:\\d\\d$"))),
                 qPrintable(again.removedBy));
        QCOMPARE(c.ledger(), posted);
        QCOMPARE(c.controlNumbers().size(), 1);
        QVERIFY(c.controlNumbers() != first);

        // Clients netting to nothing: no bank line of 0 and 0, and the day is left posted by its client lines.
        c.t->exec(QStringLiteral("UPDATE {STTFILECO} SET TOTALSTT = 40 WHERE CLIENTCODE = 'C1' AND EXCHANGE = 'NSE'"));
        // C1 at 40 against C2 at -40 nets to 0, so the two client lines are the whole posting.
        QCOMPARE(postStt(c.db(), planSttPosting(c.db(), c.posting())).lines, 2);
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {PARTYTRN} WHERE PARTY_CD = 'BANK1'")).toInt(), 0);

        // "Delete Only" takes this exchange's posting away and nothing else.
        QCOMPARE(cancelStt(c.db(), c.posting()), 2);
        QCOMPARE(c.ledger(), posted.mid(0, 2));
        QCOMPARE(cancelStt(c.db(), c.posting()), 0);
    }

    void postingDateIsTheWorkingDayAfterTheMtmDays()
    {
        Company c;
        c.para(QStringLiteral("MTMDAYS"), 1);
        // The day after Friday 13 June 2025 is a Saturday, so the expected date moves on to Monday
        // the 16th. With MTMDAYS at 0 the Friday itself stays.
        QCOMPARE(sttPostingDate(c.db(), QDate(2025, 6, 13), QStringLiteral("NSE")), QDate(2025, 6, 16)); // Friday -> Monday
        c.para(QStringLiteral("MTMDAYS"), 0);
        QCOMPARE(sttPostingDate(c.db(), QDate(2025, 6, 13), QStringLiteral("NSE")), QDate(2025, 6, 13));
    }

    void postingRefusalsChangeNothing_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("bank");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("box");
        QTest::newRow("locked date") << "lock" << "BANK1" << "Data is Locked for this date! Contact ADMIN to Release Lock " << "Text4";
        QTest::newRow("blank client code kept the earlier posting") << "blank" << "BANK1"
                                                                   << "Blank Client Codes Exist in STT Records!,Go to STT Edit to Change." << "Text4";
        QTest::newRow("no bank account") << "" << "" << "Enter the Bank A/c!" << "Text2";
        QTest::newRow("bank account no account") << "" << "NOBANK" << "Bank A/c NOBANK is no account!" << "Text2";
    }
    void postingRefusalsChangeNothing()
    {
        QFETCH(QString, setup);
        QFETCH(QString, bank);
        QFETCH(QString, message);
        QFETCH(QString, box);
        Company c;
        c.sttRecord(QStringLiteral("C1"), "125.50");
        // A posting is already in the ledger when the refused one is tried, so the comparison at
        // the end also catches old lines that were removed before the refusal.
        postStt(c.db(), planSttPosting(c.db(), c.posting()));
        if (setup == QLatin1String("lock"))
            c.para(QStringLiteral("DATABLOCKDATE"), QDate(2025, 6, 30));
        else if (setup == QLatin1String("blank"))
            c.sttRecord(QString(), "10");
        const QStringList before = c.ledger();
        try {
            postStt(c.db(), planSttPosting(c.db(), c.posting(bank)));
            QFAIL("not refused");
        } catch (const Refusal &r) {
            QCOMPARE(r.text(), message);
            QCOMPARE(r.field(), box);
        }
        QCOMPARE(c.ledger(), before);
    }

    void aFailureAnywhereInThePostingKeepsTheEarlierOne()
    {
        Company c;
        c.sttRecord(QStringLiteral("C1"), "125.50");
        postStt(c.db(), planSttPosting(c.db(), c.posting()));
        c.sttRecord(QStringLiteral("C2"), "-40");
        const QStringList before = c.ledger();
        for (int n = 1;; ++n) {
            c.db().failStatement(n);
            try {
                // Plan and posting are made anew in each round, so the injected failure can fall
                // in either of them.
                postStt(c.db(), planSttPosting(c.db(), c.posting()));
                c.db().failStatement(0);
                break;
            } catch (const db::DbError &e) {
                QCOMPARE(e.kind(), db::DbError::Kind::Injected);
                QVERIFY2(c.ledger() == before, qPrintable(QStringLiteral("changed by a failure at statement %1").arg(n)));
            }
            QVERIFY(n < 200);
        }
        // The lines are those of C1, C2 and the bank: the run that got through took in the record
        // added after the first posting.
        QCOMPARE(c.ledger().size(), 3);
    }

    void postingFormOpensFromItsMenuItem()
    {
        Company c;
        c.para(QStringLiteral("MTMDAYS"), 1);
        c.sttRecord(QStringLiteral("C1"), "125.50");
        Session session;
        session.con3 = c.t.openAnother();
        session.LoginUser = QStringLiteral("ADMIN");
        session.exchanges = {QStringLiteral("NSE")};
        session.exchange = QStringLiteral("NSE");
        // The form fills its dates from the clock. On Friday the 13th, with MTMDAYS at 1, it opens
        // with the 16th as posting date and the 13th in the narration.
        db::Clock::setFixed(QDateTime(QDate(2025, 6, 13), QTime(10, 0)));
        ScopedRecorder rec;
        const ui::FormFactory make = ui::formFor(QStringLiteral("m_sttpost"));
        QVERIFY(make);
        std::unique_ptr<QWidget> w(make(session, nullptr));
        auto *form = qobject_cast<STT_Post *>(w.get());
        QVERIFY(form);
        QCOMPARE(form->windowTitle(), QStringLiteral("CTT Posting"));
        auto &k = form->kit();
        QCOMPARE(k.text(QStringLiteral("Text5")), QStringLiteral("16-06-2025"));
        QCOMPARE(k.text(QStringLiteral("Text1")), QStringLiteral("Security Transaction Tax(F&O)-13-06-2025"));
        QCOMPARE(k.text(QStringLiteral("Text2")), QStringLiteral("BANK1"));
        QCOMPARE(k.text(QStringLiteral("Text3")), QStringLiteral("Client BANK1"));
        // The trade date of the records.
        k.setText(QStringLiteral("Text4"), QStringLiteral("16-06-2025"));
        // The posting date is worked out again when the date box is left. The window is never
        // shown and has no real focus to lose, so the event is sent by hand; the 16th then gives
        // the 17th.
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(k.control(QStringLiteral("Text4")), &out);
        QCOMPARE(k.text(QStringLiteral("Text5")), QStringLiteral("17-06-2025"));
        auto *proceed = form->findChild<QPushButton *>(QStringLiteral("Command1"));
        proceed->click();
        QCOMPARE(rec.last(), QStringLiteral("STT Posted Successfully\n1 client, 2 ledger lines."));
        const QStringList posted = c.ledger();

        // A repost asks first; No keeps the posting as it is.
        rec.clear();
        // The recorder answers the question with No. A single box shown means that no success
        // message followed it.
        rec.answers = {false};
        proceed->click();
        QCOMPARE(rec.shown.size(), 1);
        QVERIFY(rec.shown[0].question);
        QCOMPARE(c.ledger(), posted);

        // With Check1 set, the same button cancels the day's posting instead of making one.
        k.setChecked(QStringLiteral("Check1"), true);
        proceed->click();
        QCOMPARE(rec.last(), QStringLiteral("STT Posting for 16-06-2025 Cancelled Successfully\n2 ledger lines removed."));
        QVERIFY(c.ledger().isEmpty());
        // No message may come up inside a transaction, which would otherwise stay open for as long
        // as the operator leaves the box unanswered.
        QVERIFY(rec.shownInsideTransaction().isEmpty());
    }

    void formOpensFromItsMenuItemAndCalculates()
    {
        Company c;
        c.trade(QStringLiteral("C1"), "-10000", "100");
        c.trade(QStringLiteral("BRK"), "-10000", "100");
        Session session;
        session.con3 = c.t.openAnother();
        session.LoginUser = QStringLiteral("ADMIN");
        session.exchanges = {QStringLiteral("NSE")};
        session.exchange = QStringLiteral("NSE");
        db::Clock::setFixed(QDateTime(kDay, QTime(10, 0)));
        ScopedRecorder rec;
        const ui::FormFactory make = ui::formFor(QStringLiteral("m_sttcal"));
        QVERIFY(make);
        std::unique_ptr<QWidget> w(make(session, nullptr));
        auto *form = qobject_cast<STTCAL *>(w.get());
        QVERIFY(form);
        QCOMPARE(form->windowTitle(), QStringLiteral("STT Calculation"));
        auto *rate = form->findChild<QLineEdit *>(QStringLiteral("Text3"));
        QCOMPARE(rate->text(), QStringLiteral("0.0170"));
        QVERIFY(rate->isReadOnly());
        QCOMPARE(form->kit().text(QStringLiteral("Text4")), QStringLiteral("16-06-2025"));

        // A broker code is upper-cased and looked up when its box is left.
        auto *broker = form->findChild<QLineEdit *>(QStringLiteral("Text1"));
        QTest::keyClicks(broker, QStringLiteral("nosuch"));
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(broker, &out);
        // QTRY_COMPARE lets the event loop run while it waits, so a message put off until after
        // the focus event is still caught.
        QTRY_COMPARE(rec.last(), QStringLiteral("Invalid Client Code!"));
        QCOMPARE(broker->text(), QStringLiteral("NOSUCH"));
        broker->setText(QStringLiteral("BRK"));

        rec.clear();
        form->findChild<QPushButton *>(QStringLiteral("Command1"))->click();
        QCOMPARE(rec.shown.size(), 1);
        QCOMPARE(rec.shown[0].title, QStringLiteral("Message"));
        QVERIFY2(rec.last().startsWith(QStringLiteral("STT Calculated Successfully for :16-Jun-2025")), qPrintable(rec.last()));
        // BRK sold as much as C1, but the form passes it on as the broker code, so a single
        // contract record remains.
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {STTFILECO} WHERE RECORDTYPE = '30'")).toInt(), 1);
        QVERIFY(rec.shownInsideTransaction().isEmpty());

        // A posted day is refused through the form.
        c.fsttLine(QStringLiteral("NSE"));
        rec.clear();
        form->findChild<QPushButton *>(QStringLiteral("Command1"))->click();
        QCOMPARE(rec.last(), QStringLiteral("STT Posted for this Date!,Changes Not Allowed"));
    }
};

KOVRA_TEST(SttRunsTest)

#include "SttRunsTest.moc"
