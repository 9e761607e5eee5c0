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

QStringList lockRoutines(const db::Dialect &d, const Plan &p)
{
    const QString all = groupList(p);
    QStringList out{QStringLiteral("REVOKE ALL ON %1 FROM %2").arg(qualified(p, p.holdsTable), all)};
    out += routine(p, {QStringLiteral("kovra_hold_master(bigint)"), QStringLiteral("kovra_hold_master(kovra_key bigint)"),
                       QStringLiteral("void"), QStringLiteral("plpgsql"), QStringLiteral("VOLATILE"),
                       QStringLiteral("BEGIN %1; END").arg(d.masterHoldStatement(p.schema, QStringLiteral("kovra_key"))), all});
    out += routine(p, {QStringLiteral("kovra_hold_upgrade()"), QStringLiteral("kovra_hold_upgrade()"), QStringLiteral("void"),
                       QStringLiteral("plpgsql"), QStringLiteral("VOLATILE"),
                       QStringLiteral("BEGIN %1; END").arg(d.upgradeHoldStatement(p.schema)), all});
    // ANALYZE holds its table until the caller's transaction ends: only a
    // table the caller may hold so itself (LOCK TABLE in any mode: the
    // program's runs measure what they write), none of the owner's, the
    // trail's or the rights'. Nothing is locked before that is known.
    out += routine(p, {QStringLiteral("kovra_analyze(text)"), QStringLiteral("kovra_analyze(t text)"), QStringLiteral("void"),
                       QStringLiteral("plpgsql"), QStringLiteral("VOLATILE"),
                       QStringLiteral("DECLARE kovra_table regclass := to_regclass(format('%I.%I', '%1', lower(t))); BEGIN "
                                      "IF kovra_table IS NULL OR NOT has_table_privilege(session_user, kovra_table, 'UPDATE, DELETE, TRUNCATE') THEN "
                                      "RAISE EXCEPTION 'the table % of the company is measured only where your role may lock it itself', upper(t) "
                                      "USING ERRCODE = 'insufficient_privilege'; END IF; "
                                      "EXECUTE format('ANALYZE %s', kovra_table); END")
                           .arg(p.schema),
                       all});
    return out;
}

} // namespace kovra::schema::server
