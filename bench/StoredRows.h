#pragma once

// The rows a run stored, read back and written again through the bulk-load
// service: the least a run that makes its rows in the program writes.
#include "core/Decimal.h"
#include "core/LineReader.h"
#include "db/BulkLoad.h"
#include "db/Database.h"
#include "db/Query.h"
#include "db/RowReader.h"
#include "schema/Schema.h"

#include <QList>
#include <QSet>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>

#include <utility>
#include <variant>
#include <vector>

namespace kovra::bench {

// A text of ASCII kept among the rows' texts: where it starts and its length.
struct StoredText {
    qsizetype from = 0, size = 0;
};

// A stored value as the run hands it to the bulk load: of its column's type,
// in the cheapest form the bulk load takes (a number as its fixed-point units
// where they hold it, a text of ASCII as its bytes).
using StoredValue = std::variant<std::monostate, qint64, Decimal, QDate, QDateTime, QString, FixedDecimal, StoredText>;

// The rows a posted day holds in one table: the columns any row fills (a
// serial key left to the engine, as the run leaves it), the rows' values one
// row after another, as a run holds what it writes (the values together, the
// texts' bytes together: no row or text of its own on the heap).
struct StoredRows {
    QString table;
    QString condition;
    QStringList columns;
    std::vector<StoredValue> values;
    QByteArray texts;

    qsizetype rowCount() const { return columns.isEmpty() ? 0 : qsizetype(values.size()) / columns.size(); }
    template<typename Value>
    void add(Value &&v)
    {
        values.emplace_back(std::forward<Value>(v));
    }
    void addNull() { values.emplace_back(std::monostate()); }
    void addNumber(const Decimal &d)
    {
        if (const auto f = FixedDecimal::fromDecimal(d))
            values.emplace_back(*f);
        else
            values.emplace_back(d);
    }
    void addText(const QString &text)
    {
        for (QChar c : text)
            if (c.unicode() >= 0x80) {
                values.emplace_back(text);
                return;
            }
        values.emplace_back(StoredText{texts.size(), text.size()});
        texts += text.toLatin1();
    }
};

// The value as its column is declared.
inline void addStoredValue(StoredRows &rows, const QVariant &v, db::ColumnType type)
{
    if (v.isNull())
        return rows.addNull();
    switch (type) {
    case db::ColumnType::Integer: return rows.add(db::Query::toInteger(v));
    case db::ColumnType::Numeric: return rows.addNumber(Decimal::fromVariant(v));
    case db::ColumnType::Date: return rows.add(db::Query::toDate(v));
    case db::ColumnType::Timestamp: return rows.add(db::Query::toTimestamp(v));
    default: return rows.addText(v.toString());
    }
}

// Reads the rows of `condition` (the run's own rows of the table), one per
// `distinctColumn` value where one is named (a log the benchmark's repeated
// runs wrote more than once).
inline StoredRows readStoredRows(db::Database &db, const QString &table, const QString &condition, const QVariantList &binds,
                                 const QString &distinctColumn = QString())
{
    StoredRows out{table, condition, {}, {}, {}};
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
    out.values.reserve(size_t(read.size() * keep.size()));
    for (const QVariantList &row : std::as_const(read))
        for (qsizetype c = 0; c < keep.size(); ++c)
            addStoredValue(out, row.at(keep.at(c)), types.at(c));
    return out;
}

// Writes the rows back through the bulk-load service, each value of its
// column's type; into `target` where named (a twin of the table).
inline void writeStoredRows(db::Database &db, const StoredRows &t, const QString &target = QString(),
                            db::BulkLoad::Mode mode = db::BulkLoad::Mode::Staged)
{
    if (t.values.empty())
        return;
    db::BulkLoad load(db, target.isEmpty() ? t.table : target, t.columns, mode);
    const qsizetype width = t.columns.size();
    qint64 line = 0;
    for (size_t i = 0; i < t.values.size(); ++i) {
        if (qsizetype(i) % width == 0)
            load.beginRow(++line);
        const StoredValue &v = t.values[i];
        switch (v.index()) {
        case 0: load.null(); break;
        case 1: load.integer(std::get<qint64>(v)); break;
        case 2: load.number(std::get<Decimal>(v)); break;
        case 3: load.date(std::get<QDate>(v)); break;
        case 4: load.timestamp(std::get<QDateTime>(v)); break;
        case 5: load.text(std::get<QString>(v)); break;
        case 6: load.number(std::get<FixedDecimal>(v)); break;
        default: {
            const StoredText &text = std::get<StoredText>(v);
            load.text(QByteArrayView(t.texts.constData() + text.from, text.size));
        }
        }
    }
    load.finish();
}

// Each value of a row taken as cheaply as the engine hands it over: a
// number as its fixed-point units where it can be, any other value as its
// bytes. A run needs every column it reads.
inline qint64 receiveRow(const db::RowReader &r)
{
    qint64 sink = 0;
    for (int i = 0, n = r.columnCount(); i < n; ++i) {
        qint64 units = 0;
        int places = 0;
        if (r.fixedPoint(i, units, places))
            sink += units + places;
        else
            sink += r.text(i).size();
    }
    return sink;
}

} // namespace kovra::bench
