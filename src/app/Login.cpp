#include "app/Login.h"

#include "app/PasswordHash.h"
#include "core/PlainFile.h"
#include "core/Refusal.h"
#include "core/Settings.h"
#include "db/Database.h"
#include "db/Dialect.h"
#include "schema/Access.h"
#include "schema/AuditTables.h"
#include "schema/Schema.h"
#include "schema/SignIn.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QSysInfo>
#include <QTextStream>
#include <QThread>

#include <algorithm>

namespace kovra::app {

MachineId MachineId::local()
{
    MachineId m;
    m.name = QSysInfo::machineHostName();
    m.ip = QStringLiteral("127.0.0.1");
    for (const QHostAddress &a : QNetworkInterface::allAddresses()) {
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback()) {
            m.ip = a.toString();
            break;
        }
    }
    return m;
}

QString MachineId::address() const
{
    // The login compares the mark it finds with its own, so both are cut
    // alike; a host name of any length must not stop the login.
    const QString at = QLatin1Char('(') + ip + QLatin1Char(')');
    const int width = schema::column(QStringLiteral("USERFILE"), QStringLiteral("MACHINEIP")).length;
    const QString mark = name.left(std::max<qsizetype>(0, width - at.size())) + at;
    return mark.left(width);
}

void prepareUserTables(db::Database &db)
{
    // The company selection has run the guarded upgrade already; a schema
    // reached otherwise gets it here (nothing to do on a complete schema).
    schema::upgrade(db);
    if (!schema::companyAccess(db).owner)
        return;
    // The conversion follows the rows, not the columns: the columns may have
    // been added already (by the company selection or the upgrade) while the
    // users still carry their older values.
    db::Transaction tx(db);
    QList<QPair<QString, QString>> users;
    {
        auto q = db.query(QStringLiteral("SELECT USERID, PASSWRD FROM {USERFILE} WHERE PASSWRD IS NOT NULL AND PASSWRD1 IS NULL"));
        while (q.next())
            users.append({q.text(0), q.text(1)});
    }
    // The old column held the passwords in clear: emptied once they are hashed.
    for (const auto &u : users)
        db.exec(QStringLiteral("UPDATE {USERFILE} SET PASSWRD1 = ?, PASSWRD = NULL WHERE USERID = ?"),
                {hashPassword(u.second.toUpper()), u.first});
    db.exec(QStringLiteral("UPDATE {USERFILE} SET PASSWRD = NULL WHERE PASSWRD IS NOT NULL"));
    db.exec(QStringLiteral("UPDATE {USERFILE} SET RECORDID1 = RECORDID WHERE RECORDID1 IS NULL AND RECORDID IS NOT NULL"));
    tx.commit();
}

std::optional<AutoLogin> readDbIni(const QString &path)
{
    // the operator's own file: what another put under its name fills no login
    PlainFile f(path, {.owner = currentUser()});
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) {
        if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            f.close();
        return std::nullopt;
    }
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    QTextStream in(&f);
    QStringList lines;
    while (!in.atEnd() && lines.size() < 2)
        lines.append(in.readLine());
    if (lines.size() < 2 || lines[0].isEmpty())
        return std::nullopt;
    const QString password = Settings::secret(lines[1].trimmed());
    return AutoLogin{lines[0], password};
}

int longestUserId()
{
    static const int longest = std::min({schema::column(QStringLiteral("USERFILE"), QStringLiteral("USERID")).length,
                                         schema::column(QStringLiteral("CUMNUFILE"), QStringLiteral("USERID")).length,
                                         schema::column(QStringLiteral("SESSION_INFO"), QStringLiteral("USERID")).length});
    return longest;
}

QString userIdTooLongText()
{
    return QStringLiteral("A User Id has at most %1 characters.").arg(longestUserId());
}

namespace {

struct PasswordMatch {
    QString userId;
    bool legacy = false; // stored in the older scrambled form
};

// How a try of a password ended before its answer, if it did.
struct TryEnd {
    QDateTime refusedUntil; // refused after wrong passwords, nothing checked
    bool busy = false;      // another session's try of the user held it
    QString triedBy;        // busy: that session's database role, when told
    bool gaveUp = false;    // the operator left while it waited
    bool ended() const { return refusedUntil.isValid() || busy || gaveUp; }
};

// What a check of a typed password came to.
struct PasswordCheck {
    std::optional<PasswordMatch> match;
    TryEnd end;
};

constexpr int kLookStepMs = 250;

schema::SignInCalls signInCalls(db::Database &db, const schema::CompanyAccess &access)
{
    schema::SignInCalls calls = schema::signInCalls(db);
    if (calls.signIn.isEmpty() || !db.exists(calls.ready.sql, calls.ready.binds))
        throw Refusal(QStringLiteral("The company's users cannot be reached from your database role %1 until the company's owner, "
                                     "the database role %2, upgrades it for this version of the program.\n"
                                     "Ask the owner to run the program's --create-company command for the company again.")
                          .arg(access.role, access.ownerRole));
    return calls;
}

QString whosePassword(const QVariant &login) { return login.isNull() ? QStringLiteral("the administrator") : login.toString(); }

// Records this session's try of `form` once no other session's try of the
// same user holds the sign-in, looking again in steps (`wait` told between
// them) for the sign-in's turn wait at most; then the owner's routine
// takes the rest of it, or refuses.
TryEnd recordTry(db::Database &db, const schema::SignInCalls &calls, const QVariant &login, const QString &form, const SignInWait &wait)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const QString by = db.scalar(calls.triedBy, {login}).toString();
        if (by.isEmpty() || waited.elapsed() >= schema::kSignInLimits.turnWaitMs)
            break;
        const QString waiting = QStringLiteral("Waiting: another session is trying the password of %1 (database role %2)").arg(whosePassword(login), by);
        if (!wait)
            QThread::msleep(kLookStepMs);
        else if (!wait(waiting))
            return TryEnd{QDateTime(), false, QString(), true};
    }
    const int left = std::clamp(int(schema::kSignInLimits.turnWaitMs - waited.elapsed()), 0, kLookStepMs);
    db::Query q = db.query(calls.attemptWithin, {login, form, left});
    TryEnd end;
    if (q.next()) {
        if (!q.isNull(0))
            end.refusedUntil = q.value(0).toDateTime();
        end.busy = !q.isNull(1);
        end.triedBy = q.text(1);
    }
    return end;
}

// The owner's routines count a try before they answer it, each in a
// transaction of its own: a try under one of the settings of `login` (null:
// the administrators), answered by `answer` with the same login and form.
// Nothing is answered once that sign-in is refused, nor while another
// session's try of the same user holds it.
template <class Answer>
TryEnd tryEach(db::Database &db, const schema::SignInCalls &calls, const QVariant &login, const QString &password, const SignInWait &wait,
               Answer &&answer)
{
    for (const QString &settings : db.texts(calls.settings, {login})) {
        const QString form = storedFormFor(password, settings);
        if (form.isEmpty())
            continue;
        const TryEnd end = recordTry(db, calls, login, form, wait);
        if (end.ended())
            return end;
        try {
            if (answer(settings, form))
                break;
        } catch (const db::DbError &e) {
            // Taken between the try and its answer: the try stays a miss.
            if (e.kind() != db::DbError::Kind::Busy)
                throw;
            return TryEnd{QDateTime(), true, db.scalar(calls.triedBy, {login}).toString(), false};
        }
    }
    return TryEnd();
}

// The user whose password `password` is, of those whose id in capitals is `userId`.
PasswordCheck matchPassword(db::Database &db, const schema::CompanyAccess &access, const QString &userId, const QString &password,
                            const SignInWait &wait)
{
    PasswordCheck c;
    if (access.owner) {
        auto q = db.query(QStringLiteral("SELECT USERID, PASSWRD1 FROM {USERFILE} WHERE upper(USERID) = ?"), {userId});
        while (q.next())
            if (verifyPassword(password, q.text(1))) {
                c.match = PasswordMatch{q.text(0), isLegacyForm(q.text(1))};
                return c;
            }
        return c;
    }
    const schema::SignInCalls calls = signInCalls(db, access);
    c.end = tryEach(db, calls, userId, password, wait, [&](const QString &settings, const QString &form) {
        const QString who = db.scalar(calls.signIn, {userId, form}).toString();
        if (!who.isEmpty())
            c.match = PasswordMatch{who, settings.isEmpty()};
        return c.match.has_value();
    });
    // A miss signs the session out.
    if (!c.match)
        db.scalar(calls.signIn, {userId, QString()});
    return c;
}

} // namespace

QString signInRefusedText(const QString &userId, const QDateTime &until, const QString &role, const QString &admins, const QString &schema)
{
    return QStringLiteral("The sign-in of %1 is refused until %2, after repeated wrong passwords from your database role %3 "
                          "(the other roles' sign-in goes on).\n"
                          "Another administrator can allow it at once with \"Allow Sign-in\" under Utilities, Security, Create User; "
                          "so can any database role of the group %4, the administrator's too, with:\n"
                          "SELECT %5.kovra_allow_sign_in('%1');")
        .arg(userId.toUpper(), until.toString(QStringLiteral("dd-MM-yyyy HH:mm:ss")), role, admins, schema);
}

QString anotherSessionText(const QString &whose, const QString &role)
{
    return QStringLiteral("Another session is trying the password of %1%2: nothing was checked.\n"
                          "Try again once that session has ended; if it keeps on, tell the company's owner.")
        .arg(whose, role.isEmpty() ? QString() : QStringLiteral(" (database role %1)").arg(role));
}

bool administratorPasswordMatches(db::Database &db, const QString &typedUpper)
{
    if (typedUpper.isEmpty())
        return false;
    const schema::CompanyAccess access = schema::companyAccess(db);
    if (access.owner) {
        auto q = db.query(QStringLiteral("SELECT PASSWRD1 FROM {USERFILE} WHERE RECORDID = '00' AND PASSWRD1 IS NOT NULL"));
        while (q.next())
            if (verifyPassword(typedUpper, q.text(0)))
                return true;
        return false;
    }
    const schema::SignInCalls calls = signInCalls(db, access);
    bool matched = false;
    const TryEnd end = tryEach(db, calls, QVariant(), typedUpper, {}, [&](const QString &, const QString &form) {
        matched = db.scalar(calls.administrator, {form}).toBool();
        return matched;
    });
    if (end.refusedUntil.isValid())
        throw Refusal(QStringLiteral("The administrator's password is refused until %1, after repeated wrong passwords.")
                          .arg(end.refusedUntil.toString(QStringLiteral("dd-MM-yyyy HH:mm:ss"))),
                      QString(), QStringLiteral("Message"));
    if (end.busy)
        throw Refusal(anotherSessionText(whosePassword(QVariant()), end.triedBy), QString(), QStringLiteral("Message"));
    return matched;
}

namespace {

// The LOGIN or LOGOUT row of the session log: the machine's address and name
// as much as the log keeps of them.
void writeSessionRow(db::Database &db, const QString &userId, const QString &action, const MachineId &machine)
{
    schema::writeTrailRow(db, schema::sessionLogWriter(), userId, {action, machine.ip, QStringLiteral("KOVRASX"), machine.name});
}

} // namespace

LoginResult runLogin(db::Database &db, const QString &userIdText, const QString &password, const MachineId &machine,
                     const QList<MenuEntry> &menu, const SignInWait &wait)
{
    LoginResult r;
    if (userIdText.size() > longestUserId()) {
        r.outcome = LoginOutcome::TooLong;
        return r;
    }
    // A statement held up by another session's lock (a table the sign-in
    // writes held in psql) waits as every run's does, told meanwhile, and
    // gives up in words.
    const db::Database::WaitAbout signingIn(db, QString(), QStringLiteral("nobody was logged in"), QStringLiteral("Log in again"));
    const schema::CompanyAccess access = schema::companyAccess(db);
    const PasswordCheck check = userIdText.isEmpty() ? PasswordCheck() : matchPassword(db, access, userIdText, password, wait);
    if (check.end.gaveUp) {
        r.outcome = LoginOutcome::GaveUp;
        return r;
    }
    if (check.end.busy) {
        r.outcome = LoginOutcome::Busy;
        r.refusal = anotherSessionText(userIdText.toUpper(), check.end.triedBy);
        return r;
    }
    if (check.end.refusedUntil.isValid()) {
        r.outcome = LoginOutcome::Refused;
        r.refusedUntil = check.end.refusedUntil;
        r.refusal = signInRefusedText(userIdText, r.refusedUntil, access.role, access.admins, db.schemaOf(db.owner()));
        return r;
    }
    const std::optional<PasswordMatch> &match = check.match;
    if (!match) {
        r.outcome = LoginOutcome::Invalid;
        return r;
    }
    const QString userId = match->userId;
    QString multi, machineIp, defIp, recordId;
    {
        auto q = db.query(QStringLiteral("SELECT MULTILOGIN, MACHINEIP, USER_DEF_IP, RECORDID1 FROM {USERFILE} WHERE USERID = ?"),
                          {userId});
        if (q.next()) {
            multi = q.text(0);
            machineIp = q.text(1);
            defIp = q.text(2);
            recordId = q.text(3);
        }
    }
    if (!multi.isEmpty() && !machineIp.isEmpty() && machineIp != machine.address()) {
        r.outcome = LoginOutcome::MultipleLogin;
        return r;
    }
    if (!defIp.isEmpty() && defIp != machine.ip) {
        r.outcome = LoginOutcome::Restricted;
        return r;
    }
    r.loginUser = userId.toUpper();
    r.userRecordId = recordId.isEmpty() ? QStringLiteral("01") : recordId;

    db::Transaction tx(db);
    if (match->legacy)
        db.exec(QStringLiteral("UPDATE {USERFILE} SET PASSWRD1 = ? WHERE USERID = ?"), {hashPassword(password), userId});
    // Taken only when free, ours already, or the user has no single-login rule.
    const int taken = db.exec(QStringLiteral("UPDATE {USERFILE} SET MACHINEIP = ? WHERE USERID = ? "
                                             "AND COALESCE(MULTILOGIN, 'N') = 'N' "
                                             "AND (MULTILOGIN IS NULL OR MACHINEIP IS NULL OR MACHINEIP = ?)"),
                              {machine.address(), userId, machine.address()});
    if (taken == 0 && multi == QLatin1String("N")) {
        // another machine logged the user in since the check above
        r.outcome = LoginOutcome::MultipleLogin;
        return r;
    }
    if (access.keepsRights)
        SyncMenuRights(db, menu, r.loginUser, r.userRecordId);
    writeSessionRow(db, r.loginUser, QStringLiteral("LOGIN"), machine);
    tx.commit();
    r.rights = ApplyMenuRights(db, menu, r.loginUser);
    r.outcome = LoginOutcome::Ok;
    return r;
}

void syncEveryUsersMenuRights(db::Database &db, const QList<MenuEntry> &menu)
{
    QList<QPair<QString, QString>> users;
    {
        auto q = db.query(QStringLiteral("SELECT upper(u.USERID), COALESCE(u.RECORDID1, '01') FROM {USERFILE} u "
                                         "WHERE EXISTS (SELECT 1 FROM {CUMNUFILE} m WHERE m.USERID = upper(u.USERID)) ORDER BY 1"));
        while (q.next())
            users.append({q.text(0), q.text(1)});
    }
    db::Transaction tx(db);
    for (const auto &[user, recordId] : std::as_const(users))
        SyncMenuRights(db, menu, user, recordId);
    tx.commit();
}

void enterSession(Session &session, const LoginResult &result, const QString &loginId, const MachineId &machine)
{
    session.LoginUser = result.loginUser;
    session.UserRecordId = result.userRecordId;
    session.LoginId = loginId;
    session.MachineIp = machine.ip;
    session.MachineName = machine.name;
    schema::setAuditIdentity(session.db(), result.loginUser, machine.name, QStringLiteral("kovra"));
}

BatchSetting readBatchSetting(db::Database &db, const QString &exchange)
{
    BatchSetting b;
    auto q = db.query(QStringLiteral("SELECT LOCAL_IP_DAV, COALESCE(BATCH_TIME_DAV, '0') FROM {CUPARA} WHERE EXCHANGE = ?"),
                      {exchange});
    b.batchTime = QStringLiteral("0");
    if (q.next()) {
        b.localIp = q.text(0);
        b.batchTime = q.text(1);
    }
    return b;
}

void writeLogout(db::Database &db, const QString &loginUser, const MachineId &machine)
{
    db::Transaction tx(db);
    writeSessionRow(db, loginUser.toUpper(), QStringLiteral("LOGOUT"), machine);
    db.exec(QStringLiteral("UPDATE {USERFILE} SET MACHINEIP = NULL WHERE upper(USERID) = ?"), {loginUser.toUpper()});
    tx.commit();
}

} // namespace kovra::app
