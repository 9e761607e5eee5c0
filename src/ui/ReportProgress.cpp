#include "ui/ReportProgress.h"

#include <QCoreApplication>

namespace kovra::ui {

ReportProgress::ReportProgress(QWidget *parent, const QString &label)
    : m_dialog(std::make_unique<QProgressDialog>(label, QStringLiteral("Cancel"), 0, 0, parent))
{
    m_dialog->setWindowModality(Qt::WindowModal);
    m_dialog->setMinimumDuration(500);
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    m_dialog->setValue(0);
}

ReportProgress::~ReportProgress() { m_dialog->close(); }

report::Progress ReportProgress::callback()
{
    QProgressDialog *d = m_dialog.get();
    return [d](qint64 done, qint64 total) {
        if (total > 0) {
            if (d->maximum() != int(std::min<qint64>(total, INT_MAX)))
                d->setMaximum(int(std::min<qint64>(total, INT_MAX)));
            d->setValue(int(std::min<qint64>(done, INT_MAX)));
        } else {
            d->setMaximum(0);
            d->setValue(0);
        }
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QCoreApplication::processEvents(); // the Cancel button
        return !d->wasCanceled();
    };
}

QString ReportProgress::noRecordsText() { return QStringLiteral("No Records Found"); }

} // namespace kovra::ui
