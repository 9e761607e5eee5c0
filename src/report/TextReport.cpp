#include "report/TextReport.h"

#include "core/RunPause.h"
#include "core/DocumentFile.h"
#include "core/Messages.h"
#include "core/PlainFile.h"
#include "core/ProgramFolder.h"
#include "core/Refusal.h"
#include "core/SharedFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStringEncoder>

#include <memory>

#include <unistd.h>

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

namespace {

// Lays the lines out page by page and hands each text line (with its line
// end, and the form feed before a page) to `out`.
void layOut(const ReportLayout &layout, BandSource &bands, const LineCount &lineCount,
            const std::function<void(const QString &)> &out)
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
    const qint64 pages = lineCount.pages(body);

    qint64 page = 0;
    int line = 0;
    auto startPage = [&] {
        if (page > 0)
            out(QStringLiteral("\f"));
        ++page;
        line = 0;
        head[pageLine] = QStringLiteral("Page %1 of %2").arg(page).arg(pages).rightJustified(width);
        for (const QString &h : head)
            out(trimRight(h) + QLatin1Char('\n'));
    };
    startPage();
    Band band;
    while (bands.next(band)) {
        if (line == body || (band.newPage && line > 0))
            startPage();
        ++line;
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
        out(trimRight(text) + QLatin1Char('\n'));
    }
}

} // namespace

QString textReport(const ReportLayout &layout, const std::vector<Band> &bands)
{
    QString out;
    BandList list(bands);
    layOut(layout, list, LineCount::of(bands), [&](const QString &line) { out += line; });
    return out;
}

namespace {

// A Latin-1 file written as it is made, put in place when complete.
class Latin1File {
public:
    explicit Latin1File(const QString &path) : m_file(path) {}
    void write(const QString &text)
    {
        m_buf += m_latin1.encode(text);
        if (m_buf.size() > (1 << 20))
            flush();
    }
    void close()
    {
        flush();
        m_file.commit();
    }

private:
    void flush()
    {
        m_file.write(m_buf);
        m_buf.clear();
    }

    DocumentFile m_file;
    QStringEncoder m_latin1{QStringConverter::Latin1};
    QByteArray m_buf;
};

void writeLatin1(const QString &path, const QString &text)
{
    Latin1File f(path);
    f.write(text);
    f.close();
}

} // namespace

void writeTextReport(const QString &path, const ReportLayout &layout, BandSource &bands, const LineCount &lineCount)
{
    Latin1File f(path);
    layOut(layout, bands, lineCount, [&](const QString &line) { f.write(line); });
    f.close();
}

void writeReportFile(const QString &text)
{
    writeLatin1(workFile(QStringLiteral("report.txt")), text);
}

void writeTextReport(const QString &path, const ReportLayout &layout, const std::vector<Band> &bands)
{
    BandList list(bands);
    writeTextReport(path, layout, list, LineCount::of(bands));
}

QString missingBatchMessage(const QString &name)
{
    QString shown = name;
    if (!shown.isEmpty())
        shown[0] = shown[0].toUpper();
    return shown + QStringLiteral(".sh File is Missing in Program Folder!");
}

QString printBatchFile(const QString &name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_]+$"));
    if (!plain.match(name).hasMatch())
        throw std::invalid_argument("A print batch is named by a plain file name.");
    const QString exact = programFile(name + QStringLiteral(".sh"));
    // what stands under the batch's name and is none (a FIFO, a folder, a link of another's)
    if (auto refusal = plainEntryRefusal(exact))
        throw Refusal(QStringLiteral("The print batch is not run: %1").arg(refusal->text(QStringLiteral("nothing was printed"))), QString(),
                      QStringLiteral("Print"), Messages::Icon::Warning);
    QStringList scripts;
    if (QFileInfo(exact).isFile())
        scripts << exact;
    // the batches are named without regard to case: "PRINTCONT" and "printcont" are one
    const QDir folder(programFolder());
    for (const QString &other : folder.entryList({name + QStringLiteral(".sh")}, QDir::Files, QDir::Name))
        if (folder.filePath(other) != exact)
            scripts << folder.filePath(other);
    // Run in the operator's name: only the installation's own batch, never
    // one another operator could have written or put in the folder.
    QString problem;
    for (const QString &script : std::as_const(scripts)) {
        const QString why = sharedFileProblem(script);
        if (why.isEmpty())
            return script;
        if (problem.isEmpty())
            problem = why;
    }
    if (!problem.isEmpty())
        throw Refusal(QStringLiteral("The print batch is not run: %1").arg(problem), QString(), QStringLiteral("Print"),
                      Messages::Icon::Warning);
    return QString();
}

namespace {

int g_printBatchWait = 30000;

// The last line a batch wrote, cut to what a message can show.
QString lastLineOf(QFile &output)
{
    if (!output.seek(0))
        return QString();
    const QStringList lines = QString::fromLocal8Bit(output.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        const QString line = lines[i].trimmed();
        if (!line.isEmpty())
            return line.size() > 200 ? line.left(200) + QStringLiteral("...") : line;
    }
    return QString();
}

} // namespace

void setPrintBatchWait(int ms) { g_printBatchWait = ms; }

PrintOutcome printThroughBatch(const QString &name)
{
    PrintOutcome out;
    const QString script = printBatchFile(name);
    if (script.isEmpty()) {
        out.text = missingBatchMessage(name);
        return out;
    }
    const QString shown = QFileInfo(script).fileName();
    // What the batch says goes to a file of its own, never a pipe: a batch
    // still running when the wait ends goes on without filling one.
    TemporaryFile output(QStringLiteral("kovra-print-"), QStringLiteral(".log"));
    if (!output.isValid())
        throw std::runtime_error(QStringLiteral("Cannot make a file for what %1 says: %2").arg(shown, output.problem()).toStdString());
    auto *p = new QProcess;
    p->setProgram(QStringLiteral("/bin/sh"));
    p->setArguments({script});
    // in the folder of the report.txt just written (the operator's own in a shared program folder)
    p->setWorkingDirectory(workFolder());
    p->setStandardInputFile(QProcess::nullDevice());
    // its output and errors into the file made here, by its descriptor
    p->setProcessChannelMode(QProcess::ForwardedChannels);
    const int log = output.handle();
    p->setChildProcessModifier([log] {
        ::dup2(log, STDOUT_FILENO);
        ::dup2(log, STDERR_FILENO);
    });
    p->start();
    if (!p->waitForStarted()) {
        const QString why = p->errorString();
        delete p;
        throw std::runtime_error(QStringLiteral("Cannot start %1: %2").arg(script, why).toStdString());
    }
    // The windows paint while the batch spools the file (lp ends at once).
    QElapsedTimer waited;
    waited.start();
    while (!p->waitForFinished(100)) {
        if (p->state() == QProcess::NotRunning)
            break;
        if (waited.elapsed() >= g_printBatchWait) {
            // Left to end on its own: a QProcess destroyed kills its program.
            QObject::connect(p, &QProcess::finished, p, &QObject::deleteLater);
            out.text = QStringLiteral("The print batch %1 has not ended after %2 seconds: it goes on by itself, and whether "
                                      "report.txt was printed is not known.")
                           .arg(shown, QString::number(g_printBatchWait / 1000.0, 'g', 3));
            return out;
        }
        TurnMeanwhile();
    }
    const std::unique_ptr<QProcess> done(p);
    const QString said = lastLineOf(output);
    if (done->exitStatus() != QProcess::NormalExit) {
        out.text = QStringLiteral("The print batch %1 was stopped before it ended%2: report.txt may not have been printed.")
                       .arg(shown, said.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(said));
        return out;
    }
    if (done->exitCode() != 0) {
        out.text = QStringLiteral("The print batch %1 failed (exit status %2): %3\nreport.txt was not printed.")
                       .arg(shown)
                       .arg(done->exitCode())
                       .arg(said.isEmpty() ? QStringLiteral("it said nothing.") : said);
        return out;
    }
    out.sent = true;
    out.text = QStringLiteral("report.txt sent to the printer by %1%2").arg(shown, said.isEmpty() ? QString() : QStringLiteral(": ") + said);
    return out;
}

bool runPrintBatch(const QString &name)
{
    const PrintOutcome out = printThroughBatch(name);
    // A missing batch keeps its own plain message; a failed one is a warning.
    const bool missing = !out.sent && out.text == missingBatchMessage(name);
    Messages::current().show(out.text, QStringLiteral("Message"),
                             out.sent || missing ? Messages::Icon::Information : Messages::Icon::Warning);
    return out.sent;
}

} // namespace kovra::report
