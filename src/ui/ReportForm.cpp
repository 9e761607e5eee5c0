#include "ui/ReportForm.h"

#include "common/ShowError.h"
#include "core/Messages.h"
#include "ui/ExportFile.h"
#include "ui/FrmMG13.h"
#include "ui/ReportProgress.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QPushButton>

namespace kovra::ui {

ReportForm::ReportForm(db::Database &db, const QString &caption, QWidget *parent) : QWidget(parent), m_db(db)
{
    setWindowTitle(caption);
    auto *outer = new QVBoxLayout(this);
    m_criteria = new QGridLayout;
    outer->addLayout(m_criteria);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto button = [&](const QString &text, const QString &name) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(name);
        buttons->addWidget(b);
        return b;
    };
    m_show = button(QStringLiteral("Show(F8)"), QStringLiteral("cmdShow"));
    m_export = button(QStringLiteral("Export(F7)"), QStringLiteral("cmdExport"));
    m_print = button(QStringLiteral("Print"), QStringLiteral("cmdPrint"));
    m_exit = button(QStringLiteral("Exit(Esc)"), QStringLiteral("cmdExit"));
    outer->addLayout(buttons);
    outer->addStretch();
    connect(m_show, &QPushButton::clicked, this, &ReportForm::showReport);
    connect(m_export, &QPushButton::clicked, this, &ReportForm::exportReport);
    connect(m_print, &QPushButton::clicked, this, &ReportForm::printReport);
    connect(m_exit, &QPushButton::clicked, this, &QWidget::close);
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

bool ExportReport(QWidget *parent, const report::Report &report)
{
    if (report.isEmpty()) {
        Messages::current().information(ReportProgress::noRecordsText());
        return false;
    }
    QString path = chooseSaveFile(parent, QStringLiteral("Export"), report.layout().name, reportExportFilter());
    if (path.isEmpty())
        return false;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".xlsx");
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
    case Qt::Key_Escape: close(); return;
    default: QWidget::keyPressEvent(event);
    }
}

} // namespace kovra::ui
