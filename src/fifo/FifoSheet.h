#pragma once

#include "core/Decimal.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace kovra::fifo {

// One cell of a FIFO grid: a text, or a number shown with its column's
// pattern (or its own), plain when neither has one.
struct SheetCell {
    QString text;
    std::optional<Decimal> number;
    QString pattern;   // the cell's own display pattern; empty: the column's
    bool bold = false;
    int mergedTo = 0;  // the last column of a merged range starting here; 0: none
};

// A report grid as the FIFO windows show it: row 0 the headings, column 0
// the grid's empty row-header column, the report from (1, 1).
class FifoSheet {
public:
    FifoSheet() = default;
    FifoSheet(int rows, int columns) { setShape(rows, columns); }

    int rowCount() const { return int(m_cells.size()); }
    int columnCount() const { return m_columns; }
    void setShape(int rows, int columns);
    // Raises the row count so that `row` exists.
    void ensureRow(int row);
    void setRowCount(int rows);

    const SheetCell &at(int row, int col) const;
    void setText(int row, int col, const QString &text, bool bold = false);
    void setNumber(int row, int col, const Decimal &value, const QString &pattern = QString(), bool bold = false);
    void setBold(int row, int firstCol, int lastCol);
    void merge(int row, int firstCol, int lastCol);

    // What the cell shows: its text, or its number in its pattern, its
    // column's, or plain (exact, no trailing zeros).
    QString shown(int row, int col) const;
    QString patternOf(int row, int col) const;

    QMap<int, QString> formats; // display patterns by column
    QMap<int, int> widths;      // character widths by column
    QString sheetName = QStringLiteral("Sheet1");

private:
    SheetCell &cell(int row, int col);

    QList<QList<SheetCell>> m_cells;
    int m_columns = 0;
};

// The grid as a workbook: headings and every row, numbers as numbers with
// their patterns, bold and merged cells; the row-header column left out.
// Written whole through the document writer.
void writeSheetXlsx(const QString &path, const FifoSheet &sheet);

// The grid as the FIFO CSV file: one line per row from the headings on, the
// shown texts of columns 1 to 17, a field holding a comma (or a quote) in
// quotes, lines ended by CR LF. Written whole through the document writer.
void writeSheetCsv(const QString &path, const FifoSheet &sheet, int fields = 17);
QByteArray sheetCsv(const FifoSheet &sheet, int fields = 17);

} // namespace kovra::fifo
