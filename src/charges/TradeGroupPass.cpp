// The day's trade rows summed into their groups in one pass over the rows,
// read (and, for a posting, marked) in the order stored. Exact: every number
// is read as a whole number of its places and summed in Decimal's units; a
// number or sum the read cannot hold exactly gives up, and the engine's own
// sums are read instead. The groups equal those of the engine's GROUP BY.
#include "charges/TradeGroupPass.h"

#include "core/LineReader.h"
#include "core/TextNumbers.h"

#include "db/Database.h"
#include "db/Dialect.h"
#include "db/CapturedRows.h"
#include "db/RowReader.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string>
#include <vector>

namespace kovra::charges::tradegroup_detail {

namespace {

// The places a number read may have. A quantity, a multiplier and a price of
// up to seven places, a rupee price of up to four: every product the read
// forms then stays within Decimal's 18 places, so it is exact.
constexpr int kReadPlaces = 7;
constexpr int kRupeePlaces = 4;

// A number read: a whole number of 10^-places. The sums of a group are kept
// as whole numbers of 10^-18, Decimal's own units, so that a row costs
// multiplications and additions only; a Decimal is made once per group.
struct Read {
    qint64 units = 0;
    int places = 0;
};


Read checkedRead(qint64 units, int places, int most)
{
    if (places > most || places < 0 || units == std::numeric_limits<qint64>::min())
        throw GiveUp{};
    return {units, places};
}

// A number as the reader hands it out: "-12.5", "1000", "1e-05", "83.512300".
Read parseNumber(QByteArrayView t, int most)
{
    const auto f = fixedOfText(t);
    if (!f)
        throw GiveUp{};
    return checkedRead(f->units, f->scale, most);
}

Units times(Units a, Units b)
{
    Units r;
    if (__builtin_mul_overflow(a, b, &r))
        throw GiveUp{};
    return r;
}

void addTo(Units &sum, Units v)
{
    if (__builtin_add_overflow(sum, v, &sum))
        throw GiveUp{};
}

// A whole number of 10^-places (places 0 to 18) in 10^-18 units.
Units toUnits(Units v, int places)
{
    return times(v, pow10Units(Decimal::kPlaces - places));
}

Decimal toDecimal(const Read &r)
{
    return Decimal::fromUnits(toUnits(r.units, r.places));
}

// Half away from zero to `places` (fewer places only).
Read roundedHalfAway(Read r, int places)
{
    if (r.places <= places)
        return r;
    const qint64 f = qint64(pow10Units(r.places - places));
    const qint64 m = r.units < 0 ? -r.units : r.units;
    qint64 q = m / f;
    if (m % f >= f - m % f)
        ++q;
    return {r.units < 0 ? -q : q, places};
}

} // namespace

void Sums::add(const Sums &row)
{
    addTo(absQty, row.absQty);
    addTo(turnover, row.turnover);
    addTo(netTurnover, row.netTurnover);
    addTo(qty, row.qty);
    addTo(units, row.units);
    addTo(brokerage, row.brokerage);
    addTo(priceQty, row.priceQty);
    addTo(netPriceQty, row.netPriceQty);
    addTo(qtyWithoutUnit, row.qtyWithoutUnit);
    rows += row.rows;
    rowsWithoutUnit += row.rowsWithoutUnit;
    rowsWithoutRate += row.rowsWithoutRate;
}

void Sums::prefetch() const
{
    const char *p = reinterpret_cast<const char *>(this);
    __builtin_prefetch(p, 1);
    __builtin_prefetch(p + 64, 1);
    __builtin_prefetch(p + 128, 1);
}

namespace {

// The numbers of one key column's values: the same bytes the same number,
// a null 0. Most columns hold one value through a day, or a few: the last
// values seen are kept with their numbers, so that a row mostly costs a
// comparison or two, not a look-up.
class ColumnNumbers {
public:
    quint32 number(QByteArrayView value)
    {
        for (const Recent &r : m_recent)
            if (r.number != 0 && same(r.text, value))
                return r.number;
        bool added = false;
        const quint32 n = quint32(m_numbers.number(value, added)) + 1;
        Recent &r = m_recent[m_next];
        m_next = (m_next + 1) % m_recent.size();
        r.text.assign(value.data(), size_t(value.size()));
        r.number = n;
        return n;
    }

private:
    // Byte by byte: the values are short, shorter than a call costs.
    static bool same(const std::string &a, QByteArrayView b)
    {
        if (qsizetype(a.size()) != b.size())
            return false;
        const char *p = a.data(), *q = b.data();
        for (qsizetype i = 0; i < b.size(); ++i)
            if (p[i] != q[i])
                return false;
        return true;
    }
    struct Recent {
        std::string text;
        quint32 number = 0; // 0: not yet used
    };
    TextNumbers m_numbers;
    std::array<Recent, 4> m_recent;
    size_t m_next = 0;
};

// A Decimal's bytes, to number it as a text: one value has one form.
QByteArrayView bytesOf(const Decimal &d) { return QByteArrayView(reinterpret_cast<const char *>(&d), qsizetype(sizeof d)); }

// The numbers of a row's keys after the client, in the order of the keys;
// the side and the yes/no marks share one.
constexpr int kRestParts = 19;
using RestNumbers = std::array<quint32, kRestParts>;

size_t hashOf(const quint32 *p, size_t n)
{
    quint64 h = 0x9e3779b97f4a7c15ull;
    for (size_t i = 0; i < n; ++i) {
        h ^= p[i];
        h *= 0xff51afd7ed558ccdull;
        h ^= h >> 29;
    }
    return size_t(h);
}

size_t hashOf(quint64 key)
{
    key ^= key >> 33;
    key *= 0xff51afd7ed558ccdull;
    key ^= key >> 33;
    key *= 0xc4ceb9fe1a85ec53ull;
    key ^= key >> 33;
    return size_t(key);
}

// Numbers for the rests: few in a day (contracts times sides and the like).
class RestTable {
public:
    quint32 number(const RestNumbers &rest, bool &added)
    {
        if ((m_rests.size() + 1) * 2 > m_slots.size())
            grow();
        const size_t mask = m_slots.size() - 1;
        for (size_t i = hashOf(rest.data(), rest.size()) & mask;; i = (i + 1) & mask) {
            quint32 &slot = m_slots[i];
            if (slot == 0) {
                m_rests.push_back(rest);
                slot = quint32(m_rests.size());
                added = true;
                return slot - 1;
            }
            if (m_rests[slot - 1] == rest) {
                added = false;
                return slot - 1;
            }
        }
    }

private:
    void grow()
    {
        m_slots.assign(m_slots.empty() ? 64 : m_slots.size() * 2, 0);
        const size_t mask = m_slots.size() - 1;
        for (size_t n = 0; n < m_rests.size(); ++n) {
            size_t i = hashOf(m_rests[n].data(), m_rests[n].size()) & mask;
            while (m_slots[i] != 0)
                i = (i + 1) & mask;
            m_slots[i] = quint32(n + 1);
        }
    }
    std::vector<quint32> m_slots; // 0: empty; else the rest's number + 1
    std::vector<RestNumbers> m_rests;
};

// The group of a client's number and a rest's number, in one open-addressed
// table: a row's group is one visit to memory before its sums.
class GroupTable {
public:
    // The pair's group, -1 for none yet; `slot` is where it goes when added.
    int find(quint32 client, quint32 rest, size_t &slot)
    {
        if ((m_count + 1) * 2 > m_slots.size())
            grow();
        const quint64 key = (quint64(client) << 32) | rest;
        const size_t mask = m_slots.size() - 1;
        for (size_t i = hashOf(key) & mask;; i = (i + 1) & mask) {
            const Slot &s = m_slots[i];
            if (s.group < 0 || s.key == key) {
                slot = i;
                return s.group;
            }
        }
    }
    void prefetch(quint32 client, quint32 rest) const
    {
        if (!m_slots.empty())
            __builtin_prefetch(&m_slots[hashOf((quint64(client) << 32) | rest) & (m_slots.size() - 1)]);
    }
    void add(size_t slot, quint32 client, quint32 rest, int group)
    {
        m_slots[slot] = {(quint64(client) << 32) | rest, group};
        ++m_count;
    }

private:
    struct Slot {
        quint64 key = 0;
        int group = -1;
    };
    void grow()
    {
        std::vector<Slot> old(m_slots.empty() ? 1024 : m_slots.size() * 2);
        old.swap(m_slots);
        const size_t mask = m_slots.size() - 1;
        for (const Slot &s : old) {
            if (s.group < 0)
                continue;
            size_t i = hashOf(s.key) & mask;
            while (m_slots[i].group >= 0)
                i = (i + 1) & mask;
            m_slots[i] = s;
        }
    }
    std::vector<Slot> m_slots;
    size_t m_count = 0;
};

// The statements of one pass: read, or read and mark.
struct PassStatement {
    QString sql;
    QVariantList binds;
    bool counted = false; // its last column says whether the row belongs to the groups
    bool marks = false;   // it marks the rows it returns
};

// The statements of a day's pass. With `marking` (the marking's condition on a
// row), the day's rows of it not yet marked are marked as they are read: first
// the bill type's rows that marking leaves as they are, then the marked rows as
// the marking returns them, each with whether the bill type reads it. With
// `readBeside` (a day of every client), the rows beside the bill type's that
// lack a lot count or a reference rate come with them, each read with whether
// the bill type reads it.
std::vector<PassStatement> passStatements(const QDate &date, const QString &exchange, const QString &client,
                                          const DayTradeFilter &f, const QString *marking, const db::Dialect::StoredStretch &stretch,
                                          bool readBeside)
{
    const QString &condition = f.condition, &cross = f.cross;
    const QVariantList &binds = f.binds;
    // The rupee price of a row with a reference rate, as the engine rounds it;
    // the others are their own price at four places, worked out below.
    auto rupee = [](const char *price) {
        return QStringLiteral("CASE WHEN REF_PRICE IS NULL THEN NULL ELSE ROUND(%1 * REF_PRICE, 4) END").arg(QLatin1String(price));
    };
    // Rows without a client are left out in the program, not in the
    // condition: the read then needs nothing but the day and the exchange.
    // The day's rows, loaded together, are read in the order stored where
    // they lie together (`stretch`): a look-up of each through the day index
    // costs more.
    // The transaction charge's mark depends on the symbol alone: worked out
    // once per symbol as the rows are read, not by a look-up per row.
    const QString trnx = QStringLiteral("0");
    // Likewise whether a row lacking a rate is of a cross-currency symbol:
    // the read tells only that the row has no rate.
    const QString rateless = cross == QLatin1String("0") ? cross : QStringLiteral("CASE WHEN REF_PRICE IS NULL THEN 1 ELSE 0 END");
    const QString selected =
        QStringLiteral("CLIENTCODE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, STRIKEPRICE, OPTIONTYPE, SECURITYNAME, MULTIPLIER, "
                       "TRADESTATUS, EXCH_NEW, APFLAG, TRADEPRICE, %1, BRCODE, CLIENT_STATECD, DEALING_STATECD, USERID, ORGCLIENTID, "
                       "BOOKTYPE, BOOKTYPENAME, CTCLID, REMARK, TRN_QTY, %2, %3, UNIT, TRN_BROK, NETPRICE, %4")
            .arg(trnx, rupee("TRADEPRICE"), rupee("NETPRICE"), rateless);
    const QString inStretch = stretch.condition.isEmpty() ? QString() : QString(QStringLiteral(" AND ") + stretch.condition);
    // The rows a read takes: the bill type's, and with `readBeside` every row
    // lacking a lot count or a rate, told apart by a last column, the bill
    // type's condition (a row it leaves out is read only for what it lacks);
    // the binds of the cross-currency symbols come last, in the order written.
    const qsizetype crossBinds = binds.size() - (client.isEmpty() ? 2 : 3);
    const QVariantList symbols = binds.mid(0, crossBinds);
    QString read = condition, whether;
    QVariantList readBinds = binds.mid(crossBinds);
    if (readBeside) {
        const QString lacking = cross == QLatin1String("0") ? QStringLiteral("UNIT IS NULL")
                                                            : QStringLiteral("(UNIT IS NULL OR %1 = 1)").arg(cross);
        read = QStringLiteral("((%1) OR %2)").arg(condition, lacking);
        whether = QStringLiteral(", CASE WHEN %1 THEN 1 ELSE 0 END").arg(condition);
        readBinds.append(symbols);
    }
    std::vector<PassStatement> statements;
    if (!marking) {
        statements.push_back({QStringLiteral("SELECT %1%2 FROM {CUTRNMAST}%3 WHERE TRADE_DATE = ? AND EXCHANGE = ? AND %4%5")
                                  .arg(selected, whether, stretch.tableSuffix, read, inStretch),
                              readBinds, readBeside});
        return statements;
    }
    const QString unmarked = QStringLiteral("(%1) AND (POSTINGFLAG IS NULL OR POSTINGFLAG <> 'Y')").arg(*marking);
    // Before the marking: the rows it leaves (already marked, or not its own).
    statements.push_back({QStringLiteral("SELECT %1%2 FROM {CUTRNMAST}%3 WHERE TRADE_DATE = ? AND EXCHANGE = ? AND %4 "
                                         "AND CASE WHEN %5 THEN 0 ELSE 1 END = 1%6")
                              .arg(selected, whether, stretch.tableSuffix, read, unmarked, inStretch),
                          readBinds, readBeside});
    // The marking, returning each row it marks: the values after WHERE's bind last.
    QVariantList markBinds{date, exchange};
    QString own;
    if (!client.isEmpty()) {
        own = QStringLiteral(" AND CLIENTCODE = ?");
        markBinds.append(client);
    }
    markBinds.append(binds.mid(crossBinds));
    statements.push_back({QStringLiteral("UPDATE {CUTRNMAST}%1 SET POSTINGFLAG = 'Y' WHERE TRADE_DATE = ? AND EXCHANGE = ?%2 AND %3%4 "
                                         "RETURNING %5, CASE WHEN TRADE_DATE = ? AND EXCHANGE = ? AND %6 THEN 1 ELSE 0 END")
                              .arg(stretch.tableSuffix, own, unmarked, inStretch, selected, condition),
                          markBinds, true, true});
    return statements;
}

// A row's numbers: straight from the engine's value where it gives one
// exactly, else from its text.
class RowNumbers {
public:
    using Row = db::CapturedRows::Row;

    // The row read next; the last strike and multiplier stay.
    void setRow(const Row &row) { m_row = &row; }
    const Row &row() const { return *m_row; }

    Read exact(int i, int most = kReadPlaces) const
    {
        const Row &r = *m_row;
        qint64 units = 0;
        int places = 0;
        if (r.fixedPoint(i, units, places))
            return checkedRead(units, places, most);
        return parseNumber(r.number(i), most);
    }
    // The same for a column seldom null, asked for its value first: false
    // for null.
    bool present(int i, Read &out, int most = kReadPlaces) const
    {
        const Row &r = *m_row;
        qint64 units = 0;
        int places = 0;
        if (r.fixedPoint(i, units, places)) {
            out = checkedRead(units, places, most);
            return true;
        }
        if (r.isNull(i))
            return false;
        out = parseNumber(r.number(i), most);
        return true;
    }
    // The strike and multiplier change seldom from row to row: the text of
    // the last one read and its value are kept.
    Read repeated(int i, const Read &ifNull)
    {
        const Row &r = *m_row;
        Last &l = m_last[i == cStrike ? 0 : 1];
        if (r.isNull(i)) {
            l.null = true;
            return ifNull;
        }
        qint64 units = 0;
        int places = 0;
        if (r.fixedPoint(i, units, places))
            return checkedRead(units, places, kReadPlaces);
        const QByteArrayView t = r.number(i);
        if (!l.null && t == l.text)
            return l.value;
        l.value = parseNumber(t, kReadPlaces);
        l.text = t.toByteArray();
        l.null = false;
        return l.value;
    }

private:
    const Row *m_row = nullptr;
    struct Last {
        QByteArray text;
        Read value;
        bool null = true;
    };
    std::array<Last, 2> m_last;
};

int signOf(const Read &v) { return v.units < 0 ? -1 : v.units > 0 ? 1 : 0; }

// Whether `value` (a null has no bytes) is one of `values`, byte for byte, as the engine's IN compares.
bool isOneOf(const std::vector<QByteArray> &values, QByteArrayView value)
{
    return value.data() != nullptr && std::find(values.begin(), values.end(), value) != values.end();
}

// What a row's keys and sums need of its numbers, read once.
struct RowKeys {
    Read multiplier, qty, price;
    Decimal strike;
    bool hasQty = false, hasPrice = false, passive = false, priceZero = false, trnx = false, cross = false;
    int side = 1;

    explicit RowKeys(RowNumbers &n)
    {
        const RowNumbers::Row &r = n.row();
        strike = toDecimal(n.repeated(cStrike, Read{0, 0}));
        multiplier = n.repeated(cMultiplier, Read{1, 0});
        // A row of no quantity is neither a buy nor a sell: it sums on its own.
        // The quantity and price are read once, for the keys and the sums:
        // a row of a quantity sums its price.
        hasQty = n.present(cQty, qty);
        side = hasQty ? signOf(qty) : 1;
        // A null reads as no bytes: not "P".
        passive = r.text(cApFlag) == QByteArrayView("P");
        if (hasQty) {
            hasPrice = n.present(cPrice, price);
            priceZero = hasPrice && signOf(price) == 0;
        } else {
            priceZero = !r.isNull(cPrice) && r.sign(cPrice) == 0;
        }
    }
};

// A row's own sums.
Sums rowSums(const RowNumbers &n, const RowKeys &k, bool readCross)
{
    const RowNumbers::Row &r = n.row();
    Sums s;
    s.rows = 1;
    const Units qtyUnits = toUnits(k.qty.units, k.qty.places);
    if (k.hasQty) {
        const Read absQty{k.qty.units < 0 ? -k.qty.units : k.qty.units, k.qty.places};
        addTo(s.absQty, qtyUnits < 0 ? -qtyUnits : qtyUnits);
        addTo(s.qty, qtyUnits);
        // |quantity| x price x multiplier: at most 18 places, so exact.
        auto turnoverOf = [&](const Read &price) {
            const Units product = times(times(absQty.units, price.units), k.multiplier.units);
            return toUnits(product, absQty.places + price.places + k.multiplier.places);
        };
        // A price without a reference rate at four places: a stored price
        // is read back at six places first, as the engine's ROUND reads it.
        auto sumPrice = [&](bool hasPrice, const Read &price, int rupeeColumn, Units &turnover, Units &priceQty) {
            const bool hasRupee = !r.isNull(rupeeColumn);
            if (hasRupee)
                addTo(turnover, turnoverOf(n.exact(rupeeColumn, kRupeePlaces)));
            if (!hasPrice)
                return;
            if (!hasRupee)
                addTo(turnover, turnoverOf(roundedHalfAway(roundedHalfAway(price, 6), 4)));
            addTo(priceQty, toUnits(times(price.units, k.qty.units), price.places + k.qty.places));
        };
        sumPrice(k.hasPrice, k.price, cRupee, s.turnover, s.priceQty);
        Read netPrice;
        const bool hasNetPrice = n.present(cNetPrice, netPrice);
        sumPrice(hasNetPrice, netPrice, cNetRupee, s.netTurnover, s.netPriceQty);
    }
    Read unit, brok;
    if (!n.present(cUnit, unit)) {
        ++s.rowsWithoutUnit;
        if (k.hasQty)
            addTo(s.qtyWithoutUnit, qtyUnits);
    } else {
        addTo(s.units, toUnits(unit.units, unit.places));
    }
    if (n.present(cBrok, brok))
        addTo(s.brokerage, toUnits(brok.units, brok.places));
    if (readCross && k.cross)
        s.rowsWithoutRate += r.integer(cCross);
    return s;
}

// A new group's keys' bytes, as the order of the groups reads them.
void writeGroupKey(std::string &key, const db::CapturedRows::Row &r, QByteArrayView clientCode, const RowKeys &k)
{
    appendKey(key, Text, clientCode);
    for (int i = cClient + 1; i < kSide; ++i) {
        switch (i) {
        case cStrike: appendKey(key, k.strike); break;
        case cMultiplier: appendKey(key, toDecimal(k.multiplier)); break;
        case cStatus:
        case cExchNew: {
            const QByteArrayView t = r.text(i);
            appendKey(key, Text, t.data() == nullptr && r.isNull(i) ? QByteArrayView(" ") : t);
            break;
        }
        case cApFlag: appendFlag(key, k.passive ? 1 : 0); break;
        case cPrice: appendFlag(key, k.priceZero ? 1 : 0); break;
        case cTrnx: appendFlag(key, k.trnx ? 1 : 0); break;
        default: {
            const QByteArrayView t = r.text(i);
            if (t.data() == nullptr && r.isNull(i))
                appendKey(key, Null, QByteArrayView());
            else
                appendKey(key, Text, t);
        }
        }
    }
    appendFlag(key, k.side);
}

// The sums of a day's rows by group, as the statements of its pass read them.
// A row's group is found by numbers, not by its keys' bytes: each key column
// numbers its values, the numbers of the keys after the client number the
// rest, and the client's and the rest's numbers give the group. The keys'
// bytes are written once, for a new group.
class PassSums {
public:
    // `crossSymbols` given, the rows' rates are read (see passStatements).
    PassSums(db::Database &db, bool markTrnxSymbols, const QStringList &crossSymbols, bool readBeside)
        : m_readCross(!crossSymbols.isEmpty()), m_readBeside(readBeside)
    {
        for (const QString &symbol : crossSymbols)
            m_crossSymbols.push_back(symbol.toUtf8());
        // The symbols of transaction charges, marked once per symbol.
        if (!markTrnxSymbols)
            return;
        db::Query q = db.query(QStringLiteral("SELECT DISTINCT SYMBOL FROM {TRNX_SYMB} WHERE SYMBOL IS NOT NULL"));
        while (q.next())
            m_trnxSymbols.push_back(q.text(0).toUtf8());
    }

    // The rows are read on this thread and summed on a second one, a batch
    // behind: the engine's stepping and the grouping go on side by side.
    void read(db::Database &db, const PassStatement &statement)
    {
        db::RowReader reader(db, statement.sql, statement.binds);
        const int counted = statement.counted ? cCross + 1 : -1;
        RowNumbers n;
        db::readBeside(reader, passColumns(statement.counted), [&](const db::CapturedRows &rows) {
            for (qsizetype at = 0; at < rows.rowCount(); ++at) {
                const db::CapturedRows::Row r = rows.row(at);
                n.setRow(r);
                add(r, n, counted);
            }
        });
    }

    // The groups, once every statement is read.
    std::vector<Sums> &finished()
    {
        if (m_pendingGroup >= 0)
            m_sums[size_t(m_pendingGroup)].add(m_pending);
        m_pendingGroup = -1;
        return m_sums;
    }

    // What the rows beside the groups lack, once every statement is read.
    void besideInto(RowsBesideGroups &beside) const
    {
        beside = {};
        for (const QByteArray &contract : m_contractsWithoutUnit)
            beside.contractsWithoutUnit.insert(QString::fromUtf8(contract));
        for (const QByteArray &symbol : m_symbolsWithoutRate)
            beside.symbolsWithoutRate.insert(QString::fromUtf8(symbol));
        beside.read = true;
    }

private:
    // The columns as the statements read them: the numbers as numbers.
    static std::vector<db::CapturedRows::As> passColumns(bool counted)
    {
        using As = db::CapturedRows::As;
        std::vector<As> out(size_t(cCross + (counted ? 2 : 1)), As::Text);
        for (int i : {int(cStrike), int(cMultiplier), int(cPrice), int(cTrnx), int(cQty), int(cRupee), int(cNetRupee), int(cUnit),
                      int(cBrok), int(cNetPrice), int(cCross)})
            out[size_t(i)] = As::Number;
        if (counted)
            out.back() = As::Number;
        return out;
    }

    // One row added to its group's sums.
    void add(const db::CapturedRows::Row &r, RowNumbers &n, int counted)
    {
        // A null has no bytes; an empty text may have none either.
        const QByteArrayView clientCode = r.text(cClient);
        if ((clientCode.data() == nullptr && r.isNull(cClient)) || (counted >= 0 && r.integer(counted) == 0)) {
            if (m_readBeside)
                noteBeside(r);
            return;
        }
        RowKeys k(n);
        const RestNumbers rest = restOf(r, k);
        bool added = false;
        const quint32 clientNumber = quint32(m_clients.number(clientCode, added));
        const quint32 restNumber = m_rests.number(rest, added);
        m_groups.prefetch(clientNumber, restNumber);
        // The row's own sums, added to its group's a row later: the group's
        // sums are then fetched from memory while the next row is read.
        Sums s = rowSums(n, k, m_readCross);
        size_t slot = 0;
        int group = m_groups.find(clientNumber, restNumber, slot);
        if (group < 0) {
            group = int(m_sums.size());
            m_groups.add(slot, clientNumber, restNumber, group);
            writeGroupKey(m_sums.emplace_back().key, r, clientCode, k);
        }
        m_sums[size_t(group)].prefetch();
        if (m_pendingGroup >= 0)
            m_sums[size_t(m_pendingGroup)].add(m_pending);
        m_pending = std::move(s);
        m_pendingGroup = group;
    }

    // What a row beside the groups lacks: its contract, when it has no lot
    // count, and its symbol, when it is a cross-currency row without a rate.
    void noteBeside(const db::CapturedRows::Row &r)
    {
        auto note = [](QSet<QByteArray> &into, QByteArrayView value) {
            if (value.data() == nullptr)
                return;
            const QByteArray raw = QByteArray::fromRawData(value.data(), value.size());
            if (!into.contains(raw))
                into.insert(QByteArray(value.data(), value.size()));
        };
        if (r.isNull(cUnit) && !r.isNull(cSecurity))
            note(m_contractsWithoutUnit, r.text(cSecurity));
        if (m_readCross && r.integer(cCross) == 1 && isOneOf(m_crossSymbols, r.text(cSymbol)))
            note(m_symbolsWithoutRate, r.text(cSymbol));
    }

    // The numbers of the keys after the client, in the order of the keys;
    // sets the row's transaction-charge mark.
    RestNumbers restOf(const db::CapturedRows::Row &r, RowKeys &k)
    {
        RestNumbers rest;
        int part = 0;
        quint32 symbolNumber = 0;
        for (int i = cClient + 1; i < kSide; ++i) {
            switch (i) {
            case cStrike: rest[size_t(part++)] = m_columns[size_t(i)].number(bytesOf(k.strike)); break;
            case cMultiplier: rest[size_t(part++)] = m_columns[size_t(i)].number(bytesOf(toDecimal(k.multiplier))); break;
            case cStatus:
            case cExchNew: {
                const QByteArrayView t = r.text(i);
                rest[size_t(part++)] = m_columns[size_t(i)].number(t.data() == nullptr && r.isNull(i) ? QByteArrayView(" ") : t);
                break;
            }
            case cApFlag:
            case cPrice:
            case cTrnx: break; // with the side, below
            default: {
                const QByteArrayView t = r.text(i);
                const quint32 n = t.data() == nullptr && r.isNull(i) ? 0 : m_columns[size_t(i)].number(t);
                if (i == cSymbol)
                    symbolNumber = n;
                rest[size_t(part++)] = n;
            }
            }
        }
        // Whether the symbol is one of the transaction charge's, and one of
        // the cross-currency symbols, once per symbol.
        if (m_trnxOfSymbol.size() <= symbolNumber) {
            const QByteArrayView symbol = r.text(cSymbol);
            m_trnxOfSymbol.resize(symbolNumber + 1, 0);
            if (symbolNumber != 0)
                m_trnxOfSymbol[symbolNumber] = char((isOneOf(m_trnxSymbols, symbol) ? 1 : 0) | (isOneOf(m_crossSymbols, symbol) ? 2 : 0));
        }
        k.trnx = (m_trnxOfSymbol[symbolNumber] & 1) != 0;
        k.cross = (m_trnxOfSymbol[symbolNumber] & 2) != 0;
        rest[size_t(part++)] = quint32((k.passive ? 1 : 0) | (k.priceZero ? 2 : 0) | (k.trnx ? 4 : 0) | ((k.side + 1) << 3));
        Q_ASSERT(part == kRestParts);
        return rest;
    }

    bool m_readCross, m_readBeside;
    QSet<QByteArray> m_contractsWithoutUnit, m_symbolsWithoutRate;
    std::vector<Sums> m_sums;
    TextNumbers m_clients;
    std::array<ColumnNumbers, kKeys> m_columns;
    RestTable m_rests;
    GroupTable m_groups;
    std::vector<QByteArray> m_trnxSymbols, m_crossSymbols;
    std::vector<char> m_trnxOfSymbol; // by the symbol's number: 1 a transaction charge's, 2 a cross-currency one
    Sums m_pending;
    int m_pendingGroup = -1;
};

} // namespace

db::Dialect::StoredStretch dayStretch(db::Database &db, const QDate &date, const QString &exchange, const QString &client)
{
    QVariantList binds{date, exchange};
    if (!client.isEmpty())
        binds.append(client);
    return db.dialect().storedStretch(db, QStringLiteral("CUTRNMAST"),
                                      client.isEmpty() ? QStringLiteral("TRADE_DATE = ? AND EXCHANGE = ?")
                                                       : QStringLiteral("TRADE_DATE = ? AND EXCHANGE = ? AND CLIENTCODE = ?"),
                                      binds);
}

// The day's sums in one pass; with `marking`, its rows are marked as they
// are read (see passStatements) and `marked` tells the marking ran.
std::vector<Sums> sumsInOnePass(db::Database &db, const QDate &date, const QString &exchange, const QString &billType,
                                const QString &client, bool markTrnxSymbols, const QStringList &crossSymbols,
                                const QString *marking, bool &marked, const db::Dialect::StoredStretch *stretch,
                                RowsBesideGroups *beside)
{
    const DayTradeFilter f = dayTradeFilter(date, exchange, billType, client, crossSymbols);
    const bool readBeside = beside && client.isEmpty();
    PassSums sums(db, markTrnxSymbols, crossSymbols, readBeside);
    const db::Dialect::StoredStretch found = stretch ? *stretch : dayStretch(db, date, exchange, client);
    for (const PassStatement &statement : passStatements(date, exchange, client, f, marking, found, readBeside)) {
        if (statement.marks)
            marked = true;
        sums.read(db, statement);
    }
    std::vector<Sums> out = std::move(sums.finished());
    if (readBeside)
        sums.besideInto(*beside);
    return out;
}

QMap<QString, ClientGroups> groupsSummedInOnePass(db::Database &db, const QDate &date, const QString &exchange,
                                                  const QString &billType, const QString &client, bool markTrnxSymbols,
                                                  const QStringList &crossSymbols, const QString *marking, bool &marked,
                                                  const db::Dialect::StoredStretch *stretch, RowsBesideGroups *beside)
{
    return tradeGroupsOf(
        sumsInOnePass(db, date, exchange, billType, client, markTrnxSymbols, crossSymbols, marking, marked, stretch, beside),
        db.dialect().nullsSortFirst());
}

} // namespace kovra::charges::tradegroup_detail
