#pragma once

#include "report/Report.h"

#include <QPrinterInfo>

#include <functional>
#include <optional>

class QPrinter;

namespace kovra::ui {

// The names of the installed printers.
QStringList installedPrinters();

// The dot-matrix printer (see report::isDotMatrixPrinter) among the given (by
// default the installed) printers: the last of them in the system's list when
// several are installed.
std::optional<QPrinterInfo> findDotMatrixPrinter(const QList<QPrinterInfo> &printers = QPrinterInfo::availablePrinters());
// When such a printer is installed: chooses it for the layout (see
// report::selectDotMatrixPrinter). Returns whether one was found.
bool selectDotMatrixPrinter(report::ReportLayout &layout,
                            const QList<QPrinterInfo> &printers = QPrinterInfo::availablePrinters());
// Points a printer at the layout's printer, else the program's.
void choosePrinter(QPrinter &printer, const report::ReportLayout &layout);

// A paginated text file (pages parted by form feeds) on the printer of that
// device name (empty: the system's default), in a fixed-pitch font of 12
// characters an inch. Throws std::runtime_error when there is no such printer.
void printTextFile(const QString &deviceName, const QString &path);
// Tests: the text print hands the file to `printer` instead.
using TextPrinter = std::function<void(const QString &deviceName, const QString &path)>;
class ScopedTextPrinter {
public:
    explicit ScopedTextPrinter(TextPrinter printer);
    ~ScopedTextPrinter();
    ScopedTextPrinter(const ScopedTextPrinter &) = delete;
    ScopedTextPrinter &operator=(const ScopedTextPrinter &) = delete;

private:
    TextPrinter m_previous;
};

// The report on a printer, page by page as the lines are made, with the
// layout's paper and orientation unless the printer has a user paper size of
// its own. `progress` counts pages; a print it stops (or a throw from it) is
// aborted.
void printReport(QPrinter &printer, const report::Report &report, const report::Progress &progress = {});

} // namespace kovra::ui
