#pragma once

#include "report/ReportLayout.h"

#include <vector>

namespace kovra::report {

// One line of a report body, already formatted. Every renderer (PDF, printer,
// spreadsheet, CSV, text print) lays out the same lines.
struct Band {
    enum Kind { GroupHeader, Detail, GroupFooter, GrandTotal };
    Kind kind = Detail;
    int level = 0;     // the group's depth (0 = outermost) for headers and footers
    QString label;     // header and footer text
    QStringList cells; // one per layout column; footers fill only the total columns
    QVariantList values; // the unformatted values (detail: the row; footers: Decimal totals or null)
};

// Breaks the rows into groups, formats every cell and adds the subtotals and
// grand total. Throws std::invalid_argument when a column or group names a
// field the data lacks.
std::vector<Band> buildBands(const ReportLayout &layout, const ReportTable &table, const Progress &progress = {});

} // namespace kovra::report
