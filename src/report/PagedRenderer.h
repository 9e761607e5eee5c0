#pragma once

#include "report/ReportBands.h"

class QPagedPaintDevice;

namespace kovra::report {

// Paints the report page by page on a paged device (a PDF writer or a
// printer) whose page layout is already set: title, text fields and column
// headings on every page, "Page n of m" at the foot. The lines are taken from
// `bands` as each page is drawn; `lineCount` says how many there are (for the
// page count); a header of a group that breaks pages starts a new one.
// `progress` counts pages. Returns the page count.
int paintReport(QPagedPaintDevice &device, const ReportLayout &layout, BandSource &bands, const LineCount &lineCount,
                const Progress &progress = {});
int paintReport(QPagedPaintDevice &device, const ReportLayout &layout, const std::vector<Band> &bands,
                const Progress &progress = {});

// The report as a PDF file.
void exportPdf(const QString &path, const ReportLayout &layout, BandSource &bands, const LineCount &lineCount,
               const Progress &progress = {});
void exportPdf(const QString &path, const ReportLayout &layout, const std::vector<Band> &bands,
               const Progress &progress = {});

} // namespace kovra::report
