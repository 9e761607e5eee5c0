#include "ShellFixture.h"
#include "TestMain.h"

#include "app/Login.h"
#include "app/PasswordHash.h"
#include "app/Users.h"
#include "common/DayLock.h"
#include "core/Refusal.h"
#include "db/DataSource.h"
#include "schema/SignIn.h"

#include <QScopeGuard>
#include <QProcess>
#include <QRegularExpression>
#include <QTextStream>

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

// How many tries of one session were refused after wrong passwords and how
// many while another session of its role was trying.
struct Refused {
    int afterMisses = 0, whileTrying = 0;
    int total() const { return afterMisses + whileTrying; }
    Refused &operator+=(const Refused &o)
    {
        afterMisses += o.afterMisses;
        whileTrying += o.whileTrying;
        return *this;
    }
};

// Tries of `login` (null: the administrators) that wait for no other
// session's try, each told apart by why it was refused.
Refused tryNotWaiting(db::Database &db, const QVariant &login, int times)
{
    const schema::SignInCalls calls = schema::signInCalls(db);
    const QString form = storedFormFor(QStringLiteral("WRONG1A"), db.texts(calls.settings, {login}).value(0));
    Refused r;
    for (int i = 0; i < times; ++i) {
        auto q = db.query(calls.attemptWithin, {login, form, 0});
        if (!q.next())
            continue;
        r.afterMisses += !q.isNull(0);
        r.whileTrying += !q.isNull(1);
    }
    return r;
}

// A session of a company's role in a process of its own: the arguments are
// the company's database, the program folder, the schema owner, the role,
// the login ("-": the administrators), the tries and the start line. Once
// released it tries that many times without waiting, then on until a try of
// either session has met the other's (a mark beside the start line),
// however the machine schedules the two, and prints the two counts of
// tryNotWaiting.
int triesOfARole(const QStringList &args)
{
    auto source = db::DataSource::parse(args.value(0), args.value(1));
    if (!source)
        return 2;
    source->schema = args.value(2).toLower();
    auto db = db::Database::open(*source, {args.value(3), QString()}, args.value(2));
    const QVariant login = args.value(4) == QLatin1String("-") ? QVariant() : QVariant(args.value(4));
    const QString start = args.value(6);
    if (!test::StartBarrier::wait(start))
        return 3;
    Refused r = tryNotWaiting(*db, login, args.value(5).toInt());
    const QString met = start + QStringLiteral(".met");
    for (int more = 0; more < 100000; ++more) {
        if (r.whileTrying > 0)
            QFile(met).open(QIODevice::WriteOnly);
        if (QFile::exists(met))
            break;
        r += tryNotWaiting(*db, login, 1);
    }
    QTextStream(stdout) << r.afterMisses << ' ' << r.whileTrying << Qt::endl;
    return 0;
}

// The refusals rows of the trail stand for: a row without a count stands
// for one.
int refusalsIn(const QStringList &rows)
{
    static const QRegularExpression times(QStringLiteral(", refused ([\\d,]+) times since \\d\\d:\\d\\d:\\d\\d"));
    int n = 0;
    for (const QString &row : rows) {
        const QRegularExpressionMatch m = times.match(row);
        n += m.hasMatch() ? m.captured(1).remove(QLatin1Char(',')).toInt() : 1;
    }
    return n;
}

// How a row that stands for `r` ends: its count, and of each kind where it
// has both.
QRegularExpression rowOf(const Refused &r)
{
    const auto n = [](int v) { return QLocale(QLocale::English).toString(v); };
    QString end = QStringLiteral(", refused %1 times since \\d\\d:\\d\\d:\\d\\d").arg(n(r.total()));
    if (r.afterMisses > 0 && r.whileTrying > 0)
        end += QRegularExpression::escape(
            QStringLiteral(" (%1 after wrong passwords, %2 while another session was trying)").arg(n(r.afterMisses), n(r.whileTrying)));
    return QRegularExpression(end + QLatin1Char('$'));
}

} // namespace serversignintest

KOVRA_CHILD(triesOfARole, serversignintest::triesOfARole)

namespace serversignintest {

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
        // (one held up by the idle session's locks would be refused as busy)
        QCOMPARE(signIn(*op), LoginOutcome::Ok);
        QCOMPARE(signIn(*keeper), LoginOutcome::Ok);
        QCOMPARE(allowSignIn(*keeper, kAdmin), false);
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

    // Two sessions of one operator's role trying in turn wrote 2,029 rows in
    // 15 s for a user and 1,347 in 20 s for the administrators: the session
    // that had the turn was refused "until ...", the other "another session
    // is trying ...", and a row counted on only refusals of its own text.
    // Now every refusal of the minute counts on one row of the user and
    // role, with how many of each kind.
    void tryingInTurnFromTwoSessionsCountsOnOneRow_data()
    {
        QTest::addColumn<QVariant>("login");
        QTest::newRow("a user") << QVariant(kAdmin);
        QTest::newRow("the administrators") << QVariant();
    }
    void tryingInTurnFromTwoSessionsCountsOnOneRow()
    {
        QFETCH(QVariant, login);
        GroupedCompany c;
        if (!c.ready)
            QSKIP(kSkip);
        auto owner = c.as(QString::fromUtf8(c.ownerRole)), op = c.as(c.anita);
        QCOMPARE(tryNotWaiting(*op, login, schema::kSignInLimits.missesAllowed).total(), 0);
        const test::StartBarrier barrier(c.home.path());
        QList<QProcess *> sessions;
        for (int i = 0; i < 2; ++i) {
            auto *p = new QProcess(this);
            p->start(test::selfPath(), {QStringLiteral("--child"), QStringLiteral("triesOfARole"), c.spec.source, c.home.path(), c.owner, c.anita,
                                        login.isNull() ? QStringLiteral("-") : login.toString(), QStringLiteral("300"), barrier.path()});
            sessions << p;
        }
        QVERIFY(barrier.release(int(sessions.size())));
        Refused made;
        // (the two meet sooner or later: on a loaded machine, later)
        for (QProcess *p : std::as_const(sessions)) {
            QVERIFY(p->waitForFinished(600000));
            QVERIFY2(p->exitCode() == 0, p->readAllStandardError().constData());
            const QStringList counts = QString::fromLatin1(p->readAllStandardOutput()).split(QLatin1Char(' '));
            made += Refused{counts.value(0).toInt(), counts.value(1).toInt()};
        }
        QVERIFY(made.total() >= 600);
        QVERIFY2(made.afterMisses > 0 && made.whileTrying > 0, "the two sessions never tried at the same time");
        // the next refusal takes in what was counted while the other held the row
        made += tryNotWaiting(*op, login, 1);
        // one row a minute: tries that ran past a minute's end count on the next minute's row
        const QStringList rows = refusedRows(*owner, c.anita);
        QVERIFY(!rows.isEmpty());
        QCOMPARE(refusalsIn(rows), made.total());
        static const QRegularExpression since(QStringLiteral(" since (\\d\\d:\\d\\d):\\d\\d"));
        QSet<QString> minutes;
        for (const QString &row : rows)
            minutes.insert(since.match(row).captured(1));
        QVERIFY2(minutes.size() == rows.size(), qPrintable(rows.join(QLatin1Char('\n'))));
        if (rows.size() == 1)
            QVERIFY2(rowOf(made).match(rows.first()).hasMatch(), qPrintable(rows.first()));
    }

    // A session of the role that kept its refused try open held the row it
    // counted on: another session's refusals meanwhile were counted on that
    // row alone, and went with its rollback (67 of 200 in no row and no
    // count). Now they are counted on a row of their own at once, which the
    // next refusal takes into the role's row, whatever the holder did.
    void aRefusalWhileAnotherSessionHoldsTheRowIsCountedWhateverItDoes_data()
    {
        QTest::addColumn<bool>("minuteBegun");
        QTest::addColumn<bool>("kept");
        QTest::newRow("the holder's the minute's first refusal, rolled back") << false << false;
        QTest::newRow("the holder counting on the minute's row, rolled back") << true << false;
        QTest::newRow("the holder's refusal kept") << false << true;
    }
    void aRefusalWhileAnotherSessionHoldsTheRowIsCountedWhateverItDoes()
    {
        QFETCH(bool, minuteBegun);
        QFETCH(bool, kept);
        GroupedCompany c;
        if (!c.ready)
            QSKIP(kSkip);
        auto owner = c.as(QString::fromUtf8(c.ownerRole)), op = c.as(c.anita), holder = c.as(c.anita), other = c.as(c.anita);
        tryWrong(*op, schema::kSignInLimits.missesAllowed);
        Refused made;
        if (minuteBegun)
            made += tryNotWaiting(*op, kAdmin, 1);
        holder->begin();
        const Refused held = tryNotWaiting(*holder, kAdmin, 1);
        QCOMPARE(held.afterMisses, 1);
        const Refused meanwhile = tryNotWaiting(*other, kAdmin, 20);
        QCOMPARE(meanwhile.whileTrying, 20);
        // counted at once, while the holder's transaction is open
        const QStringList during = refusedRows(*owner, c.anita);
        QVERIFY(!during.isEmpty());
        QVERIFY2(rowOf(meanwhile).match(during.last()).hasMatch(), qPrintable(during.last()));
        if (kept) {
            holder->commit();
            made += held;
        } else {
            holder->rollback();
        }
        made += meanwhile;
        QCOMPARE(refusalsIn(refusedRows(*owner, c.anita)), made.total());
        made += tryNotWaiting(*op, kAdmin, 1);
        const QStringList rows = refusedRows(*owner, c.anita);
        QCOMPARE(rows.size(), 1);
        QVERIFY2(rowOf(made).match(rows.first()).hasMatch(), qPrintable(rows.first()));
    }

    // An administrator's role added a row of the tries for every name it
    // lifted, user of the company or not. Now a lift of a name that is no
    // user adds nothing and answers that nothing was refused.
    void aLiftOfANameThatIsNoUserAddsNoRow()
    {
        GroupedCompany c;
        if (!c.ready)
            QSKIP(kSkip);
        auto owner = c.as(QString::fromUtf8(c.ownerRole)), keeper = c.as(c.ravi);
        const auto rows = [&] { return owner->scalar(QStringLiteral("SELECT COUNT(*) FROM {SIGNIN_TRIES}")).toInt(); };
        const int before = rows();
        QCOMPARE(keeper->scalar(QStringLiteral("SELECT count(*) FROM generate_series(1, 1000) g WHERE %1.kovra_allow_sign_in('NOBODY' || g)")
                                    .arg(c.owner.toLower()))
                     .toInt(),
                 0);
        QCOMPARE(rows(), before);
        QCOMPARE(allowSignIn(*keeper, kAdmin), false);
        QCOMPARE(rows(), before + 1);
    }

    // Whom a session signed in as is kept by the owner's routine, a row per
    // session, which no role of the groups may write: a session's row goes
    // with its sign-out, and the row of a session that has ended with the
    // next sign-in.
    void theSessionsSignInIsKeptWhereNoRoleWritesIt()
    {
        GroupedCompany c;
        if (!c.ready)
            QSKIP(kSkip);
        auto owner = c.as(QString::fromUtf8(c.ownerRole));
        const auto signedIn = [&] {
            return owner->texts(QStringLiteral("SELECT USERID || ' ' || PROCESS FROM {SIGNED_IN} ORDER BY PROCESS"));
        };
        qint64 ended = 0;
        {
            auto op = c.as(c.anita);
            ended = op->scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
            QCOMPARE(signIn(*op), LoginOutcome::Ok);
            QCOMPARE(signedIn(), QStringList{QStringLiteral("ADMIN %1").arg(ended)});
            for (const char *sql : {"INSERT INTO {SIGNED_IN} (PROCESS, SESSION_TABLE, USERID) VALUES (1, 1, 'ADMIN')",
                                    "UPDATE {SIGNED_IN} SET USERID = 'BELA'", "DELETE FROM {SIGNED_IN}"}) {
                try {
                    op->exec(QString::fromLatin1(sql));
                    QFAIL(sql);
                } catch (const db::DbError &e) {
                    QVERIFY2(e.text().contains(QLatin1String("permission denied")), qPrintable(e.text()));
                }
            }
        }
        auto keeper = c.as(c.ravi);
        const qint64 pid = keeper->scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
        QCOMPARE(signIn(*keeper), LoginOutcome::Ok);
        QCOMPARE(signedIn(), QStringList{QStringLiteral("ADMIN %1").arg(pid)});
        QCOMPARE(signIn(*keeper, QStringLiteral("WRONG1A")), LoginOutcome::Invalid);
        QCOMPARE(signedIn(), QStringList());
    }

    // The owner's session locking a table the sign-in writes (LOCK TABLE
    // user_activity_log) made the login end with the server's raw error
    // after the sign-in's own 3 s (55P03), and the program with it. The
    // sign-in's wait is a statement's wait as any run's: bounded, naming
    // the holder, and given up in words; the next login goes through once
    // the holder has ended.
    void aSignInHeldUpByATableItWritesGivesUpInWords()
    {
        GroupedCompany c;
        if (!c.ready)
            QSKIP(kSkip);
        auto owner = c.as(QString::fromUtf8(c.ownerRole)), op = c.as(c.anita);
        db::setLockWait(1000);
        const auto restore = qScopeGuard([] { db::setLockWait(30000); });
        owner->begin();
        owner->exec(QStringLiteral("SET LOCAL application_name = 'psql'"));
        owner->exec(QStringLiteral("LOCK TABLE {USER_ACTIVITY_LOG}"));
        try {
            runLogin(*op, kAdmin, kRight, test::testMachine());
            QFAIL("the login went through a locked table");
        } catch (const Refusal &e) {
            QCOMPARE(e.text(), QStringLiteral("The table USER_ACTIVITY_LOG is still held by role %1 (process %2): nobody was logged in. "
                                              "Log in again when that session has ended.")
                                   .arg(QString::fromUtf8(c.ownerRole))
                                   .arg(owner->scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong()));
        }
        owner->rollback();
        QCOMPARE(signIn(*op), LoginOutcome::Ok);
    }

    // A run waiting for a day named the operator that the holder's
    // application name announced, which any session sets: an operator's
    // role in psql holding the day's row and announcing "IMPORT 10:00:00
    // ADMIN" was told to the others as ADMIN's import. Now the operator
    // named is the user the owner's sign-in routine signed that session in
    // as, whatever it announces, and a session it signed in as nobody is
    // named by its role and process alone.
    void aWaiterNamesTheUserTheServerSignedTheHolderInAs()
    {
        GroupedCompany c;
        if (!c.ready)
            QSKIP(kSkip);
        auto owner = c.as(QString::fromUtf8(c.ownerRole)), op = c.as(c.anita), psql = c.as(c.anita);
        QCOMPARE(signIn(*op), LoginOutcome::Ok);
        const QDate day(2025, 6, 16);
        const auto waitedFor = [&] {
            SetDayLockWait(400);
            const auto restore = qScopeGuard([] { SetDayLockWait(30000); });
            db::Transaction waiting(*owner);
            try {
                LockDay(*owner, DayRun::TradeImport, QStringLiteral("NSE"), day, QStringLiteral("OPER1"));
            } catch (const Refusal &e) {
                return e.text().section(QStringLiteral(": nothing"), 0, 0);
            }
            return QStringLiteral("the day was taken twice");
        };
        const auto session = [](db::Database &db) {
            return QStringLiteral("role %1, process %2")
                .arg(db.scalar(QStringLiteral("SELECT current_user")).toString())
                .arg(db.scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong());
        };
        QString announced;
        {
            db::Transaction held(*op);
            LockDay(*op, DayRun::TradeImport, QStringLiteral("NSE"), day, QStringLiteral("BELA"));
            announced = op->scalar(QStringLiteral("SELECT current_setting('application_name')")).toString();
            QVERIFY2(waitedFor().startsWith(QStringLiteral("NSE 16-06-2025 is still being imported by ADMIN (%1, since ").arg(session(*op))),
                     qPrintable(waitedFor()));
        }
        db::Transaction held(*psql);
        psql->exec(QStringLiteral("SELECT set_config('application_name', ?, true)"),
                   {QString(announced.section(QLatin1Char(' '), 0, 1) + QStringLiteral(" IMPORT 10:00:00 ADMIN"))});
        psql->exec(QStringLiteral("INSERT INTO {DAYLOCK} (RUN, EXCHANGE, TDATE, RUNS) VALUES ('IMPORT', 'NSE', ?, 0) "
                                  "ON CONFLICT (RUN, EXCHANGE, TDATE) DO UPDATE SET RUNS = DAYLOCK.RUNS"),
                   {day});
        QCOMPARE(waitedFor(), QStringLiteral("NSE 16-06-2025 is still being imported by another operator (%1)").arg(session(*psql)));
    }
};

KOVRA_TEST(ServerSignInTest)

} // namespace serversignintest

#include "ServerSignInTest.moc"
