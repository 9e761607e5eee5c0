/*
 * Holds an editable grid in three parts: a model that keeps texts, locks and lists, a delegate
 * that makes the cell editors, and the view that moves the cursor. The view's methods count rows
 * and columns from 1, the model's from 0. Typed text goes from the editor through setModelData to
 * the model's setData, which reports it through m_typed as cellChanged. A cursor move ends in
 * currentChanged, where the editor left is committed first and the leave rule runs after it.
 * m_guard keeps that rule quiet during setActiveCell and removeRow.
 */
#include "ui/EditGrid.h"

#include "ui/InputHelpers.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyledItemDelegate>

namespace kovra::ui {

// The cells of an EditGrid: text, locks and lists.
class EditGridModel : public QAbstractTableModel {
public:
    explicit EditGridModel(QObject *parent) : QAbstractTableModel(parent) {}

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_text.size()); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_headings.size()); }

    QVariant data(const QModelIndex &i, int role) const override
    {
        if (!i.isValid())
            return {};
        // There is no range check here, so each row must be as wide as the headings; setHeadings
        // and resizeRows keep it so.
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return m_text[i.row()][i.column()];
        if (role == Qt::BackgroundRole && isLocked(i.row(), i.column()))
            return QColor(245, 245, 245);
        return {};
    }

    // Locks are not looked at here: flags and createEditor keep the operator out of a locked cell,
    // while the program can still write to it.
    bool setData(const QModelIndex &i, const QVariant &value, int role) override
    {
        if (!i.isValid() || role != Qt::EditRole)
            return false;
        const QString t = value.toString();
        // A commit that leaves the text as it was succeeds without any signal, so closing an
        // editor on unchanged text reports no change.
        if (m_text[i.row()][i.column()] == t)
            return true;
        m_text[i.row()][i.column()] = t;
        Q_EMIT dataChanged(i, i);
        // The text is already stored at this point, so a handler of cellChanged reads the new
        // value through text().
        if (!m_programmatic)
            m_typed(i.row() + 1, i.column() + 1);
        return true;
    }

    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        if (o == Qt::Horizontal)
            return m_headings.value(section);
        return section + 1;
    }

    Qt::ItemFlags flags(const QModelIndex &i) const override
    {
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (i.isValid() && !isLocked(i.row(), i.column()))
            f |= Qt::ItemIsEditable;
        return f;
    }

    bool isLocked(int r, int c) const { return m_locked.contains(key(r, c)); }
    // Packs a cell counted from 0 into one number, the column in the low 16 bits and the row above
    // them: row 2, column 3 gives 2 * 65536 + 3 = 131075. Shifting right by 16 gives the row back
    // and masking with 0xffff the column, which must therefore stay below 65536.
    static qint64 key(int r, int c) { return (qint64(r) << 16) | c; }

    void setHeadings(const QStringList &h)
    {
        beginResetModel();
        m_headings = h;
        for (auto &row : m_text)
            row.resize(h.size());
        endResetModel();
    }

    void resizeRows(int n, bool lockNew)
    {
        n = std::max(n, 0);
        const int old = int(m_text.size());
        // Going from 5 rows to 3 removes rows 3 and 4, counted from 0. Their locks and cell lists
        // go too, or a row added later at the same place would take them over.
        if (n < old) {
            beginRemoveRows({}, n, old - 1);
            m_text.resize(n);
            for (auto it = m_locked.begin(); it != m_locked.end();)
                it = (*it >> 16) >= n ? m_locked.erase(it) : std::next(it);
            for (auto it = m_cellLists.begin(); it != m_cellLists.end();)
                it = (it.key() >> 16) >= n ? m_cellLists.erase(it) : std::next(it);
            endRemoveRows();
        } else if (n > old) {
            beginInsertRows({}, old, n - 1);
            for (int r = old; r < n; ++r) {
                m_text.append(QStringList(m_headings.size()));
                if (lockNew)
                    for (int c = 0; c < m_headings.size(); ++c)
                        m_locked.insert(key(r, c));
            }
            endInsertRows();
        }
    }

    void removeRow(int r)
    {
        if (r < 0 || r >= m_text.size())
            return;
        beginRemoveRows({}, r, r);
        m_text.removeAt(r);
        QSet<qint64> locked;
        // The keys hold row numbers, so the rows below the removed one have to be keyed anew: with
        // r = 2, a lock on row 3 moves to row 2, one on row 1 stays and one on row 2 is dropped.
        for (qint64 k : std::as_const(m_locked)) {
            const int kr = int(k >> 16), kc = int(k & 0xffff);
            if (kr != r)
                locked.insert(key(kr > r ? kr - 1 : kr, kc));
        }
        m_locked = locked;
        QHash<qint64, QStringList> lists;
        for (auto it = m_cellLists.cbegin(); it != m_cellLists.cend(); ++it) {
            const int kr = int(it.key() >> 16), kc = int(it.key() & 0xffff);
            if (kr != r)
                lists.insert(key(kr > r ? kr - 1 : kr, kc), it.value());
        }
        m_cellLists = lists;
        endRemoveRows();
    }

    void setText(int r, int c, const QString &t)
    {
        // setData skips m_typed while this flag is on; dataChanged is still emitted, so the view
        // repaints.
        m_programmatic = true;
        setData(index(r, c), t, Qt::EditRole);
        m_programmatic = false;
    }

    void setLocked(int r, int c, bool on)
    {
        if (on)
            m_locked.insert(key(r, c));
        else
            m_locked.remove(key(r, c));
        Q_EMIT dataChanged(index(r, c), index(r, c), {Qt::BackgroundRole});
    }

    QStringList m_headings;
    QList<QStringList> m_text;
    QSet<qint64> m_locked;
    // The column counts from 1 here, unlike in the keys of m_cellLists and m_locked, which count
    // from 0.
    QHash<int, QPair<QStringList, bool>> m_columnLists; // column -> items, editable
    QHash<qint64, QStringList> m_cellLists;
    std::function<void(int, int)> m_typed;
    bool m_programmatic = false;
};

// Editors of the cells: a line edit, or a combo box for list cells. Enter
// closes the editor and moves on; the grid's keys work inside an editor.
class EditGridDelegate : public QStyledItemDelegate {
public:
    explicit EditGridDelegate(EditGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &i) const override
    {
        const EditGridModel *m = m_grid->m_model;
        if (m->isLocked(i.row(), i.column()))
            return nullptr;
        const int col = i.column() + 1, row = i.row() + 1;
        QWidget *w;
        if (m->m_columnLists.contains(col) || m->m_cellLists.contains(EditGridModel::key(i.row(), i.column()))) {
            auto *c = new QComboBox(parent);
            c->setEditable(m_grid->columnListEditable(col));
            c->addItems(m_grid->cellList(row, col));
            w = c;
        } else {
            w = new QLineEdit(parent);
        }
        w->installEventFilter(const_cast<EditGridDelegate *>(this));
        return w;
    }

    void setEditorData(QWidget *editor, const QModelIndex &i) const override
    {
        const QString t = i.data(Qt::EditRole).toString();
        if (auto *c = qobject_cast<QComboBox *>(editor)) {
            const int at = c->findText(t);
            if (at >= 0)
                c->setCurrentIndex(at);
            else if (c->isEditable())
                c->setEditText(t);
            else
                c->setCurrentIndex(-1);
        } else if (auto *e = qobject_cast<QLineEdit *>(editor)) {
            e->setText(t);
            e->selectAll();
        }
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &i) const override
    {
        if (auto *c = qobject_cast<QComboBox *>(editor))
            model->setData(i, c->currentIndex() < 0 && !c->isEditable() ? QString() : c->currentText(), Qt::EditRole);
        else if (auto *e = qobject_cast<QLineEdit *>(editor))
            model->setData(i, e->text(), Qt::EditRole);
    }

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        auto *editor = qobject_cast<QWidget *>(object);
        // A window that closes takes the cell being typed with it: nothing
        // is written into the grid, so no check of the form runs for it.
        if (editor && event->type() == QEvent::FocusOut && IsPutAway(*editor))
            return true;
        if (editor && event->type() == QEvent::KeyPress) {
            auto *k = static_cast<QKeyEvent *>(event);
            // The commit comes first so that the handler finds the typed text in the grid. The
            // editor is not closed here.
            if (m_grid->handlesKey(k->key())) {
                Q_EMIT commitData(editor);
                m_grid->runKey(k->key());
                return true;
            }
            // While the drop-down is open, Enter is left to it, to pick the item. Otherwise the
            // text is committed and the editor closed before moveNext, so cellChanged comes before
            // the leave rule; NoHint keeps the view from choosing a next cell itself.
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                if (auto *c = qobject_cast<QComboBox *>(editor); c && c->view()->isVisible())
                    return false;
                Q_EMIT commitData(editor);
                Q_EMIT closeEditor(editor, QAbstractItemDelegate::NoHint);
                m_grid->moveNext();
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    EditGrid *m_grid;
};

EditGrid::EditGrid(QWidget *parent) : Grid(parent), m_model(new EditGridModel(this))
{
    setModel(m_model);
    setItemDelegate(new EditGridDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setTabKeyNavigation(true);
    // Makes a cell open its editor as soon as it becomes current, not only on a click or a key;
    // locked cells lack the editable flag and stay closed.
    setEditTriggers(QAbstractItemView::AllEditTriggers);
    verticalHeader()->show();
    m_model->m_typed = [this](int row, int col) { Q_EMIT cellChanged(row, col); };
}

void EditGrid::setHeadings(const QStringList &headings) { m_model->setHeadings(headings); }
int EditGrid::columnCount() const { return m_model->columnCount(); }
int EditGrid::rowCount() const { return m_model->rowCount(); }
void EditGrid::setRowCount(int rows) { m_model->resizeRows(rows, m_lockNewRows); }
void EditGrid::appendRow() { m_model->resizeRows(m_model->rowCount() + 1, m_lockNewRows); }

void EditGrid::removeRow(int row)
{
    // Removing the current row makes Qt pick another current cell; the guard keeps the leave rule
    // from running for that move.
    m_guard = true;
    m_model->removeRow(row - 1);
    m_guard = false;
}

QString EditGrid::text(int row, int col) const
{
    if (row < 1 || row > m_model->rowCount() || col < 1 || col > m_model->columnCount())
        return QString();
    return m_model->m_text[row - 1][col - 1];
}

void EditGrid::setText(int row, int col, const QString &text)
{
    if (row < 1 || row > m_model->rowCount() || col < 1 || col > m_model->columnCount())
        return;
    m_model->setText(row - 1, col - 1, text);
}

void EditGrid::enterText(int row, int col, const QString &text)
{
    if (row < 1 || row > m_model->rowCount() || col < 1 || col > m_model->columnCount())
        return;
    setActiveCell(row, col);
    // Calls setData directly, not through setText, so m_programmatic stays off and cellChanged
    // goes out, unless the text is the same as before.
    m_model->setData(m_model->index(row - 1, col - 1), text, Qt::EditRole);
}

bool EditGrid::locked(int row, int col) const
{
    if (row < 1 || row > m_model->rowCount())
        return true;
    return m_model->isLocked(row - 1, col - 1);
}

void EditGrid::setLocked(int row, int col, bool on)
{
    if (row >= 1 && row <= m_model->rowCount() && col >= 1 && col <= m_model->columnCount())
        m_model->setLocked(row - 1, col - 1, on);
}

void EditGrid::lockRow(int row, bool on)
{
    for (int c = 1; c <= m_model->columnCount(); ++c)
        setLocked(row, c, on);
}

void EditGrid::lockColumn(int col, bool on)
{
    for (int r = 1; r <= m_model->rowCount(); ++r)
        setLocked(r, col, on);
}

void EditGrid::lockAll(bool on)
{
    for (int r = 1; r <= m_model->rowCount(); ++r)
        lockRow(r, on);
}

void EditGrid::setColumnList(int col, const QStringList &items, bool editable)
{
    m_model->m_columnLists.insert(col, {items, editable});
}

void EditGrid::setCellList(int row, int col, const QStringList &items)
{
    if (row >= 1 && row <= m_model->rowCount())
        m_model->m_cellLists.insert(EditGridModel::key(row - 1, col - 1), items);
}

QStringList EditGrid::cellList(int row, int col) const
{
    const qint64 k = EditGridModel::key(row - 1, col - 1);
    if (m_model->m_cellLists.contains(k))
        return m_model->m_cellLists.value(k);
    return m_model->m_columnLists.value(col).first;
}

// A column without a list gives false, so a cell list set in such a column can be picked from but
// not typed into.
bool EditGrid::columnListEditable(int col) const { return m_model->m_columnLists.value(col).second; }

int EditGrid::activeRow() const { return currentIndex().isValid() ? currentIndex().row() + 1 : 0; }
int EditGrid::activeCol() const { return currentIndex().isValid() ? currentIndex().column() + 1 : 0; }

void EditGrid::setActiveCell(int row, int col)
{
    m_guard = true;
    setCurrentIndex(m_model->index(row - 1, col - 1));
    m_guard = false;
}

void EditGrid::moveTo(int row, int col)
{
    const QModelIndex target = m_model->index(row - 1, col - 1);
    if (target.isValid())
        setCurrentIndex(target);
}

void EditGrid::moveNext()
{
    int row = activeRow(), col = activeCol();
    if (row == 0) {
        moveTo(1, 1);
        return;
    }
    // Steps right until a visible column is found, wrapping to the next row. With three columns
    // and the second hidden, the cell after row 1, column 1 is row 1, column 3, and the one after
    // that is row 2, column 1.
    do {
        ++col;
        if (col > m_model->columnCount()) {
            col = 1;
            ++row;
        }
    } while (col <= m_model->columnCount() && isColumnHidden(col - 1));
    if (row > m_model->rowCount())
        return;
    moveTo(row, col);
}

void EditGrid::editActive()
{
    const QModelIndex i = currentIndex();
    if (i.isValid() && !m_model->isLocked(i.row(), i.column()))
        edit(i);
}

void EditGrid::setKeyHandler(int key, std::function<void()> handler) { m_keys.insert(key, std::move(handler)); }

void EditGrid::runKey(int key)
{
    // Takes a copy of the handler, so a handler may replace its own entry while it runs; a key
    // without one does nothing.
    if (auto h = m_keys.value(key))
        h();
}

void EditGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    Grid::currentChanged(current, previous); // commits the editor of the cell left
    if (m_guard || !m_rule || !previous.isValid() || !current.isValid() || current == previous)
        return;
    // The rule takes column before row, but Move holds row before column. Leaving row 1, column 2
    // for column 3 calls it with (2, 1, 3, 1); an answer of {1, 2} puts the cursor back. A default
    // Move of {0, 0} gives no valid index, so the cursor stays in the new cell.
    const Move m = m_rule(previous.column() + 1, previous.row() + 1, current.column() + 1, current.row() + 1);
    const QModelIndex target = m_model->index(m.row - 1, m.col - 1);
    // The comparison is with currentIndex(), not with current, because the rule may itself have
    // moved the cursor. setActiveCell raises m_guard, so this correction does not run the rule
    // again.
    if (target.isValid() && target != currentIndex())
        setActiveCell(m.row, m.col);
    viewport()->update();
}

void EditGrid::keyPressEvent(QKeyEvent *event)
{
    if (handlesKey(event->key())) {
        runKey(event->key());
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        moveNext();
        return;
    }
    Grid::keyPressEvent(event);
}

void EditGrid::focusInEvent(QFocusEvent *event)
{
    Grid::focusInEvent(event);
    // Coming back from a cell's own editor is not entering the grid.
    if (!m_inside && !IsFocusAside(event->reason())) {
        m_inside = true;
        Q_EMIT focusEntered();
    }
}

void EditGrid::focusOutEvent(QFocusEvent *event)
{
    Grid::focusOutEvent(event);
    // When the focus has gone to a child of the grid, such as the editor of a cell, m_inside stays
    // set and the return from it emits no focusEntered.
    QWidget *now = QApplication::focusWidget();
    if (!IsFocusAside(event->reason()) && !(now && isAncestorOf(now)))
        m_inside = false;
}

} // namespace kovra::ui
