#include "report/PrinterChoice.h"

#include <QPrinter>

namespace kovra::report {

namespace {
QString g_programPrinter;
}

bool isDotMatrixPrinter(const QString &deviceName)
{
    static const QStringList names{QStringLiteral("EPSON LQ-2090 ESC/P 2 Ver 2.0"),
                                   QStringLiteral("Epson LQ-2070 ESC/P 2"), QStringLiteral("Epson LQ-1070 ESC/P 2")};
    return names.contains(deviceName);
}

std::optional<QPrinterInfo> findDotMatrixPrinter(const QList<QPrinterInfo> &printers)
{
    for (const QPrinterInfo &p : printers)
        if (isDotMatrixPrinter(p.printerName()))
            return p;
    return std::nullopt;
}

void selectDotMatrixPrinter(ReportLayout &layout, const QString &deviceName)
{
    layout.printer = deviceName;
    layout.setUserPaper(3500, 2400);
    setProgramPrinter(deviceName);
}

bool selectDotMatrixPrinter(ReportLayout &layout, const QList<QPrinterInfo> &printers)
{
    const auto found = findDotMatrixPrinter(printers);
    if (!found)
        return false;
    selectDotMatrixPrinter(layout, found->printerName());
    return true;
}

QString programPrinter() { return g_programPrinter; }

void setProgramPrinter(const QString &deviceName) { g_programPrinter = deviceName; }

void choosePrinter(QPrinter &printer, const ReportLayout &layout)
{
    const QString name = layout.printer.isEmpty() ? g_programPrinter : layout.printer;
    if (!name.isEmpty())
        printer.setPrinterName(name);
}

} // namespace kovra::report
