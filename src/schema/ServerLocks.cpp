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
    // The masters' holds are a fixed set of rows, made here by the owner
    // (those an earlier release made for each key held go): the routine
    // only takes one of them, and adds none.
    QStringList out{QStringLiteral("REVOKE ALL ON %1 FROM %2").arg(holds, all),
                    QStringLiteral("DELETE FROM %1 WHERE HOLD_KEY < 0 OR HOLD_KEY >= %2").arg(holds).arg(db::kMasterHoldRows),
                    QStringLiteral("INSERT INTO %1 (HOLD_KEY) SELECT generate_series(0, %2) ON CONFLICT (HOLD_KEY) DO NOTHING")
                        .arg(holds)
                        .arg(db::kMasterHoldRows - 1),
                    QStringLiteral("DO $kovra$ BEGIN IF pg_get_function_result(to_regprocedure('%1.kovra_hold_master(bigint)')) NOT LIKE '%kovra_last_user%' "
                                   "THEN DROP FUNCTION %1.kovra_hold_master(bigint); END IF; END $kovra$")
                        .arg(p.schema)};
    // The row the key falls on, taken once its holder's transaction has
    // ended and kept to the end of the caller's: who held it last and when,
    // where it was the same key, and the caller kept as its holder, by the
    // user the server signed the session in as (its role when none).
    out += routine(p, {QStringLiteral("kovra_hold_master(bigint)"), QStringLiteral("kovra_hold_master(kovra_key bigint)"),
                       QStringLiteral("TABLE (kovra_last_user text, kovra_last_at timestamp)"), QStringLiteral("plpgsql"), QStringLiteral("VOLATILE"),
                       QStringLiteral("DECLARE kovra_row bigint := kovra_key & %2; kovra_last record; BEGIN "
                                      "SELECT LAST_KEY, LAST_USER, LAST_AT INTO kovra_last FROM %1 WHERE HOLD_KEY = kovra_row FOR UPDATE; "
                                      "IF NOT FOUND THEN RAISE EXCEPTION 'the masters'' holds of the company are not made: its owner upgrades it'; END IF; "
                                      "UPDATE %1 SET LAST_KEY = kovra_key, LAST_USER = left(COALESCE(%3.kovra_signed_in(), 'role ' || session_user), 70), "
                                      "LAST_AT = LOCALTIMESTAMP(0) WHERE HOLD_KEY = kovra_row; "
                                      "IF kovra_last.LAST_KEY = kovra_key THEN kovra_last_user := kovra_last.LAST_USER; kovra_last_at := kovra_last.LAST_AT; END IF; "
                                      "RETURN NEXT; END")
                           .arg(holds)
                           .arg(db::kMasterHoldRows - 1)
                           .arg(p.schema),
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
