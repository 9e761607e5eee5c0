#pragma once

#include "fifo/FifoSheet.h"

class QTableWidget;

namespace kovra::fifo {

// Shows a FIFO grid in a table: with `headingRow`, row 0 becomes the table's
// headings and the rest its rows; otherwise every row is a row. Column 0 (the
// grid's row headers) is left out; numbers stand right, bold stays bold,
// merged cells span.
void showSheet(QTableWidget *table, const FifoSheet &sheet, bool headingRow);

// A grid table as the FIFO windows have it: read-only, no row headers.
QTableWidget *makeSheetTable(const QString &name, QWidget *parent = nullptr);

} // namespace kovra::fifo
