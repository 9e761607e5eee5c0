#pragma once

#include "db/TableDecl.h"

#include <QString>
#include <QStringList>

namespace kovra::db {
class Database;
}

namespace kovra::schema {

// A table of the audit trail whose rows a session of the company's groups
// writes through a routine of the owner's (server::trailCall): the row takes
// the user the session signed in as ("SQL" when none), the server's own
// clock, the session's database role and the client's address as the server
// knows them, none of which the caller chooses, a number of `serial` when
// `serialColumn` is set, and the routine's arguments, one text per column of
// `columns` in order.
struct TrailWriter {
    QString table;
    QString serialColumn, serial;
    QString userColumn, timeColumn;
    QString roleColumn, addressColumn;
    QStringList columns;
};

// The audit log of the client tables: MASTER_LOG with MASTER_LOG_DETAIL, the
// activity log USER_ACTIVITY_LOG, their one id series LOGSERIAL, and the
// audit triggers of CUPARTYMST and CUPARTYMST_FIXES (once per statement on
// PostgreSQL, per row on SQLite), written from the columns that `declared`
// gives those tables (so a column added later is audited once the upgrade
// has added it); and the role and address columns (trailStampColumns) of
// the client and voucher change logs, with the trigger that stamps them.
db::Catalogue auditCatalogue(const db::Catalogue &declared);

// The trigger of one audited table for one event ("INSERT", "UPDATE" or
// "DELETE"), built from the table's declared columns; keyColumn is the
// client code it records.
db::TriggerDecl auditTrigger(const db::TableDecl &table, const QString &keyColumn, const QString &event);

// While one lives, the changes this connection makes to the audited tables
// are not logged: the updation's own (the older rows it brings to their
// current form, the GST heads it adds). Other connections are logged as
// ever. The value the session had before comes back when it ends.
class UnloggedChanges {
public:
    explicit UnloggedChanges(db::Database &db);
    ~UnloggedChanges();
    UnloggedChanges(const UnloggedChanges &) = delete;
    UnloggedChanges &operator=(const UnloggedChanges &) = delete;

private:
    db::Database &m_db;
    QString m_before;
};

// The session value (Database::setSessionValue) of the machine the program
// says it runs on, as the trail records it.
QString machineSessionValue();

// The columns a change log the program writes itself (stampedLogs) has
// for the session's database role and the client's address, as an INSERT
// lists them ("DB_ROLE, CLIENT_ADDR"), and the values an INSERT gives them:
// those the server knows (none on a company file). On a server its trigger
// (<log>_STAMPS) sets them on every row added, whatever the INSERT gives.
QString trailStampColumns();
QString trailStampValues();

// The change logs a session writes itself that carry those stamps: the
// client logs CUPARTYMST_LOG and CUPARTYMST_FIXES_LOG, the voucher log
// VOUFILE_LOG.
const QStringList &stampedLogs();

// Who is working on this connection, as the audit triggers and the activity
// log record it; a connection that never sets it (another tool, or before
// the login) is logged with the user "SQL".
void setAuditIdentity(db::Database &db, const QString &user, const QString &machine, const QString &program);

// The two tables of the trail the program writes rows of itself: the
// activity log (USER_ACTIVITY_LOG, numbered from LOGSERIAL; its values: the
// machine, the program, the topic and the description) and the log of
// logins and logouts (SESSION_INFO; the action, the machine's address, the
// program's tag and the machine's name).
const TrailWriter &activityLogWriter();
const TrailWriter &sessionLogWriter();

// One row of such a table, inside the caller's transaction (it commits
// nothing of its own), each text cut to its column, with the session's
// database role and the client's address: by `user` at the one clock's time
// where the session writes the table itself, else through the owner's
// routine (server::trailCall), which records the user the session signed in
// as and the server's time instead.
void writeTrailRow(db::Database &db, const TrailWriter &w, const QString &user, const QStringList &values);

// One USER_ACTIVITY_LOG row under this connection's identity (see
// writeTrailRow).
void writeActivityLog(db::Database &db, const QString &topic, const QString &description);

} // namespace kovra::schema
