#pragma once

#include "app/MenuRights.h"
#include "common/Session.h"

#include <QDateTime>
#include <QString>

#include <functional>

namespace kovra::db {
class Database;
}

namespace kovra::app {

// This machine as the login records it.
struct MachineId {
    QString name; // host name
    QString ip;   // IPv4 address, dotted
    // "WS12(10.0.0.7)": what USERFILE.MACHINEIP holds for a logged-in user;
    // a name too long for the column is cut there, the address kept whole.
    QString address() const;
    static MachineId local();
};

// The user tables as the login relies on them: the company schema upgraded
// (quick when nothing is missing); passwords an older schema kept in PASSWRD
// are converted into password hashes (PASSWRD emptied), and RECORDID copied
// into a RECORDID1 never written. The conversion is the owner's, whose
// command makes and upgrades the company: another role leaves it.
void prepareUserTables(db::Database &db);

// The operator's db.ini (their own in a shared program folder): line 1 a user id, line 2 the name of the
// protected setting that holds that user's password (never the password).
// Creates the file empty when it is missing. Nothing when it has fewer than
// two lines or the setting is empty.
struct AutoLogin {
    QString userId;
    QString password;
};
std::optional<AutoLogin> readDbIni(const QString &path);

// Refused: after wrong passwords; Busy: another session's try of the same
// user held the sign-in for the whole wait (nothing checked); GaveUp: the
// operator left while the login waited for it.
enum class LoginOutcome { Ok, Invalid, MultipleLogin, Restricted, TooLong, Refused, Busy, GaveUp };

// The longest user id the login takes: the narrowest of the columns it is
// stored in (the session log keeps 10 characters), and what the login says
// of a longer one.
int longestUserId();
QString userIdTooLongText();

struct LoginResult {
    LoginOutcome outcome = LoginOutcome::Invalid;
    QString loginUser;    // USERID in upper case
    QString userRecordId; // RECORDID1, "01" when null
    AppliedRights rights;
    QDateTime refusedUntil; // Refused: the user's sign-in is refused until then
    QString refusal;        // Refused, Busy: what the login says
};

// What the login says of a user whose sign-in from the database role `role`
// is refused after wrong passwords from it (LoginOutcome::Refused), with
// what lets the user in at once, the administrator too, whom the program's
// own way cannot reach then: another administrator's "Allow Sign-in", or the
// owner's routine called from a database role of the administrators' group
// `admins` of the company's schema `schema`.
QString signInRefusedText(const QString &userId, const QDateTime &until, const QString &role, const QString &admins, const QString &schema);
// What it says when another session's try of the same user (`role`: that
// session's database role, when the server tells) held the sign-in for the
// whole wait (LoginOutcome::Busy), of `whose` password ("ADMIN").
QString anotherSessionText(const QString &whose, const QString &role);

// While another session's try of the same user holds the sign-in, the login
// looks again in steps of a quarter of a second, for a few seconds at most
// (schema::kSignInLimits), and calls this between looks with what it waits
// for ("Waiting: another session is trying the password of ADMIN ..."). It
// returns after about a step (the window paints and takes clicks
// meanwhile), false once the operator has given up. Without one the login
// sleeps between looks.
using SignInWait = std::function<bool(const QString &waiting)>;

// Checks the user id and password, the single-login and machine rules, and on
// success, in one transaction: gives the user his menu-rights rows, records
// the machine for a single-login user (taken only when no other machine holds
// it, so two logins at the same moment cannot both pass) and writes the LOGIN
// row of SESSION_INFO. A refusal writes nothing. A user id longer than
// longestUserId() is refused before anything is read.
// The company's owner reads the stored passwords; any other role (an
// operator's or an administrator's own, on a server) never sees one: the
// owner's functions are given the stored form of the typed password for a
// user's settings and answer whose it is, and the session is then signed in
// as that user on the server. Each such check is counted for the user it
// is made for: after a few wrong passwords in a row that user's sign-in is
// refused for a while (Refused, nothing checked), and each wrong one waits
// a moment for its answer. The menu-rights rows are given only by a
// session that keeps the rights (schema::CompanyAccess); for any other the
// user maintenance and the owner's upgrade have made them.
LoginResult runLogin(db::Database &db, const QString &userIdText, const QString &password, const MachineId &machine,
                     const QList<MenuEntry> &menu = menuEntries(), const SignInWait &wait = {});

// Whether `typedUpper` is the password of one of the administrators (user
// record "00"), read and counted as the login reads passwords: refused
// (kovra::Refusal) while the administrators' sign-in is, or another
// session's try of theirs holds it.
bool administratorPasswordMatches(db::Database &db, const QString &typedUpper);

// Gives every user who holds menu-rights rows those of the entries he lacks,
// by his own record id (as his next login would): run by the owner's command
// after an upgrade, so that a user who logs in from a role that may not change
// the rights finds the new entries' rows. A user without any is left so
// (the user maintenance gives a new user his rows).
void syncEveryUsersMenuRights(db::Database &db, const QList<MenuEntry> &menu = menuEntries());

// The session's values after a good login; the database session learns the
// user for the audit triggers (session value USER_NAME).
void enterSession(Session &session, const LoginResult &result, const QString &loginId, const MachineId &machine);

// The batch machine and time of the current exchange (LOCAL_IP_DAV, BATCH_TIME_DAV; "0" when null).
struct BatchSetting {
    QString localIp;
    QString batchTime;
};
BatchSetting readBatchSetting(db::Database &db, const QString &exchange);

// The log-out: the LOGOUT row and the user's machine cleared, in one transaction.
void writeLogout(db::Database &db, const QString &loginUser, const MachineId &machine);

} // namespace kovra::app
