/*
 * Builds the tables of the FIFO windows and copies sheets into them. A table is made once and then
 * refilled by each showSheet call, which sizes it from the sheet before any cell is set.
 */
#include "fifo/forms/FifoGrid.h"

#include <QHeaderView>
#include <QTableWidget>

namespace kovra::fifo {

QTableWidget *makeSheetTable(const QString &name, QWidget *parent)
{
    auto *t = new QTableWidget(parent);
    t->setObjectName(name);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->verticalHeader()->hide();
    t->verticalHeader()->setDefaultSectionSize(t->fontMetrics().height() + 6);
    t->setWordWrap(false);
    return t;
}

void showSheet(QTableWidget *t, const FifoSheet &s, bool headingRow)
{
    const int first = headingRow ? 1 : 0;
    t->clear();
    // clear() drops the items but leaves spans standing, so a merge from the previous sheet would
    // otherwise still cover cells of this one.
    t->clearSpans();
    t->setColumnCount(s.columnCount());
    t->setRowCount(std::max(0, s.rowCount() - first));
    t->horizontalHeader()->setVisible(headingRow);
    QStringList heads;
    for (int c = 0; c < s.columnCount(); ++c)
        heads << (headingRow ? s.shown(0, c) : QString());
    t->setHorizontalHeaderLabels(heads);
    t->setColumnHidden(0, true);
    QFont bold = t->font();
    bold.setBold(true);
    for (int r = first; r < s.rowCount(); ++r)
        for (int c = 1; c < s.columnCount(); ++c) {
            const SheetCell &cell = s.at(r, c);
            const QString text = s.shown(r, c);
            // A plain blank cell gets no item, but a blank merged one goes on, because its span is
            // set further down.
            if (text.isEmpty() && !cell.bold && !cell.mergedTo)
                continue;
            auto *item = new QTableWidgetItem(text);
            if (cell.bold)
                item->setFont(bold);
            if (cell.number)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            t->setItem(r - first, c, item);
            // The span is cut at the last column: in a sheet of 5 columns, column 2 merged to 7
            // spans min(7, 4) - 2 + 1 = 3 columns.
            if (cell.mergedTo > c)
                t->setSpan(r - first, c, 1, std::min(cell.mergedTo, s.columnCount() - 1) - c + 1);
        }
    for (int c = 1; c < s.columnCount(); ++c) {
        t->resizeColumnToContents(c);
        if (s.widths.contains(c))
            t->setColumnWidth(c, std::max(t->columnWidth(c), s.widths.value(c) * t->fontMetrics().averageCharWidth()));
    }
}

} // namespace kovra::fifo
