#pragma once

#include "report/ColumnTable.h"
#include "report/ReportLayout.h"

#include <memory>

namespace kovra::report {

// Reads rows one after the other, each cell typed as its column holds it.
class RowReader {
public:
    virtual ~RowReader() = default;
    // Moves to the next row; false after the last.
    virtual bool next() = 0;
    // Refills `out` with a cell of the row moved to.
    virtual void get(int column, Cell &out) const = 0;
};

// The rows of a report, read as often as it is shown or exported, one pass at
// a time: held in memory as typed columns (a table a report built), or
// spooled to a temporary file as a query hands them over, so that a report of
// any size is read and drawn in flat memory.
class ReportRows {
public:
    virtual ~ReportRows() = default;
    virtual const QStringList &fields() const = 0;
    virtual qint64 size() const = 0;
    virtual std::unique_ptr<RowReader> read() const = 0;
    // Without regard to case; -1 when absent.
    int indexOf(const QString &field) const;
};

std::shared_ptr<ReportRows> memoryRows(ColumnTable table);
// A table of values, held as typed columns.
std::shared_ptr<ReportRows> memoryRows(const ReportTable &table);
// The rest of a query from its current row, spooled; `progress` counts rows
// (total -1) and may cancel.
std::shared_ptr<ReportRows> spoolRows(db::Query &q, const Progress &progress = {});
// Every row in memory (for small reports and tests).
ReportTable toTable(const ReportRows &rows);

} // namespace kovra::report
