#include "MasterSaves.h"
#include "TestDb.h"
#include "TestMain.h"

#include "app/CompanySelection.h"
#include "core/Refusal.h"
#include "db/Database.h"
#include "schema/Schema.h"

#include <QCryptographicHash>
#include <QTest>

#include <chrono>
#include <future>

using namespace kovra;
using namespace kovra::e2e;

// The masters' holds and the upgrade's, as the roles of a company's groups
// may meet them on a server: what another role's session takes holds up no
// save, opening or upgrade unless it keeps a transaction open on the same
// hold, and two roles' saves of one key still take turns.
namespace otherroleholdstest {

constexpr auto kSkip = "another database role's sessions need PostgreSQL and a test role that may make roles (scripts/with-postgres)";
// A wait for a hold gives up this soon here (a day's wait is 30 s).
constexpr int kWaitMs = 2000;

// The advisory lock a master's save took before: 64 bits of the SHA-1 of
// "kovra master OWNER TABLE key", which any role could compute and take.
qint64 oldMasterKey(const QString &owner, const QString &held)
{
    const QByteArray hash = QCryptographicHash::hash((QStringLiteral("kovra master ") + owner + QLatin1Char(' ') + held).toUtf8(),
                                                     QCryptographicHash::Sha1);
    quint64 key = 0;
    for (int i = 0; i < 8; ++i)
        key = (key << 8) | quint8(hash.at(i));
    return qint64(key);
}

// From an idle session (no transaction open), the advisory locks of the
// master keys `holds` and of the company's upgrade, as the old holds
// computed them; kept until the session ends.
void holdOldKeys(db::Database &idle, const QString &owner, const QStringList &holds)
{
    for (const QString &held : holds)
        idle.scalar(QStringLiteral("SELECT pg_advisory_lock(?)"), {oldMasterKey(owner, held)});
    idle.scalar(QStringLiteral("SELECT pg_advisory_lock(hashtext('kovra upgrade ' || ?))"), {owner.toLower()});
}

// "done", or what stopped the work.
QString outcomeOf(const std::function<void()> &work)
{
    try {
        work();
        return QStringLiteral("done");
    } catch (const Refusal &r) {
        return QStringLiteral("refused ") + r.text();
    } catch (const std::exception &e) {
        return QStringLiteral("error ") + QString::fromUtf8(e.what());
    }
}

} // namespace otherroleholdstest

using namespace otherroleholdstest;

class OtherRolesHoldsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { db::setLockWait(kWaitMs); }
    void cleanup() { db::setLockWait(30000); }

    // An operator's role held the keys of a master's hold with
    // pg_advisory_lock from an idle session, no transaction open: every
    // save of that master (the first opening's colour among them) waited
    // and was refused, "The record being saved is still held by role ...".
    // Now a master's hold is a row of the owner's, which another role locks
    // only through the owner's routine and only inside its own transaction:
    // a save from the administrators' role goes through at once.
    void noMasterSaveWaitsForAnIdleSessionOfAnotherRole_data()
    {
        QTest::addColumn<QString>("name");
        for (const MasterSave &s : masterSaves())
            QTest::newRow(s.name) << QString::fromLatin1(s.name);
    }
    void noMasterSaveWaitsForAnIdleSessionOfAnotherRole()
    {
        QFETCH(QString, name);
        if (!test::TestDb::onPostgres())
            QSKIP(kSkip);
        const MasterSave &save = *masterSave(name);
        test::TestDb t;
        save.prepare(t.db(), t.folder());
        auto idle = t.openAsMember(test::TestDb::Member::Operator);
        if (!idle)
            QSKIP(kSkip);
        auto admin = t.openAsMember(test::TestDb::Member::Administrator);
        holdOldKeys(*idle, t.owner(), save.holds);
        // (a save that waited for the idle session, which keeps its locks
        // to the end, would be refused as held once its wait is up)
        QCOMPARE(outcomeOf([&] { save.save(*admin, QStringLiteral("OP2"), t.folder()); }), QStringLiteral("done"));
    }

    // The same keys and the upgrade's, held from an idle operator's session:
    // the owner's upgrade of a company that lacks a table, and another
    // role's opening of a company that lacks its colour and a row of its
    // own (which it seeds under the upgrade's hold), wait for none of them.
    void noOpeningOrUpgradeWaitsForAnIdleSessionOfAnotherRole()
    {
        if (!test::TestDb::onPostgres())
            QSKIP(kSkip);
        test::TestDb t;
        auto idle = t.openAsMember(test::TestDb::Member::Operator);
        if (!idle)
            QSKIP(kSkip);
        auto admin = t.openAsMember(test::TestDb::Member::Administrator);
        holdOldKeys(*idle, t.owner(), {QStringLiteral("COLOR")});
        t->exec(QStringLiteral("DROP TABLE {CITYSTATE}"));
        QVERIFY(schema::upgrade(t.db()).filter(QStringLiteral("CITYSTATE")).size() > 0);
        t->exec(QStringLiteral("DELETE FROM {CUINSTRUMENTS}"));
        t->exec(QStringLiteral("DELETE FROM {COLOR}"));
        QCOMPARE(outcomeOf([&] {
                     app::upgradeCompanySchema(*admin);
                     app::seedCompanyColour(*admin);
                 }),
                 QStringLiteral("done"));
        QCOMPARE(t->scalar(QStringLiteral("SELECT COUNT(*) FROM {COLOR}")).toInt(), 1);
        QVERIFY(t->scalar(QStringLiteral("SELECT COUNT(*) FROM {CUINSTRUMENTS}")).toInt() > 0);
    }

    // An opening that waited for the upgrade's hold, kept by another
    // session in a transaction of its own, was refused "The record being
    // saved is still held by ...: nothing was saved", where no record was
    // being saved. Now it names what is held. The holder's session was
    // named by its own application name too, whatever it said ("...
    // process 6843, ADMIN role h2c process 1"): now by what the server
    // says of it alone.
    void anOpeningWaitingForTheUpgradesHoldNamesIt_data()
    {
        QTest::addColumn<QString>("application");
        QTest::newRow("a session without a name of its own") << QString();
        QTest::newRow("psql") << QStringLiteral("psql");
        QTest::newRow("a name that tells of another holder") << QStringLiteral("ADMIN role h2c process 1");
    }
    void anOpeningWaitingForTheUpgradesHoldNamesIt()
    {
        QFETCH(QString, application);
        if (!test::TestDb::onPostgres())
            QSKIP(kSkip);
        test::TestDb t;
        auto op = t.openAsMember(test::TestDb::Member::Operator);
        if (!op)
            QSKIP(kSkip);
        auto admin = t.openAsMember(test::TestDb::Member::Administrator);
        t->exec(QStringLiteral("DELETE FROM {CUINSTRUMENTS}"));
        op->exec(QStringLiteral("SELECT set_config('application_name', ?, false)"), {application});
        op->begin();
        op->exec(QStringLiteral("SELECT %1.kovra_hold_upgrade()").arg(t->schemaOf(t.owner())));
        QCOMPARE(outcomeOf([&] { app::upgradeCompanySchema(*admin); }),
                 QStringLiteral("refused The company's upgrade is still held by role %1 (process %2): nothing was changed. "
                                "Run it again when that session has ended.")
                     .arg(op->scalar(QStringLiteral("SELECT current_user")).toString())
                     .arg(op->scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong()));
        op->rollback();
    }

    // Two roles' saves of one client still take turns on the new hold: the
    // administrators' save beside an operator's open one waits, names the
    // operator's session and gives up as before; once the operator's save
    // commits while it waits, it finds the client saved.
    void twoRolesSavesOfOneKeyTakeTurns()
    {
        if (!test::TestDb::onPostgres())
            QSKIP(kSkip);
        const MasterSave &save = *masterSave(QStringLiteral("a new client"));
        test::TestDb t;
        save.prepare(t.db(), t.folder());
        auto op = t.openAsMember(test::TestDb::Member::Operator);
        if (!op)
            QSKIP(kSkip);
        auto admin = t.openAsMember(test::TestDb::Member::Administrator);
        const QString adminRole = admin->scalar(QStringLiteral("SELECT current_user")).toString();
        const QString holder = QStringLiteral("role %1 (process %2)")
                                   .arg(op->scalar(QStringLiteral("SELECT current_user")).toString())
                                   .arg(op->scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong());
        op->begin();
        save.saveFirst(*op, QStringLiteral("OP1"), t.folder());

        QCOMPARE(outcomeOf([&] { save.save(*admin, QStringLiteral("OP2"), t.folder()); }),
                 QStringLiteral("refused The record being saved is still held by %1: nothing was saved. Run it again when that session has ended.")
                     .arg(holder));
        // The second save waits as long as a day's wait, so that the commit
        // comes within it however slow the machine: once it is seen waiting.
        db::setLockWait(30000);
        auto second = std::async(std::launch::async, [source = t.source(), owner = t.owner(), adminRole, &save, folder = t.folder()] {
            return outcomeOf([&] {
                auto db = db::Database::open(source, {adminRole, QString()}, owner);
                save.save(*db, QStringLiteral("OP2"), folder);
            });
        });
        const auto waiting = [&] {
            return t->scalar(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE usename = ? AND wait_event_type = 'Lock'"), {adminRole})
                       .toInt()
                   > 0;
        };
        bool seen = false;
        while (!seen && second.wait_for(std::chrono::milliseconds(10)) == std::future_status::timeout)
            seen = waiting();
        QVERIFY2(seen, "the second save did not wait for the first");
        op->commit();
        const QString told = second.get();
        QVERIFY2(told.startsWith(QStringLiteral("refused ") + save.refused), qPrintable(told));
        QCOMPARE(t->scalar(QStringLiteral("SELECT COUNT(*) FROM {CUPARTYMST} WHERE PAR_CODE = 'N001'")).toInt(), 1);
    }
};

KOVRA_TEST(OtherRolesHoldsTest)

#include "OtherRolesHoldsTest.moc"
