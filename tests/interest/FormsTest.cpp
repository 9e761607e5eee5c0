/*
 * Drives the interest window as a user would, through menu items, boxes, buttons and keys, and
 * checks both the controls and the database rows behind them. WindowCompany supplies the data, the
 * session and a temporary program folder; a recorder catches the message boxes, and a modal runner
 * stands in for the user in the dialogs. The main test is one long sequence in which each step
 * needs the one before: choose a cycle, calculate, report, post, delete.
 */
#include "../app/ShellFixture.h"
#include "InterestFixture.h"
#include "TestMain.h"

#include "accounts/forms/Pickers.h"
#include "common/Session.h"
#include "core/Messages.h"
#include "interest/forms/FrmIntCalc.h"
#include "ui/FormRegistry.h"
#include "ui/FrmMG13.h"
#include "ui/PickerDialog.h"

#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

using namespace kovra;
using namespace kovra::test;

namespace formstest {

// The interest window on the company of the cases, with a program folder
// that holds a print batch.
struct WindowCompany : InterestCompany {
    // The session takes its connection from the base's TestDb. As a member of the derived struct
    // it is destroyed before that base, so the database outlasts it.
    Session s;
    QTemporaryDir home;
    WindowCompany()
    {
        // The variable holds for the whole process, so it must be set before a window looks for
        // its program folder, and two WindowCompany objects must not live at once.
        qputenv("KOVRA_HOME", home.path().toLocal8Bit());
        QFile batch(home.filePath(QStringLiteral("print.sh")));
        batch.open(QIODevice::WriteOnly);
        // The batch just reports success, so a test can press the print button without sending
        // anything to a printer.
        batch.write("exit 0\n");
        batch.close();
        // This update has no WHERE and must come before the insert of MCX below. The other way
        // round it would overwrite SBC02 and KKC02, and the two exchanges could not be told apart.
        t->exec(QStringLiteral("UPDATE {CUPARA} SET SBCCONTROLCODE = 'SBC01', KKCCONTROLCODE = 'KKC01'"));
        t->exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, SBCCONTROLCODE, KKCCONTROLCODE) VALUES ('MCX', 'SBC02', 'KKC02')"));
        s.con3 = t.openAnother();
        s.LoginUser = QStringLiteral("RAVI");
        s.CompanyName = QStringLiteral("Kovra Test Brokers Ltd");
        s.user = t.owner();
        s.exchanges = {QStringLiteral("NSE")};
        s.exchange = QStringLiteral("NSE");
        // April, May and June make 30 + 31 + 30 = 91 days, the number of client-days the
        // calculation reports later.
        cycle(QStringLiteral("0003"), QDate(2017, 4, 1), QDate(2017, 6, 30));
        cycle(QStringLiteral("0004"), QDate(2017, 7, 1), QDate(2017, 7, 31));
        // A debit on the first day of cycle 0003. At 10 % a balance of 36,500 earns exactly 10.00
        // a day, so the expected totals need no rounding.
        ledger(QStringLiteral("A101"), QDate(2017, 4, 1), QStringLiteral("36500"));
    }
    // The temporary folder is about to be removed, and a later test must not find its path in the
    // environment.
    ~WindowCompany() { qunsetenv("KOVRA_HOME"); }
};

// Finds a control by its object name and ends the program if there is none. QVERIFY cannot be used
// here, because it returns without a value and this function has to return a pointer. The callers
// can then use the result without a check.
template <class W = QWidget>
W *child(QWidget &form, const char *name)
{
    auto *w = form.findChild<W *>(QString::fromLatin1(name));
    if (!w)
        qFatal("no control %s", name);
    return w;
}

// A picture of a window at the size of a small office screen, for the
// developer to look at (KOVRA_FORM_PICTURES names the folder).
void picture(QWidget &w, const QString &name)
{
    const QString folder = qEnvironmentVariable("KOVRA_FORM_PICTURES");
    if (folder.isEmpty())
        return;
    w.resize(1366, 768);
    w.show();
    // Lets the pending show, layout and paint events run, so the picture has the final size and
    // not the state before the resize.
    QCoreApplication::processEvents();
    w.grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

class InterestFormsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The menu items of the interest window and the books open them.
    void theMenuItemsOpenTheWindows()
    {
        // The recorder and the driver are in place before the main window starts, so a message or
        // dialog of the start-up is already caught.
        ShellFixture f;
        ScopedRecorder rec;
        Driver d;
        auto runner = d.install();
        app::Main m;
        m.setMachine(testMachine());
        m.startUp();
        auto *area = m.findChild<QMdiArea *>(QStringLiteral("MdiArea"));
        // Each pair is the name of a menu item and the object name of the window it must open.
        for (const auto &[item, form] : {std::pair("fin_sm5", "FrmIntCalc"), std::pair("m_bankbookfrm", "BankBookFrm"),
                                         std::pair("m_CashBookFrm", "CashBookFrm")}) {
            QAction *a = m.menuAction(QString::fromLatin1(item));
            // An action that is disabled ignores trigger(), so without this check the failure
            // would show up later as a missing window.
            QVERIFY2(a && a->isEnabled(), item);
            a->trigger();
            QVERIFY2(area->findChild<QWidget *>(QString::fromLatin1(form)), form);
        }
        // Opening the windows must not raise a single message; if one did, its text is the
        // failure's text.
        QVERIFY2(rec.texts().isEmpty(), qPrintable(rec.texts().join(QLatin1Char('\n'))));
    }

    // The window's defaults, the cycle chosen in its list (a list closed
    // without a choice keeps the cycle), Calculate, the reports, the
    // posting after its question and the deletion after its own.
    void theWindowCalculatesReportsPostsAndDeletes()
    {
        WindowCompany c;
        ScopedRecorder rec;
        // Declared after the company and the recorder, so the window is destroyed while its
        // session and database still exist.
        interest::FrmIntCalc w(c.s);
        auto &k = w.kit();
        QVERIFY(k.checked(QStringLiteral("Check2")));
        QCOMPARE(k.text(QStringLiteral("Combo1")), QStringLiteral("NSE"));
        QCOMPARE(k.text(QStringLiteral("Combo3")), QStringLiteral("N"));
        QCOMPARE(k.text(QStringLiteral("Text9")), QStringLiteral("0"));
        QCOMPARE(w.SbcCtrlCode, QStringLiteral("SBC01"));
        // the cess accounts are the posting exchange's
        k.setText(QStringLiteral("Combo1"), QStringLiteral("MCX"));
        // Changing the exchange must read its accounts again. The box is set back to NSE
        // afterwards because the posting and deletion below are expected under that exchange.
        QCOMPARE(w.KkcCtrlCode, QStringLiteral("KKC02"));
        k.setText(QStringLiteral("Combo1"), QStringLiteral("NSE"));
        // The period comes from the chosen cycle and cannot be typed.
        QVERIFY(k.as<QLineEdit>(QStringLiteral("Text1"))->isReadOnly());
        picture(w, QStringLiteral("FrmIntCalc"));

        // Calculate without a cycle names the box
        child<QPushButton>(w, "Command2")->click();
        QCOMPARE(rec.last(), QStringLiteral("Date From is Missing! Select an interest cycle."));

        int pick = 1; // the list shows 0004 first
        // Stands in for the user in each dialog. It reads pick by reference, so the test changes
        // its behaviour without a new runner. It returns Rejected even after a choice, and the
        // cycle is still taken: the choice itself counts, not the dialog's result.
        ui::ScopedModalRunner runner([&](QDialog &d) {
            if (auto *help = qobject_cast<accounts::FrmBillingHelp *>(&d); help && pick >= 0)
                help->choose(pick, true);
            return int(QDialog::Rejected);
        });
        w.findChild<QAction *>(QStringLiteral("mnuintcycleselection"))->trigger();
        QCOMPARE(w.CycleNo, QStringLiteral("0003"));
        QCOMPARE(k.text(QStringLiteral("Text1")), QStringLiteral("01-04-2017"));
        // From here on the runner closes the list without choosing.
        pick = -1;
        w.findChild<QAction *>(QStringLiteral("mnuintcycleselection"))->trigger();
        QCOMPARE(w.CycleNo, QStringLiteral("0003"));
        QCOMPARE(k.text(QStringLiteral("Text2")), QStringLiteral("30-06-2017"));

        k.setText(QStringLiteral("Text5"), QStringLiteral("10"));
        rec.clear();
        child<QPushButton>(w, "Command2")->click();
        // A101 is the one client with a ledger line: 91 days x 10.00 is 910.00, negative because
        // the balance is a debit.
        QCOMPARE(rec.last(), QStringLiteral("Interest Calculated.\n1 clients, 91 client-days; interest -910.00.\n"
                                             "The interest on a debit balance is negative: it is charged to the client."));
        child<QPushButton>(w, "Command1")->click();
        QVERIFY(w.viewer);
        QCOMPARE(w.viewer->windowTitle(), QStringLiteral("Interest Report "));
        w.viewer->close();
        // The report lands in the folder that KOVRA_HOME names. The lower-case name matters where
        // file names are case-sensitive.
        child<QPushButton>(w, "Command4")->click();
        // the file the print batch prints (it wrote REPORT.TXT, which the batch never read)
        QVERIFY(QFile::exists(QDir(c.home.path()).filePath(QStringLiteral("report.txt"))));

        // the posting asks first, then says what it posted
        k.setText(QStringLiteral("Text7"), QStringLiteral("30-06-2017"));
        k.setText(QStringLiteral("Text8"), QStringLiteral("INTEREST"));
        k.setText(QStringLiteral("Text6"), QStringLiteral("INT01"));
        // Emptied on purpose: after the posting the box must show 0 again.
        k.setText(QStringLiteral("Text9"), QString());
        rec.clear();
        child<QPushButton>(w, "Command7")->click();
        // Exactly two boxes, the question and then the result. No answer was prepared, and the
        // posting went ahead, so the recorder takes an unprepared question as a yes.
        QCOMPARE(rec.shown.size(), 2);
        QVERIFY(rec.shown.first().question);
        QVERIFY(rec.last().startsWith(QLatin1String("Interest Posted Successfully.")));
        QCOMPARE(k.text(QStringLiteral("Text9")), QStringLiteral("0"));
        // The bill number is built from the cycle and the client. The narration is the text of
        // Text8 followed by the period.
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT NARR FROM {PARTYTRN} WHERE BILLNO = 'PEN/0003/A101' AND TRNSLNO = 1")).toString(),
                 QStringLiteral("INTEREST( From 01-04-2017 To 30-06-2017)"));
        // A message box waits for the user, and a transaction left open meanwhile would hold its
        // locks against others.
        QVERIFY(rec.shownInsideTransaction().isEmpty());

        // the deletion asks first; answered no, nothing goes
        rec.clear();
        // One prepared no, used up by the first click. The second click finds no answer left and
        // goes through as a yes.
        rec.answers = {false};
        child<QPushButton>(w, "Command9")->click();
        QVERIFY(rec.shown.first().question);
        // The two ledger lines the posting wrote for A101 are both still there.
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {PARTYTRN} WHERE BILLNO LIKE 'PEN/%'")).toInt(), 2);
        child<QPushButton>(w, "Command9")->click();
        QVERIFY(rec.last().startsWith(QLatin1String("Entry Deleted Successfully.")));
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {PARTYTRN} WHERE BILLNO LIKE 'PEN/%'")).toInt(), 0);
        // With nothing left to delete the window says so, with the cycle and the exchange, and
        // does not report success again.
        child<QPushButton>(w, "Command9")->click();
        QCOMPARE(rec.last(), QStringLiteral("No interest entry of cycle 0003 for NSE in this scope: nothing deleted."));
    }

    // The client list of the user's branches fills "Client From" and
    // "Client To"; closed without a choice it leaves them as they were.
    // Leaving "Client From" copies it.
    void clientBoxes()
    {
        WindowCompany c;
        ScopedRecorder rec;
        interest::FrmIntCalc w(c.s);
        w.show();
        auto &k = w.kit();
        k.setText(QStringLiteral("Text3"), QStringLiteral("A101"));
        QFocusEvent out(QEvent::FocusOut);
        // The event is sent straight to the box, so this step does not depend on the test window
        // having the keyboard focus.
        QApplication::sendEvent(k.as<QLineEdit>(QStringLiteral("Text3")), &out);
        QCOMPARE(k.text(QStringLiteral("Text10")), QStringLiteral("A101"));
        QString listName;
        bool choose = true;
        ui::ScopedModalRunner runner([&](QDialog &d) {
            listName = d.objectName();
            if (auto *picker = qobject_cast<ui::PickerDialog *>(&d); picker && choose) {
                // The search is switched to codes before typing, so "B2" leaves B202 as the first
                // row. Choosing row 0 before the filter would take another client.
                d.findChild<QComboBox *>(QStringLiteral("Combo2"))->setCurrentText(QStringLiteral("Code"));
                QTest::keyClicks(d.findChild<QLineEdit *>(QStringLiteral("Text1")), "B2");
                picker->choose(0, false);
            }
            // Without a choice the result of a fresh dialog is 0, which is Rejected.
            return d.result();
        });
        child<QAbstractButton>(w, "Command3")->click();
        QCOMPARE(listName, QStringLiteral("clienthelp"));
        QCOMPARE(k.text(QStringLiteral("Text3")), QStringLiteral("B202"));
        // One choice sets both boxes, so a range left from A101 cannot end before it starts.
        QCOMPARE(k.text(QStringLiteral("Text10")), QStringLiteral("B202"));
        choose = false;
        child<QAbstractButton>(w, "Command3")->click();
        QCOMPARE(k.text(QStringLiteral("Text3")), QStringLiteral("B202"));
        QCOMPARE(k.text(QStringLiteral("Text10")), QStringLiteral("B202"));
    }

    // Enter moves on from a box, in the order the window declares; Esc
    // closes the window without a question (it holds criteria only).
    void enterMovesOnAndEscCloses()
    {
        WindowCompany c;
        ScopedRecorder rec;
        // Made with new because closing the window deletes it; the QPointer turns null at that
        // moment, which the end of the test waits for.
        QPointer<interest::FrmIntCalc> w = new interest::FrmIntCalc(c.s);
        w->show();
        // Until the window is active, focusWidget() may be null and the comparisons below would
        // read through it.
        QVERIFY(QTest::qWaitForWindowActive(w));
        auto *rate = w->kit().as<QLineEdit>(QStringLiteral("Text5"));
        rate->setFocus();
        QTest::keyClick(rate, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("Check1"));
        auto *from = w->kit().as<QLineEdit>(QStringLiteral("Text3"));
        from->setFocus();
        QTest::keyClick(from, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("Text10"));
        // Text has been entered by now, so the missing question on Esc is a real result and not
        // that of an untouched window.
        w->kit().setText(QStringLiteral("Text8"), QStringLiteral("typed"));
        QTest::keyClick(w, Qt::Key_Escape);
        // The deletion may come from a later turn of the event loop, so the check is repeated
        // until it holds or times out.
        QTRY_VERIFY(!w);
        QVERIFY(rec.shown.isEmpty());
    }
};

} // namespace formstest

using formstest::InterestFormsTest;
// Uses the bare class name from the using line above.
KOVRA_TEST(InterestFormsTest)

#include "FormsTest.moc"
