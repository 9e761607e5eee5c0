#pragma once

#include "report/ReportLayout.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace kovra::db {
class Database;
}

namespace kovra::trades {

// What the trade check list is asked for.
struct CheckListRequest {
    QDate from, to;
    QString exchange;
    QString client;     // actual code; empty: every client
    QString userId;     // empty: every user id
    QString valueText;  // "Value>=": empty, or a number
    bool shortCodes = false;   // "Actual/Short" reads "SHORT"
    bool includeCm = false;    // "Include CM Trades"
    enum class Order { DateClient, ClientDate, DateTradeNo } order = Order::DateClient;
    QString companyName;
};

// The two layouts of the View: TrdChk (plain) and TrdChk_new (with the
// contract note number), each with its query and bound values. Refuses a
// "Value>=" that is no number and a range whose dates are no dates.
enum class CheckListVariant { Plain, ContractNotes };
report::ReportLayout checkListReport(const CheckListRequest &r, CheckListVariant variant);

// The grid of Show, as the grid holds it: three title rows, the trades (22
// columns, numbers as Decimal, dates as QDate), three empty rows and the
// total row. Column n of the grid is index n - 1.
struct CheckListGrid {
    QStringList headings;
    QStringList patterns;   // per column: a display pattern, or empty
    QList<QVariantList> rows;
    int titleRows = 3;
    int tradeRows = 0;
};
CheckListGrid checkListGrid(db::Database &db, const CheckListRequest &r);

// The text print's paper: lines per page, and characters per line at 12 cpi.
constexpr int kCheckListLinesPerPage = 60;
constexpr int kCheckListCharsPerLine = 165;

// The text print (report.txt) of the rows of a View's query: two lines per
// trade and a total, in pages of kCheckListLinesPerPage lines of at most
// kCheckListCharsPerLine characters, parted by a form feed.
QString checkListText(const report::ReportTable &rows, const CheckListRequest &r, CheckListVariant variant);

// "Trade_Log_Register.xlsx", the grid's spreadsheet in the program folder.
QString checkListSheetName();

} // namespace kovra::trades
