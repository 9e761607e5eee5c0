#pragma once

#include <QString>
#include <QStringList>

namespace kovra::db {
class Database;
}

namespace kovra::schema {

// A company's groups of database roles on a server, named after its schema
// (demo_operators, demo_admins for the schema DEMO): the operators' group
// uses the company's rows; the administrators' group besides keeps its users
// and rights.
QString operatorGroup(db::Database &db);
QString adminGroup(db::Database &db);

// The tables that say who may do what: the users, their menu rights (and the
// older rights table), their client-field rights and their account groups.
const QStringList &rightsTables();
// The audit trail: the masters' change log with its details, the users'
// activity log and the log of logins and logouts.
const QStringList &auditTrailTables();
// The other logs the program only adds rows to: on a server the groups add
// rows and never change or remove one, as on the trail.
const QStringList &appendOnlyLogs();

// Gives the groups the server has their part of the company (what a role
// of each may do: schema/ServerAccess.h), as the schema's owner, from the start (what an earlier
// release gave goes): the owner's command runs it every time, and the upgrade
// whenever it makes something, so that what it adds is given too. Returns the
// statements run: none for a session that does not own the schema, nor where
// the server has neither group.
QStringList grantGroups(db::Database &db);

// What the session may do with the company's users and rights.
struct CompanyAccess {
    bool owner = true;       // its role owns the company (always on a company file)
    bool keepsRights = true; // the owner, or a member of the administrators' group
    QString role;            // the session's database role; empty for the owner
    QString ownerRole;       // the role that owns the company; empty for the owner
    QString admins;          // the administrators' group
};
CompanyAccess companyAccess(db::Database &db);

// A change of the users or their rights from a session that does not keep
// them is refused (kovra::Refusal) before anything is written, naming the
// group whose members do.
void requireRightsKeeper(db::Database &db);

} // namespace kovra::schema
