#pragma once

#include "report/Report.h"
#include "report/ReportLayout.h"

#include <QDate>
#include <QList>
#include <QString>

#include <memory>

namespace kovra::db {
class Database;
}

namespace kovra::reports {

// What the trade registers and turnover statements share.

// A column as a grid, a sheet and a report show it.
struct StatementColumn {
    QString field;
    QString heading;
    QString pattern; // "dd-MM-yyyy", "0.00", or empty (as it is)
    int width;       // characters of the text print
    bool number = false; // right-aligned even without a pattern (lots, counts, quantities)
    bool rightAligned() const;
};

// A period's two dates: both given and the first not after the second.
// Throws a Refusal naming the box at fault.
void checkDateRange(const QDate &from, const QDate &to, const QString &fromBox, const QString &toBox);
// A client box: empty, or the code of a client of the party master. Throws
// a Refusal naming the code and the box.
void checkClient(db::Database &db, const QString &code, const QString &box);

// The rows as a sheet `sheetName` of the .xlsx file `path`: the headings in
// the first row, then one row per table row, numbers and dates as such with
// the column's pattern. Written whole or not at all.
void writeSheet(const QString &path, const QString &sheetName, const QList<StatementColumn> &columns,
                const report::ReportTable &table);

// The rows of a layout's query, numbers (its right-aligned columns) read
// as exact decimals to six places and dates (its date columns and groups)
// as dates, alike on both engines; and the report made of them.
// readReportColumns holds them as the report engine lays them out.
report::ColumnTable readReportColumns(db::Database &db, const report::ReportLayout &layout);
report::ReportTable readReportRows(db::Database &db, const report::ReportLayout &layout);
std::shared_ptr<report::Report> prepareReport(db::Database &db, const report::ReportLayout &layout);

// A report layout's columns from the grid's.
QList<report::ReportColumn> reportColumns(const QList<StatementColumn> &columns, const QStringList &totals = {});

} // namespace kovra::reports
