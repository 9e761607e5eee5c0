#pragma once

#include "core/Decimal.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace kovra::db {
class Database;
}

namespace kovra::delivery {

// One row of the "Trade Delivery" grid, as typed.
struct TradeDeliveryLine {
    QString party, isin, contract, expiryText, multiplierText, qtyText, amountText, validity, type;
};

struct PlannedTradeDelivery {
    TradeDeliveryLine line;
    QDate expiry; // invalid: none typed
    Decimal multiplier, qty, amount, rate;
    QString symbol;
};

struct TradeDeliveryPlan {
    QList<PlannedTradeDelivery> rows;
    QString loginUser, machine;
};

// The rate of a delivery trade: the amount over the quantity, then over the
// multiplier, to six places (500 / 10 / 2 = 25).
Decimal tradeDeliveryRate(const Decimal &amount, const Decimal &qty, const Decimal &multiplier);

// Checks every row as the grid does ("Party code Missing in Row: 3", "IsIn
// Code must be of 12 characters" and the others), then that the party and
// the contract exist (the commodity contract master gives the symbol), that
// the expiry is a date and that the quantity and multiplier are numbers
// other than 0; refuses (kovra::Refusal) the first fault.
TradeDeliveryPlan planTradeDeliveries(db::Database &db, const QList<TradeDeliveryLine> &lines, const QString &loginUser,
                                      const QString &machine);

// Stores the rows in one transaction, with who saved them; returns the rows.
int saveTradeDeliveries(db::Database &db, const TradeDeliveryPlan &plan);
// "Trade successfully delivered" with the count.
QString tradeDeliveriesSaved(int rows);

// What a contract of the commodity contract master fills in: its expiry and multiplier.
struct CommodityContract {
    QDate expiry;
    std::optional<Decimal> multiplier;
};
std::optional<CommodityContract> commodityContract(db::Database &db, const QString &name);

} // namespace kovra::delivery
