/*
 * Drives the brokerage forms through their named controls against a fresh company per test, then
 * checks the messages shown, the grids and the stored rows. Company supplies the session that each
 * form is built on, while ctl(), type() and click() reach the widgets by object name. A
 * ScopedRecorder is set up before the form so that its messages can be compared afterwards. Where
 * typing alone would not start a look-up, the test calls the form's own method before going on.
 */
#include "SchemeFixture.h"
#include "TestMain.h"

#include "brokerage/forms/AdvBrokMaster.h"
#include "brokerage/forms/Adhocmst.h"
#include "brokerage/forms/Cal_trdmst.h"
#include "brokerage/forms/IntroMaster.h"
#include "brokerage/forms/Lotbrokcal.h"
#include "brokerage/forms/Schememst.h"
#include "ui/EditGrid.h"
#include "common/Session.h"
#include "core/Messages.h"
#include "ui/FormRegistry.h"
#include "ui/Grid.h"

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace kovra;
using namespace kovra::test;

namespace schemeformstest {

struct Company : SchemeCompany {
    Session session;
    Company()
    {
        // The session gets a connection of its own, apart from the one the fixture writes and
        // checks through.
        session.con3 = t.openAnother();
        session.LoginUser = QStringLiteral("ADMIN");
        session.exchanges = {QStringLiteral("NSE"), QStringLiteral("BSE")};
        session.exchange = QStringLiteral("NSE");
    }
};

// Finds a child at any depth by both widget type and object name. A missing control, or one of
// another type, ends the whole program through qFatal, so callers can use the result without a
// null check.
template <class W = QWidget>
W *ctl(QWidget &form, const char *name)
{
    auto *w = form.findChild<W *>(QString::fromLatin1(name));
    if (!w)
        qFatal("no control %s", name);
    return w;
}
void type(QWidget &form, const char *name, const QString &text) { ctl<QLineEdit>(form, name)->setText(text); }
void click(QWidget &form, const char *name) { ctl<QPushButton>(form, name)->click(); }

} // namespace schemeformstest

using namespace schemeformstest;

// The scheme run's window and the advance master, driven through their controls.
class SchemeFormsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Proceed computes, says what it did after the commit, and lists the
    // clients still without brokerage.
    void proceedThenCheckList()
    {
        Company c;
        c.schemeClient(QStringLiteral("C1"), QStringLiteral("LOT"));
        // C1 is on LOT, so this 25 applies to it. Its 2000 quantity is expected to count as two
        // lots: 2 x 25 = 50, the brokerage checked below. C2 trades the same quantity but has no
        // scheme, which puts it on the check list.
        c.rate({QStringLiteral("ZZZZZZ"), QStringLiteral("LOT"), "25"});
        c.client(QStringLiteral("C2"));
        BrokerageCompany::Trade t;
        t.qty = "2000";
        c.trade(t);
        t.client = QStringLiteral("C2");
        c.trade(t);
        // Clears the flag on both trades, so the "Y" checked at the end can only come from the
        // run.
        c.t->exec(QStringLiteral("UPDATE {CUTRNMAST} SET BROKRECAL = NULL"));
        ScopedRecorder rec;
        QList<QList<QStringList>> lists;
        // Must be in place before Proceed is clicked, since it answers the dialog in place of a
        // user. The rows are copied while the dialog still exists.
        ui::ScopedModalRunner runner([&](QDialog &d) {
            lists.append(ctl<ui::Grid>(d, "Grid1")->shownRows());
            return int(QDialog::Rejected);
        });
        brokerage::Lotbrokcal form(c.session);
        type(form, "Text1", QStringLiteral("16-06-2025"));
        type(form, "Text2", QStringLiteral("16-06-2025"));
        click(form, "Command1");
        QCOMPARE(rec.shown.size(), 1);
        QVERIFY(rec.last().startsWith(QLatin1String("Successfully Calculated Brokerage\nLot-wise: 1 trade")));
        QCOMPARE(rec.shownInsideTransaction(), QStringList());
        QCOMPARE(lists.size(), 1);
        // value() yields an empty list when the row is absent, so a short list fails the
        // comparison instead of reading out of range.
        QCOMPARE(lists[0].value(1), (QStringList{"C2", "Brokerage Not Defined"}));
        QCOMPARE(c.state().first(), QStringLiteral("50 Y"));
        // A picture is saved only when the variable is set; no check depends on it.
        if (qEnvironmentVariableIsSet("KOVRA_GRAB"))
            form.grab().save(QStringLiteral("/tmp/i52a/Lotbrokcal.png"));
    }

    void advanceSaveChooseDelete()
    {
        Company c;
        c.client(QStringLiteral("C1"));
        c.t->exec(QStringLiteral("UPDATE {CUPARA} SET ADV_BROK_CONTRA = 'ADVCON'"));
        ScopedRecorder rec;
        brokerage::AdvBrokMaster form(c.session);
        type(form, "Text1", QStringLiteral("C1"));
        // setText() does not emit editingFinished as a user leaving the field would, so the client
        // look-up is called directly.
        form.showClient();
        type(form, "Text2", QStringLiteral("01-06-2025"));
        type(form, "Text3", QStringLiteral("30-06-2025"));
        type(form, "Text4", QStringLiteral("1500.50"));
        ctl<QCheckBox>(form, "Check1")->setChecked(true);
        click(form, "Command1");
        QCOMPARE(rec.last(), QStringLiteral(" RECORD INSERTED."));
        auto *grid = ctl<ui::Grid>(form, "Grid1");
        // rows() counts the heading too: 2 means one record, and 1 after the deletion means none.
        // cellText() therefore finds the record at row 1, while chooseRow() numbers the records
        // from 0.
        QCOMPARE(grid->rows(), 2);
        QCOMPARE(grid->cellText(1, 4), QStringLiteral("1500.50"));
        // Emptied first, so the date checked next must have been put back by chooseRow().
        type(form, "Text2", QString());
        form.chooseRow(0);
        QCOMPARE(ctl<QLineEdit>(form, "Text2")->text(), QStringLiteral("01-06-2025"));
        if (qEnvironmentVariableIsSet("KOVRA_GRAB"))
            form.grab().save(QStringLiteral("/tmp/i52a/AdvBrokMaster.png"));
        click(form, "Command2");
        QCOMPARE(rec.last(), QStringLiteral("1 Row Deleted."));
        QCOMPARE(grid->rows(), 1);
    }

    // The amount shows two places once left ("1,500" typed showed "1500").
    void advanceAmountShowsTwoPlacesWhenLeft_data()
    {
        // The column names must match the QFETCH variables of the test that runs once for each row
        // below.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("grouping comma") << "1,500" << "1500.00";
        QTest::newRow("one place") << "12.5" << "12.50";
        QTest::newRow("emptied") << "" << "0.00";
    }
    void advanceAmountShowsTwoPlacesWhenLeft()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        Company c;
        ScopedRecorder rec;
        brokerage::AdvBrokMaster form(c.session);
        auto *amount = ctl<QLineEdit>(form, "Text4");
        // Focus events are sent straight to the field, so the result does not depend on the window
        // being shown or active. FocusIn comes first, as it would for a user, and FocusOut is what
        // brings the two places: "12.5" becomes "12.50".
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(amount, &in);
        // Removes whatever the field held, so the typed keys stand alone; in the "emptied" case no
        // key follows and the field is left blank.
        amount->clear();
        QTest::keyClicks(amount, typed);
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(amount, &out);
        QCOMPARE(amount->text(), shown);
        QVERIFY(rec.shown.isEmpty());
    }

    // Ticked schemes are saved into the chosen set; a new set from a typed day.
    void schemeSets()
    {
        Company c;
        c.client(QStringLiteral("C1"));
        ScopedRecorder rec;
        brokerage::Schememst form(c.session);
        form.setClient(QStringLiteral("C1"));
        // A client with no scheme rows is still offered one range to save into.
        QCOMPARE(ctl<QComboBox>(form, "Combo5")->currentText(), QStringLiteral("01-01-2000-31-12-2050"));
        auto *grid = ctl<ui::EditGrid>(form, "fp");
        // Column 3 holds the tick as "1" or "0", and column 4 the schedule by name.
        grid->enterText(1, 3, QStringLiteral("1"));
        grid->enterText(2, 3, QStringLiteral("1"));
        grid->enterText(2, 4, QStringLiteral("QUARTERLY"));
        click(form, "Command5");
        QCOMPARE(rec.last(), QStringLiteral("Successfully Updated"));
        form.proposeNewSet();
        type(form, "Text9", QStringLiteral("01-04-2021"));
        // Only the scheme in row 2 stays ticked for the new set, and it keeps the QUARTERLY
        // schedule entered for the first one.
        grid->enterText(1, 3, QStringLiteral("0"));
        click(form, "Command5");
        QCOMPARE(ctl<QComboBox>(form, "Combo5")->currentText(), QStringLiteral("01-04-2021-31-12-2050"));
        QCOMPARE(grid->text(1, 3), QStringLiteral("0"));
        QCOMPARE(grid->text(2, 4), QStringLiteral("QUARTERLY"));
        // The first save wrote two rows. The new set closes the carried-over scheme and adds it
        // again from 01-04-2021, while the unticked one keeps its row: 2 + 1 = 3.
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {SCHEMEMST}")).toInt(), 3);
        if (qEnvironmentVariableIsSet("KOVRA_GRAB"))
            form.grab().save(QStringLiteral("/tmp/i52a/Schememst.png"));
    }

    void terminalCharge()
    {
        Company c;
        ScopedRecorder rec;
        brokerage::Cal_trdmst form(c.session);
        type(form, "Text1", QStringLiteral("T1"));
        form.listRanges();
        QCOMPARE(ctl<QComboBox>(form, "Combo5")->currentText(), QStringLiteral("01-01-2000-31-12-2050"));
        type(form, "Text2", QStringLiteral("15"));
        click(form, "Command5");
        QCOMPARE(rec.last(), QStringLiteral("Brokerage Successfully Added"));
        // Saving empties the terminal id, so the second click has none to save. It is refused, and
        // the count stays at 1.
        QCOMPARE(ctl<QLineEdit>(form, "Text1")->text(), QString());
        click(form, "Command5");
        QCOMPARE(rec.last(), QStringLiteral("Ctcl Id is Missing!"));
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {CALL_TRADE_MST}")).toInt(), 1);
    }

    // Rows added with "+" are saved; a row without its amount is refused.
    void schemeRatesGrid()
    {
        Company c;
        ScopedRecorder rec;
        brokerage::Adhocmst form(c.session);
        QCOMPARE(ctl<QLineEdit>(form, "Text1")->text(), QStringLiteral("ZZZZZZ"));
        auto *grid = ctl<ui::EditGrid>(form, "fp1");
        QCOMPARE(grid->text(1, 2), QStringLiteral("99999999999.99"));
        // No fixed amount: nothing saved, nothing shown.
        click(form, "Command5");
        QCOMPARE(rec.texts(), QStringList());
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {FIXBROKMAST}")).toInt(), 0);
        // Row 1 now has its amount and "+" adds row 2 without one, so the save is refused by row
        // number. This differs from the single blank row above, which is passed over without a
        // message.
        grid->enterText(1, 3, QStringLiteral("25"));
        click(form, "Command6");
        click(form, "Command5");
        QCOMPARE(rec.last(), QStringLiteral("Fixed Amt / Percentage is Missing in row 2!"));
        grid->enterText(2, 3, QStringLiteral("30"));
        click(form, "Command5");
        QCOMPARE(rec.last(), QStringLiteral("Brokerage Successfully Added"));
        // Exactly two rows shows that the refused attempt stored nothing, not even the complete
        // row 1.
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {FIXBROKMAST} WHERE CLIENTCD = 'ZZZZZZ' AND BROKTYPE = 'TC'")).toInt(), 2);
        QCOMPARE(grid->rowCount(), 2);
        if (qEnvironmentVariableIsSet("KOVRA_GRAB"))
            form.grab().save(QStringLiteral("/tmp/i52a/Adhocmst.png"));
    }

    void introducerGrid()
    {
        Company c;
        ScopedRecorder rec;
        brokerage::IntroMaster form(c.session);
        type(form, "Text1", QStringLiteral("C1"));
        form.showdata();
        auto *grid = ctl<ui::EditGrid>(form, "Grid1");
        QCOMPARE(grid->rowCount(), 1);
        click(form, "Command1");
        QCOMPARE(rec.last(), QStringLiteral("All Fields are Mandatory!"));
        // The percentage goes in before the end date, because leaving the date cell is what opens
        // the next row.
        grid->enterText(1, 3, QStringLiteral("5"));
        // The date cell is made active so that moveTo() really leaves it. Leaving turns 310321
        // into 31-03-2021 and adds a row starting the day after, 01-04-2021, so the ranges follow
        // on without a gap.
        grid->setActiveCell(1, 2);
        grid->enterText(1, 2, QStringLiteral("310321"));
        grid->moveTo(1, 3);
        QCOMPARE(grid->text(1, 2), QStringLiteral("31-03-2021"));
        QCOMPARE(grid->rowCount(), 2);
        QCOMPARE(grid->text(2, 1), QStringLiteral("01-04-2021"));
        grid->enterText(2, 3, QStringLiteral("7.5"));
        click(form, "Command1");
        QCOMPARE(rec.last(), QStringLiteral("Intro Tax Master Saved Successfully"));
        QCOMPARE(brokerage::loadIntro(c.db(), QStringLiteral("C1"), QStringLiteral("NSE")).size(), 2);
    }
};

// The class uses Q_OBJECT inside a source file, so its .moc file has to be included after the
// class.
KOVRA_TEST(SchemeFormsTest)
#include "SchemeFormsTest.moc"
