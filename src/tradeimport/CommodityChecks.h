#pragma once

#include "db/Database.h"
#include "report/ReportLayout.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace kovra::tradeimport {

// The checks of the commodity trades after the day's import. They only read.

// What a check grid shows: its headings and its rows as text.
struct CheckRows {
    QStringList headings;
    QList<QStringList> rows;
};

// "Daily Task Check List": the day rows of DAYTASK of an exchange from `from`
// to `to`, by day, with the flags of the daily runs.
CheckRows dayTasks(db::Database &db, const QString &exchange, const QDate &from, const QDate &to);

// "Null Client Code Trades Report" (rptnullclient): the day's trades of an
// exchange without a client code, whatever their status.
report::ReportLayout nullClientReport(const QString &exchange, const QDate &date);

// "Trades Without Brokerage": the trades of an exchange from `from` to `to`
// whose brokerage is empty or 0, brought forward, carried forward and
// closing rows and the exchange's clearing member left out.
report::ReportLayout withoutBrokerageReport(const QString &exchange, const QDate &from, const QDate &to);

// "Trade Checking for Reconciliation": the signed value of trades (quantity x
// price x multiplier, sells negative) must come to exactly 0 for each symbol
// and expiry of a day. Each level lists where it does not:
// the days with an unbalanced symbol group, however the day nets ...
CheckRows unbalancedDays(db::Database &db, const QString &exchange, const QDate &from, const QDate &to);
// ... the unbalanced symbol groups of a day ...
CheckRows unbalancedSymbols(db::Database &db, const QString &exchange, const QDate &date);
// ... the unbalanced trade numbers of a symbol on the day ...
CheckRows unbalancedTradeNumbers(db::Database &db, const QString &exchange, const QDate &date, const QString &symbol);
// ... and the trades of one trade number of the symbol on the day.
CheckRows tradesOf(db::Database &db, const QString &exchange, const QDate &date, const QString &symbol, const QString &tradeNo);

} // namespace kovra::tradeimport
