#include "ui/FilePickers.h"

#include "ui/MessageBoxes.h"
#include "ui/WaitGate.h"
#include "ui/WorkArea.h"

#include "core/DocumentFile.h"

#include <QCompleter>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QHeaderView>
#include <QListView>
#include <QScreen>
#include <QSplitter>
#include <QTimer>
#include <QTreeView>

namespace kovra::ui {

namespace file_pickers {

enum class Pick { Open, Save, Folder };

// The picker's own list of files (where it is not the desktop's): the names
// take what room is left once the size, type and date are shown whole, which
// were cut beside a wide column of names.
void showWholeColumns(QFileDialog &dialog)
{
    if (auto *list = dialog.findChild<QTreeView *>(QStringLiteral("treeView"))) {
        QHeaderView *head = list->header();
        head->setStretchLastSection(false);
        head->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int c = 1; c < head->count(); ++c)
            head->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    }
    // and the places beside them ("Computer") whole
    auto *places = dialog.findChild<QListView *>(QStringLiteral("sidebar"));
    auto *split = dialog.findChild<QSplitter *>(QStringLiteral("splitter"));
    if (!places || !split || split->count() != 2)
        return;
    QList<int> sizes = split->sizes();
    const int wanted = places->sizeHintForColumn(0) + 2 * places->frameWidth() + 4;
    if (sizes.size() == 2 && sizes[0] < wanted) {
        sizes[1] -= wanted - sizes[0];
        sizes[0] = wanted;
        split->setSizes(sizes);
    }
}

std::function<QString()> &dayFolder()
{
    static std::function<QString()> folder;
    return folder;
}

// The session's first picker opened in the folder the program was started
// from, where the next ones opened in the last picker's folder: each that
// is given nothing opens in the day's folder.
QString startOf(Pick what, const QString &start)
{
    if (start.trimmed().isEmpty())
        return dayFolder() ? dayFolder()() : QString();
    if (what != Pick::Open) {
        try {
            makeDocumentsFolderIfMissing(start);
            makeDocumentsFolderIfMissing(QFileInfo(start).absolutePath());
        } catch (const std::exception &) {
            // the picker opens all the same; the write says what is wrong
        }
    }
    return start;
}

QString pick(Pick what, QWidget *parent, const QString &caption, const QString &start, const QString &filter)
{
    // Closed, the picker left the focus nowhere: F9 did nothing until the
    // window was clicked. So it is given back however the picker closes.
    const FocusReturn back;
    const BoxesAside aside;
    QFileDialog dialog(parent, caption, startOf(what, start), filter);
    switch (what) {
    case Pick::Open: dialog.setFileMode(QFileDialog::ExistingFile); break;
    case Pick::Save:
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        break;
    case Pick::Folder:
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        break;
    }
    // Large enough for long file names where the window has room (at its
    // own least size, names and dates were cut beside an empty screen).
    if (QWidget *window = parent ? parent->window() : nullptr) {
        QSize size = (window->size() * 3 / 4).expandedTo(dialog.sizeHint());
        if (const QScreen *screen = window->screen())
            size = size.boundedTo(screen->availableSize());
        dialog.resize(size);
    }
    // once it shows, when its own widgets are made
    QTimer::singleShot(0, &dialog, [&dialog] { showWholeColumns(dialog); });
    WaitGate::openedModally(&dialog);
    const bool chosen = dialog.exec() == QDialog::Accepted;
    // A name typed and Enter closed the picker with the list its completer
    // offered still open: that list kept the keyboard, and F9 did nothing
    // until the window was clicked.
    for (QLineEdit *box : dialog.findChildren<QLineEdit *>())
        if (QCompleter *names = box->completer(); names && names->popup())
            names->popup()->hide();
    back.giveBack();
    return chosen ? dialog.selectedFiles().value(0) : QString();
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

void setDayFolder(std::function<QString()> folder) { file_pickers::dayFolder() = std::move(folder); }

} // namespace kovra::ui
