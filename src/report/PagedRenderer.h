#pragma once

#include "report/ReportBands.h"

class QPagedPaintDevice;
class QPrinter;

namespace kovra::report {

// Paints the report page by page on a paged device (a PDF writer or a
// printer) whose page layout is already set: title, text fields and column
// headings on every page, "Page n of m" at the foot. Returns the page count.
int paintReport(QPagedPaintDevice &device, const ReportLayout &layout, const std::vector<Band> &bands,
                const Progress &progress = {});

// The report as a PDF file.
void exportPdf(const QString &path, const ReportLayout &layout, const std::vector<Band> &bands,
               const Progress &progress = {});
// The report on a printer, with the layout's paper and orientation unless the
// printer has a user paper size of its own.
void printReport(QPrinter &printer, const ReportLayout &layout, const std::vector<Band> &bands,
                 const Progress &progress = {});

} // namespace kovra::report
