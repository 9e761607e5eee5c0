/*
 * Turns the net position rows into a grid of text and number cells and writes that grid to a
 * workbook. netPosGridRows reads the report, adds each client's group and sorts it. layNetPosGrid
 * then sets the title rows, and fillSections or fillQuild walks the rows once, closing a section
 * with totals where its key changes. That walk compares neighbouring rows only, so the rows must
 * be sorted for the same layout they are laid out in. The row counters and the sheet grow
 * together, and the writer reads the finished sheet without changing it.
 */
#include "positions/NetPosGrid.h"

#include "common/CompanyPatterns.h"
#include "core/DateText.h"
#include "db/Database.h"
#include "positions/NetPosReport.h"
#include "report/XlsxBook.h"

#include <algorithm>

namespace kovra::positions {

// Cells inside the new shape keep their contents, those outside are dropped and new ones start
// empty. The fillers rely on this: the titles survive their setShape(6, ...), and fillQuild cuts
// the grid from 18 columns to 9 with it.
void NetPosSheet::setShape(int rows, int columns)
{
    m_columns = columns;
    m_cells.resize(rows);
    for (auto &r : m_cells)
        r.resize(columns);
}

// Never shrinks the sheet. Growing it can move the cells, so a GridCell reference taken before
// must not be used afterwards.
void NetPosSheet::ensureRow(int row)
{
    if (row >= rowCount())
        setShape(row + 1, m_columns);
}

// Rows appear on demand, but the width is fixed by setShape: a column beyond it throws instead of
// widening the grid.
GridCell &NetPosSheet::at(int row, int col)
{
    ensureRow(row);
    if (col >= m_columns)
        throw std::out_of_range("Grid column out of range");
    return m_cells[row][col];
}

// Cannot grow the sheet, so both indexes must exist already; shown() tests them first and
// writeNetPosSheet stays within the counts.
const GridCell &NetPosSheet::at(int row, int col) const { return m_cells.at(row).at(col); }

// Dropping the number and pattern makes a former number cell plain text again. Bold, blue,
// centring and merging stay, so a cell may be styled before its text is set, as caption() does.
void NetPosSheet::setText(int row, int col, const QString &text)
{
    GridCell &c = at(row, col);
    c.text = text;
    c.number.reset();
    c.pattern.clear();
}

// Keeps the exact value beside its display text. With a pattern the text is final; without one the
// column's format is looked up only when the cell is shown or written, so the fillers can set the
// formats after the rows.
void NetPosSheet::setNumber(int row, int col, const Decimal &value, const QString &pattern)
{
    GridCell &c = at(row, col);
    c.number = value;
    c.pattern = pattern;
    c.text = pattern.isEmpty() ? value.toString() : value.format(pattern);
}

// The range is recorded in its first cell alone. Merging again from the same cell replaces the
// earlier end, which is how the titles are shortened for the Quild layout.
void NetPosSheet::merge(int row, int firstCol, int lastCol) { at(row, firstCol).mergedTo = lastCol; }

// A range that runs past the last column is cut there, where at() would throw.
void NetPosSheet::setBold(int row, int firstCol, int lastCol)
{
    for (int c = firstCol; c <= lastCol && c < m_columns; ++c)
        at(row, c).bold = true;
}

// A number with its own pattern was formatted when it was set, so only one without a pattern takes
// the column's format: 1250 in a "0.00" column shows as 1250.00. A position beyond the grid gives
// an empty string.
QString NetPosSheet::shown(int row, int col) const
{
    if (row >= rowCount() || col >= m_columns)
        return QString();
    const GridCell &c = at(row, col);
    if (c.number && c.pattern.isEmpty()) {
        const QString f = formats.value(col);
        if (!f.isEmpty())
            return c.number->format(f);
    }
    return c.text;
}

// The order decides for a company that matches both lists: it gets the MERVAL layout. One that
// matches neither gets the generic layout.
GridLayout gridLayoutFor(const QString &companyName, const QString &companyKey)
{
    if (companyInList(QStringLiteral("NetPosGridMervalFirms"), companyName, companyKey, QStringLiteral("MERVAL*")))
        return GridLayout::Merval;
    if (companyInList(QStringLiteral("NetPosGridQuildFirms"), companyName, companyKey, QStringLiteral("HESK*;TEMBRA*")))
        return GridLayout::Quild;
    return GridLayout::Generic;
}

// When true, fillSections keeps the report's own MTM on option rows instead of working it out
// again. The MERVAL and Quild layouts take no notice of it.
bool gridWirzo(const QString &companyName, const QString &companyKey)
{
    return companyInList(QStringLiteral("NetPosGridWirzoFirms"), companyName, companyKey, QStringLiteral("WIRZO*"));
}

report::ReportTable netPosGridRows(db::Database &db, const NetPosQuery &query, GridLayout layout)
{
    NetPosArgs plain; // no client heading figures are needed here
    report::ReportTable t = netPosTable(db, query, plain);
    // The client master is read once and looked up for each row. If a code occurs twice, the group
    // read last wins.
    QHash<QString, QString> groups;
    {
        auto q = db.query(QStringLiteral("SELECT PAR_CODE, GROUPCLIENT FROM {CUPARTYMST}"));
        while (q.next())
            groups.insert(q.text(0), q.text(1));
    }
    const int code = t.indexOf(QStringLiteral("CODE"));
    // The name goes to the end of the fields and one value to the end of each row, so GRP has the
    // same index in both. It must be there before the sort keys are looked up.
    t.fields << QStringLiteral("GRP");
    for (QVariantList &row : t.rows) {
        const QString g = groups.value(row.value(code).toString());
        row << (g.isEmpty() ? QStringLiteral("*") : g);
    }
    const QStringList keyNames = {QStringLiteral("CODE"), QStringLiteral("INSTRUMENT_TYPE"), QStringLiteral("SYMBOL"),
                                  QStringLiteral("EXPIRYDATE"), QStringLiteral("OPTIONTYPE"), QStringLiteral("STRIKEPRICE"),
                                  QStringLiteral("GRP"), QStringLiteral("EX1"), QStringLiteral("USERID"),
                                  QStringLiteral("ORGCLIENTID")};
    // The first key must be the one fillSections breaks on: GRP for MERVAL, CODE otherwise. For
    // MERVAL, GRP comes up a second time further on, where it can no longer decide anything.
    QList<int> keys;
    if (layout == GridLayout::Merval)
        keys << t.indexOf(QStringLiteral("GRP"));
    for (const QString &k : keyNames)
        keys << t.indexOf(k);
    auto less = [&](const QVariantList &a, const QVariantList &b) {
        for (int k : keys) {
            // A column that is not in the table has a negative index and takes no part in the
            // order.
            if (k < 0)
                continue;
            const QVariant &x = a.value(k), &y = b.value(k);
            int c = 0;
            // One Decimal is enough to compare both as numbers. As text, strike 100 would come
            // before 95.
            if (x.metaType() == QMetaType::fromType<Decimal>() || y.metaType() == QMetaType::fromType<Decimal>()) {
                const auto o = Decimal::fromVariant(x) <=> Decimal::fromVariant(y);
                c = o < 0 ? -1 : o > 0 ? 1 : 0;
            } else if (x.typeId() == QMetaType::QDate || y.typeId() == QMetaType::QDate) {
                c = x.toDate() < y.toDate() ? -1 : y.toDate() < x.toDate() ? 1 : 0;
            } else {
                c = QString::compare(x.toString(), y.toString());
            }
            if (c != 0)
                return c < 0;
        }
        return false;
    };
    // Rows equal in all keys compare as false both ways, and the stable sort then leaves them in
    // the order the query gave.
    std::stable_sort(t.rows.begin(), t.rows.end(), less);
    return t;
}

namespace netposgrid {

const QString kClientTotals = QStringLiteral("** G Client Totals");
const QString kTotals = QStringLiteral("* Totals");

// Reads the fields of one row by name. It holds the table by reference, so the table must outlive
// it, and `row` must be set before either method is called.
struct Reader {
    const report::ReportTable &t;
    const QVariantList *row = nullptr;
    QString text(const char *f) const
    {
        const QVariant v = row->value(t.indexOf(QString::fromLatin1(f)));
        if (v.typeId() == QMetaType::QDate)
            return DateText::format(v.toDate());
        return v.isNull() ? QString() : v.toString();
    }
    Decimal number(const char *f) const { return Decimal::fromVariant(row->value(t.indexOf(QString::fromLatin1(f)))); }
};

// Makes six rows: the five titles and row 5, where the first caption goes. It has to run before
// the fillers, because setting six rows later would cut off the report lines.
void titleRows(NetPosSheet &s, const GridTitles &t, int lastCol)
{
    s.setShape(6, lastCol + 1);
    for (int r = 0; r <= 4; ++r) {
        s.merge(r, 1, lastCol);
        s.setBold(r, 1, lastCol);
        s.at(r, 1).centred = true;
    }
    s.setText(0, 1, t.company);
    s.setText(1, 1, t.add1 + QLatin1Char(' ') + t.add2);
    s.setText(2, 1, t.add3 + QLatin1Char(' ') + t.add4);
    s.setText(3, 1, QStringLiteral("Net Position "));
}

// An as-on heading shows `from` alone; `to` is read only for a date range. Row 3 already holds a
// short text from titleRows, which is replaced here.
void dateRows(NetPosSheet &s, const GridTitles &t)
{
    s.setText(3, 1, t.asOn ? QString(QStringLiteral("Net Position As on Date :") + DateText::format(t.from))
                           : QStringLiteral("Net Position Date Range From :") + DateText::format(t.from) +
                                 QStringLiteral(" TO ") + DateText::format(t.to));
    s.setText(4, 1, QStringLiteral("Exchange :-") + t.exchange);
}

// Under MERVAL a section is a whole group, and its caption shows the client of the group's first
// row.
void caption(NetPosSheet &s, int row, int lastMerged, const Reader &r)
{
    s.merge(row, 1, lastMerged);
    GridCell &c = s.at(row, 1);
    c.bold = c.blue = c.centred = true;
    s.setText(row, 1, QStringLiteral("Client:  ") + r.text("CODE") + QStringLiteral("   ") + r.text("NAME"));
}

// The report lines of the generic (OTHER) and MERVAL layouts: they differ in
// their columns, what starts a section, and the caption's merged width.
void fillSections(NetPosSheet &s, const report::ReportTable &t, GridLayout layout, bool wirzo)
{
    const bool merval = layout == GridLayout::Merval;
    const int last = merval ? 16 : 17;
    s.setShape(6, last + 1);
    // Traced from the start: the client caption is on row 5, the column captions on 6 and the
    // first line on 7. If that section has one line, its totals are on 8, rows 9 and 10 stay blank
    // and the next caption is on 11. Without rows the loop writes nothing and there are no totals.
    int captionRow = 5, dataRow = 5;
    QString previous;
    Decimal clientQty, clientValue, clientMtm, grandValue, grandMtm;
    const QStringList captions = merval
        ? QStringList{QStringLiteral("Contract"), QStringLiteral("Symbol"), QStringLiteral("Expiry Date"),
                      QStringLiteral("StrikePrice"), QStringLiteral("Opt Type"), QStringLiteral("Buy Qty"),
                      QStringLiteral("Buy Value"), QStringLiteral("Buy AvgRate"), QStringLiteral("Sale Qty"),
                      QStringLiteral("Sale Value"), QStringLiteral("Sale AvgRate"), QStringLiteral("Net Qty"),
                      QStringLiteral("Net Value"), QStringLiteral("Avg Rate"), QStringLiteral("Clos Rate"), QStringLiteral("MTM")}
        : QStringList{QStringLiteral("Group"), QStringLiteral("Contract"), QStringLiteral("Symbol"),
                      QStringLiteral("Expiry Date"), QStringLiteral("StrikePrice"), QStringLiteral("Opt Type"),
                      QStringLiteral("Buy Qty"), QStringLiteral("Buy Value"), QStringLiteral("Sale Qty"),
                      QStringLiteral("Sale Value"), QStringLiteral("Net Qty"), QStringLiteral("Net Value"),
                      QStringLiteral("Avg Rate"), QStringLiteral("Clos Rate"), QStringLiteral("MTM"), QStringLiteral("Exchange")};
    // The generic captions start at column 2 because layNetPosGrid gives column 1 no width; it
    // still carries the start of the merged titles. The sixteen captions end exactly at `last`, so
    // one more without a wider shape would make at() throw.
    const int firstCaption = merval ? 1 : 2;
    // Net quantity, net value and MTM sit in columns 12, 13 and 16 in both layouts, which is why
    // one lambda serves them. Moving one of these columns in either layout means changing the
    // totals too.
    auto totals = [&](int row) {
        s.setText(row, 3, kClientTotals);
        s.setNumber(row, 12, clientQty, QStringLiteral("0.00"));
        s.setNumber(row, 13, clientValue, QStringLiteral("0.00"));
        s.setNumber(row, 16, clientMtm, QStringLiteral("0.00"));
    };
    Reader r{t};
    const char *sectionKey = merval ? "GRP" : "CODE";
    for (int i = 0; i < t.rows.size(); ++i) {
        r.row = &t.rows[i];
        QString key = r.text(sectionKey);
        // The test for the first row is needed because `previous` starts empty and would equal an
        // empty key, leaving the first section without captions.
        if (i == 0 || key != previous) {
            caption(s, captionRow, merval ? 14 : 17, r);
            s.ensureRow(++captionRow);
            s.setBold(captionRow, 1, merval ? 14 : 17);
            for (int c = 0; c < captions.size(); ++c)
                s.setText(captionRow, firstCaption + c, captions[c]);
            dataRow = captionRow + 1;
            s.ensureRow(dataRow);
        }
        const Decimal netQty = r.number("NET_QTY"), netValue = r.number("NET_VALUE");
        Decimal mtm = r.number("MTM");
        if (merval) {
            s.setText(dataRow, 1, r.text("INSTRUMENT_TYPE"));
            s.setText(dataRow, 2, r.text("SYMBOL"));
            s.setText(dataRow, 3, r.text("EXPIRYDATE"));
            s.setNumber(dataRow, 4, r.number("STRIKEPRICE"));
            s.setText(dataRow, 5, r.text("OPTIONTYPE"));
            const Decimal buyQty = r.number("PURQTY"), buyValue = r.number("PUR_VALUE");
            const Decimal saleQty = r.number("SALEQTY"), saleValue = r.number("SALE_VALUE");
            s.setNumber(dataRow, 6, buyQty);
            s.setNumber(dataRow, 7, buyValue, QStringLiteral("0.00"));
            // A side without quantity shows an average of 0, which avoids dividing by zero.
            // Otherwise a value of 3000 over a quantity of 4 gives 750.00.
            s.setNumber(dataRow, 8, buyQty.isZero() ? Decimal() : buyValue / buyQty, QStringLiteral("0.00"));
            s.setNumber(dataRow, 9, saleQty);
            s.setNumber(dataRow, 10, saleValue, QStringLiteral("0.00"));
            s.setNumber(dataRow, 11, saleQty.isZero() ? Decimal() : saleValue / saleQty, QStringLiteral("0.00"));
            s.setNumber(dataRow, 12, netQty);
            s.setNumber(dataRow, 13, netValue, QStringLiteral("0.00"));
            s.setNumber(dataRow, 14, r.number("AVGRATE"), QStringLiteral("0.0000"));
            s.setNumber(dataRow, 15, r.number("CLOSE_RATE"), QStringLiteral("0.0000"));
            s.setNumber(dataRow, 16, mtm, QStringLiteral("0.00"));
        } else {
            // Option rows are valued at the full closing price, not against the traded value: a
            // net quantity of 5 at 2.5 with multiplier 1000 gives 12500, and -5 gives -12500. The
            // totals below use this figure as well.
            if (!wirzo && r.text("INSTRUMENT_TYPE").left(3) == QLatin1String("OPT"))
                mtm = netQty * r.number("CLOSE_RATE") * r.number("MULTIPLIER");
            s.setText(dataRow, 2, r.text("GRP"));
            s.setText(dataRow, 3, r.text("INSTRUMENT_TYPE"));
            s.setText(dataRow, 4, r.text("SYMBOL"));
            s.setText(dataRow, 5, r.text("EXPIRYDATE"));
            s.setNumber(dataRow, 6, r.number("STRIKEPRICE"));
            s.setText(dataRow, 7, r.text("OPTIONTYPE"));
            s.setNumber(dataRow, 8, r.number("PURQTY"));
            s.setNumber(dataRow, 9, r.number("PUR_VALUE"), QStringLiteral("0.00"));
            s.setNumber(dataRow, 10, r.number("SALEQTY"));
            s.setNumber(dataRow, 11, r.number("SALE_VALUE"), QStringLiteral("0.00"));
            s.setNumber(dataRow, 12, netQty);
            s.setNumber(dataRow, 13, netValue, QStringLiteral("0.00"));
            s.setNumber(dataRow, 14, r.number("AVGRATE"), QStringLiteral("0.0000"));
            s.setNumber(dataRow, 15, r.number("CLOSE_RATE"), QStringLiteral("0.0000"));
            s.setNumber(dataRow, 16, mtm, QStringLiteral("0.00"));
            s.setText(dataRow, 17, r.text("EX1"));
        }
        previous = key.isEmpty() ? QStringLiteral("*") : key;
        clientQty += netQty;
        clientValue += netValue;
        // the exact MTM, not the two-place text shown
        clientMtm += mtm;
        s.ensureRow(++dataRow);
        captionRow = dataRow;
        const bool end = i + 1 == t.rows.size();
        QString nextKey;
        if (!end) {
            // Looks one row ahead, so that the section is closed while its sums are still those of
            // the current key.
            Reader n{t, &t.rows[i + 1]};
            nextKey = n.text(sectionKey);
        }
        // The last row closes both its section and the report. If its line is on row 20, the
        // section totals are on 21, the grand totals on 23 and the sheet ends with row 25. Value
        // and MTM have a grand total, the quantity has none.
        if (end) {
            totals(dataRow);
            grandValue += clientValue;
            grandMtm += clientMtm;
            const int totalsRow = dataRow;
            dataRow += 2;
            s.ensureRow(dataRow);
            s.setText(dataRow, 3, kTotals);
            s.setNumber(dataRow, 13, grandValue, QStringLiteral("0.00"));
            s.setNumber(dataRow, 16, grandMtm, QStringLiteral("0.00"));
            for (int b = totalsRow; b <= dataRow; ++b)
                s.setBold(b, 1, last);
            dataRow += 2;
            s.ensureRow(dataRow);
            captionRow = dataRow;
        } else if (nextKey != previous) {
            totals(dataRow);
            s.ensureRow(++dataRow);
            s.setBold(dataRow - 1, 1, last);
            s.setBold(dataRow, 1, last);
            grandValue += clientValue;
            grandMtm += clientMtm;
            // Cleared only after the totals row is written and the grand sums have taken the
            // section's figures; any earlier and both would lose them.
            clientQty = clientValue = clientMtm = Decimal();
            dataRow += 2;
            s.ensureRow(dataRow);
            captionRow = dataRow;
        }
    }
    // These formats reach only numbers written without a pattern, here the quantities in columns
    // 6, 9 and 12. The list is indexed by c - 6, so its eleven entries must match columns 6 to 16.
    // The strike in column 4 has no format and shows as it is.
    if (merval) {
        const QStringList f = {QStringLiteral("0"), QStringLiteral("0.00"), QStringLiteral("0.00"), QStringLiteral("0"),
                               QStringLiteral("0.00"), QStringLiteral("0.00"), QStringLiteral("0"), QStringLiteral("0.00"),
                               QStringLiteral("0.0000"), QStringLiteral("0.0000"), QStringLiteral("0.00")};
        for (int c = 6; c <= 16; ++c) {
            s.rightAligned.insert(c);
            s.formats[c] = f[c - 6];
        }
        for (int c = 1; c <= 16; ++c)
            s.fitted.insert(c);
    } else {
        for (int c = 8; c <= 17; ++c)
            s.rightAligned.insert(c);
        // Columns 14 and 15 need no entry, as their cells carry "0.0000" themselves. The totals in
        // column 12 likewise keep their own "0.00".
        const QList<QPair<int, const char *>> f = {{8, "0"}, {9, "0.00"}, {10, "0"}, {11, "0.00"},
                                                   {12, "0"}, {13, "0.00"}, {16, "0.00"}};
        for (const auto &[c, p] : f)
            s.formats[c] = QString::fromLatin1(p);
    }
}

// Walks the rows as fillSections does and places them alike, but sections are by client and the
// net quantity in column 6 is the only figure totalled. The shape drops to nine columns: the
// row-header column and the eight captions.
void fillQuild(NetPosSheet &s, const report::ReportTable &t)
{
    s.setShape(6, 9);
    int captionRow = 5, dataRow = 5;
    QString previous;
    Decimal clientQty, grandQty;
    const QStringList captions = {QStringLiteral("Contract Type"), QStringLiteral("Symbol"), QStringLiteral("Expiry Date"),
                                  QStringLiteral("StrikePrice"), QStringLiteral("Opt Type"), QStringLiteral("Net Qty (Lot)"),
                                  QStringLiteral("Clos Rate"), QStringLiteral("Exchange")};
    auto totals = [&](int row) {
        s.setText(row, 1, kClientTotals);
        s.setNumber(row, 6, clientQty, QStringLiteral("0.00"));
    };
    Reader r{t};
    for (int i = 0; i < t.rows.size(); ++i) {
        r.row = &t.rows[i];
        const QString code = r.text("CODE");
        if (i == 0 || code != previous) {
            caption(s, captionRow, 8, r);
            s.ensureRow(++captionRow);
            s.setBold(captionRow, 1, 8);
            for (int c = 0; c < captions.size(); ++c)
                s.setText(captionRow, 1 + c, captions[c]);
            dataRow = captionRow + 1;
            s.ensureRow(dataRow);
        }
        s.setText(dataRow, 1, r.text("INSTRUMENT_TYPE"));
        s.setText(dataRow, 2, r.text("SYMBOL"));
        s.setText(dataRow, 3, r.text("EXPIRYDATE"));
        s.setNumber(dataRow, 4, r.number("STRIKEPRICE"));
        s.setText(dataRow, 5, r.text("OPTIONTYPE"));
        s.setNumber(dataRow, 6, r.number("NET_QTY"));
        s.setNumber(dataRow, 7, r.number("CLOSE_RATE"), QStringLiteral("0.0000"));
        s.setText(dataRow, 8, r.text("EX1"));
        previous = code.isEmpty() ? QStringLiteral("*") : code;
        clientQty += r.number("NET_QTY");
        s.ensureRow(++dataRow);
        captionRow = dataRow;
        const bool end = i + 1 == t.rows.size();
        const QString nextCode = end ? QString() : Reader{t, &t.rows[i + 1]}.text("CODE");
        if (end) {
            totals(dataRow);
            grandQty += clientQty;
            const int totalsRow = dataRow;
            dataRow += 2;
            s.ensureRow(dataRow);
            s.setText(dataRow, 1, kTotals);
            s.setNumber(dataRow, 6, grandQty, QStringLiteral("0.00"));
            for (int b = totalsRow; b <= dataRow; ++b)
                s.setBold(b, 1, 8);
            dataRow += 2;
            s.ensureRow(dataRow);
        } else if (nextCode != previous) {
            totals(dataRow);
            s.ensureRow(++dataRow);
            s.setBold(dataRow - 1, 1, 8);
            s.setBold(dataRow, 1, 8);
            grandQty += clientQty;
            clientQty = Decimal();
            dataRow += 2;
            s.ensureRow(dataRow);
            captionRow = dataRow;
        }
    }
    for (int c = 6; c <= 8; ++c)
        s.rightAligned.insert(c);
    for (int c = 1; c <= 8; ++c)
        s.fitted.insert(c);
    // The lines show whole quantities while the totals keep their own pattern: 12 appears as 12 on
    // its line and as 12.00 in the totals.
    s.formats[6] = QStringLiteral("0");
}

} // namespace netposgrid

NetPosSheet layNetPosGrid(const report::ReportTable &rows, const GridTitles &titles, GridLayout layout, bool wirzo)
{
    using namespace netposgrid;
    NetPosSheet s;
    // the title rows of the window's load
    if (layout == GridLayout::Merval) {
        titleRows(s, titles, 16);
        // Covers columns 0 to 11; the rest have no entry and fall back to the default width.
        const int w[] = {20, 75, 75, 110, 80, 80, 50, 50, 90, 90, 90, 90};
        for (int c = 0; c < 12; ++c)
            s.widths[c] = w[c];
    } else {
        titleRows(s, titles, 17);
        const QList<QPair<int, int>> w = {{0, 10}, {1, 0}, {2, 75}, {3, 110}, {4, 80}, {5, 80}, {6, 50}, {7, 50},
                                          {8, 90}, {9, 90}, {10, 90}, {11, 90}, {17, 90}};
        for (const auto &[c, width] : w)
            s.widths[c] = width;
    }
    // the show action: the report lines, then the date and exchange rows
    switch (layout) {
    case GridLayout::Generic:
    case GridLayout::Merval: fillSections(s, rows, layout, wirzo); break;
    case GridLayout::Quild:
        fillQuild(s, rows);
        // the title rows now run over the narrowed grid
        for (int r = 0; r <= 4; ++r)
            s.merge(r, 1, 8);
        // Column 1 was given width 0 for the generic layout, which here would hide the contract
        // type. The other widths belonged to different columns, so these eight go back to the
        // default.
        for (int c = 1; c <= 8; ++c)
            s.widths.remove(c);
        break;
    }
    // Comes after titleRows, whose text in row 3 would otherwise replace the dates.
    dateRows(s, titles);
    return s;
}

QString netPosGridFileName(const QDate &from) { return QStringLiteral("DAV_NETPOS") + fileDate(from) + QStringLiteral(".xlsx"); }

// Grid column c becomes workbook column c - 1, since column 0 is left out; row numbers stay the
// same.
void writeNetPosSheet(const QString &path, const NetPosSheet &s, const QString &sheetName)
{
    report::XlsxBook book(path, sheetName, false);
    for (int c = 1; c < s.columnCount(); ++c) {
        // An absent width reads as -1 and gives 12, while a stored 0 keeps the column at no width.
        // Other widths are divided by 7, so 75 becomes about 10.7.
        const int w = s.widths.value(c, -1);
        if (w == 0)
            book.columnWidth(c - 1, 0);
        else if (w > 0)
            book.columnWidth(c - 1, w / 7.0);
        else
            book.columnWidth(c - 1, 12);
    }
    for (int r = 0; r < s.rowCount(); ++r) {
        for (int c = 1; c < s.columnCount(); ++c) {
            const GridCell &cell = s.at(r, c);
            report::XlsxBook::CellStyle style;
            style.bold = cell.bold;
            style.colour = cell.blue ? 0x0000FF : -1;
            if (cell.centred)
                style.align = report::Align::Center;
            else if (s.rightAligned.contains(c))
                style.align = report::Align::Right;
            if (cell.mergedTo > c) {
                // The end is held to the last column, in case a range was set for a wider grid.
                // Moving `c` to that end keeps the covered cells from being written over the
                // range. A merged cell is written as its text, even if it holds a number.
                const int lastCol = std::min(cell.mergedTo, s.columnCount() - 1);
                book.merge(r, c - 1, lastCol - 1, cell.text, style);
                c = lastCol;
                continue;
            }
            if (cell.number) {
                // Same precedence as shown(): the cell's own pattern, then the column's format.
                // The value itself is passed on, not its rounded text.
                style.pattern = cell.pattern.isEmpty() ? s.formats.value(c) : cell.pattern;
                book.cell(r, c - 1, QVariant::fromValue(*cell.number), style);
            } else if (!cell.text.isEmpty() || cell.bold) {
                // An empty bold cell is still written to carry its style across the totals rows;
                // other empty cells are skipped.
                book.cell(r, c - 1, cell.text, style);
            }
        }
    }
    book.close();
}

} // namespace kovra::positions
