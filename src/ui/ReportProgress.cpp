#include "ui/ReportProgress.h"

#include "ui/WaitGate.h"

#include <QPushButton>

#include <limits>

namespace kovra::ui {

ReportProgress::ReportProgress(QWidget *parent, const QString &label)
    : m_dialog(std::make_unique<QProgressDialog>(label, QStringLiteral("Cancel"), 0, 0, parent))
{
    m_dialog->setWindowModality(Qt::WindowModal);
    // Shown by the Progress, between rows, once the work has lasted half a
    // second; never by the dialog's own timer, which fired while a read
    // waited for a table another session held: modal to the main window, it
    // kept every way out from the waiting window.
    m_dialog->setMinimumDuration(std::numeric_limits<int>::max());
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    m_dialog->setValue(0);
    m_since.start();
}

ReportProgress::~ReportProgress()
{
    // A progress window of its own took the keyboard: closed, it left it
    // nowhere, and the viewer that came next opened in a window without it.
    const bool shown = m_dialog->isVisible();
    m_dialog->close();
    if (shown)
        m_back.giveBack();
}

report::Progress ReportProgress::callback()
{
    QProgressDialog *d = m_dialog.get();
    return [d, since = m_since](qint64 done, qint64 total) {
        if (!d->isVisible() && !d->wasCanceled() && since.elapsed() >= kShownAfterMs)
            d->show();
        if (total > 0) {
            if (d->maximum() != int(std::min<qint64>(total, INT_MAX)))
                d->setMaximum(int(std::min<qint64>(total, INT_MAX)));
            d->setValue(int(std::min<qint64>(done, INT_MAX)));
        } else {
            d->setMaximum(0);
            d->setValue(0);
        }
        // The windows paint; of the operator's input only the ways out get
        // through, the progress's Cancel (and Esc) among them.
        WaitGate::processEvents(d, {d->findChild<QPushButton *>()});
        return !d->wasCanceled();
    };
}

QString ReportProgress::noRecordsText() { return QStringLiteral("No Records Found"); }

} // namespace kovra::ui
