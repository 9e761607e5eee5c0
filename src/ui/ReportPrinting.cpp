/*
 * Puts text files and laid-out reports on a printer, and picks which printer that is. A text print
 * goes through one replaceable function held in a static slot: by default it opens the file, sets
 * up the device and draws line by line, while a ScopedTextPrinter swaps in another for its
 * lifetime. A report instead gets its paper, title and line count set first, then is painted with
 * a page callback that can abort the job.
 */
#include "ui/ReportPrinting.h"

#include "core/PlainFile.h"
#include "report/PagedRenderer.h"
#include "report/PrinterChoice.h"

#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPainter>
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
    QStringList names;
    for (const QPrinterInfo &p : printers)
        names << p.printerName();
    const QString chosen = report::lastDotMatrixPrinter(names);
    if (chosen.isEmpty())
        return std::nullopt;
    // `names` runs parallel to `printers`, so an index in one fits the other. With names A, B, B
    // and B chosen, index 2 is taken, the last of the duplicates.
    return printers[names.lastIndexOf(chosen)];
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
    // An empty name leaves the printer as the caller set it.
    const QString name = report::printerFor(layout);
    if (!name.isEmpty())
        printer.setPrinterName(name);
}

namespace {

void printOnDevice(const QString &deviceName, const QString &path)
{
    PlainFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(notOpenedText(f.refusal(), QStringLiteral("nothing was printed"), QStringLiteral("Cannot read %1.").arg(path))
                                     .toStdString());
    // Latin-1 turns each byte into exactly one character, so the columns of the text stay aligned.
    const QString text = QString::fromLatin1(f.readAll());
    QPrinter printer(QPrinter::HighResolution);
    if (!deviceName.isEmpty())
        printer.setPrinterName(deviceName);
    if (!printer.isValid())
        throw std::runtime_error(deviceName.isEmpty() ? std::string("No printer is installed.")
                                                      : QStringLiteral("The printer %1 is not installed.").arg(deviceName).toStdString());
    printer.setDocName(QFileInfo(path).fileName());
    QPainter painter;
    if (!painter.begin(&printer))
        throw std::runtime_error(QStringLiteral("Cannot print on %1.").arg(printer.printerName()).toStdString());
    // 10 points of a fixed-pitch face are 12 characters an inch.
    QFont font(QStringLiteral("Courier"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPointSizeF(10);
    painter.setFont(font);
    // Measured against the printer, not the screen, so the line steps below are in the device's
    // own units.
    const QFontMetricsF metrics(font, &printer);
    const QStringList pages = text.split(QLatin1Char('\f'));
    // begin() has already opened the first page, so newPage() is called only between pages: "A\fB"
    // gives two pieces and one call.
    for (int p = 0; p < pages.size(); ++p) {
        if (p > 0 && !printer.newPage())
            throw std::runtime_error("The printer stopped.");
        // drawText() takes the baseline, so the first line starts one ascent down; at 0 its
        // letters would lie above the page's top.
        qreal y = metrics.ascent();
        for (const QString &line : pages[p].split(QLatin1Char('\n'))) {
            QString l = line;
            if (l.endsWith(QLatin1Char('\r')))
                l.chop(1);
            painter.drawText(QPointF(0, y), l);
            y += metrics.lineSpacing();
        }
    }
    painter.end();
}

TextPrinter &textPrinter()
{
    static TextPrinter printer = printOnDevice;
    return printer;
}

} // namespace

void printTextFile(const QString &deviceName, const QString &path) { textPrinter()(deviceName, path); }

// The old function is moved out before the new one goes in, so nested scopes restore correctly
// when they end in reverse order.
ScopedTextPrinter::ScopedTextPrinter(TextPrinter printer) : m_previous(std::move(textPrinter())) { textPrinter() = std::move(printer); }

ScopedTextPrinter::~ScopedTextPrinter() { textPrinter() = std::move(m_previous); }

void printReport(QPrinter &printer, const report::Report &report, const report::Progress &progress)
{
    const report::ReportLayout &layout = report.layout();
    if (printer.pageLayout().pageSize().id() != QPageSize::Custom)
        printer.setPageLayout(layout.pageLayout());
    printer.setDocName(layout.title);
    const report::LineCount lines = report.prepare();
    // A print stopped part way is aborted, not sent with the pages so far.
    const report::Progress pages = [&printer, progress](qint64 done, qint64 total) {
        // An empty `progress` means carry on. A throw aborts the job too, then travels on to the
        // caller.
        try {
            if (!progress || progress(done, total))
                return true;
        } catch (...) {
            printer.abort();
            throw;
        }
        printer.abort();
        return false;
    };
    report::paintReport(printer, layout, *report.bandSource(), lines, pages);
}

} // namespace kovra::ui
