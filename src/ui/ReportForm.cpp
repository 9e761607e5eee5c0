#include "ui/ReportForm.h"

#include "common/Session.h"
#include "common/ShowError.h"
#include "core/DocumentFile.h"
#include "core/Messages.h"
#include "core/ProgramFolder.h"
#include "db/Clock.h"
#include "report/PrinterChoice.h"
#include "ui/ReportPrinting.h"
#include "ui/ExportFile.h"
#include "ui/FrmMG13.h"
#include "ui/ReportProgress.h"

#include <QDir>
#include <QFileInfo>
#include <QVBoxLayout>
#include <QKeyEvent>
#include <QPushButton>

namespace kovra::ui {

ReportForm::ReportForm(Session &session, const QString &caption, QWidget *parent, Buttons buttons)
    : ReportForm(session.db(), caption, parent, buttons, session.exportFolder())
{
}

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

void ReportForm::viewOnForm()
{
    m_viewerHost = new QWidget(this);
    m_viewerHost->setObjectName(QStringLiteral("crv"));
    m_viewerHost->setMinimumHeight(320);
    auto *l = new QVBoxLayout(m_viewerHost);
    l->setContentsMargins(0, 0, 0, 0);
    m_kit.widget(m_viewerHost, 4);
}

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
        if (w == m_viewerHost || w->isAncestorOf(m_viewerHost))
            outer->setStretchFactor(w, on ? 1 : 0);
        else
            w->setVisible(!on);
    }
}

bool ReportForm::event(QEvent *event)
{
    if (event->type() == QEvent::Polish && !m_kit.isBuilt())
        m_kit.build();
    return QWidget::event(event);
}

std::optional<report::ReportLayout> ReportForm::prepare()
{
    if (!m_prepare)
        throw std::logic_error("A report form must say what it reports.");
    return m_prepare();
}

std::shared_ptr<report::Report> ReportForm::collect(const report::ReportLayout &layout, const report::Progress &progress)
{
    return report::Report::run(m_db, layout, progress);
}

std::shared_ptr<report::Report> ReportForm::build()
{
    const auto layout = prepare();
    if (!layout)
        return nullptr;
    ReportProgress progress(this, QStringLiteral("Collecting data..."));
    auto report = collect(*layout, progress.callback());
    report->prepare(progress.callback());
    m_last = report;
    return report;
}

bool ReportForm::viewReport(std::function<void()> afterClose)
{
    try {
        auto report = build();
        if (!report)
            return false;
        if (m_viewerHost) {
            m_viewer = FrmMG13::showIn(m_viewerHost, report, m_viewer);
            if (afterClose)
                afterClose();
            return true;
        }
        m_viewer = FrmMG13::showReport(report, m_viewerCaption.isEmpty() ? windowTitle() : m_viewerCaption);
        if (!m_viewer)
            return false;
        if (afterClose)
            connect(m_viewer, &QObject::destroyed, this, [this, afterClose] { m_kit.guarded(afterClose); });
        return true;
    } catch (const report::Cancelled &) {
    } catch (const Refusal &r) {
        m_kit.refuse(r);
    } catch (const std::exception &e) {
        ShowError(e);
    }
    return false;
}

QString ReportForm::writeText(report::Report &report)
{
    m_lastText = writeRunText(m_db, report, m_exportFolder);
    return m_lastText;
}

QString runTextPath(db::Database &db, const QString &name, const QString &exportFolder)
{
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

QString ReportForm::exportText()
{
    try {
        auto report = build();
        if (!report)
            return QString();
        return writeText(*report);
    } catch (const report::Cancelled &) {
    } catch (const Refusal &r) {
        m_kit.refuse(r);
    } catch (const std::exception &e) {
        ShowError(e);
    }
    return QString();
}

bool ReportForm::dosPrint()
{
    const QString path = exportText();
    if (path.isEmpty())
        return false;
    try {
        printTextFile(report::printerFor(m_last->layout()), path);
        return true;
    } catch (const std::exception &e) {
        ShowError(e);
    }
    return false;
}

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
        auto report = build();
        if (!report)
            return;
        m_viewer = FrmMG13::showReport(report, windowTitle());
    } catch (const report::Cancelled &) {
    } catch (const Refusal &r) {
        m_kit.refuse(r);
    } catch (const std::exception &e) {
        ShowError(e);
    }
}

void ReportForm::exportReport()
{
    try {
        if (auto report = build())
            ExportReport(this, *report, QStringLiteral(".xlsx"), m_exportFolder);
    } catch (const report::Cancelled &) {
    } catch (const Refusal &r) {
        m_kit.refuse(r);
    } catch (const std::exception &e) {
        ShowError(e);
    }
}

void ReportForm::printReport()
{
    try {
        if (auto report = build())
            PrintReportText(this, *report, m_batch);
    } catch (const report::Cancelled &) {
    } catch (const Refusal &r) {
        m_kit.refuse(r);
    } catch (const std::exception &e) {
        ShowError(e);
    }
}

FrmMG13 *ShowReport(QWidget *parent, db::Database &db, const report::ReportLayout &layout, const QString &caption)
{
    try {
        std::shared_ptr<report::Report> report;
        {
            ReportProgress progress(parent, QStringLiteral("Collecting data..."));
            report = report::Report::run(db, layout, progress.callback());
            report->prepare(progress.callback());
        }
        return FrmMG13::showReport(report, caption);
    } catch (const report::Cancelled &) {
    } catch (const std::exception &e) {
        ShowError(e);
    }
    return nullptr;
}

bool ExportReport(QWidget *parent, const report::Report &report, const QString &defaultSuffix, const QString &folder)
{
    if (report.isEmpty()) {
        Messages::current().information(ReportProgress::noRecordsText());
        return false;
    }
    QString path = chooseSaveFile(parent, QStringLiteral("Export"), report.layout().name, reportExportFilter(), folder);
    if (path.isEmpty())
        return false;
    if (QFileInfo(path).suffix().isEmpty())
        path += defaultSuffix;
    return ExportReportTo(parent, report, path);
}

bool ExportReportTo(QWidget *parent, const report::Report &report, const QString &path)
{
    try {
        ReportProgress progress(parent, QStringLiteral("Exporting..."));
        report.exportTo(path, progress.callback());
    } catch (const report::Cancelled &) {
        return false;
    } catch (const std::exception &e) {
        ShowError(e);
        return false;
    }
    Messages::current().information(QStringLiteral("File Exported Successfully"));
    return true;
}

bool PrintReportText(QWidget *parent, const report::Report &report, const QString &batch)
{
    if (report.isEmpty()) {
        Messages::current().information(ReportProgress::noRecordsText());
        return false;
    }
    try {
        ReportProgress progress(parent, QStringLiteral("Printing..."));
        return report.printText(batch, progress.callback());
    } catch (const report::Cancelled &) {
    } catch (const std::exception &e) {
        ShowError(e);
    }
    return false;
}

void ReportForm::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_F8: showReport(); return;
    case Qt::Key_F7: exportReport(); return;
    default: QWidget::keyPressEvent(event);
    }
}

} // namespace kovra::ui
