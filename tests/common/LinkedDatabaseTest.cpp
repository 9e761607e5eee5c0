/*
 * Follows the bill system flag of a linked back office through a series of states of its PARA
 * table, from no table at all to a filled one. The steps share one link and one table, so each
 * builds on what the step before left and their order matters. Two helpers hide from the test
 * whether the link is a schema on PostgreSQL or an attached file on SQLite.
 */
#include "CommonFixture.h"
#include "TestMain.h"

#include "common/LinkedDatabase.h"

#include <QDir>
#include <QTest>

using namespace kovra;
using namespace kovra::test;

namespace {

// The linked back office: a schema of its own on the server, an attached file on SQLite.
void linkEquity(TestDb &t, const QString &link)
{
    if (TestDb::onPostgres())
        t->exec(QStringLiteral("CREATE SCHEMA IF NOT EXISTS %1").arg(t->schemaOf(link)));
    else
        t->attachOwner(link, QDir(t.folder()).filePath(QStringLiteral("equity.db")));
}

// On SQLite there is nothing to drop here, as the attached file lies in the test database's own
// folder.
void dropLink(TestDb &t, const QString &link)
{
    if (TestDb::onPostgres())
        t->exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(t->schemaOf(link)));
}

} // namespace

class LinkedDatabaseTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void newBillSystemFlag()
    {
        TestDb t;
        // Part of the owner's name goes into the link, so that tests with different owners on one
        // server do not share a schema.
        const QString link = QStringLiteral("EQ") + t.owner().right(6);
        linkEquity(t, link);
        auto &db = t.db();
        // no PARA at all, then PARA of an older layout: "N" without reading it
        QCOMPARE(GetNewBillSys(db, link, QStringLiteral("EQUITY")), QStringLiteral("N"));
        t->exec(QStringLiteral("CREATE TABLE {PARA@%1} (COMPANY VARCHAR(10))").arg(link));
        QCOMPARE(GetNewBillSys(db, link, QStringLiteral("EQUITY")), QStringLiteral("N"));
        t->exec(QStringLiteral("DROP TABLE {PARA@%1}").arg(link));
        t->exec(QStringLiteral("CREATE TABLE {PARA@%1} (NEWBILLSYS VARCHAR(1))").arg(link));
        // Table and column names match in either case, but the last argument must be exactly
        // EQUITY: in lower case the answer is no, although the column exists.
        QVERIFY(ColumnExistsAtLink(db, QStringLiteral("para"), QStringLiteral("newbillsys"), link, QStringLiteral("EQUITY")));
        QVERIFY(!ColumnExistsAtLink(db, QStringLiteral("PARA"), QStringLiteral("NEWBILLSYS"), link, QStringLiteral("equity")));
        QCOMPARE(GetNewBillSys(db, link, QStringLiteral("EQUITY")), QStringLiteral("N")); // empty table
        t->exec(QStringLiteral("INSERT INTO {PARA@%1} (NEWBILLSYS) VALUES (NULL)").arg(link));
        QCOMPARE(GetNewBillSys(db, link, QStringLiteral("EQUITY")), QStringLiteral("N"));
        t->exec(QStringLiteral("UPDATE {PARA@%1} SET NEWBILLSYS = 'Y'").arg(link));
        QCOMPARE(GetNewBillSys(db, link, QStringLiteral("EQUITY")), QStringLiteral("Y"));
        // The stored flag is Y by now, so this N comes from the lower-case argument alone.
        QCOMPARE(GetNewBillSys(db, link, QStringLiteral("equity")), QStringLiteral("N"));
        t->exec(QStringLiteral("UPDATE {PARA@%1} SET NEWBILLSYS = 'y'").arg(link));
        // The stored letter is returned as it is, not raised to upper case.
        QCOMPARE(GetNewBillSys(db, link, QStringLiteral("EQUITY")), QStringLiteral("y"));
        // a link name is never spliced into SQL unchecked
        QVERIFY_THROWS_EXCEPTION(db::DbError, GetNewBillSys(db, QStringLiteral("x; DROP TABLE PARA"), QStringLiteral("EQUITY")));
        dropLink(t, link);
    }
};

KOVRA_TEST(LinkedDatabaseTest)
#include "LinkedDatabaseTest.moc"
