#pragma once

#include "report/ReportLayout.h"

#include <QPrinterInfo>

#include <optional>

class QPrinter;

namespace kovra::report {

// The dot-matrix printers the pre-printed layouts are made for, by device name.
bool isDotMatrixPrinter(const QString &deviceName);
// The first of them among the given (by default the installed) printers.
std::optional<QPrinterInfo> findDotMatrixPrinter(const QList<QPrinterInfo> &printers = QPrinterInfo::availablePrinters());
// When such a printer is installed: chooses it for the layout, with the user
// paper size 3500 x 2400 (tenths of a millimetre), and makes it the program's
// printer. Returns whether one was found.
bool selectDotMatrixPrinter(ReportLayout &layout,
                            const QList<QPrinterInfo> &printers = QPrinterInfo::availablePrinters());
void selectDotMatrixPrinter(ReportLayout &layout, const QString &deviceName);

// The printer the program prints on unless a layout names one (empty: the system's default).
QString programPrinter();
void setProgramPrinter(const QString &deviceName);
// Points a printer at the layout's printer, else the program's.
void choosePrinter(QPrinter &printer, const ReportLayout &layout);

} // namespace kovra::report
