#pragma once

#include "report/ReportBands.h"

#include <memory>
#include <optional>

namespace kovra::report {

// A prepared report: a layout and its rows, ready to be shown, printed or
// exported as often as wanted. Rows a query hands over are spooled to a
// temporary file; every rendering reads them again and formats and draws them
// a page (or a sheet row) at a time, so memory stays flat whatever the size.
class Report {
public:
    Report(ReportLayout layout, const ReportTable &table);
    Report(ReportLayout layout, ColumnTable table);
    Report(ReportLayout layout, std::shared_ptr<ReportRows> rows);
    // Runs the layout's query (bound values only) and spools its rows.
    static std::shared_ptr<Report> run(db::Database &db, const ReportLayout &layout, const Progress &progress = {});

    const ReportLayout &layout() const { return m_layout; }
    ReportLayout &layout() { return m_layout; }
    const ReportRows &rows() const { return *m_rows; }
    qint64 rowCount() const { return m_rows->size(); }
    bool isEmpty() const { return m_rows->size() == 0; }
    // Every row in memory, read on first use (small reports, tests).
    const ReportTable &table() const;

    // Checks the layout against the rows (fields, totals) in one pass that
    // keeps nothing, and returns the number of lines; throws as BandBuilder.
    LineCount prepare(const Progress &progress = {}) const;
    // The lines, made as they are read.
    std::unique_ptr<BandSource> bandSource(const Progress &progress = {},
                                           BandBuilder::Cells cells = BandBuilder::Cells::Formatted) const;
    // Every line in memory, made on first use (small reports, tests).
    const std::vector<Band> &bands(const Progress &progress = {}) const;

    // By the file's suffix: .pdf, .xlsx, .csv, or .txt (the text print).
    // Throws std::invalid_argument for any other suffix.
    void exportTo(const QString &path, const Progress &progress = {}) const;
    void exportPdf(const QString &path, const Progress &progress = {}) const;
    void exportXlsx(const QString &path, const Progress &progress = {}) const;
    void exportCsv(const QString &path, const Progress &progress = {}) const;
    void writeText(const QString &path, const Progress &progress = {}) const;
    // The text print: report.txt in workFolder(), then the batch file
    // ("print", "printcont", "printvou" or "printview"). False when the batch
    // file is missing (the operator has been told).
    bool printText(const QString &batch = QStringLiteral("print"), const Progress &progress = {}) const;

private:
    QString shapeKey() const;

    ReportLayout m_layout;
    std::shared_ptr<ReportRows> m_rows;
    mutable std::unique_ptr<ReportTable> m_table;
    mutable std::unique_ptr<std::vector<Band>> m_bands;
    mutable QString m_countedFor; // the layout's shape the line count was made for
    mutable std::optional<LineCount> m_lineCount;
};

// The rows of the spreadsheet and CSV exports: headings, then every line of
// the report (group headers and footers carry their text in the first column).
// `progress` counts lines against `lineCount` (-1: unknown).
void exportXlsx(const QString &path, const ReportLayout &layout, BandSource &bands, qint64 lineCount = -1,
                const Progress &progress = {});
void exportCsv(const QString &path, const ReportLayout &layout, BandSource &bands, qint64 lineCount = -1,
               const Progress &progress = {});
void exportXlsx(const QString &path, const ReportLayout &layout, const std::vector<Band> &bands,
                const Progress &progress = {});
void exportCsv(const QString &path, const ReportLayout &layout, const std::vector<Band> &bands,
               const Progress &progress = {});
// One CSV field: quoted when it holds a comma, quote or line break.
QString csvField(const QString &text);

} // namespace kovra::report
