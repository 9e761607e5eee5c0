#pragma once

#include "positions/PositionCommon.h"
#include "report/ReportLayout.h"
#include "reports/TradeReportCommon.h"

#include <QDate>
#include <QString>

namespace kovra::db {
class Database;
}

namespace kovra::reports {

// The registers of the day's trades: the register of transactions, the
// user-id wise summary, the day book and the user count. Their values are
// the turnover rule's (TurnoverRule at its opening choices: the premium in
// rupees, exercised and assigned rows at the strike, with the multiplier), so
// that they agree with the turnover-brokerage statement over the same trades.
// Each reads the clients within the signed-in user's reach only.

// --- register of transactions ---------------------------------------------------------------

struct TransactionRegisterRequest {
    QString exchange;
    QDate from, to;
    QString clientFrom, clientTo; // empty from: every client
    QString branch;               // empty: every branch; clients without one count as "HO"
    QString group;                // empty: every group
    positions::UserScope scope;
};
// "ROT_RP": the trades by client and trade date, quantities of MCX in lots,
// the value (0 less quantity x price x multiplier) and the brokerage with
// their totals; 60 lines a page at 15 characters an inch. Refuses a missing
// or inverted range and a client code that is no client.
report::ReportLayout transactionRegisterReport(db::Database &db, const TransactionRegisterRequest &r,
                                               const QString &companyName);

// --- user-id wise summary -------------------------------------------------------------------

struct UserIdSummaryRequest {
    QString exchange;
    QDate from, to;
    QString userId;        // empty: every user id
    bool includeCl = false; // "Include CL Transaction"
    positions::UserScope scope;
};
// The summary per user id and client, for the grid and the report alike:
// USERID, CLIENTCODE, BUYQTY, BUYVALUE, SALEQTY, SALEVALUE, NOOFTRADE, TURNOVER.
positions::Sql userIdSummarySql(const UserIdSummaryRequest &r);
report::ReportTable userIdSummary(db::Database &db, const UserIdSummaryRequest &r);
QList<StatementColumn> userIdSummaryColumns();
// "confcumpostion": the same rows as a report, 60 lines a page at 12 characters an inch.
report::ReportLayout userIdSummaryReport(const UserIdSummaryRequest &r, const QString &companyName);

// --- day book -------------------------------------------------------------------------------

struct DayBookRequest {
    QString exchange;
    QDate date;
    QString contract;        // empty: every contract
    bool includeBfCf = false; // "Include BF/CF"
    positions::UserScope scope;
};
// "DayBookRp": the day's trades in the order recorded (serial), closed-out
// rows never; 60 lines a page at 15 characters an inch.
report::ReportLayout dayBookReport(const DayBookRequest &r, const QString &companyName);

// --- user count -----------------------------------------------------------------------------

struct UserCountRequest {
    QDate from, to;
    QString client; // empty: every client
    positions::UserScope scope;
};
// The normal trades counted per date, client, user id and received client
// id: TDATE, CODE, USERID, ORGCODE, COUNT; by date, client, user id.
report::ReportTable userCount(db::Database &db, const UserCountRequest &r);
QList<StatementColumn> userCountColumns();

} // namespace kovra::reports
