// Internal to the loading of a day's trade groups: what the one-pass read of
// the day's rows and the making of its groups share. The read sums exactly,
// in whole units of 10^-18, or gives up (GiveUp) and the engine's own sums
// are read; its groups come out in the order the engine's GROUP BY gives.
#pragma once

#include "charges/BillCalc.h"
#include "db/Dialect.h"
#include "core/Decimal.h"

#include <QByteArrayView>
#include <QDate>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <array>
#include <string>
#include <vector>

namespace kovra::db {
class Database;
}

namespace kovra::charges::tradegroup_detail {

// The day's trades a bill reads: the bill type's instruments (all futures
// and options without one), one client if named; `cross` marks the rows of a
// cross-currency symbol without a reference rate. The binds follow the text:
// the cross symbols, the date, the exchange, the client.
struct DayTradeFilter {
    QString condition, cross;
    QVariantList binds;
};
DayTradeFilter dayTradeFilter(const QDate &date, const QString &exchange, const QString &billType, const QString &client,
                              const QStringList &crossSymbols);

// What the quick read cannot take exactly (a number of too many places, a sum
// beyond Decimal's range) makes it give up: the engine's own sums are read
// instead.
struct GiveUp {};

// Where the day's trade rows (of `client` where named) lie together in the
// order stored, as the engine finds them (see Dialect::storedStretch).
db::Dialect::StoredStretch dayStretch(db::Database &db, const QDate &date, const QString &exchange, const QString &client);

// The day's groups summed in one pass; with `marking` (a condition on a
// CUTRNMAST row), its rows not yet marked are marked posted as they are read,
// and `marked` tells the marking ran. `stretch`, where given, is the day's
// dayStretch() as the caller found it, with no row written since. With
// `beside` (a day of every client), the pass also reads the day's rows beside
// the groups that lack a lot count or a reference rate, and fills `beside`
// once it has read every row.
QMap<QString, ClientGroups> groupsSummedInOnePass(db::Database &db, const QDate &date, const QString &exchange,
                                                  const QString &billType, const QString &client, bool markTrnxSymbols,
                                                  const QStringList &crossSymbols, const QString *marking, bool &marked,
                                                  const db::Dialect::StoredStretch *stretch = nullptr,
                                                  RowsBesideGroups *beside = nullptr);

struct Sums;
// The same sums, not yet made groups (tradeGroupsOf makes them).
std::vector<Sums> sumsInOnePass(db::Database &db, const QDate &date, const QString &exchange, const QString &billType,
                                const QString &client, bool markTrnxSymbols, const QStringList &crossSymbols,
                                const QString *marking, bool &marked, const db::Dialect::StoredStretch *stretch,
                                RowsBesideGroups *beside = nullptr);

// ---- shared by the read and the groups it makes ----

// Sums in Decimal's own units, 10^-18.
using Units = __int128;

// 10^0 to 10^18, looked up: a read converts several numbers a row.
inline constexpr std::array<Units, Decimal::kPlaces + 1> kPowersOfTen = [] {
    std::array<Units, Decimal::kPlaces + 1> out{};
    Units r = 1;
    for (Units &p : out) {
        p = r;
        r *= 10;
    }
    return out;
}();

constexpr Units pow10Units(int n)
{
    if (n < 0 || n > Decimal::kPlaces)
        throw GiveUp{};
    return kPowersOfTen[size_t(n)];
}

// The keys of a group written one after the other: a kind, then a number's
// value and places, a text's length and bytes, or a flag's one byte (the
// sides and yes/no marks, -1 to 1). The same keys give the same bytes.
enum KeyKind : char { Null, Number, Text, Flag };
void appendKey(std::string &key, KeyKind kind, QByteArrayView bytes);
void appendKey(std::string &key, const Decimal &number);
void appendFlag(std::string &key, int flag);

// The columns of the read, in the order of the group's keys.
enum Col {
    cClient, cInstrument, cSymbol, cExpiry, cStrike, cOptionType, cSecurity, cMultiplier, cStatus, cExchNew, cApFlag,
    cPrice, cTrnx, cBrcode, cClientState, cDealingState, cUser, cOrgClient, cBookType, cBookTypeName, cCtcl, cRemark,
    cQty, cRupee, cNetRupee, cUnit, cBrok, cNetPrice, cCross
};
// The last key, the side of the rows, is worked out from the quantity.
constexpr int kSide = cQty;
constexpr int kKeys = kSide + 1;

// A row's sums, and a group's: the sums first, in the cache lines a row
// adds to, the key after them.
struct Sums {
    Units absQty = 0, turnover = 0, netTurnover = 0, qty = 0, units = 0, brokerage = 0, priceQty = 0, netPriceQty = 0,
          qtyWithoutUnit = 0;
    qint64 rows = 0, rowsWithoutUnit = 0, rowsWithoutRate = 0;
    std::string key;

    void add(const Sums &row);
    void prefetch() const;
};

// The trade groups of the sums, client by client in the order of their keys.
QMap<QString, ClientGroups> tradeGroupsOf(const std::vector<Sums> &sums, bool nullsFirst);

} // namespace kovra::charges::tradegroup_detail
