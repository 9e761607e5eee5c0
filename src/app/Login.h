#pragma once

#include "app/MenuRights.h"
#include "common/Session.h"

#include <QString>

namespace kovra::db {
class Database;
}

namespace kovra::app {

// This machine as the login records it.
struct MachineId {
    QString name; // host name
    QString ip;   // IPv4 address, dotted
    // "WS12(10.0.0.7)": what USERFILE.MACHINEIP holds for a logged-in user
    QString address() const { return name + QLatin1Char('(') + ip + QLatin1Char(')'); }
    static MachineId local();
};

// The user tables as the login relies on them: the company schema upgraded
// (quick when nothing is missing); passwords an older schema kept in PASSWRD
// are converted into password hashes (PASSWRD emptied), and RECORDID copied
// into a RECORDID1 never written.
void prepareUserTables(db::Database &db);

// db.ini of the program folder: line 1 a user id, line 2 the name of the
// protected setting that holds that user's password (never the password).
// Creates the file empty when it is missing. Nothing when it has fewer than
// two lines or the setting is empty.
struct AutoLogin {
    QString userId;
    QString password;
};
std::optional<AutoLogin> readDbIni(const QString &path);

enum class LoginOutcome { Ok, Invalid, MultipleLogin, Restricted };

struct LoginResult {
    LoginOutcome outcome = LoginOutcome::Invalid;
    QString loginUser;    // USERID in upper case
    QString userRecordId; // RECORDID1, "01" when null
    AppliedRights rights;
};

// Checks the user id and password, the single-login and machine rules, and on
// success, in one transaction: gives the user his menu-rights rows, records
// the machine for a single-login user (taken only when no other machine holds
// it, so two logins at the same moment cannot both pass) and writes the LOGIN
// row of SESSION_INFO. A refusal writes nothing.
LoginResult runLogin(db::Database &db, const QString &userIdText, const QString &password, const MachineId &machine,
                     const QList<MenuEntry> &menu = menuEntries());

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
