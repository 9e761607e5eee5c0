/*
 * Drives the brokerage forms as a user would, by finding controls by name, typing, choosing and
 * clicking, and then checks the messages, the state of the controls and the stored rows. The forms
 * work on a session with a second connection to the test database, while the tests write and read
 * their rows through the first one. Message boxes go to a recorder and modal dialogs to a runner,
 * so no test waits for a person. Some form methods are called directly, because filling a box from
 * code does not raise the signals that mark the end of typing.
 */
#include "BrokerageFixture.h"
#include "TestMain.h"

#include "brokerage/forms/BrokHelp.h"
#include "brokerage/forms/Brok_Pwd.h"
#include "brokerage/forms/Slab_BrokCopy.h"
#include "brokerage/forms/brokcal.h"
#include "brokerage/forms/brokcheck.h"
#include "brokerage/forms/brokslab.h"
#include "common/Session.h"
#include "core/Messages.h"
#include "ui/FormRegistry.h"
#include "ui/FormKit.h"
#include "ui/Grid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>

using namespace kovra;
using namespace kovra::test;
using Slab = BrokerageCompany::Slab;
using Trade = BrokerageCompany::Trade;

namespace brokerageformstest {

// The session has its own connection, so a test sees a form's writes through c.t after the form
// has committed them. The login name appears again in the update stamp that the slab form shows.
struct Company : BrokerageCompany {
    Session session;
    Company()
    {
        session.con3 = t.openAnother();
        session.LoginUser = QStringLiteral("ADMIN");
        session.MachineIp = QStringLiteral("10.0.0.7");
        session.MachineName = QStringLiteral("DESK7");
        session.exchanges = {QStringLiteral("NSE"), QStringLiteral("BSE")};
        session.exchange = QStringLiteral("NSE");
    }
};

// Looks a control up by object name and type, so a control of another type counts as missing. A
// miss ends the whole test program through qFatal, which is why callers use the result without a
// null check.
template <class W = QWidget>
W *ctl(QWidget &form, const char *name)
{
    auto *w = form.findChild<W *>(QString::fromLatin1(name));
    if (!w)
        qFatal("no control %s", name);
    return w;
}
// setText raises textChanged but neither textEdited nor editingFinished. A test that needs what
// follows the end of typing calls the form's method itself, such as showOwnerName or listPeriods.
void type(QWidget &form, const char *name, const QString &text) { ctl<QLineEdit>(form, name)->setText(text); }
void choose(QWidget &form, const char *name, const QString &item)
{
    auto *c = ctl<QComboBox>(form, name);
    const int i = c->findText(item);
    // A failed check here returns from this helper only; the calling test is marked as failed but
    // runs on.
    QVERIFY2(i >= 0 || c->isEditable(), qPrintable(item));
    if (i >= 0) {
        // Setting the index from code does not raise activated, the signal for a user's choice, so
        // it is emitted by hand.
        c->setCurrentIndex(i);
        Q_EMIT c->activated(i);
    } else {
        c->setEditText(item);
    }
}
// click() does nothing on a disabled button, so a button that is wrongly disabled shows up as a
// message that never came.
void click(QWidget &form, const char *name) { ctl<QPushButton>(form, name)->click(); }

} // namespace brokerageformstest

using namespace brokerageformstest;

class BrokerageFormsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void masterSavesAndShowsASlab()
    {
        Company c;
        c.client(QStringLiteral("C1"));
        ScopedRecorder rec;
        brokerage::brokslab form(c.session);
        QCOMPARE(ctl<QComboBox>(form, "Combo4")->currentText(), QStringLiteral("NSE"));
        // The form is never shown, so isVisible would be false for its controls. isVisibleTo tells
        // whether the control would appear if the form were shown.
        QVERIFY(!ctl<QLineEdit>(form, "Text7")->isVisibleTo(&form));
        type(form, "Text1", QStringLiteral("C1"));
        form.showOwnerName();
        QCOMPARE(ctl<QLineEdit>(form, "Text2")->text(), QStringLiteral("C1 Name"));
        // The client has no slab yet, and the form offers one wide period for it.
        QCOMPARE(ctl<QComboBox>(form, "Combo5")->currentText(), QStringLiteral("01-01-2000-31-12-2050"));
        choose(form, "Combo6", QStringLiteral("Unit"));
        QCOMPARE(ctl<QLabel>(form, "lblText5")->text(), QStringLiteral("Lot"));
        click(form, "Command6"); // no rate yet
        QCOMPARE(rec.last(), QStringLiteral("Fixed Brokerage is Missing!"));
        // A typed 0 counts as a rate; the refusal above was for boxes left empty.
        type(form, "Text4", QStringLiteral("0"));
        type(form, "Text5", QStringLiteral("20"));
        click(form, "Command6");
        QCOMPARE(rec.last(), QStringLiteral("Brokerage Successfully Added"));
        // A message inside a transaction would keep the transaction open for as long as the user
        // leaves the box on the screen.
        QVERIFY(rec.shownInsideTransaction().isEmpty());
        QCOMPARE(ctl<QLineEdit>(form, "Text1")->text(), QString()); // refreshed
        // The text chosen in Combo6 is stored as it stands in BROKTYPE, the column that the
        // fixture fills from Slab::basis.
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT BROKTYPE FROM {CUBROKSLAB} WHERE SLB_CLIENTCD = 'C1'")).toString(), QStringLiteral("Unit"));
        // Shown again.
        type(form, "Text1", QStringLiteral("C1"));
        form.listPeriods();
        QCOMPARE(ctl<QLineEdit>(form, "Text5")->text(), QStringLiteral("20"));
        QCOMPARE(ctl<QComboBox>(form, "Combo6")->currentText(), QStringLiteral("Unit"));
        // The expected stamp has a fixed date and time, so this check needs the program's clock
        // held at 10:30:00 on 16-06-2025.
        QVERIFY(ctl<QLabel>(form, "Label33")->text().startsWith(QStringLiteral("C1 Code UPDATE by ADMIN on 16-06-2025(10:30:00)")));
        // "Same Day" shows the sale rate and the side.
        choose(form, "Combo1", QStringLiteral("Same Day"));
        QVERIFY(ctl<QLineEdit>(form, "Text7")->isVisibleTo(&form));
        QCOMPARE(ctl<QComboBox>(form, "Combo2")->currentText(), QStringLiteral("Both Side"));
        QCOMPARE(form.v_broktype, QStringLiteral("SD"));
        // "Common" fixes the owner.
        ctl<QRadioButton>(form, "Option3")->click();
        QCOMPARE(ctl<QLineEdit>(form, "Text1")->text(), QStringLiteral("COMMON"));
        QVERIFY(!ctl<QLineEdit>(form, "Text1")->isEnabled());
        ctl<QRadioButton>(form, "Option1")->click();
        QVERIFY(ctl<QLineEdit>(form, "Text1")->isEnabled());
        // An unknown client code is refused.
        type(form, "Text1", QStringLiteral("NOBODY"));
        ui::FormKit *kit = form.findChild<ui::FormKit *>();
        // The refusal comes from inside showOwnerName. Run under the form's own guarded, it
        // arrives as a message that the recorder can read.
        kit->guarded([&] { form.showOwnerName(); });
        QCOMPARE(rec.last(), QStringLiteral("Invalid Client Code"));
    }

    // The stored slab runs from 01-01-2025 to 31-12-2050. A new period starts on the current day,
    // 16-06-2025, and takes over the end date; saving it adds a second row instead of changing the
    // first.
    void newPeriodFromTheForm()
    {
        Company c;
        c.client(QStringLiteral("C1"));
        Slab s;
        c.slab(s);
        ScopedRecorder rec;
        brokerage::brokslab form(c.session);
        type(form, "Text1", QStringLiteral("C1"));
        form.listPeriods();
        click(form, "Command7");
        QVERIFY(ctl<QLineEdit>(form, "Text9")->isEnabled());
        // Text9 holds the start and Text8 the end; joined, both are checked in one comparison.
        QCOMPARE(ctl<QLineEdit>(form, "Text9")->text() + ctl<QLineEdit>(form, "Text8")->text(), QStringLiteral("16-06-202531-12-2050"));
        type(form, "Text4", QStringLiteral("0.02"));
        click(form, "Command6");
        QCOMPARE(rec.last(), QStringLiteral("Brokerage Successfully Added"));
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {CUBROKSLAB}")).toInt(), 2);
    }

    // The gate checks the protected password exactly, every time "Ok" is
    // pressed; it stays open behind the master with the password typed
    // (before, it closed and emptied its box after one use), until "Exit".
    void passwordGateInFrontOfTheMaster_data()
    {
        // The rows differ from the right password by one thing each, so a check that ignores case
        // or trims blanks would fail here.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("opens");
        QTest::newRow("the password") << "ABCDEFG" << true;
        QTest::newRow("another case") << "abcdefg" << false;
        QTest::newRow("a blank more") << "ABCDEFG " << false;
        QTest::newRow("empty") << "" << false;
    }
    void passwordGateInFrontOfTheMaster()
    {
        QFETCH(QString, typed);
        QFETCH(bool, opens);
        Company c;
        // The variables are set before the form is made, because the gate variable decides which
        // form the menu name brings. They belong to the whole process and are unset again at the
        // end.
        qputenv("KOVRA_BROKMASTERGATE", "1");
        qputenv("KOVRA_BROKMASTERPASSWORD", "ABCDEFG");
        // The form is made without a parent, so the unique_ptr is its only owner.
        std::unique_ptr<QWidget> w(ui::formFor(QStringLiteral("brkquery"))(c.session, nullptr));
        auto *gate = qobject_cast<brokerage::Brok_Pwd *>(w.get());
        QVERIFY(gate);
        QStringList opened;
        // Stands in for the user of each modal dialog. It notes the dialog's name, a blank and the
        // content of its Text1, then closes it with Rejected. An entry that ends in the blank
        // proves that the owner box was empty.
        ui::ScopedModalRunner runner([&](QDialog &d) -> int {
            // the master opens with nothing filled in
            opened << d.objectName() + QLatin1Char(' ') + ctl<QLineEdit>(d, "Text1")->text();
            return int(QDialog::Rejected);
        });
        ScopedRecorder rec;
        // Counts the closings of the gate: none after two presses of Command1, one after Command2.
        QSignalSpy finished(gate, &QDialog::finished);
        type(*gate, "Text1", typed);
        QCOMPARE(ctl<QLineEdit>(*gate, "Text1")->echoMode(), QLineEdit::Password);
        click(*gate, "Command1");
        // The second press without new typing shows that the gate stays usable and checks again,
        // after a right password as well as after a wrong one.
        click(*gate, "Command1");
        if (opens) {
            QVERIFY(rec.texts().isEmpty());
            QCOMPARE(opened, (QStringList{"brokslab ", "brokslab "}));
        } else {
            QCOMPARE(rec.texts(), (QStringList{"Invalid Password", "Invalid Password"}));
            QCOMPARE(rec.shown.first().icon, Messages::Icon::None);
            QVERIFY(opened.isEmpty());
        }
        QCOMPARE(finished.count(), 0);
        QCOMPARE(ctl<QLineEdit>(*gate, "Text1")->text(), typed);
        click(*gate, "Command2");
        QCOMPARE(finished.count(), 1);
        qunsetenv("KOVRA_BROKMASTERGATE");
        qunsetenv("KOVRA_BROKMASTERPASSWORD");
    }

    void withoutTheGateTheMenuItemOpensTheMaster()
    {
        Company c;
        // The variable belongs to the process, not to one test, so it is cleared here instead of
        // trusting the order of the tests.
        qunsetenv("KOVRA_BROKMASTERGATE");
        std::unique_ptr<QWidget> w(ui::formFor(QStringLiteral("brkquery"))(c.session, nullptr));
        QVERIFY(qobject_cast<brokerage::brokslab *>(w.get()));
    }

    void slabListPicks()
    {
        Company c;
        Slab s;
        s.owner = QStringLiteral("ALPHA");
        c.slab(s);
        s.owner = QStringLiteral("BETA");
        c.slab(s);
        s.owner = QStringLiteral("COMMON");
        c.slab(s);
        brokerage::BrokHelp list(c.session);
        auto *grid = ctl<ui::Grid>(list, "Grid1");
        // The heading counts as a row: ALPHA and BETA make 3 with it, and COMMON is not listed.
        // After the filter B the heading and BETA are left, which makes 2.
        QCOMPARE(grid->rows(), 3);
        type(list, "Text1", QStringLiteral("B"));
        QCOMPARE(grid->rows(), 2);
        QCOMPARE(grid->cellText(1, 2), QStringLiteral("BETA"));
        // A click on the owner does not pick; one on the blank column does.
        Q_EMIT grid->clicked(grid->model()->index(0, 1));
        QVERIFY(list.v_client.isEmpty());
        // The model's indexes leave out the grid's heading row and first column, so model cell (0,
        // 0) is grid cell (1, 1) and the owner in grid cell (1, 2) is model cell (0, 1).
        Q_EMIT grid->clicked(grid->model()->index(0, 0));
        QCOMPARE(list.v_client, QStringLiteral("BETA"));
        QVERIFY(!ctl<QPushButton>(list, "Command4")->isEnabled()); // no report shown yet
    }

    void slabCopyFromTheForm()
    {
        Company c;
        c.client(QStringLiteral("C1"));
        Slab s;
        s.owner = QStringLiteral("GOLD");
        c.slab(s);
        // The fixture's slab writer does not fill CODETYPE, so it is set here; the form then
        // offers GOLD as its one set to copy from.
        c.t->exec(QStringLiteral("UPDATE {CUBROKSLAB} SET CODETYPE = 'SLAB'"));
        ScopedRecorder rec;
        brokerage::Slab_BrokCopy form(c.session);
        QCOMPARE(ctl<QComboBox>(form, "Combo1")->count(), 1);
        choose(form, "Combo1", QStringLiteral("GOLD"));
        form.listFromSet();
        // The owner has a row of its own and its slabs follow below it, so the instrument is found
        // in row 2.
        QCOMPARE(ctl<ui::Grid>(form, "Grid1")->cellText(1, 1), QStringLiteral("GOLD"));
        QCOMPARE(ctl<ui::Grid>(form, "Grid1")->cellText(2, 2), QStringLiteral("AllTyp"));
        click(form, "Command3");
        QCOMPARE(rec.last(), QStringLiteral("Code is Missing!"));
        choose(form, "Combo2", QStringLiteral("GOLD"));
        type(form, "Text2", QStringLiteral("C1"));
        click(form, "Command3");
        QCOMPARE(rec.last(), QStringLiteral("Brokerage Successfully Copied\n1 slab row copied to C1"));
        QVERIFY(rec.shownInsideTransaction().isEmpty());
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {CUBROKSLAB} WHERE SLB_CLIENTCD = 'C1'")).toInt(), 1);
    }

    // One form goes through the outcomes of a run in turn: trades priced with one client left out,
    // a day without trades, a day already billed and a locked date. Each step undoes or replaces
    // the condition of the step before, so a message has one possible cause.
    void recalculationWindowTellsAfterTheRun()
    {
        Company c;
        c.client(QStringLiteral("C1"));
        c.client(QStringLiteral("C2"), nullptr); // no settings for the exchange: left unpriced
        Slab s;
        s.fixedBrok = "0.01";
        c.slab(s);
        Trade t;
        const qint64 priced = c.trade(t);
        t.client = QStringLiteral("C2");
        c.trade(t);
        auto *w = ui::formFor(QStringLiteral("bcal"))(c.session, nullptr);
        auto *form = qobject_cast<brokerage::brokcal *>(w);
        QVERIFY(form);
        // The box starts with the current day, which is also the default date of the fixture's
        // trades; the first run needs no typed date.
        QCOMPARE(ctl<QLineEdit>(*form, "Text1")->text(), QStringLiteral("16-06-2025"));
        QList<QStringList> listed;
        ui::ScopedModalRunner runner([&](QDialog &d) {
            auto *grid = d.findChild<ui::Grid *>(QStringLiteral("Grid1"));
            // Row 0 holds the headings, so reading starts at 1. The test for grid skips dialogs
            // that have no Grid1.
            for (int r = 1; grid && r < grid->rows(); ++r)
                listed << QStringList{grid->cellText(r, 1), grid->cellText(r, 2)};
            return int(QDialog::Accepted);
        });
        ScopedRecorder rec;
        ctl<QCheckBox>(*form, "Check4")->setChecked(true);
        click(*form, "Command4");
        // The count covers both trades, but the 8.30 comes from C1 alone.
        QCOMPARE(rec.texts().first(), QStringLiteral("Brokerage Calculated Successfully\n2 trades of NSE on 16-06-2025, brokerage 8.30"));
        QVERIFY(rec.shownInsideTransaction().isEmpty());
        QVERIFY(listed.contains(QStringList{"C2", "Brokerage Not Defined"}));
        // 0.01 per cent of 83.25 is 0.008325, kept to the client's four decimals as 0.0083 a unit.
        // For 1000 units that is 8.3, and the net price of the buy becomes 83.25 + 0.0083 =
        // 83.2583.
        QCOMPARE(c.brokerage(priced), QStringLiteral("0.0083 8.3 83.2583 Y"));
        // A day without trades used to be "calculated successfully" too.
        rec.clear();
        // Emptied so that the check below speaks of this run and not of the rows listed by the
        // first.
        listed.clear();
        ctl<QLineEdit>(*form, "Text1")->setText(QStringLiteral("17-06-2025"));
        ctl<QLineEdit>(*form, "Text2")->setText(QStringLiteral("17-06-2025"));
        click(*form, "Command4");
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("No trades of NSE on 17-06-2025: no brokerage calculated")});
        QVERIFY(listed.isEmpty());
        ctl<QLineEdit>(*form, "Text1")->setText(QStringLiteral("16-06-2025"));
        ctl<QLineEdit>(*form, "Text2")->setText(QStringLiteral("16-06-2025"));
        // A billed day used to say "No trades" too.
        c.t->exec(QStringLiteral("UPDATE {CUTRNMAST} SET POSTINGFLAG = 'Y' WHERE EXCHANGE = 'NSE'"));
        rec.clear();
        click(*form, "Command4");
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("The 2 trades of NSE on 16-06-2025 are billed: their brokerage stays as billed "
                                                         "(cancel the bills to recalculate it)")});
        // Without this reset the next run would meet billed trades as well as the lock.
        c.t->exec(QStringLiteral("UPDATE {CUTRNMAST} SET POSTINGFLAG = NULL WHERE EXCHANGE = 'NSE'"));
        // A locked date is refused, nothing written.
        c.t->exec(QStringLiteral("UPDATE {CUPARA} SET DATABLOCKDATE = ? WHERE EXCHANGE = 'NSE'"), {day(20)});
        // The lock date of 20 June lies after the day of the run, so 16 June falls under it.
        rec.clear();
        click(*form, "Command4");
        QCOMPARE(rec.last(), QStringLiteral("Data is Locked for this date! Contact ADMIN to Release Lock "));
        // The form has no parent to delete it, so the test does.
        delete w;
    }

    // After a same-day run the status line keeps its last client, as the
    // run left it, and a normal run leaves it so (it went back to "Status").
    void theStatusKeepsTheLastClientOfASameDayRun()
    {
        Company c;
        for (const char *code : {"C1", "C2"}) {
            const QString client = QString::fromLatin1(code);
            c.client(client);
            Slab s;
            s.owner = client;
            s.brokType = QStringLiteral("SD");
            s.fixedBrok = "0.01";
            c.slab(s);
            Trade t;
            t.client = client;
            c.trade(t);
            // The sale of 1000 closes the purchase of the same day, which gives each client a
            // same-day position to price.
            t.qty = "-1000";
            c.trade(t);
        }
        brokerage::brokcal form(c.session);
        auto *status = ctl<QLabel>(form, "Label8");
        QCOMPARE(status->text(), QStringLiteral("Status"));
        ui::ScopedModalRunner runner([](QDialog &) { return int(QDialog::Accepted); });
        ScopedRecorder rec;
        choose(form, "Combo2", QStringLiteral("SAME DAY"));
        click(form, "Command4");
        // The start of the message is enough, since the amounts are not the subject here. On a
        // failure the recorded messages are printed.
        QVERIFY2(rec.texts().first().startsWith(QStringLiteral("Brokerage Calculated Successfully")), qPrintable(rec.texts().join(QLatin1Char('\n'))));
        // Both clients are priced in the run and C2 comes last, so its code is the one that stays.
        QCOMPARE(status->text(), QStringLiteral("Same Day : C2"));
        choose(form, "Combo2", QStringLiteral("NORMAL"));
        click(form, "Command4");
        QCOMPARE(status->text(), QStringLiteral("Same Day : C2"));
    }

    void checkListShowsItsRows()
    {
        brokerage::CheckList list{QStringLiteral("Zero Brokerage"), {QStringLiteral("Code"), QStringLiteral("Date"), QStringLiteral("Brokerage")},
                       {{QStringLiteral("C1"), QStringLiteral("16-06-2025"), QStringLiteral("0")}}};
        brokerage::brokcheck check(list);
        auto *grid = ctl<ui::Grid>(check, "Grid1");
        // Row 0 holds the headings and the list's columns start at grid column 1, so Date, the
        // second heading, is in column 2.
        QCOMPARE(grid->cellText(0, 2), QStringLiteral("Date"));
        QCOMPARE(grid->cellText(1, 1), QStringLiteral("C1"));
        click(check, "Command1");
        // Command1 reports the user's choice to go on through this flag, which is read after the
        // click.
        QVERIFY(check.ContFlag);
    }
};

// The class with Q_OBJECT is defined in this source file, so the generated moc code is included
// below it, where the class is complete.
KOVRA_TEST(BrokerageFormsTest)
#include "BrokerageFormsTest.moc"
