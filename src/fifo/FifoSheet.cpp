/*
 * Holds a report grid in memory and turns it into a workbook or CSV text. Reading outside the grid
 * gives an empty cell, while writing adds missing rows but throws on a column outside it. Both
 * outputs take their number patterns from the same lookup and leave out column 0.
 */
#include "fifo/FifoSheet.h"

#include "core/DocumentFile.h"
#include "report/Report.h"
#include "report/XlsxBook.h"

#include <stdexcept>

namespace kovra::fifo {

// The width is set before the rows, because each new row is made with that many cells. Earlier
// contents are dropped.
void FifoSheet::setShape(int rows, int columns)
{
    m_columns = columns;
    m_cells.clear();
    setRowCount(rows);
}

void FifoSheet::setRowCount(int rows)
{
    while (m_cells.size() > rows)
        m_cells.removeLast();
    while (m_cells.size() < rows)
        m_cells.append(QList<SheetCell>(m_columns));
}

void FifoSheet::ensureRow(int row)
{
    if (row >= rowCount())
        setRowCount(row + 1);
}

const SheetCell &FifoSheet::at(int row, int col) const
{
    // Shared by all reads outside the grid, so the returned reference stays valid.
    static const SheetCell empty;
    if (row < 0 || row >= rowCount() || col < 0 || col >= m_columns)
        return empty;
    return m_cells.at(row).at(col);
}

SheetCell &FifoSheet::cell(int row, int col)
{
    // Checked before the grid grows, so a bad column adds no rows.
    if (col < 0 || col >= m_columns || row < 0)
        throw std::out_of_range("FIFO grid cell outside the grid");
    ensureRow(row);
    return m_cells[row][col];
}

void FifoSheet::setText(int row, int col, const QString &text, bool bold)
{
    SheetCell &c = cell(row, col);
    c.text = text;
    c.number.reset();
    // Bold is only added: new text in a bold cell stays bold.
    c.bold = c.bold || bold;
}

void FifoSheet::setNumber(int row, int col, const Decimal &value, const QString &pattern, bool bold)
{
    SheetCell &c = cell(row, col);
    c.text.clear();
    c.number = value;
    c.pattern = pattern;
    c.bold = c.bold || bold;
}

void FifoSheet::setBold(int row, int firstCol, int lastCol)
{
    for (int c = firstCol; c <= lastCol && c < m_columns; ++c)
        cell(row, c).bold = true;
}

void FifoSheet::merge(int row, int firstCol, int lastCol) { cell(row, firstCol).mergedTo = lastCol; }

// The cell's own pattern wins over its column's; empty means neither is set.
QString FifoSheet::patternOf(int row, int col) const
{
    const SheetCell &c = at(row, col);
    return c.pattern.isEmpty() ? formats.value(col) : c.pattern;
}

QString FifoSheet::shown(int row, int col) const
{
    const SheetCell &c = at(row, col);
    if (!c.number)
        return c.text;
    const QString p = patternOf(row, col);
    return p.isEmpty() ? c.number->toString() : c.number->format(p);
}

void writeSheetXlsx(const QString &path, const FifoSheet &s)
{
    // Looked for first, because the book must be told about merging when it is opened.
    bool merged = false;
    for (int r = 0; r < s.rowCount() && !merged; ++r)
        for (int c = 1; c < s.columnCount(); ++c)
            merged = merged || s.at(r, c).mergedTo > 0;
    report::XlsxBook book(path, s.sheetName, !merged);
    for (auto it = s.widths.cbegin(); it != s.widths.cend(); ++it)
        if (it.key() >= 1)
            book.columnWidth(it.key() - 1, it.value());
    for (int r = 0; r < s.rowCount(); ++r)
        for (int c = 1; c < s.columnCount(); ++c) {
            const SheetCell &cell = s.at(r, c);
            report::XlsxBook::CellStyle style;
            style.bold = cell.bold;
            // A range from column 2 to 5 goes out as 1 to 4, with its shown text even where the
            // cell holds a number.
            if (cell.mergedTo > c) {
                book.merge(r, c - 1, cell.mergedTo - 1, s.shown(r, c), style);
                continue;
            }
            if (cell.number) {
                style.pattern = s.patternOf(r, c);
                book.cell(r, c - 1, QVariant::fromValue(*cell.number), style);
            } else if (!cell.text.isEmpty()) {
                book.cell(r, c - 1, cell.text, style);
            }
        }
    book.close();
}

QByteArray sheetCsv(const FifoSheet &s, int fields)
{
    QString out;
    for (int r = 0; r < s.rowCount(); ++r) {
        // Columns beyond the grid read as empty, so each line has the same number of fields:
        // columns up to 10 leave 7 empty fields out of 17.
        for (int c = 1; c <= fields; ++c) {
            if (c > 1)
                out += QLatin1Char(',');
            out += report::csvField(s.shown(r, c));
        }
        out += QLatin1String("\r\n");
    }
    return out.toUtf8();
}

void writeSheetCsv(const QString &path, const FifoSheet &s, int fields) { writeDocument(path, sheetCsv(s, fields)); }

} // namespace kovra::fifo
