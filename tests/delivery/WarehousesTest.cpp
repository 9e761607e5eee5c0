#include "DeliveryFixture.h"
#include "TestMain.h"

#include "core/Refusal.h"
#include "delivery/Warehouses.h"

using namespace kovra;
using namespace kovra::test;
using namespace kovra::delivery;

namespace warehousestest {

// What a refusal says and under which title, focusing which box.
QString refusalShown(const std::function<void()> &fn)
{
    try {
        fn();
    } catch (const Refusal &e) {
        return e.title() + QStringLiteral(": ") + e.text() + QStringLiteral(" @") + e.field();
    }
    return QString();
}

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

    // An apostrophe in a line becomes a blank before the code is read (it
    // used to stay in the code).
    void theImportReadsTheCodeOfALine_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("code");
        QTest::newRow("apostrophe inside the code") << QByteArray("K'N,KANPUR\n") << QStringLiteral("K N");
        QTest::newRow("two apostrophes, lower case") << QByteArray("k'n'p,KANPUR\n") << QStringLiteral("K N P");
        QTest::newRow("apostrophe in another field only") << QByteArray("KNP1,KANPUR'S\n") << QStringLiteral("KNP1");
    }
    void theImportReadsTheCodeOfALine()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, code);
        DeliveryCompany c;
        QFile f(c.t.folder() + QStringLiteral("/wh.csv"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(line);
        f.close();
        QCOMPARE(importWarehouses(c.db(), f.fileName()).inserted, 1);
        QCOMPARE(c.text(QStringLiteral("SELECT WAREHOUSEID FROM {WAREHOUSE}")), code);
    }

    void anUnreadableFileIsRefused()
    {
        DeliveryCompany c;
        QCOMPARE(refusalOf([&] { importWarehouses(c.db(), QString()); }), QStringLiteral("Missing or Invalid File!"));
        QCOMPARE(refusalOf([&] { importWarehouses(c.db(), c.t.folder() + QStringLiteral("/none.csv")); }),
                 QStringLiteral("Missing or Invalid File!"));
        QCOMPARE(c.text(QStringLiteral("SELECT COUNT(*) FROM {WAREHOUSE}")), QStringLiteral("0"));
    }

    // Saving adds, then updates, each saying the master's own words (they
    // used to be "Record Saved Successfully" and "Record Updated
    // Successfully"); deleting a code that is not there is refused (it used
    // to be called a success).
    void theMastersSaveUpdateAndDelete()
    {
        DeliveryCompany c;
        Warehouse w{QStringLiteral(" wh01 "), QStringLiteral("mumbai"), QString(), QString(), QString(), QString(),
                    QStringLiteral("2212345"), QStringLiteral("NCDEX"), QStringLiteral("Active")};
        QCOMPARE(saveWarehouse(c.db(), w), QStringLiteral("WareHouse Location Details Successfully Updated"));
        w.location = QStringLiteral("thane");
        QCOMPARE(saveWarehouse(c.db(), w), QStringLiteral("WareHouse Location Details Successfully Updated"));
        QCOMPARE(c.rows(QStringLiteral("WAREHOUSE"), {QStringLiteral("WAREHOUSEID"), QStringLiteral("LOCATION"), QStringLiteral("#PHNOS"),
                                                      QStringLiteral("STATUS")},
                        QStringLiteral("WAREHOUSEID")),
                 QStringList{QStringLiteral("WAREHOUSEID=WH01 LOCATION=THANE PHNOS=2212345 STATUS=A")});
        QCOMPARE(warehouses(c.db(), QStringLiteral("NCDEX")).size(), 1);
        QCOMPARE(refusalOf([&] { deleteWarehouse(c.db(), QStringLiteral("WH09"), QStringLiteral("NCDEX")); }),
                 QStringLiteral("No such record"));
        QCOMPARE(deleteWarehouse(c.db(), QStringLiteral("wh01"), QStringLiteral("NCDEX")),
                 QStringLiteral("Warehouse Location Details Successfully Deleted"));

        Depository d{QStringLiteral("IN300001"), QStringLiteral("first dp"), QString(), QString(), QString(), QString(), QStringLiteral("NCDEX")};
        QCOMPARE(saveDepository(c.db(), d), QStringLiteral("Depositry  Participants Successfully Updated"));
        d.name = QStringLiteral("second dp");
        QCOMPARE(saveDepository(c.db(), d), QStringLiteral("Depositry  Participants Successfully Updated"));
        QCOMPARE(depositories(c.db(), QString()).first().name, QStringLiteral("SECOND DP"));
        QCOMPARE(refusalOf([&] { deleteDepository(c.db(), QStringLiteral("IN399999"), QStringLiteral("NCDEX")); }),
                 QStringLiteral("No such record"));
        QCOMPARE(deleteDepository(c.db(), QStringLiteral("IN300001"), QStringLiteral("NCDEX")),
                 QStringLiteral("Deposity Participants Successfully Deleted"));
    }

    // A master's refusals in its own words, under "Validate", on the box to
    // mend; nothing is written.
    void theMastersRefuseInTheirOwnWords_data()
    {
        QTest::addColumn<QString>("master");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("warehouse without a location") << "warehouse" << "WH02" << "" << "Validate: Depositry Name is Missing! @Text2";
        QTest::newRow("participant without a name") << "depository" << "IN300002" << "" << "Validate: Depositry Name is Missing! @Text2";
        QTest::newRow("participant code of 6") << "depository" << "IN3001" << "DP" << "Validate: DP Code Must Be Of 8 Character Long @Text1";
    }
    void theMastersRefuseInTheirOwnWords()
    {
        QFETCH(QString, master);
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QString, shown);
        DeliveryCompany c;
        if (master == QLatin1String("warehouse"))
            QCOMPARE(refusalShown([&] { saveWarehouse(c.db(), Warehouse{code, name}); }), shown);
        else
            QCOMPARE(refusalShown([&] { saveDepository(c.db(), Depository{code, name}); }), shown);
        QCOMPARE(c.text(QStringLiteral("SELECT COUNT(*) FROM {WAREHOUSE}")), QStringLiteral("0"));
        QCOMPARE(c.text(QStringLiteral("SELECT COUNT(*) FROM {DPMASTER}")), QStringLiteral("0"));
    }
};

KOVRA_TEST(WarehousesTest)
#include "WarehousesTest.moc"
