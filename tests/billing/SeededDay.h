#pragma once

#include "core/Decimal.h"

#include <QDate>
#include <QList>
#include <QString>

namespace kovra::db {
class Database;
}

namespace kovra::test {

// A billing day of NSE made from a seed: the same seed gives the same day,
// row for row, on every engine and machine. Its shape is drawn from the seed
// first, so that a day that fails can be named and made again:
//   - 5 to 300 clients (every tenth paid its brokerage, the others charged)
//     with the futures they carried from Friday, and 50 to 4,000 trades of
//     Monday 16-06-2025 at prices of 4 to 6 places (what a trade's price
//     holds) and brokerage of 2 to 4;
//   - rupee pairs and the cross pairs EURUSD, GBPUSD and USDJPY, some of
//     their trades with a reference price of their own and some priced by
//     the day's reference rate (rupee prices of 8 to 10 places before the
//     bill rounds them);
//   - a euro future and dollar options that expire on the day, and options
//     of the month;
//   - lots of 1 to 20, to 500 or to 5,000 a trade; on the heavier days a few
//     clients carry a position in a contract of a large multiplier whose
//     price jumps, so that their bills reach hundreds or thousands of crores
//     and the day's ledger lines pass 2^30, or 2^40, rupees (staying within
//     the 14 whole digits the amount columns hold).
struct DayShape {
    enum class Scale { Lakhs, Crores, HundredsOfCrores, PastTwoToForty };

    quint32 seed = 0;
    Scale scale = Scale::Lakhs;
    int clients = 0;
    int trades = 0;
    int maxLots = 20;
    int heavyClients = 0;      // clients holding the jumping contract
    Decimal heavyMultiplier;   // that contract's multiplier
    int crossWithOwnRate = 0;  // of 4: how many cross trades carry their own reference price

    // The shape a seed gives (it alone decides the day).
    static DayShape of(quint32 seed);
    // "seed 17: 42 clients, 380 trades, lots to 5000, 2 clients in a contract
    // of multiplier 10000 (past 2^40), 2/4 cross trades with own rates"
    QString describe() const;
};

inline const QDate kSeededPrevious(2025, 6, 13); // Friday
inline const QDate kSeededDay(2025, 6, 16);      // Monday
inline const QString kSeededCompany = QStringLiteral("Kovra Seeded Broking");

// Writes the day's company and trades into an empty company (one transaction).
void writeSeededDay(db::Database &db, const DayShape &shape);

} // namespace kovra::test
