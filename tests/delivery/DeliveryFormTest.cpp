#include "../app/ShellFixture.h"
#include "DeliveryFixture.h"
#include "TestMain.h"

#include "app/forms/Main.h"
#include "common/Session.h"
#include "core/Messages.h"
#include "delivery/forms/delvedit.h"
#include "delivery/forms/delventry.h"
#include "delivery/forms/MasterForms.h"
#include "ui/FormRegistry.h"
#include "ui/Grid.h"
#include "ui/PickerDialog.h"

#include <QAction>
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
        slab(QStringLiteral("C001"), QStringLiteral("SILVER"), QStringLiteral("Value"), "0.5", "3");
        s.con3 = t.openAnother();
        s.user = t.owner();
        s.LoginUser = QStringLiteral("ADMIN");
        s.MachineIp = QStringLiteral("10.0.0.5");
        s.exchanges = {QStringLiteral("NCDEX"), QStringLiteral("MCX")};
        s.exchange = QStringLiteral("NCDEX");
    }
};

} // namespace deliveryformtest
using namespace deliveryformtest;

class DeliveryFormTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theMenuItemsOpenTheWindows()
    {
        ShellFixture f;
        ScopedRecorder rec;
        Driver d;
        auto runner = d.install();
        app::Main m;
        m.setMachine(testMachine());
        m.startUp();
        auto *area = m.findChild<QMdiArea *>(QStringLiteral("MdiArea"));
        for (const auto &[item, form] : {std::pair("m_delventry", "delventry"), std::pair("m_warehouse", "warehouse"),
                                         std::pair("m_depdetail", "DEPDETAIL"), std::pair("m_warehouseimp", "WAREHOUSE_imp"),
                                         std::pair("m_delvledger", "DelvLedgerFrm"),
                                         std::pair("m_delvimp", "delvimp")}) {
            QAction *a = m.menuAction(QString::fromLatin1(item));
            QVERIFY2(a && a->isEnabled(), item);
            a->trigger();
            QVERIFY2(area->findChild<QWidget *>(QString::fromLatin1(form)), form);
        }
        QVERIFY2(rec.texts().isEmpty(), qPrintable(rec.texts().join(QLatin1Char('\n'))));
    }

    // The net follows the client and the delivery type as they change (it
    // used to keep the figure of the earlier client or type until another
    // box was left), and Save asks, saves and empties the screen.
    void theNetFollowsEveryChangeAndSaveSaves()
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
        w.recompute();
        QCOMPARE(k.text(QStringLiteral("delv_value")), QStringLiteral("1000.00"));
        QCOMPARE(k.text(QStringLiteral("brok")), QStringLiteral("0.00"));
        QCOMPARE(k.text(QStringLiteral("netamt")), QStringLiteral("1000.00"));
        k.setText(QStringLiteral("Text5"), QStringLiteral("C001"));
        w.recompute();
        QCOMPARE(k.text(QStringLiteral("Text6")), QStringLiteral("Client C001"));
        QCOMPARE(k.text(QStringLiteral("brok")), QStringLiteral("30.00"));
        QCOMPARE(k.text(QStringLiteral("netamt")), QStringLiteral("970.00"));
        k.setChecked(QStringLiteral("Check1"), true); // 12.36 % on 30.00
        QCOMPARE(k.text(QStringLiteral("servicetax")), QStringLiteral("3.71"));
        QCOMPARE(k.text(QStringLiteral("netamt")), QStringLiteral("966.29"));
        k.setText(QStringLiteral("Option1"), QStringLiteral("Delivered To Client"));
        QCOMPARE(k.text(QStringLiteral("BROKFLAG")), QStringLiteral("Cr"));
        QCOMPARE(k.text(QStringLiteral("netamt")), QStringLiteral("1033.71"));

        w.grab().save(QStringLiteral("/tmp/h87_delventry.png"));
        k.as<QPushButton>(QStringLiteral("Command2"))->click();
        QVERIFY2(rec.shown.size() == 2 && rec.shown[0].question, qPrintable(rec.texts().join(QLatin1Char('\n'))));
        QVERIFY(rec.shown[1].text.startsWith(QLatin1String("Delivery Successfully Saved: bill 1;")));
        QVERIFY(rec.shownInsideTransaction().isEmpty());
        QCOMPARE(c.text(QStringLiteral("SELECT DELVQTY FROM {CODELIVERY}")).toDouble(), 10.0);
        QCOMPARE(k.text(QStringLiteral("Text5")), QString());
    }

    // The contract button lists the commodity contracts of the exchange
    // expiring on the expiry date (and opens nothing without a date); the
    // second client's button fills the second client's box; a picker closed
    // without a choice leaves the box as it was.
    void thePickersFillTheirBoxes()
    {
        WindowCompany c;
        c.t->exec(QStringLiteral("INSERT INTO {COCONTRACTS} (CONTNAME, EXCHANGE, SYMBOL, INSTRUMENT_TYPE, EXPIRYDATE, COMULTIPLIER, MKTLOT) "
                                 "VALUES ('FUTCOMSILVER29JAN2027', 'NCDEX', 'SILVER', 'FUTCOM', ?, 1, 10), "
                                 "('FUTCOMGOLD31DEC2026', 'MCX', 'GOLD', 'FUTCOM', ?, 1, 10)"),
                  {QDate(2027, 1, 29), QDate(2026, 12, 31)});
        ScopedRecorder rec;
        delivery::delventry w(c.s);
        auto &k = w.kit();
        QStringList opened, listed;
        bool choose = true;
        ui::ScopedModalRunner runner([&](QDialog &d) {
            auto *picker = qobject_cast<ui::PickerDialog *>(&d);
            if (!picker)
                qFatal("not a picker: %s", qPrintable(d.objectName()));
            opened << d.objectName();
            listed.clear();
            auto *grid = d.findChild<ui::Grid *>(d.objectName() == QLatin1String("conthelp") ? QStringLiteral("Grid1")
                                                                                              : QStringLiteral("DataGrid1"));
            const int column = d.objectName() == QLatin1String("conthelp") ? 1 : 2;
            for (int row = 0; row < grid->model()->rowCount(); ++row)
                listed << grid->model()->index(row, column).data().toString();
            if (choose)
                picker->choose(listed.size() - 1, false);
            return d.result();
        });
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
        QCOMPARE(k.text(QStringLiteral("Text3")), listed.last());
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
        k.setText(QStringLiteral("Text5"), QStringLiteral("C999"));
        k.setText(QStringLiteral("qty"), QStringLiteral("10"));
        k.setText(QStringLiteral("delv_price"), QStringLiteral("100"));
        k.as<QPushButton>(QStringLiteral("Command2"))->click();
        QCOMPARE(rec.last(), QStringLiteral("Client Code Doesn't Exist"));
        QCOMPARE(c.text(QStringLiteral("SELECT COUNT(*) FROM {CODELIVERY}")), QStringLiteral("0"));
    }

    // The entry's "&Delivery Delete" lists the day's deliveries of one
    // direction; a marked one is deleted after the question, the others stay.
    void theDeletionWindowDeletesTheMarkedDelivery()
    {
        WindowCompany c;
        ScopedRecorder rec;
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
            ++opened;
            auto &k = del->kit();
            k.as<QPushButton>(QStringLiteral("Command4"))->click();
            ui::Grid *g = del->grid();
            if (g->rows() != 3 || g->cellText(1, 1) != QLatin1String("C001") || g->cellText(1, 7) != QLatin1String("1000.00"))
                return 0;
            g->setCurrentIndex(g->model()->index(1, 1));
            k.as<QPushButton>(QStringLiteral("Command1"))->click();
            k.as<QPushButton>(QStringLiteral("Command3"))->click();
            return g->rows() == 2 ? 1 : 0;
        });
        w.kit().as<QPushButton>(QStringLiteral("Command8"))->click();
        QVERIFY2(opened == 1, qPrintable(rec.texts().join(QLatin1Char('\n'))));
        QCOMPARE(rec.texts(), (QStringList{QStringLiteral("Are You Sure To Save Transactions"),
                                           QStringLiteral("Delivery  Successfully Deleted: 1 deliveries, 12 rows removed.")}));
        QCOMPARE(c.text(QStringLiteral("SELECT CLIENTCODE FROM {CODELIVERY}")), QStringLiteral("C002"));
        QCOMPARE(c.text(QStringLiteral("SELECT COUNT(*) FROM {PARTYTRN} WHERE PARTY_CD = 'C001'")), QStringLiteral("0"));
    }

    // The master saves what its boxes hold; the import window imports the
    // file its box names and shows the counts.
    void theMasterAndTheImportWindowsWrite()
    {
        WindowCompany c;
        ScopedRecorder rec;
        delivery::warehouse w(c.s);
        w.kit().setText(QStringLiteral("Text1"), QStringLiteral("WH01"));
        w.kit().setText(QStringLiteral("Text2"), QStringLiteral("MUMBAI"));
        w.kit().as<QPushButton>(QStringLiteral("Command1"))->click();
        QCOMPARE(rec.last(), QStringLiteral("Record Saved Successfully"));
        w.grab().save(QStringLiteral("/tmp/h87_warehouse.png"));
        delivery::WAREHOUSE_imp imp(c.s);
        imp.kit().setText(QStringLiteral("TxtFileName"), deliveryFixture(QStringLiteral("warehouses.csv")));
        imp.kit().as<QPushButton>(QStringLiteral("CmdImport"))->click();
        QVERIFY2(rec.last().startsWith(QLatin1String("File Imported Successfully. 6 lines: 3 warehouses added")), qPrintable(rec.last()));
        QCOMPARE(imp.kit().text(QStringLiteral("LblNOR")), QStringLiteral("6"));
        QVERIFY(imp.kit().as<QPushButton>(QStringLiteral("CmdImport"))->isEnabled());
        QCOMPARE(c.text(QStringLiteral("SELECT COUNT(*) FROM {WAREHOUSE}")), QStringLiteral("4"));
    }
};

KOVRA_TEST(DeliveryFormTest)
#include "DeliveryFormTest.moc"
