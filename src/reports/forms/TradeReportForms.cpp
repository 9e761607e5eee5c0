/*
 * Provides the shared steps of the report windows: filling a grid, building option buttons,
 * viewing or printing a report, and picking a client. Viewing and text output both select the
 * dot-matrix printer for the report's layout first, and show a wait cursor that is restored on
 * failure as well. Printing and text export go through the same writeText, so both replace the one
 * report.txt.
 */
#include "reports/forms/TradeReportForms.h"

#include "masters/forms/clienthelp.h"
#include "core/Messages.h"
#include "core/ProgramFolder.h"
#include "report/TextReport.h"
#include "ui/FormKit.h"
#include "ui/FrmMG13.h"
#include "ui/Grid.h"
#include "ui/ReportPrinting.h"

#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>

namespace kovra::reports {

// Grid column 0 stays apart from the statement's columns, so column c has its heading and format
// at c + 1. Each field's position in the rows is looked up once, then every row is rearranged into
// the statement's order.
void showRows(ui::Grid *grid, const QList<StatementColumn> &columns, const report::ReportTable &rows, int minRows)
{
    grid->useOwnCells();
    grid->setRows(1);
    grid->setCols(int(columns.size()) + 1);
    QList<int> at;
    const int charWidth = QFontMetrics(grid->font()).horizontalAdvance(QLatin1Char('0'));
    for (int c = 0; c < columns.size(); ++c) {
        const StatementColumn &col = columns[c];
        grid->setCellText(0, c + 1, col.heading);
        grid->setColumnFormat(c + 1, col.pattern);
        grid->setColumnAlignment(c + 1, (col.rightAligned() ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        // The text print's widths, narrowed so that a statement fits the window.
        const int chars = qMax(qMin(col.width, col.rightAligned() ? 12 : 24), int(col.heading.size()));
        grid->setColumnWidth(c, chars * charWidth + 12);
        at << rows.indexOf(col.field);
    }
    QList<QVariantList> shown;
    for (const QVariantList &row : rows.rows) {
        QVariantList cells;
        // A field the rows lack has position -1 and gives an empty cell, so the later columns keep
        // their places.
        for (int i : at)
            cells << (i < 0 ? QVariant() : row.value(i));
        shown << cells;
    }
    // Three rows with minRows 10 gain seven blank ones; 25 rows gain none.
    while (shown.size() < minRows)
        shown << QVariantList();
    grid->cells()->appendRows(shown);
    grid->redraw();
}

QGroupBox *optionFrame(const char *name, const char *caption)
{
    auto *box = new QGroupBox(QString::fromLatin1(caption));
    box->setObjectName(QString::fromLatin1(name));
    // The layout installs itself on the box, and optionButton relies on finding it there.
    new QHBoxLayout(box);
    return box;
}

// The frame must already have a layout, as optionFrame gives it. Buttons sharing one frame exclude
// each other, which is Qt's default for radio buttons with the same parent.
QRadioButton *optionButton(QGroupBox *frame, const char *name, const char *caption)
{
    auto *b = new QRadioButton(QString::fromLatin1(caption), frame);
    b->setObjectName(QString::fromLatin1(name));
    frame->layout()->addWidget(b);
    return b;
}

// The result is a QPointer, so it turns null by itself once the viewer is destroyed.
QPointer<ui::FrmMG13> viewReport(const std::shared_ptr<report::Report> &report, const QString &caption)
{
    ui::selectDotMatrixPrinter(report->layout());
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ui::FrmMG13 *viewer = nullptr;
    try {
        viewer = ui::FrmMG13::showReport(report, caption);
    } catch (...) {
        // Override cursors form a stack, so each one set needs its own restore, also on the way
        // out of a failure.
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    return viewer;
}

namespace {

void writeText(const std::shared_ptr<report::Report> &report)
{
    ui::selectDotMatrixPrinter(report->layout());
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        report->writeText(workFile(QStringLiteral("report.txt")));
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
}

} // namespace

// A failed write throws before the batch starts, so the batch never runs on a report that was not
// written.
bool dosPrintReport(const std::shared_ptr<report::Report> &report)
{
    writeText(report);
    return report::runPrintBatch(QStringLiteral("print"));
}

void exportReportText(const std::shared_ptr<report::Report> &report, const QString &done)
{
    writeText(report);
    Messages::current().information(done);
}

// Both codes are set from the same pick, so a from/to pair of boxes can be narrowed to one client
// in one step.
void pickClientInto(ui::FormKit &kit, Session &session, QWidget *parent, const QString &box, const QString &nameBox,
                    const QString &alsoBox)
{
    const auto picked = masters::pickClient(session, parent);
    if (!picked)
        return;
    kit.setText(box, picked->code);
    if (!alsoBox.isEmpty())
        kit.setText(alsoBox, picked->code);
    if (!nameBox.isEmpty())
        kit.setText(nameBox, picked->name);
}

QString shownPath(const QString &path) { return QDir::toNativeSeparators(path); }

} // namespace kovra::reports
