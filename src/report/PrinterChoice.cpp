/*
 * Settles which device a layout prints on, from the layout's own printer name and one kept in
 * memory for the whole program. selectDotMatrixPrinter sets both names; printerFor prefers the
 * layout's.
 */
#include "report/PrinterChoice.h"

namespace kovra::report {

namespace {
QString g_programPrinter;
}

bool isDotMatrixPrinter(const QString &deviceName)
{
    static const QStringList names{QStringLiteral("EPSON LQ-2090 ESC/P 2 Ver 2.0"),
                                   QStringLiteral("Epson LQ-2070 ESC/P 2"), QStringLiteral("Epson LQ-1070 ESC/P 2")};
    // An exact match, letter case included.
    return names.contains(deviceName);
}

void selectDotMatrixPrinter(ReportLayout &layout, const QString &deviceName, int widthTenthsMm, int heightTenthsMm)
{
    layout.printer = deviceName;
    layout.setUserPaper(widthTenthsMm, heightTenthsMm);
    setProgramPrinter(deviceName);
}

QString lastDotMatrixPrinter(const QStringList &deviceNames)
{
    // Walks from the back, so the first hit is the last in the list.
    for (auto it = deviceNames.crbegin(); it != deviceNames.crend(); ++it)
        if (isDotMatrixPrinter(*it))
            return *it;
    return QString();
}

QString programPrinter() { return g_programPrinter; }

void setProgramPrinter(const QString &deviceName) { g_programPrinter = deviceName; }

QString printerFor(const ReportLayout &layout) { return layout.printer.isEmpty() ? g_programPrinter : layout.printer; }

} // namespace kovra::report
