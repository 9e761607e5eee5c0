/*
 * Keeps a report's layout and rows together and turns them into PDF, spreadsheet, CSV or text. The
 * renderings take their lines from bandSource, which makes them afresh from the rows unless
 * bands() has already put them in memory. PDF and text need the number of lines in advance and get
 * it from prepare; spreadsheet and CSV are written without it. The free exportXlsx and exportCsv
 * further down do the actual writing and accept any BandSource.
 */
#include "report/Report.h"

#include "core/DocumentFile.h"
#include "core/ProgramFolder.h"
#include "db/Database.h"
#include "report/PagedRenderer.h"
#include "report/TextReport.h"
#include "report/XlsxBook.h"

#include <QFile>
#include <QFileInfo>

namespace kovra::report {

Report::Report(ReportLayout layout, const ReportTable &table) : m_layout(std::move(layout)), m_rows(memoryRows(table)) {}

Report::Report(ReportLayout layout, ColumnTable table) : m_layout(std::move(layout)), m_rows(memoryRows(std::move(table))) {}

// Shares the rows with the caller. They must not be null, as the methods use them without a test.
Report::Report(ReportLayout layout, std::shared_ptr<ReportRows> rows) : m_layout(std::move(layout)), m_rows(std::move(rows)) {}

std::shared_ptr<Report> Report::run(db::Database &db, const ReportLayout &layout, const Progress &progress)
{
    if (layout.sql.trimmed().isEmpty())
        throw std::invalid_argument("The report " + layout.name.toStdString() + " has no query.");
    // The rows go to a file as they come: the read keeps no more of them in
    // memory for a large report than for a small one.
    const db::LeanRead lean(db);
    // lean is declared before the query and so outlives it.
    db::Query q = db.query(layout.sql, layout.binds);
    // The report gets its own copy of the layout, so later changes to the caller's do not reach
    // it.
    return std::make_shared<Report>(layout, spoolRows(q, progress));
}

const ReportTable &Report::table() const
{
    // Converted once; the reference stays valid as long as the report lives.
    if (!m_table)
        m_table = std::make_unique<ReportTable>(toTable(*m_rows));
    return *m_table;
}

// What the line count depends on.
QString Report::shapeKey() const
{
    // Captions, widths and titles are left out, so changing them does not cause a recount. A
    // totalled column AMOUNT, a group CLIENT without a pattern that breaks pages, and a grand
    // total give "AMOUNT|T|/CLIENT||PG".
    QString k;
    for (const auto &c : m_layout.columns)
        k += c.field + QLatin1Char('|') + (c.total ? QLatin1Char('T') : QLatin1Char('-')) + QLatin1Char('|');
    k += QLatin1Char('/');
    for (const auto &g : m_layout.groups)
        k += g.field + QLatin1Char('|') + g.pattern + QLatin1Char('|') + (g.newPage ? QLatin1Char('P') : QLatin1Char('-'));
    k += m_layout.grandTotal ? QLatin1Char('G') : QLatin1Char('-');
    return k;
}

LineCount Report::prepare(const Progress &progress) const
{
    const QString key = shapeKey();
    // The layout can be changed through layout(), so the count is kept only while the key matches.
    // If countBands throws, the earlier count and key stay as they were. With a kept count,
    // progress is not called.
    if (!m_lineCount || key != m_countedFor) {
        m_lineCount = countBands(m_layout, *m_rows, progress);
        m_countedFor = key;
    }
    return *m_lineCount;
}

std::unique_ptr<BandSource> Report::bandSource(const Progress &progress, BandBuilder::Cells cells) const
{
    // Lines already in memory are replayed; progress and cells have no effect then.
    if (m_bands)
        return std::make_unique<BandList>(*m_bands);
    return std::make_unique<BandBuilder>(m_layout, *m_rows, progress, cells);
}

const std::vector<Band> &Report::bands(const Progress &progress) const
{
    if (!m_bands)
        m_bands = std::make_unique<std::vector<Band>>(buildBands(m_layout, *m_rows, progress));
    return *m_bands;
}

void Report::exportTo(const QString &path, const Progress &progress) const
{
    // Only the part after the last dot counts, in any letter case: "note.v2.PDF" is a PDF. A path
    // without a suffix is refused.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("pdf"))
        exportPdf(path, progress);
    else if (suffix == QLatin1String("xlsx"))
        exportXlsx(path, progress);
    else if (suffix == QLatin1String("csv"))
        exportCsv(path, progress);
    else if (suffix == QLatin1String("txt"))
        writeText(path, progress);
    else
        throw std::invalid_argument(QStringLiteral("Cannot export a report as %1.").arg(path).toStdString());
}

void Report::exportPdf(const QString &path, const Progress &progress) const
{
    // Counting and reading run without progress here, because the caller's progress counts pages
    // during the painting.
    const LineCount lines = prepare();
    report::exportPdf(path, m_layout, *bandSource(), lines, progress);
}

void Report::exportXlsx(const QString &path, const Progress &progress) const
{
    // The sheet is filled from the bands' values and labels, so formatted cell texts are not asked
    // for. Progress goes to the source alone and is thus not reported twice.
    report::exportXlsx(path, m_layout, *bandSource(progress, BandBuilder::Cells::ValuesOnly));
}

void Report::exportCsv(const QString &path, const Progress &progress) const
{
    report::exportCsv(path, m_layout, *bandSource(progress));
}

void Report::writeText(const QString &path, const Progress &progress) const
{
    // Progress covers both passes over the rows: the count, when one is needed, and the writing.
    const LineCount lines = prepare(progress);
    writeTextReport(path, m_layout, *bandSource(progress), lines);
}

bool Report::printText(const QString &batch, const Progress &progress) const
{
    // The batch runs only after the text file is written; an exception from writeText keeps it
    // from starting.
    writeText(workFile(QStringLiteral("report.txt")), progress);
    return runPrintBatch(batch);
}

namespace {

// Gives the column count when no column is totalled. The callers' "> 0" is therefore false only
// when the first column itself holds a total, which leaves no cell for the label.
int firstTotal(const ReportLayout &layout)
{
    for (int c = 0; c < layout.columns.size(); ++c)
        if (layout.columns[c].total)
            return c;
    return layout.columns.size();
}

} // namespace

void exportXlsx(const QString &path, const ReportLayout &layout, BandSource &bands, qint64 lineCount,
                const Progress &progress)
{
    XlsxBook book(path, layout.title.isEmpty() ? layout.name : layout.title);
    const int ncols = layout.columns.size();
    // A column of width 12 with the caption "Amount" gets 12 + 2 = 14.
    for (int c = 0; c < ncols; ++c)
        book.columnWidth(c, std::max(layout.columns[c].width, int(layout.columns[c].caption.size())) + 2);
    int row = 0;
    if (!layout.title.isEmpty())
        book.text(row++, 0, layout.title, true);
    for (const auto &t : layout.texts)
        book.text(row++, 0, t.second);
    // Leaves an empty row above the captions, but only if a title or text precedes them.
    if (row > 0)
        ++row;
    for (int c = 0; c < ncols; ++c)
        book.text(row, c, layout.columns[c].caption, true);
    // After the step, row is both the first data row and the number of rows above it: a title and
    // two texts put the captions in row 4, counted from 0, and 5 rows are frozen.
    book.freezeRows(++row);
    // Each column's cell format, made once.
    std::vector<XlsxBook::CellFormat> detail, total;
    for (const auto &c : layout.columns) {
        detail.push_back(book.cellFormat(c.pattern, false));
        // A total without a pattern shows two decimals, while a detail cell gets the empty pattern
        // as it is.
        total.push_back(book.cellFormat(c.pattern.isEmpty() ? QStringLiteral("0.00") : c.pattern, true));
    }
    const bool labelFits = firstTotal(layout) > 0;
    qint64 done = 0;
    Band b;
    while (bands.next(b)) {
        switch (b.kind) {
        case Band::GroupHeader: book.text(row, 0, b.label, true); break;
        case Band::Detail:
            // values is indexed without a bounds test, so a detail band must hold one for every
            // column.
            for (int c = 0; c < ncols; ++c)
                book.value(row, c, b.values[size_t(c)], detail[size_t(c)]);
            break;
        case Band::GroupFooter:
        case Band::GrandTotal:
            if (labelFits)
                book.text(row, 0, b.label, true);
            for (int c = 0; c < ncols; ++c)
                if (layout.columns[c].total)
                    book.number(row, c, b.values[size_t(c)].number, total[size_t(c)]);
            break;
        }
        ++row;
        // Asked at every 2000th line only. A refusal throws before close is reached.
        if (progress && ++done % 2000 == 0 && !progress(done, lineCount))
            throw Cancelled();
    }
    book.close();
}

void exportXlsx(const QString &path, const ReportLayout &layout, const std::vector<Band> &bands,
                const Progress &progress)
{
    BandList list(bands);
    exportXlsx(path, layout, list, qint64(bands.size()), progress);
}

QString csvField(const QString &text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n')) &&
        !text.contains(QLatin1Char('\r')))
        return text;
    // Quotes inside are doubled before the outer ones go on: 5" pipe, long becomes "5"" pipe,
    // long".
    QString q = text;
    q.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

void exportCsv(const QString &path, const ReportLayout &layout, BandSource &bands, qint64 lineCount,
               const Progress &progress)
{
    DocumentFile f(path);
    const int ncols = layout.columns.size();
    const bool labelFits = firstTotal(layout) > 0;
    QString s;
    auto line = [&](const QStringList &cells, const QString &first) {
        s.clear();
        for (int c = 0; c < ncols; ++c) {
            if (c)
                s += QLatin1Char(',');
            // A null `first` means "use the row's own cell", whereas an empty but non-null label
            // still replaces it.
            s += csvField(c == 0 && !first.isNull() ? first : cells.value(c));
        }
        s += QLatin1String("\r\n");
        f.write(s.toUtf8());
    };
    QStringList head;
    for (const auto &c : layout.columns)
        head << c.caption;
    line(head, QString());
    qint64 done = 0;
    Band b;
    while (bands.next(b)) {
        // Group and total lines carry their label in the first cell unless that column is
        // totalled, as in the spreadsheet.
        line(b.cells, b.kind != Band::Detail && labelFits ? b.label : QString());
        if (progress && ++done % 2000 == 0 && !progress(done, lineCount))
            throw Cancelled();
    }
    // Reached only when every line has been written; a cancelled export leaves without committing.
    f.commit();
}

void exportCsv(const QString &path, const ReportLayout &layout, const std::vector<Band> &bands,
               const Progress &progress)
{
    BandList list(bands);
    exportCsv(path, layout, list, qint64(bands.size()), progress);
}

} // namespace kovra::report
