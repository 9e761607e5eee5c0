#pragma once

#include "report/Report.h"
#include "reports/TradeReportCommon.h"

#include <QGroupBox>
#include <QPointer>
#include <QRadioButton>

#include <memory>

namespace kovra {
struct Session;
}
namespace kovra::ui {
class FormKit;
class FrmMG13;
class Grid;
} // namespace kovra::ui

namespace kovra::reports {

// What the windows of the trade registers and turnover statements share.

// Lays the grid out for the columns (headings, patterns, alignment, widths)
// and shows the rows with their exact values; empty rows follow up to
// `minRows` data rows. Rows of an earlier run never stay.
void showRows(ui::Grid *grid, const QList<StatementColumn> &columns, const report::ReportTable &rows, int minRows = 10);

// A titled frame of option buttons in a row.
QGroupBox *optionFrame(const char *name, const char *caption);
QRadioButton *optionButton(QGroupBox *frame, const char *name, const char *caption);

// The report in a new viewer, on the dot-matrix printer when one is installed.
QPointer<ui::FrmMG13> viewReport(const std::shared_ptr<report::Report> &report, const QString &caption);
// The text print: report.txt of the program folder, written whole; then the
// print batch, whose absence the operator is told of. False when it is missing.
bool dosPrintReport(const std::shared_ptr<report::Report> &report);
// report.txt alone, then `done` (the report's own words) once it is written.
void exportReportText(const std::shared_ptr<report::Report> &report, const QString &done);

// The client picker within the user's branches: the code into `box` (and
// the name into `nameBox` when given); a picker closed without a choice
// leaves them as they were.
void pickClientInto(ui::FormKit &kit, Session &session, QWidget *parent, const QString &box,
                    const QString &nameBox = QString(), const QString &alsoBox = QString());

// A file of the program folder as the messages name it.
QString shownPath(const QString &path);

} // namespace kovra::reports
