#include "ui/ReportPrinting.h"

#include "report/PagedRenderer.h"
#include "report/PrinterChoice.h"

#include <QPrinter>

namespace kovra::ui {

QStringList installedPrinters()
{
    QStringList out;
    for (const QPrinterInfo &p : QPrinterInfo::availablePrinters())
        out << p.printerName();
    return out;
}

std::optional<QPrinterInfo> findDotMatrixPrinter(const QList<QPrinterInfo> &printers)
{
    for (const QPrinterInfo &p : printers)
        if (report::isDotMatrixPrinter(p.printerName()))
            return p;
    return std::nullopt;
}

bool selectDotMatrixPrinter(report::ReportLayout &layout, const QList<QPrinterInfo> &printers)
{
    const auto found = findDotMatrixPrinter(printers);
    if (!found)
        return false;
    report::selectDotMatrixPrinter(layout, found->printerName());
    return true;
}

void choosePrinter(QPrinter &printer, const report::ReportLayout &layout)
{
    const QString name = report::printerFor(layout);
    if (!name.isEmpty())
        printer.setPrinterName(name);
}

void printReport(QPrinter &printer, const report::Report &report, const report::Progress &progress)
{
    const report::ReportLayout &layout = report.layout();
    if (printer.pageLayout().pageSize().id() != QPageSize::Custom)
        printer.setPageLayout(layout.pageLayout());
    printer.setDocName(layout.title);
    const qint64 lines = report.prepare();
    report::paintReport(printer, layout, *report.bandSource(), lines, progress);
}

} // namespace kovra::ui
