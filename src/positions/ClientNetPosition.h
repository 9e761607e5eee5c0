#pragma once

#include "core/Decimal.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace kovra::db {
class Database;
}

namespace kovra::positions {

// One client's commodity position on one exchange ("Client Net Position"):
// the trades of `tradeDate` at their own net prices, joined with the position
// brought forward from `prevRateDate` at that day's closing prices, marked to
// market at the closing prices of `rateDate`.
struct ClientNetPosArgs {
    QDate tradeDate, rateDate, prevRateDate;
    QString client, exchange;
    bool openOnly = false;   // "Open Position only": rows with a net quantity
};

// One row per symbol, expiry, multiplier and closing rate. The value figures
// are empty when a brought-forward part of the row has no closing price on
// the previous date: its value is not known, so the row is not valued at all.
struct ClientNetPosRow {
    QString symbol;
    QDate expiry;
    Decimal multiplier, purQty, saleQty, netQty;
    std::optional<Decimal> purValue, saleValue, netValue, avgRate;
    Decimal closeRate;   // 0 without a closing price on the rate date
    std::optional<Decimal> mtm;
};

struct ClientNetPosition {
    QList<ClientNetPosRow> rows;   // by symbol, expiry, multiplier, closing rate
    // The contracts brought forward without a closing price on the previous
    // date: "<contract> on dd-mm-yyyy".
    QStringList missingPrices;
};

// Refuses a missing date, a previous date not before the trade date, and a
// client or exchange that does not exist, naming it.
void checkClientNetPosArgs(db::Database &db, const ClientNetPosArgs &args);

// The position arithmetic of one part of a row, over trades of signed
// quantity at a price: V = qty x price x multiplier; bought and sold
// quantities and values; Net Value = sum of -V.
struct NetPosFigures {
    Decimal purQty, purValue, saleQty, saleValue, netQty, netValue;
    void add(const Decimal &qty, const Decimal &price, const Decimal &multiplier);
    void add(const NetPosFigures &o);
};
// round(|Net Value / multiplier| / |Net Qty|, 2) half away from zero; 0 for no net quantity.
Decimal netAverageRate(const Decimal &netValue, const Decimal &netQty, const Decimal &multiplier);
// Net Qty x close x multiplier + Net Value.
Decimal netMtm(const Decimal &netQty, const Decimal &close, const Decimal &multiplier, const Decimal &netValue);

ClientNetPosition clientNetPosition(db::Database &db, const ClientNetPosArgs &args);

} // namespace kovra::positions
