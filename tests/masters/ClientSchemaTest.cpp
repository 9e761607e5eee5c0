/*
 * Checks that ClientSchema::ensure brings an older database up to the later client columns without
 * losing stored rows. The one test builds two cut-down tables in a fresh TestDb, stores a client,
 * runs ensure and then reads back both the columns and the row. ensure returns the statements it
 * ran, so the first list shows what was added and a second call has to return an empty one.
 */
#include "TestDb.h"
#include "TestMain.h"

#include "masters/ClientSchema.h"

#include "db/Dictionary.h"
#include "db/SchemaRunner.h"

#include <QTest>

using namespace kovra;

class ClientSchemaTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void onlyMissingColumnsAreAdded()
    {
        test::TestDb t;
        // An older company: the party master without the later columns, bank accounts without IFSC.
        db::ensureTable(t.db(), db::TableDecl{QStringLiteral("CUPARTYMST"),
                                              {db::Column::text(QStringLiteral("PAR_CODE"), 10, true),
                                               db::Column::text(QStringLiteral("PAR_NAME"), 100),
                                               db::Column::text(QStringLiteral("IFSC"), 16)},
                                              {QStringLiteral("PAR_CODE")}, {}});
        db::ensureTable(t.db(), db::TableDecl{QStringLiteral("BANKDETAILS"),
                                              {db::Column::text(QStringLiteral("CLIENTCODE"), 10)}, {}, {}});
        // A stored row tells altering from rebuilding: if ensure dropped and recreated CUPARTYMST,
        // C001 would be missing from the read further down.
        t->exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME) VALUES ('C001', 'KEPT')"));

        const QStringList first = masters::ClientSchema::ensure(t.db());
        QVERIFY(!first.isEmpty());
        // Each addition has its own guard: IFSC is added to the bank accounts only.
        const QStringList ifsc = first.filter(QStringLiteral("ADD COLUMN IFSC"));
        // Two hits would mean that the IFSC already in CUPARTYMST was overlooked, none that its
        // presence there hid its absence from BANKDETAILS.
        QCOMPARE(ifsc.size(), 1);
        QVERIFY(ifsc.first().contains(QStringLiteral("BANKDETAILS"), Qt::CaseInsensitive));
        for (const char *column : {"RMCODE", "CUST_TELEPHONE", "CLLOGINMODE"})
            QVERIFY2(db::ColumnExists(t.db(), QStringLiteral("CUPARTYMST"), QString::fromLatin1(column)), column);
        QVERIFY(db::ColumnExists(t.db(), QStringLiteral("BANKDETAILS"), QStringLiteral("IFSC")));
        QVERIFY(db::ColumnExists(t.db(), QStringLiteral("ACFIXES"), QStringLiteral("INT_CAL")));
        QCOMPARE(t->scalar(QStringLiteral("SELECT PAR_NAME FROM {CUPARTYMST} WHERE PAR_CODE = 'C001'")).toString(),
                 QStringLiteral("KEPT"));
        // A complete schema gets no statement.
        QCOMPARE(masters::ClientSchema::ensure(t.db()), QStringList());
    }
};

KOVRA_TEST(ClientSchemaTest)
#include "ClientSchemaTest.moc"
