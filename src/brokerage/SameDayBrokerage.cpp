#include "brokerage/SameDayBrokerage.h"

#include "brokerage/RoundInDb.h"
#include "db/BulkLoad.h"
#include "db/KeyedUpdate.h"
#include "db/RowReader.h"
#include "db/TableDecl.h"
#include "core/LineReader.h"
#include "schema/Schema.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cstring>
#include <map>
#include <array>
#include <numeric>
#include <tuple>

#include <stdexcept>

namespace kovra::brokerage {

namespace {

// Every declared column of a trade table, for copying a row whole.
QStringList tradeColumns(const QString &table)
{
    static const QHash<QString, QStringList> columns = [] {
        QHash<QString, QStringList> out;
        const db::Catalogue c = schema::fullCatalogue();
        for (const QString name : {QStringLiteral("CUTRNMAST"), QStringLiteral("CUCTRNMAST")})
            if (const db::TableDecl *t = c.table(name))
                for (const auto &col : t->columns)
                    out[name] << col.name.toUpper();
        return out;
    }();
    return columns.value(table);
}

// Whether a trade table's serial names one row: a unique index holds it
// alone (position rows elsewhere carry their trade's serial).
bool serialNamesOneRow(const QString &table)
{
    static const QSet<QString> tables = [] {
        QSet<QString> out;
        const db::Catalogue c = schema::fullCatalogue().resolved();
        for (const QString name : {QStringLiteral("CUTRNMAST"), QStringLiteral("CUCTRNMAST")})
            if (const db::TableDecl *t = c.table(name))
                for (const db::Index &i : t->indexes)
                    if (i.unique && i.where.isEmpty() && i.columns == QStringList{QStringLiteral("TRN_SLNO")})
                        out.insert(name);
        return out;
    }();
    return tables.contains(table);
}

// The trade table of a group, braced for qualification; only the two trade tables are taken.
QString tableOf(const SameDayGroup &g)
{
    if (g.table != QLatin1String("CUTRNMAST") && g.table != QLatin1String("CUCTRNMAST"))
        throw std::invalid_argument("same-day pairing runs on the trade tables only");
    return QLatin1Char('{') + g.table + QLatin1Char('}');
}

QString groupWhere(const SameDayGroup &g, QVariantList &binds)
{
    binds << g.client << g.tradeDate << g.exchange << g.contract;
    bindSameValue(binds, g.optionType);
    bindSameValue(binds, g.strike ? g.strike->toVariant() : QVariant());
    return QStringLiteral("CLIENTCODE = ? AND TRADE_DATE = ? AND EXCHANGE = ? AND SECURITYNAME = ? AND ")
        + sameValueSql(QStringLiteral("OPTIONTYPE")) + QStringLiteral(" AND ") + sameValueSql(QStringLiteral("STRIKEPRICE"))
        + QStringLiteral(" AND COALESCE(TRADESTATUS, ' ') NOT IN ('BF', 'CF')");
}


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

// The columns a copy of a cut row takes from the cut row's new half rather
// than from the row: its serial, quantity, lots and flags. `from` prefixes the
// copied columns.
QStringList addedRowValues(const QString &table, const QString &from, const QString &serial, const QString &quantity, const QString &unit)
{
    QStringList values;
    for (const QString &c : tradeColumns(table)) {
        if (c == QLatin1String("TRN_SLNO"))
            values << serial;
        else if (c == QLatin1String("TRN_QTY"))
            values << quantity;
        else if (c == QLatin1String("UNIT"))
            values << unit;
        else if (c == QLatin1String("BROKFLAG"))
            values << QStringLiteral("'NN'");
        else if (c == QLatin1String("BROKRECAL"))
            values << QStringLiteral("'Y'");
        else
            values << from + c;
    }
    return values;
}

QVariant optionalNumber(const std::optional<Decimal> &d) { return d ? d->toVariant() : QVariant(); }

void flagRows(db::Database &db, const SameDayGroup &g, const QList<qint64> &serials, const QString &flag)
{
    for (const qint64 serial : serials) {
        QVariantList binds{flag};
        const QString where = groupWhere(g, binds);
        binds << serial;
        db.exec(QStringLiteral("UPDATE ") + tableOf(g) + QStringLiteral(" SET BROKFLAG = ? WHERE ") + where + QStringLiteral(" AND TRN_SLNO = ?"), binds);
    }
}

} // namespace

int setBFlag(db::Database &db, const SameDayGroup &group, SameDayCut *cut)
{
    const QString table = tableOf(group);
    {
        QVariantList binds;
        const QString where = groupWhere(group, binds);
        db.exec(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET TRN_SLNO = {NEXTVAL} WHERE ") + where + QStringLiteral(" AND TRN_SLNO IS NULL"),
                binds);
    }
    QList<PairRow> rows;
    QList<std::optional<Decimal>> units;
    {
        QVariantList binds;
        const QString where = groupWhere(group, binds);
        auto q = db.query(QStringLiteral("SELECT TRN_SLNO, ") + exactSql(QStringLiteral("TRN_QTY")) + QStringLiteral(", ") + exactSql(QStringLiteral("UNIT"))
                              + QStringLiteral(", BROKFLAG FROM ") + table + QStringLiteral(" WHERE ") + where + QStringLiteral(" ORDER BY TRN_SLNO"),
                          binds);
        while (q.next()) {
            rows << PairRow{q.integer(0), exactDecimal(q.value(1)), int(rows.size()), !q.value(3).isNull()};
            units << exactNumber(q.value(2));
        }
    }
    QList<qint64> sameDay, rest;
    const PairCut plan = planPairing(
        rows.constData(), rows.size(), [&](const PairRow &r) { return units.at(r.place); },
        [&](const PairRow &r, char flag) { (flag == 'S' ? sameDay : rest) << r.serial; });
    flagRows(db, group, sameDay, QStringLiteral("SD"));
    flagRows(db, group, rest, QStringLiteral("NN"));
    if (!plan.cut)
        return 0;
    QVariantList binds;
    const QString where = groupWhere(group, binds) + QStringLiteral(" AND TRN_SLNO = ?");
    binds << plan.serial;
    const qint64 added = db.nextSequence();
    QVariantList insertBinds{added, plan.remainder.toVariant(), optionalNumber(plan.restUnit)};
    insertBinds += binds;
    db.exec(QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + tradeColumns(group.table).join(QStringLiteral(", ")) + QStringLiteral(") SELECT ")
                + addedRowValues(group.table, QString(), QStringLiteral("?"), QStringLiteral("?"), QStringLiteral("?")).join(QStringLiteral(", "))
                + QStringLiteral(" FROM ") + table + QStringLiteral(" WHERE ") + where,
            insertBinds);
    QVariantList cutBinds{plan.kept.toVariant(), optionalNumber(plan.keptUnit)};
    cutBinds += binds;
    db.exec(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET BROKFLAG = 'SD', TRN_QTY = ?, UNIT = ? WHERE ") + where, cutBinds);
    if (cut)
        *cut = SameDayCut{plan.serial, added};
    return 1;
}

namespace {

constexpr const char *kPairTable = "SAMEDAY_PAIRS";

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

} // namespace

void PrepareSameDayWorkTable(db::Database &db)
{
    db.createWorkTable({QString::fromLatin1(kPairTable),
                        {db::Column::integer(QStringLiteral("TRN_SLNO")), db::Column::text(QStringLiteral("BROKFLAG"), 2),
                         db::Column::numeric(QStringLiteral("TRN_QTY")), db::Column::numeric(QStringLiteral("UNIT")),
                         db::Column::integer(QStringLiteral("ADDED_SLNO")), db::Column::numeric(QStringLiteral("REST_QTY")),
                         db::Column::numeric(QStringLiteral("REST_UNIT"))},
                        {},
                        {{QStringLiteral("SAMEDAY_PAIRS_SLNO_IDX"), {QStringLiteral("TRN_SLNO")}, false}}});
}

// The day read's own helpers (a named namespace: the read's data holds them).
namespace dayread {

// A number of the read exactly as the engine holds it, taken from the row's
// bytes: the engine's fixed point where it gives one, else the plain digits of
// its text; any other text through the reader's exact parse. Nothing for null.
std::optional<Decimal> numberAt(const db::RowReader &q, int i)
{
    if (q.isNull(i))
        return std::nullopt;
    qint64 units = 0;
    int places = 0;
    if (q.fixedPoint(i, units, places) && places >= 0 && places <= Decimal::kPlaces)
        return FixedDecimal{units, places}.toDecimal();
    if (const std::optional<FixedDecimal> f = FixedDecimal::parse(q.number(i)); f && f->scale >= 0 && f->scale <= Decimal::kPlaces)
        return f->toDecimal();
    return q.decimal(i);
}

// A hash of short texts, eight bytes at a time, each text's length mixed in
// (the texts are the company's own codes and names).
quint64 hashOn(quint64 h, QByteArrayView text)
{
    const char *p = text.data();
    qsizetype n = text.size();
    auto mix = [&h](quint64 w) {
        h = (h ^ w) * 0xFF51AFD7ED558CCDULL;
        h ^= h >> 32;
    };
    mix(quint64(n) + 0x9E3779B97F4A7C15ULL);
    for (; n >= 8; p += 8, n -= 8) {
        quint64 w;
        std::memcpy(&w, p, 8);
        mix(w);
    }
    if (n > 0) {
        quint64 w = 0;
        std::memcpy(&w, p, size_t(n));
        mix(w);
    }
    return h;
}

quint64 finished(quint64 h)
{
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ULL;
    return h ^ (h >> 32);
}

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
std::vector<int> ranksOf(const QStringList &texts)
{
    std::vector<int> order(size_t(texts.size()));
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) { return texts.at(a) < texts.at(b); });
    std::vector<int> rank(order.size());
    int r = -1;
    for (size_t i = 0; i < order.size(); ++i) {
        if (i == 0 || texts.at(order[i]) != texts.at(order[i - 1]))
            ++r;
        rank[size_t(order[i])] = r;
    }
    return rank;
}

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

    void read(db::Database &db, const QString &more, const QVariantList &moreBinds)
    {
        QVariantList binds{tradeDate, exchange};
        binds += moreBinds;
        db::RowReader q(db,
                        QStringLiteral("SELECT CLIENTCODE, SECURITYNAME, OPTIONTYPE, STRIKEPRICE, INSTRUMENT_TYPE, TRN_SLNO, TRN_QTY, UNIT, "
                                       "BROKFLAG")
                            + (columns.isEmpty() ? QString() : QStringLiteral(", ") + columns) + QStringLiteral(" FROM ") + table
                            + QStringLiteral(" WHERE TRADE_DATE = ? AND EXCHANGE = ? AND COALESCE(TRADESTATUS, ' ') NOT IN ('BF', 'CF')") + more,
                        binds);
        // The last row's strike and key: rows of a key often come together.
        std::optional<Decimal> lastStrike;
        int lastStrikeNumber = -1;
        int lastKeyIndex = -1;
        while (q.next()) {
            const std::optional<Decimal> strike = dayread::numberAt(q, 3);
            if (lastStrikeNumber < 0 || strike != lastStrike) {
                lastStrike = strike;
                lastStrikeNumber = strikeNumber(strike);
            }
            const QByteArrayView client = q.text(0), contract = q.text(1), optionType = q.text(2);
            Row row;
            if (lastKeyIndex < 0 || !keyIndex.is(lastKeyIndex, client, contract, optionType, lastStrikeNumber)) {
                const quint64 h = dayread::KeyTable::hashOf(client, contract, optionType, lastStrikeNumber);
                int index = keyIndex.find(h, client, contract, optionType, lastStrikeNumber);
                if (index < 0) {
                    index = keyIndex.add(h, client, contract, optionType, lastStrikeNumber);
                    const dayread::DayKey k{clients.number(client), contracts.number(contract), optionTypes.number(optionType), lastStrikeNumber};
                    keys.append(Key{clients.string(k.client), contracts.string(k.contract), optionTypes.string(k.optionType), strike});
                    keyNumbers.append(k);
                }
                lastKeyIndex = index;
            }
            row.key = lastKeyIndex;
            const QByteArrayView instrumentText = q.text(4);
            while (row.instrument < instrumentTexts.size() && QByteArrayView(instrumentTexts.at(row.instrument)) != instrumentText)
                ++row.instrument;
            if (row.instrument == instrumentTexts.size()) {
                instrumentTexts.append(instrumentText.toByteArray());
                instruments.append(q.string(4));
            }
            row.serial = q.integer(5);
            row.numbered = !q.isNull(5);
            row.quantity = dayread::numberAt(q, 6).value_or(Decimal());
            if (const std::optional<Decimal> unit = dayread::numberAt(q, 7)) {
                row.unitValue = *unit;
                row.hasUnit = true;
            }
            if (!q.isNull(8)) {
                const QByteArrayView f = q.text(8);
                row.flag = f == "SD" ? 'S' : f == "NN" ? 'N' : '?';
            }
            rows.append(row);
            if (sink)
                sink(q, 9, int(rows.size()) - 1);
        }
    }
};

SameDayDayRead::SameDayDayRead(db::Database &db, const QString &table, const QDate &tradeDate, const QString &exchange, const QString &columns,
                               RowSink row)
    : d(std::make_unique<Data>())
{
    SameDayGroup probe;
    probe.table = table;
    d->tableName = table;
    d->table = tableOf(probe);
    d->tradeDate = tradeDate;
    d->exchange = exchange;
    d->columns = columns;
    d->sink = std::move(row);
    d->read(db, QString(), {});
}

SameDayDayRead::~SameDayDayRead() = default;

QList<qint64> SameDayDayRead::markGone(const QList<qint64> &serials)
{
    const QSet<qint64> changed(serials.cbegin(), serials.cend());
    for (Data::Row &row : d->rows)
        if (row.numbered && changed.contains(row.serial))
            row.gone = true;
    return QList<qint64>(changed.cbegin(), changed.cend());
}

void SameDayDayRead::readAgain(db::Database &db, const QList<qint64> &serials)
{
    if (serials.isEmpty())
        return;
    const QList<qint64> distinct = markGone(serials);
    // A bound list of serials at a time.
    constexpr int kChunk = 500;
    for (int i = 0; i < distinct.size(); i += kChunk) {
        const int n = std::min(kChunk, int(distinct.size()) - i);
        QVariantList binds;
        for (int j = 0; j < n; ++j)
            binds << distinct.at(i + j);
        QStringList marks(n, QStringLiteral("?"));
        d->read(db, QStringLiteral(" AND TRN_SLNO IN (") + marks.join(QLatin1Char(',')) + QLatin1Char(')'), binds);
    }
}

void SameDayDayRead::readAgain(db::Database &db, const QList<qint64> &serials, const QString &serialsSql, const QVariantList &binds)
{
    if (serials.isEmpty())
        return;
    markGone(serials);
    d->read(db, QStringLiteral(" AND TRN_SLNO IN (") + serialsSql + QLatin1Char(')'), binds);
}

int SameDayDayRead::findKey(QByteArrayView client, QByteArrayView contract, QByteArrayView optionType, const std::optional<Decimal> &strike) const
{
    const int s = d->findStrike(strike);
    if (s < 0)
        return -1;
    return d->keyIndex.find(dayread::KeyTable::hashOf(client, contract, optionType, s), client, contract, optionType, s);
}

int SameDayDayRead::keyOf(int place) const { return d->rows.at(place).key; }
int SameDayDayRead::instrumentOf(int place) const { return d->rows.at(place).instrument; }
int SameDayDayRead::keyCount() const { return int(d->keys.size()); }
const SameDayDayRead::Key &SameDayDayRead::key(int key) const { return d->keys.at(key); }
const QString &SameDayDayRead::instrument(int instrument) const { return d->instruments.at(instrument); }

namespace {

// The places of keys in the order of their texts, then strike: each column's
// distinct texts ranked once, the keys then sorted by those ranks.
int placeKeys(const SameDayDayRead::Data &day, SameDayDayRead::StrikeOrder strikeOrder, std::vector<int> &placeOf)
{
    const size_t n = size_t(day.keys.size());
    const std::vector<int> clientRank = dayread::ranksOf(day.clients.strings());
    const std::vector<int> contractRank = dayread::ranksOf(day.contracts.strings());
    const std::vector<int> optionRank = dayread::ranksOf(day.optionTypes.strings());
    std::vector<int> strikeRank;
    if (strikeOrder == SameDayDayRead::StrikeOrder::Text) {
        QStringList texts;
        texts.reserve(day.strikes.size());
        for (const std::optional<Decimal> &s : day.strikes)
            texts.append(s ? s->toString() : QString());
        strikeRank = dayread::ranksOf(texts);
    } else {
        // None first, then by value: the strikes are numbered in that order.
        strikeRank.assign(size_t(day.strikes.size()), 0);
        int rank = 0;
        for (const auto &[strike, number] : day.strikeIndex)
            strikeRank[size_t(number)] = rank++;
    }
    std::vector<std::array<int, 4>> ranks(n);
    for (size_t k = 0; k < n; ++k) {
        const dayread::DayKey &key = day.keyNumbers.at(qsizetype(k));
        ranks[k] = {clientRank[size_t(key.client)], contractRank[size_t(key.contract)], optionRank[size_t(key.optionType)],
                    strikeRank[size_t(key.strike)]};
    }
    std::vector<int> sorted(n);
    std::iota(sorted.begin(), sorted.end(), 0);
    std::sort(sorted.begin(), sorted.end(), [&](int a, int b) { return ranks[size_t(a)] < ranks[size_t(b)]; });
    placeOf.assign(n, 0);
    int place = -1;
    for (size_t i = 0; i < n; ++i) {
        if (i == 0 || ranks[size_t(sorted[i])] != ranks[size_t(sorted[i - 1])])
            ++place;
        placeOf[size_t(sorted[i])] = place;
    }
    return place + 1;
}

} // namespace

int SameDayDayRead::keyPlaces(StrikeOrder order, std::vector<int> &placeOf) const { return placeKeys(*d, order, placeOf); }

QList<QPair<QString, QString>> SameDayDayRead::clientsAndInstruments() const
{
    // Each client and instrument once, by their numbers; then in the order of their texts.
    const qsizetype instrumentCount = d->instruments.size();
    std::vector<quint64> pairs;
    {
        std::vector<bool> seen;
        const qsizetype clientCount = d->clients.strings().size();
        if (clientCount * instrumentCount <= qsizetype(d->rows.size()) * 4 + 4096)
            seen.assign(size_t(clientCount * instrumentCount), false);
        for (const Data::Row &row : d->rows) {
            if (row.gone)
                continue;
            const int client = d->keyNumbers.at(row.key).client;
            if (!seen.empty()) {
                const size_t at = size_t(client) * size_t(instrumentCount) + size_t(row.instrument);
                if (seen[at])
                    continue;
                seen[at] = true;
            }
            pairs.push_back((quint64(quint32(client)) << 32) | quint32(row.instrument));
        }
    }
    const std::vector<int> clientRank = dayread::ranksOf(d->clients.strings());
    const std::vector<int> instrumentRank = dayread::ranksOf(d->instruments);
    auto ranked = [&](quint64 p) { return std::pair(clientRank[size_t(p >> 32)], instrumentRank[size_t(p & 0xffffffffU)]); };
    std::sort(pairs.begin(), pairs.end(), [&](quint64 a, quint64 b) { return ranked(a) < ranked(b); });
    pairs.erase(std::unique(pairs.begin(), pairs.end(), [&](quint64 a, quint64 b) { return ranked(a) == ranked(b); }), pairs.end());
    QList<QPair<QString, QString>> out;
    out.reserve(qsizetype(pairs.size()));
    for (const quint64 p : pairs)
        out.append({d->clients.string(int(p >> 32)), d->instruments.at(qsizetype(p & 0xffffffffU))});
    return out;
}

namespace {

using PairedAsk = std::function<bool(const QString &client, const QString &instrument)>;

// The rows of the day: its date and exchange, rows brought or carried forward aside.
QString dayWhere() { return QStringLiteral(" WHERE TRADE_DATE = ? AND EXCHANGE = ? AND COALESCE(TRADESTATUS, ' ') NOT IN ('BF', 'CF')"); }
QVariantList dayBinds(const SameDayDayRead::Data &day) { return QVariantList{day.tradeDate, day.exchange}; }

// The day's rows still of the day, gathered by client, contract, option type
// and strike (as text), with the instruments each group's rows bring.
struct DayGroups {
    // The instruments of a group, in the order its rows bring them: a list
    // through `sides`.
    struct Side {
        int instrument = 0;   // in the day's instruments
        bool bought = false, sold = false;
        int next = -1;
    };
    // A group's rows lie together in `groupRows`, from `first`.
    struct Group {
        int key = -1;   // the day's key of its first row
        qsizetype first = 0, count = 0;
        int side = -1;
        bool unnumbered = false;
    };
    // In the order of client, contract, option type and strike (as text).
    std::vector<Group> groups;
    std::vector<Side> sides;
    std::vector<PairRow> groupRows;
    bool unnumberedFlagged = false;
};

// Gathers the rows of `day` not gone into groups: every live row lies in the
// run of its group in `groupRows`, in the order of the read; a group without
// rows has a count of 0. With `replaceFlags` no row counts as flagged.
void readGroups(const SameDayDayRead::Data &day, bool replaceFlags, DayGroups &out)
{
    using Row = SameDayDayRead::Data::Row;
    std::vector<int> placeOf;
    out.groups.assign(size_t(placeKeys(day, SameDayDayRead::StrikeOrder::Text, placeOf)), DayGroups::Group{});
    out.sides.clear();
    out.unnumberedFlagged = false;
    qsizetype live = 0;
    for (const Row &r : day.rows) {
        if (r.gone)
            continue;
        ++live;
        DayGroups::Group &g = out.groups[size_t(placeOf[size_t(r.key)])];
        if (g.count++ == 0)
            g.key = r.key;
        out.unnumberedFlagged = out.unnumberedFlagged || (!r.numbered && r.flag);
        g.unnumbered = g.unnumbered || !r.numbered;
        int *link = &g.side;
        while (*link >= 0 && out.sides[size_t(*link)].instrument != r.instrument)
            link = &out.sides[size_t(*link)].next;
        if (*link < 0) {
            *link = int(out.sides.size());
            out.sides.push_back(DayGroups::Side{r.instrument});
        }
        DayGroups::Side &side = out.sides[size_t(*link)];
        side.bought = side.bought || r.quantity > Decimal();
        side.sold = side.sold || r.quantity < Decimal();
    }
    qsizetype at = 0;
    for (DayGroups::Group &g : out.groups) {
        g.first = at;
        at += g.count;
        g.count = 0;
    }
    out.groupRows.assign(size_t(live), PairRow{});
    for (qsizetype i = 0; i < day.rows.size(); ++i) {
        const Row &r = day.rows.at(i);
        if (r.gone)
            continue;
        DayGroups::Group &g = out.groups[size_t(placeOf[size_t(r.key)])];
        out.groupRows[size_t(g.first + g.count++)] = PairRow{r.serial, r.quantity, int(i), !replaceFlags && r.flag != 0, r.flag};
    }
}

// Whether a group is paired: some instrument of it both bought and sold whose
// client and instrument `paired` accepts. Each client and instrument is asked
// once, however many groups and reads bring it.
class GroupChoice {
public:
    GroupChoice(const SameDayDayRead::Data &day, const PairedAsk &paired) : m_day(day), m_paired(paired) {}

    bool chosen(const DayGroups &read, const DayGroups::Group &g)
    {
        const int clientNumber = m_day.keyNumbers.at(g.key).client;
        for (int s = g.side; s >= 0; s = read.sides[size_t(s)].next) {
            const DayGroups::Side &side = read.sides[size_t(s)];
            if (!side.bought || !side.sold)
                continue;
            const quint64 asked = (quint64(quint32(clientNumber)) << 32) | quint32(side.instrument);
            auto it = m_answers.constFind(asked);
            if (it == m_answers.cend())
                it = m_answers.insert(asked, m_paired(m_day.keys.at(g.key).client, m_day.instruments.at(side.instrument)));
            if (*it)
                return true;
        }
        return false;
    }

private:
    const SameDayDayRead::Data &m_day;
    const PairedAsk &m_paired;
    QHash<quint64, bool> m_answers;
};

// Gives the rows without a serial of every paired group one (rare: a
// statement for each such group) and then reads the day again; afterwards
// every row of a paired group has a serial.
void numberPairedGroups(db::Database &db, SameDayDayRead::Data &day, bool replaceFlags, DayGroups &read, GroupChoice &choice)
{
    bool numbered = false;
    for (const DayGroups::Group &g : read.groups) {
        if (g.count == 0 || !g.unnumbered || !choice.chosen(read, g))
            continue;
        QVariantList binds;
        const SameDayDayRead::Data::Key &k = day.keys.at(g.key);
        const QString where = groupWhere(SameDayGroup{day.tradeDate, k.client, day.exchange, k.contract, k.optionType, k.strike, day.tableName}, binds);
        db.exec(QStringLiteral("UPDATE ") + day.table + QStringLiteral(" SET TRN_SLNO = {NEXTVAL} WHERE ") + where + QStringLiteral(" AND TRN_SLNO IS NULL"),
                binds);
        numbered = true;
    }
    if (numbered) {
        for (SameDayDayRead::Data::Row &r : day.rows)
            r.gone = true;
        day.read(db, QString(), {});
        readGroups(day, replaceFlags, read);
    }
}

// The pairing planned for the day, before anything is written.
struct DayPlan {
    // The flag each place of the read is to have: 'S', 'N', 'C' (cut,
    // written with its cut) or 0 (none of this pairing).
    std::vector<char> wanted;
    std::vector<PairCut> cuts;   // in group order
    bool planned = false;
    // Replacing the day's flags: the flag each row is to have, where it has another.
    QList<std::pair<qint64, char>> changed;
};

// Plans the pairing of every paired group (its rows sorted by serial in
// `groupRows`), counting the groups in `out`; nothing is written.
DayPlan planDay(const SameDayDayRead::Data &day, DayGroups &read, GroupChoice &choice, SameDayDayResult &out)
{
    DayPlan plan;
    plan.wanted.assign(size_t(day.rows.size()), 0);
    for (const DayGroups::Group &g : read.groups) {
        if (g.count == 0 || !choice.chosen(read, g))
            continue;
        ++out.groups;
        PairRow *const rows = read.groupRows.data() + g.first;
        std::sort(rows, rows + g.count, [](const PairRow &a, const PairRow &b) { return a.serial < b.serial; });
        PairCut cut = planPairing(
            rows, g.count, [&](const PairRow &r) { return day.rows.at(r.place).unit(); },
            [&](const PairRow &r, char flag) {
                plan.wanted[size_t(r.place)] = flag;
                plan.planned = true;
            });
        if (cut.cut) {
            plan.wanted[size_t(cut.place)] = 'C';
            plan.planned = true;
            plan.cuts.push_back(std::move(cut));
        }
    }
    return plan;
}

// Replacing the day's flags: lists each numbered row whose flag is to change
// (cut rows aside, written with their cut), and clears at once the flags of
// rows without a serial, which no work row reaches.
void planReplacedFlags(db::Database &db, const SameDayDayRead::Data &day, const DayGroups &read, DayPlan &plan)
{
    for (const DayGroups::Group &g : read.groups)
        for (qsizetype i = g.first; i < g.first + g.count; ++i) {
            const PairRow &row = read.groupRows[size_t(i)];
            if (g.unnumbered && row.serial == 0)
                continue;   // no serial: see below
            const char w = plan.wanted[size_t(row.place)];
            if (w != 'C' && w != row.flag)
                plan.changed.append({row.serial, w});
        }
    if (read.unnumberedFlagged)
        db.exec(QStringLiteral("UPDATE ") + day.table + QStringLiteral(" SET BROKFLAG = NULL") + dayWhere()
                    + QStringLiteral(" AND TRN_SLNO IS NULL AND BROKFLAG IS NOT NULL"),
                dayBinds(day));
}

// What the pairing's statements leave of each row read, in the order of the
// read, and the rows its cuts add; rows are reached by their serial, so a row
// without one keeps its flag unless the flags are replaced.
void describeRows(const SameDayDayRead::Data &day, const DayPlan &plan, bool replaceFlags, SameDayDayRows &state)
{
    using Row = SameDayDayRead::Data::Row;
    std::vector<std::pair<int, const PairCut *>> cutAt;   // by place
    cutAt.reserve(plan.cuts.size());
    for (const PairCut &c : plan.cuts)
        cutAt.push_back({c.place, &c});
    std::sort(cutAt.begin(), cutAt.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    auto nextCut = cutAt.cbegin();
    state.rows.clear();
    state.added.clear();
    state.rows.reserve(day.rows.size());
    for (int i = 0; i < day.rows.size(); ++i) {
        const Row &r = day.rows.at(i);
        while (nextCut != cutAt.cend() && nextCut->first < i)
            ++nextCut;
        if (r.gone) {
            state.rows.append(SameDayRowState{0, Decimal(), true});
            continue;
        }
        SameDayRowState s{r.flag, r.quantity};
        const char w = plan.wanted[size_t(i)];
        if (!r.numbered) {
            if (replaceFlags)
                s.flag = 0;
        } else if (w) {
            s.flag = w == 'N' ? 'N' : 'S';
        } else if (replaceFlags) {
            s.flag = 0;
        }
        if (r.numbered && nextCut != cutAt.cend() && nextCut->first == i) {
            s.quantity = nextCut->second->kept;
            state.added.append(SameDayAddedRow{i, SameDayRowState{'N', nextCut->second->remainder}});
        }
        state.rows.append(s);
    }
}

// A flag to write to the row of a serial (empty: none).
struct FlagWrite {
    qint64 serial;
    QStringView flag;
};

// What the pairing writes, each in the order of its serials (the statements
// then reach the trade rows in the order they lie in): a flag for each row
// whose flag changes, and each cut row with the serial of the row its cut
// adds (each cut joins `out.cuts`).
struct PairWrites {
    std::vector<FlagWrite> flags;
    std::vector<std::pair<const PairCut *, qint64>> cuts;
};

PairWrites pairWrites(const SameDayDayRead::Data &day, const DayPlan &plan, bool replaceFlags, const QList<qint64> &added,
                      SameDayDayResult &out)
{
    PairWrites w;
    auto flagText = [](char flag) { return flag == 'S' ? QStringView(u"SD") : flag == 'N' ? QStringView(u"NN") : QStringView(); };
    w.flags.reserve(size_t(plan.changed.size()));
    for (const auto &[serial, flag] : plan.changed)
        w.flags.push_back({serial, flagText(flag)});
    if (!replaceFlags)
        for (size_t i = 0; i < plan.wanted.size(); ++i)
            if (plan.wanted[i] == 'S' || plan.wanted[i] == 'N')
                w.flags.push_back({day.rows.at(qsizetype(i)).serial, flagText(plan.wanted[i])});
    std::stable_sort(w.flags.begin(), w.flags.end(), [](const FlagWrite &a, const FlagWrite &b) { return a.serial < b.serial; });
    w.cuts.reserve(plan.cuts.size());
    for (size_t c = 0; c < plan.cuts.size(); ++c) {
        w.cuts.push_back({&plan.cuts[c], added[qsizetype(c)]});
        out.cuts << SameDayCut{plan.cuts[c].serial, added[qsizetype(c)]};
    }
    std::stable_sort(w.cuts.begin(), w.cuts.end(), [](const auto &a, const auto &b) { return a.first->serial < b.first->serial; });
    return w;
}

// Loads the work table with a row for each flag to write (unless
// `withFlags` is false) and each cut, and takes its statistics.
void stagePairing(db::Database &db, const PairWrites &w, bool withFlags)
{
    const QStringList workColumns{QStringLiteral("TRN_SLNO"),   QStringLiteral("BROKFLAG"), QStringLiteral("TRN_QTY"),  QStringLiteral("UNIT"),
                                  QStringLiteral("ADDED_SLNO"), QStringLiteral("REST_QTY"), QStringLiteral("REST_UNIT")};
    qint64 line = 0;
    auto loadFlags = [&] {
        db::BulkLoad load(db, QString::fromLatin1(kPairTable), workColumns);
        for (const FlagWrite &row : w.flags) {
            load.beginRow(++line);
            load.integer(row.serial);
            if (row.flag.isEmpty())
                load.null();
            else
                load.text(row.flag);
            for (int i = 0; i < 5; ++i)
                load.null();
        }
        load.finish();
    };
    auto loadCuts = [&] {
        db::BulkLoad load(db, QString::fromLatin1(kPairTable), workColumns);
        for (const auto &[cut, addedSerial] : w.cuts) {
            load.beginRow(++line);
            load.integer(cut->serial);
            load.text(QStringView(u"SD"));
            load.number(cut->kept);
            load.numberOrNull(cut->keptUnit);
            load.integer(addedSerial);
            load.number(cut->remainder);
            load.numberOrNull(cut->restUnit);
        }
        load.finish();
    };
    // Statistics on both engines: without them SQLite takes the work
    // table for a large one and walks the whole day to reach its rows.
    // They are taken before the cut rows go in where there are other
    // rows to take them from: the engines then take the cut rows for a
    // few and reach each trade row of them through its serial's unique
    // index, where a hash join would walk the whole day for them.
    const QString analyze = QStringLiteral("ANALYZE ") + QString::fromLatin1(kPairTable);
    const bool flags = withFlags && !w.flags.empty();
    if (!flags && w.cuts.empty())
        return;
    if (flags) {
        loadFlags();
        db.exec(analyze);
        if (!w.cuts.empty())
            loadCuts();
    } else {
        loadCuts();
        db.exec(analyze);
    }
}

// A list bound as one PostgreSQL array's text ("{1,NULL,-2.5}").
class ArrayText {
public:
    void add(qint64 v) { next().append(QString::number(v)); }
    void add(const Decimal &v) { next().append(v.toString()); }
    void add(const std::optional<Decimal> &v) { v ? add(*v) : void(next().append(QStringLiteral("NULL"))); }
    QString text() const { return m_text + QLatin1Char('}'); }

private:
    QString &next()
    {
        m_text.append(m_text.isEmpty() ? QLatin1Char('{') : QLatin1Char(','));
        return m_text;
    }
    QString m_text;
};

// Writes the pairing straight to the day's rows by serial, each list bound
// as an array in one statement (PostgreSQL, where a serial names one row):
// no work table to load, analyse and empty. The copy of each cut row's
// remainder goes in before the cut row changes, in the order of the copies'
// serials; then the flags, one statement a flag, and the cut rows.
void writePairingByLists(db::Database &db, const SameDayDayRead::Data &day, const PairWrites &w)
{
    const QString &table = day.table;
    const QString joined = QStringLiteral(" AND t.TRADE_DATE = ? AND t.EXCHANGE = ? AND COALESCE(t.TRADESTATUS, ' ') NOT IN ('BF', 'CF')");
    if (!w.cuts.empty()) {
        ArrayText serials, addedSerials, kept, keptUnits, rests, restUnits;
        for (const auto &[cut, addedSerial] : w.cuts) {
            serials.add(cut->serial);
            addedSerials.add(addedSerial);
            kept.add(cut->kept);
            keptUnits.add(cut->keptUnit);
            rests.add(cut->remainder);
            restUnits.add(cut->restUnit);
        }
        // Each list read through a subquery: the server then takes the cuts
        // for a few and reaches each cut row through its serial's unique
        // index, where the lists' own lengths would have it walk the whole
        // day's index or hash it for a few thousand rows.
        const QString cuts = QStringLiteral(" unnest((SELECT CAST(? AS BIGINT[])), (SELECT CAST(? AS BIGINT[])), (SELECT CAST(? AS NUMERIC[])), "
                                            "(SELECT CAST(? AS NUMERIC[])), (SELECT CAST(? AS NUMERIC[])), (SELECT CAST(? AS NUMERIC[]))) "
                                            "AS w(TRN_SLNO, ADDED_SLNO, TRN_QTY, UNIT, REST_QTY, REST_UNIT)");
        const QVariantList lists{serials.text(), addedSerials.text(), kept.text(), keptUnits.text(), rests.text(), restUnits.text()};
        db.exec(QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + tradeColumns(day.tableName).join(QStringLiteral(", "))
                    + QStringLiteral(") SELECT ")
                    + addedRowValues(day.tableName, QStringLiteral("t."), QStringLiteral("w.ADDED_SLNO"), QStringLiteral("w.REST_QTY"),
                                     QStringLiteral("w.REST_UNIT"))
                          .join(QStringLiteral(", "))
                    + QStringLiteral(" FROM") + cuts + QStringLiteral(" JOIN ") + table + QStringLiteral(" t ON t.TRN_SLNO = w.TRN_SLNO WHERE 1 = 1")
                    + joined + QStringLiteral(" ORDER BY w.ADDED_SLNO"),
                lists + dayBinds(day));
        db.exec(QStringLiteral("UPDATE ") + table + QStringLiteral(" AS t SET BROKFLAG = 'SD', TRN_QTY = w.TRN_QTY, UNIT = w.UNIT FROM") + cuts
                    + QStringLiteral(" WHERE t.TRN_SLNO = w.TRN_SLNO") + joined,
                lists + dayBinds(day));
    }
    for (const QStringView flag : {QStringView(u"SD"), QStringView(u"NN"), QStringView()}) {
        ArrayText serials;
        bool any = false;
        for (const FlagWrite &f : w.flags)
            if (f.flag == flag) {
                serials.add(f.serial);
                any = true;
            }
        if (!any)
            continue;
        QVariantList binds;
        if (!flag.isEmpty())
            binds << flag.toString();
        binds << serials.text();
        db.exec(QStringLiteral("UPDATE ") + table + QStringLiteral(" AS t SET BROKFLAG = ") + (flag.isEmpty() ? QStringLiteral("NULL") : QStringLiteral("?"))
                    + QStringLiteral(" WHERE t.TRN_SLNO = ANY(CAST(? AS BIGINT[]))") + joined,
                binds + dayBinds(day));
    }
}

// Writes what the work table holds to the day's rows: the copy of each cut
// row's remainder, then the flags and the quantity and lots a cut row keeps;
// the work table is left empty.
void applyPairing(db::Database &db, const SameDayDayRead::Data &day, bool anyCut)
{
    const QString &table = day.table;
    const QString w = QString::fromLatin1(kPairTable);
    const QString joined = QStringLiteral(" AND t.TRADE_DATE = ? AND t.EXCHANGE = ? AND COALESCE(t.TRADESTATUS, ' ') NOT IN ('BF', 'CF')");
    if (anyCut) {
        // The remainder of each cut row, a copy of it, before the cut row
        // changes; the copies go in in the order of their own serials.
        db.exec(QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + tradeColumns(day.tableName).join(QStringLiteral(", "))
                    + QStringLiteral(") SELECT ")
                    + addedRowValues(day.tableName, QStringLiteral("t."), QStringLiteral("w.ADDED_SLNO"), QStringLiteral("w.REST_QTY"),
                                     QStringLiteral("w.REST_UNIT"))
                          .join(QStringLiteral(", "))
                    + QStringLiteral(" FROM ") + table + QStringLiteral(" t JOIN ") + w
                    + QStringLiteral(" w ON t.TRN_SLNO = w.TRN_SLNO WHERE w.ADDED_SLNO IS NOT NULL") + joined + QStringLiteral(" ORDER BY w.ADDED_SLNO"),
                dayBinds(day));
    }
    // The flags, and the quantity and lots a cut row keeps, in one pass.
    db.exec(QStringLiteral("UPDATE ") + table
                + QStringLiteral(" AS t SET BROKFLAG = w.BROKFLAG, TRN_QTY = CASE WHEN w.ADDED_SLNO IS NULL THEN t.TRN_QTY ELSE w.TRN_QTY END, "
                                 "UNIT = CASE WHEN w.ADDED_SLNO IS NULL THEN t.UNIT ELSE w.UNIT END FROM ")
                + w + QStringLiteral(" w WHERE t.TRN_SLNO = w.TRN_SLNO") + joined,
            dayBinds(day));
    db.exec(QStringLiteral("DELETE FROM ") + w);
}

// The day's pairing of the rows read; with `state` also what each row read ends with.
SameDayDayResult pairDay(db::Database &db, SameDayDayRead::Data &day, const PairedAsk &paired, bool replaceFlags, SameDayDayRows *state,
                         const std::function<void()> &whenPlanned = {})
{
    DayGroups read;
    GroupChoice choice(day, paired);
    readGroups(day, replaceFlags, read);
    numberPairedGroups(db, day, replaceFlags, read, choice);

    SameDayDayResult out;
    DayPlan plan = planDay(day, read, choice, out);
    if (replaceFlags)
        planReplacedFlags(db, day, read, plan);
    const bool writes = plan.planned || !plan.changed.isEmpty();
    const QList<qint64> added = !writes ? QList<qint64>() : db.nextSequences(int(plan.cuts.size()));
    if (state)
        describeRows(day, plan, replaceFlags, *state);
    if (whenPlanned)
        whenPlanned();
    if (!writes)
        return out;

    // Where a serial names one row (every row planned was read of the day),
    // the pairing goes straight to its rows by serial: on PostgreSQL each
    // kind of write as one list in one statement, on SQLite the flags row by row by a
    // keyed write (the cuts through the work table, their copies made from
    // it). Else the work table takes it all, and joined statements write it.
    const PairWrites writesPlanned = pairWrites(day, plan, replaceFlags, added, out);
    const bool bySerial = serialNamesOneRow(day.tableName);
    if (bySerial && db::KeyedUpdate::loadsWorkTable(db)) {
        writePairingByLists(db, day, writesPlanned);
        return out;
    }
    {
        PairStage stage(db);
        stagePairing(db, writesPlanned, !bySerial);
    }
    if (!bySerial || !out.cuts.isEmpty())
        applyPairing(db, day, !out.cuts.isEmpty());
    if (bySerial && !writesPlanned.flags.empty()) {
        db::KeyedUpdate flags(db, day.tableName, QStringLiteral("TRN_SLNO"), {QStringLiteral("BROKFLAG")}, QString());
        for (const FlagWrite &w : writesPlanned.flags) {
            flags.beginRow(w.serial);
            flags.text(w.flag);
        }
        flags.finish();
    }
    return out;
}

} // namespace

SameDayDayResult setBFlagForDay(db::Database &db, const QString &table, const QDate &tradeDate, const QString &exchange,
                                const std::function<bool(const QString &client, const QString &instrument)> &paired, bool replaceFlags)
{
    SameDayDayRead day(db, table, tradeDate, exchange);
    return pairDay(db, *day.d, paired, replaceFlags, nullptr);
}

SameDayDayResult setBFlagForDay(db::Database &db, SameDayDayRead &day,
                                const std::function<bool(const QString &client, const QString &instrument)> &paired, bool replaceFlags,
                                SameDayDayRows &rows, const std::function<void()> &whenPlanned)
{
    return pairDay(db, *day.d, paired, replaceFlags, &rows, whenPlanned);
}

TradeOutcome priceSameDayTrade(const Slab *slab, const ClientBrokerage &settings, const TradeInputs &trade,
                               const std::optional<Decimal> &lot)
{
    TradeOutcome out;
    Decimal u;
    bool unitMinimum = false, lotMinimum = false;
    const Decimal qty = trade.quantity.value_or(Decimal());
    if (slab) {
        const bool buy = qty > Decimal();
        const Decimal rate = buy ? slab->fixedBrok.value_or(Decimal()) : slab->fixedBrokSale.value_or(Decimal());
        const Decimal fixMin = slab->fixMin.value_or(Decimal());
        const Decimal v = trade.price * rate / Decimal(100);
        if (slab->valueBasis()) {
            unitMinimum = !rate.isZero() && v < fixMin;
            u = unitMinimum ? fixMin : v;
        } else {
            const Decimal perUnit = fixMin / lot.value_or(Decimal(1));
            lotMinimum = v < perUnit;
            u = lotMinimum ? perUnit : v;
        }
        out.recalculated = true;
    }
    const bool minimum = unitMinimum || lotMinimum;
    const int places = minimum ? kRatePlaces : settings.atLeastTwo();
    out.brokRound = minimum ? u.roundHalfAway(kRatePlaces) : u.roundHalfEven(places);
    const Decimal r = RoundInDb(u, places);
    if (!settings.found)
        return out;
    const QString method = settings.method.isEmpty() ? QStringLiteral("Charge") : settings.method;
    const Decimal q = qty.abs();
    if (lotMinimum) {
        if (method == QLatin1String("Charge"))
            out.trnBrok = RoundInDb(r * q, 2);
        else if (method == QLatin1String("Pay"))
            out.trnBrok = -RoundInDb(r * q, 2);
        else if (method == QLatin1String("Ignore"))
            out.trnBrok = Decimal();
        else
            return out;
        out.netPrice = trade.price;
        return out;
    }
    if (method == QLatin1String("N")) {
        out.trnBrok = Decimal();
        out.netPrice = trade.price;
        return out;
    }
    const Decimal a = RoundInDb(q * r * effectiveMultiplier(trade.multiplier), 2);
    const bool sale = qty < Decimal();
    // NETPRICE is stored to its column's six places.
    if (method == QLatin1String("Charge")) {
        out.trnBrok = a;
        out.netPrice = (sale ? trade.price - r : trade.price + r).roundHalfAway(6);
    } else if (method == QLatin1String("Pay")) {
        out.trnBrok = -a;
        out.netPrice = (sale ? trade.price + r : trade.price - r).roundHalfAway(6);
    }
    return out;
}

int BcalSDNew(db::Database &db, const QString &exchange, const QString &client, const QString &contract,
              const QDate &tradeDate)
{
    static const QStringList columns{QStringLiteral("INSTRUMENT_TYPE"), QStringLiteral("TRADEPRICE"), QStringLiteral("TRN_QTY"),
                                     QStringLiteral("MULTIPLIER")};
    const QString where = QStringLiteral("CLIENTCODE = ? AND TRADE_DATE = ? AND BROKFLAG = 'SD' AND TRADEPRICE <> 0 "
                                         "AND SECURITYNAME = ? AND EXCHANGE = ? AND ")
        + kNormalTradeSql;
    const QVariantList scope{client, tradeDate, contract, exchange};
    const DistinctRows rows = distinctRows(db, QStringLiteral("{CUTRNMAST}"), where, scope, columns);
    if (rows.size() == 0)
        return 0;
    const ClientBrokerage settings = readClientBrokerage(db, client, exchange);
    const SlabResolver slabs(db, exchange, QStringLiteral("SD"), {client});
    // The market lot: empty reads as 1; a missing contract or a lot of 0 gives none.
    std::optional<Decimal> lot;
    {
        auto q = db.query(QStringLiteral("SELECT ") + exactSql(QStringLiteral("MKTLOT"))
                              + QStringLiteral(" FROM {CUCONTRACTS} WHERE CONTNAME = ? AND EXCHANGE = ?"),
                          {contract, exchange});
        if (q.next()) {
            const std::optional<Decimal> l = exactNumber(q.value(0));
            if (!l)
                lot = Decimal(1);
            else if (*l > Decimal())
                lot = *l;
        }
    }
    int written = 0;
    for (int i = 0; i < rows.size(); ++i) {
        const QVariantList &v = rows.exact[i];
        TradeInputs t;
        t.instrument = v[0].toString();
        t.price = exactDecimal(v[1]);
        t.quantity = exactNumber(v[2]);
        t.multiplier = exactNumber(v[3]);
        // Only the client's own same-day slabs count here; the client code
        // stands for itself, "COMMON" is never reached by these steps.
        const Slab *slab = slabs.resolve(SlabResolver::sameDaySteps(), client, tradeDate, QString(), t.instrument);
        if (slab && !slab->valueBasis() && !lot)
            continue; // no usable lot: the trade keeps what it had
        const TradeOutcome o = priceSameDayTrade(slab, settings, t, lot);
        QString set = QStringLiteral("BROKROUND = ?");
        QVariantList binds{o.brokRound.toVariant()};
        if (o.recalculated)
            set += QStringLiteral(", BROKRECAL = 'Y'");
        appendPricedColumns(o, set, binds);
        binds += scope;
        bindMatchRow(binds, rows.raw[i]);
        written += db.exec(QStringLiteral("UPDATE {CUTRNMAST} SET ") + set + QStringLiteral(" WHERE ") + where
                               + matchRowSql(columns),
                           binds);
    }
    return written;
}

} // namespace kovra::brokerage
