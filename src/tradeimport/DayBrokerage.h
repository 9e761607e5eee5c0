#pragma once

#include "db/Database.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>

namespace kovra::tradeimport {

// Prices the trades of a date in a trade table (the trade table, or the day's
// legs still waiting) for the given clients, each with the exchange its
// trades are booked under: the brokerage engine's import pricing (the same
// rule, slab look-up and settings, trade by trade), in one pass over the day
// rather than one per client. The outcomes are gathered in the work table of
// the slice (`sliceExchange`, `sliceDate`) and written to the trades by one
// statement. Runs inside the caller's transaction. Returns the trades priced.
qint64 priceClientsOfDay(db::Database &db, const QString &table, const QDate &date,
                         const QList<QPair<QString, QString>> &clients, const QString &sliceExchange,
                         const QDate &sliceDate);

} // namespace kovra::tradeimport
