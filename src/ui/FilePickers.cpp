#include "ui/FilePickers.h"

#include "ui/WorkArea.h"

#include <QFileDialog>

namespace kovra::ui {

namespace file_pickers {

enum class Pick { Open, Save, Folder };

QString pick(Pick what, QWidget *parent, const QString &caption, const QString &start, const QString &filter)
{
    // Closed, the picker left the focus nowhere: F9 did nothing until the
    // window was clicked.
    const FocusReturn back;
    QString chosen;
    switch (what) {
    case Pick::Open: chosen = QFileDialog::getOpenFileName(parent, caption, start, filter); break;
    case Pick::Save: chosen = QFileDialog::getSaveFileName(parent, caption, start, filter); break;
    case Pick::Folder: chosen = QFileDialog::getExistingDirectory(parent, caption, start); break;
    }
    back.giveBack();
    return chosen;
}

} // namespace file_pickers

using file_pickers::Pick;

QString pickFileToOpen(QWidget *parent, const QString &caption, const QString &start, const QString &filter)
{
    return file_pickers::pick(Pick::Open, parent, caption, start, filter);
}

QString pickFileToSave(QWidget *parent, const QString &caption, const QString &start, const QString &filter)
{
    return file_pickers::pick(Pick::Save, parent, caption, start, filter);
}

QString pickFolder(QWidget *parent, const QString &caption, const QString &start)
{
    return file_pickers::pick(Pick::Folder, parent, caption, start, QString());
}

} // namespace kovra::ui
