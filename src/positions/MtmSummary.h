#pragma once

#include "common/BranchScope.h"
#include "core/Decimal.h"
#include "positions/NetPosGrid.h"
#include "report/ReportLayout.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace kovra::db {
class Database;
}

namespace kovra::positions {

// The group heading of the clients filed under no group: they are listed
// (and totalled) after the named groups rather than left out.
QString noGroupHeading();

// A pair of date boxes as the MTM windows read them: both empty, both given
// and in order, or refused naming the box that is wrong. `what` names the pair
// in the message of two empty boxes ("Date 1", "Date 2").
struct DatePair {
    QDate from, to;
};
struct DateBox {
    QString name;    // the control ("Text1")
    QString caption; // its label ("Date From1")
    QString text;    // what it holds
};
DatePair checkDatePair(const DateBox &from, const DateBox &to, const QString &what);

// One client line of an MTM grid or report: its amounts in the grid's order.
struct MtmLine {
    QString group; // empty: no group
    QString client;
    QString name;
    QList<Decimal> amounts;
};

// The MTM summary's choices.
struct MtmArgs {
    QDate from1, to1;  // the earlier period (E)
    QDate from2, to2;  // the current month up to the day before to2 (A), and to2 itself (B)
    QDate marginDate;  // the margin used (D)
    bool lakhs = false;
    BranchScope scope;
};

// Reads the five boxes; refuses an empty, half-given or inverted pair and a
// missing margin date, in the order the window checks them.
MtmArgs checkMtmBoxes(const DateBox &from1, const DateBox &to1, const DateBox &from2, const DateBox &to2,
                      const DateBox &margin);

// The latest bill date on or after from2 and before to2 (every client), else the day before to2.
QDate lastBillDate(db::Database &db, const QDate &from2, const QDate &to2);

// Per client in the user's reach with a bill or margin row of the dates:
// CURR_MONTH (A), TODAY (B), NETMTM (C = A + B), MARGIN (D), ASON_LASTMONTH
// (E), TOTALMTM (F = C + E), exact. The margin is that of the margin date
// without MG16/MG17 rows (a row without a file type counts) and without the
// firm's other PRO accounts (PRO itself counts). Ordered by group (no group
// last), client code and name.
QList<MtmLine> mtmSummaryLines(db::Database &db, const MtmArgs &args);

// The month-wise MTM: per client, the "DLY" bills of each month APR to MAR,
// then TOTAL. A range over twelve months is refused: a month's column would
// add two years together.
struct MonthArgs {
    QDate from, to;
    bool lakhs = false;
    BranchScope scope;
};
MonthArgs checkMonthBoxes(const DateBox &from, const DateBox &to);
QList<MtmLine> mtmMonthLines(db::Database &db, const MonthArgs &args);

// An amount as the MTM grids and reports show it: as it is, or in lakhs
// rounded to two places, half away from zero (the grid and the report alike).
Decimal mtmShown(const Decimal &amount, bool lakhs);

// The grids. Row 0 the company, row 1 the headings, row 2 the column letters;
// from row 5 the clients, each group closed by "Total" and a blank row, then
// a blank and the "G.TOTAL" row. Totals add the exact amounts and are shown
// rounded once, so a total is never off by the rounding of its parts.
struct MtmHeadings {
    QString company;
    QStringList captions; // of columns 4 on
    QStringList letters;
    int columns = 14;     // columns of the grid, row-header column included
    QMap<int, int> widths;
};
MtmHeadings summaryHeadings(const QString &company);
MtmHeadings monthHeadings(const QString &company);
NetPosSheet layMtmHeadings(const MtmHeadings &h);
// The period headings of rows 3 and 4 of the summary.
void setSummaryPeriods(NetPosSheet &sheet, const QString &from1, const QString &to1, const QString &lastBill,
                       const QString &to2, const QString &margin);
// Replaces the rows from 5 on by the lines, their group totals and the grand total.
void fillMtmSheet(NetPosSheet &sheet, const QList<MtmLine> &lines, bool lakhs);

// The stock sections of the summary, after the grand total: the futures by
// expiry month and the options by series (NetPosByMonth).
struct FutureStock;
struct OptionStock;
void addStockSections(NetPosSheet &sheet, const QDate &asOn, const QList<FutureStock> &futures,
                      const QList<OptionStock> &options);

// The reports: the lines with their record's columns, shown as the option says.
report::ReportLayout mtmDetailLayout(const QString &company, bool lakhs);
report::ReportTable mtmDetailTable(const QList<MtmLine> &lines, const MtmArgs &args, const QString &text1,
                                   const QString &text2, const QDate &lastBill, const QString &text4, const QString &text5);
report::ReportLayout mtmMonthLayout(const QString &company, bool lakhs);
report::ReportTable mtmMonthTable(const QList<MtmLine> &lines, bool lakhs);

} // namespace kovra::positions
