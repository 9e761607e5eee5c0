#include "DeliveryFixture.h"
#include "TestMain.h"

#include "core/Refusal.h"
#include "delivery/Warehouses.h"

using namespace kovra;
using namespace kovra::test;
using namespace kovra::delivery;

namespace warehousestest {


} // namespace warehousestest
using namespace warehousestest;

class WarehousesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A title line and an empty line are passed over (the title used to be
    // stored, the empty line to stop the import half done), codes keep their
    // 8 characters (they were cut to 3), and a code already known, under any
    // exchange or earlier in the file, is counted, not stored again.
    void theImportAddsEachNewCodeOnce()
    {
        DeliveryCompany c;
        c.db().exec(QStringLiteral("INSERT INTO {WAREHOUSE} (WAREHOUSEID, EXCHANGE, LOCATION) VALUES ('WHDELHI1', 'MCX', 'DELHI')"));
        const WarehouseImportResult r = importWarehouses(c.db(), deliveryFixture(QStringLiteral("warehouses.csv")));
        QCOMPARE(warehouseImportDone(r), QStringLiteral("File Imported Successfully. 6 lines: 2 warehouses added, 2 known already, "
                                                        "2 title or empty lines."));
        QStringList rows = c.rows(QStringLiteral("WAREHOUSE"), {QStringLiteral("WAREHOUSEID"), QStringLiteral("EXCHANGE"),
                                                                QStringLiteral("LOCATION")},
                                  QStringLiteral("WAREHOUSEID, EXCHANGE"));
        compareGolden(rows.join(QLatin1Char('\n')) + QLatin1Char('\n'), QStringLiteral("warehouse_import.txt"));
        // The same file again adds nothing.
        QCOMPARE(importWarehouses(c.db(), deliveryFixture(QStringLiteral("warehouses.csv"))).inserted, 0);
    }

    void anUnreadableFileIsRefused()
    {
        DeliveryCompany c;
        QCOMPARE(refusalOf([&] { importWarehouses(c.db(), QString()); }), QStringLiteral("Missing or Invalid File!"));
        QCOMPARE(refusalOf([&] { importWarehouses(c.db(), c.t.folder() + QStringLiteral("/none.csv")); }),
                 QStringLiteral("Missing or Invalid File!"));
        QCOMPARE(c.text(QStringLiteral("SELECT COUNT(*) FROM {WAREHOUSE}")), QStringLiteral("0"));
    }

    // Saving adds, then updates; deleting a code that is not there is
    // refused (it used to be called a success).
    void theMastersSaveUpdateAndDelete()
    {
        DeliveryCompany c;
        Warehouse w{QStringLiteral(" wh01 "), QStringLiteral("mumbai"), QString(), QString(), QString(), QString(),
                    QStringLiteral("2212345"), QStringLiteral("NCDEX"), QStringLiteral("Active")};
        QCOMPARE(saveWarehouse(c.db(), w), QStringLiteral("Record Saved Successfully"));
        w.location = QStringLiteral("thane");
        QCOMPARE(saveWarehouse(c.db(), w), QStringLiteral("Record Updated Successfully"));
        QCOMPARE(c.rows(QStringLiteral("WAREHOUSE"), {QStringLiteral("WAREHOUSEID"), QStringLiteral("LOCATION"), QStringLiteral("#PHNOS"),
                                                      QStringLiteral("STATUS")},
                        QStringLiteral("WAREHOUSEID")),
                 QStringList{QStringLiteral("WAREHOUSEID=WH01 LOCATION=THANE PHNOS=2212345 STATUS=A")});
        QCOMPARE(warehouses(c.db(), QStringLiteral("NCDEX")).size(), 1);
        QCOMPARE(refusalOf([&] { saveWarehouse(c.db(), Warehouse{QStringLiteral("WH02"), QString()}); }),
                 QStringLiteral("Location can not be blank"));
        QCOMPARE(refusalOf([&] { deleteWarehouse(c.db(), QStringLiteral("WH09"), QStringLiteral("NCDEX")); }),
                 QStringLiteral("No such record"));
        QCOMPARE(deleteWarehouse(c.db(), QStringLiteral("wh01"), QStringLiteral("NCDEX")), QStringLiteral("Record Deleted Successfully"));

        Depository d{QStringLiteral("IN300001"), QStringLiteral("first dp"), QString(), QString(), QString(), QString(), QStringLiteral("NCDEX")};
        QCOMPARE(saveDepository(c.db(), d), QStringLiteral("Record Saved Successfully"));
        QCOMPARE(depositories(c.db(), QString()).first().name, QStringLiteral("FIRST DP"));
        d.code = QStringLiteral("IN3001");
        QCOMPARE(refusalOf([&] { saveDepository(c.db(), d); }), QStringLiteral("Code must be of 8 characters"));
        QCOMPARE(refusalOf([&] { deleteDepository(c.db(), QStringLiteral("IN399999"), QStringLiteral("NCDEX")); }),
                 QStringLiteral("No such record"));
    }
};

KOVRA_TEST(WarehousesTest)
#include "WarehousesTest.moc"
