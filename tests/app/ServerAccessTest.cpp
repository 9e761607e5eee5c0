#include "ShellFixture.h"
#include "TestMain.h"

#include "app/DemoCompany.h"
#include "app/Login.h"
#include "app/PasswordHash.h"
#include "app/Users.h"
#include "app/forms/UserForms.h"
#include "common/ActivityLog.h"
#include "core/Refusal.h"
#include "db/Dialect.h"
#include "schema/Access.h"
#include "schema/AuditTables.h"
#include "schema/Schema.h"
#include "schema/SignIn.h"

#include <QRegularExpression>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

using namespace kovra;
using namespace kovra::app;
using kovra::test::Driver;
using kovra::test::GroupedCompany;
using kovra::test::ShellFixture;

namespace serveraccesstest {

constexpr auto kSkip = "the groups of a company need PostgreSQL and a test role that may make roles (scripts/with-postgres)";

qint64 number(db::Database &db, const QString &sql, const QVariantList &binds = {}) { return db.scalar(sql, binds).toLongLong(); }

// The server's own time now, whatever clock the sessions were given.
QDateTime serverNow(db::Database &db) { return db.scalar(QStringLiteral("SELECT LOCALTIMESTAMP(0)")).toDateTime(); }

// What the server says when it refuses `sql`; empty when it ran.
QString refusal(db::Database &db, const QString &sql, const QVariantList &binds = {})
{
    try {
        db.exec(sql, binds);
    } catch (const db::DbError &e) {
        return e.text().isEmpty() ? QStringLiteral("refused") : e.text();
    }
    return QString();
}

// An operator's user, ANITA ("ANITA1A"), kept by the administrator's role.
void addAnita(db::Database &keeper)
{
    UserDetail anita;
    anita.loginName = QStringLiteral("ANITA");
    anita.userName = QStringLiteral("Anita");
    anita.password = QStringLiteral("ANITA1A");
    QCOMPARE(saveUser(keeper, anita), SaveUserOutcome::Created);
}

class ServerAccessTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // An operator's role read a user's salt and rounds, hashed guesses
    // itself and had each checked by the owner's functions, unseen and
    // without end (7,700 a second; the set-up's administrator password in
    // 4 s). Now each check is counted for the user it is made for and the
    // role that makes it: a few are answered, every later one is refused
    // without being checked, the trail holds a row of each answered one and
    // one counting the refusals, the login itself says until when, and an
    // administrator, not an operator, lets the user sign in again.
    void fourHundredWrongGuessesAreAnsweredAFewTimesAndEachIsLogged_data()
    {
        QTest::addColumn<bool>("administrator");
        QTest::newRow("through the sign-in") << false;
        QTest::newRow("through the administrator's password") << true;
    }
    void fourHundredWrongGuessesAreAnsweredAFewTimesAndEachIsLogged()
    {
        QFETCH(bool, administrator);
        GroupedCompany c;
        if (!c.ready)
            QSKIP(kSkip);
        auto owner = c.as(QString::fromUtf8(c.ownerRole)), op = c.as(c.anita);
        const schema::SignInCalls calls = schema::signInCalls(*op);
        const QVariant login = administrator ? QVariant() : QVariant(QStringLiteral("ADMIN"));
        const QString settings = op->texts(calls.settings, {login}).value(0);
        QVERIFY(settings.startsWith(QLatin1String("PBKDF2$")));
        int answered = 0, refused = 0;
        QElapsedTimer refusing;
        for (int i = 0; i < 400; ++i) {
            const QString form = storedFormFor(QStringLiteral("GUESS%1").arg(i), settings);
            if (!op->scalar(calls.attempt, {login, form}).isNull()) {
                if (refused++ == 0)
                    refusing.start();
                continue;
            }
            ++answered;
            QVERIFY(administrator ? !op->scalar(calls.administrator, {form}).toBool() : op->scalar(calls.signIn, {login, form}).isNull());
        }
        const int allowed = schema::kSignInLimits.missesAllowed;
        QCOMPARE(answered, allowed);
        const auto rows = [&](const char *topic) {
            return number(*owner, QStringLiteral("SELECT COUNT(*) FROM {USER_ACTIVITY_LOG} WHERE LOG_TOPIC = ?"), {QString::fromLatin1(topic)});
        };
        QCOMPARE(rows("LOGIN_MISS"), qint64(allowed));
        // one row a minute counting the refusals in it (a slow build's
        // guesses may take more than a minute)
        const qint64 refusedRows = rows("LOGIN_REFUSED");
        QVERIFY2(refusedRows >= 1 && refusedRows <= 1 + refusing.elapsed() / 60000, qPrintable(QString::number(refusedRows)));
        int counted = 0;
        const QRegularExpression times(QStringLiteral(" after wrong passwords, refused (\\d+) times since "));
        for (const QString &desc : owner->texts(QStringLiteral("SELECT LOG_DESC FROM {USER_ACTIVITY_LOG} WHERE LOG_TOPIC = 'LOGIN_REFUSED'"))) {
            const QRegularExpressionMatch m = times.match(desc);
            QVERIFY2(m.hasMatch(), qPrintable(desc));
            counted += m.captured(1).toInt();
        }
        QCOMPARE(counted, refused);
        QCOMPARE(number(*owner, QStringLiteral("SELECT COUNT(*) FROM {USER_ACTIVITY_LOG} WHERE LOG_DESC LIKE ? AND DB_ROLE = ?"),
                        {QStringLiteral("%ADMIN%"), c.anita}),
                 qint64(allowed) + refusedRows);

        // The count is the user's, whatever function checks: even the right
        // password is refused now from that role, and the login says until when.
        const QDateTime until =
            owner->scalar(QStringLiteral("SELECT REFUSED_UNTIL FROM {SIGNIN_TRIES} WHERE USERID = 'ADMIN' AND DB_ROLE = ?"), {c.anita}).toDateTime();
        QVERIFY(until > serverNow(*owner));
        const LoginResult r = runLogin(*op, QStringLiteral("ADMIN"), QStringLiteral("SERVE1A"), test::testMachine());
        QCOMPARE(r.outcome, LoginOutcome::Refused);
        QCOMPARE(r.refusedUntil, until);
        QVERIFY(r.refusal.startsWith(
            QStringLiteral("The sign-in of ADMIN is refused until %1").arg(until.toString(QStringLiteral("dd-MM-yyyy HH:mm:ss")))));
        // It said to ask in "Create User", which only the administrator
        // reaches: now it names what lets the administrator in.
        const QString letIn = QStringLiteral("SELECT %1.kovra_allow_sign_in('ADMIN')").arg(c.owner.toLower());
        QVERIFY2(r.refusal.contains(QStringLiteral("any database role of the group %1").arg(c.admins)) && r.refusal.endsWith(letIn + QLatin1Char(';')),
                 qPrintable(r.refusal));
        QVERIFY_THROWS_EXCEPTION(Refusal, administratorPasswordMatches(*op, QStringLiteral("SERVE1A")));

        // An operator neither sees nor lifts it; an administrator does both.
        QVERIFY(signInRefusals(*op, QStringLiteral("ADMIN")).isEmpty());
        QVERIFY_THROWS_EXCEPTION(Refusal, allowSignIn(*op, QStringLiteral("ADMIN")));
        QVERIFY(!refusal(*op, QStringLiteral("SELECT %1.kovra_allow_sign_in('ADMIN')").arg(c.owner.toLower())).isEmpty());
        auto keeper = c.as(c.ravi);
        const QList<SignInRefusal> seen = signInRefusals(*keeper, QStringLiteral("ADMIN"));
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen.first().role, c.anita);
        QCOMPARE(seen.first().until, until);
        QCOMPARE(seen.first().misses, qint64(allowed));
        QVERIFY(keeper->scalar(letIn).toBool());
        QVERIFY(!allowSignIn(*keeper, QStringLiteral("ADMIN")));
        QCOMPARE(number(*owner, QStringLiteral("SELECT COUNT(*) FROM {USER_ACTIVITY_LOG} WHERE LOG_TOPIC = 'LOGIN_ALLOWED' AND DB_ROLE = ?"), {c.ravi}), 1);
        QCOMPARE(runLogin(*op, QStringLiteral("ADMIN"), QStringLiteral("SERVE1A"), test::testMachine()).outcome, LoginOutcome::Ok);
    }

    // The count must survive what the caller does with its transactions: a
    // try is answered only once it is kept, and an answer rolled back leaves
    // its try counted (and in the trail); a right password begins the count
    // again.
    void aTryIsAnsweredOnlyOnceItIsKept()
    {
        GroupedCompany c;
        if (!c.ready)
            QSKIP(kSkip);
        auto owner = c.as(QString::fromUtf8(c.ownerRole)), op = c.as(c.anita);
        const schema::SignInCalls calls = schema::signInCalls(*op);
        const QString admin = QStringLiteral("ADMIN"), settings = op->texts(calls.settings, {admin}).value(0);
        const QString wrong = storedFormFor(QStringLiteral("WRONG1A"), settings), right = storedFormFor(QStringLiteral("SERVE1A"), settings);
        const auto misses = [&] { return number(*owner, QStringLiteral("SELECT COALESCE(MAX(MISSES), 0) FROM {SIGNIN_TRIES} WHERE USERID = 'ADMIN'")); };

        QVERIFY(op->scalar(calls.attempt, {admin, wrong}).isNull());
        QVERIFY(op->scalar(calls.signIn, {admin, wrong}).isNull());
        QCOMPARE(misses(), 1);
        QVERIFY(op->scalar(calls.attempt, {admin, right}).isNull());
        QCOMPARE(op->scalar(calls.signIn, {admin, right}).toString(), admin);
        QCOMPARE(misses(), 0);

        // asked in the transaction of its try: no answer, and nothing kept
        op->begin();
        QVERIFY(op->scalar(calls.attempt, {admin, right}).isNull());
        QVERIFY(refusal(*op, calls.signIn, {admin, right}).contains(QLatin1String("awaits its answer")));
        op->rollback();

        const int allowed = schema::kSignInLimits.missesAllowed;
        for (int i = 0; i < allowed; ++i) {
            QVERIFY(op->scalar(calls.attempt, {admin, wrong}).isNull());
            op->begin();
            QVERIFY(op->scalar(calls.signIn, {admin, wrong}).isNull());
            op->rollback();
        }
        QCOMPARE(misses(), qint64(allowed));
        QVERIFY(!op->scalar(calls.attempt, {admin, right}).isNull());
        QCOMPARE(number(*owner, QStringLiteral("SELECT COUNT(*) FROM {USER_ACTIVITY_LOG} WHERE LOG_TOPIC = 'LOGIN_MISS'")), qint64(1 + allowed));
        QCOMPARE(number(*owner, QStringLiteral("SELECT COUNT(*) FROM {USER_ACTIVITY_LOG} WHERE LOG_TOPIC = 'LOGIN_REFUSED'")), 1);
    }

    // The row of a wrong password and its wait were written in the answer's
    // transaction: a role that answered its try in a transaction it rolled
    // back, cancelled the answer with statement_timeout, or never asked for
    // it and disconnected, guessed with no row at all. Now the try writes its
    // row in its own transaction, and the answer only marks it.
    void everyWrongPasswordLeavesItsRowWhateverItsCallerDoes()
    {
        GroupedCompany c;
        if (!c.ready)
            QSKIP(kSkip);
        auto owner = c.as(QString::fromUtf8(c.ownerRole));
        const QString admin = QStringLiteral("ADMIN");
        enum Caller { RolledBack, Cancelled, NeverAsked };
        for (const Caller caller : {RolledBack, RolledBack, Cancelled, NeverAsked}) {
            auto op = c.as(c.anita); // a session of its own, gone at the end of the round
            const schema::SignInCalls calls = schema::signInCalls(*op);
            const QString form = storedFormFor(QStringLiteral("GUESS%1A").arg(int(caller)), op->texts(calls.settings, {admin}).value(0));
            QVERIFY(op->scalar(calls.attempt, {admin, form}).isNull());
            if (caller == RolledBack) {
                op->begin();
                QVERIFY(op->scalar(calls.signIn, {admin, form}).isNull());
                op->rollback();
            } else if (caller == Cancelled) {
                op->exec(QStringLiteral("SET statement_timeout = 200"));
                QVERIFY(refusal(*op, calls.signIn, {admin, form}).contains(QLatin1String("statement timeout")));
            }
        }
        QCOMPARE(owner->texts(QStringLiteral("SELECT LOG_DESC || ' / ' || DB_ROLE FROM {USER_ACTIVITY_LOG} WHERE LOG_TOPIC = 'LOGIN_MISS' ORDER BY LOG_ID")),
                 (QStringList{QStringLiteral("Password of ADMIN tried, its answer not kept (1 in a row) / ") + c.anita,
                              QStringLiteral("Password of ADMIN tried, its answer not kept (2 in a row) / ") + c.anita,
                              QStringLiteral("Password of ADMIN tried, its answer not kept (3 in a row) / ") + c.anita,
                              QStringLiteral("Password of ADMIN tried, its answer not kept (4 in a row) / ") + c.anita}));
        QCOMPARE(number(*owner, QStringLiteral("SELECT MISSES FROM {SIGNIN_TRIES} WHERE USERID = 'ADMIN'")), 4);
        // An answer kept marks its row, right or wrong.
        auto op = c.as(c.anita);
        QCOMPARE(runLogin(*op, admin, QStringLiteral("SERVE1A"), test::testMachine()).outcome, LoginOutcome::Ok);
        QCOMPARE(runLogin(*op, admin, QStringLiteral("NOTIT1A"), test::testMachine()).outcome, LoginOutcome::Invalid);
        QCOMPARE(owner->texts(QStringLiteral("SELECT LOG_TOPIC || ' ' || LOG_DESC FROM {USER_ACTIVITY_LOG} WHERE LOG_TOPIC LIKE 'LOGIN_%' "
                                             "ORDER BY LOG_ID DESC LIMIT 2")),
                 (QStringList{QStringLiteral("LOGIN_MISS Wrong password for ADMIN (1 in a row)"), QStringLiteral("LOGIN_PASSED Right password for ADMIN")}));
    }

    // One operator's session that began a try of ADMIN's password and kept
    // its transaction open made every sign-in of ADMIN wait until it ended
    // (43 s in psql; the login window froze, EXIT dead), and the owner's
    // command waited on it without a word; then every role's sign-in of
    // ADMIN and every lift waited 3 s and was refused. Now it holds up only
    // its own role's further tries: the other roles sign in and lift at
    // once; a try of its own role waits a few seconds at most and is refused
    // with a row naming the role, the login window paints and takes EXIT
    // meanwhile, a lift from a role whose own try is held open is refused
    // the same way, and the owner's command says whom it waits for and goes
    // on once that session ends.
    void aTryHeldOpenKeepsOnlyItsOwnRolesTriesWaitingAFewSecondsAtMost()
    {
        GroupedCompany c;
        if (!c.ready)
            QSKIP(kSkip);
        auto owner = c.as(QString::fromUtf8(c.ownerRole)), holder = c.as(c.anita), waiter = c.as(c.anita), keeper = c.as(c.ravi);
        // A try that waited for the holder would end here, not hang the test.
        for (db::Database *db : {waiter.get(), keeper.get()})
            db->exec(QStringLiteral("SET statement_timeout = 20000"));
        const schema::SignInCalls calls = schema::signInCalls(*holder);
        const QString admin = QStringLiteral("ADMIN"), settings = holder->texts(calls.settings, {admin}).value(0);
        holder->begin();
        QVERIFY(holder->scalar(calls.attempt, {admin, storedFormFor(QStringLiteral("GUESS1A"), settings)}).isNull());
        const QString another = QStringLiteral("another session is trying the password of ADMIN (database role %1)").arg(c.anita);
        // The holder's try stays open throughout: a session that waited for
        // it would be refused as busy (or end at its statement time-out), not
        // signed in; one refused as busy gave up by its own bound.
        QCOMPARE(runLogin(*keeper, admin, QStringLiteral("SERVE1A"), test::testMachine()).outcome, LoginOutcome::Ok);
        QCOMPARE(allowSignIn(*keeper, admin), false);

        const LoginResult r = runLogin(*waiter, admin, QStringLiteral("SERVE1A"), test::testMachine());
        QCOMPARE(r.outcome, LoginOutcome::Busy);
        QVERIFY2(r.refusal.startsWith(QStringLiteral("Another session is trying the password of ADMIN (database role %1)").arg(c.anita)),
                 qPrintable(r.refusal));
        db::Query q = waiter->query(calls.attempt, {admin, storedFormFor(QStringLiteral("GUESS2A"), settings)});
        QVERIFY(q.next());
        QVERIFY(q.isNull(0));
        QCOMPARE(q.text(1), c.anita);
        const QStringList refused =
            owner->texts(QStringLiteral("SELECT LOG_DESC || ' / ' || DB_ROLE FROM {USER_ACTIVITY_LOG} WHERE LOG_TOPIC = 'LOGIN_REFUSED' ORDER BY LOG_ID"));
        QCOMPARE(refused.size(), 1);
        QVERIFY2(refused.first().startsWith(QStringLiteral("Sign-in of ADMIN refused: %1, refused 2 times since ").arg(another))
                     && refused.first().endsWith(QStringLiteral(" / ") + c.anita),
                 qPrintable(refused.first()));

        // An administrator's own try held open keeps that role's lift waiting a few seconds at most.
        {
            auto held = c.as(c.ravi);
            held->begin();
            QVERIFY(held->scalar(calls.attempt, {admin, storedFormFor(QStringLiteral("GUESS3A"), settings)}).isNull());
            try {
                allowSignIn(*keeper, admin);
                QFAIL("a refusal was lifted while a try of the same role held the user");
            } catch (const Refusal &e) {
                QVERIFY2(e.text().startsWith(QStringLiteral("Another session is trying the password of ADMIN (database role %1)").arg(c.ravi)),
                         qPrintable(e.text()));
            }
            held->rollback();
        }

        // The login window says what it waits for and takes EXIT.
        {
            ScopedRecorder rec;
            Main m;
            m.setMachine(test::testMachine());
            m.session().con3 = c.as(c.anita);
            login form(m);
            form.Text1->setText(admin);
            form.Text2->setText(QStringLiteral("SERVE1A"));
            // EXIT as soon as the window says what it waits for: a wait that
            // ran its course instead would say the user is busy.
            QString shown;
            QTimer watch;
            QObject::connect(&watch, &QTimer::timeout, &form, [&] {
                if (form.LabelWait->isHidden())
                    return;
                watch.stop();
                shown = form.LabelWait->text();
                if (const QString pictures = qEnvironmentVariable("KOVRA_FORM_PICTURES"); !pictures.isEmpty())
                    form.grab().save(QDir(pictures).filePath(QStringLiteral("login_waiting.png")));
                form.Command1->click();
            });
            watch.start(0);
            form.logIn();
            QCOMPARE(shown, QStringLiteral("Waiting: ") + another);
            QCOMPARE(form.result(), int(QDialog::Rejected));
            QVERIFY2(rec.shown.isEmpty(), qPrintable(rec.texts().join(QLatin1Char('|'))));
        }

        // The owner's command, held up by the same transaction.
        QStringList told;
        qputenv("PGOPTIONS", "-c statement_timeout=20000");
        const auto restore = qScopeGuard([] { qunsetenv("PGOPTIONS"); });
        QVERIFY(createCompany(c.spec, [&](const QString &waiting) {
                    told << waiting;
                    if (holder->transactionDepth() > 0)
                        holder->rollback();
                }).contains(QLatin1String("ready")));
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().startsWith(QStringLiteral("Waiting for the database role %1, whose session holds ").arg(c.anita))
                     && told.first().contains(QLatin1String("USERFILE")),
                 qPrintable(told.first()));
        QCOMPARE(runLogin(*waiter, admin, QStringLiteral("SERVE1A"), test::testMachine()).outcome, LoginOutcome::Ok);
    }

    // The owner's command held up by an operator's idle session that took
    // the advisory lock of the company's upgrade said only "Waiting for
    // another session that holds the company's tables"; then it named the
    // role, and waited as long as the session liked. Now the upgrade's hold
    // is one another role takes only through the owner's routine, inside a
    // transaction of its own: the idle session's lock holds nothing up, and
    // a transaction kept open on the hold is named, as for a table's lock,
    // and the command goes on once it ends.
    void theOwnersCommandHeldByTheUpgradesHoldNamesItsHolder()
    {
        GroupedCompany c;
        if (!c.ready)
            QSKIP(kSkip);
        auto idle = c.as(c.anita);
        idle->scalar(QStringLiteral("SELECT pg_advisory_lock(hashtext('kovra upgrade ' || ?))"), {c.owner.toLower()});
        QStringList told;
        const auto tell = [&](const QString &waiting) { told << waiting; };
        QVERIFY(createCompany(c.spec, tell).contains(QLatin1String("ready")));
        QCOMPARE(told, QStringList());

        auto held = c.as(c.anita);
        held->begin();
        held->scalar(QStringLiteral("SELECT %1.kovra_hold_upgrade()").arg(c.owner.toLower()));
        const qint64 pid = number(*held, QStringLiteral("SELECT pg_backend_pid()"));
        QVERIFY(createCompany(c.spec, [&](const QString &waiting) {
                    tell(waiting);
                    if (held->transactionDepth() > 0)
                        held->rollback();
                }).contains(QLatin1String("ready")));
        QCOMPARE(told, QStringList{QStringLiteral("Waiting for the database role %1, whose session (process %2) holds the company's upgrade "
                                                  "in a transaction it keeps open. Ask %1 to end it, or a database superuser "
                                                  "to end the process: SELECT pg_terminate_backend(%2);")
                                       .arg(c.anita)
                                       .arg(pid)});
    }

    // The owner's command run again on an existing company printed the
    // server's own notice of the schema there already ("NOTICE: schema ...
    // already exists, skipping") before its own words.
    void theOwnersCommandRunAgainSaysOnlyItsOwnWords()
    {
        GroupedCompany c;
        if (!c.ready)
            QSKIP(kSkip);
        QProcess p;
        const test::ChildTold told;
        p.setProcessEnvironment(told.environment(QProcessEnvironment::systemEnvironment()));
        p.start(test::selfPath(), {QStringLiteral("--child"), QStringLiteral("programCommand"), QStringLiteral("--create-company"), c.spec.name,
                                   c.spec.source, c.owner});
        QVERIFY(p.waitForFinished(120000));
        // the server's notice came on the error output, from the server's library
        const QString said = told.words() + QString::fromLocal8Bit(p.readAllStandardError() + p.readAllStandardOutput());
        QVERIFY2(p.exitCode() == 0 && told.words().contains(QLatin1String("ready")), qPrintable(said));
        QVERIFY2(!said.contains(QLatin1String("NOTICE")), qPrintable(said));
    }

    // An operator's role set the quiet flag of the upgrade and changed the
    // client masters unlogged, and the trail took whatever user and clock
    // the session claimed, and rows written straight into it. Now the flag is
    // the owner's alone, the trail records the user the session signed in as
    // at the server's time, and the program's own rows of the activity and
    // session logs go through the owner's routines; a machine name longer
    // than the session log keeps is recorded cut there, and kept whole where
    // the login compares it.
    void theTrailRecordsWhoSignedInAtTheServersTimeWhateverTheSessionSays()
    {
        GroupedCompany c;
        if (!c.ready)
            QSKIP(kSkip);
        auto owner = c.as(QString::fromUtf8(c.ownerRole)), op = c.as(c.anita), keeper = c.as(c.ravi);
        addAnita(*keeper);
        const MachineId machine{QString(64, QLatin1Char('W')), QStringLiteral("10.0.0.9")};
        QCOMPARE(runLogin(*op, QStringLiteral("ANITA"), QStringLiteral("ANITA1A"), machine).outcome, LoginOutcome::Ok);
        QCOMPARE(machineMark(*owner, QStringLiteral("ANITA")), machine.address());
        op->exec(QStringLiteral("SELECT set_config('kovra.USER_NAME', 'ADMIN', false), set_config('kovra.clock', '2001-01-01 09:00:00', false)"));
        op->exec(QStringLiteral("SET kovra.UNLOGGED = 'Y'"));
        const qint64 last = number(*owner, QStringLiteral("SELECT COALESCE(MAX(LOG_ID), 0) FROM {MASTER_LOG}"));
        op->exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME) VALUES ('TR1', 'TRAIL')"));
        QCOMPARE(op->exec(QStringLiteral("UPDATE {CUPARTYMST} SET PAR_NAME = 'CHANGED' WHERE PAR_CODE = 'TR1'")), 1);
        op->exec(QStringLiteral("INSERT INTO {CUPARTYMST_FIXES} (PARTY_CD, EXCHANGE) VALUES ('TR1', 'NSE')"));
        QCOMPARE(op->exec(QStringLiteral("DELETE FROM {CUPARTYMST_FIXES} WHERE PARTY_CD = 'TR1'")), 1);
        logUserActivity(*op, QStringLiteral("ADMIN"), QStringLiteral("admin-pc"), QStringLiteral("TRAIL_TEST"), QStringLiteral("by the operator"));
        writeLogout(*op, QStringLiteral("ANITA"), machine);

        const QDateTime now = serverNow(*owner);
        const auto atServerTime = [&](const QDateTime &when) { return qAbs(when.secsTo(now)) <= 120; };
        QStringList actions;
        auto q = owner->query(QStringLiteral("SELECT LOG_ACTION, LOG_TABLE_NAME, LOG_USER, LOG_DATE FROM {MASTER_LOG} WHERE LOG_ID > ? ORDER BY LOG_ID"),
                              {last});
        while (q.next()) {
            actions << q.text(0) + QLatin1Char(' ') + q.text(1);
            QCOMPARE(q.text(2), QStringLiteral("ANITA"));
            QVERIFY2(atServerTime(q.value(3).toDateTime()), qPrintable(q.value(3).toDateTime().toString()));
        }
        QCOMPARE(actions, (QStringList{QStringLiteral("I CUPARTYMST"), QStringLiteral("U CUPARTYMST"), QStringLiteral("I CUPARTYMST_FIXES"),
                                       QStringLiteral("D CUPARTYMST_FIXES")}));
        auto a = owner->query(QStringLiteral("SELECT LOG_USER, LOG_IP, LOG_DATE, LOG_ID FROM {USER_ACTIVITY_LOG} WHERE LOG_TOPIC = 'TRAIL_TEST'"));
        QVERIFY(a.next());
        QCOMPARE(a.text(0), QStringLiteral("ANITA"));
        QCOMPARE(a.text(1), QStringLiteral("admin-pc"));
        QVERIFY(atServerTime(a.value(2).toDateTime()));
        QVERIFY(a.integer(3) > last);
        auto s = owner->query(QStringLiteral("SELECT ACTION, USERID, MACHINENAME, MACHINEIP, ACTION_TIME FROM {SESSION_INFO} ORDER BY ACTION"));
        for (const char *action : {"LOGIN", "LOGOUT"}) {
            QVERIFY(s.next());
            QCOMPARE(s.text(0), QString::fromLatin1(action));
            QCOMPARE(s.text(1), QStringLiteral("ANITA"));
            QCOMPARE(s.text(2), machine.name.left(35));
            QCOMPARE(s.text(3), machine.ip);
            QVERIFY(atServerTime(s.value(4).toDateTime()));
        }
        QVERIFY(!s.next());

        // Every row names the database role that wrote it and the client's
        // address as the server knows it: the administrator's row of the user
        // made, and a row the operator's role adds of its own, naming another.
        op->exec(QStringLiteral("SELECT %1.kovra_write_user_activity_log('admin-pc', 'psql', 'LOGIN_MISS', ?)").arg(c.owner.toLower()),
                 {QString(QStringLiteral("Wrong password for ADMIN, database role ") + c.ravi)});
        const QString from = QLatin1Char(' ') + op->scalar(QStringLiteral("SELECT {CLIENT_ADDRESS}")).toString();
        QCOMPARE(owner->texts(QStringLiteral("SELECT LOG_TOPIC || ' ' || DB_ROLE || ' ' || CLIENT_ADDR FROM {USER_ACTIVITY_LOG} ORDER BY LOG_ID")),
                 (QStringList{QStringLiteral("USER_CREATED ") + c.ravi + from, QStringLiteral("LOGIN_PASSED ") + c.anita + from,
                              QStringLiteral("TRAIL_TEST ") + c.anita + from, QStringLiteral("LOGIN_MISS ") + c.anita + from}));
        QCOMPARE(owner->texts(QStringLiteral("SELECT DISTINCT DB_ROLE || ' ' || CLIENT_ADDR FROM {MASTER_LOG} WHERE LOG_ID > ?"), {last}),
                 QStringList{c.anita + from});
        QCOMPARE(owner->texts(QStringLiteral("SELECT DB_ROLE || ' ' || CLIENT_ADDR FROM {SESSION_INFO} ORDER BY ACTION")),
                 QStringList(2, c.anita + from));
        // The login's own row named "SQL", written before the password was
        // answered: once it is, it names the user signed in, as the session's
        // rows do; a try not answered right names no one.
        QCOMPARE(owner->texts(QStringLiteral("SELECT LOG_TOPIC || ' ' || LOG_USER FROM {USER_ACTIVITY_LOG} "
                                             "WHERE LOG_TOPIC LIKE 'LOGIN%' ORDER BY LOG_ID")),
                 (QStringList{QStringLiteral("LOGIN_PASSED ANITA"), QStringLiteral("LOGIN_MISS ANITA")}));

        // The owner's session keeps the updation's own changes out, as ever.
        const qint64 logged = number(*owner, QStringLiteral("SELECT COUNT(*) FROM {MASTER_LOG}"));
        {
            schema::UnloggedChanges quiet(*owner);
            owner->exec(QStringLiteral("UPDATE {CUPARTYMST} SET PAR_NAME = 'QUIET' WHERE PAR_CODE = 'TR1'"));
        }
        QCOMPARE(number(*owner, QStringLiteral("SELECT COUNT(*) FROM {MASTER_LOG}")), logged);
    }

    // What a role of either group could do in psql and may no longer: set
    // the numbering back (every later client change then failed on a
    // duplicate log id), write the trail in anyone's name, change or empty a
    // log the program only adds to, mark a step of the upgrade made (the
    // owner's next upgrade would skip it), or touch the count of wrong passwords;
    // and what it still does, as the program needs.
    void whatAGroupsRoleMayDoNow()
    {
        GroupedCompany c;
        if (!c.ready)
            QSKIP(kSkip);
        auto op = c.as(c.anita), keeper = c.as(c.ravi);
        const QString schema = c.owner.toLower();
        struct Row {
            const char *what;
            QString sql;
            bool allowed;
        };
        QList<Row> rows{
            {"numbering of the trail set back", QStringLiteral("SELECT setval('SCHEMA.logserial', 1)"), false},
            {"numbering of the program set back", QStringLiteral("SELECT setval('SCHEMA.sysdbsequence', 1)"), false},
            {"a master's trail row in ADMIN's name",
             QStringLiteral("INSERT INTO {MASTER_LOG} (LOG_ID, LOG_USER, LOG_IP, LOG_ACTION, LOG_DATE, LOG_TABLE_NAME) "
                            "VALUES (999999, 'ADMIN', 'admin-pc', 'D', TIMESTAMP '2025-06-16 10:00:00', 'CUPARTYMST')"),
             false},
            {"a detail line of the trail", QStringLiteral("INSERT INTO {MASTER_LOG_DETAIL} (LOG_ID, COL_NAME, OLD_VALUE) VALUES (1, 'PAR_NAME', 'X')"),
             false},
            {"an activity row in ADMIN's name",
             QStringLiteral("INSERT INTO {USER_ACTIVITY_LOG} (LOG_ID, LOG_USER, LOG_TOPIC) VALUES (999999, 'ADMIN', 'CLIENT_MASTER_VIEW')"), false},
            {"a login row in ADMIN's name", QStringLiteral("INSERT INTO {SESSION_INFO} (USERID, ACTION) VALUES ('ADMIN', 'LOGIN')"), false},
            {"a change log's row changed", QStringLiteral("UPDATE {CUPARTYMST_FIXES_LOG} SET PARTY_CD = 'X'"), false},
            {"a change log emptied", QStringLiteral("TRUNCATE {VOUFILE_LOG}"), false},
            {"a step of the upgrade marked made",
             QStringLiteral("INSERT INTO {UPDATION_STEPS} (STEP_NO, STEP_TEXT, ROWS_CHANGED) VALUES (9999, 'X', 0)"), false},
            {"the upgrade's steps forgotten", QStringLiteral("DELETE FROM {UPDATION_STEPS}"), false},
            {"the count of wrong passwords read", QStringLiteral("SELECT * FROM {SIGNIN_TRIES}"), false},
            {"the count of wrong passwords begun again", QStringLiteral("DELETE FROM {SIGNIN_TRIES}"), false},
            {"a user's turn of the sign-in locked", QStringLiteral("SELECT * FROM {SIGNIN_TRIES} FOR UPDATE"), false},
            {"the turns of the sign-in locked", QStringLiteral("DO $$ BEGIN LOCK TABLE {SIGNIN_TRIES}; END $$"), false},
            {"the refusals' rows locked", QStringLiteral("DO $$ BEGIN LOCK TABLE {SIGNIN_REFUSALS} IN SHARE MODE; END $$"), false},
            {"the refusals counted aside locked", QStringLiteral("SELECT * FROM {SIGNIN_REFUSALS_ASIDE} FOR UPDATE"), false},
            {"numbers drawn", QStringLiteral("SELECT nextval('SCHEMA.sysdbsequence'), nextval('SCHEMA.logserial')"), true},
            {"a change log added to", QStringLiteral("INSERT INTO {SCHEMEMST_LOG} (CLIENTCD, SCHEME, STATUS) VALUES ('C1', 'S1', 'ADD')"), true},
            {"the mail log's rows removed by its window", QStringLiteral("DELETE FROM {DIGITAL_LOGFILE} WHERE CODE = 'NONE'"), true},
            {"a work table of the session", QStringLiteral("CREATE TEMPORARY TABLE kovra_probe_%1 (X INTEGER)"), true},
        };
        for (const QString &log : schema::appendOnlyLogs())
            rows << Row{"a row of a log the program only adds to removed", QStringLiteral("DELETE FROM {%1}").arg(log), false};
        int made = 0;
        for (const Row &row : std::as_const(rows))
            for (db::Database *db : {op.get(), keeper.get()}) {
                QString sql = row.sql;
                sql.replace(QLatin1String("SCHEMA."), schema + QLatin1Char('.'));
                if (sql.contains(QLatin1String("%1")))
                    sql = sql.arg(++made);
                const QString said = refusal(*db, sql);
                const QString who = db == op.get() ? QStringLiteral("operator") : QStringLiteral("administrator");
                if (row.allowed)
                    QVERIFY2(said.isEmpty(), qPrintable(QStringLiteral("%1, %2: %3").arg(who, QLatin1String(row.what), said)));
                else
                    QVERIFY2(said.contains(QLatin1String("permission denied")),
                             qPrintable(QStringLiteral("%1, %2: %3").arg(who, QLatin1String(row.what), said.isEmpty() ? QStringLiteral("ran") : said)));
            }
    }

    // An operator's plain INSERT into the client and voucher logs kept the
    // database role and address it gave ('k10i3', '10.20.30.40'), and the
    // Log Summary showed the row as the administrator's. Now the server
    // stamps each row a session adds to a log that carries them with the
    // session's own role and address, whatever the INSERT gives, as the
    // trail's rows are.
    void aLogsStampsAreTheServersWhateverTheInsertGives()
    {
        GroupedCompany c;
        if (!c.ready)
            QSKIP(kSkip);
        auto owner = c.as(QString::fromUtf8(c.ownerRole)), op = c.as(c.anita), keeper = c.as(c.ravi);
        const QString from = QLatin1Char(' ') + op->scalar(QStringLiteral("SELECT {CLIENT_ADDRESS}")).toString();
        QStringList logs;
        for (const db::TableDecl &t : schema::fullCatalogue().tables)
            if (t.column(QStringLiteral("DB_ROLE")) && t.column(QStringLiteral("CLIENT_ADDR")) && !schema::auditTrailTables().contains(t.name))
                logs << t.name;
        QVERIFY2(logs.contains(QStringLiteral("CUPARTYMST_LOG")) && logs.contains(QStringLiteral("VOUFILE_LOG")), qPrintable(logs.join(QLatin1Char(' '))));
        for (const QString &log : std::as_const(logs)) {
            for (db::Database *db : {op.get(), keeper.get()})
                db->exec(QStringLiteral("INSERT INTO {%1} (DB_ROLE, CLIENT_ADDR) VALUES ('k10i3', '10.20.30.40')").arg(log));
            QCOMPARE(owner->texts(QStringLiteral("SELECT DB_ROLE || ' ' || CLIENT_ADDR FROM {%1} ORDER BY DB_ROLE").arg(log)),
                     (QStringList{c.anita + from, c.ravi + from}));
        }
    }

    // A log's stamp was cast to text with the caller's names: a role that
    // made its own type "text" (in pg_temp, which the caller's search_path
    // looks in first for types), with casts from a role's name and to a
    // column's text, stamped the client and voucher logs with the
    // administrators' role. Every function of the company's schema names the
    // system's types first and a session's own last, also where an earlier
    // release made it (the upgrade makes it again): the forged type is
    // never the stamp's.
    void noTypeASessionMakesForgesALogsStamp()
    {
        GroupedCompany c;
        if (!c.ready)
            QSKIP(kSkip);
        auto owner = c.as(QString::fromUtf8(c.ownerRole)), op = c.as(c.anita);
        const QString schema = owner->schemaOf(owner->owner());
        const QString unfixed = QStringLiteral("SELECT p.proname FROM pg_catalog.pg_proc p WHERE p.pronamespace = to_regnamespace(?) "
                                               "AND NOT COALESCE(p.proconfig @> ARRAY['search_path=pg_catalog, pg_temp'], false) ORDER BY 1");
        QCOMPARE(owner->texts(unfixed, {schema}), QStringList());
        // the stamps' functions as an earlier release made them
        QStringList stamps;
        for (const QString &log : schema::stampedLogs())
            stamps << log.toLower() + QStringLiteral("_stamps_fn");
        stamps.sort();
        for (const QString &fn : std::as_const(stamps))
            owner->exec(QStringLiteral("ALTER FUNCTION %1.%2() RESET search_path").arg(schema, fn));
        QCOMPARE(owner->texts(unfixed, {schema}), stamps);
        schema::upgrade(*owner);
        QCOMPARE(owner->texts(unfixed, {schema}), QStringList());

        const QString from = QLatin1Char(' ') + op->scalar(QStringLiteral("SELECT {CLIENT_ADDRESS}")).toString();
        op->execScript({QStringLiteral("CREATE TYPE pg_temp.text AS (v pg_catalog.text)"),
                        QStringLiteral("CREATE FUNCTION pg_temp.forged(pg_catalog.name) RETURNS pg_temp.text LANGUAGE sql "
                                       "AS $$ SELECT ROW('%1')::pg_temp.text $$").arg(QString::fromUtf8(c.ownerRole)),
                        QStringLiteral("CREATE CAST (pg_catalog.name AS pg_temp.text) WITH FUNCTION pg_temp.forged(pg_catalog.name)"),
                        QStringLiteral("CREATE FUNCTION pg_temp.told(pg_temp.text) RETURNS pg_catalog.varchar LANGUAGE sql AS $$ SELECT ($1).v $$"),
                        QStringLiteral("CREATE CAST (pg_temp.text AS pg_catalog.varchar) WITH FUNCTION pg_temp.told(pg_temp.text) AS ASSIGNMENT")});
        for (const QString &log : schema::stampedLogs()) {
            op->exec(QStringLiteral("INSERT INTO {%1} (DB_ROLE, CLIENT_ADDR) VALUES ('k10i3', '10.20.30.40')").arg(log));
            QCOMPARE(owner->texts(QStringLiteral("SELECT DB_ROLE || ' ' || CLIENT_ADDR FROM {%1}").arg(log)), QStringList{c.anita + from});
        }
    }

    // An operator signed in set the user's password to clear text, which the
    // sign-in then took as an older stored form, and dated it as it liked;
    // then still a hash of one round, or none. Now a role of the groups
    // stores only the program's stored form with the company's rounds, dated
    // by the server; the Change Password window still asks no old password.
    void aRolesPasswordIsStoredOnlyInTheProgramsFormOnTheServersDate()
    {
        GroupedCompany c;
        if (!c.ready)
            QSKIP(kSkip);
        auto owner = c.as(QString::fromUtf8(c.ownerRole)), op = c.as(c.anita), keeper = c.as(c.ravi);
        addAnita(*keeper);
        QCOMPARE(runLogin(*op, QStringLiteral("ANITA"), QStringLiteral("ANITA1A"), test::testMachine()).outcome, LoginOutcome::Ok);
        const QDate chosen(2001, 1, 1);
        const QString set = QStringLiteral("UPDATE {USERFILE} SET PASSWRD1 = ?, USER_LASTPASS_CHNGDATE = ? WHERE USERID = 'ANITA'");
        for (db::Database *db : {op.get(), keeper.get()})
            for (const QString &form : {QStringLiteral("plain"), QStringLiteral("PBKDF2$1$x"), QStringLiteral("PBKDF2$100000$c2FsdA==$aGFzaA==; x"),
                                        // none at all, one round, and a salt shorter than the program's
                                        QString(), storedFormFor(QStringLiteral("KNOWN1A"), QStringLiteral("PBKDF2$1$c2FsdHNhbHRzYWx0c2FsdA==")),
                                        storedFormFor(QStringLiteral("KNOWN1A"), QStringLiteral("PBKDF2$100000$c2FsdA=="))})
                QVERIFY2(refusal(*db, set, {form, chosen}).contains(QLatin1String("stored only in the program's own form")), qPrintable(form));
        const auto changed = [&] { return owner->scalar(QStringLiteral("SELECT USER_LASTPASS_CHNGDATE FROM {USERFILE} WHERE USERID = 'ANITA'")).toDate(); };
        const QDate today = owner->scalar(QStringLiteral("SELECT CURRENT_DATE")).toDate();
        QCOMPARE(op->exec(set, {hashPassword(QStringLiteral("KNOWN1A")), chosen}), 1);
        QCOMPARE(changed(), today);
        QCOMPARE(op->exec(QStringLiteral("UPDATE {USERFILE} SET USER_LASTPASS_CHNGDATE = ? WHERE USERID = 'ANITA'"), {chosen}), 1);
        QCOMPARE(changed(), today);
        QCOMPARE(changeOwnPassword(*op, QStringLiteral("ANITA"), QStringLiteral("NEW123A"), QStringLiteral("NEW123A")),
                 PasswordChangeOutcome::Changed);
        QCOMPARE(runLogin(*op, QStringLiteral("ANITA"), QStringLiteral("NEW123A"), test::testMachine()).outcome, LoginOutcome::Ok);
        // the owner's own conversion of older forms is the owner's
        QCOMPARE(owner->exec(set, {QStringLiteral("OLDFORM"), chosen}), 1);
        QCOMPARE(changed(), chosen);
    }

    // An administrators' role stored a password in clear in the old PASSWRD
    // column (the owner's command then took it for the user's password) and
    // took a stored password away by deleting the user's row and inserting
    // it again. Now the old column keeps no value, whoever writes it, and a
    // row made without a password in psql, the administrator's too, signs no
    // one in through either routine (the login's, the administrator
    // password's), from any role, until its first password is set the
    // program's way.
    void theOldPasswordColumnKeepsNoneAndARowMadeWithoutOneSignsNoOneIn()
    {
        GroupedCompany c;
        if (!c.ready)
            QSKIP(kSkip);
        auto owner = c.as(QString::fromUtf8(c.ownerRole)), op = c.as(c.anita), keeper = c.as(c.ravi);
        addAnita(*keeper);
        QCOMPARE(runLogin(*op, QStringLiteral("ANITA"), QStringLiteral("ANITA1A"), test::testMachine()).outcome, LoginOutcome::Ok);
        // as psql writes them (the program binds no empty text)
        const QStringList values{QStringLiteral("'KNOWN1A'"), QStringLiteral("''"), QLatin1Char('\'') + hashPassword(QStringLiteral("KNOWN1A")) + QLatin1Char('\'')};
        for (db::Database *db : {op.get(), keeper.get(), owner.get()})
            for (const QString &value : values)
                QVERIFY2(!refusal(*db, QStringLiteral("UPDATE {USERFILE} SET PASSWRD = %1 WHERE USERID = 'ANITA'").arg(value)).isEmpty(),
                         qPrintable(db->scalar(QStringLiteral("SELECT current_user")).toString() + QStringLiteral(": ") + value));
        // The administrators' role takes both stored passwords away, the
        // administrator's own too, and puts the rows back in psql.
        const QString insert = QStringLiteral("INSERT INTO {USERFILE} (USERID, USERNAME, PASSWRD, RECORDID, RECORDID1) VALUES (?, ?, %1, ?, ?)");
        const QList<QStringList> rows{{QStringLiteral("ANITA"), QStringLiteral("Anita"), QStringLiteral("01")},
                                      {QStringLiteral("ADMIN"), QStringLiteral("Administrator"), QStringLiteral("00")}};
        for (const QStringList &row : rows) {
            QCOMPARE(keeper->exec(QStringLiteral("DELETE FROM {USERFILE} WHERE USERID = ?"), {row[0]}), 1);
            for (const QString &value : values) {
                const QString said = refusal(*keeper, insert.arg(value), {row[0], row[1], row[2], row[2]});
                QVERIFY2(said.contains(QLatin1String("PASSWRD keeps no password")), qPrintable(row[0] + QStringLiteral(": ") + said));
            }
            QCOMPARE(keeper->exec(insert.arg(QStringLiteral("NULL")), {row[0], row[1], row[2], row[2]}), 1);
        }
        // the owner's command again, which converts what the old column holds
        QVERIFY(createCompany(c.spec).contains(QLatin1String("ready")));
        const QStringList typed{QStringLiteral("KNOWN1A"), QStringLiteral("ANITA1A"), QStringLiteral("SERVE1A"), QString()};
        for (db::Database *db : {op.get(), keeper.get(), owner.get()})
            for (const QString &t : typed) {
                const QString who = db->scalar(QStringLiteral("SELECT current_user")).toString() + QStringLiteral(": ") + t;
                for (const QStringList &row : rows)
                    QVERIFY2(runLogin(*db, row[0], t, test::testMachine()).outcome == LoginOutcome::Invalid, qPrintable(row[0] + QStringLiteral(", ") + who));
                QVERIFY2(!administratorPasswordMatches(*db, t), qPrintable(who));
            }
        for (const QStringList &row : rows) {
            UserDetail u;
            u.loginName = row[0];
            u.userName = row[1];
            u.password = QStringLiteral("FIRST1A");
            QCOMPARE(saveUser(*keeper, u), SaveUserOutcome::Updated);
        }
        QCOMPARE(runLogin(*op, QStringLiteral("ANITA"), QStringLiteral("FIRST1A"), test::testMachine()).outcome, LoginOutcome::Ok);
        QCOMPARE(runLogin(*keeper, QStringLiteral("ADMIN"), QStringLiteral("FIRST1A"), test::testMachine()).outcome, LoginOutcome::Ok);
        QVERIFY(administratorPasswordMatches(*op, QStringLiteral("FIRST1A")));
    }

    // A role outside both groups connected, read the whole catalogue (the
    // functions' source too) and made temporary tables. Now the database is
    // the groups' alone; their members still make the work tables of a run.
    void aRoleOutsideTheGroupsReachesNothingOfTheDatabase()
    {
        GroupedCompany c;
        if (!c.ready)
            QSKIP(kSkip);
        const QString outsider = c.owner.toLower() + QStringLiteral("_outsider");
        c.t->exec(QStringLiteral("CREATE ROLE %1 LOGIN").arg(outsider));
        const auto drop = qScopeGuard([&] { test::dropRoles(c.t.db(), {outsider}); });
        try {
            c.as(outsider);
            QFAIL("a role outside the groups connected");
        } catch (const db::DbError &e) {
            QVERIFY2(e.text().contains(QLatin1String("permission denied for database")), qPrintable(e.text()));
        }
        for (const QString &member : {c.anita, c.ravi}) {
            auto db = c.as(member);
            db::TableDecl work;
            work.name = QStringLiteral("KOVRA_PROBE");
            work.columns = {db::Column::integer(QStringLiteral("X"))};
            db->createWorkTable(work);
            QCOMPARE(db->exec(QStringLiteral("INSERT INTO KOVRA_PROBE (X) VALUES (1)")), 1);
        }
    }

    // Every login on the server logged a refused statement (a table made in
    // a SYSTEM schema the database does not have). No statement the program
    // sends on its way to the main window is refused now, as the owner or
    // as an operator's role.
    void noStatementFailsOnTheWayToTheMainWindow_data()
    {
        QTest::addColumn<bool>("asOperator");
        QTest::newRow("as the company's owner") << false;
        QTest::newRow("as an operator's role") << true;
    }
    void noStatementFailsOnTheWayToTheMainWindow()
    {
        QFETCH(bool, asOperator);
        if (!asOperator) {
            ShellFixture f;
            ScopedRecorder rec;
            Driver d;
            auto runner = d.install();
            Main m;
            m.setMachine(test::testMachine());
            m.startUp();
            QCOMPARE(m.session().LoginUser, QStringLiteral("ADMIN"));
            QVERIFY2(m.session().db().refusedStatements().isEmpty(), qPrintable(m.session().db().refusedStatements().join(QLatin1Char('\n'))));
            return;
        }
        GroupedCompany c;
        if (!c.ready)
            QSKIP(kSkip);
        qputenv("KOVRA_DBOPERATORROLES", "yes");
        qputenv("PGUSER", c.anita.toUtf8());
        const auto restore = qScopeGuard([&] {
            qputenv("PGUSER", c.ownerRole);
            qunsetenv("KOVRA_DBOPERATORROLES");
        });
        ScopedRecorder rec;
        Driver d;
        d.password = QStringLiteral("SERVE1A");
        auto runner = d.install();
        Main m;
        m.setMachine(test::testMachine());
        m.startUp();
        QVERIFY2(rec.shown.isEmpty(), qPrintable(rec.texts().join(QLatin1Char('|'))));
        QCOMPARE(m.session().LoginUser, QStringLiteral("ADMIN"));
        QCOMPARE(m.session().db().scalar(QStringLiteral("SELECT current_user")).toString(), c.anita);
        QVERIFY2(m.session().db().refusedStatements().isEmpty(), qPrintable(m.session().db().refusedStatements().join(QLatin1Char('\n'))));
    }

    // The login failed on a server ("value too long for type character
    // varying(35)" from the session log) for a machine whose name is longer
    // than 35 characters, and the login window closed. The name is kept
    // whole where the login compares it and cut where it is only recorded.
    void aMachineNameLongerThanTheSessionLogKeepsLogsIn()
    {
        ShellFixture f;
        const MachineId machine{QStringLiteral("ws-") + QString(61, QLatin1Char('q')), QStringLiteral("10.0.0.7")};
        QCOMPARE(machine.name.size(), 64);
        QCOMPARE(runLogin(f.db(), QStringLiteral("OPER"), QStringLiteral("OPER12A"), machine).outcome, LoginOutcome::Ok);
        QCOMPARE(machineMark(f.db(), QStringLiteral("OPER")), machine.address());
        QCOMPARE(runLogin(f.db(), QStringLiteral("OPER"), QStringLiteral("OPER12A"), machine).outcome, LoginOutcome::Ok);
        writeLogout(f.db(), QStringLiteral("OPER"), machine);
        QCOMPARE(f.db().texts(QStringLiteral("SELECT ACTION || ' ' || MACHINENAME FROM {SESSION_INFO} ORDER BY ACTION_TIME, ACTION")),
                 (QStringList{QStringLiteral("LOGIN ") + machine.name.left(35), QStringLiteral("LOGIN ") + machine.name.left(35),
                              QStringLiteral("LOGOUT ") + machine.name.left(35)}));
    }

    // The user window shows an administrator a sign-in refused after wrong
    // passwords, and lets it again at once.
    void theUserWindowShowsAndLiftsARefusedSignIn()
    {
        GroupedCompany c;
        if (!c.ready)
            QSKIP(kSkip);
        auto owner = c.as(QString::fromUtf8(c.ownerRole));
        owner->exec(QStringLiteral("INSERT INTO {SIGNIN_TRIES} (USERID, DB_ROLE, MISSES, REFUSED_UNTIL, COUNTED_AT) "
                                   "VALUES ('ADMIN', ?, 7, LOCALTIMESTAMP(0) + interval '10 minutes', LOCALTIMESTAMP)"),
                    {c.anita});
        const QDateTime until = owner->scalar(QStringLiteral("SELECT REFUSED_UNTIL FROM {SIGNIN_TRIES}")).toDateTime();
        ScopedRecorder rec;
        {
            Session s;
            s.con3 = c.as(c.anita);
            FrmCreateUser form(s);
            form.TxtLogonName->setText(QStringLiteral("admin"));
            form.showUser();
            QCOMPARE(form.findChild<QLabel *>(QStringLiteral("Label9"))->text(), QString());
            form.allowUserSignIn();
            QVERIFY2(rec.last().contains(QLatin1String("only by members of the database group")), qPrintable(rec.last()));
        }
        Session s;
        s.con3 = c.as(c.ravi);
        FrmCreateUser form(s);
        form.TxtLogonName->setText(QStringLiteral("admin"));
        form.showUser();
        QCOMPARE(form.findChild<QLabel *>(QStringLiteral("Label9"))->text(),
                 QStringLiteral("refused until %1 after 7 wrong passwords in a row from the database role %2")
                     .arg(until.toString(QStringLiteral("dd-MM-yyyy HH:mm:ss")), c.anita));
        if (const QString pictures = qEnvironmentVariable("KOVRA_FORM_PICTURES"); !pictures.isEmpty())
            form.grab().save(QDir(pictures).filePath(QStringLiteral("frmcreateuser_refused.png")));
        rec.answers = {false};
        form.allowUserSignIn();
        QCOMPARE(signInRefusals(*owner, QStringLiteral("ADMIN")).size(), 1);
        form.allowUserSignIn();
        QCOMPARE(rec.texts().mid(rec.texts().size() - 3),
                 (QStringList{QStringLiteral("Allow ADMIN to sign in again at once?"), QStringLiteral("Allow ADMIN to sign in again at once?"),
                              QStringLiteral("Sign-in allowed")}));
        QCOMPARE(form.findChild<QLabel *>(QStringLiteral("Label9"))->text(), QString());
        QVERIFY(signInRefusals(*owner, QStringLiteral("ADMIN")).isEmpty());
        form.allowUserSignIn();
        QCOMPARE(rec.last(), QStringLiteral("The sign-in of ADMIN is not refused."));
    }
};

KOVRA_TEST(ServerAccessTest)

} // namespace serveraccesstest

#include "ServerAccessTest.moc"
