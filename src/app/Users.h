#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

namespace kovra::db {
class Database;
}

namespace kovra::app {

// The number at the start of a text ("12 days" -> 12); nothing when there is none.
std::optional<int> leadingNumber(const QString &text);

// The rules of a new password in the user maintenance: 6 or 7 characters, at
// least one digit and one capital letter. Returns the refusal message or nothing.
std::optional<QString> passwordRuleMessage(const QString &password);
// The same rules as the form shows them beside the password box.
QString passwordRuleHint();

// A user as the maintenance form shows and saves it.
struct UserDetail {
    QString loginName;   // USERID (stored upper case)
    QString userName;
    QString password;    // typed; empty keeps the stored one for an existing user
    QString multiLogin = QStringLiteral("N");
    QString machineIp;
    QString defaultIp;
    QString voucherUnlockDays; // text of the box
    QString lockUnlockDays;    // unlock days for the chosen exchange, text of the box
    QString exchange;
    QString groupCode;         // remembered GRPCODE
};

bool userExists(db::Database &db, const QString &loginName);
// Fills the fields of `detail` from the stored user when there is one (the
// unlock days of the chosen exchange only for MCX and NSE); true when found.
bool loadUser(db::Database &db, UserDetail &detail);

enum class SaveUserOutcome { Created, Updated };
// Inserts or updates one user. The caller has applied the password rules.
SaveUserOutcome saveUser(db::Database &db, const UserDetail &detail);

// Removes a user with every right he held (menu rights, older rights tables,
// client-field rights and account groups), so that a new user of the same id
// starts from the defaults. One transaction.
void deleteUser(db::Database &db, const QString &loginName);

// The machine mark of a user (USERFILE.MACHINEIP, "name(ip)"): a single-login
// user stays marked when his session ended without logging out; the
// administrator clears the mark so that he can log in from another machine.
QString machineMark(db::Database &db, const QString &loginName);
void clearMachineMark(db::Database &db, const QString &loginName);

// A user's sign-in refused after wrong passwords in a row from one database
// role (on a server, by the owner's sign-in functions, which count the tries
// of each role apart): the role, until when, and how many. None when it is
// not refused, and for a session that may not see it (outside the
// administrators' group, or a company that keeps no such count).
struct SignInRefusal {
    QString role;
    QDateTime until;
    qint64 misses = 0;
};
QList<SignInRefusal> signInRefusals(db::Database &db, const QString &loginName);
// Lets the user sign in again at once from every role, the counts of wrong
// passwords begun again (an administrator's); false when the sign-in was
// refused from none.
bool allowSignIn(db::Database &db, const QString &loginName);

// The data-lock date of an exchange (invalid when null) and its change.
QDate exchangeLockDate(db::Database &db, const QString &exchange);
void setExchangeLockDate(db::Database &db, const QString &exchange, const QDate &date);
// The lock date less the unlock days ("" when the lock date is empty).
QDate userLockDate(const QDate &lockDate, const QString &unlockDaysText);

// Password change of the logged-in user.
enum class PasswordChangeOutcome { Mismatch, Empty, Changed };
PasswordChangeOutcome changeOwnPassword(db::Database &db, const QString &loginUser, const QString &newPassword,
                                        const QString &confirmPassword);

} // namespace kovra::app
