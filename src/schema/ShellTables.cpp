#include "schema/ShellTables.h"

#include "db/Database.h"
#include "db/Dialect.h"

namespace kovra::schema {

using db::Column;
using db::TableDecl;

// A named namespace: the folder is built as one unity source.
namespace shelltables {

Column txt(const char *name, int length = 0, const char *def = nullptr)
{
    return Column::text(QString::fromLatin1(name), length, false, def ? QString::fromLatin1(def) : QString());
}
Column num(const char *name, int precision = 18, int scale = 4, const char *def = nullptr)
{
    return Column::numeric(QString::fromLatin1(name), precision, scale, def ? QString::fromLatin1(def) : QString());
}
Column dt(const char *name) { return Column::date(QString::fromLatin1(name)); }
Column whole(const char *name) { return Column::integer(QString::fromLatin1(name)); }

TableDecl userfile()
{
    TableDecl t;
    t.name = QStringLiteral("USERFILE");
    t.columns = {
        Column::text(QStringLiteral("USERID"), 20, true), txt("USERNAME", 100),
        // PASSWRD: schemas older than PASSWRD1; read once by the conversion at login.
        txt("PASSWRD", 200),
        // PASSWRD1: a salted PBKDF2 hash (see app/PasswordHash.h).
        txt("PASSWRD1", 200),
        txt("RECORDID", 2), txt("RECORDID1", 2), txt("GRPCODE", 50), txt("MULTILOGIN", 1), txt("MACHINEIP", 100),
        txt("USER_DEF_IP", 15), whole("UNLOCKVOU"), whole("MCXUNLOCKDAYS"), whole("NCDEXUNLOCKDAYS"),
        num("USEUNLOCKDAYS", 3, 0), num("BSEUNLOCKDAYS", 3, 0), txt("USER_LOCK_FLAG", 1), dt("USER_LOCK_DATE"),
        txt("USER_LOCK_TIME", 10), dt("USER_CREATE_DATE"), dt("USER_LASTPASS_CHNGDATE"), dt("USER_LASTLOGIN_DATE"),
    };
    t.primaryKey = {QStringLiteral("USERID")};
    return t;
}

TableDecl cumnufile()
{
    TableDecl t;
    t.name = QStringLiteral("CUMNUFILE");
    t.columns = {txt("MNUID", 10), txt("MNUNAME", 50), txt("USERID", 20), txt("SECTYPE", 5), txt("MNUTYPE", 1)};
    // a user has one row per caption: the rights synchronisation relies on it
    t.indexes = {{QStringLiteral("CUMNUFILE_USER_MENU"), {QStringLiteral("USERID"), QStringLiteral("MNUNAME")}, true}};
    return t;
}

TableDecl mnufile()
{
    TableDecl t;
    t.name = QStringLiteral("MNUFILE");
    t.columns = {txt("MNUID", 10), txt("MNUNAME", 50), txt("USERID", 20), txt("SECTYPE", 3)};
    return t;
}

TableDecl sessionInfo()
{
    TableDecl t;
    t.name = QStringLiteral("SESSION_INFO");
    t.columns = {txt("USERID", 10), txt("ACTION", 10), Column::timestamp(QStringLiteral("ACTION_TIME")),
                 txt("MACHINEIP", 35), txt("SOFTWARE", 10), txt("MACHINENAME", 35)};
    return t;
}

// The tries of each user's password from each database role, as the
// owner's sign-in functions on a server keep them (schema::grantGroups):
// the wrong passwords in a row, until when the user's sign-in from that role
// is refused, when they were last counted, and when that role last let the
// user sign in again (a lift, which begins every role's count again). A try
// holds its row until its transaction ends, so a session keeps no other
// role's try waiting. The owner's alone: no group of the company reads or
// writes it.
TableDecl signInTries()
{
    TableDecl t;
    t.name = QStringLiteral("SIGNIN_TRIES");
    t.columns = {Column::text(QStringLiteral("USERID"), 20, true), Column::text(QStringLiteral("DB_ROLE"), 63, true), whole("MISSES"),
                 Column::timestamp(QStringLiteral("REFUSED_UNTIL")), Column::timestamp(QStringLiteral("COUNTED_AT")),
                 Column::timestamp(QStringLiteral("ALLOWED_AT"))};
    t.primaryKey = {QStringLiteral("USERID"), QStringLiteral("DB_ROLE")};
    return t;
}

// A row of the activity log that counts refused tries of a user (TRIED: the
// user, or the administrators the try was of) from a database role: its
// latest text, when it was written, how many refusals it stands for, and of
// those how many were refused after wrong passwords and how many while
// another session of the role was trying (a refusal within a minute of the
// row counts there instead of writing a row of its own).
QList<Column> refusalRowColumns()
{
    return {Column::text(QStringLiteral("TRIED"), 200, true),
            Column::text(QStringLiteral("DB_ROLE"), 63, true),
            whole("LOG_ID"),
            txt("REFUSAL", 400),
            Column::timestamp(QStringLiteral("REFUSED_SINCE")),
            whole("REFUSALS"),
            Column::integer(QStringLiteral("AFTER_MISSES"), false, QStringLiteral("0")),
            Column::integer(QStringLiteral("WHILE_TRYING"), false, QStringLiteral("0"))};
}

// The row each user and role count their refusals on, as the owner's
// sign-in functions keep it. The owner's alone.
TableDecl signInRefusals()
{
    TableDecl t;
    t.name = QStringLiteral("SIGNIN_REFUSALS");
    t.columns = refusalRowColumns();
    t.primaryKey = {QStringLiteral("TRIED"), QStringLiteral("DB_ROLE")};
    return t;
}

// The masters' holds: a row of each key held (64 bits of its name's hash,
// in HOLD_KEY and LAST_KEY alike), locked by a save's transaction to its end
// (Dialect::holdName), with the user and time of the key's last save, so
// that a save refused for what that one saved names it. A save of one key
// waits for no other's. The owner's alone on a server: no group reads,
// writes or locks it but through the owner's routine, inside a transaction
// of its own.
TableDecl masterHolds()
{
    TableDecl t;
    t.name = QStringLiteral("MASTER_HOLDS");
    t.columns = {Column::integer(QStringLiteral("HOLD_KEY"), true), whole("LAST_KEY"), txt("LAST_USER", 70),
                 Column::timestamp(QStringLiteral("LAST_AT"))};
    t.primaryKey = {QStringLiteral("HOLD_KEY")};
    // the order in which the rows past the bound go (masterHoldsTrim)
    t.indexes = {db::Index{QStringLiteral("MASTER_HOLDS_AGE"), {QStringLiteral("LAST_AT"), QStringLiteral("HOLD_KEY")}}};
    return t;
}

// The rows of the keys held longest ago go once the table holds more than
// db::kMasterHoldRows, as the transaction that adds one commits: so it
// keeps no more, however many keys it was given, in time that grows with
// the keys that transaction added (the bound's last row read off the index
// of the rows' order), and a row that goes is held for that moment only,
// never while a save of another key goes on (a row another transaction
// holds stays). The owner's rights: the groups' transactions add rows
// through the owner's routine.
db::TriggerDecl masterHoldsTrim()
{
    db::TriggerDecl t;
    t.name = QStringLiteral("MASTER_HOLDS_TRIM");
    // (counted the table twice for each new key, and two commits at once
    // could remove more than the bound left, or fail: "LIMIT must not be
    // negative")
    t.retired = {QStringLiteral("MASTER_HOLDS_BOUND")};
    t.table = QStringLiteral("MASTER_HOLDS");
    t.timing = db::TriggerDecl::Timing::After;
    t.events = {QStringLiteral("INSERT")};
    t.atCommit = true;
    t.ownersRights = true;
    t.keepRows = db::kMasterHoldRows;
    t.keepBy = {QStringLiteral("LAST_AT"), QStringLiteral("HOLD_KEY")};
    return t;
}

// The program's users the owner's sign-in routine signed in, one row per
// server session (its process and the session's own table of the sign-in,
// which ends with it): what a waiting operator is told of the session that
// keeps it waiting. Written by the owner's routine alone (every session's
// row goes once its session has ended); the groups read it.
TableDecl signedIn()
{
    TableDecl t;
    t.name = QStringLiteral("SIGNED_IN");
    t.columns = {Column::integer(QStringLiteral("PROCESS"), true), Column::integer(QStringLiteral("SESSION_TABLE"), true),
                 Column::text(QStringLiteral("USERID"), 20, true), Column::timestamp(QStringLiteral("SIGNED_AT"))};
    t.primaryKey = {QStringLiteral("PROCESS"), QStringLiteral("SESSION_TABLE")};
    return t;
}

// The rows a refused try counts on while another session of its role holds
// that role's row (a transaction kept open on a refusal of its own): each
// its own row of the activity log, which the next refusal that takes the
// role's row adds to that row (or makes the role's row, when it is of a
// later minute), so that no count waits for the holder or goes with its
// rollback. The owner's alone.
TableDecl signInRefusalsAside()
{
    TableDecl t;
    t.name = QStringLiteral("SIGNIN_REFUSALS_ASIDE");
    t.copyOf = QStringLiteral("SIGNIN_REFUSALS");
    t.columns = refusalRowColumns();
    t.primaryKey = {QStringLiteral("TRIED"), QStringLiteral("DB_ROLE"), QStringLiteral("LOG_ID")};
    return t;
}

TableDecl statusTable(const char *name, const char *keyColumn, const char *keyType)
{
    TableDecl t;
    t.name = QString::fromLatin1(name);
    t.columns = {dt("CHNGDATE"), txt("CHNGTIME", 15), txt("USERID", 15), txt("MACHINEIP", 20), txt("REMARK", 25)};
    if (QByteArray(keyType) == "date")
        t.columns.append(dt(keyColumn));
    else
        t.columns.append(txt(keyColumn, 25));
    t.columns += {txt("STATUS", 10), txt("EXCHANGE", 10)};
    return t;
}

TableDecl clntsec()
{
    TableDecl t;
    t.name = QStringLiteral("CLNTSEC");
    t.columns = {txt("USERID", 10), txt("ITAXNO", 1), txt("BRANCHIND", 1), txt("SUBBRANCHIND", 1), txt("STATECODE", 1),
                 txt("NSETAX", 1), txt("STAMP", 1), txt("OPENBAL", 1), txt("MOBILE", 1), txt("EMAIL", 1), txt("PHNOS", 1)};
    return t;
}

TableDecl sbcstaxmst()
{
    TableDecl t;
    t.name = QStringLiteral("SBCSTAXMST");
    t.columns = {txt("EXCHANGE", 10), txt("SBCTAXTYPE", 10), dt("DATEFROM"), dt("DATETO"), num("SBCTAXPER", 14, 2)};
    return t;
}

TableDecl color()
{
    TableDecl t;
    t.name = QStringLiteral("COLOR");
    t.columns = {txt("CLR", 50), txt("FLAG", 1)};
    return t;
}

} // namespace shelltables

db::Catalogue shellCatalogue()
{
    using namespace shelltables;
    db::Catalogue c;
    c.add(userfile()).add(cumnufile()).add(mnufile()).add(sessionInfo()).add(signInTries()).add(signInRefusals()).add(signInRefusalsAside());
    c.add(masterHolds()).add(masterHoldsTrim()).add(signedIn());
    c.add(statusTable("CURRENT_STATUS", "TRADEDATE", "date"));
    c.add(statusTable("CUPARTYMST_STATUS", "CODE", "text"));
    c.add(clntsec()).add(sbcstaxmst()).add(color());
    // The schema version of the company, compared at company selection with the program's own.
    c.extend(QStringLiteral("CUPARA"), QStringLiteral("1.0"), {num("FOVERSION", 10, 0)});
    return c;
}

int keepMasterHoldsByKey(db::Database &db)
{
    // An earlier release's row was the hold of every key whose hash fell on
    // it (HOLD_KEY its number) and kept the last of them (LAST_KEY): it
    // becomes that key's own row, and one that kept none goes.
    if (!db.exists(QStringLiteral("SELECT 1 FROM {MASTER_HOLDS} WHERE LAST_KEY IS NULL OR HOLD_KEY <> LAST_KEY")))
        return 0;
    const int kept = db.exec(QStringLiteral("UPDATE {MASTER_HOLDS} SET HOLD_KEY = LAST_KEY WHERE HOLD_KEY <> LAST_KEY "
                                            "AND LAST_KEY NOT IN (SELECT HOLD_KEY FROM {MASTER_HOLDS})"));
    db.exec(QStringLiteral("DELETE FROM {MASTER_HOLDS} WHERE LAST_KEY IS NULL OR HOLD_KEY <> LAST_KEY"));
    return kept;
}

} // namespace kovra::schema
