#include "PlainSqlite.h"
#include "TestDb.h"
#include "TestMain.h"

#include "core/Decimal.h"
#include "db/Dialect.h"
#include "db/SchemaRunner.h"
#include "schema/Schema.h"

#include <QTest>

using namespace kovra;

namespace {

const QString kInsert = QStringLiteral("INSERT INTO {CUTRNMAST} (TRN_SLNO, TRADE_DATE, EXCHANGE, TRADENO, ORDERNO) VALUES (?, ?, 'NSE', ?, ?)");

// The company's long whole numbers (order and trade numbers) as the previous
// build kept them: their digits, ordered by a collation of the program's own.
void toThePreviousForm(db::Database &db)
{
    const db::Dialect &d = db.dialect();
    const QString schema = db.schemaOf(db.owner());
    for (const db::TableDecl &t : schema::fullCatalogue().tables) {
        QList<db::ColumnChange> changes;
        for (const db::Column &c : t.columns)
            if (c.type == db::ColumnType::Numeric && db::NumberDigits{c.length - c.scale, c.scale}.keptAsDigits())
                changes << db::ColumnChange{db::Column::text(c.name, 0), QStringLiteral("TEXT COLLATE KOVRA_WHOLE"), false};
        if (!changes.isEmpty())
            db.execScript(d.changeTable(db, schema, t.name, d.readSchema(db, schema).tables.value(t.name.toUpper()), {}, changes));
    }
}

// The trade numbers of the rows, in the file's order, each with its storage class.
QStringList tradeNumbersOf(const QString &file)
{
    QString error;
    const QStringList rows = test::plainSqlite(file, QStringLiteral("SELECT TRADENO, typeof(TRADENO) FROM CUTRNMAST ORDER BY TRADENO"), &error);
    return error.isEmpty() ? rows : QStringList{error};
}

} // namespace

// A company file is a plain SQLite database: the standard shell, like any
// other SQLite client, opens, checks and vacuums it and compares and orders
// its long whole numbers by value. They were kept as digits ordered by a
// collation only the program registers, and integrity_check, VACUUM and any
// comparison of those columns stopped with "no such collation sequence:
// KOVRA_WHOLE". A file of that form is brought to the integers by the
// upgrade, every value kept, or refused whole, naming the one it could not keep.
class CompanyFileTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        if (test::TestDb::onPostgres())
            QSKIP("a company file is SQLite's; a server company keeps these numbers in NUMERIC columns");
    }

    void anySqliteClientChecksAndOrdersTheFile_data()
    {
        QTest::addColumn<bool>("upgraded");
        QTest::newRow("made by this build") << false;
        QTest::newRow("upgraded from the previous build's form") << true;
    }
    void anySqliteClientChecksAndOrdersTheFile()
    {
        QFETCH(bool, upgraded);
        test::TestDb t;
        const QString file = t.source().path;
        if (upgraded) {
            toThePreviousForm(t.db());
            QString error;
            test::plainSqlite(file, QStringLiteral("PRAGMA integrity_check"), &error);
            QCOMPARE(error, QStringLiteral("no such collation sequence: KOVRA_WHOLE"));
        }
        const QDate day(2026, 3, 2);
        int row = 0;
        for (const QString &no : {QStringLiteral("10"), QStringLiteral("9223372036854775807"), QStringLiteral("9"), QStringLiteral("-5"),
                                  QStringLiteral("1234567890123456789")})
            t->exec(kInsert, {++row, day, no, no});
        if (upgraded) {
            QVERIFY(!schema::runUpgrade(t.db()).statements.filter(QStringLiteral("TRADENO")).isEmpty());
            QCOMPARE(schema::runUpgrade(t.db()).statements, QStringList());
        }
        QCOMPARE(test::plainSqlite(file, QStringLiteral("PRAGMA integrity_check")), QStringList{QStringLiteral("ok")});
        QString error;
        test::plainSqlite(file, QStringLiteral("VACUUM; REINDEX"), &error);
        QCOMPARE(error, QString());
        QCOMPARE(tradeNumbersOf(file), QStringList({"-5 integer", "9 integer", "10 integer", "1234567890123456789 integer",
                                                    "9223372036854775807 integer"}));
        QCOMPARE(test::plainSqlite(file, QStringLiteral("SELECT TRN_SLNO FROM CUTRNMAST WHERE ORDERNO > 10 AND ORDERNO < 9223372036854775807")),
                 QStringList{QStringLiteral("5")});
        // and the program reads them as it did
        QCOMPARE(t->texts(QStringLiteral("SELECT ORDERNO FROM {CUTRNMAST} WHERE TRADENO = ?"), {QStringLiteral("1234567890123456789")}),
                 QStringList{QStringLiteral("1234567890123456789")});
    }

    // A number the 64-bit integer cannot keep is refused at its write in the
    // words of the file's limit, through the program and through the shell,
    // whose SQLite would have kept a double in its place.
    void aNumberPastTheIntegerIsRefused_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("its digits") << QVariant(QStringLiteral("9223372036854775808")) << QStringLiteral("9223372036854775808");
        QTest::newRow("below its negative") << QVariant(QStringLiteral("-9223372036854775808")) << QStringLiteral("-9223372036854775808");
        QTest::newRow("a reckoned number") << QVariant::fromValue(Decimal::fromString(u"12345678901234567890"))
                                           << QStringLiteral("12345678901234567890");
    }
    void aNumberPastTheIntegerIsRefused()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, shown);
        test::TestDb t;
        try {
            t->exec(kInsert, {1, QDate(2026, 3, 2), 7, value});
            QFAIL("the number was written");
        } catch (const db::DbError &e) {
            QCOMPARE(e.kind(), db::DbError::Kind::BadInput);
            QCOMPARE(e.text(), db::DbError::beyondFileLimit(QStringLiteral("ORDERNO"), shown, db::DbError::FileKeeps::WholeNumber));
        }
        QString error;
        test::plainSqlite(t.source().path, QStringLiteral("INSERT INTO CUTRNMAST (TRN_SLNO, ORDERNO) VALUES (2, %1)").arg(shown), &error);
        QCOMPARE(error, QStringLiteral("CHECK constraint failed: ORDERNO_WITHIN_64_BITS"));
        QCOMPARE(t->scalar(QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST}")).toInt(), 0);
    }

    // A file of the previous form that holds a number the integer cannot
    // keep is not upgraded: the upgrade names it, and the file stays as it was.
    void anOlderNumberNoIntegerKeepsStopsTheUpgrade()
    {
        test::TestDb t;
        toThePreviousForm(t.db());
        t->exec(kInsert, {1, QDate(2026, 3, 2), QStringLiteral("1234567890123456789012"), QStringLiteral("7")});
        try {
            schema::runUpgrade(t.db());
            QFAIL("upgraded");
        } catch (const db::DbError &e) {
            QCOMPARE(e.text(), db::DbError::beyondFileLimit(QStringLiteral("CUTRNMAST.TRADENO"), QStringLiteral("1234567890123456789012"),
                                                           db::DbError::FileKeeps::WholeNumber));
        }
        QCOMPARE(t->texts(QStringLiteral("SELECT TRADENO || ' ' || typeof(TRADENO) FROM {CUTRNMAST}")),
                 QStringList{QStringLiteral("1234567890123456789012 text")});
    }
};

KOVRA_TEST(CompanyFileTest)
#include "CompanyFileTest.moc"
