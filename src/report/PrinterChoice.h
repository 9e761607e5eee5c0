#pragma once

#include "report/ReportLayout.h"

namespace kovra::report {

// The dot-matrix printers the pre-printed layouts are made for, by device name.
// (Finding one among the installed printers, and printing, are the window
// side's: ui/ReportPrinting.h.)
bool isDotMatrixPrinter(const QString &deviceName);
// Chooses such a printer for the layout, with a user paper size (tenths of a
// millimetre, 3500 x 2400 unless given), and makes it the program's printer.
void selectDotMatrixPrinter(ReportLayout &layout, const QString &deviceName, int widthTenthsMm = 3500,
                            int heightTenthsMm = 2400);
// The last of the devices, in their order, that is such a printer (empty: none).
QString lastDotMatrixPrinter(const QStringList &deviceNames);

// The printer the program prints on unless a layout names one (empty: the system's default).
QString programPrinter();
void setProgramPrinter(const QString &deviceName);
// The device a layout prints on: its own printer, else the program's (empty: the system's default).
QString printerFor(const ReportLayout &layout);

} // namespace kovra::report
