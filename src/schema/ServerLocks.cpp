#include "schema/ServerAccess.h"

#include "db/DataSource.h"
#include "db/Dialect.h"

// What the owner's routines lock for the groups' roles, which may lock
// nothing of the owner's themselves. Each takes its lock in the caller's own
// transaction, and a call outside one lets it go as it returns: a session
// holds none while no transaction of its is open, and none past its
// transaction. The masters' holds are rows of a table of the owner's, the
// upgrade's hold the schema's own lock (Dialect::holdName, lockSchema); a
// table is measured for the planner only where the caller may lock it in
// that mode itself.
namespace kovra::schema::server {

namespace {

// The tables no role but the owner's is measured or held through
// kovra_analyze, whatever its rights: the rights (which the administrators
// change), the trail, the add-only logs, what the owner's runs trust and the
// owner's own.
QStringList unmeasured(const Plan &p)
{
    QStringList out = p.rightsTables + p.trailTables + p.appendOnlyTables + p.ownerWrittenTables;
    out << p.triesTable << p.refusalsTable << p.refusalsAsideTable << p.holdsTable << p.signedInTable;
    out.removeAll(QString());
    QStringList quotedNames;
    for (const QString &n : std::as_const(out))
        quotedNames << quoted(n.toUpper());
    return quotedNames;
}

} // namespace

QStringList lockRoutines(const db::Dialect &d, const Plan &p)
{
    const QString all = groupList(p);
    const QString holds = qualified(p, p.holdsTable);
    QStringList out{QStringLiteral("REVOKE ALL ON %1 FROM %2").arg(holds, all),
                    QStringLiteral("DO $kovra$ BEGIN IF pg_get_function_result(to_regprocedure('%1.kovra_hold_master(bigint)')) NOT LIKE '%kovra_last_user%' "
                                   "THEN DROP FUNCTION %1.kovra_hold_master(bigint); END IF; END $kovra$")
                        .arg(p.schema)};
    // The key's own row, made where there is none (the table's trigger keeps
    // it bounded as the caller commits), taken once the key's last holder's
    // transaction has ended and kept to the end of the caller's: who held
    // that key last and when, and the caller kept as its holder, by the user
    // the server signed the session in as (its role when none). Another
    // key's hold is another row: it waits for none.
    out += routine(p, {QStringLiteral("kovra_hold_master(bigint)"), QStringLiteral("kovra_hold_master(kovra_key bigint)"),
                       QStringLiteral("TABLE (kovra_last_user text, kovra_last_at timestamp)"), QStringLiteral("plpgsql"), QStringLiteral("VOLATILE"),
                       QStringLiteral("DECLARE kovra_last record; BEGIN "
                                      "INSERT INTO %1 (HOLD_KEY, LAST_KEY) VALUES (kovra_key, kovra_key) "
                                      "ON CONFLICT (HOLD_KEY) DO UPDATE SET LAST_KEY = EXCLUDED.LAST_KEY RETURNING LAST_USER, LAST_AT INTO kovra_last; "
                                      "UPDATE %1 SET LAST_USER = left(COALESCE(%2.kovra_signed_in(), 'role ' || session_user), 70), "
                                      "LAST_AT = LOCALTIMESTAMP(0) WHERE HOLD_KEY = kovra_key; "
                                      "kovra_last_user := kovra_last.LAST_USER; kovra_last_at := kovra_last.LAST_AT; "
                                      "RETURN NEXT; END")
                           .arg(holds, p.schema),
                       all});
    out += routine(p, {QStringLiteral("kovra_hold_upgrade()"), QStringLiteral("kovra_hold_upgrade()"), QStringLiteral("void"),
                       QStringLiteral("plpgsql"), QStringLiteral("VOLATILE"),
                       QStringLiteral("BEGIN %1; END").arg(d.upgradeHoldStatement(p.schema)), all});
    // ANALYZE holds its table until the caller's transaction ends: only a
    // table of the company (no view or sequence) that the caller may hold
    // so itself (LOCK TABLE in that mode, which UPDATE, DELETE or TRUNCATE
    // lets it: the program's runs measure what they write), and never the
    // rights, the trail, the add-only logs or the owner's tables, whatever
    // the caller may do with them. Nothing is locked before that is known.
    out += routine(p, {QStringLiteral("kovra_analyze(text)"), QStringLiteral("kovra_analyze(t text)"), QStringLiteral("void"),
                       QStringLiteral("plpgsql"), QStringLiteral("VOLATILE"),
                       QStringLiteral("DECLARE kovra_table regclass := to_regclass(format('%I.%I', '%1', lower(t))); BEGIN "
                                      "IF kovra_table IS NULL OR NOT EXISTS (SELECT 1 FROM pg_class c WHERE c.oid = kovra_table AND c.relkind = 'r' "
                                      "AND c.relnamespace = to_regnamespace('%1') AND upper(c.relname) <> ALL (ARRAY[%2])) "
                                      "OR NOT has_table_privilege(session_user, kovra_table, 'UPDATE, DELETE, TRUNCATE') THEN "
                                      "RAISE EXCEPTION 'the table % of the company is measured only where your role may lock it itself', upper(t) "
                                      "USING ERRCODE = 'insufficient_privilege'; END IF; "
                                      "EXECUTE format('ANALYZE %s', kovra_table); END")
                           .arg(p.schema, unmeasured(p).join(QStringLiteral(", "))),
                       all});
    return out;
}

} // namespace kovra::schema::server
