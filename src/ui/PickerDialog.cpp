/*
 * Runs a list picker made of a filter box and a grid. A change of the filter text leads to
 * refresh(), which asks the subclass's rows() for the list and keeps it in m_rows in the order it
 * is put in the grid, so that a grid row number serves as an index into m_rows. A click or Enter
 * goes through choose(), which hands the row to chosen() and then closes the dialog. pick() does
 * the whole round for a picker given as a PickerSpec.
 */
#include "ui/PickerDialog.h"

#include "common/ShowError.h"
#include "ui/FormRegistry.h"
#include "ui/Grid.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace kovra::ui {

namespace picker_dialog {
// Twips of the original layouts in pixels.
int pickerPixels(int twips) { return twips / 15; }
} // namespace picker_dialog
using picker_dialog::pickerPixels;

PickerDialog::PickerDialog(const QString &caption, const QString &filterCaption, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(caption);
    auto *outer = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(filterCaption, this));
    m_filter = new QLineEdit(this);
    m_filter->setObjectName(QStringLiteral("Text1"));
    top->addWidget(m_filter);
    outer->addLayout(top);
    m_grid = new Grid(this);
    m_grid->setObjectName(QStringLiteral("Grid1"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    outer->addWidget(m_grid);
    m_filter->installEventFilter(this);
    m_grid->installEventFilter(this);
    connect(m_filter, &QLineEdit::textEdited, this, [this](const QString &text) {
        // setText() moves the cursor to the end, so typing in the middle of the text needs the
        // position put back. It emits textChanged but not textEdited, so the list follows and this
        // handler does not call itself.
        const int cursor = m_filter->cursorPosition();
        m_filter->setText(text.toUpper());
        m_filter->setCursorPosition(cursor);
    });
    connect(m_filter, &QLineEdit::textChanged, this, [this] { refresh(); });
    connect(m_grid, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        if (m_clickChooses == ClickChooses::AnyColumn || index.column() == 0)
            choose(index.row(), true);
    });
}

// Must run before the first refresh(), which keeps the column count it finds. Heading i belongs to
// grid column i + 1, as column 0 is the selector: 300 twips, or 20 pixels.
void PickerDialog::setColumns(const QStringList &headings, const QList<int> &widths)
{
    auto *cells = m_grid->cells();
    cells->setShape(0, int(headings.size()) + 1);
    cells->column(0).heading = QStringLiteral(" ");
    for (int i = 0; i < headings.size(); ++i)
        cells->column(i + 1).heading = headings.at(i);
    for (int i = 0; i <= headings.size(); ++i)
        cells->columnChanged(i);
    m_grid->setColumnWidth(0, pickerPixels(300));
    for (int i = 0; i < widths.size(); ++i)
        if (widths.at(i) > 0)
            m_grid->setColumnWidth(i + 1, pickerPixels(widths.at(i)));
    // Wide enough for every column, within a 1366x768 screen.
    int wide = 0;
    for (int i = 0; i <= headings.size(); ++i)
        wide += m_grid->isColumnHidden(i) ? 0 : m_grid->columnWidth(i);
    // Columns of 400 pixels in all give a width of 460. The width stays within 320 to 1300 and the
    // height within 420 to 700.
    resize(qMin(1300, qMax(320, wide + 60)), qMin(700, qMax(height(), 420)));
}

// Calls the pure virtual rows(), so it cannot be called from this class's constructor; a subclass
// calls it once its own members are set.
void PickerDialog::refresh()
{
    try {
        m_rows = rows(m_filter->text());
    } catch (const std::exception &e) {
        // Emptied before the message shows, so that choose() finds no row to take; the grid is
        // emptied below as well.
        m_rows.clear();
        ShowError(e);
    }
    auto *cells = m_grid->cells();
    cells->setShape(0, cells->columnCount());
    QList<QVariantList> shown;
    for (const QStringList &r : m_rows) {
        // The empty first cell fills the selector column and keeps the values under their
        // headings.
        QVariantList line{QString()};
        for (const QString &v : r)
            line << v;
        shown << line;
    }
    cells->appendRows(shown);
}

void PickerDialog::choose(int row, bool byMouse)
{
    if (row < 0 || row >= m_rows.size())
        return;
    // The row is handed over before accept(), so the choice is already there when the modal run
    // returns.
    chosen(m_rows.at(row), byMouse);
    accept();
}

bool PickerDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == m_filter) {
                m_grid->setFocus();
                return true;
            }
            if (watched == m_grid) {
                const QModelIndex current = m_grid->currentIndex();
                if (current.isValid() && (m_enterColumn < 0 || current.column() == m_enterColumn))
                    choose(current.row(), false);
                // Enter is consumed even when the current column does not allow a choice, so it
                // never reaches the grid's own handling.
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void PickerDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && !m_escapeCloses)
        return;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return; // no default button
    QDialog::keyPressEvent(event);
}

namespace picker_dialog {

class DeclaredPicker : public PickerDialog {
public:
    DeclaredPicker(const PickerSpec &spec, QWidget *parent)
        : PickerDialog(spec.caption, spec.filterCaption, parent), m_spec(spec)
    {
        setObjectName(spec.name);
        setColumns(spec.headings, spec.widths);
        // Called here and not in the base constructor: rows() reads m_spec, which is set only
        // after the base is built.
        refresh();
    }
    // Stays empty unless chosen() runs, which is how pick() tells a closed picker from a choice.
    std::optional<QStringList> choice;

protected:
    QList<QStringList> rows(const QString &prefix) override { return m_spec.rows ? m_spec.rows(prefix) : QList<QStringList>{}; }
    void chosen(const QStringList &row, bool) override { choice = row; }

private:
    PickerSpec m_spec;
};

} // namespace picker_dialog

std::optional<QStringList> pick(QWidget *parent, const PickerSpec &spec)
{
    picker_dialog::DeclaredPicker dialog(spec, parent);
    runModal(dialog);
    return dialog.choice;
}

} // namespace kovra::ui
