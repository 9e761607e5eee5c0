#pragma once

#include <QDialog>
#include <QStringList>

#include <functional>
#include <optional>

class QLineEdit;
class QLabel;

namespace kovra::ui {

class Grid;

// The shape the pickers share: a filter box that narrows the list to values
// beginning with what is typed (typed letters become capitals), and a grid of
// the rows with a blank selector column in front. Enter in the filter box
// moves to the grid; Enter or a click on a row chooses it. The rows come from
// a rules-side function of the filter text.
class PickerDialog : public QDialog {
    Q_OBJECT
public:
    // Which clicks choose a row: only the selector column, or any column.
    enum class ClickChooses { SelectorColumn, AnyColumn };

    PickerDialog(const QString &caption, const QString &filterCaption, QWidget *parent = nullptr);

    // Lists the rows for the filter box's text.
    void refresh();
    // Chooses a row (0 = the first data row) as a click or Enter does.
    void choose(int row, bool byMouse);

protected:
    // Headings and widths (in twips of the original layouts) of the columns;
    // the dialog opens wide enough to show them all.
    void setColumns(const QStringList &headings, const QList<int> &widths);
    void setClickChooses(ClickChooses how) { m_clickChooses = how; }
    // Escape closes without a choice (false: Escape does nothing).
    void setEscapeCloses(bool on) { m_escapeCloses = on; }
    virtual QList<QStringList> rows(const QString &prefix) = 0;
    virtual void chosen(const QStringList &row, bool byMouse) = 0;
    // Enter in the grid chooses only while this column is current (-1: any).
    int m_enterColumn = -1;

    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

    QLineEdit *m_filter;
    Grid *m_grid;

private:
    QList<QStringList> m_rows;
    ClickChooses m_clickChooses = ClickChooses::AnyColumn;
    bool m_escapeCloses = true;
};

// A picker declared as data: its caption, the filter's caption, the columns
// and the rules-side function that lists the rows beginning with the filter.
struct PickerSpec {
    QString name;           // objectName of the dialog
    QString caption;
    QString filterCaption;
    QStringList headings;
    QList<int> widths;      // twips; 0: as wide as the heading
    std::function<QList<QStringList>(const QString &prefix)> rows;
};

// Shows the picker modally; the chosen row, or nothing when it was closed.
std::optional<QStringList> pick(QWidget *parent, const PickerSpec &spec);

} // namespace kovra::ui
