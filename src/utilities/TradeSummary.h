#pragma once

#include "core/Decimal.h"
#include "db/Database.h"

#include <QDate>
#include <QList>
#include <QString>

namespace kovra::utilities {

// "Summary Table Creation": the trade summary (CUTRNMAST_SUMM) made again
// from every trade.
struct SummaryPlan {
    qint64 trades = 0;       // rows of CUTRNMAST
    qint64 summaryRows = 0;  // rows of CUTRNMAST_SUMM now
    qint64 rebuilds = 0;     // rebuilds so far, before the rows were counted
};
SummaryPlan planSummaryRebuild(db::Database &db);
// "Rebuild the trade summary from N trades? ...", for the form to ask.
QString summaryQuestion(const SummaryPlan &plan);

struct SummaryResult {
    qint64 trades = 0, removed = 0, written = 0;
};
// In one transaction: every summary row goes and one row per group of
// trades is written, grouped as the bill run's refresh groups a day (date,
// exchange, client, status, contract, user and the other keys, the side as
// the sign of the quantity, an empty execution exchange as "NSE"), with the
// sums of quantity, units and brokerage and the prices averaged by
// quantity to 9 places (0 for a group whose quantities come to 0). Other
// sessions see the old summary until it commits.
// One rebuild at a time, held in the operator's name.
SummaryResult rebuildSummary(db::Database &db, const SummaryPlan &plan, const QString &user);
// "Successfully Generated", with the counts.
QString summaryDone(const SummaryResult &r);

// A key of the trades that the summary lacks ("Cutrnmast vs Cutrnmast_Summ").
struct MissingSummaryKey {
    QDate tradeDate, expiry;
    QString client, status, symbol, optionType, exchange;
    Decimal strike;
};
// The trades' keys (date, client, status, symbol, expiry, strike, option
// type, exchange) that no summary row carries; summary rows without trades
// are not looked for. Ordered by every key.
QList<MissingSummaryKey> missingSummaryKeys(db::Database &db);

} // namespace kovra::utilities
