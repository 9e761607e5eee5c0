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
//     the 14 whole digits the amount columns hold);
//   - on the days past fifteen digits, quantities in units rather than lots,
//     every cross trade priced by a reference price of its own (rupee prices
//     of eight places and more), and heavy clients whose prices have six
//     places and brokerage four, so that their amounts keep four places:
//     their ledger lines at 10^11 to 10^14 rupees, more digits than a
//     company file keeps (LinesPastFifteenDigits); or their lines within
//     fifteen digits and a receipt of 15,000 crores and more each, on the
//     bills' posting day, which takes the client's balance of that day past
//     fifteen digits (DayBalancesPastFifteenDigits), or on the Friday before,
//     which takes only the balance the interest brings forward past them
//     (BroughtForwardPastFifteenDigits);
//   - the commodity segment's twins of the trades and prices (COTRNMAST,
//     CODAILYPRICE): the same day in the commodity net position.
struct DayShape {
    enum class Scale {
        Lakhs,
        Crores,
        HundredsOfCrores,
        PastTwoToForty,
        LinesPastFifteenDigits,
        DayBalancesPastFifteenDigits,
        BroughtForwardPastFifteenDigits
    };
    static constexpr int kScales = 7;

    quint32 seed = 0;
    Scale scale = Scale::Lakhs;
    int clients = 0;
    int trades = 0;
    int maxLots = 20;
    int heavyClients = 0;      // clients holding the jumping contract
    Decimal heavyMultiplier;   // that contract's multiplier
    int crossWithOwnRate = 0;  // of 4: how many cross trades carry their own reference price
    bool units = false;        // quantities in units, not in whole lots

    // The shape a seed gives (it alone decides the day).
    static DayShape of(quint32 seed);
    // Whether the heavy clients' amounts keep four places (prices of six,
    // brokerage of four), and whether and when they pay in.
    bool fourPlaces() const;
    bool receipts() const;
    QDate receiptDay() const;
    // "seed 17: 42 clients, 380 trades, lots to 5000, 2 clients in a contract
    // of multiplier 10000 (past 2^40), 2/4 cross trades with own rates"
    QString describe() const;
};

inline const QDate kSeededPrevious(2025, 6, 13); // Friday
inline const QDate kSeededDay(2025, 6, 16);      // Monday
inline const QDate kSeededPosting(2025, 6, 17);  // the daily bills' posting day
inline const QString kSeededCompany = QStringLiteral("Kovra Seeded Broking");

// Writes the day's company and trades into an empty company (one transaction).
void writeSeededDay(db::Database &db, const DayShape &shape);

} // namespace kovra::test
