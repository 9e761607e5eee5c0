#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace kovra::ui {

// Asks the operator where to save an export (a save dialog); empty when the
// operator cancels. Tests install their own chooser so that no dialog opens.
using SaveFileChooser =
    std::function<QString(QWidget *parent, const QString &caption, const QString &suggested, const QString &filter)>;
QString chooseSaveFile(QWidget *parent, const QString &caption, const QString &suggested, const QString &filter);

class ScopedSaveFileChooser {
public:
    explicit ScopedSaveFileChooser(SaveFileChooser chooser);
    ~ScopedSaveFileChooser();
    ScopedSaveFileChooser(const ScopedSaveFileChooser &) = delete;
    ScopedSaveFileChooser &operator=(const ScopedSaveFileChooser &) = delete;

private:
    SaveFileChooser m_previous;
};

// The filters of the export dialogs.
QString reportExportFilter();
QString gridExportFilter();

} // namespace kovra::ui
