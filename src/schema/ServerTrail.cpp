#include "schema/ServerAccess.h"

#include "db/DataSource.h"
#include "db/Database.h"
#include "db/Dialect.h"

// The trail's own rows as the groups' sessions write them: through the
// owner's routines, which take the user the session signed in as ("SQL" when
// none), the server's clock, the session's database role and the client's
// address as the server knows them, whatever the session says; the caller
// gives only what the row is about. A row a role adds of its own (a topic and
// text it chooses) bears that role.
namespace kovra::schema::server {

namespace {

QString writerOf(const TrailWriter &w)
{
    db::requireIdentifier(w.table);
    return QStringLiteral("kovra_write_") + w.table.toLower();
}

// The row, `values` the SQL of its columns' values in order.
QString trailInsert(const db::Dialect &d, const Plan &p, const TrailWriter &w, const QStringList &values)
{
    QStringList targets, row;
    if (!w.serialColumn.isEmpty()) {
        targets << w.serialColumn;
        row << d.nextval(p.schema, w.serial);
    }
    targets << w.userColumn << w.timeColumn << w.roleColumn << w.addressColumn;
    row << QStringLiteral("COALESCE(%1.kovra_signed_in(), 'SQL')").arg(p.schema) << QStringLiteral("LOCALTIMESTAMP(0)")
        << d.sessionRoleExpr() << d.clientAddressExpr();
    targets += w.columns;
    row += values;
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(qualified(p, w.table), nameList(targets), row.join(QStringLiteral(", ")));
}

} // namespace

QString activityRow(const db::Dialect &d, const Plan &p, const QString &topic, const QString &description, const QString &into)
{
    // The machine as the program says it, its tag as the server knows it.
    const QString row = trailInsert(d, p, p.activityLog,
                                    {d.sessionValue(p.machineValue), QStringLiteral("current_setting('application_name')"), topic, description});
    return into.isEmpty() ? row : row + QStringLiteral(" RETURNING ") + p.activityLog.serialColumn + QStringLiteral(" INTO ") + into;
}

QStringList trailRoutines(const db::Dialect &d, const Plan &p)
{
    QStringList out;
    for (const TrailWriter *w : {&p.activityLog, &p.sessionLog}) {
        QStringList args, values;
        for (qsizetype i = 0; i < w->columns.size(); ++i) {
            args << QStringLiteral("text");
            values << QLatin1Char('$') + QString::number(i + 1);
        }
        const QString signature = writerOf(*w) + QLatin1Char('(') + args.join(QStringLiteral(", ")) + QLatin1Char(')');
        out += routine(p, {signature, signature, QStringLiteral("void"), QStringLiteral("sql"), QStringLiteral("VOLATILE"),
                           trailInsert(d, p, *w, values), groupList(p)});
    }
    return out;
}

QString trailCall(db::Database &db, const TrailWriter &w)
{
    if (db.mayChangeSchema())
        return QString();
    const QString schema = db.schemaOf(db.owner());
    db::requireIdentifier(schema);
    QStringList marks;
    for (qsizetype i = 0; i < w.columns.size(); ++i)
        marks << QStringLiteral("?");
    return QStringLiteral("SELECT %1.%2(%3)").arg(schema, writerOf(w), marks.join(QStringLiteral(", ")));
}

} // namespace kovra::schema::server
