#pragma once

#include "report/ReportLayout.h"

namespace kovra::report {

// The dot-matrix printers the pre-printed layouts are made for, by device name.
// (Finding one among the installed printers, and printing, are the window
// side's: ui/ReportPrinting.h.)
bool isDotMatrixPrinter(const QString &deviceName);
// Chooses such a printer for the layout, with the user paper size 3500 x 2400
// (tenths of a millimetre), and makes it the program's printer.
void selectDotMatrixPrinter(ReportLayout &layout, const QString &deviceName);

// The printer the program prints on unless a layout names one (empty: the system's default).
QString programPrinter();
void setProgramPrinter(const QString &deviceName);
// The device a layout prints on: its own printer, else the program's (empty: the system's default).
QString printerFor(const ReportLayout &layout);

} // namespace kovra::report
