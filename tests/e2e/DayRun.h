#pragma once

#include "Scenario.h"

#include <QStringList>

#include <functional>

namespace kovra::db {
class Database;
}

namespace kovra::e2e {

// The day of the scenario, step after step, as an operator runs it: masters,
// closing prices from the day's files, the trade files imported, the brokerage
// recalculation, the bills of each exchange, NSE's margins imported and posted. Throws with the step's name
// when a step refuses or fails. Runs the steps from `from` to `upTo`.
enum class Step { Masters, Prices, Trades, Brokerage, Bills, Margins, All };
// `afterEachBill` is called after each exchange's bill run of one bill type
// has committed.
void runDay(db::Database &db, const Scenario &scenario, const QString &folder, Step from = Step::Masters, Step upTo = Step::All,
            const std::function<void()> &afterEachBill = {});

// One exchange's trade file of the day through the trade import, without brokerage.
void importTrades(db::Database &db, const QString &exchange, const QString &path);

// What the day leaves, as text in a stable order.
QStringList billLines(db::Database &db);       // per client and exchange: the bill's figures
QStringList ledgerLines(db::Database &db);     // per account: debits, credits and balance
QStringList trialBalance(db::Database &db);    // totals and the difference

} // namespace kovra::e2e
