#pragma once

#include "core/Decimal.h"

#include <QDate>
#include <QList>
#include <QStringList>

#include <optional>

namespace kovra::db {
class Database;
}

namespace kovra::masters {

// The symbols of the contracts, trimmed and distinct, of one exchange (all
// when `exchange` is empty), whose stored symbol begins with `prefix`
// (case counts).
QStringList symbolChoices(db::Database &db, const QString &exchange, const QString &prefix = QString());

// What a caller of the contract picker may narrow the list by. Every opening
// starts from these values alone: nothing is carried over from another caller.
struct ContractFilter {
    QString exchange;   // empty: every exchange
    QDate expiringFrom; // invalid: every date
    QDate expiringOn;   // invalid: no exact date
    bool commodity = false; // the commodity contract master instead of the currency one
};
// Contract names whose part after the six-character instrument type begins
// with `prefix`, by name.
QStringList contractChoices(db::Database &db, const ContractFilter &filter, const QString &prefix = QString());
// The multiplier of the contract on the exchange; none without such a row.
std::optional<Decimal> contractMultiplier(db::Database &db, const QString &exchange, const QString &name);

// The commodity contracts of one exchange for the instrument picker, their
// symbol beginning with `prefix` as typed ("%" and "_" are characters like any
// other), by symbol and expiry. Each row: instrument type, symbol, expiry as
// "dd-mm-yyyy", multiplier with four places, price unit, delivery unit,
// market lot. An empty exchange lists nothing.
QList<QStringList> instrumentChoices(db::Database &db, const QString &exchange, const QString &prefix = QString());

// Columns of the scrip list, in order.
QStringList scripColumns();
// The scrips whose name begins with `prefix`, by name; each row as the text of
// scripColumns().
QList<QStringList> scripChoices(db::Database &db, const QString &prefix = QString());

} // namespace kovra::masters
