#pragma once

// The rows a run stored, read back and written again through the bulk-load
// service: the least a run that makes its rows in the program writes.
#include "core/Decimal.h"
#include "db/BulkLoad.h"
#include "db/Database.h"
#include "db/Query.h"
#include "schema/Schema.h"

#include <QList>
#include <QSet>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>

#include <variant>

namespace kovra::bench {

// A stored value as the run hands it to the bulk load: of its column's type.
using StoredValue = std::variant<std::monostate, qint64, Decimal, QDate, QDateTime, QString>;

// The rows a posted day holds in one table: the columns any row fills (a
// serial key left to the engine, as the run leaves it), the rows' values.
struct StoredRows {
    QString table;
    QString condition;
    QStringList columns;
    QList<QList<StoredValue>> rows;
};

// The value as its column is declared.
inline StoredValue storedValue(const QVariant &v, db::ColumnType type)
{
    if (v.isNull())
        return std::monostate();
    switch (type) {
    case db::ColumnType::Integer: return db::Query::toInteger(v);
    case db::ColumnType::Numeric: return Decimal::fromVariant(v);
    case db::ColumnType::Date: return db::Query::toDate(v);
    case db::ColumnType::Timestamp: return db::Query::toTimestamp(v);
    default: return v.toString();
    }
}

// Reads the rows of `condition` (the run's own rows of the table), one per
// `distinctColumn` value where one is named (a log the benchmark's repeated
// runs wrote more than once).
inline StoredRows readStoredRows(db::Database &db, const QString &table, const QString &condition, const QVariantList &binds,
                                 const QString &distinctColumn = QString())
{
    StoredRows out{table, condition, {}, {}};
    QList<QVariantList> read;
    db::Query q = db.query(QStringLiteral("SELECT * FROM {%1} WHERE %2").arg(table, condition), binds);
    QStringList names;
    QSet<QString> seen;
    QList<bool> filled;
    int distinct = -1;
    while (q.next()) {
        if (names.isEmpty()) {
            const QSqlRecord rec = q.record();
            for (int i = 0; i < rec.count(); ++i)
                names << rec.fieldName(i).toUpper();
            filled = QList<bool>(names.size(), false);
            distinct = names.indexOf(distinctColumn);
        }
        if (distinct >= 0) {
            const QString key = q.text(distinct);
            if (seen.contains(key))
                continue;
            seen.insert(key);
        }
        QVariantList row;
        for (int i = 0; i < names.size(); ++i) {
            row << q.value(i);
            filled[i] = filled[i] || !q.isNull(i);
        }
        read << row;
    }
    QList<int> keep;
    QList<db::ColumnType> types;
    for (int i = 0; i < names.size(); ++i) {
        const db::ColumnType type = schema::column(table, names.at(i)).type;
        if (filled[i] && type != db::ColumnType::Serial) {
            keep << i;
            types << type;
            out.columns << names.at(i);
        }
    }
    for (const QVariantList &row : std::as_const(read)) {
        QList<StoredValue> k;
        for (qsizetype c = 0; c < keep.size(); ++c)
            k << storedValue(row.at(keep.at(c)), types.at(c));
        out.rows << k;
    }
    return out;
}

// Writes the rows back through the bulk-load service, each value of its
// column's type; into `target` where named (a twin of the table).
inline void writeStoredRows(db::Database &db, const StoredRows &t, const QString &target = QString())
{
    if (t.rows.isEmpty())
        return;
    db::BulkLoad load(db, target.isEmpty() ? t.table : target, t.columns, db::BulkLoad::Mode::Staged);
    qint64 line = 0;
    for (const QList<StoredValue> &row : t.rows) {
        load.beginRow(++line);
        for (const StoredValue &v : row) {
            switch (v.index()) {
            case 0: load.null(); break;
            case 1: load.integer(std::get<qint64>(v)); break;
            case 2: load.number(std::get<Decimal>(v)); break;
            case 3: load.date(std::get<QDate>(v)); break;
            case 4: load.timestamp(std::get<QDateTime>(v)); break;
            default: load.text(std::get<QString>(v));
            }
        }
    }
    load.finish();
}

} // namespace kovra::bench
