/*
 * Reads the master log for a viewer: the choices for its filter, the entries the filter selects,
 * and the old and new values of one entry. The entry and column queries share the WHERE clause
 * built by rangeAndActivity, which relies on MASTER_LOG having the alias m. An entry's id is what
 * masterLogLines takes to fetch its details.
 */
#include "utilities/MasterLog.h"

#include "db/Database.h"
#include "db/Query.h"

namespace kovra::utilities {

namespace masterlog {

// The comparison is case-sensitive, so "ALL" would be looked up as a real name.
bool narrows(const QString &choice) { return !choice.isEmpty() && choice != QLatin1String("All"); }

// The range and activity conditions on MASTER_LOG m.
QString rangeAndActivity(const MasterLogFilter &f, QVariantList &binds)
{
    // Opens the WHERE clause, so callers may only append with AND. A last day of 31 March binds 1
    // April, exclusive, which takes in all of the 31st.
    QString where = QStringLiteral(" WHERE m.LOG_DATE >= ? AND m.LOG_DATE < ?");
    binds << f.from << f.to.addDays(1);
    if (narrows(f.activity)) {
        where += QStringLiteral(" AND m.LOG_ACTION = ?");
        // "Delete" binds "D".
        binds << f.activity.left(1).toUpper();
    }
    return where;
}

} // namespace masterlog

QStringList masterLogActivities()
{
    // The first letters must stay distinct, since only they reach the query.
    return {QStringLiteral("All"), QStringLiteral("Delete"), QStringLiteral("Insert"), QStringLiteral("Update")};
}

QStringList masterLogTables(db::Database &db)
{
    return db.texts(QStringLiteral("SELECT DISTINCT LOG_TABLE_NAME FROM {MASTER_LOG} WHERE LOG_TABLE_NAME IS NOT NULL "
                                   "ORDER BY LOG_TABLE_NAME"));
}

QStringList masterLogColumns(db::Database &db, const MasterLogFilter &filter)
{
    QVariantList binds;
    // The filter's table and column play no part here.
    const QString where = masterlog::rangeAndActivity(filter, binds);
    return db.texts(QStringLiteral("SELECT DISTINCT d.COL_NAME FROM {MASTER_LOG_DETAIL} d JOIN {MASTER_LOG} m ON m.LOG_ID = d.LOG_ID")
                        + where + QStringLiteral(" AND d.COL_NAME IS NOT NULL ORDER BY d.COL_NAME"),
                    binds);
}

QList<MasterLogEntry> masterLogEntries(db::Database &db, const MasterLogFilter &filter)
{
    QVariantList binds;
    QString where = masterlog::rangeAndActivity(filter, binds);
    // Placeholders are positional, so each condition and its bind are added together: range,
    // activity, table, column.
    if (masterlog::narrows(filter.table)) {
        where += QStringLiteral(" AND m.LOG_TABLE_NAME = ?");
        binds << filter.table;
    }
    // EXISTS keeps an entry to one row, where a join would repeat it for each matching detail.
    if (masterlog::narrows(filter.column)) {
        where += QStringLiteral(" AND EXISTS (SELECT 1 FROM {MASTER_LOG_DETAIL} d WHERE d.LOG_ID = m.LOG_ID AND d.COL_NAME = ?)");
        binds << filter.column;
    }
    QList<MasterLogEntry> out;
    auto q = db.query(QStringLiteral("SELECT m.LOG_ID, m.LOG_USER, m.LOG_IP, m.LOG_ACTION, m.LOG_DATE, m.LOG_APP, m.CLIENT_CODE, "
                                     "m.LOG_TABLE_NAME, m.DB_ROLE, m.CLIENT_ADDR FROM {MASTER_LOG} m")
                          + where + QStringLiteral(" ORDER BY m.LOG_ID"),
                      binds);
    while (q.next())
        out.append({q.integer(0), q.text(1), q.text(2), q.text(3), db::Query::toTimestamp(q.value(4)), q.text(5), q.text(6),
                    q.text(7), q.text(8), q.text(9)});
    return out;
}

QList<MasterLogLine> masterLogLines(db::Database &db, qint64 id)
{
    QList<MasterLogLine> out;
    // By column name: the detail rows keep no order of their own.
    auto q = db.query(QStringLiteral("SELECT LOG_ID, COL_NAME, OLD_VALUE, NEW_VALUE FROM {MASTER_LOG_DETAIL} WHERE LOG_ID = ? "
                                     "ORDER BY COL_NAME"),
                      {id});
    while (q.next())
        out.append({q.integer(0), q.text(1), q.text(2), q.text(3)});
    return out;
}

} // namespace kovra::utilities
