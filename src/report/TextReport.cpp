#include "report/TextReport.h"

#include "core/Messages.h"
#include "core/ProgramFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStringEncoder>

namespace kovra::report {

namespace {

QString fit(const QString &text, int width, Align align)
{
    if (width <= 0)
        return QString();
    if (text.size() > width) {
        // A number that does not fit is shown as stars, never cut short.
        if (align == Align::Right)
            return QString(width, QLatin1Char('*'));
        return text.left(width);
    }
    switch (align) {
    case Align::Right: return text.rightJustified(width);
    case Align::Center: {
        const int left = (width - text.size()) / 2;
        return QString(QString(left, QLatin1Char(' ')) + text).leftJustified(width);
    }
    case Align::Left: break;
    }
    return text.leftJustified(width);
}

QString centred(const QString &text, int width)
{
    if (text.size() >= width)
        return text;
    return QString((width - text.size()) / 2, QLatin1Char(' ')) + text;
}

QString trimRight(QString s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
        --n;
    s.truncate(n);
    return s;
}

} // namespace

QString textReport(const ReportLayout &layout, const std::vector<Band> &bands)
{
    const int ncols = layout.columns.size();
    QList<int> start;
    int width = 0;
    for (int c = 0; c < ncols; ++c) {
        start << width;
        width += layout.columns[c].width + (c + 1 < ncols ? 1 : 0);
    }
    int firstTotal = ncols;
    for (int c = 0; c < ncols; ++c) {
        if (layout.columns[c].total) {
            firstTotal = c;
            break;
        }
    }
    const int labelWidth = firstTotal < ncols ? start[firstTotal] - 1 : width;

    QStringList head;
    if (!layout.title.isEmpty())
        head << centred(layout.title, width);
    for (const auto &t : layout.texts)
        head << centred(t.second, width);
    const int pageLine = head.size();
    head << QString(); // "Page n of m", filled per page
    const QString rule(width, QLatin1Char('-'));
    head << rule;
    QString captions;
    for (int c = 0; c < ncols; ++c)
        captions += fit(layout.columns[c].caption, layout.columns[c].width, layout.columns[c].align) +
                    (c + 1 < ncols ? QStringLiteral(" ") : QString());
    head << captions << rule;

    const int body = layout.linesPerPage - int(head.size());
    if (body < 1)
        throw std::invalid_argument("The report's page is too short for its headings.");
    const qsizetype pages = std::max<qsizetype>(1, (qsizetype(bands.size()) + body - 1) / body);

    QString out;
    out.reserve(qsizetype(bands.size() + pages * head.size()) * (width + 1));
    size_t b = 0;
    for (qsizetype page = 1; page <= pages; ++page) {
        if (page > 1)
            out += QLatin1Char('\f');
        head[pageLine] = QStringLiteral("Page %1 of %2").arg(page).arg(pages).rightJustified(width);
        for (const QString &h : head)
            out += trimRight(h) + QLatin1Char('\n');
        for (int line = 0; line < body && b < bands.size(); ++line, ++b) {
            const Band &band = bands[b];
            QString text;
            switch (band.kind) {
            case Band::GroupHeader:
                text = QString(2 * band.level, QLatin1Char(' ')) + band.label;
                break;
            case Band::Detail:
                for (int c = 0; c < ncols; ++c)
                    text += fit(band.cells.value(c), layout.columns[c].width, layout.columns[c].align) +
                            (c + 1 < ncols ? QStringLiteral(" ") : QString());
                break;
            case Band::GroupFooter:
            case Band::GrandTotal: {
                const QString indent(band.kind == Band::GroupFooter ? 2 * band.level : 0, QLatin1Char(' '));
                text = fit(QString(indent + band.label), labelWidth, Align::Left);
                for (int c = firstTotal; c < ncols; ++c) {
                    text = text.leftJustified(start[c]);
                    text += fit(band.cells.value(c), layout.columns[c].width, layout.columns[c].align);
                }
                break;
            }
            }
            out += trimRight(text) + QLatin1Char('\n');
        }
    }
    return out;
}

namespace {

void writeLatin1(const QString &path, const QString &text)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error(QStringLiteral("Cannot write %1: %2").arg(path, f.errorString()).toStdString());
    QStringEncoder latin1(QStringConverter::Latin1);
    const QByteArray bytes = latin1.encode(text);
    if (f.write(bytes) != bytes.size() || !f.flush())
        throw std::runtime_error(QStringLiteral("Cannot write %1: %2").arg(path, f.errorString()).toStdString());
}

} // namespace

void writeReportFile(const QString &text)
{
    writeLatin1(programFile(QStringLiteral("report.txt")), text);
}

void writeTextReport(const QString &path, const ReportLayout &layout, const std::vector<Band> &bands)
{
    writeLatin1(path, textReport(layout, bands));
}

QString missingBatchMessage(const QString &name)
{
    QString shown = name;
    if (!shown.isEmpty())
        shown[0] = shown[0].toUpper();
    return shown + QStringLiteral(".sh File is Missing in Program Folder!");
}

bool startPrintBatch(const QString &name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_]+$"));
    if (!plain.match(name).hasMatch())
        throw std::invalid_argument("A print batch is named by a plain file name.");
    const QString script = programFile(name + QStringLiteral(".sh"));
    if (!QFileInfo(script).isFile()) {
        Messages::current().information(missingBatchMessage(name));
        return false;
    }
    // The batch runs on its own; the program does not wait for the printer.
    QProcess p;
    p.setProgram(QStringLiteral("/bin/sh"));
    p.setArguments({script});
    p.setWorkingDirectory(programFolder());
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    if (!p.startDetached())
        throw std::runtime_error(QStringLiteral("Cannot start %1.").arg(script).toStdString());
    return true;
}

} // namespace kovra::report
