#pragma once

#include "positions/PositionCommon.h"
#include "report/ReportLayout.h"
#include "reports/TradeReportCommon.h"
#include "reports/TurnoverRule.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace kovra::db {
class Database;
}

namespace kovra::reports {

// The turnover-brokerage statement: the brokerage, turnover, active and
// passive turnover and lots of a period's trades in one of thirteen
// groupings, over the firm's trades or (for two of them) the custodial trades.

// The report types of the window, in the order of its list.
const QStringList &turnoverReportTypes();

// The statement of a report type: its query number (0 to 14; 11 and 14 are
// "None" and "ClientWise" over the custodial trades). An empty type is
// "None". Refuses a type the list does not hold, and with `custodial` a type
// that has no custodial statement.
int turnoverQueryNumber(const QString &reportType, bool custodial);

// What the window's boxes ask for.
struct TurnoverRequest {
    QDate from, to;
    QString exchange = QStringLiteral("All"); // "All" or an exchange code
    bool includeBfCf = false;          // "Include BF/CF"
    bool excludeExpiry = false;        // "Exclude Expiry Trades": no CL, AS, EX rows
    bool normalOnly = false;           // "11 Trades Only"
    bool includeExchangeTrxn = false;  // "Include Exchange Trxn.": the clearing members' own codes too
    QString client, symbol, group;
    QString branch, branchMode = QStringLiteral("Only"); // "Only" or "Exclude" (other: no branch condition)
    QString subBranch;
    QString proClients;                // "Pro Client": codes parted by commas
    TurnoverRule rule;
    positions::UserScope scope;        // the signed-in user's reach
};

// The sub-branch codes of a branch (every sub-branch for an empty one), by code.
QStringList statementSubBranches(db::Database &db, const QString &branch);

// The trimmed codes of the "Pro Client" box, empty pieces left out.
QStringList proClientCodes(const QString &text);

// Checks the request for the statement of `queryNumber` before anything is
// read: both dates given and in order, the client a client, each pro code a
// client (the client/pro summary). Throws a Refusal naming the box.
void checkTurnoverRequest(db::Database &db, const TurnoverRequest &r, int queryNumber);

// The statement of a query number as SQL with its bound values (every value
// of the operator's is bound). A number outside 0 to 14 gives an empty
// statement. The rows it returns are read by readTurnoverStatement.
positions::Sql Get_Query(int queryNumber, const TurnoverRequest &r);

// The statement row of every query number but 1, 10 and 14.
const QStringList &statementFields();
// The split statement row of 1 and 14.
const QStringList &splitStatementFields();
// The client/pro summary row of 10.
const QStringList &clientProFields();
// The fields of a query number's rows.
const QStringList &turnoverFields(int queryNumber);

// A statement's rows and its four totals, the sums of the rows' exact values.
struct TurnoverResult {
    int queryNumber = -1;
    report::ReportTable table; // fields of turnoverFields(); numbers as Decimal, dates as QDate
    Decimal brokerage, turnover, active, passive;
};

// Checks the request, runs the statement and reads its rows.
TurnoverResult runTurnoverStatement(db::Database &db, const TurnoverRequest &r, int queryNumber);

// How a grid and a report show a query number's columns.
QList<StatementColumn> turnoverColumns(int queryNumber);

// The statement as a report: TurnBrokCo1Rpt_NEW for the split row,
// TurnBrokCo1Rpt otherwise, with the period and the exchange (FDate, TDate,
// Exchange) ahead of the statement's fields; 60 lines a page, lines that fit
// 15 characters an inch on a 13.6-inch line.
report::ReportLayout turnoverLayout(const TurnoverRequest &r, int queryNumber, const QString &companyName);
report::ReportTable turnoverReportRows(const TurnoverRequest &r, const TurnoverResult &result);

// The grid's spreadsheet: the headings and the rows of the statement shown,
// numbers and dates as such, in `path` (an .xlsx file).
void writeTurnoverSheet(const QString &path, const TurnoverResult &result);

} // namespace kovra::reports
