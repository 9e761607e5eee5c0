#include "ui/Grid.h"

#include "core/DocumentFile.h"
#include "core/Messages.h"
#include "report/Report.h"
#include "report/ReportLayout.h"
#include "report/XlsxBook.h"
#include "ui/ExportFile.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>

namespace kovra::ui {

using report::formatValue;

QVariant GridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const ColumnDef &col = m_cols[index.column()];
    const QVariant &v = m_rows[index.row()][index.column()];
    switch (role) {
    case Qt::DisplayRole:
        return col.type == CellType::CheckBox ? QVariant() : QVariant(formatValue(v, col.pattern));
    case Qt::EditRole: return v;
    case Qt::CheckStateRole:
        if (col.type != CellType::CheckBox)
            return {};
        return (v.toString() == QLatin1String("1") || v.toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
                   ? Qt::Checked
                   : Qt::Unchecked;
    case Qt::TextAlignmentRole: return int(col.align);
    case Qt::BackgroundRole: {
        if (auto cell = m_cellColours.constFind({index.row(), index.column()}); cell != m_cellColours.constEnd())
            return *cell;
        auto it = m_colours.constFind(index.row());
        return it == m_colours.constEnd() ? QVariant() : QVariant(*it);
    }
    default: return {};
    }
}

bool GridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
        return false;
    QVariant stored = value;
    if (role == Qt::CheckStateRole)
        stored = value.toInt() == Qt::Checked ? QStringLiteral("1") : QStringLiteral("0");
    else if (role != Qt::EditRole)
        return false;
    m_rows[index.row()][index.column()] = stored;
    Q_EMIT dataChanged(index, index);
    return true;
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < m_cols.size())
        return m_cols[section].heading;
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags GridModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (!index.isValid())
        return f;
    const ColumnDef &col = m_cols[index.column()];
    if (m_editable && !col.locked)
        f |= col.type == CellType::CheckBox ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    return f;
}

void GridModel::setShape(int rows, int cols)
{
    rows = std::max(rows, 0);
    cols = std::max(cols, 0);
    beginResetModel();
    m_cols.resize(cols);
    m_rows.resize(rows);
    for (auto &r : m_rows)
        r.resize(cols);
    for (auto it = m_colours.begin(); it != m_colours.end();)
        it = it.key() >= rows ? m_colours.erase(it) : std::next(it);
    for (auto it = m_cellColours.begin(); it != m_cellColours.end();)
        it = it.key().first >= rows || it.key().second >= cols ? m_cellColours.erase(it) : std::next(it);
    endResetModel();
}

void GridModel::appendRows(const QList<QVariantList> &rows)
{
    if (rows.isEmpty())
        return;
    beginInsertRows({}, int(m_rows.size()), int(m_rows.size() + rows.size() - 1));
    for (QVariantList r : rows) {
        r.resize(m_cols.size());
        m_rows << r;
    }
    endInsertRows();
}

const QVariant &GridModel::value(int row, int col) const { return m_rows.at(row).at(col); }

void GridModel::setValue(int row, int col, const QVariant &value)
{
    m_rows[row][col] = value;
    Q_EMIT dataChanged(index(row, col), index(row, col));
}

QString GridModel::text(int row, int col) const
{
    const ColumnDef &c = m_cols[col];
    return formatValue(m_rows[row][col], c.type == CellType::CheckBox ? QString() : c.pattern);
}

void GridModel::columnChanged(int col)
{
    Q_EMIT headerDataChanged(Qt::Horizontal, col, col);
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0, col), index(int(m_rows.size()) - 1, col));
}

void GridModel::setRowColour(int row, const QColor &colour)
{
    if (colour.isValid())
        m_colours.insert(row, colour);
    else
        m_colours.remove(row);
    if (row < m_rows.size() && !m_cols.isEmpty())
        Q_EMIT dataChanged(index(row, 0), index(row, int(m_cols.size()) - 1), {Qt::BackgroundRole});
}

void GridModel::setCellColour(int row, int col, const QColor &colour)
{
    if (colour.isValid())
        m_cellColours.insert({row, col}, colour);
    else
        m_cellColours.remove({row, col});
    if (row < m_rows.size() && col < m_cols.size())
        Q_EMIT dataChanged(index(row, col), index(row, col), {Qt::BackgroundRole});
}

Grid::Grid(QWidget *parent) : QTableView(parent), m_cells(new GridModel(this))
{
    QTableView::setModel(m_cells);
    verticalHeader()->hide();
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    connect(m_cells, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &tl, const QModelIndex &br, const QList<int> &roles) {
                if (tl == br && (roles.isEmpty() || roles.contains(Qt::EditRole) || roles.contains(Qt::CheckStateRole)))
                    Q_EMIT cellEdited(tl.row() + 1, tl.column() + 1);
            });
}

void Grid::useOwnCells()
{
    if (model() != m_cells)
        QTableView::setModel(m_cells);
}

void Grid::flush() const
{
    if (m_pending.isEmpty())
        return;
    const auto rows = std::move(m_pending);
    m_pending.clear();
    m_cells->appendRows(rows);
}

int Grid::rows() const { return m_cells->rowCount() + int(m_pending.size()) + 1; }
int Grid::cols() const { return m_cells->columnCount() + 1; }

void Grid::setRows(int rows)
{
    flush();
    m_cells->setShape(std::max(rows, 1) - 1, m_cells->columnCount());
}

void Grid::setCols(int cols)
{
    flush();
    m_cells->setShape(m_cells->rowCount(), std::max(cols, 1) - 1);
}

QString Grid::cellText(int row, int col) const
{
    flush();
    if (col < 1 || col > m_cells->columnCount() || row < 0 || row > m_cells->rowCount())
        return QString();
    return row == 0 ? m_cells->column(col - 1).heading : m_cells->text(row - 1, col - 1);
}

QVariant Grid::cellValue(int row, int col) const
{
    flush();
    if (col < 1 || col > m_cells->columnCount() || row < 1 || row > m_cells->rowCount())
        return QVariant();
    return m_cells->value(row - 1, col - 1);
}

void Grid::setCellText(int row, int col, const QVariant &value)
{
    flush();
    if (col < 1 || col > m_cells->columnCount() || row < 0 || row > m_cells->rowCount())
        throw std::out_of_range("Grid cell out of range");
    if (row == 0) {
        m_cells->column(col - 1).heading = value.toString();
        m_cells->columnChanged(col - 1);
    } else {
        m_cells->setValue(row - 1, col - 1, value);
    }
}

void Grid::setColumnFormat(int col, const QString &pattern)
{
    m_cells->column(col - 1).pattern = pattern;
    m_cells->columnChanged(col - 1);
}

void Grid::setColumnAlignment(int col, Qt::Alignment align)
{
    m_cells->column(col - 1).align = align;
    m_cells->columnChanged(col - 1);
}

void Grid::setColumnCellType(int col, CellType type)
{
    m_cells->column(col - 1).type = type;
    m_cells->columnChanged(col - 1);
}

void Grid::setColumnLocked(int col, bool locked) { m_cells->column(col - 1).locked = locked; }

void Grid::setEditable(bool on) { m_cells->setEditable(on); }

void Grid::setRowColour(int row, const QColor &colour)
{
    flush();
    m_cells->setRowColour(row - 1, colour);
}

void Grid::setCellColour(int row, int col, const QColor &colour)
{
    flush();
    m_cells->setCellColour(row - 1, col - 1, colour);
}

QColor Grid::cellColour(int row, int col) const
{
    flush();
    if (col < 1 || col > m_cells->columnCount() || row < 1 || row > m_cells->rowCount())
        return QColor();
    return m_cells->data(m_cells->index(row - 1, col - 1), Qt::BackgroundRole).value<QColor>();
}

void Grid::autoFit(int col)
{
    flush();
    if (model() == m_cells)
        resizeColumnToContents(col - 1);
    else
        resizeColumnToContents(col);
}

void Grid::AddItem(const QString &tabbedText, bool redraw)
{
    const QStringList parts = tabbedText.split(QLatin1Char('\t'));
    QVariantList row;
    row.reserve(parts.size());
    for (const QString &p : parts)
        row << (p.isEmpty() ? QVariant() : QVariant(p));
    m_pending << row;
    if (redraw)
        flush();
}

void Grid::redraw()
{
    flush();
    viewport()->update();
}

QList<QStringList> Grid::shownRows() const
{
    flush();
    QAbstractItemModel *m = model();
    QList<int> shown;
    for (int c = 0; c < m->columnCount(); ++c)
        if (!isColumnHidden(c))
            shown << c;
    QList<QStringList> out;
    QStringList head;
    for (int c : shown)
        head << m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    out << head;
    for (int r = 0; r < m->rowCount(); ++r) {
        if (isRowHidden(r))
            continue;
        QStringList line;
        for (int c : shown) {
            const QModelIndex i = m->index(r, c);
            const QVariant check = m->data(i, Qt::CheckStateRole);
            line << (check.isValid() ? QString(check.toInt() == Qt::Checked ? QStringLiteral("1") : QStringLiteral("0"))
                                     : m->data(i, Qt::DisplayRole).toString());
        }
        out << line;
    }
    return out;
}

void Grid::exportCsv(const QString &path) const
{
    DocumentFile f(path);
    for (const QStringList &line : shownRows()) {
        QStringList fields;
        for (const QString &cell : line)
            fields << report::csvField(cell);
        f.write((fields.join(QLatin1Char(',')) + QLatin1String("\r\n")).toUtf8());
    }
    f.commit();
}

void Grid::exportXlsx(const QString &path, const QString &sheetName) const
{
    flush();
    report::XlsxBook book(path, sheetName);
    const bool own = model() == m_cells;
    QAbstractItemModel *m = model();
    QList<int> shown;
    for (int c = 0; c < m->columnCount(); ++c)
        if (!isColumnHidden(c))
            shown << c;
    for (int i = 0; i < shown.size(); ++i) {
        book.text(0, i, m->headerData(shown[i], Qt::Horizontal, Qt::DisplayRole).toString(), true);
        book.columnWidth(i, std::max(10.0, columnWidth(shown[i]) / 7.0));
    }
    book.freezeRows(1);
    int out = 1;
    for (int r = 0; r < m->rowCount(); ++r) {
        if (isRowHidden(r))
            continue;
        for (int i = 0; i < shown.size(); ++i) {
            const int c = shown[i];
            if (own && m_cells->column(c).type != CellType::CheckBox) {
                // Amounts and dates go in as numbers and dates, with the column's pattern.
                book.value(out, i, m_cells->value(r, c), m_cells->column(c).pattern);
            } else {
                const QVariant check = m->data(m->index(r, c), Qt::CheckStateRole);
                book.text(out, i,
                          check.isValid() ? (check.toInt() == Qt::Checked ? QStringLiteral("1") : QStringLiteral("0"))
                                          : m->data(m->index(r, c), Qt::DisplayRole).toString());
            }
        }
        ++out;
    }
    book.close();
}

void Grid::exportByChoice(const QString &filter, const QString &suffix)
{
    QString path = chooseSaveFile(this, QStringLiteral("Export"), QString(), filter);
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path += suffix;
    try {
        if (path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive))
            exportCsv(path);
        else
            exportXlsx(path);
        Messages::current().information(QStringLiteral("File Exported Successfully"));
    } catch (const std::exception &e) {
        Messages::current().error(QString::fromUtf8(e.what()));
    }
}

void Grid::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    menu.addAction(QStringLiteral("Copy"), this, [this] {
        QStringList lines;
        const auto sel = selectionModel()->selectedRows();
        for (const QModelIndex &i : sel) {
            QStringList cells;
            for (int c = 0; c < model()->columnCount(); ++c)
                if (!isColumnHidden(c))
                    cells << model()->data(model()->index(i.row(), c), Qt::DisplayRole).toString();
            lines << cells.join(QLatin1Char('\t'));
        }
        QApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));
    });
    menu.addAction(QStringLiteral("Fit Columns"), this, [this] { resizeColumnsToContents(); });
    menu.addSeparator();
    menu.addAction(QStringLiteral("Export to Excel"), this,
                   [this] { exportByChoice(QStringLiteral("Excel (*.xlsx)"), QStringLiteral(".xlsx")); });
    menu.addAction(QStringLiteral("Export to CSV"), this,
                   [this] { exportByChoice(QStringLiteral("CSV (*.csv)"), QStringLiteral(".csv")); });
    menu.exec(event->globalPos());
}

} // namespace kovra::ui
