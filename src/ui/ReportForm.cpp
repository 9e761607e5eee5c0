/*
 * Carries a report from its criteria to a viewer, a file or a printer. A form's prepare() gives
 * the layout, reader() turns it into a read, and the read, the layout and the drawing or writing
 * run off the window's thread through the form's FormKit, which shows the steps and takes the
 * operator's stop. Viewers, questions and messages come afterwards on the window's thread. The
 * form keeps the last report in m_last and the last text file in m_lastText, which exportShown()
 * and printLastText() use again. The free functions do the same work for windows that are not a
 * ReportForm.
 */
#include "ui/ReportForm.h"

#include "common/Session.h"
#include "common/ShowError.h"
#include "core/DocumentFile.h"
#include "core/Messages.h"
#include "core/ProgramFolder.h"
#include "db/Clock.h"
#include "db/Database.h"
#include "report/PrinterChoice.h"
#include "report/TextReport.h"
#include "ui/ReportPrinting.h"
#include "ui/ExportFile.h"
#include "ui/FrmMG13.h"
#include "ui/ReportProgress.h"

#include <QDir>
#include <QFileInfo>
#include <QVBoxLayout>
#include <QKeyEvent>
#include <QPrinter>
#include <QPushButton>

#include <atomic>

namespace kovra::ui {

ReportForm::ReportForm(Session &session, const QString &caption, QWidget *parent, Buttons buttons)
    : ReportForm(session.db(), caption, parent, buttons, session.exportFolder())
{
}

// With Buttons::Own no buttons are made here, and the form that derives from this one adds what it
// needs. The kit is not built yet, so a subclass's constructor can still add its criteria; event()
// or built() builds it later.
ReportForm::ReportForm(db::Database &db, const QString &caption, QWidget *parent, Buttons buttons, const QString &exportFolder)
    : QWidget(parent), m_db(db), m_exportFolder(exportFolder), m_kit(this, caption)
{
    m_kit.section(QString(), 2, QStringLiteral("Criteria"));
    m_kit.exitsWithoutAsking(Holds::Criteria);
    if (buttons == Buttons::Own)
        return;
    m_show = m_kit.button({QStringLiteral("cmdShow"), QStringLiteral("Show(F8)"), QKeySequence(Qt::Key_F8), [this] { showReport(); }});
    m_export = m_kit.button({QStringLiteral("cmdExport"), QStringLiteral("Export(F7)"), QKeySequence(Qt::Key_F7), [this] { exportReport(); }});
    m_print = m_kit.button({QStringLiteral("cmdPrint"), QStringLiteral("Print"), {}, [this] { printReport(); }});
    m_exit = m_kit.button(Button::exit(QStringLiteral("cmdExit")));
}

// Once m_viewerHost is set, viewReport() shows the report inside this form instead of in a window
// of its own.
void ReportForm::viewOnForm()
{
    m_viewerHost = new QWidget(this);
    m_viewerHost->setObjectName(QStringLiteral("crv"));
    m_viewerHost->setMinimumHeight(320);
    auto *l = new QVBoxLayout(m_viewerHost);
    l->setContentsMargins(0, 0, 0, 0);
    m_kit.widget(m_viewerHost, 4);
}

// Does nothing on a form without a viewer host or whose outer layout is not a box layout.
void ReportForm::setViewerFullScreen(bool on)
{
    auto *outer = qobject_cast<QBoxLayout *>(layout());
    if (!m_viewerHost || !outer)
        return;
    m_viewerFull = on;
    for (int i = 0; i < outer->count(); ++i) {
        QWidget *w = outer->itemAt(i)->widget();
        if (!w)
            continue;
        // The host may be the outer layout's own item or lie deeper in a frame. isAncestorOf() is
        // false for the widget itself, so both are tested.
        if (w == m_viewerHost || w->isAncestorOf(m_viewerHost))
            outer->setStretchFactor(w, on ? 1 : 0);
        else
            w->setVisible(!on);
    }
}

// Qt sends Polish before the widget is first shown, after the constructors have ended, so the kit
// is built with what the subclass added. The isBuilt() test keeps a form that a run has already
// built from being built twice.
bool ReportForm::event(QEvent *event)
{
    if (event->type() == QEvent::Polish && !m_kit.isBuilt())
        m_kit.build();
    return QWidget::event(event);
}

// An empty result means there is nothing to report: the callers then end without a message. A form
// that never set m_prepare gets an exception instead.
std::optional<report::ReportLayout> ReportForm::prepare()
{
    if (!m_prepare)
        throw std::logic_error("A report form must say what it reports.");
    return m_prepare();
}

namespace report_form {

const QString kViewStopped = QStringLiteral("The report was stopped: nothing of it is shown.");
const QString kExportStopped = QStringLiteral("The export was stopped: no file was written.");
const QString kPrintStopped = QStringLiteral("The print was stopped: nothing was printed.");

// A report's progress told as the run's step ("reading the report's rows
// (5000 so far)"); the steps end the work once the run is stopped.
report::Progress said(const RunSteps &steps, const QString &what)
{
    // Said once before any row is counted, so the window shows the stage at once and a run already
    // stopped ends here. The returned callback holds `steps` by reference and must not outlive the
    // run.
    steps.say(what);
    return [&steps, what](qint64 done, qint64 total) {
        // A total of 0 or less means it is not known: 5000 rows of 12000 give "(5000 of 12000)",
        // without a total "(5000 so far)". The callback never returns false; a stop leaves through
        // the exception that say() throws.
        steps.say(total > 0 ? QStringLiteral("%1 (%2 of %3)").arg(what).arg(done).arg(total)
                            : QStringLiteral("%1 (%2 so far)").arg(what).arg(done));
        return true;
    };
}

// The read and the layout, on the run's thread.
std::shared_ptr<report::Report> readAndLayOut(db::Database &db, const ReportRead &read, const RunSteps &steps)
{
    std::shared_ptr<report::Report> report = read(db, said(steps, QStringLiteral("reading the report's rows")));
    if (!report)
        throw std::logic_error("A report's read gave no report");
    report->prepare(said(steps, QStringLiteral("laying out the report")));
    return report;
}

// A way out asked the run to stop while its last stage finished all the
// same: what would follow it (a viewer, a file's question) is not done.
void holdStop(const FormKit &kit, const QString &stopped)
{
    if (kit.stopAnswered())
        throw db::RunStopped(stopped);
}

FormKit &kitOf(QWidget *form)
{
    if (FormKit *kit = FormKit::of(form))
        return *kit;
    throw std::logic_error("A report's run goes off the window's thread through its window's kit");
}

// The kit's form built: its line is there for the run to say what it does.
FormKit &built(FormKit &kit)
{
    if (!kit.isBuilt())
        kit.build();
    return kit;
}

} // namespace report_form

using namespace report_form;

// Reading, laying out and drawing share one run, so only the finished pages come back to the
// window's thread. The wait keeps the caller here until then, and a stop answered too late for the
// run still throws before a viewer opens.
DrawnReport readAndDraw(FormKit &kit, db::Database &db, ReportRead read)
{
    DrawnReport drawn = built(kit).runOffThread<DrawnReport>(db, kViewStopped, [read = std::move(read)](db::Database &d, const RunSteps &steps) {
        return drawReport(readAndLayOut(d, read, steps), said(steps, QStringLiteral("drawing the report's pages")));
    });
    holdStop(kit, kViewStopped);
    return drawn;
}

ReportRead ReportForm::reader(const report::ReportLayout &layout) { return queryRead(layout); }

ReportRead queryRead(report::ReportLayout layout)
{
    // The layout is held by value because the read is called later, on the run's thread, when the
    // caller's layout may be gone.
    return [layout = std::move(layout)](db::Database &db, const report::Progress &progress) { return report::Report::run(db, layout, progress); };
}

// Like readAndDraw() without the drawing, for a report that goes to a file or a text print.
// `stopped` is the wording the operator gets, as it depends on what the report was read for.
std::shared_ptr<report::Report> readReport(FormKit &kit, db::Database &db, ReportRead read, const QString &stopped)
{
    auto report = built(kit).runOffThread<std::shared_ptr<report::Report>>(
        db, stopped, [read = std::move(read)](db::Database &d, const RunSteps &steps) { return readAndLayOut(d, read, steps); });
    holdStop(kit, stopped);
    return report;
}

FrmMG13 *viewReport(FormKit &kit, db::Database &db, ReportRead read, const QString &caption)
{
    return FrmMG13::showReport(readAndDraw(kit, db, std::move(read)), caption);
}

// Prints on the run's thread and, if stopped, tells the operator whether paper may come out. The
// flag is atomic and shared because the run's thread sets it and this one reads it.
void printOffThread(FormKit &kit, QPrinter &printer, std::shared_ptr<const report::Report> report)
{
    const auto drawn = std::make_shared<std::atomic<bool>>(false); // a page was drawn
    try {
        // (the printer is the caller's, which waits for the run)
        built(kit).runOffThread(kPrintStopped, [on = &printer, report, drawn](const RunSteps &steps) {
            const report::Progress pages = said(steps, QStringLiteral("printing the report's pages"));
            printReport(*on, *report, [pages, drawn](qint64 done, qint64 total) {
                // Set before pages() is called, since that call throws once the run is stopped and
                // the page just drawn would otherwise not be counted.
                drawn->store(true);
                return pages(done, total);
            });
        });
    } catch (const db::RunStopped &) {
        // A printer that cannot take back its job has had the pages drawn before the stop.
        if (!drawn->load() || printer.printerState() == QPrinter::Aborted)
            throw;
        throw db::RunStopped(QStringLiteral("The print was stopped: the pages before the stop went to the printer."));
    }
}

// Writes report.txt in the work folder, then runs the print batch. False comes back for an empty
// report, after a message.
bool printReportText(FormKit &kit, const report::Report &report, const QString &batch)
{
    if (report.isEmpty()) {
        Messages::current().information(ReportProgress::noRecordsText());
        return false;
    }
    built(kit).runOffThread(kPrintStopped, [of = &report](const RunSteps &steps) {
        of->writeText(workFile(QStringLiteral("report.txt")), said(steps, QStringLiteral("writing report.txt")));
    });
    // The batch starts only after this check, so a stop answered while the last lines were written
    // still keeps the text from being printed.
    holdStop(kit, kPrintStopped);
    return report::runPrintBatch(batch);
}

// m_last changes only when the read has succeeded: a stopped or failed run throws before the
// assignment and leaves the earlier report in place. Null means that prepare() gave no layout.
std::shared_ptr<report::Report> ReportForm::build(const QString &stopped)
{
    const auto layout = prepare();
    if (!layout)
        return nullptr;
    m_last = readReport(m_kit, m_db, reader(*layout), stopped);
    return m_last;
}

std::optional<DrawnReport> ReportForm::buildDrawn()
{
    const auto layout = prepare();
    if (!layout)
        return std::nullopt;
    DrawnReport drawn = readAndDraw(m_kit, m_db, reader(*layout));
    m_last = drawn.report;
    return drawn;
}

// True when a viewer shows the report. Refusals and errors are reported here, so the caller only
// needs the result.
bool ReportForm::viewReport(std::function<void()> afterClose)
{
    try {
        auto drawn = buildDrawn();
        if (!drawn)
            return false;
        if (m_viewerHost) {
            m_viewer = FrmMG13::showIn(m_viewerHost, std::move(*drawn), m_viewer);
            // A viewer inside the form has no closing to wait for, so afterClose runs straight
            // away.
            if (afterClose)
                afterClose();
            return true;
        }
        m_viewer = FrmMG13::showReport(std::move(*drawn), m_viewerCaption.isEmpty() ? windowTitle() : m_viewerCaption);
        if (!m_viewer)
            return false;
        // In a window of its own, afterClose waits until the viewer is destroyed. With this form
        // as the context, the connection goes if the form is destroyed first; guarded() runs the
        // callback because the try block here has long ended by then.
        if (afterClose)
            connect(m_viewer, &QObject::destroyed, this, [this, afterClose] { m_kit.guarded(afterClose); });
        return true;
    } catch (const Refusal &r) {
        m_kit.refuse(r);
    } catch (const std::exception &e) {
        ShowError(e);
    }
    return false;
}

// Writes the text of `report`, or, when that is null, of what `read` brings. Both results come
// back from the run as a pair, so m_last and m_lastText are set on the window's thread, and
// together.
QString ReportForm::writeText(std::shared_ptr<report::Report> report, ReportRead read, const QString &stopped)
{
    using Written = std::pair<std::shared_ptr<report::Report>, QString>;
    const Written written = built(m_kit).runOffThread<Written>(
        m_db, stopped, [report, read = std::move(read), folder = m_exportFolder](db::Database &db, const RunSteps &steps) {
            const std::shared_ptr<report::Report> r = report ? report : readAndLayOut(db, read, steps);
            steps.say(QStringLiteral("writing the report's text"));
            return Written(r, writeRunText(db, *r, folder));
        });
    m_last = written.first;
    m_lastText = written.second;
    return m_lastText;
}

// The time comes through the database connection, so inside a run this is called on the run's
// thread, which holds the connection.
QString runTextPath(db::Database &db, const QString &name, const QString &exportFolder)
{
    // The parameter hides the function of the same name, hence the kovra:: in front. An empty
    // folder falls back on that function's answer for no settings.
    return runTextFile(makeDocumentFolder(exportFolder.isEmpty() ? kovra::exportFolder(QString(), QString()) : exportFolder), name,
                       db::Clock::now(db));
}

QString writeRunText(db::Database &db, report::Report &report, const QString &exportFolder)
{
    const QString path =
        runTextPath(db, report.layout().name.isEmpty() ? QStringLiteral("report") : report.layout().name, exportFolder);
    // The text print's page: 60 lines, whatever the layout keeps for its own print.
    report.layout().linesPerPage = 60;
    report.writeText(path);
    return path;
}

// Gives the path of the file written, or an empty string when there was no layout or the run was
// refused or failed; dosPrint() relies on that.
QString ReportForm::exportText()
{
    try {
        const auto layout = prepare();
        if (!layout)
            return QString();
        return writeText(nullptr, reader(*layout), kExportStopped);
    } catch (const Refusal &r) {
        m_kit.refuse(r);
    } catch (const std::exception &e) {
        ShowError(e);
    }
    return QString();
}

// Writes the report last read without asking prepare() or reading rows again, so the file holds
// what was shown even if the criteria have changed since.
QString ReportForm::exportShown()
{
    try {
        if (!m_last)
            return QString();
        // The empty read is never called, because m_last is not null here.
        return writeText(m_last, {}, kExportStopped);
    } catch (const Refusal &r) {
        m_kit.refuse(r);
    } catch (const std::exception &e) {
        ShowError(e);
    }
    return QString();
}

// Needs both results of an earlier writeText(): the report, whose layout names the printer, and
// the file to print.
bool ReportForm::printLastText()
{
    try {
        if (!m_last || m_lastText.isEmpty())
            return false;
        // The printer is settled here on the window's thread and the path is copied, so the run
        // reads no member of the form.
        built(m_kit).runOffThread(kPrintStopped, [printer = report::printerFor(m_last->layout()), path = m_lastText](const RunSteps &steps) {
            steps.say(QStringLiteral("printing %1").arg(QFileInfo(path).fileName()));
            printTextFile(printer, path);
        });
        return true;
    } catch (const Refusal &r) {
        m_kit.refuse(r);
    } catch (const std::exception &e) {
        ShowError(e);
    }
    return false;
}

// The text is printed only if exportText() wrote a file; otherwise an earlier m_lastText would be
// printed in its place.
bool ReportForm::dosPrint() { return !exportText().isEmpty() && printLastText(); }

// Finds a free name but does not create the file. A name already taken within the same second gets
// "-2" before the suffix, then "-3", and so on, so an earlier text is not overwritten.
QString runTextFile(const QString &folder, const QString &name, const QDateTime &at)
{
    const QString base = checkedPathPart(name, QStringLiteral("report name")) + QLatin1Char('-') +
                         at.toString(QStringLiteral("yyyyMMdd-hhmmss"));
    const QDir dir(folder);
    QString file = base + QStringLiteral(".txt");
    for (int n = 2; dir.exists(file); ++n)
        file = base + QStringLiteral("-%1.txt").arg(n);
    return dir.filePath(file);
}

void ReportForm::showReport()
{
    try {
        if (auto drawn = buildDrawn())
            m_viewer = FrmMG13::showReport(std::move(*drawn), windowTitle());
    } catch (const Refusal &r) {
        m_kit.refuse(r);
    } catch (const std::exception &e) {
        ShowError(e);
    }
}

// The rows are read before the file is asked for, so an empty report is told without a file
// question.
void ReportForm::exportReport()
{
    try {
        if (auto report = build(kExportStopped))
            ExportReport(this, *report, QStringLiteral(".xlsx"), m_exportFolder);
    } catch (const Refusal &r) {
        m_kit.refuse(r);
    } catch (const std::exception &e) {
        ShowError(e);
    }
}

void ReportForm::printReport()
{
    try {
        if (auto report = build(kPrintStopped))
            printReportText(m_kit, *report, m_batch);
    } catch (const Refusal &r) {
        m_kit.refuse(r);
    } catch (const std::exception &e) {
        ShowError(e);
    }
}

// `parent` needs a FormKit, through which the run goes; without one the error is shown and null
// returned.
FrmMG13 *ShowReport(QWidget *parent, db::Database &db, const report::ReportLayout &layout, const QString &caption)
{
    try {
        return viewReport(kitOf(parent), db, queryRead(layout), caption);
    } catch (const std::exception &e) {
        ShowError(e);
    }
    return nullptr;
}

// False for an empty report, for a file question closed without a name and for a failed write.
bool ExportReport(QWidget *parent, const report::Report &report, const QString &defaultSuffix, const QString &folder)
{
    if (report.isEmpty()) {
        Messages::current().information(ReportProgress::noRecordsText());
        return false;
    }
    QString path = chooseSaveFile(parent, QStringLiteral("Export"), report.layout().name, reportExportFilter(), folder);
    if (path.isEmpty())
        return false;
    // Only a name without a suffix gets the default: "stock" becomes "stock.xlsx" when the default
    // is ".xlsx", while "stock.csv" stays as typed.
    if (QFileInfo(path).suffix().isEmpty())
        path += defaultSuffix;
    return ExportReportTo(parent, report, path);
}

// The success message comes only after the run has ended without an exception; a stop or a failed
// write shows its own words and gives false.
bool ExportReportTo(QWidget *parent, const report::Report &report, const QString &path)
{
    try {
        // (the report is the caller's, which waits for the run)
        built(kitOf(parent)).runOffThread(kExportStopped, [of = &report, path](const RunSteps &steps) {
            of->exportTo(path, said(steps, QStringLiteral("writing %1").arg(QFileInfo(path).fileName())));
        });
    } catch (const std::exception &e) {
        ShowError(e);
        return false;
    }
    Messages::current().information(QStringLiteral("File Exported Successfully"));
    return true;
}

bool PrintReportText(QWidget *parent, const report::Report &report, const QString &batch)
{
    try {
        return printReportText(kitOf(parent), report, batch);
    } catch (const std::exception &e) {
        ShowError(e);
    }
    return false;
}

// Serves F8 and F7 also on forms with Buttons::Own, where no button carries these shortcuts.
void ReportForm::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_F8: showReport(); return;
    case Qt::Key_F7: exportReport(); return;
    default: QWidget::keyPressEvent(event);
    }
}

} // namespace kovra::ui
