/*
 * Drives the delivery windows as an operator would and checks the boxes, the messages and the
 * stored rows. Each test builds a company with a session, opens a window on that session, fills
 * boxes by control name through the window's kit and presses buttons or calls the handler for
 * leaving a box. Messages go to a recorder, which answers questions, and modal dialogs go to a
 * runner, whose function works the dialog and returns its result, so no test waits for a person.
 * The recorder and the runner must therefore be in place before the action that shows something.
 * The amounts expected follow from the slabs, multipliers and tax rate inserted with the company.
 */
#include "../app/ShellFixture.h"
#include "DeliveryFixture.h"
#include "TestMain.h"

#include "app/forms/Main.h"
#include "common/Session.h"
#include "core/Messages.h"
#include "delivery/forms/delvedit.h"
#include "delivery/forms/delventry.h"
#include "delivery/forms/MasterForms.h"
#include "delivery/forms/delvpost.h"
#include "delivery/forms/delvtrade.h"
#include "delivery/forms/mcxdelventry.h"
#include "delivery/forms/ncdexdlv.h"
#include "ui/EditGrid.h"
#include "ui/FormRegistry.h"
#include "ui/Grid.h"
#include "ui/PickerDialog.h"

#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QComboBox>
#include <QMdiArea>
#include <QPushButton>

using namespace kovra;
using namespace kovra::test;

namespace deliveryformtest {

// The entry window on the delivery company, signed in as ADMIN.
struct WindowCompany : DeliveryCompany {
    Session s;
    WindowCompany()
    {
        // The rate of 0.5 % on a price of 100 gives 0.50 a unit, below the minimum of 3, so
        // brokerage on this contract comes from the minimum in these tests.
        slab(QStringLiteral("C001"), QStringLiteral("SILVER"), QStringLiteral("Value"), "0.5", "3");
        // The session gets a connection of its own besides the one the company uses for its
        // checks.
        s.con3 = t.openAnother();
        s.user = t.owner();
        s.LoginUser = QStringLiteral("ADMIN");
        s.MachineIp = QStringLiteral("10.0.0.5");
        s.exchanges = {QStringLiteral("NCDEX"), QStringLiteral("MCX")};
        s.exchange = QStringLiteral("NCDEX");
    }
};

// Two GOLD obligations of one settlement on the delivery company, and the
// NCDEX window's session.
struct NcdexWindow : ObligationCompany {
    Session s;
    // Obligations 101 and 102 are worth 15 a unit: 750 for 50 and 300 for 20. The slab of 1 % has
    // no minimum, so 102 taken whole costs 3.00 and half of it 1.50.
    NcdexWindow()
    {
        import(file(QStringLiteral("o.csv"), QStringLiteral("NCDEX,OBL,16122026,N,2\n101,GOLD,WH01,INE001,50,0,0,750\n"
                                                            "102,GOLD,WH02,INE002,20,0,0,300\n")));
        slab(QStringLiteral("C001"), QStringLiteral("GOLD"), QStringLiteral("Value"), "1", nullptr);
        s.con3 = t.openAnother();
        s.user = t.owner();
        s.LoginUser = QStringLiteral("ADMIN");
        s.MachineIp = QStringLiteral("10.0.0.5");
        s.exchanges = {QStringLiteral("NCDEX")};
        s.exchange = QStringLiteral("NCDEX");
    }
    QString balance(const char *number)
    {
        // The number alone would not do once something is allocated; the condition on RECORDTYPE
        // keeps the query on the obligation's own row.
        return Decimal::fromVariant(t->scalar(QStringLiteral("SELECT BALQTY FROM {CODELIVERY} WHERE RECORDTYPE = '1' AND DELVRECVNO = ?"),
                                              {QString::fromLatin1(number)}))
            .toString();
    }
};

} // namespace deliveryformtest
using namespace deliveryformtest;

// The slots share no state: each one builds its own database and windows, so they can run alone or
// in another order.
class DeliveryFormTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theMenuItemsOpenTheWindows()
    {
        ShellFixture f;
        ScopedRecorder rec;
        Driver d;
        // The returned runner has to stay in scope while the windows open; letting go of it here
        // would take it out of use too early.
        auto runner = d.install();
        app::Main m;
        m.setMachine(testMachine());
        m.startUp();
        auto *area = m.findChild<QMdiArea *>(QStringLiteral("MdiArea"));
        // Pairs each menu item with the object name of its window. findChild matches names
        // exactly, so the mixed capitals of "DEPDETAIL" and "WAREHOUSE_imp" matter.
        for (const auto &[item, form] : {std::pair("m_delventry", "delventry"), std::pair("m_warehouse", "warehouse"),
                                         std::pair("m_depdetail", "DEPDETAIL"), std::pair("m_warehouseimp", "WAREHOUSE_imp"),
                                         std::pair("m_delvledger", "DelvLedgerFrm"),
                                         std::pair("m_delvimp", "delvimp"), std::pair("m_ncdexdlv", "ncdexdlv"),
                                         std::pair("m_delvpost", "delvpost"), std::pair("m_mcxdelventry", "mcxdelventry"),
                                         std::pair("m_delvtrade", "delvtrade"),
                                         std::pair("m_stkpos", "stkpos")}) {
            QAction *a = m.menuAction(QString::fromLatin1(item));
            // The item is tested before it is triggered: triggering a disabled action does
            // nothing, and the failure would then point at the window instead of the menu.
            QVERIFY2(a && a->isEnabled(), item);
            a->trigger();
            // Searches below the MDI area, so a window opened as a separate top-level one does not
            // count. The second argument names the window in the failure.
            QVERIFY2(area->findChild<QWidget *>(QString::fromLatin1(form)), form);
        }
        // A window that complains while it opens fails the test, and the texts it showed are
        // printed.
        QVERIFY2(rec.texts().isEmpty(), qPrintable(rec.texts().join(QLatin1Char('\n'))));
    }

    // The net follows the client and the delivery type as they change (it
    // used to keep the figure of the earlier client or type until another
    // box was left), and Save asks, saves and empties the screen.
    void theNetFollowsEveryChangeAndSaveSavesAndEmptiesTheFigures()
    {
        WindowCompany c;
        ScopedRecorder rec;
        delivery::delventry w(c.s);
        auto &k = w.kit();
        QCOMPARE(k.text(QStringLiteral("Combo1")), QStringLiteral("NCDEX"));
        QCOMPARE(k.text(QStringLiteral("Text1")), QStringLiteral("16-12-2026"));
        k.setText(QStringLiteral("Text2"), QStringLiteral("31-12-2026"));
        k.setText(QStringLiteral("Text4"), c.contract);
        k.setText(QStringLiteral("qty"), QStringLiteral("10"));
        k.setText(QStringLiteral("delv_price"), QStringLiteral("100"));
        k.setText(QStringLiteral("Text5"), QStringLiteral("C002"));
        // Setting the boxes from code is followed by an explicit recompute. The value is 10 x 100
        // x multiplier 1 = 1000.00, and C002 has no slab, so its brokerage is 0.00 and the net
        // equals the value.
        w.recompute();
        QCOMPARE(k.text(QStringLiteral("delv_value")), QStringLiteral("1000.00"));
        QCOMPARE(k.text(QStringLiteral("brok")), QStringLiteral("0.00"));
        QCOMPARE(k.text(QStringLiteral("netamt")), QStringLiteral("1000.00"));
        k.setText(QStringLiteral("Text5"), QStringLiteral("C001"));
        w.recompute();
        QCOMPARE(k.text(QStringLiteral("Text6")), QStringLiteral("Client C001"));
        // The minimum of 3 a unit on 10 units makes 30.00, and 1000.00 - 30.00 leaves 970.00.
        QCOMPARE(k.text(QStringLiteral("brok")), QStringLiteral("30.00"));
        QCOMPARE(k.text(QStringLiteral("netamt")), QStringLiteral("970.00"));
        // No recompute is called from here on: the tick and the change of type must refresh the
        // figures themselves. The tax is 3.708, shown as 3.71, and 970.00 - 3.71 gives 966.29.
        k.setChecked(QStringLiteral("Check1"), true); // 12.36 % on 30.00
        QCOMPARE(k.text(QStringLiteral("servicetax")), QStringLiteral("3.71"));
        QCOMPARE(k.text(QStringLiteral("netamt")), QStringLiteral("966.29"));
        // Turning the direction round turns the charges round too: they are now added to the
        // value, 1000.00 + 30.00 + 3.71 = 1033.71.
        k.setText(QStringLiteral("Option1"), QStringLiteral("Delivered To Client"));
        QCOMPARE(k.text(QStringLiteral("BROKFLAG")), QStringLiteral("Cr"));
        QCOMPARE(k.text(QStringLiteral("netamt")), QStringLiteral("1033.71"));

        // Pictures are saved when the variable names a folder; without it the test runs the same
        // checks.
        if (const QString pictures = qEnvironmentVariable("KOVRA_FORM_PICTURES"); !pictures.isEmpty())
            w.grab().save(QDir(pictures).filePath(QStringLiteral("h87_delventry.png")));
        k.as<QPushButton>(QStringLiteral("Command2"))->click();
        // Two messages in this order: the question, which the recorder answers with yes, and then
        // the result.
        QVERIFY2(rec.shown.size() == 2 && rec.shown[0].question, qPrintable(rec.texts().join(QLatin1Char('\n'))));
        QVERIFY(rec.shown[1].text.startsWith(QLatin1String("Delivery Successfully Saved: bill 1;")));
        // A message shown while a transaction is open would keep it open until the operator
        // answers, so none may appear there.
        QVERIFY(rec.shownInsideTransaction().isEmpty());
        QCOMPARE(c.text(QStringLiteral("SELECT DELVQTY FROM {CODELIVERY}")).toDouble(), 10.0);
        // every box empty, the figures too (they showed "0.00"), the sides of a receipt
        for (const char *box : {"Text5", "Text6", "Text2", "Text4", "qty", "delv_price", "servicetax", "STAx", "premdesc",
                                "delv_value", "brok", "netamt"})
            QVERIFY2(k.text(QString::fromLatin1(box)).isEmpty(), qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(box), k.text(QString::fromLatin1(box)))));
        QCOMPARE(k.text(QStringLiteral("Option1")), QStringLiteral("Recived From Client"));
        QStringList sides;
        // The sides are read in the order of this list and compared in the same order below, so
        // the two lists must be changed together.
        for (const char *list : {"STAXFLAG", "SALETaXFLAG", "BROKFLAG", "NETAMTFLAG", "PREMDESCFLAG"})
            sides << k.text(QString::fromLatin1(list));
        QCOMPARE(sides, (QStringList{"Dr", "Cr", "Dr", "Cr", "Cr"}));
        // The form list goes back to an entry of one space, which is not the same as an empty
        // text.
        QCOMPARE(k.as<QComboBox>(QStringLiteral("staxformno"))->currentText(), QStringLiteral(" "));
    }

    // An amount box is checked as it is left and keeps the focus with its
    // text as typed when refused (a quantity of 123456 or a price of 1000000
    // was refused only at Save); a price, premium or sales tax taken shows
    // two places (100.5 stayed "100.5").
    void theAmountBoxesAreCheckedAndShownAsTheyAreLeft_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("told");
        QTest::newRow("price of one place") << "delv_price" << "100.5" << "100.50" << "";
        // The pairs of rows sit on both sides of each limit: 999999 is taken as a price and
        // 1000000 refused, 99999 is taken as a quantity and 123456 refused.
        QTest::newRow("price at its limit") << "delv_price" << "999999" << "999999.00" << "";
        QTest::newRow("price over its limit") << "delv_price" << "1000000" << "1000000" << "Not a Valid Value";
        QTest::newRow("quantity at its limit") << "qty" << "99999" << "99999" << "";
        QTest::newRow("quantity over its limit") << "qty" << "123456" << "123456" << "Not a Valid Value";
        QTest::newRow("quantity of a sign alone") << "qty" << "-" << "-" << "Not a Numeric Value";
        // A minus sign by itself is no number, but a negative quantity passes this check on
        // leaving the box.
        QTest::newRow("negative quantity") << "qty" << "-5" << "-5" << "";
        // Tells decimal arithmetic from binary: as a double 2.675 lies just below the half and
        // would show 2.67.
        QTest::newRow("premium, a half") << "premdesc" << "2.675" << "2.68" << "";
        QTest::newRow("sales tax, whole") << "STAx" << "5" << "5.00" << "";
        // An empty box stays empty: it is neither refused nor turned into 0.00.
        QTest::newRow("empty price") << "delv_price" << "" << "" << "";
    }
    void theAmountBoxesAreCheckedAndShownAsTheyAreLeft()
    {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, told);
        WindowCompany c;
        ScopedRecorder rec;
        delivery::delventry w(c.s);
        auto &k = w.kit();
        // Contract and quantity are needed for the value checked at the end; with them in place a
        // price taken gives a figure at once.
        k.setText(QStringLiteral("Text4"), c.contract);
        k.setText(QStringLiteral("qty"), QStringLiteral("10"));
        auto *edit = k.as<QLineEdit>(box);
        // The focus events are sent by hand, so the test does not depend on the window being shown
        // and active. Entering comes before typing, as entering a box may itself change its text.
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(edit, &in);
        edit->setText(typed);
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(edit, &out);
        QCOMPARE(edit->text(), shown);
        // An empty `told` means that no message at all may appear, not one with an empty text.
        QCOMPARE(rec.texts(), told.isEmpty() ? QStringList() : QStringList{told});
        if (!told.isEmpty()) {
            QCOMPARE(rec.shown.last().title, QStringLiteral("Validate"));
            // Both sides are cast to int so that QCOMPARE can print them.
            QCOMPARE(int(rec.shown.last().icon), int(Messages::Icon::Warning));
        } else if (box == QLatin1String("delv_price") && !typed.isEmpty()) {
            // Multiplier 1 and quantity 10 make the value ten times the price: 100.50 gives
            // 1005.00. The price is taken from the text shown, so box and value must agree.
            QCOMPARE(k.text(QStringLiteral("delv_value")), (Decimal::fromString(shown) * Decimal(10)).toFixed(2));
        }
    }

    // Entering the expiry date starts it at the delivery date, each time the
    // operator enters it (it kept what it held).
    void enteringTheExpiryStartsItAtTheDeliveryDate()
    {
        WindowCompany c;
        ScopedRecorder rec;
        delivery::delventry w(c.s);
        auto &k = w.kit();
        auto *expiry = k.as<QLineEdit>(QStringLiteral("Text2"));
        // The expiry and the delivery date are given different values first; otherwise the copy
        // made on entering could not be told from the old text.
        k.setText(QStringLiteral("Text2"), QStringLiteral("31-12-2026"));
        k.setText(QStringLiteral("Text1"), QStringLiteral("18-12-2026"));
        // The reason carried by the event decides: Tab counts as the operator entering the box, so
        // it takes the delivery date.
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(expiry, &in);
        QCOMPARE(expiry->text(), QStringLiteral("18-12-2026"));
        expiry->setText(QStringLiteral("31-12-2026"));
        // With OtherFocusReason the typed expiry has to stay, or returning the focus after a
        // refusal would wipe the date the operator was about to correct.
        QFocusEvent back(QEvent::FocusIn, Qt::OtherFocusReason); // the program's own focus, a refusal's
        QApplication::sendEvent(expiry, &back);
        QCOMPARE(expiry->text(), QStringLiteral("31-12-2026"));
        QVERIFY(rec.shown.isEmpty());
    }

    // The contract button lists the commodity contracts of the exchange
    // expiring on the expiry date (and opens nothing without a date); the
    // second client's button fills the second client's box; a picker closed
    // without a choice leaves the box as it was.
    void thePickersFillTheirBoxes()
    {
        WindowCompany c;
        // Each extra contract misses the filter in one respect: the first is on NCDEX but expires
        // in January, the second expires on the right day but belongs to MCX. The list must
        // therefore hold the company's own contract alone.
        c.t->exec(QStringLiteral("INSERT INTO {COCONTRACTS} (CONTNAME, EXCHANGE, SYMBOL, INSTRUMENT_TYPE, EXPIRYDATE, COMULTIPLIER, MKTLOT) "
                                 "VALUES ('FUTCOMSILVER29JAN2027', 'NCDEX', 'SILVER', 'FUTCOM', ?, 1, 10), "
                                 "('FUTCOMGOLD31DEC2026', 'MCX', 'GOLD', 'FUTCOM', ?, 1, 10)"),
                  {QDate(2027, 1, 29), QDate(2026, 12, 31)});
        ScopedRecorder rec;
        delivery::delventry w(c.s);
        auto &k = w.kit();
        QStringList opened, listed;
        bool choose = true;
        // Called in place of a modal wait for each dialog. It notes which picker opened and what
        // it lists, then picks the last row or leaves without a choice, depending on `choose`. The
        // variables are captured by reference, so the test can switch `choose` between presses.
        ui::ScopedModalRunner runner([&](QDialog &d) {
            auto *picker = qobject_cast<ui::PickerDialog *>(&d);
            // QVERIFY would return without a value and does not compile in a function that returns
            // int, so an unexpected dialog ends the run here.
            if (!picker)
                qFatal("not a picker: %s", qPrintable(d.objectName()));
            opened << d.objectName();
            listed.clear();
            // The two pickers differ in the name of their grid and in the column that holds the
            // text put into the box.
            auto *grid = d.findChild<ui::Grid *>(d.objectName() == QLatin1String("conthelp") ? QStringLiteral("Grid1")
                                                                                              : QStringLiteral("DataGrid1"));
            const int column = d.objectName() == QLatin1String("conthelp") ? 1 : 2;
            for (int row = 0; row < grid->model()->rowCount(); ++row)
                listed << grid->model()->index(row, column).data().toString();
            if (choose)
                picker->choose(listed.size() - 1, false);
            return d.result();
        });
        // Pressed with the expiry still empty: the message must come instead of the picker, which
        // `opened` staying empty shows.
        k.as<QPushButton>(QStringLiteral("Command6"))->click();
        QVERIFY(opened.isEmpty());
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("Expiry Date Missing")});

        k.setText(QStringLiteral("Text2"), QStringLiteral("31-12-2026"));
        k.as<QPushButton>(QStringLiteral("Command6"))->click();
        QCOMPARE(listed, QStringList{c.contract});
        QCOMPARE(k.text(QStringLiteral("Text4")), c.contract);

        k.setChecked(QStringLiteral("Check2"), true);
        k.as<QPushButton>(QStringLiteral("Command10"))->click();
        QCOMPARE(opened.last(), QStringLiteral("clienthelp"));
        // The runner chose the last row, so the box must hold the last text listed.
        QCOMPARE(k.text(QStringLiteral("Text3")), listed.last());
        // From here both pickers close without a choice. Text3 is given a known value first, so
        // that a box emptied or overwritten by the closing picker would show.
        choose = false;
        k.setText(QStringLiteral("Text3"), QStringLiteral("C001"));
        k.as<QPushButton>(QStringLiteral("Command10"))->click();
        k.as<QPushButton>(QStringLiteral("Command6"))->click();
        QCOMPARE(k.text(QStringLiteral("Text3")), QStringLiteral("C001"));
        QCOMPARE(k.text(QStringLiteral("Text4")), c.contract);
    }

    // A refused entry names its box and stores nothing.
    void aRefusedEntryStoresNothing()
    {
        WindowCompany c;
        ScopedRecorder rec;
        delivery::delventry w(c.s);
        auto &k = w.kit();
        k.setText(QStringLiteral("Text2"), QStringLiteral("31-12-2026"));
        k.setText(QStringLiteral("Text4"), c.contract);
        // C999 is the one wrong entry; date, contract, quantity and price would pass, so the
        // refusal can come from the client alone.
        k.setText(QStringLiteral("Text5"), QStringLiteral("C999"));
        k.setText(QStringLiteral("qty"), QStringLiteral("10"));
        k.setText(QStringLiteral("delv_price"), QStringLiteral("100"));
        k.as<QPushButton>(QStringLiteral("Command2"))->click();
        QCOMPARE(rec.last(), QStringLiteral("Client Code Doesn't Exist"));
        QCOMPARE(c.text(QStringLiteral("SELECT COUNT(*) FROM {CODELIVERY}")), QStringLiteral("0"));
    }

    // The entry's "&Delivery Delete" lists the day's deliveries of one
    // direction; a marked one is deleted after the question, the others stay
    // (the row below the one chosen used to be marked).
    void theDeletionWindowDeletesTheMarkedDelivery()
    {
        WindowCompany c;
        ScopedRecorder rec;
        // Stores two deliveries that differ in their client, through the planning and saving
        // functions and not through the window, so the deletion is tested on its own.
        for (const char *client : {"C001", "C002"}) {
            delivery::DeliveryRequest r;
            r.exchange = c.exchange;
            r.dateText = QStringLiteral("16-12-2026");
            r.expiryText = QStringLiteral("31-12-2026");
            r.contractName = c.contract;
            r.clientCode = QString::fromLatin1(client);
            r.qtyText = QStringLiteral("10");
            r.priceText = QStringLiteral("100");
            r.loginUser = QStringLiteral("ADMIN");
            delivery::saveDelivery(c.db(), delivery::planDelivery(c.db(), r));
        }
        delivery::delventry w(c.s);
        int opened = 0;
        ui::ScopedModalRunner runner([&](QDialog &d) {
            auto *del = qobject_cast<delivery::delvedit *>(&d);
            if (!del)
                return 0;
            // Counted before the checks below. They cannot use QCOMPARE inside this function and
            // return 0 instead; a run that stops there shows up in the messages and tables
            // compared after the click.
            ++opened;
            auto &k = del->kit();
            k.as<QPushButton>(QStringLiteral("Command4"))->click();
            ui::Grid *g = del->grid();
            // rows() counts the heading, so two deliveries make 3. The value in column 7 is 10 x
            // 100 = 1000.00.
            if (g->rows() != 3 || g->cellText(1, 1) != QLatin1String("C001") || g->cellText(1, 7) != QLatin1String("1000.00"))
                return 0;
            // The model does not count the heading: its row 0 is row 1 of cellText. Mixing up the
            // two would choose the neighbouring delivery, which is why C001 is checked above and
            // C002 must survive below.
            g->setCurrentIndex(g->model()->index(0, 1)); // the first delivery
            k.as<QPushButton>(QStringLiteral("Command1"))->click();
            k.as<QPushButton>(QStringLiteral("Command3"))->click();
            // The heading and one delivery remain, so the window has read its list again after
            // deleting.
            return g->rows() == 2 ? 1 : 0;
        });
        w.kit().as<QPushButton>(QStringLiteral("Command8"))->click();
        QVERIFY2(opened == 1, qPrintable(rec.texts().join(QLatin1Char('\n'))));
        QCOMPARE(rec.texts(), (QStringList{QStringLiteral("Are You Sure To Save Transactions"),
                                           QStringLiteral("Delivery  Successfully Deleted\n1 delivery, 12 rows removed")}));
        QCOMPARE(rec.shown.last().title, QStringLiteral("Message"));
        QCOMPARE(c.text(QStringLiteral("SELECT CLIENTCODE FROM {CODELIVERY}")), QStringLiteral("C002"));
        // The ledger entries of the delivery must go with it, not just the delivery row.
        QCOMPARE(c.text(QStringLiteral("SELECT COUNT(*) FROM {PARTYTRN} WHERE PARTY_CD = 'C001'")), QStringLiteral("0"));
    }

    // The NCDEX window lists a date's obligations, a pick fills the panel and
    // stays on its obligation when the list is read again (a relist used to
    // switch it to whatever row took its place), the amounts follow each
    // box, and Save allocates; with editing enabled the obligation's
    // allocations open, one is rewritten and then deleted.
    void theNcdexWindowAllocatesAndEdits()
    {
        NcdexWindow c;
        ScopedRecorder rec;
        delivery::ncdexdlv w(c.s);
        auto &k = w.kit();
        k.setText(QStringLiteral("Text1"), QStringLiteral("16-12-2026"));
        k.as<QPushButton>(QStringLiteral("Command8"))->click();
        // The heading plus obligations 101 and 102.
        QCOMPARE(w.grid()->rows(), 3);
        // Save is disabled until an obligation has been picked, and is so again after saving.
        QVERIFY(!k.control(QStringLiteral("Command2"))->isEnabled());
        w.cellPicked(2, 1);
        QCOMPARE(w.grid()->cellText(2, 2), QStringLiteral("102"));
        QCOMPARE(k.text(QStringLiteral("Text3")), QStringLiteral("20"));
        QCOMPARE(k.text(QStringLiteral("Text8")), QStringLiteral("300.00"));
        // No client is entered yet, so there are no charges and the net equals the value of
        // 300.00.
        QCOMPARE(k.text(QStringLiteral("Text18")), QStringLiteral("300.00"));
        // Another settlement's obligation now lists before it.
        c.import(c.file(QStringLiteral("p.csv"), QStringLiteral("NCDEX,OBL,16122026,M,1\n100,GOLD,WH09,INE009,5,0,0,75\n")));
        // Settlement M sorts before N, so number 100 takes the first row and pushes 101 into row
        // 2, where 102 was picked. The panel still belongs to 102, as the balances after the save
        // confirm.
        k.as<QPushButton>(QStringLiteral("Command8"))->click();
        QCOMPARE(w.grid()->cellText(2, 2), QStringLiteral("101"));
        k.setText(QStringLiteral("Text5"), QStringLiteral("C001"));
        w.clientLeft();
        QCOMPARE(k.text(QStringLiteral("Text6")), QStringLiteral("Client C001"));
        QCOMPARE(k.text(QStringLiteral("Text13")), QStringLiteral("1"));
        // 1 % of 300.00; the tax of 12.36 % on it is 0.3708, shown as 0.37.
        QCOMPARE(k.text(QStringLiteral("Text16")), QStringLiteral("3.00"));
        k.setChecked(QStringLiteral("Check1"), true);
        QCOMPARE(k.text(QStringLiteral("Text17")), QStringLiteral("0.37"));
        k.setText(QStringLiteral("Text3"), QStringLiteral("25"));
        // The handler is called through guarded(), which shows the refusal and gives false instead
        // of letting the exception out. The balance is 20, so 25 is refused and the box goes back
        // to 20.
        QVERIFY(!k.guarded([&] { w.quantityLeft(); }));
        QCOMPARE(rec.last(), QStringLiteral("Qty Can't Greater Then Balance Qty "));
        QCOMPARE(k.text(QStringLiteral("Text3")), QStringLiteral("20"));
        k.setText(QStringLiteral("Text3"), QStringLiteral("10"));
        w.quantityLeft();
        // The tax follows the brokerage it is charged on.
        QCOMPARE(k.text(QStringLiteral("Text16")), QStringLiteral("1.50"));
        QCOMPARE(k.text(QStringLiteral("Text17")), QStringLiteral("0.19"));
        // Ten units are worth 150.00; less brokerage 1.50 and tax 0.1854, shown as 0.19, that
        // leaves 148.31.
        QCOMPARE(k.text(QStringLiteral("Text18")), QStringLiteral("148.31"));
        w.resize(1366, 768);
        if (const QString pictures = qEnvironmentVariable("KOVRA_FORM_PICTURES"); !pictures.isEmpty())
            w.grab().save(QDir(pictures).filePath(QStringLiteral("h88_ncdexdlv.png")));
        k.as<QPushButton>(QStringLiteral("Command2"))->click();
        QVERIFY2(rec.last().startsWith(QLatin1String("Delivery Transfered\n10 of GOLD")), qPrintable(rec.last()));
        QVERIFY(rec.shownInsideTransaction().isEmpty());
        // 102 falls from 20 to 10 while 101, which stands in the row once picked, keeps its 50.
        // Had the panel followed the row, these two figures would differ.
        QCOMPARE(c.balance("102"), QStringLiteral("10"));
        QCOMPARE(c.balance("101"), QStringLiteral("50"));
        QVERIFY(!k.control(QStringLiteral("Command2"))->isEnabled());
        QCOMPARE(k.text(QStringLiteral("Text5")), QString());

        // With Check2 ticked a pick opens the allocations of the obligation instead of filling the
        // panel. The rows are now 100, 101 and 102, so 101 is row 2 and 102 is row 3.
        k.setChecked(QStringLiteral("Check2"), true);
        k.as<QPushButton>(QStringLiteral("Command8"))->click();
        w.cellPicked(2, 3); // 101: nothing given out yet
        QCOMPARE(rec.last(), QStringLiteral("NO DELIVERY EXIST CORRESPONDING THIS DELIVERY"));
        int opened = 0;
        QString edited;
        ui::ScopedModalRunner runner([&](QDialog &d) {
            auto *e = qobject_cast<delivery::ncdexdlvedit *>(&d);
            if (!e)
                return 0;
            ++opened;
            auto &ek = e->kit();
            // The heading and the one allocation saved above; any other count leaves the window
            // without an edit, and `edited` stays empty.
            if (e->grid()->rows() != 2)
                return 0;
            e->cellPicked(1, 1);
            // Collects the figures as one string, to be compared outside: client, brokerage, tax
            // and the tick for the tax.
            edited = ek.text(QStringLiteral("Text5")) + QLatin1Char(' ') + ek.text(QStringLiteral("Text16")) + QLatin1Char(' ') +
                     ek.text(QStringLiteral("Text17")) + QLatin1Char(' ') + QString::number(ek.checked(QStringLiteral("Check1")));
            e->resize(1366, 768);
            if (const QString pictures = qEnvironmentVariable("KOVRA_FORM_PICTURES"); !pictures.isEmpty())
                e->grab().save(QDir(pictures).filePath(QStringLiteral("h88_ncdexdlvedit.png")));
            // A rate of 0 removes the brokerage and with it the tax, so the net rises to the full
            // 150.00.
            ek.setText(QStringLiteral("Text13"), QStringLiteral("0"));
            e->recompute();
            ek.as<QPushButton>(QStringLiteral("Command2"))->click();
            // Picked again after saving, so that the figures come from the list read anew and not
            // from what was typed.
            e->cellPicked(1, 1);
            edited += QLatin1Char(' ') + ek.text(QStringLiteral("Text16")) + QLatin1Char(' ') + ek.text(QStringLiteral("Text18"));
            ek.as<QPushButton>(QStringLiteral("Command4"))->click();
            // Only the heading is left once the allocation is deleted.
            return e->grid()->rows() == 1 ? 1 : 0;
        });
        w.cellPicked(3, 3);
        QCOMPARE(opened, 1);
        QCOMPARE(edited, QStringLiteral("C001 1.50 0.19 1 0.00 150.00"));
        QVERIFY2(rec.texts().contains(QStringLiteral("Do You Want to Delete")), qPrintable(rec.texts().join(QLatin1Char('\n'))));
        QVERIFY(rec.last().startsWith(QLatin1String("Delivery Removed Successfully")));
        // Deleting gives the 10 units back to the obligation, from 10 to 20, and leaves no ledger
        // row behind.
        QCOMPARE(c.balance("102"), QStringLiteral("20"));
        QCOMPARE(c.text(QStringLiteral("SELECT COUNT(*) FROM {PARTYTRN}")), QStringLiteral("0"));
    }

    // The posting window proposes the posting date of the report date, asks,
    // posts and tells the counts; with "Delete Posting" it takes the posting back.
    void thePostingWindowPostsAndTakesBack()
    {
        NcdexWindow c;
        delivery::AllocationRequest r;
        // Found by its number alone, which works because nothing is allocated yet and 101 stands
        // in one row.
        r.obligationId = c.t->scalar(QStringLiteral("SELECT CODELIVERY_ID FROM {CODELIVERY} WHERE DELVRECVNO = '101'")).toLongLong();
        r.deliveryText = QStringLiteral("16-12-2026");
        r.qtyText = QStringLiteral("10");
        r.clientCode = QStringLiteral("C001");
        r.loginUser = QStringLiteral("ADMIN");
        // The allocation is made without the window, since the posting needs something of
        // 16-12-2026 to post.
        delivery::saveAllocation(c.db(), delivery::planAllocation(c.db(), r));
        ScopedRecorder rec;
        delivery::delvpost w(c.s);
        auto &k = w.kit();
        QCOMPARE(k.text(QStringLiteral("Combo1")), QStringLiteral("NCDEX"));
        // With both dates empty the button does nothing, not even ask.
        k.as<QPushButton>(QStringLiteral("Command1"))->click(); // both dates empty: nothing
        QVERIFY(rec.shown.isEmpty());
        k.setText(QStringLiteral("Text1"), QStringLiteral("16-12-2026"));
        w.proposePosting();
        QCOMPARE(k.text(QStringLiteral("Text2")), QStringLiteral("21-12-2026")); // Wednesday: Monday
        k.as<QPushButton>(QStringLiteral("Command1"))->click();
        // The question and then the result; the count in the result is the one allocation saved
        // above.
        QVERIFY2(rec.shown.size() == 2 && rec.shown[0].question, qPrintable(rec.texts().join(QLatin1Char('\n'))));
        QVERIFY(rec.last().startsWith(QLatin1String("Posting completed Successfully\n1 allocation of 16-12-2026")));
        QVERIFY(rec.shownInsideTransaction().isEmpty());
        w.resize(1366, 768);
        if (const QString pictures = qEnvironmentVariable("KOVRA_FORM_PICTURES"); !pictures.isEmpty())
            w.grab().save(QDir(pictures).filePath(QStringLiteral("h88_delvpost.png")));
        // A second posting of the same date is refused. The message quotes the user and the time
        // of the first one, which the fixed clock makes 10:30:00.
        k.as<QPushButton>(QStringLiteral("Command1"))->click();
        QCOMPARE(rec.last(), QStringLiteral("Delivery For This Date Previously Posted by ADMIN on 16-12-2026 at 10:30:00"));
        // The same button takes the posting back while this box is ticked, so the tick decides
        // what the next press does to the ledger.
        k.setChecked(QStringLiteral("Check1"), true);
        k.as<QPushButton>(QStringLiteral("Command1"))->click();
        QVERIFY(rec.last().startsWith(QLatin1String("Delivery Posting Successfully Deleted")));
        QCOMPARE(c.text(QStringLiteral("SELECT COUNT(*) FROM {PARTYTRN} WHERE BILLNO = 'DELVOBIL'")), QStringLiteral("0"));
    }

    // The MCX entry: Add opens a line, leaving the client's cell names the
    // client and leaving the price works out the brokerage; Save posts the
    // line; Add asks before it drops a line typed and not saved; View lists
    // the unposted deliveries.
    void theMcxEntrySavesItsLines()
    {
        WindowCompany c;
        // The contract bears the same name as the company's NCDEX one but has multiplier 30, so a
        // lookup that ignored the exchange would give a different amount.
        c.t->exec(QStringLiteral("INSERT INTO {COCONTRACTS} (CONTNAME, EXCHANGE, SYMBOL, INSTRUMENT_TYPE, EXPIRYDATE, COMULTIPLIER, MKTLOT) "
                                 "VALUES ('FUTCOMSILVER31DEC2026', 'MCX', 'SILVER', 'FUTCOM', ?, 30, 1)"),
                  {QDate(2026, 12, 31)});
        c.t->exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, COMCMID, COMCLGBANK) VALUES ('MCX', 'CM01', 'CLGBANK')"));
        // The slab has no symbol and is entered for MCX, as the default of the helper is NCDEX.
        c.slab(QStringLiteral("C001"), QString(), QStringLiteral("Value"), "0.5", "10", QStringLiteral("MCX"));
        // Set before the window is built, which takes its exchange from the session.
        c.s.exchange = QStringLiteral("MCX");
        ScopedRecorder rec;
        delivery::mcxdelventry w(c.s);
        auto &k = w.kit();
        ui::EditGrid *g = w.grid();
        QVERIFY(!g->isEnabled());
        k.setText(QStringLiteral("Text1"), QStringLiteral("16-12-2026"));
        k.setText(QStringLiteral("Text2"), QStringLiteral("31-12-2026"));
        k.as<QPushButton>(QStringLiteral("Command1"))->click();
        QVERIFY(g->isEnabled());
        // This grid counts its lines without the heading, unlike the lists of the other windows,
        // so one line gives 1.
        QCOMPARE(g->rowCount(), 1);
        g->enterText(1, 1, QStringLiteral("c001"));
        // cellLeft stands for the operator moving on. It brings the client's name into column 2,
        // and the code typed in small letters reads C001 afterwards.
        w.cellLeft(1, 1);
        QCOMPARE(g->text(1, 1), QStringLiteral("C001"));
        QCOMPARE(g->text(1, 2), QStringLiteral("Client C001"));
        g->enterText(1, 3, QStringLiteral("FUTCOMSILVER31DEC2026"));
        g->enterText(1, 4, QStringLiteral("10"));
        g->enterText(1, 5, QStringLiteral("30"));
        w.cellLeft(1, 5);
        // 0.5 x 30 = 15 a unit, above the minimum of 10. The rate acts here as a plain factor, not
        // as a percentage as in the delivery entry.
        QCOMPARE(g->text(1, 6), QStringLiteral("15"));
        k.setChecked(QStringLiteral("Check1"), true);
        QCOMPARE(k.text(QStringLiteral("Text3")), QStringLiteral("16-12-2026"));
        w.resize(1366, 768);
        if (const QString pictures = qEnvironmentVariable("KOVRA_FORM_PICTURES"); !pictures.isEmpty())
            w.grab().save(QDir(pictures).filePath(QStringLiteral("h88_mcxdelventry.png")));
        // The recorder now answers no, so Add must leave the typed line alone. The answer stays no
        // for the save that follows, which goes through all the same.
        rec.defaultAnswer = false;
        k.as<QPushButton>(QStringLiteral("Command1"))->click(); // the line is kept
        QCOMPARE(g->text(1, 1), QStringLiteral("C001"));
        QVERIFY(rec.shown.last().question);
        k.as<QPushButton>(QStringLiteral("Command2"))->click();
        QVERIFY2(rec.last().startsWith(QLatin1String("Transctiom completed successfully \n1 delivery line saved")), qPrintable(rec.last()));
        QVERIFY(rec.shownInsideTransaction().isEmpty());
        QCOMPARE(g->rowCount(), 0);
        // Quantity 10 x price 30 x multiplier 30 = 9000, credited to the client.
        QCOMPARE(c.text(QStringLiteral("SELECT SUM(CREDIT) FROM {PARTYTRN} WHERE PARTY_CD = 'C001'")).toDouble(), 9000.0);

        // Without the tick the second line is saved but not posted, which is what the view below
        // has to tell apart.
        k.setChecked(QStringLiteral("Check1"), false);
        k.as<QPushButton>(QStringLiteral("Command1"))->click();
        g->enterText(1, 1, QStringLiteral("C002"));
        w.cellLeft(1, 1);
        g->enterText(1, 3, QStringLiteral("FUTCOMSILVER31DEC2026"));
        g->enterText(1, 4, QStringLiteral("2"));
        g->enterText(1, 5, QStringLiteral("30"));
        w.cellLeft(1, 5);
        k.as<QPushButton>(QStringLiteral("Command2"))->click();
        k.as<QPushButton>(QStringLiteral("Command8"))->click();
        // Two deliveries are stored by now; the list holds C002 alone because that of C001 was
        // posted.
        QCOMPARE(g->rowCount(), 1); // the posted delivery is not listed
        QCOMPARE(g->text(1, 1), QStringLiteral("C002"));
        QVERIFY(k.control(QStringLiteral("Command9"))->isEnabled());
    }

    // Add checks the lines in the grid first: a second Add with row 1's client
    // empty said nothing and started the row again.
    void addChecksTheLinesItWouldReplace()
    {
        WindowCompany c;
        ScopedRecorder rec;
        delivery::mcxdelventry w(c.s);
        auto &k = w.kit();
        k.setText(QStringLiteral("Text1"), QStringLiteral("16-12-2026"));
        k.setText(QStringLiteral("Text2"), QStringLiteral("31-12-2026"));
        k.as<QPushButton>(QStringLiteral("Command1"))->click();
        // The first Add has no lines to check and stays silent; the message must come from the
        // second press.
        QVERIFY(rec.shown.isEmpty());
        k.as<QPushButton>(QStringLiteral("Command1"))->click();
        QCOMPARE(rec.texts(), QStringList{QStringLiteral("Client code Missing in Row: 1")});
        QCOMPARE(rec.shown.last().title, QStringLiteral("Validate"));
        // The refusal leaves the one line in place: it is neither dropped nor joined by another.
        QCOMPARE(w.grid()->rowCount(), 1);
    }

    // The trade delivery grid: it opens with a row to type into, Add opens
    // another (not while the last has no party), a contract fills its expiry and multiplier from the
    // commodity master, Delete drops the last row and Save stores the rows,
    // leaving one empty row.
    void theTradeDeliveryGridSavesItsRows()
    {
        WindowCompany c;
        ScopedRecorder rec;
        delivery::delvtrade w(c.s);
        auto &k = w.kit();
        ui::EditGrid *g = w.grid();
        QCOMPARE(g->rowCount(), 1);
        // The first row has no party yet, so Add is refused and the count stays at 1.
        k.as<QPushButton>(QStringLiteral("Command3"))->click();
        QCOMPARE(rec.last(), QStringLiteral("Can't Insert Null Values"));
        QCOMPARE(g->rowCount(), 1);
        // Columns 4 and 5 are left out on purpose: entering the contract in column 3 must fill the
        // expiry and the multiplier, as checked next.
        for (const auto &[col, text] : {std::pair{1, "c001"}, std::pair{2, "INE123456789"}, std::pair{3, "FUTCOMSILVER31DEC2026"},
                                        std::pair{6, "10"}, std::pair{8, "500"}, std::pair{9, "Y"}, std::pair{10, "DMAT"}})
            g->enterText(1, col, QString::fromLatin1(text));
        QCOMPARE(g->text(1, 1), QStringLiteral("C001"));
        QCOMPARE(g->text(1, 4), QStringLiteral("31-12-2026"));
        QCOMPARE(g->text(1, 5), QStringLiteral("1"));
        k.as<QPushButton>(QStringLiteral("Command3"))->click();
        QCOMPARE(g->rowCount(), 2);
        // Four characters where twelve are required; the message comes on entering the text,
        // before any save.
        g->enterText(2, 2, QStringLiteral("INE1"));
        QCOMPARE(rec.last(), QStringLiteral("IsIn Code must be of 12 characters"));
        // Drops the faulty second row, so that Save meets the complete first row alone.
        k.as<QPushButton>(QStringLiteral("Command4"))->click();
        QCOMPARE(g->rowCount(), 1);
        w.resize(1366, 768);
        if (const QString pictures = qEnvironmentVariable("KOVRA_FORM_PICTURES"); !pictures.isEmpty())
            w.grab().save(QDir(pictures).filePath(QStringLiteral("h88_delvtrade.png")));
        k.as<QPushButton>(QStringLiteral("Command1"))->click();
        QCOMPARE(rec.last(), QStringLiteral("Trade successfully delivered\n1 delivery trade saved."));
        QCOMPARE(g->rowCount(), 1);
        // One row is left as at the opening, but empty, so the saved trade cannot be stored twice
        // by pressing Save again.
        QCOMPARE(g->text(1, 1), QString());
        // The amount of 500 divided by quantity 10 and multiplier 1 gives a rate of 50.
        QCOMPARE(c.text(QStringLiteral("SELECT RATE FROM {DELTRADE}")).toDouble(), 500.0 / 10);
    }

    // The master saves what its boxes hold; the import window imports the
    // file its box names and shows the counts.
    void theMasterAndTheImportWindowsWrite()
    {
        WindowCompany c;
        ScopedRecorder rec;
        // Uses the same session and database as the import below, so WH01 saved here counts in the
        // total at the end.
        delivery::warehouse w(c.s);
        w.kit().setText(QStringLiteral("Text1"), QStringLiteral("WH01"));
        w.kit().setText(QStringLiteral("Text2"), QStringLiteral("MUMBAI"));
        w.kit().as<QPushButton>(QStringLiteral("Command1"))->click();
        QCOMPARE(rec.last(), QStringLiteral("WareHouse Location Details Successfully Updated"));
        QCOMPARE(rec.shown.last().title, QStringLiteral("Message"));
        if (const QString pictures = qEnvironmentVariable("KOVRA_FORM_PICTURES"); !pictures.isEmpty())
            w.grab().save(QDir(pictures).filePath(QStringLiteral("h87_warehouse.png")));
        delivery::WAREHOUSE_imp imp(c.s);
        imp.kit().setText(QStringLiteral("TxtFileName"), deliveryFixture(QStringLiteral("warehouses.csv")));
        imp.kit().as<QPushButton>(QStringLiteral("CmdImport"))->click();
        // Six lines are read but three warehouses added; the label shows the lines, not the
        // warehouses.
        QVERIFY2(rec.last().startsWith(QLatin1String("File Imported Successfully. 6 lines: 3 warehouses added")), qPrintable(rec.last()));
        QCOMPARE(imp.kit().text(QStringLiteral("LblNOR")), QStringLiteral("6"));
        // The button must be usable again after an import, so that another file can follow without
        // reopening the window.
        QVERIFY(imp.kit().as<QPushButton>(QStringLiteral("CmdImport"))->isEnabled());
        // WH01 from the master window and the three imported ones make 4.
        QCOMPARE(c.text(QStringLiteral("SELECT COUNT(*) FROM {WAREHOUSE}")), QStringLiteral("4"));
    }
};

KOVRA_TEST(DeliveryFormTest)
#include "DeliveryFormTest.moc"
