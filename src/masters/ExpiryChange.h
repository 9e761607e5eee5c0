#pragma once

#include "core/Refusal.h"

#include <QDate>
#include <QStringList>

#include <functional>

namespace kovra::db {
class Database;
}

namespace kovra::masters {

// One expiry date of one instrument type of one exchange, moved to a new date.
struct ExpiryChange {
    QString exchange;
    QString instrumentType;
    QDate oldExpiry;
    QDate newExpiry;
};

// The instrument types of CUINSTRUMENTS, for the Index list.
QStringList expiryInstrumentTypes(db::Database &db);

// Some contract of the exchange (any instrument type) expires on the date.
bool expiryExists(db::Database &db, const QString &exchange, const QDate &expiry);

// Refusals that need the database: the expiry has been posted (closing-out
// trades of the date on the exchange), or a contract moved to the new date
// would take the name of a contract that is already there; an empty Index.
// Throws the Refusal.
void checkExpiryChange(db::Database &db, const ExpiryChange &change);

// Moves the date in the contracts, trades, closing prices, bill rows and
// positions and rebuilds their contract names, all in one transaction. `step`
// is told the name of each step as it begins. Checks first (a Refusal changes
// nothing). Returns the number of contracts moved.
int changeExpiry(db::Database &db, const ExpiryChange &change,
                  const std::function<void(const QString &step)> &step = {});

} // namespace kovra::masters
