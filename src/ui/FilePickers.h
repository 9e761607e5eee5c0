#pragma once

#include <QString>

#include <functional>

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

// Where a picker opens when its window proposes nothing: the day's folder,
// as the main window names it for the session (the exchange's import
// folder). Without it, or when it names nothing, the picker's own choice.
// A picker of a file or folder to write that proposes the operator's
// documents folder makes it first when it is missing.
void setDayFolder(std::function<QString()> folder);

} // namespace kovra::ui
