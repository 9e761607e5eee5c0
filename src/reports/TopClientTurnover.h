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

// The clients with the largest turnover of a period: the first N by total
// turnover (the turnover rule at its opening choices), ties broken by client
// code, each with its buying, selling and total turnover; split by symbol on
// request (the symbol rows of a client add up to its total).
struct TopClientRequest {
    QDate from, to;
    QString count;                     // "No. of Client List": empty for 100, else a positive whole number
    QString exchange = QStringLiteral("ALL"); // an exchange code or "ALL"
    bool symbolWise = false;
    positions::UserScope scope;
};

// N, or a Refusal naming the box when it is not a positive whole number.
int topClientCount(const QString &text);
// The statement with its bound values.
positions::Sql topClientSql(const TopClientRequest &r, int count);
// SRNO, TRN_CLIENTCD, PAR_NAME, ADDR, PINCODE, TURN_PUR, TURN_SALE, TOTAL, SYMBOL.
report::ReportTable topClientTurnover(db::Database &db, const TopClientRequest &r);
QList<StatementColumn> topClientColumns();
// "TurnOver.xlsx": the rows on the sheet "TurnOver".
void writeTopClientSheet(const QString &path, const report::ReportTable &t);

} // namespace kovra::reports
