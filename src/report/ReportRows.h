#pragma once

#include "report/ReportLayout.h"

#include <memory>

namespace kovra::report {

// Reads rows one after the other; `row` is refilled in place.
class RowReader {
public:
    virtual ~RowReader() = default;
    virtual bool next(QVariantList &row) = 0;
};

// The rows of a report, read as often as it is shown or exported, one pass at
// a time: held in memory (a table a form built), or spooled to a temporary
// file as a query hands them over, so that a report of any size is read and
// drawn in flat memory.
class ReportRows {
public:
    virtual ~ReportRows() = default;
    virtual const QStringList &fields() const = 0;
    virtual qint64 size() const = 0;
    virtual std::unique_ptr<RowReader> read() const = 0;
    // Without regard to case; -1 when absent.
    int indexOf(const QString &field) const;
};

std::shared_ptr<ReportRows> memoryRows(ReportTable table);
// The rest of a query from its current row, spooled; `progress` counts rows
// (total -1) and may cancel.
std::shared_ptr<ReportRows> spoolRows(db::Query &q, const Progress &progress = {});
// Every row in memory (for small reports and tests).
ReportTable toTable(const ReportRows &rows);

} // namespace kovra::report
