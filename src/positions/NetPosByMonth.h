#pragma once

#include "common/BranchScope.h"
#include "core/Decimal.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace kovra::db {
class Database;
}

namespace kovra::positions {

// The open positions behind the MTM summary's stock sections, of the trades
// up to the as-on date (brought- and carried-forward rows never count).
struct ByMonthArgs {
    QDate asOn;
    QDate closeDate;      // the options' closing prices; invalid: none
    QStringList clients;  // empty: every client in reach
    BranchScope scope;
};

// The four expiry months: the as-on month and the three after it (the day
// kept, or the month's last day when it has fewer).
QList<QDate> monthKeys(const QDate &asOn);
// "JAN".."DEC", whatever the locale.
QString monthKey(const QDate &d);

// An average price: 0 without a net quantity, else |value| / |qty| to four
// places (half away from zero); the value carries each row's brokerage.
Decimal averagePrice(const Decimal &value, const Decimal &qty);

// Per client and exchange ("PRO-NSE"): the lots open on the as-on date in
// contracts expiring in each of the four months (matched by year and month),
// the lots of every trade up to the date and of those before it, each with
// its average price. Ordered by code.
struct FutureStock {
    QString code;
    Decimal qtyBefore, priceBefore;
    Decimal qty[4], price[4];
    Decimal qtyAsOn, priceAsOn;
};
QList<FutureStock> futureStock(db::Database &db, const ByMonthArgs &args);

// Per exchange, symbol, strike, option type and expiry month (by year and
// month): the units open on the as-on date, the units of the trades before
// it, the open quantity's average price, the closing price of the close date
// (0 without one) and the open quantity's MTM at it. Series of a month that
// is open neither before nor on the date are left out.
struct OptionStock {
    QString code;   // exchange and symbol: "NSE-USDINR"
    Decimal strike;
    QString optionType;
    QString expiryMonth; // "APR"
    QDate expiry;        // the month's first day, for the order
    Decimal qtyOpen, qtyBefore, price, close, mtm;
};
// Refuses a contract priced twice on the close date.
QList<OptionStock> optionStock(db::Database &db, const ByMonthArgs &args);

} // namespace kovra::positions
