#pragma once

#include <QMetaType>
#include <QVariantList>

namespace kovra::db {
class Database;
class Query;
}

namespace kovra::ui {

class Grid;

// How a grid shows a field of a query.
enum class GridFieldKind {
    Date,    // "dd-MM-yyyy"
    Number,  // "0.00", right-aligned, numeric cells
    Integer, // whole numbers (counts, serials): right-aligned as they are, never as amounts
    Other,   // left-aligned as it is
};
// Dates and timestamps are dates; decimal and whole numbers are numbers
// (the schema's whole numbers are 64-bit on both engines); single floats and
// small integers are not. A text field whose every value is an ISO date is a
// date (dates are ISO text on the embedded engine).
GridFieldKind gridFieldKind(QMetaType type, const QList<QVariant> &values);

// Shows the rest of a query in a grid: one column per field with its name as
// heading, formatted by the field's kind, one row per record. The query is
// left at its end; it is neither rewound nor closed.
void FillGridFromRecordset(db::Query &query, Grid *grid);
// Runs a query (values bound, never pasted into the text) and shows it so.
void FillGrid(Grid *grid, db::Database &db, const QString &sql, const QVariantList &binds = {});

} // namespace kovra::ui
