#pragma once

#include "ui/Grid.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <functional>

namespace kovra::ui {

class EditGridModel;

// A grid whose cells are typed into, as the voucher screens use it: cells
// addressed by row and column from 1 (row 0 is the heading row), locks per
// cell (and by whole row or column), list cells (a drop-down per column or
// per cell, typed into or not), and a leave-cell rule that runs whenever the
// cursor is about to leave a cell and may refuse the move or send the cursor
// elsewhere. Enter moves on as Tab does; keys can be given handlers (F3 for a
// picker). Export and the context menu are the Grid's.
class EditGrid : public Grid {
    Q_OBJECT

public:
    explicit EditGrid(QWidget *parent = nullptr);

    // Columns 1..n with their headings.
    void setHeadings(const QStringList &headings);
    int columnCount() const;

    int rowCount() const; // data rows
    void setRowCount(int rows); // new rows start locked when `lockNewRows` is on
    void appendRow();
    void removeRow(int row);
    void setLockNewRows(bool on) { m_lockNewRows = on; }

    QString text(int row, int col) const;
    // Written by the program: no change is reported.
    void setText(int row, int col, const QString &text);
    // As the operator types it: the cell becomes current (no rule runs) and
    // the change is reported.
    void enterText(int row, int col, const QString &text);

    bool locked(int row, int col) const;
    void setLocked(int row, int col, bool locked);
    void lockRow(int row, bool locked);
    void lockColumn(int col, bool locked);
    void lockAll(bool locked);

    // A drop-down in every cell of a column; `editable`: text may also be typed.
    void setColumnList(int col, const QStringList &items, bool editable);
    // A cell's own list, in place of its column's.
    void setCellList(int row, int col, const QStringList &items);
    QStringList cellList(int row, int col) const;
    bool columnListEditable(int col) const;

    int activeRow() const;
    int activeCol() const;
    // Places the cursor without running the leave-cell rule.
    void setActiveCell(int row, int col);
    // Moves the cursor as the operator does: the leave-cell rule runs.
    void moveTo(int row, int col);
    // Tab (and Enter): the next visible column, or the first of the next row.
    void moveNext();
    // Opens the active cell for typing when it is not locked.
    void editActive();

    // Where the cursor goes after leaving a cell.
    struct Move {
        int row = 0, col = 0;
    };
    // The rule gets the cell left and the cell the cursor is going to; it
    // returns where the cursor ends (the cell left to refuse the move).
    using LeaveRule = std::function<Move(int col, int row, int newCol, int newRow)>;
    void setLeaveRule(LeaveRule rule) { m_rule = std::move(rule); }

    // A key that runs a handler while the grid or one of its cells has the focus.
    void setKeyHandler(int key, std::function<void()> handler);
    bool handlesKey(int key) const { return m_keys.contains(key); }
    void runKey(int key);

Q_SIGNALS:
    // A value typed or picked by the operator.
    void cellChanged(int row, int col);
    // The grid got the focus from another control.
    void focusEntered();

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    friend class EditGridDelegate;
    EditGridModel *m_model;
    LeaveRule m_rule;
    QHash<int, std::function<void()>> m_keys;
    bool m_guard = false;
    bool m_lockNewRows = true;
    bool m_inside = false;
};

} // namespace kovra::ui
