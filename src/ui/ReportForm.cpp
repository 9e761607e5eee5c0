#include "ui/ReportForm.h"

#include "common/ShowError.h"
#include "core/Messages.h"
#include "ui/ExportFile.h"
#include "ui/FrmMG13.h"
#include "ui/ReportProgress.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QPushButton>

namespace kovra::ui {

ReportForm::ReportForm(db::Database &db, const QString &caption, QWidget *parent)
    : QWidget(parent), m_db(db), m_kit(this, caption)
{
    m_kit.section(QString(), 2, QStringLiteral("Criteria"));
    m_show = m_kit.button({QStringLiteral("cmdShow"), QStringLiteral("Show(F8)"), QKeySequence(Qt::Key_F8), [this] { showReport(); }});
    m_export = m_kit.button({QStringLiteral("cmdExport"), QStringLiteral("Export(F7)"), QKeySequence(Qt::Key_F7), [this] { exportReport(); }});
    m_print = m_kit.button({QStringLiteral("cmdPrint"), QStringLiteral("Print"), {}, [this] { printReport(); }});
    m_exit = m_kit.button(Button::exit(QStringLiteral("cmdExit")));
    m_kit.exitsWithoutAsking(Holds::Criteria);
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
    return report;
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
            ExportReport(this, *report);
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

bool ExportReport(QWidget *parent, const report::Report &report, const QString &defaultSuffix)
{
    if (report.isEmpty()) {
        Messages::current().information(ReportProgress::noRecordsText());
        return false;
    }
    QString path = chooseSaveFile(parent, QStringLiteral("Export"), report.layout().name, reportExportFilter());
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
