/*
 * Checks the log that database triggers write when client tables change, and the activity log
 * written by a direct call. A test typically sets an identity on its connection, creates clients,
 * clears the log those inserts caused, makes one change and compares logLines() with the expected
 * text. The identity and the pause in logging belong to a connection, not to the database, so
 * several tests open a second connection to see the difference. The last tests cover schema
 * upgrades, where triggers are replaced and must neither log twice nor miss a new column.
 */
#include "TestDb.h"
#include "TestMain.h"

#include "db/Clock.h"
#include "db/Dialect.h"
#include "db/Dictionary.h"
#include "db/Query.h"
#include "db/SchemaRunner.h"
#include "schema/AuditTables.h"
#include "schema/Schema.h"

#include <QTest>

#include <optional>

using namespace kovra;

namespace auditlogtest {

// The audit log as lines "ACTION|TABLE|CODE|USER" per header and
// "  COL|OLD|NEW" per detail, in id order.
QStringList logLines(db::Database &db)
{
    // A null value reads as empty text, so a change from null to A prints as "  STATE||A". The
    // details are sorted by column name, and expected lists must therefore name columns
    // alphabetically.
    QStringList out;
    auto h = db.query(QStringLiteral("SELECT LOG_ID, LOG_ACTION, LOG_TABLE_NAME, CLIENT_CODE, LOG_USER FROM {MASTER_LOG} ORDER BY LOG_ID"));
    while (h.next()) {
        out << QStringList{h.text(1), h.text(2), h.text(3), h.text(4)}.join(QLatin1Char('|'));
        // One query per header, bound to its LOG_ID, while the outer query is still being read.
        // This ties a detail to its own header even when one statement logged several rows.
        auto d = db.query(QStringLiteral("SELECT COL_NAME, OLD_VALUE, NEW_VALUE FROM {MASTER_LOG_DETAIL} WHERE LOG_ID = ? "
                                         "ORDER BY COL_NAME"),
                          {h.integer(0)});
        while (d.next())
            out << QStringLiteral("  ") + QStringList{d.text(0), d.text(1), d.text(2)}.join(QLatin1Char('|'));
    }
    return out;
}

void clearLog(db::Database &db)
{
    // Details go before their headers, so no detail is left pointing at a header that is gone.
    db.exec(QStringLiteral("DELETE FROM {MASTER_LOG_DETAIL}"));
    db.exec(QStringLiteral("DELETE FROM {MASTER_LOG}"));
}

// The insert is itself audited and leaves a header in the log. Tests that look only at a later
// change must call clearLog() after it.
void addClient(db::Database &db, const QString &code, const QString &city = QString())
{
    db.exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME, CITY) VALUES (?, ?, ?)"),
            {code, QString(QStringLiteral("NAME ") + code), city});
}

// The test functions create their own TestDb, so log rows and numbering do not carry over between
// data rows.
class AuditLogTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void changesOfTheClientMasterAreLogged_data()
    {
        // The change column is SQL run as it stands; the log column is what logLines() must return
        // afterwards. Both assume the client C1 in PUNE and the three settings rows set up by the
        // test function.
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("log");
        QTest::newRow("insert: a header, no detail") << "INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME) VALUES ('C2', 'SECOND')"
                                                   << QStringList{"I|CUPARTYMST|C2|CLERK"};
        // The header stands for a row the statement touched, not for a value that differs, so
        // setting PUNE to PUNE still leaves one.
        QTest::newRow("update to the same value: a header only") << "UPDATE {CUPARTYMST} SET CITY = 'PUNE' WHERE PAR_CODE = 'C1'"
                                                                 << QStringList{"U|CUPARTYMST|C1|CLERK"};
        QTest::newRow("null to A: one detail") << "UPDATE {CUPARTYMST} SET STATE = 'A' WHERE PAR_CODE = 'C1'"
                                               << QStringList{"U|CUPARTYMST|C1|CLERK", "  STATE||A"};
        QTest::newRow("a value to null") << "UPDATE {CUPARTYMST} SET CITY = NULL WHERE PAR_CODE = 'C1'"
                                         << QStringList{"U|CUPARTYMST|C1|CLERK", "  CITY|PUNE|"};
        // The header carries the code from before the change, which keeps the entry findable under
        // C1; the new code is in the detail.
        QTest::newRow("code change: the old code") << "UPDATE {CUPARTYMST} SET PAR_CODE = 'C9' WHERE PAR_CODE = 'C1'"
                                                   << QStringList{"U|CUPARTYMST|C1|CLERK", "  PAR_CODE|C1|C9"};
        // The amount is logged without padding zeros, and a date without a time shows midnight.
        QTest::newRow("numbers and dates as text")
            << "UPDATE {CUPARTYMST} SET ADJUSTAMT = 1234.5, DOB = '1990-07-04' WHERE PAR_CODE = 'C1'"
            << QStringList{"U|CUPARTYMST|C1|CLERK", "  ADJUSTAMT||1234.5", "  DOB||04-07-1990 00:00:00"};
        // CLTR_APPLY appears with N although addClient() does not set it, so the database fills it
        // in. A new column with a default would add a line here.
        QTest::newRow("delete: the non-null columns only") << "DELETE FROM {CUPARTYMST} WHERE PAR_CODE = 'C1'"
                                                           << QStringList{"D|CUPARTYMST|C1|CLERK", "  CITY|PUNE|", "  CLTR_APPLY|N|",
                                                                          "  PAR_CODE|C1|", "  PAR_NAME|NAME C1|"};
        // C1 has two settings rows, NSE with 10 and BSE with 2.25, and each gets its own header
        // under the same code. The order is that of the insert.
        QTest::newRow("three settings rows in one statement: three headers")
            << "UPDATE {CUPARTYMST_FIXES} SET OPBAL = 0"
            << QStringList{"U|CUPARTYMST_FIXES|C1|CLERK", "  OPBAL|10|0", "U|CUPARTYMST_FIXES|C1|CLERK", "  OPBAL|2.25|0",
                           "U|CUPARTYMST_FIXES|C3|CLERK", "  OPBAL||0"};
        // Old and new values must be paired row by row although the code itself changes: NSE with
        // C1 gives NSEC1, BSE with C1 gives BSEC1. C3 has no OPBAL detail because null plus 1 is
        // still null.
        QTest::newRow("codes and values changed in one statement: each row its own")
            << "UPDATE {CUPARTYMST_FIXES} SET PARTY_CD = EXCHANGE || PARTY_CD, OPBAL = OPBAL + 1"
            << QStringList{"U|CUPARTYMST_FIXES|C1|CLERK", "  OPBAL|10|11", "  PARTY_CD|C1|NSEC1",
                           "U|CUPARTYMST_FIXES|C1|CLERK", "  OPBAL|2.25|3.25", "  PARTY_CD|C1|BSEC1",
                           "U|CUPARTYMST_FIXES|C3|CLERK", "  PARTY_CD|C3|NSEC3"};
        QTest::newRow("a statement changing no row: nothing") << "UPDATE {CUPARTYMST} SET CITY = 'X' WHERE PAR_CODE = 'NONE'"
                                                              << QStringList{};
    }
    void changesOfTheClientMasterAreLogged()
    {
        QFETCH(QString, change);
        QFETCH(QStringList, log);
        test::TestDb t;
        // Set before the change, since the trigger takes the user from the connection at that
        // moment. The name is given in small letters and expected in the log as CLERK.
        schema::setAuditIdentity(t.db(), QStringLiteral("clerk"), QStringLiteral("desk7"), QStringLiteral("kovra"));
        addClient(t.db(), QStringLiteral("C1"), QStringLiteral("PUNE"));
        t->exec(QStringLiteral("INSERT INTO {CUPARTYMST_FIXES} (PARTY_CD, EXCHANGE, OPBAL) VALUES ('C1', 'NSE', 10), "
                               "('C1', 'BSE', 2.25), ('C3', 'NSE', NULL)"));
        // Removes the headers of the setup inserts; otherwise they would precede the expected
        // lines in each data row.
        clearLog(t.db());
        t->exec(change);
        // Joined into one text so that a failure shows the whole log and not just the first line
        // that differs.
        QCOMPARE(logLines(t.db()).join(QLatin1Char('\n')), log.join(QLatin1Char('\n')));
    }

    void aHeaderCarriesWhoWhereAndWhen()
    {
        test::TestDb t;
        const QDateTime at(QDate(2026, 4, 1), QTime(14, 5, 9));
        // Fixes the clock before the insert, so LOG_DATE can be compared exactly, to the second,
        // instead of within a tolerance.
        db::ScopedClock clock(at);
        schema::setAuditIdentity(t.db(), QStringLiteral("clerk"), QStringLiteral("desk7"), QStringLiteral("kovra"));
        addClient(t.db(), QStringLiteral("C1"));
        auto q = t->query(QStringLiteral("SELECT LOG_USER, LOG_IP, LOG_APP, LOG_DATE FROM {MASTER_LOG}"));
        QVERIFY(q.next());
        // Only the user name is put in capitals; the machine and the application are stored as
        // given.
        QCOMPARE(q.text(0) + QLatin1Char('|') + q.text(1) + QLatin1Char('|') + q.text(2), QStringLiteral("CLERK|desk7|kovra"));
        QCOMPARE(db::Query::toTimestamp(q.value(3)), at);
    }

    void aConnectionWithoutIdentityIsLoggedAsSql()
    {
        test::TestDb t;
        addClient(t.db(), QStringLiteral("C1"));
        schema::writeActivityLog(t.db(), QStringLiteral("CLIENT_MASTER_VIEW"), QStringLiteral("CLIENT CODE C1"));
        QCOMPARE(t->scalar(QStringLiteral("SELECT LOG_USER FROM {MASTER_LOG}")).toString(), QStringLiteral("SQL"));
        QCOMPARE(t->scalar(QStringLiteral("SELECT LOG_USER FROM {USER_ACTIVITY_LOG}")).toString(), QStringLiteral("SQL"));
        // Another connection never sees this one's identity.
        schema::setAuditIdentity(t.db(), QStringLiteral("clerk"), QStringLiteral("desk7"), QStringLiteral("kovra"));
        // The second connection is opened after the first has its identity, so a setting kept in
        // the database or in the process would show up as CLERK here.
        auto other = t.openAnother();
        addClient(*other, QStringLiteral("C2"));
        QCOMPARE(t->scalar(QStringLiteral("SELECT LOG_USER FROM {MASTER_LOG} WHERE CLIENT_CODE = 'C2'")).toString(),
                 QStringLiteral("SQL"));
    }

    void idsAscendAcrossBothLogs()
    {
        test::TestDb t;
        addClient(t.db(), QStringLiteral("C1"));
        schema::writeActivityLog(t.db(), QStringLiteral("CLIENT_MASTER_VIEW"), QStringLiteral("CLIENT CODE C1"));
        addClient(t.db(), QStringLiteral("C2"));
        // The events happen in the order client, view, client, and the two logs are separate
        // tables. Their ids can only interleave if both draw from one series, which lets the logs
        // be merged by id.
        const qint64 first = t->scalar(QStringLiteral("SELECT LOG_ID FROM {MASTER_LOG} WHERE CLIENT_CODE = 'C1'")).toLongLong();
        const qint64 view = t->scalar(QStringLiteral("SELECT LOG_ID FROM {USER_ACTIVITY_LOG}")).toLongLong();
        const qint64 second = t->scalar(QStringLiteral("SELECT LOG_ID FROM {MASTER_LOG} WHERE CLIENT_CODE = 'C2'")).toLongLong();
        QVERIFY2(first < view && view < second, qPrintable(QStringLiteral("%1 %2 %3").arg(first).arg(view).arg(second)));
    }

    void aRolledBackChangeLeavesNoLog()
    {
        test::TestDb t;
        {
            // The transaction is never committed, so it rolls back at the closing brace. The
            // counts are read after that; both kinds of log entry must belong to the change's own
            // transaction.
            db::Transaction tx(t.db());
            addClient(t.db(), QStringLiteral("C1"));
            schema::writeActivityLog(t.db(), QStringLiteral("CLIENT_MASTER_VIEW"), QStringLiteral("CLIENT CODE C1"));
        }
        QCOMPARE(t->scalar(QStringLiteral("SELECT COUNT(*) FROM {MASTER_LOG}")).toInt(), 0);
        QCOMPARE(t->scalar(QStringLiteral("SELECT COUNT(*) FROM {USER_ACTIVITY_LOG}")).toInt(), 0);
    }

    // A time of day is kept on the 24-hour clock: 14:05 and 02:05 used to log alike.
    void timesAreLoggedOnTheTwentyFourHourClock()
    {
        test::TestDb t;
        db::TableDecl table{QStringLiteral("AUDITED_STAMPS"),
                            {db::Column::text(QStringLiteral("CODE"), 10), db::Column::timestamp(QStringLiteral("STAMP"))},
                            {},
                            {}};
        db::Catalogue c;
        c.add(table);
        // Only updates get a trigger on this table, so the insert below is not logged and the log
        // needs no clearing.
        c.add(schema::auditTrigger(table, QStringLiteral("CODE"), QStringLiteral("UPDATE")));
        db::ensureSchema(t.db(), c);
        t->exec(QStringLiteral("INSERT INTO {AUDITED_STAMPS} (CODE, STAMP) VALUES ('A', ?), ('B', ?)"),
                {QDateTime(QDate(2026, 4, 1), QTime(14, 5, 9)), QDateTime(QDate(2026, 4, 1), QTime(2, 5, 9))});
        // Setting the stamps to null makes the trigger write the old values as text, which is
        // where 14:05 and 02:05 have to differ.
        t->exec(QStringLiteral("UPDATE {AUDITED_STAMPS} SET STAMP = NULL"));
        QCOMPARE(logLines(t.db()), (QStringList{"U|AUDITED_STAMPS|A|SQL", "  STAMP|01-04-2026 14:05:09|",
                                                "U|AUDITED_STAMPS|B|SQL", "  STAMP|01-04-2026 02:05:09|"}));
    }

    // A time of day in any date of the audited tables is kept, on both
    // engines, and logged with it: 14:05 and 02:05 apart.
    void aTimeOfDayIsKeptAndLogged_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        // One data row per column, named after it, so a failure tells which column lost its time.
        for (const char *c : {"DOB", "INTRODATE", "INCORPDATE", "INTERNET_INTRODATE_FO", "GROSSINCOMEDATE", "NETWORTHDATE", "INPERSONDATE",
                              "CKYC_DATE"})
            QTest::newRow(c) << "CUPARTYMST" << c;
        QTest::newRow("ACSTATUSDATE") << "CUPARTYMST_FIXES" << "ACSTATUSDATE";
    }
    void aTimeOfDayIsKeptAndLogged()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        test::TestDb t;
        addClient(t.db(), QStringLiteral("C1"));
        t->exec(QStringLiteral("INSERT INTO {CUPARTYMST_FIXES} (PARTY_CD, EXCHANGE) VALUES ('C1', 'NSE')"));
        const QDateTime at(QDate(2026, 4, 1), QTime(14, 5, 9));
        // Table and column names cannot be bound as parameters, so they are put into the text; the
        // time is bound. No WHERE is needed because either table holds a single row.
        t->exec(QStringLiteral("UPDATE {%1} SET %2 = ?").arg(table, column), {at});
        // Reads the column back before looking at the log. If the column itself dropped the time,
        // this line fails and not the log comparison.
        QCOMPARE(db::Query::toTimestamp(t->scalar(QStringLiteral("SELECT %1 FROM {%2}").arg(column, table))), at);
        clearLog(t.db());
        t->exec(QStringLiteral("UPDATE {%1} SET %2 = NULL").arg(table, column));
        QCOMPARE(logLines(t.db()), (QStringList{QStringLiteral("U|%1|C1|SQL").arg(table), QStringLiteral("  %1|01-04-2026 14:05:09|").arg(column)}));
    }

    // While the updation runs on a connection, that connection's changes of
    // the clients are not logged; another connection's are, and so are its
    // own once the updation ends.
    void theUpdationsOwnChangesAreNotLogged_data()
    {
        QTest::addColumn<bool>("unlogged");
        QTest::addColumn<bool>("byAnother");
        QTest::addColumn<QStringList>("log");
        QTest::newRow("the updation's own change") << true << false << QStringList{};
        QTest::newRow("another connection meanwhile") << true << true << QStringList{"U|CUPARTYMST|C1|SQL", "  CITY|PUNE|MUMBAI"};
        QTest::newRow("an operator's change") << false << false << QStringList{"U|CUPARTYMST|C1|CLERK", "  CITY|PUNE|MUMBAI"};
    }
    void theUpdationsOwnChangesAreNotLogged()
    {
        QFETCH(bool, unlogged);
        QFETCH(bool, byAnother);
        QFETCH(QStringList, log);
        test::TestDb t;
        schema::setAuditIdentity(t.db(), QStringLiteral("clerk"), QStringLiteral("desk7"), QStringLiteral("kovra"));
        addClient(t.db(), QStringLiteral("C1"), QStringLiteral("PUNE"));
        clearLog(t.db());
        {
            // Logging is paused for as long as this object lives. The optional creates it only
            // when the data row asks for it, and the enclosing block ends it before the second
            // half of the test.
            std::optional<schema::UnloggedChanges> updation;
            if (unlogged)
                updation.emplace(t.db());
            // This connection has no identity, so its change is logged as SQL; that is how the
            // expected lines tell it from the clerk's own.
            auto other = t.openAnother();
            db::Database &by = byAnother ? *other : t.db();
            by.exec(QStringLiteral("UPDATE {CUPARTYMST} SET CITY = 'MUMBAI' WHERE PAR_CODE = 'C1'"));
        }
        QCOMPARE(logLines(t.db()), log);
        // once it ends, the connection's changes are logged again
        clearLog(t.db());
        // Changes the city back from MUMBAI, and the entry must name CLERK again: the pause may
        // not cost the connection its identity.
        t->exec(QStringLiteral("UPDATE {CUPARTYMST} SET CITY = 'PUNE' WHERE PAR_CODE = 'C1'"));
        QCOMPARE(logLines(t.db()), (QStringList{"U|CUPARTYMST|C1|CLERK", "  CITY|MUMBAI|PUNE"}));
    }

    // A company whose log an earlier release wrote by row triggers: the
    // upgrade takes them away, so a change is logged once.
    void anEarlierReleasesTriggersGiveWay_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("a row trigger") << "CUPARTYMST_FIXES_LOGWR_U";
        // it logged the updation's own changes too
        QTest::newRow("the trigger of the release before") << "CUPARTYMST_FIXES_LOG_UPD";
        // it ran with the rights of whoever made the change
        QTest::newRow("the trigger of an operator's rights") << "CUPARTYMST_FIXES_AUDIT_UPD";
        // it recorded no database role
        QTest::newRow("the trigger of the roleless trail") << "CUPARTYMST_FIXES_TRAIL_UPD";
    }
    void anEarlierReleasesTriggersGiveWay()
    {
        QFETCH(QString, name);
        test::TestDb t;
        // Stands in for an older trigger. It writes a header without details, under the fixed user
        // SQL, on the same table the current trigger watches.
        db::TriggerDecl earlier;
        earlier.name = name;
        earlier.table = QStringLiteral("CUPARTYMST_FIXES");
        earlier.events = {QStringLiteral("UPDATE")};
        earlier.body = {QStringLiteral("INSERT INTO {MASTER_LOG} (LOG_ID, LOG_USER, LOG_ACTION, LOG_TABLE_NAME, CLIENT_CODE) VALUES "
                                       "({NEXTVAL:LOGSERIAL}, 'SQL', 'U', 'CUPARTYMST_FIXES', OLD.PARTY_CD)")};
        db::Catalogue c;
        c.add(earlier);
        // The catalogue holds only this trigger, and applying it leaves the current one in place,
        // so both fire on the next update.
        db::ensureSchema(t.db(), c);
        QVERIFY(db::TriggerExists(t.db(), earlier.name));
        t->exec(QStringLiteral("INSERT INTO {CUPARTYMST_FIXES} (PARTY_CD, EXCHANGE, OPBAL) VALUES ('C1', 'NSE', 10)"));
        clearLog(t.db());
        t->exec(QStringLiteral("UPDATE {CUPARTYMST_FIXES} SET OPBAL = 11"));
        // Two headers, one from each trigger, and the one OPBAL detail of the current trigger: the
        // double logging the upgrade has to end.
        QCOMPARE(logLines(t.db()).size(), 3);

        const QStringList ran = schema::runUpgrade(t.db()).statements;
        QVERIFY(!db::TriggerExists(t.db(), earlier.name));
        QVERIFY(db::TriggerExists(t.db(), QStringLiteral("CUPARTYMST_FIXES_KEPT_UPD")));
        // The statements the upgrade reports must mention the trigger it dropped, and they are
        // printed if they do not.
        QVERIFY2(ran.join(QLatin1Char('\n')).contains(earlier.name), qPrintable(ran.join(QLatin1Char('\n'))));
        clearLog(t.db());
        t->exec(QStringLiteral("UPDATE {CUPARTYMST_FIXES} SET OPBAL = 12"));
        QCOMPARE(logLines(t.db()), (QStringList{"U|CUPARTYMST_FIXES|C1|SQL", "  OPBAL|11|12"}));
        // A second run finds nothing left to do. An upgrade that dropped or recreated triggers
        // each time would fail here.
        QVERIFY(schema::runUpgrade(t.db()).statements.isEmpty());
    }

    // The triggers follow the table: a column the upgrade adds is audited.
    void aColumnAddedLaterIsAudited()
    {
        test::TestDb t;
        db::Catalogue c = schema::fullCatalogue();
        // A copy of the real declaration, so the column added next leaves the full catalogue as it
        // was.
        db::TableDecl master = *c.table(QStringLiteral("CUPARTYMST"));
        master.columns << db::Column::text(QStringLiteral("LATER_FLAG"), 1);
        db::Catalogue extended;
        extended.add(master);
        // Built from the extended declaration, after the column was added; a trigger made from the
        // old one would not know LATER_FLAG.
        extended.add(schema::auditTrigger(master, QStringLiteral("PAR_CODE"), QStringLiteral("UPDATE")));
        const QStringList run = db::ensureSchema(t.db(), extended);
        QVERIFY(run.join(QLatin1Char('\n')).contains(QLatin1String("LATER_FLAG")));
        addClient(t.db(), QStringLiteral("C1"));
        clearLog(t.db());
        t->exec(QStringLiteral("UPDATE {CUPARTYMST} SET LATER_FLAG = 'Y'"));
        // A single header also shows that the new trigger replaced the old one and was not added
        // beside it.
        QCOMPARE(logLines(t.db()), (QStringList{"U|CUPARTYMST|C1|SQL", "  LATER_FLAG||Y"}));
        QVERIFY(db::ensureSchema(t.db(), extended).isEmpty());
    }
};

// Registered inside the namespace, where the class name is visible. The .moc include stays outside
// because the generated code names the class with its namespace.
KOVRA_TEST(AuditLogTest)

} // namespace auditlogtest

#include "AuditLogTest.moc"
