#pragma once

#include <QString>

class QWidget;

namespace kovra::ui {

// The file pickers of the windows (the "..." beside a file or folder box):
// the path the operator chose, empty when the picker was cancelled. As it
// closes, a picker gives the keyboard focus back to the window and box it was
// opened from, as a message box does, so that the window's keys (F9 ...) work
// again without a click. Every window picks its files and folders here.
QString pickFileToOpen(QWidget *parent, const QString &caption = QString(), const QString &start = QString(),
                       const QString &filter = QString());
QString pickFileToSave(QWidget *parent, const QString &caption = QString(), const QString &start = QString(),
                       const QString &filter = QString());
QString pickFolder(QWidget *parent, const QString &caption = QString(), const QString &start = QString());

} // namespace kovra::ui
