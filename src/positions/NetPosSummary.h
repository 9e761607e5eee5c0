#pragma once

#include "common/LedgerQuery.h"
#include "positions/PositionCommon.h"

#include <QStringList>

namespace kovra::positions {

// The choices of "Net Position Summary".
struct NetPosSummaryArgs {
    bool asOn = true;
    QDate from, to, closeDate, expiry;
    QString exchange = QStringLiteral("ALL");
    QString symbolPrefix, client, branch, group, orgClientId; // compared exactly as typed
    enum class Grouping { ClientWise, Consolidated, UserIdWise } grouping = Grouping::ClientWise;
    bool includeFirstBf = true;  // range only
    bool includeBfCf = false;
    bool netSummary = false;
    UserScope scope;
};

// Refuses a blank date ("Please Specify The Date") and a contract listed twice
// among those not expired on the closing date ("Double Contract Found"), and
// "Net Summary" with another grouping than "Client Wise".
void checkNetPosSummaryArgs(db::Database &db, const NetPosSummaryArgs &args);

// The summary: per the grouping BRANCHIND, CODE, NAME, SYMBOL, EXPIRYDATE,
// EXCHANGE, PURQTY, PUR_VALUE, SALEQTY, SALE_VALUE, NET_QTY, NET_VALUE,
// CLOSE_RATE, AVGRATE, MTM, TURNOVER (quantities in contracts, values at the
// net rate); with "Net Summary" CODE, NAME, NET_QTY, MTM. The first day's BF
// rows are added in a range unless "Include BF/CF" counts them already.
BuiltQuery netPosSummaryQuery(db::Database &db, const NetPosSummaryArgs &args);

// The grid's sixteen headings ("Branch Code" ... "Turnover"), or the four of the net summary.
QStringList summaryHeadings(bool netSummary);
// A grid row per result row, each cell as the grid shows it ("0.00",
// "0.0000", dates dd-mm-yyyy); columns not written for the grouping are empty.
QList<QStringList> netPosSummaryRows(db::Database &db, const NetPosSummaryArgs &args);

// NETPOSSUMM.xlsx (sheet "NET POS SUM") of `folder` with the headings and
// rows, amounts as numbers; a line of NETPOSSUM.LOG beside it says what was written.
QString writeNetPosSummary(const QString &folder, const QStringList &headings, const QList<QStringList> &rows,
                           const QList<int> &hiddenColumns, const QDateTime &at);

} // namespace kovra::positions
