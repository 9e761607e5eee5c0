#pragma once

#include "schema/AuditTables.h"

#include <QString>
#include <QStringList>

namespace kovra::db {
class Database;
class Dialect;
}

// What the roles of a company's groups may do on a server that keeps roles:
// the statements its owner runs (schema::grantGroups) to give the groups
// their part of the company and nothing more, in four rooms: the grants
// (ServerGrants.cpp), what the owner's routines lock for them
// (ServerLocks.cpp), the sign-in and its count of wrong passwords
// (ServerSignIn.cpp) and the trail's writers (ServerTrail.cpp). They are the
// server's own SQL: a company file keeps no roles, and grantGroups makes
// none of this where the dialect says so.
namespace kovra::schema::server {

// The company's groups and the names the policy is written from. Names are
// identifiers; a group the server lacks is left empty.
struct Plan {
    QString schema;
    QString operators;
    QString admins;
    // Read by both groups; changed by the administrators' group alone.
    QStringList rightsTables;
    // Read by both groups and written by the owner's triggers and routines
    // alone (activityLog, sessionLog): no group adds, changes or removes a row.
    QStringList trailTables;
    TrailWriter activityLog; // columns: machine, program, topic, description
    TrailWriter sessionLog;  // columns: action, address, program, machine name
    // The session value of the machine the program says it runs on.
    QString machineValue;
    // Logs the program only adds to: both groups read them and add rows,
    // none changes or removes one.
    QStringList appendOnlyTables;
    // Read by both groups and written by the owner's sessions alone: what
    // the owner's runs trust (the upgrade's record of the steps it made).
    QStringList ownerWrittenTables;
    // The owner's own: no group reads or writes them. The tries of each
    // user (by its user id in capitals, `userKey`) from each database role,
    // the refusal row each counts on, and the rows counted aside while
    // another session held that one (ShellTables.cpp declares their
    // columns); the owner's sign-in routines keep them.
    QString triesTable;
    QString refusalsTable;
    // The owner's too: the masters' holds (ShellTables.cpp), which the
    // groups lock only through the owner's routine (ServerLocks.cpp).
    QString holdsTable;
    // Written by the owner's sign-in routine alone and read by the groups:
    // the user each session signed in as, told to those it keeps waiting.
    QString signedInTable;
    QString refusalsAsideTable;
    // The users' table (one of the rights tables): no group reads
    // `secretColumns`; an operator changes `ownColumns` of the row of the
    // user the session signed in as, and nothing else of it.
    QString users;
    QString userKey;
    QStringList userColumns;
    QStringList secretColumns;
    QStringList ownColumns;
    // The older column of passwords in clear, which keeps none now.
    QString clearPassword;
    // The stored password column, the beginning of a stored form that
    // carries its settings before its last "$", the pattern (POSIX) of the
    // whole stored form the program writes with the company's rounds, the
    // date of a password's last change, and the condition of an
    // administrator's row. A role of the groups stores a password only in
    // that form; the date is then the server's.
    QString password;
    QString hashPrefix;
    QString hashPattern;
    QString passwordChanged;
    QString administratorRow;
};

// One routine of the owner's, run with the owner's rights, the system's
// names first (nothing a session makes stands in for them) and the time zone
// it was made in (the server's clock is not the caller's to move).
struct Routine {
    QString signature; // name(types), as a grant names it
    QString call;      // name(arguments), as it is made
    QString returns, language, volatility, body;
    QString grantees;
    // Signatures an earlier release gave it, dropped first: a call of the
    // name would otherwise find two.
    QStringList retired = {};
    // Settings of its own while it runs ("SET name = value ..."), given
    // back to the caller's when it returns.
    QString settings = {};
};
// The statements that make it and give it to its grantees alone.
QStringList routine(const Plan &p, const Routine &r);

// schema.name, the name checked.
QString qualified(const Plan &p, const QString &name);
// A text as an SQL literal.
QString quoted(QString text);
// Names joined by commas, each checked.
QString nameList(const QStringList &names);
// The groups there are, joined by commas.
QString groupList(const Plan &p);

// Whether a table the owner made for this session (a temporary one) is the
// one `to_regclass` finds under that name, not one the session made.
QString sessionTableIsOurs(const QString &table);

// The rooms, in the order they are run.
QStringList tableGrants(const db::Dialect &d, const Plan &p);
QStringList lockRoutines(const db::Dialect &d, const Plan &p);
QStringList signInRoutines(const db::Dialect &d, const Plan &p);
QStringList trailRoutines(const db::Dialect &d, const Plan &p);
QStringList userRowRules(const db::Dialect &d, const Plan &p);

// Inside an owner's routine: the statement that adds a row of the activity
// log with `topic` and `description` (SQL expressions) for the session, its
// user the one it signed in as ("SQL" when none), at the server's time,
// with the session's database role and client address. `into`, when given,
// is a variable that takes the row's LOG_ID.
QString activityRow(const db::Dialect &d, const Plan &p, const QString &topic, const QString &description,
                    const QString &into = QString());

// The call of the owner's routine that writes one row of a table of the
// trail, with one bound value per column of the writer's `columns`, for a
// session that may not write the table itself; empty where it may (the
// company's owner, a company file).
QString trailCall(db::Database &db, const TrailWriter &w);

} // namespace kovra::schema::server
