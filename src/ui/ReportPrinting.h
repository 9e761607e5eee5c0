#pragma once

#include "report/Report.h"

#include <QPrinterInfo>

#include <optional>

class QPrinter;

namespace kovra::ui {

// The names of the installed printers.
QStringList installedPrinters();

// The first dot-matrix printer (see report::isDotMatrixPrinter) among the
// given (by default the installed) printers.
std::optional<QPrinterInfo> findDotMatrixPrinter(const QList<QPrinterInfo> &printers = QPrinterInfo::availablePrinters());
// When such a printer is installed: chooses it for the layout (see
// report::selectDotMatrixPrinter). Returns whether one was found.
bool selectDotMatrixPrinter(report::ReportLayout &layout,
                            const QList<QPrinterInfo> &printers = QPrinterInfo::availablePrinters());
// Points a printer at the layout's printer, else the program's.
void choosePrinter(QPrinter &printer, const report::ReportLayout &layout);

// The report on a printer, page by page as the lines are made, with the
// layout's paper and orientation unless the printer has a user paper size of
// its own. `progress` counts pages.
void printReport(QPrinter &printer, const report::Report &report, const report::Progress &progress = {});

} // namespace kovra::ui
