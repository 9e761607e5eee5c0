/*
 * Checks the matching of a day's bank vouchers with the bank's statement rows, first through the
 * plan and apply functions and then through the window. planBankMatch reads the day and throws a
 * Refusal when it may not go on; applyBankMatch later carries out that plan, so the data can
 * change between the two, and several tests use that gap. MatchBooks writes vouchers, ledger lines
 * and statement rows straight into the tables and reads their dates and marks back. Each test
 * builds its own books, so none depends on another having run.
 */
#include "AccountsFixture.h"
#include "TestMain.h"

#include "accounts/BankMatching.h"
#include "accounts/forms/BankReconFrm.h"
#include "common/DataLocks.h"
#include "common/DayLock.h"
#include "common/Session.h"
#include "core/Messages.h"
#include "db/Clock.h"
#include "ui/FormRegistry.h"
#include "ui/Grid.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

using namespace kovra;
using namespace kovra::accounts;
using namespace kovra::test;

namespace bankmatchingtest {

// Both days lie in the financial year of the company. Vouchers are written on the first, and the
// unmatched ones are expected on the second.
const QDate kBankDay(2024, 4, 5), kNextDay(2024, 4, 6);

// The seeded company with HDFC01 set up for matching and menu rights for two users.
struct MatchBooks : AccountsCompany {
    // Raised before use, so the first voucher gets 9001 and each call has a number of its own.
    qint64 control = 9000;
    MatchBooks()
    {
        // The group name 'Bank Accounts' now stands only in GROUPLEVEL1, so these tests run with a
        // bank account whose GROUPCODE is something else.
        db().exec(QStringLiteral("UPDATE {CUPARTYMST} SET GROUPCODE = 'Current Assets', GROUPLEVEL1 = 'Bank Accounts' WHERE PAR_CODE = 'HDFC01'"));
        db().exec(QStringLiteral("INSERT INTO {CUMNUFILE} (MNUID, MNUNAME, USERID, SECTYPE) VALUES ('A1', 'Bank Reconciliation', 'RAVI', '01111')"));
        // MEERA has the menu row too, but with a SECTYPE that leads to the "no edit right"
        // refusal; RAVI's lets him match.
        db().exec(QStringLiteral("INSERT INTO {CUMNUFILE} (MNUID, MNUNAME, USERID, SECTYPE) VALUES ('A1', 'Bank Reconciliation', 'MEERA', '01100')"));
    }
    // Wraps the text as a Decimal, so the amount is bound without passing through floating point.
    static QVariant amount(const char *a) { return QVariant::fromValue(Decimal::fromString(QString::fromLatin1(a))); }
    // A released bank voucher of HDFC01: its voucher lines and, per line, the
    // client's ledger line and the bank's contra line.
    qint64 voucher(const char *no, const char *client, qint64 chq, const char *amt, int lines = 1)
    {
        const qint64 ctrl = ++control;
        // The number decides the kind: BPV1-0504 is a payment, and another beginning is treated as
        // a receipt. Its first three letters are also stored as VOUTYPE.
        const bool payment = QByteArray(no).startsWith("BPV");
        // Each line carries the full amount, so an amount of 10 with two lines makes a voucher of
        // 20 with two voucher rows and four ledger lines, all under one control number.
        for (int i = 0; i < lines; ++i) {
            db().exec(QStringLiteral("INSERT INTO {VOUFILE} (EXCHANGE, VOUTYPE, VOUDATE, VOUNO, CONTROLNO, CLIENTCODE, NARR, CHQNO, DEBIT, "
                                     "CREDIT, BANKCASHCD) VALUES ('NSE', ?, ?, ?, ?, ?, 'Cheque', ?, ?, ?, 'HDFC01')"),
                      {QString::fromLatin1(no).left(3), kBankDay, QString::fromLatin1(no), ctrl, QString::fromLatin1(client),
                       chq ? QVariant(chq) : QVariant(), payment ? amount(amt) : QVariant(), payment ? QVariant() : amount(amt)});
            for (const char *party : {client, "HDFC01"}) {
                const bool clientSide = QByteArray(party) == client;
                // True for the client of a payment and for the bank of a receipt, so the two
                // ledger lines take opposite sides. A payment of 700 debits the client 700 and
                // credits HDFC01 700.
                const bool debit = payment == clientSide;
                // The unused side is zero here but null in VOUFILE. A cheque number of 0 likewise
                // becomes null there and the text 0 here.
                db().exec(QStringLiteral("INSERT INTO {PARTYTRN} (EXCHANGE, WDATE, PARTY_CD, DEBIT, CREDIT, BILLNO, CONTROLNO, TRN_TYPE, CHQNO) "
                                         "VALUES ('NSE', ?, ?, ?, ?, ?, ?, 'V', ?)"),
                          {kBankDay, QString::fromLatin1(party), debit ? amount(amt) : amount("0"), debit ? amount("0") : amount(amt),
                           QString::fromLatin1(no), ctrl, QString::number(chq)});
            }
        }
        return ctrl;
    }
    // The row is written from the bank's point of view as the tests use it: dr pairs with a
    // payment, cr with a receipt. A null pointer is stored as a database null, and a row without a
    // matched value is still free to be matched.
    void statement(const QDate &day, const char *ref, const char *dr, const char *cr, const char *matched = nullptr)
    {
        db().exec(QStringLiteral("INSERT INTO {BANKDATA} (BANKCODE, BOOKDATE, VALUEDATE, NARR, REFNO, DEBIT, CREDIT, RECO_FLAG1) "
                                 "VALUES ('HDFC01', ?, ?, 'Clearing', ?, ?, ?, ?)"),
                  {day, day, QString::fromLatin1(ref), dr ? amount(dr) : QVariant(), cr ? amount(cr) : QVariant(),
                   matched ? QVariant(QString::fromLatin1(matched)) : QVariant()});
    }
    // Where each voucher and its ledger lines stand, and each statement row's mark.
    QString state()
    {
        // One string for the whole picture lets a test prove with a single comparison that nothing
        // changed. The row ids in the ordering keep it stable when a voucher has several lines.
        // The activity log is not included; a test that cares adds its count.
        QStringList out;
        for (auto q = db().query(QStringLiteral("SELECT VOUNO, CONTROLNO, VOUDATE FROM {VOUFILE} ORDER BY VOUNO, CONTROLNO, VOUFILE_ID")); q.next();)
            out << QStringLiteral("V %1/%2 %3").arg(q.text(0)).arg(q.integer(1)).arg(q.date(2).toString(QStringLiteral("dd-MM")));
        for (auto q = db().query(QStringLiteral("SELECT BILLNO, CONTROLNO, WDATE FROM {PARTYTRN} ORDER BY BILLNO, CONTROLNO, PARTYTRN_ID")); q.next();)
            out << QStringLiteral("L %1/%2 %3").arg(q.text(0)).arg(q.integer(1)).arg(q.date(2).toString(QStringLiteral("dd-MM")));
        for (auto q = db().query(QStringLiteral("SELECT REFNO, COALESCE(RECO_FLAG1, 'N') FROM {BANKDATA} ORDER BY BANKDATA_ID")); q.next();)
            out << QStringLiteral("B %1 %2").arg(q.text(0), q.text(1));
        return out.join(QLatin1Char('|'));
    }
    QDate voucherDay(qint64 ctrl)
    {
        // Reads the first line of the voucher only, by row id.
        return db().scalar(QStringLiteral("SELECT VOUDATE FROM {VOUFILE} WHERE CONTROLNO = ? ORDER BY VOUFILE_ID"), {ctrl}).toDate();
    }
    QDate ledgerDay(qint64 ctrl)
    {
        // The earliest date is the strict one for a move: the lines start on the bank day, so the
        // next day as minimum proves that no line stayed behind.
        return db().scalar(QStringLiteral("SELECT MIN(WDATE) FROM {PARTYTRN} WHERE CONTROLNO = ?"), {ctrl}).toDate();
    }
    // Bank code, bank date and changed date, in the order BankMatchArgs takes them.
    BankMatchArgs day() const { return {QStringLiteral("HDFC01"), kBankDay, kNextDay}; }
};

} // namespace bankmatchingtest

using namespace bankmatchingtest;

class BankMatchingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // One day of HDFC01: which vouchers stay (their row marked), which move
    // with their ledger lines, which are left alone.
    void vouchersMatchOrMove()
    {
        MatchBooks b;
        const qint64 matchedPayment = b.voucher("BPV1-0504", "C001", 5001, "5000");
        const qint64 otherAmount = b.voucher("BPV2-0504", "C002", 5002, "700");
        const qint64 nextDayRow = b.voucher("BPV3-0504", "C001", 5003, "80");
        const qint64 matchedReceipt = b.voucher("BRV1-0504", "C002", 77, "300");
        // Two lines of 10 against a row of 20: such a voucher is neither matched nor moved, so it
        // is in neither count below.
        const qint64 twoLines = b.voucher("BPV4-0504", "C001", 5004, "10", 2);
        const qint64 firstOfTwins = b.voucher("BPV5-0504", "ABC01", 6000, "90");
        const qint64 secondOfTwins = b.voucher("BPV6-0504", "XYZ02", 6000, "90");
        const qint64 matchedBefore = b.voucher("BRV2-0504", "C001", 88, "25");
        // Stored without a cheque number. It moves although the statement has a free credit of 15
        // that day, so the amount alone does not make a match.
        const qint64 noCheque = b.voucher("BRV3-0504", "C001", 0, "15");
        b.statement(kBankDay, "5001", "5000", nullptr);
        b.statement(kBankDay, "5002", "701", nullptr);   // another amount
        b.statement(kNextDay, "5003", "80", nullptr);    // another day
        b.statement(kBankDay, "000077", nullptr, "300"); // leading zeros: the same cheque
        b.statement(kBankDay, "5004", "20", nullptr);
        b.statement(kBankDay, "6000", "90", nullptr);    // one row for two vouchers
        b.statement(kBankDay, "88", nullptr, "25", "Y"); // matched by an earlier save
        b.statement(kBankDay, "", nullptr, "15");

        const BankMatchPlan plan = planBankMatch(b.db(), QStringLiteral("RAVI"), b.day());
        // The three are 5001, 77 and the first of the twins. The five that move are the other
        // amount, the other day's row, the second twin, the row already taken and the voucher
        // without a cheque.
        QCOMPARE(plan.matched(), 3);
        QCOMPARE(plan.moved(), 5);
        QCOMPARE(bankMatchQuestion(plan), QStringLiteral("3 voucher(s) of 05-04-2024 match the bank's rows and 5 do not.\n"
                                                         "Yes: the matched rows are marked, and the 5 unmatched voucher(s) move "
                                                         "with their ledger lines to 06-04-2024. No: nothing changes."));
        const BankMatchResult r = applyBankMatch(b.db(), QStringLiteral("RAVI"), plan);
        // Five moved vouchers of one line each have a client line and a bank line, which gives the
        // 10 ledger lines.
        QCOMPARE(bankMatchDone(plan, r),
                 QStringLiteral("Vouchers Updated Successfully\n3 voucher(s) matched; 5 moved to 06-04-2024 with 10 ledger line(s)"));
        for (const qint64 c : {matchedPayment, matchedReceipt, firstOfTwins, twoLines})
            QCOMPARE(b.voucherDay(c), kBankDay);
        for (const qint64 c : {otherAmount, nextDayRow, secondOfTwins, matchedBefore, noCheque}) {
            QCOMPARE(b.voucherDay(c), kNextDay);
            QCOMPARE(b.ledgerDay(c), kNextDay);
        }
        QCOMPARE(b.ledgerDay(twoLines), kBankDay);
        // Three rows marked by this run and the one that already carried its mark.
        QCOMPARE(b.count(QStringLiteral("BANKDATA"), QStringLiteral("RECO_FLAG1 = 'Y'")), 4);
        // One log entry per voucher handled: three matched and five moved.
        QCOMPARE(b.count(QStringLiteral("USER_ACTIVITY_LOG"), QStringLiteral("LOG_TOPIC IN ('BANK_MATCH', 'BANK_MOVE')")), 8);
        // a second save of the day: the matched vouchers' rows are taken, so nothing is matched twice
        const BankMatchPlan again = planBankMatch(b.db(), QStringLiteral("RAVI"), b.day());
        // Four vouchers are left on the bank day. The two-line one is still passed over, and the
        // other three find their rows marked, so the plan would move them; it is only read here,
        // not applied.
        QCOMPARE(again.matched(), 0);
        QCOMPARE(again.moved(), 3);
    }

    // Each row changes what its case needs from a valid request, so the message can be traced to
    // one check. An empty lockDate leaves the exchange without the lock that refusals() would set.
    void refusals_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QDate>("bankDate");
        QTest::addColumn<QDate>("changedDate");
        QTest::addColumn<QString>("lockDate");
        QTest::addColumn<QString>("message");
        const QString ravi = QStringLiteral("RAVI"), hdfc = QStringLiteral("HDFC01");
        // QString() and, in the next rows, QDate() stand for a field left empty.
        QTest::newRow("no bank") << ravi << QString() << kBankDay << kNextDay << QString() << QStringLiteral("Bank Name is Missing!");
        QTest::newRow("no bank date") << ravi << hdfc << QDate() << kNextDay << QString() << QStringLiteral("Both Dates are Mandatory!");
        QTest::newRow("no changed date") << ravi << hdfc << kBankDay << QDate() << QString() << QStringLiteral("Both Dates are Mandatory!");
        QTest::newRow("the same day") << ravi << hdfc << kBankDay << kBankDay << QString()
                                      << QStringLiteral("The Changed Date is the Bank Date: an unmatched voucher needs another day.");
        QTest::newRow("no edit right") << QStringLiteral("MEERA") << hdfc << kBankDay << kNextDay << QString()
                                       << QStringLiteral("You have no right to edit Bank Reconciliation: no voucher is matched or moved.");
        // The lock of 06-04 is later than the bank date of 05-04, so the refusal names the bank
        // date. The changed date equals the lock date and would pass.
        QTest::newRow("bank date locked") << ravi << hdfc << kBankDay << kNextDay << QStringLiteral("2024-04-06")
                                          << DataLockedMessage + QStringLiteral("(NSE 05-04-2024)");
        // the lock date itself passes; the changed date before it does not
        QTest::newRow("changed date locked") << ravi << hdfc << kBankDay << QDate(2024, 4, 4) << QStringLiteral("2024-04-05")
                                             << DataLockedMessage + QStringLiteral("(NSE 04-04-2024)");
        // The only voucher in the books is dated 05-04, so the 9th has none; the rights and the
        // dates are in order, and the refusal comes from the empty day.
        QTest::newRow("nothing to match") << ravi << hdfc << QDate(2024, 4, 9) << QDate(2024, 4, 10) << QString()
                                          << QStringLiteral("No released single-line bank payment or receipt voucher of HDFC01 on "
                                                            "09-04-2024: nothing to match.");
    }
    void refusals()
    {
        QFETCH(QString, user);
        QFETCH(QString, code);
        QFETCH(QDate, bankDate);
        QFETCH(QDate, changedDate);
        QFETCH(QString, lockDate);
        QFETCH(QString, message);
        MatchBooks b;
        // Gives the bank day a voucher to work on, so the other cases cannot be refused merely for
        // having nothing to match.
        b.voucher("BPV1-0504", "C001", 5001, "5000");
        if (!lockDate.isEmpty())
            b.db().exec(QStringLiteral("UPDATE {CUPARA} SET DATABLOCKDATE = ? WHERE EXCHANGE = 'NSE'"), {QDate::fromString(lockDate, Qt::ISODate)});
        try {
            planBankMatch(b.db(), user, {code, bankDate, changedDate});
            // By default QFAIL records the failure and returns instead of throwing, so the handler
            // below does not take it for a refusal.
            QFAIL("not refused");
        } catch (const Refusal &r) {
            QCOMPARE(r.text(), message);
        }
    }

    // A failure at any statement, or a statement row matched by another
    // operator since the plan, leaves every voucher, line and mark as it was.
    void allOrNothing()
    {
        MatchBooks b;
        b.voucher("BPV1-0504", "C001", 5001, "5000");
        b.voucher("BPV2-0504", "C002", 5002, "700");
        b.statement(kBankDay, "5001", "5000", nullptr);
        // One plan serves all the attempts. That works only because a failed attempt leaves the
        // books just as the plan read them.
        const BankMatchPlan plan = planBankMatch(b.db(), QStringLiteral("RAVI"), b.day());
        // The log count is joined to the state, so an entry left behind by a failed attempt shows
        // up too.
        const QString before = b.state() + QString::number(b.count(QStringLiteral("USER_ACTIVITY_LOG")));
        // Moves the failure one statement further each time: the first statement fails, then the
        // second, until an attempt gets through with no failure. Each step of the save is thereby
        // the one that breaks once.
        for (int n = 1;; ++n) {
            b.db().failStatement(n);
            bool done = true;
            try {
                // The handler takes any standard exception, since a forced failure need not arrive
                // as a Refusal.
                applyBankMatch(b.db(), QStringLiteral("RAVI"), plan);
            } catch (const std::exception &) {
                done = false;
            }
            // Switched off before the books are read, so the check's own queries are not the ones
            // to fail.
            b.db().failStatement(0);
            // Must come before the comparison, because the attempt that succeeds does change the
            // books.
            if (done)
                break;
            QCOMPARE(b.state() + QString::number(b.count(QStringLiteral("USER_ACTIVITY_LOG"))), before);
            // Ends the loop with a failure should the save never get through.
            QVERIFY(n < 40);
        }
        // New books are needed, as the last attempt above has matched and moved the vouchers of b.
        MatchBooks c;
        c.voucher("BPV1-0504", "C001", 5001, "5000");
        c.voucher("BPV2-0504", "C002", 5002, "700");
        c.statement(kBankDay, "5001", "5000", nullptr);
        const BankMatchPlan shown = planBankMatch(c.db(), QStringLiteral("RAVI"), c.day());
        // Plays the other operator: the row that the plan counts on is taken before the plan is
        // applied.
        c.db().exec(QStringLiteral("UPDATE {BANKDATA} SET RECO_FLAG1 = 'Y'"));
        // Taken after that change, since the mark is part of the state and must survive the
        // refusal.
        const QString was = c.state();
        QVERIFY_THROWS_EXCEPTION(Refusal, applyBankMatch(c.db(), QStringLiteral("RAVI"), shown));
        QCOMPARE(c.state(), was);
    }

    // A match whose question another operator's match overtook is refused
    // naming them and when, and changes nothing (the refusal named nobody).
    void aMatchOvertakenSinceItsQuestionNamesWhoMatched()
    {
        MatchBooks b;
        // Fixes the time for the whole test, so that the log entry and the message quoting it have
        // a known date and hour.
        const db::ScopedClock clock(QDateTime(kNextDay, QTime(11, 25, 49)));
        // The shared books give menu rights to RAVI and MEERA only; ANITA needs her own to match
        // first.
        b.db().exec(QStringLiteral("INSERT INTO {CUMNUFILE} (MNUID, MNUNAME, USERID, SECTYPE) VALUES ('A1', 'Bank Reconciliation', 'ANITA', '01111')"));
        b.voucher("BPV1-0504", "C001", 5001, "5000");
        b.statement(kBankDay, "5001", "5000", nullptr);
        // Read before ANITA's match and applied after it; the order of these two lines makes the
        // plan stale.
        const BankMatchPlan mine = planBankMatch(b.db(), QStringLiteral("RAVI"), b.day());
        applyBankMatch(b.db(), QStringLiteral("ANITA"), planBankMatch(b.db(), QStringLiteral("ANITA"), b.day()));
        const QString matched = b.state();
        // The message holds two dates: 05-04 is the bank day that was matched, 06-04 at 11:25:49
        // is the clock set above.
        QCOMPARE(refusalOf([&] { applyBankMatch(b.db(), QStringLiteral("RAVI"), mine); }),
                 QStringLiteral("The day's vouchers or the bank's rows changed after they were read (NSE 05-04-2024 was last matched with the "
                                "bank's statement by ANITA on 06-04-2024 at 11:25:49): nothing was saved. Save again."));
        QCOMPARE(b.state(), matched);
    }

    // From the reconciliation window's menu: the changed date follows the
    // bank date, Show lists the vouchers and rows to compare, Save asks first.
    void fromTheReconciliationWindow()
    {
        MatchBooks b;
        b.voucher("BPV1-0504", "C001", 5001, "5000");
        b.voucher("BPV2-0504", "C002", 5002, "700");
        b.statement(kBankDay, "5001", "5000", nullptr);
        Session s;
        // The window works over a connection of its own, while the test reads the outcome through
        // b.
        s.con3 = b.t.openAnother();
        s.LoginUser = QStringLiteral("RAVI");
        s.user = s.SchemaUser = b.t.owner();
        s.FinYrFrom = b.ctx.finYrFrom;
        s.FinYrTo = b.ctx.finYrTo;
        s.exchanges = {QStringLiteral("NSE")};
        s.exchange = QStringLiteral("NSE");
        ScopedRecorder rec;
        // Declared after the books, the session and the recorder, so it is destroyed before them,
        // while the session it was given still exists.
        std::unique_ptr<QWidget> recon(ui::formFor(QStringLiteral("m_bankreconfrm"))(s, nullptr));
        recon->findChild<QAction *>(QStringLiteral("mnuVouBank"))->trigger();
        VouEdit_Bank *w = nullptr;
        // The menu action hands back no pointer, so the opened window is looked for among the
        // top-level widgets.
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<VouEdit_Bank *>(top))
                w = f;
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("Voucher Vs Bank File"));
        w->show();
        QApplication::setActiveWindow(w);
        // Focus moves take effect only in an active window, and the steps below depend on fields
        // being left.
        QVERIFY(QTest::qWaitForWindowActive(w));
        auto *code = w->findChild<QLineEdit *>(QStringLiteral("Text1"));
        auto *bankDate = w->findChild<QLineEdit *>(QStringLiteral("Text2"));
        code->setFocus();
        code->setText(QStringLiteral("HDFC01"));
        // Leaving the code field is what fills in the bank's name; setting its text alone is not
        // relied on.
        bankDate->setFocus();
        QCOMPARE(w->findChild<QComboBox *>(QStringLiteral("Combo1"))->currentText(), QStringLiteral("HDFC Bank"));
        bankDate->setText(QStringLiteral("05-04-2024"));
        // Leaving the bank date sets the changed date to the day after it, 05-04 giving 06-04.
        code->setFocus();
        QCOMPARE(w->findChild<QLineEdit *>(QStringLiteral("Text3"))->text(), QStringLiteral("06-04-2024"));

        w->findChild<QPushButton *>(QStringLiteral("Command4"))->click();
        // The first row is skipped; it is the one that remains when nothing is listed, as the last
        // size check shows. The two equal rows are the voucher and its statement row. Cheque 5002
        // has no statement row and is not listed.
        QCOMPARE(w->grid()->shownRows().mid(1), (QList<QStringList>{{QStringLiteral("5001"), QStringLiteral("5000.00"), QStringLiteral("0.00")},
                                                                    {QStringLiteral("5001"), QStringLiteral("5000.00"), QStringLiteral("0.00")}}));
        // The recorder gives this answer to the question, here No, and the books must stay as they
        // are.
        rec.answers = {false};
        const QString before = b.state();
        w->findChild<QPushButton *>(QStringLiteral("Command2"))->click();
        QVERIFY(rec.last().startsWith(QLatin1String("1 voucher(s) of 05-04-2024 match")));
        QCOMPARE(b.state(), before);
        rec.answers = {true};
        w->findChild<QPushButton *>(QStringLiteral("Command2"))->click();
        // BPV1 matched and BPV2 moved, the latter with its client line and its bank line. The last
        // message is now the result, no longer the question.
        QCOMPARE(rec.last(), QStringLiteral("Vouchers Updated Successfully\n1 voucher(s) matched; 1 moved to 06-04-2024 with 2 ledger line(s)"));
        // A message shown while a transaction is open would keep it open until the user answers.
        QVERIFY(rec.shownInsideTransaction().isEmpty());
        // the matched row is no longer listed
        QCOMPARE(w->grid()->shownRows().size(), 1);
        w->close();
    }
};

// The class with Q_OBJECT is defined in this source and not in a header, so the generated moc code
// has to be included below it.
KOVRA_TEST(BankMatchingTest)

#include "BankMatchingTest.moc"
