#pragma once

#include "report/ReportLayout.h"
#include "ui/WorkArea.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QProgressDialog>

#include <memory>

namespace kovra::ui {

// A progress dialog for a long render or export: the Progress it hands out
// moves the bar, keeps the windows answering, and returns false once the
// operator presses Cancel. The dialog appears only when the work lasts.
class ReportProgress {
public:
    ReportProgress(QWidget *parent, const QString &label);
    ~ReportProgress();
    report::Progress callback();
    // The text shown when the report has no rows.
    static QString noRecordsText();

private:
    static constexpr int kShownAfterMs = 500;
    // (where the keyboard goes back once the progress has shown and closed)
    FocusReturn m_back;
    std::unique_ptr<QProgressDialog> m_dialog;
    QElapsedTimer m_since;
};

} // namespace kovra::ui
