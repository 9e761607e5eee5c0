#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace kovra::ui {

// Asks the operator where to save an export (a save dialog); empty when the
// operator cancels. A suggested name without a folder is proposed in `folder`,
// by default the export folder of the company the program has open
// (setOpenCompanyExportFolder), else of the [general] settings
// (core/ProgramFolder.h). Tests install their own chooser so that no dialog
// opens; it gets the proposal with its folder.
using SaveFileChooser =
    std::function<QString(QWidget *parent, const QString &caption, const QString &suggested, const QString &filter)>;
QString chooseSaveFile(QWidget *parent, const QString &caption, const QString &suggested, const QString &filter,
                       const QString &folder = QString());

// The export folder of the company the program has open, for the exports of
// a grid or a report's viewer, which know no company: the main window sets
// it once a company is chosen (empty: none).
void setOpenCompanyExportFolder(std::function<QString()> folder);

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
