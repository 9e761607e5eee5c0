#pragma once

#include "report/ReportBands.h"

#include <memory>

namespace kovra::report {

// A prepared report: a layout and its data, ready to be shown, printed or
// exported. The formatted lines are built once, on first use.
class Report {
public:
    Report(ReportLayout layout, ReportTable table);
    // Runs the layout's query (bound values only).
    static std::shared_ptr<Report> run(db::Database &db, const ReportLayout &layout, const Progress &progress = {});

    const ReportLayout &layout() const { return m_layout; }
    ReportLayout &layout() { return m_layout; }
    const ReportTable &table() const { return m_table; }
    bool isEmpty() const { return m_table.isEmpty(); }
    const std::vector<Band> &bands(const Progress &progress = {}) const;

    // By the file's suffix: .pdf, .xlsx, .csv, or .txt (the text print).
    // Throws std::invalid_argument for any other suffix.
    void exportTo(const QString &path, const Progress &progress = {}) const;
    void exportPdf(const QString &path, const Progress &progress = {}) const;
    void exportXlsx(const QString &path, const Progress &progress = {}) const;
    void exportCsv(const QString &path, const Progress &progress = {}) const;
    void writeText(const QString &path, const Progress &progress = {}) const;
    // The text print: report.txt in the program folder, then the batch file
    // ("print", "printcont", "printvou" or "printview"). False when the batch
    // file is missing (the operator has been told).
    bool printText(const QString &batch = QStringLiteral("print"), const Progress &progress = {}) const;

private:
    ReportLayout m_layout;
    ReportTable m_table;
    mutable std::unique_ptr<std::vector<Band>> m_bands;
};

// The rows of the spreadsheet and CSV exports: headings, then every line of
// the report (group headers and footers carry their text in the first column).
void exportXlsx(const QString &path, const ReportLayout &layout, const std::vector<Band> &bands,
                const Progress &progress = {});
void exportCsv(const QString &path, const ReportLayout &layout, const std::vector<Band> &bands,
               const Progress &progress = {});
// One CSV field: quoted when it holds a comma, quote or line break.
QString csvField(const QString &text);

} // namespace kovra::report
