/*
 * Builds PostgreSQL text and runs none of it: qualified and nameList check names before joining
 * them, and routine turns one Routine into statements to be run in the order listed.
 */
#include "schema/ServerAccess.h"

#include "db/DataSource.h"

namespace kovra::schema::server {

QString qualified(const Plan &p, const QString &name)
{
    db::requireIdentifier(p.schema);
    db::requireIdentifier(name);
    return p.schema + QLatin1Char('.') + name;
}

// Doubles each single quote, so O'Neil becomes 'O''Neil'.
QString quoted(QString text) { return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\''); }

QString nameList(const QStringList &names)
{
    for (const QString &n : names)
        db::requireIdentifier(n);
    return names.join(QStringLiteral(", "));
}

QString groupList(const Plan &p)
{
    // An empty group is left out, or the list would carry a stray comma; with neither group the
    // result is empty.
    QStringList groups;
    for (const QString &g : {p.operators, p.admins})
        if (!g.isEmpty())
            groups << g;
    return nameList(groups);
}

QString sessionTableIsOurs(const QString &table)
{
    // In a SECURITY DEFINER routine current_user is the owner, so a table the caller made fails
    // the relowner test.
    return QStringLiteral("EXISTS (SELECT 1 FROM pg_catalog.pg_class WHERE oid = to_regclass('%1') AND relkind = 'r' "
                          "AND relowner = (SELECT oid FROM pg_catalog.pg_roles WHERE rolname = current_user))")
        .arg(table);
}

QStringList routine(const Plan &p, const Routine &r)
{
    QStringList out;
    for (const QString &old : r.retired)
        out << QStringLiteral("DROP FUNCTION IF EXISTS %1.%2").arg(p.schema, old);
    // One arg call fills every marker in a single pass, so a %1 inside the body stays as written.
    // PostgreSQL lets PUBLIC execute a new function, hence the REVOKE.
    out << QStringLiteral("CREATE OR REPLACE FUNCTION %1.%2 RETURNS %3 LANGUAGE %4 %5 SECURITY DEFINER "
                          "SET search_path = pg_catalog, pg_temp SET TimeZone FROM CURRENT %6 AS $kovra$ %7 $kovra$")
               .arg(p.schema, r.call, r.returns, r.language, r.volatility, r.settings, r.body)
        << QStringLiteral("REVOKE ALL ON FUNCTION %1.%2 FROM PUBLIC").arg(p.schema, r.signature)
        << QStringLiteral("GRANT EXECUTE ON FUNCTION %1.%2 TO %3").arg(p.schema, r.signature, r.grantees);
    return out;
}

} // namespace kovra::schema::server
