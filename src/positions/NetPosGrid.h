#pragma once

#include "core/Decimal.h"
#include "positions/NetPosition.h"
#include "report/ReportLayout.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <optional>

namespace kovra::positions {

// One cell of the combined net position grid: a text, or a number written
// as it is (the column's display format then shows it) or already formatted.
struct GridCell {
    QString text;
    std::optional<Decimal> number;
    QString pattern;      // the pattern the number was written with; empty: as it is
    bool bold = false;
    bool blue = false;
    bool centred = false;
    int mergedTo = 0;     // the last column of a merged range that starts here; 0: none
};

// The grid as its layouts leave it: rows and columns numbered from 0 as the
// grid does (column 0 its empty row-header column), five fixed title rows.
class NetPosSheet {
public:
    int rowCount() const { return int(m_cells.size()); }
    int columnCount() const { return m_columns; }
    void setShape(int rows, int columns);
    // Raises the row count so that `row` exists.
    void ensureRow(int row);

    GridCell &at(int row, int col);
    const GridCell &at(int row, int col) const;
    void setText(int row, int col, const QString &text);
    // A number written as it is, or with a pattern ("0.00", "0.0000").
    void setNumber(int row, int col, const Decimal &value, const QString &pattern = QString());
    void merge(int row, int firstCol, int lastCol);
    void setBold(int row, int firstCol, int lastCol);

    // What the cell shows: its text, its number with its own pattern, or with
    // the column's display format when it was written as it is.
    QString shown(int row, int col) const;

    QMap<int, QString> formats;   // display formats by column
    QSet<int> rightAligned;
    QMap<int, int> widths;        // grid width units by column; absent: the grid's default
    QSet<int> fitted;             // columns fitted to their contents
    int fixedRows = 5;

private:
    QList<QList<GridCell>> m_cells;
    int m_columns = 0;
};

// The three layouts and what chooses them (company settings of name patterns,
// letters compared as written): NetPosGridMervalFirms ("MERVAL*"),
// NetPosGridQuildFirms ("HESK*;TEMBRA*"); WIRZO, NetPosGridWirzoFirms
// ("WIRZO*"), changes the generic layout's option MTM.
enum class GridLayout { Generic, Merval, Quild };
GridLayout gridLayoutFor(const QString &companyName, const QString &companyKey);
bool gridWirzo(const QString &companyName, const QString &companyKey);

// The title rows: the company, its address, the report's dates, the exchange.
struct GridTitles {
    QString company, add1, add2, add3, add4;
    bool asOn = true;
    QDate from, to;
    QString exchange;
};

// The rows of the report with each client's group (GRP, "*" without one),
// ordered by client, instrument type, symbol, expiry, option type, strike and
// group; the MERVAL layout takes them by group first, so that a group forms
// one section. A client missing from the client master keeps its rows ("*").
report::ReportTable netPosGridRows(db::Database &db, const NetPosQuery &query, GridLayout layout);

// GridHeader / GridHeaderMerval, then the report lines of the layout, then
// title rows 3 and 4.
NetPosSheet layNetPosGrid(const report::ReportTable &rows, const GridTitles &titles, GridLayout layout, bool wirzo);

// "DAV_NETPOS" and the first date as ddmmyyyy, ".xlsx".
QString netPosGridFileName(const QDate &from);
// The sheet as a workbook, as the grid shows it: title rows included, the
// empty row-header column left out, merged ranges, bold, blue and numbers
// with their formats.
void writeNetPosSheet(const QString &path, const NetPosSheet &sheet, const QString &sheetName = QStringLiteral("Net Position"));

} // namespace kovra::positions
