#pragma once

// The pieces the same-day pairing's files share, for those files only: the
// two trade tables' columns and conditions, a group's rows and the plan that
// pairs them, the work table of the day's pairing, and the data of a day's
// read. A group is paired by one plan (planPairing) whichever way its rows
// were read, so the pairing of one group and of a whole day cannot differ.

#include "brokerage/SameDayBrokerage.h"

#include "core/Decimal.h"
#include "db/Database.h"
#include "db/RowReader.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

namespace kovra::brokerage {

// Every declared column of a trade table, for copying a row whole.
QStringList tradeColumns(const QString &table);
// Whether a trade table's serial names one row: a unique index holds it
// alone (position rows elsewhere carry their trade's serial).
bool serialNamesOneRow(const QString &table);
// The trade table of a group, braced for qualification; only the two trade tables are taken.
QString tableOf(const SameDayGroup &g);
// The condition on a group's rows, its values added to `binds`.
QString groupWhere(const SameDayGroup &g, QVariantList &binds);
// The columns a copy of a cut row takes from the cut row's new half rather
// than from the row: its serial, quantity, lots and flags. `from` prefixes the
// copied columns.
QStringList addedRowValues(const QString &table, const QString &from, const QString &serial, const QString &quantity, const QString &unit);

// One row of a group as the pairing sees it, in serial order.
struct PairRow {
    qint64 serial = 0;
    Decimal quantity; // signed
    int place = 0;        // the row's place in its read
    bool flagged = false; // BROKFLAG already set
    char flag = 0;        // the flag it has: 'S' ("SD"), 'N' ("NN"), '?' (another), 0 (none)
};

// The row a pairing cuts: the quantities and lots of its two halves.
struct PairCut {
    bool cut = false;
    qint64 serial = 0;
    int place = 0;
    Decimal kept, remainder; // signed quantities of the cut row and of the row added
    std::optional<Decimal> keptUnit, restUnit;
};

// The pairing of one group: when both sides are equal every row is "SD";
// otherwise the smaller side is "SD" and the larger side is walked in serial
// order against the smaller side's total, the crossing row cut there, and the
// larger side's unflagged rows after it "NN". A group bought or sold only is
// left alone. `flag` hears each row flagged ('S' or 'N'), the smaller side
// first; `unitOf` gives a row's lots (UNIT).
template <class UnitOf, class Flag>
PairCut planPairing(const PairRow *rows, qsizetype count, const UnitOf &unitOf, const Flag &flag)
{
    PairCut plan;
    const PairRow *const end = rows + count;
    Decimal bought, sold;
    for (const PairRow *r = rows; r != end; ++r) {
        if (r->quantity > Decimal())
            bought += r->quantity;
        else if (r->quantity < Decimal())
            sold -= r->quantity;
    }
    if (bought == sold) {
        for (const PairRow *r = rows; r != end; ++r)
            flag(*r, 'S');
        return plan;
    }
    const bool moreBought = bought > sold;
    const Decimal target = moreBought ? sold : bought;
    if (target.isZero())
        return plan;
    auto onLarger = [moreBought](const PairRow &r) { return moreBought ? r.quantity > Decimal() : r.quantity < Decimal(); };
    for (const PairRow *r = rows; r != end; ++r)
        if (!r->quantity.isZero() && !onLarger(*r))
            flag(*r, 'S');
    Decimal running;
    bool done = false;
    for (const PairRow *row = rows; row != end; ++row) {
        const PairRow &r = *row;
        if (!onLarger(r))
            continue;
        if (done) {
            if (!r.flagged)
                flag(r, 'N');
            continue;
        }
        running += r.quantity.abs();
        if (running <= target) {
            flag(r, 'S');
            done = running == target;
            continue;
        }
        const Decimal excess = running - target;
        const Decimal sign(r.quantity.sign());
        plan.cut = true;
        plan.serial = r.serial;
        plan.place = r.place;
        plan.kept = sign * (r.quantity.abs() - excess);
        plan.remainder = sign * excess;
        // The row's lots follow its quantity on both halves.
        if (const std::optional<Decimal> unit = unitOf(r)) {
            plan.keptUnit = (*unit * plan.kept / r.quantity).roundHalfAway(4);
            plan.restUnit = (*unit * plan.remainder / r.quantity).roundHalfAway(4);
        }
        done = true;
    }
    return plan;
}

inline QVariant optionalNumber(const std::optional<Decimal> &d) { return d ? d->toVariant() : QVariant(); }

inline constexpr const char *kPairTable = "SAMEDAY_PAIRS";

// While the day's pairing loads its work table, the bulk load names it.
class PairStage {
public:
    explicit PairStage(db::Database &db) : m_db(db) { db.stageTable(QString::fromLatin1(kPairTable), QString::fromLatin1(kPairTable)); }
    ~PairStage() { m_db.stageTable(QString::fromLatin1(kPairTable), QString()); }
    PairStage(const PairStage &) = delete;
    PairStage &operator=(const PairStage &) = delete;

private:
    db::Database &m_db;
};

// The day read's own helpers (a named namespace: the read's data holds them).
namespace dayread {

// A number of the read exactly as the engine holds it, taken from the row's
// bytes: the engine's fixed point where it gives one, else the plain digits of
// its text; any other text through the reader's exact parse. Nothing for null.
std::optional<Decimal> numberAt(const db::RowReader &q, int i);
// A hash of short texts, eight bytes at a time, each text's length mixed in
// (the texts are the company's own codes and names).
quint64 hashOn(quint64 h, QByteArrayView text);
quint64 finished(quint64 h);

// The distinct texts of one column of a read, numbered as they first come.
// A text is looked up by the row's own bytes, copied only when it is new.
class TextNumbers {
public:
    int number(QByteArrayView text)
    {
        const auto it = m_numbers.constFind(QByteArray::fromRawData(text.data(), text.size()));
        if (it != m_numbers.cend())
            return *it;
        const int n = int(m_strings.size());
        m_numbers.insert(text.toByteArray(), n);
        m_strings.append(QString::fromUtf8(text));
        return n;
    }
    const QString &string(int n) const { return m_strings.at(n); }
    const QStringList &strings() const { return m_strings; }

private:
    QHash<QByteArray, int> m_numbers;
    QStringList m_strings;
};

// A key as the numbers of its client, contract, option type and strike.
struct DayKey {
    int client = -1, contract = -1, optionType = -1, strike = -1;
};

// The keys of a read by their texts and strike: open addressing in one
// array, the keys' texts one after another in one block, so that a row's key
// is found with one hash of its bytes, its slot and one place of the block.
class KeyTable {
public:
    static quint64 hashOf(QByteArrayView client, QByteArrayView contract, QByteArrayView optionType, int strike)
    {
        return finished(hashOn(hashOn(hashOn(quint64(quint32(strike)) * 0x165667B19E3779F9ULL, client), contract), optionType));
    }
    int find(quint64 h, QByteArrayView client, QByteArrayView contract, QByteArrayView optionType, int strike) const
    {
        if (m_slots.empty())
            return -1;
        for (size_t i = size_t(h) & (m_slots.size() - 1);; i = (i + 1) & (m_slots.size() - 1)) {
            const Slot &s = m_slots[i];
            if (s.key < 0)
                return -1;
            if (s.hash == h && s.strike == strike && textsAt(s.offset, client, contract, optionType))
                return s.key;
        }
    }
    // Whether key `key` has these texts and strike.
    bool is(int key, QByteArrayView client, QByteArrayView contract, QByteArrayView optionType, int strike) const
    {
        const Entry &e = m_entries[size_t(key)];
        return e.strike == strike && textsAt(e.offset, client, contract, optionType);
    }
    // A key not in the table yet, numbered next.
    int add(quint64 h, QByteArrayView client, QByteArrayView contract, QByteArrayView optionType, int strike)
    {
        const int key = int(m_entries.size());
        m_entries.push_back(Entry{m_bytes.size(), h, strike});
        for (const QByteArrayView text : {client, contract, optionType}) {
            const qint64 size = text.size();
            m_bytes.append(reinterpret_cast<const char *>(&size), sizeof size);
        }
        m_bytes.append(client).append(contract).append(optionType);
        if (m_entries.size() * 2 > m_slots.size())
            grow();
        else
            place(m_entries.back(), key);
        return key;
    }

private:
    // A key's texts in the block: their three sizes, then the texts.
    bool textsAt(qsizetype offset, QByteArrayView client, QByteArrayView contract, QByteArrayView optionType) const
    {
        const char *p = m_bytes.constData() + offset;
        qint64 sizes[3];
        std::memcpy(sizes, p, sizeof sizes);
        if (sizes[0] != client.size() || sizes[1] != contract.size() || sizes[2] != optionType.size())
            return false;
        p += sizeof sizes;
        return QByteArrayView(p, client.size()) == client && QByteArrayView(p + client.size(), contract.size()) == contract
            && QByteArrayView(p + client.size() + contract.size(), optionType.size()) == optionType;
    }
    struct Entry {
        qsizetype offset;
        quint64 hash;
        int strike;
    };
    // A slot holds what a look-up checks first.
    struct Slot {
        quint64 hash = 0;
        qsizetype offset = 0;
        int key = -1;
        int strike = 0;
    };
    void place(const Entry &e, int key)
    {
        size_t i = size_t(e.hash) & (m_slots.size() - 1);
        while (m_slots[i].key >= 0)
            i = (i + 1) & (m_slots.size() - 1);
        m_slots[i] = Slot{e.hash, e.offset, key, e.strike};
    }
    void grow()
    {
        m_slots.assign(std::max<size_t>(64, m_slots.size() * 2), Slot{});
        for (size_t k = 0; k < m_entries.size(); ++k)
            place(m_entries[k], int(k));
    }
    QByteArray m_bytes;
    std::vector<Entry> m_entries;
    std::vector<Slot> m_slots;
};

// The ranks of texts as QString orders them: equal texts share a rank.
std::vector<int> ranksOf(const QStringList &texts);

} // namespace dayread

struct SameDayDayRead::Data {
    QString tableName, table;
    QDate tradeDate;
    QString exchange, columns;
    RowSink sink;
    using Key = SameDayDayRead::Key;
    // The texts of the keys' columns and their strikes, numbered (for the
    // keys' order and the clients); the keys found by their texts.
    dayread::TextNumbers clients, contracts, optionTypes;
    std::map<std::pair<bool, Decimal>, int> strikeIndex;
    QList<std::optional<Decimal>> strikes;
    dayread::KeyTable keyIndex;
    QList<Key> keys;
    QList<dayread::DayKey> keyNumbers;   // of each key
    // The instruments of the day: a few, found again by their text without a copy of it.
    QList<QByteArray> instrumentTexts;
    QStringList instruments;
    struct Row {
        int key = 0, instrument = 0;
        qint64 serial = 0;
        Decimal quantity;   // signed
        Decimal unitValue;  // UNIT, when it has one
        bool numbered = true;
        bool gone = false;
        bool hasUnit = false;
        char flag = 0;   // 'S' ("SD"), 'N' ("NN"), '?' (another), 0 (none)
        std::optional<Decimal> unit() const { return hasUnit ? std::optional<Decimal>(unitValue) : std::nullopt; }
    };
    QList<Row> rows;

    int findStrike(const std::optional<Decimal> &strike) const
    {
        const auto it = strikeIndex.find(std::pair(strike.has_value(), strike.value_or(Decimal())));
        return it == strikeIndex.end() ? -1 : it->second;
    }
    int strikeNumber(const std::optional<Decimal> &strike)
    {
        const auto [it, added] = strikeIndex.try_emplace(std::pair(strike.has_value(), strike.value_or(Decimal())), int(strikes.size()));
        if (added)
            strikes.append(strike);
        return it->second;
    }
    void read(db::Database &db, const QString &more, const QVariantList &moreBinds);
};

// The places of keys in the order of their texts, then strike: each column's
// distinct texts ranked once, the keys then sorted by those ranks.
int placeKeys(const SameDayDayRead::Data &day, SameDayDayRead::StrikeOrder strikeOrder, std::vector<int> &placeOf);

} // namespace kovra::brokerage
