/*
 * Checks the grid through its own calls and through the item model it exposes. Most tests load the
 * same two-row fixture into a grid of their own, so nothing carries over between them. The grid's
 * calls count from 1, with row 0 for the headings, while the model counts from 0 and leaves the
 * headings out: cellText(1, 3) and index(0, 2) are the same cell.
 */
#include "TestMain.h"

#include "core/Messages.h"
#include "ui/Grid.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace kovra;
using namespace kovra::ui;

namespace {

// Code, trade date, amount, selected: the shape of most of the forms' lists.
void fill(Grid &g)
{
    // Only the heading row exists at first, and AddItem appends below it. Column 0 gets no text
    // here: the first tabbed field of an item lands in column 1.
    g.setRows(1);
    g.setCols(5);
    const QStringList heads{"Code", "Date", "Amount", "Select"};
    for (int c = 1; c <= 4; ++c)
        g.setCellText(0, c, heads[c - 1]);
    g.setColumnFormat(2, QStringLiteral("dd-MM-yyyy"));
    g.setColumnFormat(3, QStringLiteral("0.00"));
    g.setColumnAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
    g.setColumnCellType(4, Grid::CellType::CheckBox);
    g.AddItem(QStringLiteral("A001\t2024-04-05\t0.5\t1"), false);
    g.AddItem(QStringLiteral("B,2\t2024-12-31\t-1234.567\t0"), false);
}

} // namespace

class GridTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void appendsTabbedRowsAndFormats()
    {
        Grid g;
        fill(g);
        QCOMPARE(g.rows(), 3); // rows held without redraw still count
        g.redraw();
        QCOMPARE(g.model()->rowCount(), 2);
        QCOMPARE(g.cellText(1, 2), QStringLiteral("05-04-2024"));
        QCOMPARE(g.cellText(1, 3), QStringLiteral("0.50"));
        // Formatting rounds only what is shown: -1234.567 reads as -1234.57 here, while the
        // workbook export below still finds the full value.
        QCOMPARE(g.cellText(2, 3), QStringLiteral("-1234.57"));
        QCOMPARE(g.model()->data(g.model()->index(0, 3), Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QCOMPARE(g.model()->data(g.model()->index(0, 2), Qt::TextAlignmentRole).toInt(),
                 int(Qt::AlignRight | Qt::AlignVCenter));
        g.AddItem(QStringLiteral("C003")); // short rows leave the rest empty
        QCOMPARE(g.rows(), 4);
        QCOMPARE(g.cellText(3, 3), QString());
        // Four rows exist by now, so row 9 must throw instead of growing the grid.
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, g.setCellText(9, 1, QStringLiteral("x")));
    }

    void editsOnlyWhereAllowed()
    {
        Grid g;
        fill(g);
        g.redraw();
        QAbstractItemModel *m = g.model();
        QVERIFY(!m->setData(m->index(0, 0), QStringLiteral("Z"), Qt::EditRole)); // read-only grid
        g.setEditable(true);
        // The lock is tried only once the grid is editable; before that, the read-only state alone
        // would refuse the edit.
        g.setColumnLocked(1, true);
        QVERIFY(!m->setData(m->index(0, 0), QStringLiteral("Z"), Qt::EditRole)); // locked column
        // The spy starts after the refused edits, so its count of 2 covers just the two accepted
        // below.
        QSignalSpy edited(&g, &Grid::cellEdited);
        QVERIFY(m->setData(m->index(0, 2), QStringLiteral("7"), Qt::EditRole));
        QVERIFY(m->setData(m->index(1, 3), int(Qt::Checked), Qt::CheckStateRole));
        QCOMPARE(g.cellText(1, 3), QStringLiteral("7.00"));
        // Ticking the box stores the text 1, the same form the fixture loads.
        QCOMPARE(g.cellValue(2, 4).toString(), QStringLiteral("1"));
        QCOMPARE(edited.size(), 2);
        // The signal speaks in grid numbers: the edit at model index (0, 2) arrives as 1, 3.
        QCOMPARE(edited[0], QVariantList({1, 3}));
    }

    void coloursRows()
    {
        Grid g;
        fill(g);
        g.setRowColour(2, Qt::red);
        QCOMPARE(g.model()->data(g.model()->index(1, 0), Qt::BackgroundRole).value<QColor>(), QColor(Qt::red));
        QVERIFY(!g.model()->data(g.model()->index(0, 0), Qt::BackgroundRole).isValid());
    }

    void exportsWhatItShows()
    {
        Grid g;
        fill(g);
        g.setColumnHidden(1, true); // the date column is not shown
        QTemporaryDir dir;
        const QString csv = dir.filePath(QStringLiteral("g.csv"));
        g.exportCsv(csv);
        // Opened without the Text flag, which would turn each CRLF into a bare LF and break the
        // comparison.
        QFile f(csv);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(f.readAll()), QStringLiteral("Code,Amount,Select\r\nA001,0.50,1\r\n\"B,2\",-1234.57,0\r\n"));

        // QSKIP leaves the function here, so the CSV checks above have run even where the
        // workbook's cannot.
        if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty())
            QSKIP("unzip is not installed");
        const QString xlsx = dir.filePath(QStringLiteral("g.xlsx"));
        g.exportXlsx(xlsx);
        QProcess unzip;
        unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), xlsx, QStringLiteral("xl/worksheets/sheet1.xml")});
        QVERIFY(unzip.waitForFinished(10000));
        const QString sheet = QString::fromUtf8(unzip.readAllStandardOutput());
        // The amount is a number cell holding the exact value, not the shown text.
        QVERIFY2(sheet.contains(QStringLiteral("<c r=\"B2\" s=\"")) && sheet.contains(QStringLiteral("<v>-1234.567</v>")),
                 qPrintable(sheet));
        // With the date hidden, the check box moves up to column C, and the second item is sheet
        // row 3 below the headings.
        QVERIFY(sheet.contains(QStringLiteral("<c r=\"C3\" t=\"inlineStr\"><is><t>0</t></is></c>")));
        QVERIFY(!sheet.contains(QStringLiteral("2024")));
    }

    void exportsAnyModel()
    {
        Grid g;
        QStandardItemModel other(1, 2);
        other.setHorizontalHeaderLabels({QStringLiteral("A"), QStringLiteral("B")});
        other.setItem(0, 0, new QStandardItem(QStringLiteral("x")));
        other.setItem(0, 1, new QStandardItem(QStringLiteral("y")));
        g.setModel(&other);
        QCOMPARE(g.shownRows(), (QList<QStringList>{{"A", "B"}, {"x", "y"}}));
        g.useOwnCells();
        // One row with no cells, not an empty list: the grid's own cells were never filled.
        QCOMPARE(g.shownRows(), QList<QStringList>{{}});
    }
};

KOVRA_TEST(GridTest)
#include "GridTest.moc"
