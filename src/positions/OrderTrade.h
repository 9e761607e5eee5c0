#pragma once

#include "core/Decimal.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace kovra::db {
class Database;
}

namespace kovra::positions {

// "Order Trade Percentage(%)": the day's order summary (CUORD_ddmmyyyy) per
// terminal user, or the order modifications of the day's trail
// (CUORDTR_ddmmyyyy) that kept or changed the limit price. Both tables are
// loaded outside the program, one pair per trading day.
enum class OrderTradeView {
    Default,   // user first
    Query1,    // CTCL first
    Query2,    // modification counts
};

// The day's table of the view, named from the date's digits only.
QString orderDayTable(const QDate &date, OrderTradeView view);

struct OrderTradeGrid {
    QStringList headings;
    QList<QStringList> rows;
};

// Refuses a day whose table is not in the dictionary ("Order File Not
// Imported"). The summary views list the rows whose trade percentage is at
// least `minPercent` (0 or less: every row), by user and CTCL. The counts
// view compares each "OMOD" row's limit price with the one before it within
// the same order: DUP_Y when it is the same, DUP_N otherwise (an order's
// first modification included), per user and CTCL.
OrderTradeGrid orderTradeView(db::Database &db, const QDate &date, OrderTradeView view, const Decimal &minPercent);

} // namespace kovra::positions
