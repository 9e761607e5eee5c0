#pragma once

#include <QDate>
#include <QList>
#include <QString>

namespace kovra::db {
class Database;
}

namespace kovra::positions {

// "Expiry List": the contracts traded on an exchange from a date to the
// working day `days` calendar days later (both ends counted), without the
// trades booked under the exchange's clearing member id.
struct ExpiryListArgs {
    QString exchange;
    QDate from;
    int days = 5;   // 1 to 5
};

struct ExpiryRow {
    QString symbol;
    QDate expiry;
};

// The window's last day: NextWorkingDay(from, exchange, days).
QDate expiryWindowEnd(db::Database &db, const ExpiryListArgs &args);
// Symbol and expiry, earliest expiry first, then by symbol. Refuses a missing
// date, a day count outside 1 to 5 and an exchange without parameters.
QList<ExpiryRow> expiryList(db::Database &db, const ExpiryListArgs &args);

} // namespace kovra::positions
