#include "schema/ServerAccess.h"

#include "db/DataSource.h"
#include "db/Dialect.h"

// What each group's roles may do with the company's tables, sequences and
// database, given again from the start each time, so that what an earlier
// release gave goes.
namespace kovra::schema::server {

namespace {

QString tableList(const Plan &p, const QStringList &names)
{
    QStringList q;
    for (const QString &n : names)
        q << qualified(p, n);
    return q.join(QStringLiteral(", "));
}

} // namespace

// The schema only to be reached (no CREATE), so no table, index or trigger
// can be made, changed or dropped, and the database only to be connected to
// and to hold the session's own work tables, by the groups alone. The
// sequences are drawn from, never set back. The rights are the
// administrators' to change; the trail, the upgrade's record and the count of
// wrong passwords the owner's; the logs the program only adds to take rows
// and keep them. The users' stored passwords are read by the owner's
// routines alone (ServerSignIn.cpp). What the owner's routines lock for the
// groups, ANALYZE among them, is in ServerLocks.cpp.
QStringList tableGrants(const db::Dialect &, const Plan &p)
{
    const QString s = p.schema, all = groupList(p);
    db::requireIdentifier(s);
    QStringList out{QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2").arg(s, all),
                    QStringLiteral("REVOKE ALL ON ALL TABLES IN SCHEMA %1 FROM %2").arg(s, all),
                    QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA %1 TO %2").arg(s, all),
                    QStringLiteral("REVOKE ALL ON ALL SEQUENCES IN SCHEMA %1 FROM %2").arg(s, all),
                    QStringLiteral("GRANT USAGE, SELECT ON ALL SEQUENCES IN SCHEMA %1 TO %2").arg(s, all),
                    // No routine of the owner's is run by another role but
                    // those its group is given (routine, in ServerAccess.cpp):
                    // a trigger's function the server alone runs, as its trigger.
                    QStringLiteral("REVOKE ALL ON ALL ROUTINES IN SCHEMA %1 FROM PUBLIC, %2").arg(s, all)};
    if (!p.operators.isEmpty() && !p.rightsTables.isEmpty())
        out << QStringLiteral("REVOKE INSERT, UPDATE, DELETE ON %1 FROM %2").arg(tableList(p, p.rightsTables), p.operators);
    if (!p.trailTables.isEmpty())
        out << QStringLiteral("REVOKE INSERT, UPDATE, DELETE ON %1 FROM %2").arg(tableList(p, p.trailTables), all);
    if (!p.appendOnlyTables.isEmpty())
        out << QStringLiteral("REVOKE UPDATE, DELETE ON %1 FROM %2").arg(tableList(p, p.appendOnlyTables), all);
    if (!p.ownerWrittenTables.isEmpty())
        out << QStringLiteral("REVOKE INSERT, UPDATE, DELETE ON %1 FROM %2").arg(tableList(p, p.ownerWrittenTables), all);
    out << QStringLiteral("REVOKE ALL ON %1 FROM %2").arg(tableList(p, {p.triesTable, p.refusalsTable, p.refusalsAsideTable}), all);
    if (!p.signedInTable.isEmpty())
        out << QStringLiteral("REVOKE ALL ON %1 FROM %2").arg(qualified(p, p.signedInTable), all)
            << QStringLiteral("GRANT SELECT ON %1 TO %2").arg(qualified(p, p.signedInTable), all);
    // The users' table: every column but the secrets read, an operator's
    // own columns changed (row security below says whose), the rest kept by
    // the administrators.
    QStringList readable = p.userColumns;
    for (const QString &c : p.secretColumns)
        readable.removeAll(c);
    const QString users = qualified(p, p.users);
    out << QStringLiteral("REVOKE ALL ON %1 FROM %2").arg(users, all)
        << QStringLiteral("REVOKE ALL (%1) ON %2 FROM %3").arg(nameList(p.userColumns), users, all)
        << QStringLiteral("GRANT SELECT (%1) ON %2 TO %3").arg(nameList(readable), users, all);
    if (!p.operators.isEmpty())
        out << QStringLiteral("GRANT UPDATE (%1) ON %2 TO %3").arg(nameList(p.ownColumns), users, p.operators);
    if (!p.admins.isEmpty())
        out << QStringLiteral("GRANT INSERT, UPDATE, DELETE ON %1 TO %2").arg(users, p.admins);
    // Nobody else reaches the database at all (the owner of the database
    // keeps what it has).
    out << QStringLiteral("DO $kovra$ BEGIN "
                          "EXECUTE format('REVOKE CONNECT, TEMPORARY ON DATABASE %I FROM PUBLIC', current_database()); "
                          "EXECUTE format('GRANT CONNECT, TEMPORARY ON DATABASE %I TO %s', current_database(), %1); END $kovra$")
               .arg(quoted(all));
    return out;
}

// The users' rows: the older column of passwords in clear keeps none,
// whoever writes it (the owner's conversion only empties it); a password a
// role of the groups stores is the program's form with the company's
// rounds, and a stored one is never taken away (a user made without one, a
// row deleted and inserted again too, cannot sign in until given one); the
// day it changed is the server's; an operator's role changes only the row
// of the user its session signed in as, an administrator's any, and every
// role reads them all (the owner is bound by neither). Made after the
// sign-in's routines, which say whom the session signed in as.
QStringList userRowRules(const db::Dialect &d, const Plan &p)
{
    const QString s = p.schema, all = groupList(p), users = qualified(p, p.users);
    for (const QString &n : {p.userKey, p.password, p.passwordChanged, p.clearPassword})
        db::requireIdentifier(n);
    QStringList out;
    out << QStringLiteral("CREATE OR REPLACE FUNCTION %1.kovra_password_form() RETURNS trigger LANGUAGE plpgsql "
                          "SET search_path = pg_catalog, pg_temp SET TimeZone FROM CURRENT AS $kovra$ BEGIN %7"
                          "IF NEW.%6 IS NOT NULL THEN RAISE EXCEPTION "
                          "'%6 keeps no password: a password is stored only in %3, in the program''s own form' USING ERRCODE = 'check_violation'; END IF; "
                          "IF %2 THEN RETURN NEW; END IF; "
                          "IF (TG_OP = 'INSERT' AND NEW.%3 !~ %4) "
                          "OR (TG_OP = 'UPDATE' AND NEW.%3 IS DISTINCT FROM OLD.%3 AND (NEW.%3 IS NULL OR NEW.%3 !~ %4)) THEN RAISE EXCEPTION "
                          "'a password is stored only in the program''s own form, with the company''s rounds' USING ERRCODE = 'check_violation'; END IF; "
                          "IF TG_OP = 'INSERT' THEN NEW.%5 := NULL; "
                          "ELSIF NEW.%3 IS DISTINCT FROM OLD.%3 THEN NEW.%5 := CURRENT_DATE; "
                          "ELSE NEW.%5 := OLD.%5; END IF; "
                          "RETURN NEW; END $kovra$")
               .arg(s, d.ownersSession(s), p.password, quoted(p.hashPattern), p.passwordChanged, p.clearPassword,
                    d.ownTriggerOnly(users, db::TriggerDecl::Timing::Before, {QStringLiteral("INSERT"), QStringLiteral("UPDATE")}, true))
        << QStringLiteral("REVOKE ALL ON FUNCTION %1.kovra_password_form() FROM PUBLIC").arg(s)
        << QStringLiteral("CREATE OR REPLACE TRIGGER kovra_password_form BEFORE INSERT OR UPDATE ON %1 FOR EACH ROW "
                          "EXECUTE FUNCTION %2.kovra_password_form()")
               .arg(users, s);
    const QString own = QStringLiteral("upper(%1) = %2.kovra_signed_in()").arg(p.userKey, s);
    out << QStringLiteral("ALTER TABLE %1 ENABLE ROW LEVEL SECURITY").arg(users);
    for (const char *n : {"kovra_read", "kovra_own", "kovra_keep"})
        out << QStringLiteral("DROP POLICY IF EXISTS %1 ON %2").arg(QLatin1String(n), users);
    out << QStringLiteral("CREATE POLICY kovra_read ON %1 FOR SELECT TO %2 USING (true)").arg(users, all);
    if (!p.operators.isEmpty())
        out << QStringLiteral("CREATE POLICY kovra_own ON %1 FOR UPDATE TO %2 USING (%3) WITH CHECK (%3)").arg(users, p.operators, own);
    if (!p.admins.isEmpty())
        out << QStringLiteral("CREATE POLICY kovra_keep ON %1 FOR ALL TO %2 USING (true) WITH CHECK (true)").arg(users, p.admins);
    return out;
}

} // namespace kovra::schema::server
