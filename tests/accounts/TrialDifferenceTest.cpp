/*
 * Tests the check that looks for daily bills whose detail rows in {CUSTOCKTRN} stand on the same
 * side as the client's ledger rows in {PARTYTRN}, and the swap that moves them to the other side.
 * Tests build a fresh TrialCheckCompany, post ledger and detail rows, take a list from
 * planBillSwap() and hand that list to swapBillSides(). What must stay untouched is proved by
 * comparing state() before and after. The later tests cover refusals, failed statements, a day
 * held by a bill run, ledger codes without master rows, and the same work done through the form.
 */
#include "AccountsFixture.h"
#include "TestMain.h"

#include "accounts/TrialDifference.h"
#include "accounts/forms/TrialForms.h"
#include "common/DayLock.h"
#include "common/Session.h"
#include "core/Messages.h"
#include "ui/FormRegistry.h"
#include "ui/Grid.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>

#include <memory>

using namespace kovra;
using namespace kovra::accounts;
using namespace kovra::test;

namespace trialdifferencetest {

// The day written to every ledger and detail row here, and the day the bill run locks further
// down. The 0304 ending the bill numbers and the 03-04-2024 expected in the grid follow from it,
// so they change together.
const QDate kBillDay(2024, 4, 3);

// A company with two operators of different rights on the same menu entry, plus short helpers to
// post the two sides of a bill and read the detail side back.
struct TrialCheckCompany : AccountsCompany {
    TrialCheckCompany()
    {
        grant(QStringLiteral("RAVI"), QStringLiteral("01111"));
        grant(QStringLiteral("MEERA"), QStringLiteral("01100")); // may view, not edit
    }
    void grant(const QString &user, const QString &rights)
    {
        db().exec(QStringLiteral("INSERT INTO {CUMNUFILE} (MNUID, MNUNAME, USERID, SECTYPE) VALUES ('C5', 'Trial Balance', ?, ?)"),
                  {user, rights});
    }
    // A null pointer becomes an empty QVariant and so a NULL column, which is not the same row
    // content as "0".
    static QVariant amount(const char *a) { return a ? QVariant::fromValue(Decimal::fromString(QString::fromLatin1(a))) : QVariant(); }
    void ledger(const char *client, const char *bill, const char *dr, const char *cr, const QString &exchange = QStringLiteral("NSE"))
    {
        db().exec(QStringLiteral("INSERT INTO {PARTYTRN} (EXCHANGE, WDATE, PARTY_CD, DEBIT, CREDIT, BILLNO, TRN_TYPE) "
                                 "VALUES (?, ?, ?, ?, ?, ?, 'F')"),
                  {exchange, kBillDay, QString::fromLatin1(client), amount(dr), amount(cr), QString::fromLatin1(bill)});
    }
    // The counterpart of ledger() for the bill's detail. A bill is in order when this side opposes
    // the ledger: 0/90 there and 90/0 here.
    void detail(const char *client, const char *bill, const char *dr, const char *cr)
    {
        db().exec(QStringLiteral("INSERT INTO {CUSTOCKTRN} (EXCHANGE, WDATE, CLIENTCODE, DEBIT, CREDIT, BILLNO) VALUES ('NSE', ?, ?, ?, ?, ?)"),
                  {kBillDay, QString::fromLatin1(client), amount(dr), amount(cr), QString::fromLatin1(bill)});
    }
    // The detail rows as "debit/credit" in a stable order.
    QStringList details()
    {
        QStringList out;
        // COALESCE makes a NULL amount read as 0.00, so a row prints like "C001 DLYMTM/C001-0304
        // 0.00/200.00" whether its debit is NULL or 0.
        for (auto q = db().query(QStringLiteral("SELECT CLIENTCODE, BILLNO, COALESCE(DEBIT, 0), COALESCE(CREDIT, 0) FROM {CUSTOCKTRN} "
                                                "ORDER BY CLIENTCODE, BILLNO, DEBIT, CREDIT"));
             q.next();)
            out << QStringLiteral("%1 %2 %3/%4").arg(q.text(0), q.text(1), q.decimal(2).toFixed(2), q.decimal(3).toFixed(2));
        return out;
    }
    // One string holding the detail rows and, at its end, the number of log entries. Equal strings
    // before and after a call mean that no amount moved and no log entry was added; ledger rows
    // are not part of it.
    QString state() { return details().join(QLatin1Char('|')) + QString::number(count(QStringLiteral("USER_ACTIVITY_LOG"))); }
};

} // namespace trialdifferencetest

using namespace trialdifferencetest;

// No slot relies on data left by another, because companies are built inside the slots.
class TrialDifferenceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // One client's bill: its ledger rows and its detail rows, and whether it
    // is found standing on the ledger's side (and so swapped).
    void sameSideBillsAreFoundAndSwapped_data()
    {
        QTest::addColumn<QStringList>("ledgerRows"); // "debit/credit", "-" for an empty amount
        QTest::addColumn<QStringList>("detailRows");
        QTest::addColumn<QString>("bill");
        QTest::addColumn<bool>("swapped");
        const QString mtm = QStringLiteral("DLYMTM/C001-0304");
        // The sides are compared by their net per bill, not row by row: 150 + 50 credit in the
        // detail equals the 200 credit in the ledger.
        QTest::newRow("credit against credit, split over two rows") << QStringList{"0/200"} << QStringList{"0/150", "0/50"} << mtm << true;
        QTest::newRow("debit against debit") << QStringList{"75.25/0"} << QStringList{"75.25/0"} << mtm << true;
        QTest::newRow("expiry bill") << QStringList{"0/10"} << QStringList{"0/10"} << QStringLiteral("DLYEXP/C001-0304") << true;
        // The ledger row's empty debit counts as 0, as everywhere in the books:
        // its credit is not dropped from the net.
        QTest::newRow("an empty amount counts as 0") << QStringList{"-/200"} << QStringList{"0/200"} << mtm << true;
        QTest::newRow("opposite sides") << QStringList{"0/200"} << QStringList{"200/0"} << mtm << false;
        // Both net-to-0 cases must stay out: 200 credit and 200 debit cancel, so there is no side
        // that could be the wrong one.
        QTest::newRow("detail nets to 0") << QStringList{"0/200"} << QStringList{"0/200", "200/0"} << mtm << false;
        QTest::newRow("ledger nets to 0") << QStringList{"0/200", "200/0"} << QStringList{"0/200"} << mtm << false;
        // One paisa apart is enough to leave the bill alone, as the nets must be equal.
        QTest::newRow("same side, other amount") << QStringList{"0/200"} << QStringList{"0/199.99"} << mtm << false;
        QTest::newRow("not a daily MTM or expiry bill") << QStringList{"0/200"} << QStringList{"0/200"} << QStringLiteral("BRK/C001-0304") << false;
    }
    void sameSideBillsAreFoundAndSwapped()
    {
        QFETCH(QStringList, ledgerRows);
        QFETCH(QStringList, detailRows);
        QFETCH(QString, bill);
        QFETCH(bool, swapped);
        TrialCheckCompany c;
        const QByteArray b = bill.toLatin1();
        // Picks the debit (0) or credit (1) out of "debit/credit". "-" gives a null QByteArray,
        // which differs from the "0" of a written zero.
        auto side = [](const QString &s, int i) {
            const QString v = s.section(QLatin1Char('/'), i, i);
            return v == QLatin1String("-") ? QByteArray() : v.toLatin1();
        };
        for (const QString &r : ledgerRows) {
            // The null check is needed because constData() of a null QByteArray points to an empty
            // string, not to nullptr, and ledger() would then not store NULL. The named variables
            // also keep the bytes alive for the call.
            const QByteArray dr = side(r, 0), cr = side(r, 1);
            c.ledger("C001", b.constData(), dr.isNull() ? nullptr : dr.constData(), cr.isNull() ? nullptr : cr.constData());
        }
        // Write both amounts in detail rows: the "-" notation is turned into NULL for ledger rows
        // alone.
        for (const QString &r : detailRows)
            c.detail("C001", b.constData(), side(r, 0).constData(), side(r, 1).constData());
        // another client's bill of the same number, on the right sides, stays as it is
        c.ledger("C002", b.constData(), "0", "90");
        c.detail("C002", b.constData(), "90", "0");

        // Taken before the swap, since the expected rows are derived from it.
        const QStringList before = c.details();
        const QList<SameSideBill> found = planBillSwap(c.db(), QStringLiteral("RAVI"));
        QCOMPARE(found.size(), swapped ? 1 : 0);
        // With nothing found there is nothing to hand on; an empty list is refused by
        // swapBillSides(), as the next test shows.
        if (!swapped)
            return;
        QCOMPARE(found.first().billNo, bill);
        QCOMPARE(found.first().client, QStringLiteral("C001"));
        const BillSwapResult r = swapBillSides(c.db(), QStringLiteral("RAVI"), found);
        QCOMPARE(r.bills, 1);
        QCOMPARE(r.rows, qint64(detailRows.size()));
        QStringList expected;
        for (const QString &row : before) {
            if (!row.startsWith(QLatin1String("C001 ")))
                expected << row;
            else {
                // Cut at the second blank first, because the bill number contains a slash too.
                // "C001 DLYMTM/C001-0304 0.00/150.00" yields "0.00/150.00", which is put back as
                // "150.00/0.00".
                const QString amounts = row.section(QLatin1Char(' '), 2);
                expected << row.section(QLatin1Char(' '), 0, 1) + QLatin1Char(' ') + amounts.section(QLatin1Char('/'), 1) + QLatin1Char('/')
                                + amounts.section(QLatin1Char('/'), 0, 0);
            }
        }
        // Both lists are sorted as text, because exchanging the amounts can change a row's place:
        // "150.00/0.00" comes before "50.00/0.00" as text, but after it by amount.
        std::sort(expected.begin(), expected.end());
        QStringList after = c.details();
        std::sort(after.begin(), after.end());
        QCOMPARE(after, expected);
        // mended: a second look finds nothing, and the swap was logged
        QVERIFY(sameSideBills(c.db()).isEmpty());
        QCOMPARE(c.count(QStringLiteral("USER_ACTIVITY_LOG"), QStringLiteral("LOG_TOPIC = 'TRIAL_DIFFERENCE_SWAP'")), 1);
        QCOMPARE(billSwapDone(r), QStringLiteral("Updation Completed.....\n1 bill(s): %1 detail row(s) changed sides").arg(detailRows.size()));
    }

    // Only the bills shown are swapped: one mended by another operator since
    // is left and counted; a bill found since is not touched. Without the
    // edit right nothing is swapped.
    void onlyTheBillsShownAreSwapped()
    {
        TrialCheckCompany c;
        c.ledger("C001", "DLYMTM/C001-0304", "0", "200");
        c.detail("C001", "DLYMTM/C001-0304", "0", "200");
        c.ledger("C002", "DLYMTM/C002-0304", "50", "0");
        c.detail("C002", "DLYMTM/C002-0304", "50", "0");
        const QList<SameSideBill> shown = planBillSwap(c.db(), QStringLiteral("RAVI"));
        QCOMPARE(shown.size(), 2);
        // Stands in for the other operator: C001's detail now opposes its ledger credit, although
        // the list in shown still names the bill.
        c.db().exec(QStringLiteral("UPDATE {CUSTOCKTRN} SET DEBIT = 200, CREDIT = 0 WHERE CLIENTCODE = 'C001'"));
        c.ledger("ABC01", "DLYEXP/ABC01-0304", "0", "5");
        c.detail("ABC01", "DLYEXP/ABC01-0304", "0", "5");

        const QString before = c.state();
        // Three refusals: swapping and even listing without the edit right, and swapping an empty
        // list with it. The state compared afterwards covers all three.
        QVERIFY_THROWS_EXCEPTION(Refusal, swapBillSides(c.db(), QStringLiteral("MEERA"), shown));
        QVERIFY_THROWS_EXCEPTION(Refusal, planBillSwap(c.db(), QStringLiteral("MEERA")));
        QVERIFY_THROWS_EXCEPTION(Refusal, swapBillSides(c.db(), QStringLiteral("RAVI"), {}));
        QCOMPARE(c.state(), before);

        // Of the two bills shown, C002 is swapped from 50/0 to 0/50 and C001 is counted as
        // unchanged. ABC01 was not in the list, so it is still found afterwards.
        const BillSwapResult r = swapBillSides(c.db(), QStringLiteral("RAVI"), shown);
        QCOMPARE(r.bills, 1);
        QCOMPARE(r.unchanged, 1);
        QVERIFY(billSwapDone(r).endsWith(QLatin1String("1 bill(s) left as they were: changed since they were shown")));
        const QList<SameSideBill> left = sameSideBills(c.db());
        QCOMPARE(left.size(), 1);
        QCOMPARE(left.first().client, QStringLiteral("ABC01"));
    }

    // A failure at any statement of the swap leaves the rows and the log as they were.
    void aFailedSwapLeavesTheBillsAsTheyWere()
    {
        TrialCheckCompany c;
        c.ledger("C001", "DLYMTM/C001-0304", "0", "200");
        c.detail("C001", "DLYMTM/C001-0304", "0", "200");
        c.ledger("C002", "DLYEXP/C002-0304", "50", "0");
        c.detail("C002", "DLYEXP/C002-0304", "50", "0");
        const QList<SameSideBill> shown = planBillSwap(c.db(), QStringLiteral("RAVI"));
        const QString before = c.state();
        // Makes the first statement fail, then the second, and so on, until n lies beyond the last
        // statement and the swap goes through. With two bills, some failures come after the first
        // has been changed, so its change must be undone as well.
        for (int n = 1;; ++n) {
            c.db().failStatement(n);
            bool done = true;
            try {
                swapBillSides(c.db(), QStringLiteral("RAVI"), shown);
            } catch (const std::exception &) {
                done = false;
            }
            // Switched off before state() is called, since that runs statements of its own.
            c.db().failStatement(0);
            if (done)
                break;
            QCOMPARE(c.state(), before);
            // Ends the loop if the swap never succeeds; raise the limit if the swap comes to need
            // more statements.
            QVERIFY(n < 60);
        }
        // Shows that the last round really swapped and logged, so the loop did not end on a call
        // that did nothing.
        QVERIFY(c.state() != before);
        QVERIFY(sameSideBills(c.db()).isEmpty());
    }

    // A bill day held by its bill run is not mended under it: the swap is
    // told who holds the day and changes nothing.
    void aBillDayBeingBilledIsNotSwapped()
    {
        if (!TestDb::onPostgres())
            QSKIP("a SQLite company has one writer at a time: the swap waits for the bill run's transaction before it "
                  "could ask for the day");
        TrialCheckCompany c;
        c.ledger("C001", "DLYMTM/C001-0304", "0", "200");
        c.detail("C001", "DLYMTM/C001-0304", "0", "200");
        const QList<SameSideBill> shown = planBillSwap(c.db(), QStringLiteral("RAVI"));
        // A second connection is needed, because the bill run and the swap have to be two
        // different sessions for one to block the other.
        std::unique_ptr<db::Database> other = c.t.openAnother();
        const int wait = DayLockWait();
        // Shortens the wait for a held day so the refusal comes soon; the former value is put back
        // below.
        SetDayLockWait(200);
        {
            // The lock lives as long as this transaction. Leaving the block ends it and frees the
            // day, which is why the same swap succeeds at the end of the test.
            db::Transaction billing(*other);
            LockDay(*other, DayRun::Bills, QStringLiteral("NSE"), kBillDay, QStringLiteral("MEERA"));
            const QString before = c.state();
            try {
                swapBillSides(c.db(), QStringLiteral("RAVI"), shown);
                QFAIL("swapped under the bill run");
            } catch (const Refusal &r) {
                QCOMPARE(r.text(), DayGaveUpText(DayRun::Bills, QStringLiteral("NSE"), kBillDay, QStringLiteral("MEERA"),
                                                 QStringLiteral("10:30:00"), dayHolderSession(c.db())));
            }
            QCOMPARE(c.state(), before);
        }
        SetDayLockWait(wait);
        QCOMPARE(swapBillSides(c.db(), QStringLiteral("RAVI"), shown).bills, 1);
    }

    // Ledger codes the masters lack, per exchange.
    void missingCodesAreListedPerExchange()
    {
        TrialCheckCompany c;
        // C001 is in the client master, GONE9 and LOST8 are not. LOST8 is posted under BSE, so it
        // must not appear in the NSE list.
        c.ledger("C001", "BRK1", "10", "0");
        c.ledger("GONE9", "BRK1", "10", "0");
        c.ledger("LOST8", "BRK1", "10", "0", QStringLiteral("BSE"));
        c.db().exec(QStringLiteral("INSERT INTO {CUPARTYMST_FIXES} (PARTY_CD, EXCHANGE) VALUES ('C001', 'BSE')"));
        QCOMPARE(codesMissing(c.db(), QStringLiteral("NSE"), MissingIn::ClientMaster), QStringList{QStringLiteral("GONE9")});
        QCOMPARE(codesMissing(c.db(), QStringLiteral("BSE"), MissingIn::ClientMaster), QStringList{QStringLiteral("LOST8")});
        // C001 has settings for BSE only
        QCOMPARE(codesMissing(c.db(), QStringLiteral("NSE"), MissingIn::ClientFixes), (QStringList{QStringLiteral("C001"), QStringLiteral("GONE9")}));
    }

    // From the trial balance's menu: Show lists the codes; Update lists the
    // bills, asks, and swaps on Yes only; with nothing to mend it says so.
    void fromTheTrialBalanceMenu()
    {
        TrialCheckCompany c;
        Session s;
        // The form gets a connection of its own to the same company, so what it changes is read
        // back through c.db() from outside.
        s.con3 = c.t.openAnother();
        s.LoginUser = QStringLiteral("RAVI");
        s.user = s.SchemaUser = c.t.owner();
        s.exchanges = {QStringLiteral("NSE"), QStringLiteral("BSE")};
        s.exchange = QStringLiteral("NSE");
        c.ledger("C001", "DLYMTM/C001-0304", "0", "1234.5");
        c.detail("C001", "DLYMTM/C001-0304", "0", "1234.5");
        c.ledger("GONE9", "BRK1", "10", "0");
        ScopedRecorder rec;
        std::unique_ptr<QWidget> trial(ui::formFor(QStringLiteral("m_trbal"))(s, nullptr));
        auto *item = trial->findChild<QAction *>(QStringLiteral("m_trialchk"));
        QVERIFY(item);
        item->trigger();
        TrialChk *check = nullptr;
        // The menu action returns no pointer to the window it opens, so it is looked up by type
        // among the top-level widgets.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<TrialChk *>(w))
                check = f;
        QVERIFY(check);
        QCOMPARE(check->windowTitle(), QStringLiteral("Trial Difference Checking"));
        QCOMPARE(check->findChild<QComboBox *>(QStringLiteral("Combo1"))->currentText(), QStringLiteral("NSE"));
        QVERIFY(check->findChild<QRadioButton *>(QStringLiteral("Option1"))->isChecked());

        check->findChild<QPushButton *>(QStringLiteral("Command2"))->click();
        // shownRows() includes the heading as its first row, and the trailing blank in "Code " is
        // part of that heading.
        QCOMPARE(check->grid()->shownRows(), (QList<QStringList>{{QStringLiteral("Code ")}, {QStringLiteral("GONE9")}}));

        // Answers No to the coming question. The bill is listed all the same, and the detail row
        // must still read 0.00/1234.50 afterwards.
        rec.answers = {false};
        check->findChild<QPushButton *>(QStringLiteral("Command3"))->click();
        QCOMPARE(check->grid()->shownRows(),
                 (QList<QStringList>{{QStringLiteral("Bill Date"), QStringLiteral("Bill No"), QStringLiteral("Client"),
                                      QStringLiteral("Debit"), QStringLiteral("Credit")},
                                     {QStringLiteral("03-04-2024"), QStringLiteral("DLYMTM/C001-0304"), QStringLiteral("C001"),
                                      QStringLiteral("0.00"), QStringLiteral("1234.50")}}));
        QVERIFY(rec.last().startsWith(QLatin1String("Swap the debit and credit of the detail rows of the 1 bill(s) listed?")));
        QCOMPARE(c.details(), QStringList{QStringLiteral("C001 DLYMTM/C001-0304 0.00/1234.50")});

        rec.answers = {true};
        check->findChild<QPushButton *>(QStringLiteral("Command3"))->click();
        QCOMPARE(rec.last(), QStringLiteral("Updation Completed.....\n1 bill(s): 1 detail row(s) changed sides"));
        QCOMPARE(c.details(), QStringList{QStringLiteral("C001 DLYMTM/C001-0304 1234.50/0.00")});
        // No message may appear while a transaction is open, or its locks would be held until the
        // operator answers.
        QVERIFY(rec.shownInsideTransaction().isEmpty());

        // The bill was mended by the click before, so this time no question is asked and the grid
        // keeps just its heading row.
        check->findChild<QPushButton *>(QStringLiteral("Command3"))->click();
        QVERIFY(rec.last().endsWith(QLatin1String("nothing to swap.")));
        QCOMPARE(check->grid()->shownRows().size(), 1);
        check->close();
    }
};

// The class with Q_OBJECT is defined in a .cpp, so the moc output has to be included here for its
// meta-object code to be built.
KOVRA_TEST(TrialDifferenceTest)

#include "TrialDifferenceTest.moc"
