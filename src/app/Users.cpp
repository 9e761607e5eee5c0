/*
 * Reads and writes the user rows of USERFILE, with the sign-in refusals and the lock dates that go
 * with them. Login names are upper-cased before they are compared or stored, so any spelling of
 * case finds the same user. Saving, clearing a machine mark and deleting first pass
 * schema::requireRightsKeeper, then do their writes and their activity log line in one
 * transaction. Day counts arrive as the text of a box and go through leadingNumber on their way to
 * a column or a date.
 */
#include "app/Users.h"

#include "app/Login.h"
#include "app/MenuRights.h"
#include "app/PasswordHash.h"
#include "common/MasterHold.h"
#include "core/Refusal.h"
#include "db/Database.h"
#include "db/Dialect.h"
#include "db/Dictionary.h"
#include "schema/Access.h"
#include "schema/AuditTables.h"
#include "schema/SignIn.h"

namespace kovra::app {

// Blanks around the text are ignored and a sign is not a digit, so " 7x" gives 7 while "-5" and ""
// give nothing.
std::optional<int> leadingNumber(const QString &text)
{
    const QString t = text.trimmed();
    qsizetype n = 0;
    // Stopping at nine digits keeps the value within int: the largest is 999999999, and
    // "1234567890" is read as 123456789.
    while (n < t.size() && t[n].isDigit() && n < 9)
        ++n;
    if (n == 0)
        return std::nullopt;
    return t.left(n).toInt();
}

// "abc12X" passes with six characters, a digit and a capital; "abcdef1" is refused for want of a
// capital.
std::optional<QString> passwordRuleMessage(const QString &password)
{
    if (password.size() < 6 || password.size() > 7)
        return QStringLiteral("Password Length must be greater than 5 and less than 8");
    bool digit = false, capital = false;
    // Only 0-9 and A-Z count; an accented capital or a digit of another script satisfies neither
    // test.
    for (QChar c : password) {
        digit = digit || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
        capital = capital || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
    }
    if (!digit || !capital)
        return QStringLiteral("Password must be AlphaNumeric");
    return std::nullopt;
}

QString passwordRuleHint() { return QStringLiteral("6 or 7 characters, with a digit and a capital letter (A-Z)"); }

bool userExists(db::Database &db, const QString &loginName)
{
    return db.exists(QStringLiteral("SELECT 1 FROM {USERFILE} WHERE upper(USERID) = ?"), {loginName.toUpper()});
}

namespace {

// The name returned is joined into the SQL text, so it must stay one of these fixed literals. An
// empty result tells saveUser to leave the unlock days out of the statement, as for "BSE" on an
// update.
QString unlockColumnOf(const QString &exchange, bool forNewUser)
{
    if (exchange == QLatin1String("MCX"))
        return QStringLiteral("MCXUNLOCKDAYS");
    if (exchange == QLatin1String("NSE"))
        return QStringLiteral("NCDEXUNLOCKDAYS");
    if (forNewUser && exchange == QLatin1String("USE"))
        return QStringLiteral("USEUNLOCKDAYS");
    if (forNewUser && exchange == QLatin1String("BSE"))
        return QStringLiteral("BSEUNLOCKDAYS");
    return QString();
}

// For an insert: a blank box becomes NULL, text without a leading number becomes 0, and "15"
// becomes 15.
QVariant numberOrNull(const QString &text)
{
    if (text.trimmed().isEmpty())
        return QVariant();
    return leadingNumber(text).value_or(0);
}

// For an update: a blank box becomes 0 rather than NULL, which loadUser then shows as "0" instead
// of an empty text.
QVariant numberOrZero(const QString &text) { return leadingNumber(text).value_or(0); }

} // namespace

// The caller sets loginName and exchange first. When no user is found the detail is left
// untouched, and for an exchange other than MCX and NSE lockUnlockDays keeps what it held.
bool loadUser(db::Database &db, UserDetail &d)
{
    auto q = db.query(QStringLiteral("SELECT USERNAME, MULTILOGIN, MACHINEIP, USER_DEF_IP, UNLOCKVOU, GRPCODE, "
                                     "MCXUNLOCKDAYS, NCDEXUNLOCKDAYS FROM {USERFILE} WHERE upper(USERID) = ?"),
                      {d.loginName.toUpper()});
    if (!q.next())
        return false;
    d.userName = q.text(0);
    d.multiLogin = q.text(1).isEmpty() ? QStringLiteral("N") : q.text(1);
    d.machineIp = q.text(2);
    d.defaultIp = q.text(3);
    d.voucherUnlockDays = q.isNull(4) ? QString() : QString::number(q.integer(4));
    d.groupCode = q.text(5);
    if (d.exchange == QLatin1String("MCX"))
        d.lockUnlockDays = q.isNull(6) ? QString() : QString::number(q.integer(6));
    else if (d.exchange == QLatin1String("NSE"))
        d.lockUnlockDays = q.isNull(7) ? QString() : QString::number(q.integer(7));
    // The stored hash is never shown; left empty, the password is also kept by a later saveUser.
    d.password.clear();
    return true;
}

SaveUserOutcome saveUser(db::Database &db, const UserDetail &d)
{
    schema::requireRightsKeeper(db);
    const QString id = d.loginName.toUpper();
    // The hold is taken inside the transaction and before userExists, so the choice between insert
    // and update rests on a state that a second administrator cannot change meanwhile.
    db::Transaction tx(db);
    // Held: two administrators making the same user at once make it once.
    HoldMaster(db, QStringLiteral("USERFILE"), {id});
    SaveUserOutcome outcome;
    if (!userExists(db, id)) {
        // Columns, marks and binds are three parallel lists: eleven columns meet two literals,
        // eight question marks and {TODAY}, and the eight binds follow the order of the marks.
        QString cols = QStringLiteral("RECORDID, RECORDID1, USERID, PASSWRD1, USERNAME, MULTILOGIN, MACHINEIP, USER_DEF_IP, "
                                      "UNLOCKVOU, GRPCODE, USER_CREATE_DATE");
        QString marks = QStringLiteral("'01', '01', ?, ?, ?, ?, ?, ?, ?, ?, {TODAY}");
        // The password is upper-cased before hashing here, in the update below and in
        // changeOwnPassword; the three must agree. The group code is kept only when voucher unlock
        // days were typed.
        QVariantList binds = {id, hashPassword(d.password.toUpper()), d.userName, d.multiLogin,
                              d.machineIp.toUpper(), d.defaultIp, numberOrNull(d.voucherUnlockDays),
                              d.voucherUnlockDays.trimmed().isEmpty() ? QString() : d.groupCode};
        const QString col = unlockColumnOf(d.exchange, true);
        // An optional column must be added to all three lists together, or the binds shift.
        if (!col.isEmpty()) {
            cols += QStringLiteral(", ") + col;
            marks += QStringLiteral(", ?");
            binds.append(numberOrNull(d.lockUnlockDays));
        }
        db.exec(QStringLiteral("INSERT INTO {USERFILE} (") + cols + QStringLiteral(") VALUES (") + marks + QLatin1Char(')'),
                binds);
        // Every entry closed, as the user's first login would leave them, so
        // that the rights can be given before it.
        SyncMenuRights(db, menuEntries(), id, QStringLiteral("01"));
        schema::writeActivityLog(db, QStringLiteral("USER_CREATED"), QStringLiteral("User %1 (%2) made").arg(id, d.userName));
        outcome = SaveUserOutcome::Created;
    } else {
        QString sets = QStringLiteral("USERNAME = ?, MULTILOGIN = ?, MACHINEIP = ?, USER_DEF_IP = ?, UNLOCKVOU = ?, GRPCODE = ?");
        QVariantList binds = {d.userName, d.multiLogin, d.machineIp, d.defaultIp, numberOrZero(d.voucherUnlockDays),
                              d.groupCode};
        // With nothing typed, neither the hash nor the date of the last password change is
        // touched.
        if (!d.password.isEmpty()) {
            sets += QStringLiteral(", PASSWRD1 = ?, USER_LASTPASS_CHNGDATE = {TODAY}");
            binds.append(hashPassword(d.password.toUpper()));
        }
        const QString col = unlockColumnOf(d.exchange, false);
        if (!col.isEmpty()) {
            sets += QStringLiteral(", ") + col + QStringLiteral(" = ?");
            binds.append(numberOrZero(d.lockUnlockDays));
        }
        // The id belongs to the WHERE mark, so it is bound after every optional SET value.
        binds.append(id);
        db.exec(QStringLiteral("UPDATE {USERFILE} SET ") + sets + QStringLiteral(" WHERE upper(USERID) = ?"), binds);
        schema::writeActivityLog(db, QStringLiteral("USER_CHANGED"),
                                 QStringLiteral("User %1 changed%2").arg(id, d.password.isEmpty() ? QString() : QStringLiteral(", and the password")));
        outcome = SaveUserOutcome::Updated;
    }
    tx.commit();
    return outcome;
}

QString machineMark(db::Database &db, const QString &loginName)
{
    return db.scalar(QStringLiteral("SELECT MACHINEIP FROM {USERFILE} WHERE UPPER(USERID) = ?"), {loginName.toUpper()}).toString();
}

void clearMachineMark(db::Database &db, const QString &loginName)
{
    schema::requireRightsKeeper(db);
    db::Transaction tx(db);
    // The NOT NULL condition makes the row count zero when there was no mark, so the log tells
    // only of marks really cleared.
    if (db.exec(QStringLiteral("UPDATE {USERFILE} SET MACHINEIP = NULL WHERE UPPER(USERID) = ? AND MACHINEIP IS NOT NULL"), {loginName.toUpper()}) > 0)
        schema::writeActivityLog(db, QStringLiteral("USER_CHANGED"), QStringLiteral("Machine mark of %1 cleared").arg(loginName.toUpper()));
    tx.commit();
}

namespace {

// The owner's calls that read and lift refusals, where this session may use them.
std::optional<schema::SignInCalls> refusalCalls(db::Database &db)
{
    schema::SignInCalls calls = schema::signInCalls(db);
    // The test for an empty refusal text comes first, so the keeper query runs only where the
    // calls exist. That query returns a row when this session may use them.
    if (calls.refusal.isEmpty() || !db.exists(calls.keeper.sql, calls.keeper.binds))
        return std::nullopt;
    return calls;
}

} // namespace

// An empty list means either no refusal or no leave to see one; the caller cannot tell the two
// apart.
QList<SignInRefusal> signInRefusals(db::Database &db, const QString &loginName)
{
    const auto calls = refusalCalls(db);
    if (!calls)
        return {};
    QList<SignInRefusal> out;
    auto q = db.query(calls->refusal, {loginName.trimmed().toUpper()});
    while (q.next())
        out.append({q.text(0), q.value(1).toDateTime(), q.integer(2)});
    return out;
}

bool allowSignIn(db::Database &db, const QString &loginName)
{
    schema::requireRightsKeeper(db);
    const auto calls = refusalCalls(db);
    if (!calls)
        return false;
    const QString id = loginName.trimmed().toUpper();
    // Only a Busy error is turned into a message, which names who holds the record by asking
    // triedBy; other database errors go on to the caller unchanged.
    try {
        return db.scalar(calls->allow, {id}).toBool();
    } catch (const db::DbError &e) {
        if (e.kind() != db::DbError::Kind::Busy)
            throw;
        throw Refusal(anotherSessionText(id, db.scalar(calls->triedBy, {id}).toString()), QString(), QStringLiteral("Message"));
    }
}

void deleteUser(db::Database &db, const QString &loginName)
{
    schema::requireRightsKeeper(db);
    const QString id = loginName.toUpper();
    db::Transaction tx(db);
    if (db.exec(QStringLiteral("DELETE FROM {USERFILE} WHERE upper(USERID) = ?"), {id}) > 0)
        schema::writeActivityLog(db, QStringLiteral("USER_DELETED"), QStringLiteral("User %1 removed with every right he held").arg(id));
    // These tables are cleared even when the user row was already gone, so leftover rights go too.
    // A table that is absent or has no USERID column is passed over, since a DELETE on it would
    // fail and stop the whole removal.
    for (const char *table : {"CUMNUFILE", "MNUFILE", "FOMNUFILE", "CLNTSEC", "VOUUSERFILE", "OPBALUSERFILE"}) {
        const QString t = QString::fromLatin1(table);
        if (db::TableExists(db, t) && db::ColumnExists(db, t, QStringLiteral("USERID")))
            db.exec(QStringLiteral("DELETE FROM {") + t + QStringLiteral("} WHERE upper(USERID) = ?"), {id});
    }
    tx.commit();
}

// An exchange without a row in CUPARA also gives an invalid date.
QDate exchangeLockDate(db::Database &db, const QString &exchange)
{
    auto q = db.query(QStringLiteral("SELECT DATABLOCKDATE FROM {CUPARA} WHERE EXCHANGE = ?"), {exchange});
    return q.next() ? q.date(0) : QDate();
}

// The dialect supplies the mark for the date, which comes first in the binds. Only an existing row
// is changed; none is inserted.
void setExchangeLockDate(db::Database &db, const QString &exchange, const QDate &date)
{
    db.exec(QStringLiteral("UPDATE {CUPARA} SET DATABLOCKDATE = ") + db.dialect().dateParam()
                + QStringLiteral(" WHERE EXCHANGE = ?"),
            {date, exchange});
}

// A lock date of 31 March with "5" gives 26 March; a text without a leading number takes off
// nothing.
QDate userLockDate(const QDate &lockDate, const QString &unlockDaysText)
{
    if (!lockDate.isValid())
        return QDate();
    return lockDate.addDays(-leadingNumber(unlockDaysText).value_or(0));
}

// The tests run before the transaction opens: differing entries and a blank password come back as
// outcomes, while a broken password rule is thrown as a Refusal.
PasswordChangeOutcome changeOwnPassword(db::Database &db, const QString &loginUser, const QString &newPassword,
                                        const QString &confirmPassword)
{
    if (newPassword != confirmPassword)
        return PasswordChangeOutcome::Mismatch;
    if (newPassword.trimmed().isEmpty())
        return PasswordChangeOutcome::Empty;
    if (const auto refused = passwordRuleMessage(newPassword))
        throw Refusal(*refused, QStringLiteral("NewPass"));
    // A role signed in as another user (or as none) changes no row.
    db::Transaction tx(db);
    // A row count of zero means the update reached no user, so it is thrown before the log line
    // and the commit, and no change is reported as done.
    if (db.exec(QStringLiteral("UPDATE {USERFILE} SET PASSWRD1 = ?, USER_LASTPASS_CHNGDATE = {TODAY} WHERE upper(USERID) = ?"),
                {hashPassword(newPassword.toUpper()), loginUser.toUpper()})
        == 0)
        throw Refusal(QStringLiteral("The password of %1 was not changed: this session is not logged in as %1.").arg(loginUser.toUpper()),
                      QString(), QStringLiteral("Message"));
    schema::writeActivityLog(db, QStringLiteral("PASSWORD_CHANGED"), QStringLiteral("Password of %1 changed by the user").arg(loginUser.toUpper()));
    tx.commit();
    return PasswordChangeOutcome::Changed;
}

} // namespace kovra::app
