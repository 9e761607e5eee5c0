/*
 * Reads what is left of a query into memory, then lays a grid out around it, formatting each
 * column by its field's kind. Reading comes first because a text column counts as dates only once
 * its values have been looked at. Row 0 takes the field names, and the fields start at column 1,
 * so field i stands in column i + 1.
 */
#include "ui/FillGrid.h"

#include "core/Decimal.h"
#include "db/Database.h"
#include "ui/Grid.h"

#include <QRegularExpression>
#include <QSqlField>

namespace kovra::ui {

GridFieldKind gridFieldKind(QMetaType type, const QList<QVariant> &values)
{
    switch (type.id()) {
    case QMetaType::QDate:
    case QMetaType::QDateTime:
    case QMetaType::QTime: return GridFieldKind::Date;
    case QMetaType::Double: return GridFieldKind::Number;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return GridFieldKind::Integer;
    case QMetaType::QString: {
        static const QRegularExpression iso(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}([ T]\\d{2}:\\d{2}(:\\d{2}(\\.\\d+)?)?)?$"));
        // Nulls neither prove nor disprove a date: a text column with nothing but nulls, or with
        // no records, stays Other.
        bool any = false;
        for (const QVariant &v : values) {
            if (v.isNull())
                continue;
            // The pattern settles the shape alone, so 2024-02-31 passes it; toDate must also give
            // a valid date. One value that fails makes the whole column plain text.
            if (!iso.match(v.toString()).hasMatch() || !db::Query::toDate(v).isValid())
                return GridFieldKind::Other;
            any = true;
        }
        return any ? GridFieldKind::Date : GridFieldKind::Other;
    }
    default: return GridFieldKind::Other;
    }
}

namespace {

QString cellText(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return QString();
    QString s;
    switch (v.typeId()) {
    case QMetaType::QDate: s = v.toDate().toString(Qt::ISODate); break;
    case QMetaType::QDateTime: s = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); break;
    case QMetaType::Double:
    case QMetaType::Float: s = Decimal::fromVariant(v).toString(); break;
    default: s = v.toString();
    }
    // A Tab inside a value would push the following values into the wrong columns.
    s.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return s;
}

} // namespace

void FillGridFromRecordset(db::Query &query, Grid *grid)
{
    const QSqlRecord rec = query.record();
    const int n = rec.count();
    QList<QVariantList> rows;
    // The same values again, turned by column, for gridFieldKind to look through.
    QList<QList<QVariant>> columns(n);
    while (query.next()) {
        QVariantList row;
        row.reserve(n);
        for (int i = 0; i < n; ++i) {
            row << query.value(i);
            columns[i] << row.last();
        }
        rows << row;
    }

    // Painting stays off until the rows are in and the widths are set, so the half-filled grid is
    // not drawn.
    grid->setUpdatesEnabled(false);
    grid->setRows(1);
    grid->setCols(1);
    for (int i = 0; i < n; ++i) {
        const int col = i + 1;
        grid->setCols(col + 1);
        grid->setCellText(0, col, rec.fieldName(i));
        switch (gridFieldKind(rec.field(i).metaType(), columns[i])) {
        case GridFieldKind::Date: grid->setColumnFormat(col, QStringLiteral("dd-MM-yyyy")); break;
        case GridFieldKind::Number:
            grid->setColumnCellType(col, Grid::CellType::Numeric);
            grid->setColumnFormat(col, QStringLiteral("0.00"));
            grid->setColumnAlignment(col, Qt::AlignRight | Qt::AlignVCenter);
            break;
        case GridFieldKind::Integer: grid->setColumnAlignment(col, Qt::AlignRight | Qt::AlignVCenter); break;
        case GridFieldKind::Other: grid->setColumnAlignment(col, Qt::AlignLeft | Qt::AlignVCenter); break;
        }
    }
    columns.clear();
    // Only the heading row exists yet, so this fits the columns to their names; the second pass
    // below fits them again with the records in.
    for (int col = 1; col <= n; ++col)
        grid->autoFit(col);
    for (const QVariantList &row : rows) {
        QStringList cells;
        cells.reserve(n);
        for (const QVariant &v : row)
            cells << cellText(v);
        grid->AddItem(cells.join(QLatin1Char('\t')), false);
    }
    grid->redraw();
    for (int col = 1; col <= n; ++col)
        grid->autoFit(col);
    grid->setUpdatesEnabled(true);
}

void FillGrid(Grid *grid, db::Database &db, const QString &sql, const QVariantList &binds)
{
    db::Query q = db.query(sql, binds);
    FillGridFromRecordset(q, grid);
}

} // namespace kovra::ui
