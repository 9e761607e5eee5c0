#include "TestDb.h"
#include "TestMain.h"

#include "db/Dialect.h"
#include "schema/Access.h"

#include <QTest>

using namespace kovra;

// What another role's session may lock of a company on a server: the
// masters' and the upgrade's holds and the planner's figures, directly or
// through the owner's routines. The owner's holds are never held by a
// session without an open transaction, nor past its transaction.
namespace serverlockstest {

constexpr auto kSkip = "another database role's sessions need PostgreSQL and a test role that may make roles (scripts/with-postgres)";

// What the server says when it refuses `sql`; empty when it ran.
QString refusal(db::Database &db, const QString &sql)
{
    try {
        db.exec(sql);
    } catch (const db::DbError &e) {
        return e.text().isEmpty() ? QStringLiteral("refused") : e.text();
    }
    return QString();
}

// The master's hold the owner's session takes below, as the routine keys it.
const QString kHeld = QStringLiteral("kovra master %1 COLOR");


// Whether the owner's session, taking the upgrade's hold and that master's
// hold, waits for another session (a moment at most).
bool ownersHoldsWait(db::Database &owner)
{
    db::Transaction tx(owner);
    owner.exec(QStringLiteral("SET LOCAL lock_timeout = '300ms'"));
    try {
        owner.dialect().lockSchema(owner, owner.schemaOf(owner.owner()));
        owner.dialect().holdName(owner, kHeld.arg(owner.owner()), QStringLiteral("OWNER"));
    } catch (const db::DbError &e) {
        if (e.kind() == db::DbError::Kind::Busy)
            return true;
        throw;
    }
    return false;
}

// The relations of the schema that the session with process `pid` holds a lock on, in upper case.
QStringList lockedBy(db::Database &db, qint64 pid)
{
    return db.texts(QStringLiteral("SELECT DISTINCT upper(c.relname) FROM pg_locks l JOIN pg_class c ON c.oid = l.relation "
                                   "WHERE l.pid = ? AND c.relnamespace = to_regnamespace(?) AND c.relkind = 'r' ORDER BY 1"),
                    {pid, db.schemaOf(db.owner())});
}

} // namespace serverlockstest

using namespace serverlockstest;

class ServerLocksTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // An operator's role took the keys of the masters' holds and of the
    // upgrade (advisory locks, which any role computes) from an idle
    // session and held every save and the owner's upgrade for as long as
    // it liked. Now the holds are the owner's: the table of the masters'
    // holds and the schema's own lock are refused to another role, the
    // advisory keys hold nothing, and the owner's routines take a hold only
    // to the end of the caller's transaction.
    void anotherRoleHoldsTheOwnersHoldsOnlyInATransactionOfItsOwn_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<bool>("heldInItsTransaction");
        QTest::newRow("the masters' holds read and locked") << "SELECT * FROM {MASTER_HOLDS} FOR UPDATE" << true << false;
        QTest::newRow("the masters' holds locked whole") << "DO $$ BEGIN LOCK TABLE {MASTER_HOLDS} IN SHARE MODE; END $$" << true << false;
        QTest::newRow("a master's hold made") << "INSERT INTO {MASTER_HOLDS} (HOLD_KEY) VALUES (@KEY@)" << true << false;
        QTest::newRow("the schema's own lock, the upgrade's hold") << "COMMENT ON SCHEMA @SCHEMA@ IS NULL" << true << false;
        QTest::newRow("the old advisory keys") << "SELECT pg_advisory_lock(@KEY@), pg_advisory_lock(hashtext('kovra upgrade @SCHEMA@'))" << false
                                               << false;
        QTest::newRow("a master's hold through the owner's routine") << "SELECT @SCHEMA@.kovra_hold_master(@KEY@)" << false << true;
        QTest::newRow("the upgrade's hold through the owner's routine") << "SELECT @SCHEMA@.kovra_hold_upgrade()" << false << true;
    }
    void anotherRoleHoldsTheOwnersHoldsOnlyInATransactionOfItsOwn()
    {
        QFETCH(QString, sql);
        QFETCH(bool, refused);
        QFETCH(bool, heldInItsTransaction);
        if (!test::TestDb::onPostgres())
            QSKIP(kSkip);
        test::TestDb t;
        auto op = t.openAsMember(test::TestDb::Member::Operator);
        if (!op)
            QSKIP(kSkip);
        sql.replace(QLatin1String("@SCHEMA@"), t->schemaOf(t.owner())).replace(QLatin1String("@KEY@"), QString::number(db::holdKeyOf(kHeld.arg(t.owner()))));
        const QString said = refusal(*op, sql);
        if (refused)
            QVERIFY2(said.contains(QLatin1String("permission denied")) || said.contains(QLatin1String("must be owner")), qPrintable(said));
        else
            QVERIFY2(said.isEmpty(), qPrintable(said));
        QVERIFY(!ownersHoldsWait(t.db()));

        op->begin();
        op->exec(QStringLiteral("SAVEPOINT tried"));
        if (!refusal(*op, sql).isEmpty())
            op->exec(QStringLiteral("ROLLBACK TO SAVEPOINT tried"));
        QCOMPARE(ownersHoldsWait(t.db()), heldInItsTransaction);
        op->rollback();
        QVERIFY(!ownersHoldsWait(t.db()));
    }

    // The owner's routine that measures a table for the planner ran ANALYZE
    // on any table of the schema, for both groups, in the caller's
    // transaction: an operator's role measured the sign-in's, the users' and
    // the trail's tables, kept the transaction open and held them against
    // the owner's upgrade; and the administrators' role still measured (and
    // held) the six rights tables, which it may change. Now it measures only
    // a table the caller's role may lock itself (what its runs write), never
    // the rights, the trail, the add-only logs or the owner's tables, and
    // refuses any other before it locks anything: a transaction kept open
    // after such calls holds none of those tables, and the owner's grants go
    // on without waiting.
    void theOwnersTablesAreNotMeasuredForAnotherRole_data()
    {
        QTest::addColumn<int>("member");
        QTest::newRow("an operator's role") << int(test::TestDb::Member::Operator);
        QTest::newRow("an administrator's role") << int(test::TestDb::Member::Administrator);
    }
    void theOwnersTablesAreNotMeasuredForAnotherRole()
    {
        QFETCH(int, member);
        if (!test::TestDb::onPostgres())
            QSKIP(kSkip);
        test::TestDb t;
        auto op = t.openAsMember(test::TestDb::Member(member));
        if (!op)
            QSKIP(kSkip);
        const QString schema = t->schemaOf(t.owner());
        const qint64 pid = op->scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
        op->begin();
        for (const char *table : {"SIGNIN_TRIES", "SIGNIN_REFUSALS", "USERFILE", "CUMNUFILE", "MNUFILE", "CLNTSEC", "VOUUSERFILE",
                                  "OPBALUSERFILE", "USER_ACTIVITY_LOG", "MASTER_LOG", "UPDATION_STEPS", "MASTER_HOLDS", "SIGNED_IN",
                                  "CUPARTYMST_LOG", "NO_SUCH_TABLE"}) {
            op->exec(QStringLiteral("SAVEPOINT measured"));
            const QString said = refusal(*op, QStringLiteral("SELECT %1.kovra_analyze('%2')").arg(schema, QLatin1String(table)));
            QVERIFY2(said.contains(QLatin1String("measured only where your role may lock it itself")),
                     qPrintable(QLatin1String(table) + QStringLiteral(": ") + said));
            op->exec(QStringLiteral("ROLLBACK TO SAVEPOINT measured"));
        }
        QCOMPARE(lockedBy(t.db(), pid), QStringList());
        // what its runs write it measures, and holds as a lock of its own would
        op->exec(QStringLiteral("SELECT %1.kovra_analyze('CUTRNMAST')").arg(schema));
        QCOMPARE(lockedBy(t.db(), pid), QStringList{QStringLiteral("CUTRNMAST")});
        t->exec(QStringLiteral("SET lock_timeout = '2s'"));
        QVERIFY(!schema::grantGroups(t.db()).isEmpty());
        t->exec(QStringLiteral("RESET lock_timeout"));
        op->rollback();
    }

    // One call of the owner's routine over a million keys put a million
    // rows (56 MB) into the masters' holds, which nothing removed. Now each
    // key held has a row of its own, and those of the keys held longest ago
    // go as the call's transaction commits: the table keeps no more than
    // its bound, whatever keys the routine is given, and the last keep who
    // held them.
    void theMastersHoldsKeepTheirBoundWhateverKeysTheRoutineIsGiven()
    {
        if (!test::TestDb::onPostgres())
            QSKIP(kSkip);
        test::TestDb t;
        auto op = t.openAsMember(test::TestDb::Member::Operator);
        if (!op)
            QSKIP(kSkip);
        const auto rows = [&] { return t->scalar(QStringLiteral("SELECT COUNT(*) FROM {MASTER_HOLDS}")).toLongLong(); };
        op->exec(QStringLiteral("SELECT count(*) FROM generate_series(-5000, 5000) k, LATERAL %1.kovra_hold_master(k * 7919) h")
                     .arg(t->schemaOf(t.owner())));
        QCOMPARE(rows(), db::kMasterHoldRows);
        // the hold kept who held it: the session's role, no user having signed it in
        QCOMPARE(t->scalar(QStringLiteral("SELECT LAST_USER FROM {MASTER_HOLDS} WHERE HOLD_KEY = ?"), {qint64(5000 * 7919)}).toString(),
                 QStringLiteral("role ") + op->scalar(QStringLiteral("SELECT current_user")).toString());
    }

    // Two keys on one row of the masters' holds as they were (a key held on
    // the row of its lowest 12 bits), held by the groups' roles through the
    // owner's routine: a hold of the one waited for an open hold of the
    // other, and the row kept the holder of the last key held on it alone.
    // Now each key's hold keeps its own holder and waits for no other key.
    void twoKeysOfOneOldRowKeepTheirHoldersAndWaitForNeither()
    {
        if (!test::TestDb::onPostgres())
            QSKIP(kSkip);
        test::TestDb t;
        auto op = t.openAsMember(test::TestDb::Member::Operator);
        if (!op)
            QSKIP(kSkip);
        auto admin = t.openAsMember(test::TestDb::Member::Administrator);
        const qint64 first = 7, second = 7 + 4096;
        const QString routine = QStringLiteral("SELECT kovra_last_user FROM %1.kovra_hold_master(?)").arg(t->schemaOf(t.owner()));
        const auto held = [&](db::Database &db, qint64 key) { return db.scalar(routine, {key}).toString(); };
        QCOMPARE(held(*op, first), QString());
        QCOMPARE(held(*admin, second), QString());
        QCOMPARE(held(*admin, first), QStringLiteral("role ") + op->scalar(QStringLiteral("SELECT current_user")).toString());

        // (a moment's wait: the server says when the hold is another's)
        const auto waits = [&](qint64 key) {
            db::Transaction tx(*admin);
            admin->exec(QStringLiteral("SET LOCAL lock_timeout = '300ms'"));
            try {
                held(*admin, key);
            } catch (const db::DbError &e) {
                if (e.kind() == db::DbError::Kind::Busy)
                    return true;
                throw;
            }
            return false;
        };
        op->begin();
        held(*op, second);
        QVERIFY(!waits(first));
        QVERIFY(waits(second));
        op->rollback();
    }
};

KOVRA_TEST(ServerLocksTest)

#include "ServerLocksTest.moc"
