/*
 * Checks the daily STT calculation, first through its function and then through its form. Trades
 * go into the trade table, the calculation writes records of three types (30 per client contract,
 * 20 per client, 10 for the day) and the tests compare the complete record list before and after.
 * A calculation replaces the records of its own day, and a refusal or a database error must leave
 * the earlier ones as they were. The form test takes the same path by way of the menu item, the
 * boxes and the button, with its messages caught by a recorder.
 */
#include "../taxes/ChargesFixture.h"
#include "TestMain.h"

#include "brokerage/SttCalculation.h"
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
#include <QTest>

using namespace kovra;
using namespace kovra::brokerage;
using test::D;

namespace sttcalculationtest {

// The expected texts below spell this date out in several formats, so a change here must be made
// there as well.
const QDate kDay(2025, 6, 16);

// One company with a charged client C1, a "Pay" client C2 and BRK, which the tests pass as the
// broker code.
struct Company : test::ChargesCompany {
    Company()
    {
        t->exec(QStringLiteral("INSERT INTO {USERFILE} (USERID) VALUES ('ADMIN')"));
        client(QStringLiteral("C1"));
        client(QStringLiteral("C2"), {QStringLiteral("BROKERAGEMETHOD=Pay")});
        client(QStringLiteral("BRK"));
    }
    // A negative quantity is a sale. The contract is the same in each call, so several sales of
    // one client on a day add up to a single contract record.
    void trade(const QString &client, const char *qty, const char *price, const char *refPrice = nullptr,
               const QDate &date = kDay, const QString &exchange = QStringLiteral("NSE"))
    {
        t->exec(QStringLiteral("INSERT INTO {COTRNMAST} (TRADE_DATE, CLIENTCODE, EXCHANGE, INSTRUMENT_TYPE, SYMBOL, "
                               "EXPIRYDATE, OPTIONTYPE, TRN_QTY, TRADEPRICE, REF_PRICE, TRADESTATUS) "
                               "VALUES (?, ?, ?, 'FUTCOM', 'GOLD', ?, 'FX', ?, ?, ?, '11')"),
                {date, client, exchange, QDate(2025, 7, 29), test::dec(qty), test::dec(price), test::dec(refPrice)});
    }
    // Enters a ledger line with the bill number FSTT, by which the calculation recognises that the
    // STT of this day and exchange is already posted.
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
        // The day total has no client code and shows as "-". The full ordering lets two lists be
        // compared as they are.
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

} // namespace sttcalculationtest

using namespace sttcalculationtest;

class SttCalculationTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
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

        // The broker code is passed here; without it BRK's sale would be charged like any other.
        const SttCalcCount n = calculateStt(c.db(), c.request(QStringLiteral("BRK")));
        // C1's two sales share one contract: 5 x 100 x 10 = 5000 plus 1,000,000 gives 1,005,000,
        // and 0.017 % of that is 170.85. With C2 this makes two contract records.
        QCOMPARE(n.contracts, 2);
        QCOMPARE(n.clients, 2);
        // Of the two records inserted beforehand only OLD belongs to the calculated day; NEXT must
        // still be in the list below.
        QCOMPARE(n.replaced, 1);
        QCOMPARE(n.dayTotal, D("1"));   // 170.85 -> 171 whole, less 170
        const QStringList once = c.records();
        QCOMPARE(once, (QStringList{"2025-06-16 30 C1 10005 1005000 170.85", "2025-06-16 30 C2 10000 1000000 -170",
                                    "2025-06-16 20 C1 0 0 171", "2025-06-16 20 C2 0 0 -170", "2025-06-16 10 - 0 0 1",
                                    "2025-06-17 20 NEXT 0 0 4"}));
        QCOMPARE(sttCalculatedText(c.request(), n),
                 QStringLiteral("STT Calculated Successfully for :16-Jun-2025\n2 contract records of 2 clients, day total 1.00."));
        // A second run over the same trades must give the same list, without doubled records.
        calculateStt(c.db(), c.request(QStringLiteral("BRK")));
        QCOMPARE(c.records(), once);

        // A day without a qualifying sell leaves no records and says so.
        const SttCalcRequest empty{QStringLiteral("NSE"), kDay.addDays(2), D(SttPercentText), QString(), QString(), QStringLiteral("ADMIN")};
        const SttCalcCount none = calculateStt(c.db(), empty);
        QCOMPARE(none.contracts, 0);
        QVERIFY(sttCalculatedText(empty, none).startsWith(QStringLiteral("STT Calculated Successfully for :18-Jun-2025\nNo sell")));
        // Type 10 is left out of this count, so the check covers contract and client records but
        // says nothing about a day total.
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {STTFILECO} WHERE STTDATE = ? AND RECORDTYPE <> '10'"),
                             {kDay.addDays(2)}).toInt(), 0);
    }

    void refusalsChangeNothing_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("broker");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("box");
        // The lock date set in the test is 30 June 2025, after the calculated day, so the day
        // counts as locked. The blank at the end of the message is part of the compared text.
        QTest::newRow("locked date") << "lock" << "" << "Data is Locked for this date! Contact ADMIN to Release Lock " << "Text4";
        QTest::newRow("posted date") << "post" << "" << "STT Posted for this Date!,Changes Not Allowed" << "Text4";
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
        // This sale comes after the first calculation, so a run that was not refused would change
        // the records and be noticed.
        c.trade(QStringLiteral("C2"), "-10000", "100");
        if (setup == QLatin1String("lock"))
            c.para(QStringLiteral("DATABLOCKDATE"), QDate(2025, 6, 30));
        else if (setup == QLatin1String("post"))
            c.fsttLine(QStringLiteral("NSE"));
        const QStringList before = c.records();
        try {
            calculateStt(c.db(), c.request(broker));
            QFAIL("not refused");
        } catch (const Refusal &r) {
            QCOMPARE(r.text(), message);
            // The refusal also names the box at fault: Text4 holds the date, Text1 the broker
            // code.
            QCOMPARE(r.field(), box);
        }
        QCOMPARE(c.records(), before);
    }

    void aFailureAnywhereKeepsTheEarlierRecords()
    {
        Company c;
        c.trade(QStringLiteral("C1"), "-10000", "100");
        calculateStt(c.db(), c.request());
        c.trade(QStringLiteral("C2"), "-10000", "100");
        const QStringList before = c.records();
        int failures = 0;
        // Makes the first statement of the calculation fail, then the second and so on, until a
        // run gets through without reaching the failing one. After each failure the earlier
        // records must be back in full, which needs the delete and the inserts to share one
        // transaction.
        for (int n = 1;; ++n) {
            c.db().failStatement(n);
            try {
                calculateStt(c.db(), c.request());
                // The failure set for this round has not struck, so it is switched off before the
                // records are read below.
                c.db().failStatement(0);
                break;
            } catch (const db::DbError &e) {
                // A genuine database error must not pass for the injected one.
                QCOMPARE(e.kind(), db::DbError::Kind::Injected);
                ++failures;
                QVERIFY2(c.records() == before, qPrintable(QStringLiteral("changed by a failure at statement %1").arg(n)));
            }
            // Ends the loop should the calculation never succeed.
            QVERIFY(n < 200);
        }
        // Guards against an empty proof: several statements must really have failed, and the last
        // run must really have changed the records.
        QVERIFY(failures > 3);
        QVERIFY(c.records() != before);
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
        // The clock is set before the form is built, because the date box opens with the current
        // day.
        db::Clock::setFixed(QDateTime(kDay, QTime(10, 0)));
        ScopedRecorder rec;
        const ui::FormFactory make = ui::formFor(QStringLiteral("m_sttcal"));
        QVERIFY(make);
        // The form is declared after the session and the company, so it is destroyed before them.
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
        // The event is sent directly, as the form is not shown and has no real focus to lose. The
        // message may arrive later through the event loop, hence the retrying comparison.
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(broker, &out);
        QTRY_COMPARE(rec.last(), QStringLiteral("Invalid Client Code!"));
        QCOMPARE(broker->text(), QStringLiteral("NOSUCH"));
        broker->setText(QStringLiteral("BRK"));

        rec.clear();
        form->findChild<QPushButton *>(QStringLiteral("Command1"))->click();
        // Exactly one message may appear, since the list was cleared just before the click.
        QCOMPARE(rec.shown.size(), 1);
        QCOMPARE(rec.shown[0].title, QStringLiteral("Message"));
        QVERIFY2(rec.last().startsWith(QStringLiteral("STT Calculated Successfully for :16-Jun-2025")), qPrintable(rec.last()));
        // C1's contract alone is charged; BRK's sale is left out because its code stands in Text1.
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {STTFILECO} WHERE RECORDTYPE = '30'")).toInt(), 1);
        // No message may be shown while a transaction is open, or it would stay open until the
        // user answers.
        QVERIFY(rec.shownInsideTransaction().isEmpty());

        // A posted day is refused through the form.
        c.fsttLine(QStringLiteral("NSE"));
        rec.clear();
        form->findChild<QPushButton *>(QStringLiteral("Command1"))->click();
        QCOMPARE(rec.last(), QStringLiteral("STT Posted for this Date!,Changes Not Allowed"));
    }
};

KOVRA_TEST(SttCalculationTest)

#include "SttCalculationTest.moc"
