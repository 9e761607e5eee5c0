/*
 * Lets an operator look into the company's tables, run typed queries read-only and keep queries
 * under a name. builderTables decides what is on offer, and tableView checks each request against
 * that list before it reads rows, columns or indexes. Typed text takes another path: runTypedQuery
 * leaves the reading to db::runReadOnly and passes it a check of the tables read. Both paths
 * return headings with rows. Saved queries are only stored and listed here, not run.
 */
#include "utilities/QueryBuilder.h"

#include "common/MasterHold.h"
#include "db/Dialect.h"

#include <QSqlRecord>

#include <algorithm>

namespace kovra::utilities {

namespace querybuilder_detail {

const QString kOnlyQueries = QStringLiteral("Only Queris Are Allowed");
const QString kMissingExpression = QStringLiteral("Missing Expression!");
const QString kNoTable = QStringLiteral("Table or View does not Exist!");

// The headings are taken from the record before the first next(), so a result without rows still
// has its headings. Every row is held in memory.
db::ReadOnlyResult rowsOf(db::Query q)
{
    db::ReadOnlyResult r;
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i)
        r.headings << rec.fieldName(i).toUpper();
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < rec.count(); ++i)
            row << q.value(i);
        r.rows << row;
    }
    return r;
}

} // namespace querybuilder_detail
using namespace querybuilder_detail;

bool isHiddenFromBuilder(const QString &table)
{
    const QString t = table.toUpper();
    // The search starts at the second character: "LOGIN" stays visible, while "TRADE_LOG" (found
    // at 6) and also "CATALOG" (found at 4) are hidden.
    return t == QLatin1String("USERFILE") || t.indexOf(QLatin1String("LOG"), 1) >= 1;
}

QStringList builderTables(db::Database &db)
{
    const db::StoredSchema s = db.dialect().readSchema(db, db.schemaOf(db.owner()));
    QStringList out;
    for (auto it = s.tables.cbegin(); it != s.tables.cend(); ++it)
        if (!isHiddenFromBuilder(it.key()))
            out << it.key();
    std::sort(out.begin(), out.end());
    return out;
}

db::ReadOnlyResult tableView(db::Database &db, const QString &table, TableView view)
{
    const QString t = table.toUpper();
    // The table name becomes part of the SQL text, where a bind cannot stand, so it must first
    // equal a name on the list. The comparison is case-sensitive, hence the upper-casing before
    // it.
    if (!builderTables(db).contains(t))
        throw Refusal(kNoTable, QStringLiteral("Combo1"), QStringLiteral("Error"));
    if (view == TableView::Rows)
        return rowsOf(db.query(QStringLiteral("SELECT * FROM ") + db.table(t)));
    db::ReadOnlyResult r;
    if (view == TableView::Columns) {
        const db::StoredSchema s = db.dialect().readSchema(db, db.schemaOf(db.owner()));
        r.headings = {QStringLiteral("COLUMN_NAME"), QStringLiteral("DATA_TYPE"), QStringLiteral("DATA_DEFAULT"),
                      QStringLiteral("NULLABLE"), QStringLiteral("KEY_POSITION")};
        // If the table is gone by this second reading of the schema, value() gives an empty list
        // and the result has headings only. A column outside the key gets a null KEY_POSITION, not
        // 0.
        for (const db::StoredColumn &c : s.tables.value(t))
            r.rows << QVariantList{c.name.toUpper(), c.type, c.defaultSql, c.notNull ? QStringLiteral("N") : QStringLiteral("Y"),
                                   c.keyPosition > 0 ? QVariant(c.keyPosition) : QVariant()};
        return r;
    }
    const db::Dialect::Lookup l = db.dialect().indexColumns(db.schemaOf(db.owner()), t);
    r.headings = {QStringLiteral("INDEX_NAME"), QStringLiteral("COLUMN_NAME"), QStringLiteral("COLUMN_POSITION")};
    for (auto q = db.query(l.sql, l.binds); q.next();)
        r.rows << QVariantList{q.text(0), q.text(1), q.integer(2)};
    return r;
}

std::optional<db::ReadOnlyResult> runTypedQuery(db::Database &db, const QString &text)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    // Two passes, so that a foreign schema anywhere in the query outranks a hidden table: a query
    // reading both gets "Missing Expression!" and keeps its text in the window, whatever the order
    // of its sources.
    auto allowed = [](const QList<db::ReadSource> &sources) {
        for (const db::ReadSource &s : sources)
            if (!s.ownSchema)
                throw QueryRefusal(kMissingExpression, false, Messages::Icon::Information);
        for (const db::ReadSource &s : sources)
            if (s.table == QLatin1String("USERFILE") || s.table.contains(QLatin1String("_LOG")))
                throw QueryRefusal(kNoTable, true, Messages::Icon::Information);
    };
    try {
        return db::runReadOnly(db, text, allowed);
    } catch (const db::NotAQuery &) {
        // Only this exception is translated; the refusals thrown by the check above pass through
        // as they are.
        throw QueryRefusal(kOnlyQueries, true, Messages::Icon::Warning);
    }
}

SaveOutcome saveQuery(db::Database &db, const QString &name, const QString &text, bool replace)
{
    if (name.isEmpty())
        throw Refusal(QStringLiteral("Unable to save Query"), QString(), QStringLiteral("Error"));
    db::Transaction t(db);
    // The hold on the name comes before the existence check, so the check and the write that
    // depends on it both fall under it.
    HoldMaster(db, QStringLiteral("QUERYTABLE"), {name});
    SaveOutcome out = SaveOutcome::Inserted;
    if (db.exists(QStringLiteral("SELECT 1 FROM {QUERYTABLE} WHERE NAME = ?"), {name})) {
        // Leaves without a commit; the caller can ask the operator and call again with replace
        // set.
        if (!replace)
            return SaveOutcome::AlreadyThere;
        db.exec(QStringLiteral("UPDATE {QUERYTABLE} SET QUERY = ? WHERE NAME = ?"), {text, name});
        out = SaveOutcome::Replaced;
    } else {
        db.exec(QStringLiteral("INSERT INTO {QUERYTABLE} (NAME, QUERY) VALUES (?, ?)"), {name, text});
    }
    t.commit();
    return out;
}

QList<QPair<QString, QString>> savedQueries(db::Database &db, const QString &prefix)
{
    QList<QPair<QString, QString>> out;
    // SUBSTR instead of LIKE keeps % and _ in the prefix literal: "A_" finds "A_1" but not "AB1".
    // The prefix is bound twice, first as its length and then as its text.
    const QString sql = prefix.isEmpty()
                            ? QStringLiteral("SELECT NAME, QUERY FROM {QUERYTABLE} ORDER BY NAME")
                            : QStringLiteral("SELECT NAME, QUERY FROM {QUERYTABLE} WHERE SUBSTR(NAME, 1, ?) = ? ORDER BY NAME");
    const QVariantList binds = prefix.isEmpty() ? QVariantList() : QVariantList{qint64(prefix.size()), prefix};
    for (auto q = db.query(sql, binds); q.next();)
        out << qMakePair(q.text(0), q.text(1));
    return out;
}

} // namespace kovra::utilities
