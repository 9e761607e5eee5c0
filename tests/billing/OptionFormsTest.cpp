/*
 * Runs the brokerage transfer posting, the option MTM form and the two bill export forms over a
 * fixture day, posting the day's bills first where a test needs them. Company joins that day to a
 * Session carrying a second connection to its database, which the forms are given. Inputs go in
 * through control(), which finds widgets by object name, and messages come back through a
 * ScopedRecorder. The transfer tests keep the lines of a full posting as their reference, remove
 * them, have them made again and compare.
 */
#include "OptionFixture.h"
#include "TestMain.h"

#include "billing/BrokerageAccounts.h"
#include "billing/forms/BillReportForms.h"
#include "billing/forms/OPTMTM_Post.h"
#include "core/ProgramFolder.h"
#include "common/Session.h"
#include "core/Messages.h"
#include "ui/FormRegistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

using namespace kovra;
using namespace kovra::billing;

namespace optionformstest {

// The day is declared before the session because members are destroyed in reverse order: the
// session and the connection in con3 go first, while the day they were opened from still stands.
struct Company {
    test::OptionDay day;
    Session session;
    Company()
    {
        session.con3 = day.t.openAnother();
        session.exchanges = {QStringLiteral("NSE"), QStringLiteral("BSE")};
        session.exchange = QStringLiteral("NSE");
        session.LoginUser = QStringLiteral("OP1");
        session.NewBillSys = QStringLiteral("Y");
    }
    // Picks the transfer lines out of the books by their two marks, the ledger's bill number and
    // the stock narration. The order of books() is kept, so comparing two results checks order as
    // well as content.
    QStringList transfers()
    {
        QStringList out;
        for (const QString &l : day.books())
            if (l.contains(QLatin1String("Brok.Trf")) || l.contains(QLatin1String("Trf. To Brokerage")))
                out << l;
        return out;
    }
};

// Finds a child widget of the given class by its object name, at any depth. A wrong name or class
// ends the whole test program through qFatal, so callers use the pointer without testing it. T has
// to be named where a member of the class is needed, as in control<QLineEdit>(form,
// "Text1")->text().
template <typename T = QWidget>
T *control(QWidget &form, const char *name)
{
    auto *w = form.findChild<T *>(QString::fromLatin1(name));
    if (!w)
        qFatal("no control %s", name);
    return w;
}

class OptionFormsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void brokerageTransfersOfARangeAreMadeAgainOrRemoved()
    {
        Company c;
        QCOMPARE(c.day.postAll(), QStringList());
        const QStringList posted = c.transfers();
        QCOMPARE(posted.size(), 8);
        BrokerageTransferRequest r{QStringLiteral("NSE"), c.day.day, c.day.expiry, true, QStringLiteral("OP1")};
        QStringList days;
        // The callback is told each day as the run reaches it. Both ends of the range count: 24 to
        // 26 June gives three calls, in date order, and the "3 days" of the message.
        const BrokerageTransferOutcome cleared = PostBrokerageTransfers(c.day.db(), r, [&](const QDate &d) { days << d.toString(Qt::ISODate); });
        QCOMPARE(days, (QStringList{QStringLiteral("2025-06-24"), QStringLiteral("2025-06-25"), QStringLiteral("2025-06-26")}));
        QCOMPARE(cleared.message, QStringLiteral("Brokerage A/c Posting Cancelled \n3 days cleared"));
        QCOMPARE(c.transfers(), QStringList());
        r.deleteOnly = false;
        // The first pass posts into cleared books, the second over lines that already stand. Equal
        // lines after both show that a run replaces its range and does not add to it.
        for (int run = 0; run < 2; ++run) {
            QCOMPARE(PostBrokerageTransfers(c.day.db(), r).message, QStringLiteral("Brokerage A/c Posting Completed\n3 days posted"));
            QCOMPARE(c.transfers(), posted);
        }
        // A range that ends before it starts posts nothing and says so.
        r.from = c.day.expiry;
        r.to = c.day.day;
        QCOMPARE(PostBrokerageTransfers(c.day.db(), r).message, QStringLiteral("Brokerage A/c Posting Completed\n0 days posted"));
    }

    void brokerageTransferChecks_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("deleteOnly");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("no parameters") << QStringLiteral("DELETE FROM {CUPARA}") << false
                                       << QStringLiteral("Brokerage Account Code is Missing in Parameters!");
        QTest::newRow("a negative day would have no account") << QStringLiteral("UPDATE {CUPARA} SET COMBROKCODE = NULL") << false
                                                               << QStringLiteral("Brokerage Account Code is Missing in Parameters!");
        QTest::newRow("removing needs no account") << QStringLiteral("UPDATE {CUPARA} SET COMBROKCODE = NULL") << true << QString();
        // The range runs from the 24th to the 26th and only its first day is locked, which is
        // enough to refuse all of it.
        QTest::newRow("a locked day of the range") << QStringLiteral("UPDATE {CUPARA} SET DATABLOCKDATE = '2025-06-24'") << false
                                                   << QStringLiteral("Data is Locked for this date! Contact ADMIN to Release Lock ");
    }
    void brokerageTransferChecks()
    {
        QFETCH(QString, setup);
        QFETCH(bool, deleteOnly);
        QFETCH(QString, refusal);
        Company c;
        c.day.t->exec(setup);
        QString got;
        try {
            // A check that passes throws nothing and leaves got as it was built, which is what the
            // row for removing without an account expects.
            CheckBrokerageTransfer(c.day.db(), {QStringLiteral("NSE"), c.day.day, c.day.expiry, deleteOnly, QStringLiteral("OP1")});
        } catch (const Refusal &e) {
            got = e.text();
        }
        QCOMPARE(got, refusal);
    }

    void theBrokerageFormPostsItsRange()
    {
        Company c;
        QCOMPARE(c.day.postAll(), QStringList());
        const QStringList posted = c.transfers();
        // Both kinds of transfer line have to go, the ledger's and the stock table's. If either
        // stayed, the final comparison could pass without the form having posted it.
        c.day.t->exec(QStringLiteral("DELETE FROM {PARTYTRN} WHERE BILLNO = 'Brok.Trf'"));
        c.day.t->exec(QStringLiteral("DELETE FROM {CUSTOCKTRN} WHERE NARR = 'Trf. To Brokerage A/c'"));
        QVERIFY(ui::hasForm(QStringLiteral("m_BrokAcPost")));
        ScopedRecorder rec;
        BrokAcPost form(c.session);
        form.show();
        // Moving the focus between boxes has its effect only in an active window, and the next
        // steps rely on it.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QCOMPARE(form.windowTitle(), QStringLiteral("Brokerage Account Posting"));
        QCOMPARE(control<QLineEdit>(form, "Text1")->text(), QStringLiteral("16-06-2025"));
        auto *from = control<QLineEdit>(form, "Text1");
        from->setFocus();
        from->setText(QStringLiteral("24-06-2025"));
        // Leaving Text1 copies its date into Text2, so the end of the range starts out equal to
        // its beginning. The test then moves it to the 26th to get three days.
        control<QLineEdit>(form, "Text2")->setFocus();
        QCOMPARE(control<QLineEdit>(form, "Text2")->text(), QStringLiteral("24-06-2025"));
        control<QLineEdit>(form, "Text2")->setText(QStringLiteral("26-06-2025"));
        QTest::keyClick(&form, Qt::Key_F9);
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("Brokerage A/c Posting Completed\n3 days posted")});
        QCOMPARE(control<QLabel>(form, "Label4")->text(), QString());
        QCOMPARE(c.transfers(), posted);
        // No message may come up while a transaction is open, since the operator could leave it
        // standing and the transaction with it.
        QVERIFY(rec.shownInsideTransaction().isEmpty());
        form.resize(1366 / 3, 220);
        form.grab().save(QStringLiteral("/tmp/kovra_BrokAcPost.png"));
    }

    void theOptionMtmFormPostsAgainstItsControlAccount()
    {
        Company c;
        c.day.t->exec(QStringLiteral("UPDATE {CUPARA} SET OPTMTMCONTROLAC = 'OPTMTM'"));
        c.day.t->exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME) VALUES ('OPTMTM', 'Option MTM Control')"));
        // Only this contract gets a closing price, so of the day's short positions A001's alone
        // has a value. That is why the posting below reports one client.
        c.day.t->exec(QStringLiteral("INSERT INTO {CUDAILYPRICE} (WDATE, EXCHANGE, CONTNAME, STRIKEPRICE, OPTIONTYPE, CLOSPRICE) "
                                     "VALUES ('2025-06-24', 'NSE', 'OPTCURUSDINR26JUN2025', 83.25, 'CE', 0.45)"));
        QVERIFY(ui::hasForm(QStringLiteral("m_optmtmpost")));
        ScopedRecorder rec;
        OPTMTM_Post form(c.session);
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QCOMPARE(form.windowTitle(), QStringLiteral("Option MTM Posting"));
        QCOMPARE(control<QLineEdit>(form, "Text1")->text(), QStringLiteral("16-06-2025"));
        QCOMPARE(control<QLineEdit>(form, "Text2")->text(), QStringLiteral("OPTMTM"));
        QCOMPARE(control<QLineEdit>(form, "Text5")->text(), QString());
        QVERIFY(control<QRadioButton>(form, "Option1")->isChecked());
        QCOMPARE(control<QRadioButton>(form, "Option2")->text(), QStringLiteral("Risk Parameter File"));
        // An unknown control account is refused on leaving its box.
        auto *account = control<QLineEdit>(form, "Text2");
        account->setFocus();
        account->setText(QStringLiteral("NOSUCH"));
        control<QLineEdit>(form, "Text1")->setFocus();
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("Invalid Code")});
        // The valid account is put back and the recorder emptied before the posting, so that the
        // list compared below holds the posting's message alone.
        account->setText(QStringLiteral("OPTMTM"));
        rec.clear();
        control<QLineEdit>(form, "Text1")->setText(QStringLiteral("24-06-2025"));
        control<QPushButton>(form, "Command1")->click();
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("Option MTM Posted Successfully\n1 clients posted, 0 earlier lines reversed")});
        QCOMPARE(rec.shown.last().title, QStringLiteral("Message"));
        control<QPushButton>(form, "Command1")->click();
        QCOMPARE(rec.last(), QStringLiteral("Option MTM already Posted in this Date! (by OP1 on 16-06-2025 at 10:30:00)"));
        QVERIFY(rec.shownInsideTransaction().isEmpty());
        form.resize(1366 / 3, 300);
        form.grab().save(QStringLiteral("/tmp/kovra_OPTMTM_Post.png"));
    }

    void theBillReportFormsExportTheirBills()
    {
        Company c;
        QCOMPARE(c.day.postAll(), QStringList());
        QTemporaryDir home;
        // Set before the forms are built, so that the report.txt read back through programFile()
        // comes from this test's own temporary folder.
        qputenv("KOVRA_HOME", home.path().toUtf8());
        ScopedRecorder rec;
        QVERIFY(ui::hasForm(QStringLiteral("com_sm6")));
        QVERIFY(ui::hasForm(QStringLiteral("com_sm7")));
        {
            // Each form lives in its own block. The first form and its open report are gone before
            // the second export writes to the same report.txt.
            cmtmbills form(c.session);
            form.show();
            QVERIFY(QTest::qWaitForWindowActive(&form));
            QCOMPARE(form.windowTitle(), QStringLiteral("Daily MTM Bills"));
            QCOMPARE(control<QRadioButton>(form, "Option2")->text(), QStringLiteral("Option Premium"));
            control<QLineEdit>(form, "Text1")->setText(QStringLiteral("24-06-2025"));
            control<QLineEdit>(form, "Text4")->setText(QStringLiteral("24-06-2025"));
            control<QRadioButton>(form, "Option2")->setChecked(true);
            QTest::keyClick(&form, Qt::Key_F7);
            QCOMPARE(rec.texts(), QStringList{QStringLiteral("Mtm Bills Successfully Exported")});
            QFile report(programFile(QStringLiteral("report.txt")));
            QVERIFY(report.open(QIODevice::ReadOnly));
            // The bill number is made of the type, the client, and the day and month: B002's daily
            // bill of 24 June ends in 2406.
            QVERIFY(report.readAll().contains("OPTDLY/B002-2406"));
            form.resize(1366 / 2, 460);
            form.grab().save(QStringLiteral("/tmp/kovra_cmtmbills.png"));
            // The invoices take the program's own layout when the folder has
            // none (they were refused: "Bill Invoice Rpt File not found!'").
            control<QLineEdit>(form, "Text10")->setText(QStringLiteral("24-06-2025"));
            rec.clear();
            control<QPushButton>(form, "Command14")->click();
            QCOMPARE(rec.texts(), QStringList{QStringLiteral("0 invoices written")});
        }
        {
            rec.clear();
            cmtmexp form(c.session);
            form.show();
            QVERIFY(QTest::qWaitForWindowActive(&form));
            QCOMPARE(form.windowTitle(), QStringLiteral("Future Expiry Bills"));
            control<QRadioButton>(form, "Option2")->setChecked(true);
            // On a combo box that cannot be edited, setCurrentText selects an entry already in the
            // list and otherwise changes nothing, so the expiry has to be offered by the form.
            control<QComboBox>(form, "Combo2")->setCurrentText(QStringLiteral("26-06-2025"));
            control<QPushButton>(form, "Command3")->click();
            QCOMPARE(rec.texts(), QStringList{QStringLiteral("Mtm Bills Successfully Exported")});
            QFile report(programFile(QStringLiteral("report.txt")));
            QVERIFY(report.open(QIODevice::ReadOnly));
            QVERIFY(report.readAll().contains("OPTEXP/A001-2606"));
            form.resize(1366 / 2, 320);
            form.grab().save(QStringLiteral("/tmp/kovra_cmtmexp.png"));
        }
        qunsetenv("KOVRA_HOME");
    }
};

KOVRA_TEST(OptionFormsTest)

} // namespace optionformstest

#include "OptionFormsTest.moc"
