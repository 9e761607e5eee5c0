#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QTableView>

namespace kovra::ui {

// The cells behind a Grid: values as appended (text or typed), shown through
// each column's display pattern.
class GridModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum class CellType { Text, Numeric, CheckBox };
    struct ColumnDef {
        QString heading;
        QString pattern; // "dd-MM-yyyy", "0.00", ...
        Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
        CellType type = CellType::Text;
        bool locked = false;
    };

    explicit GridModel(QObject *parent = nullptr) : QAbstractTableModel(parent) {}

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_cols.size()); }
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    void setShape(int rows, int cols);
    void appendRows(const QList<QVariantList> &rows);
    const QVariant &value(int row, int col) const;
    void setValue(int row, int col, const QVariant &value);
    QString text(int row, int col) const; // as shown
    ColumnDef &column(int col) { return m_cols[col]; }
    const ColumnDef &column(int col) const { return m_cols[col]; }
    void columnChanged(int col);
    void setEditable(bool on) { m_editable = on; }
    bool editable() const { return m_editable; }
    void setRowColour(int row, const QColor &colour);
    // One cell's background, over its row's.
    void setCellColour(int row, int col, const QColor &colour);

private:
    QList<ColumnDef> m_cols;
    QList<QVariantList> m_rows;
    QHash<int, QColor> m_colours;
    QHash<QPair<int, int>, QColor> m_cellColours;
    bool m_editable = false;
};

// The grid of the forms. Its own cells are addressed as the forms always did:
// row 0 is the heading row, column 0 an empty fixed column, data from (1, 1).
// It also shows any other model; export and the context menu work on what is
// shown either way.
class Grid : public QTableView {
    Q_OBJECT

public:
    using CellType = GridModel::CellType;

    explicit Grid(QWidget *parent = nullptr);

    // The grid's own cells (replaced by setModel with another model).
    GridModel *cells() const { return m_cells; }
    void useOwnCells();

    int rows() const;                // heading row included
    int cols() const;                // fixed column included
    void setRows(int rows);          // keeps the heading row: at least 1
    void setCols(int cols);          // keeps the fixed column: at least 1
    QString cellText(int row, int col) const; // as shown (row 0: the heading)
    QVariant cellValue(int row, int col) const;
    void setCellText(int row, int col, const QVariant &value);
    void setColumnFormat(int col, const QString &pattern);
    void setColumnAlignment(int col, Qt::Alignment align);
    void setColumnCellType(int col, CellType type);
    void setColumnLocked(int col, bool locked);
    void setEditable(bool on);
    void setRowColour(int row, const QColor &colour);
    // One cell's background (an invalid colour: the row's again).
    void setCellColour(int row, int col, const QColor &colour);
    QColor cellColour(int row, int col) const;
    // Fits a column's width to its heading and cells.
    void autoFit(int col);
    // Appends one row given as text with the cells parted by Tab characters.
    // Without redraw the row is held until the next redraw().
    void AddItem(const QString &tabbedText, bool redraw = true);
    // Shows the rows appended without redraw.
    void redraw();

    // What the grid shows (hidden columns left out), headings first.
    QList<QStringList> shownRows() const;
    void exportCsv(const QString &path) const;
    void exportXlsx(const QString &path, const QString &sheetName = QStringLiteral("Sheet1")) const;

Q_SIGNALS:
    void cellEdited(int row, int col);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void flush() const;
    void exportByChoice(const QString &filter, const QString &suffix);

    GridModel *m_cells;
    mutable QList<QVariantList> m_pending;
};

} // namespace kovra::ui
