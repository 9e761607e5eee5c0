#pragma once

#include "db/CapturedRows.h"
#include "db/Database.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <vector>

namespace kovra::tradeimport {

// Prices the trades of a date in a trade table (the trade table, or the day's
// legs still waiting) for the given clients, each with the exchange its
// trades are booked under: the brokerage engine's import pricing (the same
// rule, slab look-up and settings, trade by trade), in one pass over the day
// rather than one per client. The outcomes are gathered in the work table of
// the slice (`sliceExchange`, `sliceDate`) and written to the trades by one
// statement. Runs inside the caller's transaction. Returns the trades priced.
// Rows whose key lies in one of `pricedKeys` (first to last) were priced
// already and are left alone.
qint64 priceClientsOfDay(db::Database &db, const QString &table, const QDate &date,
                         const QList<QPair<QString, QString>> &clients, const QString &sliceExchange,
                         const QDate &sliceDate, const QList<QPair<qint64, qint64>> &pricedKeys = {});

// The same rule for rows about to be booked, priced ahead: `select` reads
// (row id, CLIENTCODE, EXCHANGE, SYMBOL, INSTRUMENT_TYPE, TRADEPRICE,
// STRIKEPRICE, TRN_QTY, UNIT, MULTIPLIER, priced) with the numbers as the
// trade table will hold them; a row whose priced column is 0 is not priced,
// though its client counts, and one whose priced column is negative is
// neither priced nor counted. `eachRow`, when given, sees every row read (with
// any columns after these, taken as `moreColumns` says) before it is priced,
// and a row it answers false for is neither priced nor counted;
// the rows are read on this thread and priced (and seen) on a second one, a
// batch behind. The outcomes are loaded into the work table of
// the slice, keyed by row id (ROW_ID), for the statement that books the rows
// to take. The rows are expected on `exchangeHint` (any other exchange is
// priced too, only later). Tells `clients`: the client and exchange of the
// rows, each once, in the order of their codes (then exchanges). Returns the
// rows priced.
qint64 priceRowsAhead(db::Database &db, const QString &select, const QVariantList &binds, const QDate &date,
                      const QString &exchangeHint, QList<QPair<QString, QString>> &clients, const QString &sliceExchange,
                      const QDate &sliceDate, const std::function<bool(const db::CapturedRows::Row &)> &eachRow = {},
                      const std::vector<db::CapturedRows::As> &moreColumns = {});

} // namespace kovra::tradeimport
