#include "ShellFixture.h"
#include "TestMain.h"

#include "app/Login.h"
#include "app/PasswordHash.h"
#include "app/Users.h"
#include "core/Refusal.h"
#include "schema/SignIn.h"

#include <QElapsedTimer>
#include <QRegularExpression>

using namespace kovra;
using namespace kovra::app;
using kovra::test::GroupedCompany;

// The sign-in of a company's users on a server, as the roles of its groups
// may meet it in psql: what one role does to a user's tries holds up no
// other role's, and its refused tries cannot fill the trail.
namespace serversignintest {

constexpr auto kSkip = "the groups of a company need PostgreSQL and a test role that may make roles (scripts/with-postgres)";
const QString kAdmin = QStringLiteral("ADMIN"), kRight = QStringLiteral("SERVE1A");

LoginOutcome signIn(db::Database &db, const QString &password = kRight)
{
    return runLogin(db, kAdmin, password, test::testMachine()).outcome;
}

// A wrong password of ADMIN in the stored form the owner's routines compare.
QString wrongForm(db::Database &db)
{
    return storedFormFor(QStringLiteral("WRONG1A"), db.texts(schema::signInCalls(db).settings, {kAdmin}).value(0));
}

// Tries of ADMIN's password that are never answered: each a miss.
void tryWrong(db::Database &db, int times)
{
    const schema::SignInCalls calls = schema::signInCalls(db);
    const QString form = wrongForm(db);
    for (int i = 0; i < times; ++i)
        db.scalar(calls.attempt, {kAdmin, form});
}

// The texts of the refusals the trail holds from `role`, oldest first.
QStringList refusedRows(db::Database &owner, const QString &role)
{
    return owner.texts(QStringLiteral("SELECT LOG_DESC FROM {USER_ACTIVITY_LOG} WHERE LOG_TOPIC = 'LOGIN_REFUSED' AND DB_ROLE = ? ORDER BY LOG_ID"),
                       {role});
}

class ServerSignInTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // One idle session of an operator's role, no transaction open and none
    // of the owner's routines called, took the sign-in's turn of every user
    // with pg_advisory_lock, whose key any role could compute: every
    // sign-in and every lift waited 3 s and was refused until it ended. Now
    // what serializes a user's tries is the owner's own, and no lock a role
    // may take holds a sign-in.
    void anIdleSessionsAdvisoryLocksHoldNoSignIn()
    {
        GroupedCompany c;
        if (!c.ready)
            QSKIP(kSkip);
        const QString schema = c.owner.toLower();
        auto idle = c.as(c.anita);
        QCOMPARE(idle->scalar(QStringLiteral("SELECT count(pg_advisory_lock(hashtext('%1 sign-in'), hashtext(u))) "
                                             "FROM (SELECT DISTINCT upper(userid) u FROM %1.userfile) s")
                                  .arg(schema))
                     .toInt(),
                 1);
        QCOMPARE(idle->scalar(QStringLiteral("SELECT count(pg_advisory_lock(hashtext('kovra upgrade ' || ?)))"), {schema}).toInt(), 1);
        auto op = c.as(c.anita), keeper = c.as(c.ravi);
        QElapsedTimer t;
        t.start();
        QCOMPARE(signIn(*op), LoginOutcome::Ok);
        QCOMPARE(signIn(*keeper), LoginOutcome::Ok);
        QCOMPARE(allowSignIn(*keeper, kAdmin), false);
        QVERIFY2(t.elapsed() < schema::kSignInLimits.turnWaitMs, qPrintable(QString::number(t.elapsed())));
    }

    // Five wrong tries of ADMIN by an operator's role refused ADMIN's
    // sign-in from every role for 15 minutes, and 20 tries undid an
    // administrator's lift at once (0 of 4 sign-ins passed). Now the misses
    // are counted per user and database role: a role's wrong tries refuse
    // that role's further tries of the user alone, and a lift begins every
    // role's count again.
    void oneRolesWrongTriesRefuseThatRoleOnly()
    {
        GroupedCompany c;
        if (!c.ready)
            QSKIP(kSkip);
        auto owner = c.as(QString::fromUtf8(c.ownerRole)), op = c.as(c.anita), keeper = c.as(c.ravi);
        tryWrong(*op, schema::kSignInLimits.missesAllowed);
        QCOMPARE(signIn(*op), LoginOutcome::Refused);
        QCOMPARE(signIn(*c.as(c.anita)), LoginOutcome::Refused);
        QCOMPARE(signIn(*keeper), LoginOutcome::Ok);

        const QList<SignInRefusal> refused = signInRefusals(*keeper, kAdmin);
        QCOMPARE(refused.size(), 1);
        QCOMPARE(refused.first().role, c.anita);
        QCOMPARE(refused.first().misses, qint64(schema::kSignInLimits.missesAllowed));
        QVERIFY(allowSignIn(*keeper, kAdmin));
        QCOMPARE(signIn(*op), LoginOutcome::Ok);

        // A flood from the operator's role after the lift refuses that role again, and no other.
        tryWrong(*op, 20);
        int passed = 0;
        for (int i = 0; i < 4; ++i)
            passed += signIn(*keeper) == LoginOutcome::Ok;
        QCOMPARE(passed, 4);
        QCOMPARE(signIn(*op), LoginOutcome::Refused);
        QCOMPARE(owner->texts(QStringLiteral("SELECT DB_ROLE FROM {USER_ACTIVITY_LOG} WHERE LOG_TOPIC = 'LOGIN_ALLOWED'")), QStringList{c.ravi});
    }

    // One role added 10,000 refused tries in under a second, each its own
    // row in a trail no one may empty (8 sessions: 80,000 rows). Now a
    // refused try writes its row at most once a minute per user and role,
    // counting the refusals it stands for; a refusal of another kind, or a
    // minute later, has a row of its own.
    void aFloodOfRefusedTriesWritesOneRowAMinute()
    {
        GroupedCompany c;
        if (!c.ready)
            QSKIP(kSkip);
        auto owner = c.as(QString::fromUtf8(c.ownerRole)), op = c.as(c.anita);
        const schema::SignInCalls calls = schema::signInCalls(*op);
        tryWrong(*op, schema::kSignInLimits.missesAllowed);
        const QString wrong = wrongForm(*op);
        QCOMPARE(op->scalar(QStringLiteral("SELECT count(*) FROM generate_series(1, 10000) g, LATERAL %1.kovra_password_attempt('ADMIN', ? || substr(CAST(g AS text), 1, 0), 0) r "
                                           "WHERE r.kovra_refused_until IS NOT NULL")
                                .arg(c.owner.toLower()),
                            {wrong})
                     .toInt(),
                 10000);
        for (int i = 0; i < 99; ++i)
            QVERIFY(!op->scalar(calls.attempt, {kAdmin, wrong}).isNull());
        QCOMPARE(signIn(*op), LoginOutcome::Refused);
        const QStringList rows = refusedRows(*owner, c.anita);
        QCOMPARE(rows.size(), 1);
        const QRegularExpression counted(QStringLiteral("^Sign-in of ADMIN refused until \\d\\d-\\d\\d-\\d{4} \\d\\d:\\d\\d:\\d\\d after wrong passwords, "
                                                        "refused 10,100 times since \\d\\d:\\d\\d:\\d\\d$"));
        QVERIFY2(counted.match(rows.first()).hasMatch(), qPrintable(rows.first()));

        // a minute on, a row of its own
        owner->exec(QStringLiteral("UPDATE {SIGNIN_REFUSALS} SET REFUSED_SINCE = REFUSED_SINCE - interval '61 seconds'"));
        QCOMPARE(signIn(*op), LoginOutcome::Refused);
        QCOMPARE(signIn(*op), LoginOutcome::Refused);
        const QStringList later = refusedRows(*owner, c.anita);
        QCOMPARE(later.size(), 2);
        QVERIFY2(later.last().endsWith(QLatin1String("after wrong passwords, refused 2 times since ") + later.last().right(8)), qPrintable(later.last()));

        // Refusals while another session of the role keeps its try open are counted alike.
        auto holder = c.as(c.ravi), flooder = c.as(c.ravi);
        holder->begin();
        QVERIFY(holder->scalar(calls.attempt, {kAdmin, wrong}).isNull());
        const QString notWaiting = QStringLiteral("SELECT kovra_tried_by FROM %1.kovra_password_attempt(?, ?, 0)").arg(c.owner.toLower());
        for (int i = 0; i < 300; ++i)
            QCOMPARE(flooder->scalar(notWaiting, {kAdmin, wrong}).toString(), c.ravi);
        holder->rollback();
        const QStringList busy = refusedRows(*owner, c.ravi);
        QCOMPARE(busy.size(), 1);
        QVERIFY2(busy.first().startsWith(
                     QStringLiteral("Sign-in of ADMIN refused: another session is trying the password of ADMIN (database role %1), refused 300 times since ")
                         .arg(c.ravi)),
                 qPrintable(busy.first()));
    }
};

KOVRA_TEST(ServerSignInTest)

} // namespace serversignintest

#include "ServerSignInTest.moc"
