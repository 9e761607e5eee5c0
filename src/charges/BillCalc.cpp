#include "charges/BillCalc.h"

#include "core/LineReader.h"
#include "core/TextNumbers.h"

#include "db/Database.h"
#include "db/Dialect.h"
#include "db/RowReader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace kovra::charges {

namespace billcalc_detail {

Decimal hundred() { return Decimal(100); }

// The value of a group on a basis: "P" premium (or futures price), "S" strike, "SP" both.
Decimal valueOn(const TradeGroup &g, const QString &basis)
{
    if (basis == QLatin1String("S"))
        return g.strikeTurnover();
    if (basis == QLatin1String("SP"))
        return g.turnover + g.strikeTurnover();
    return g.turnover;
}

QString upper(const QString &s) { return s.trimmed().toUpper(); }

bool flagOn(const QString &value, bool empty)
{
    const QString v = upper(value);
    if (v.isEmpty())
        return empty;
    return v != QLatin1String("N");
}

QString stateKey(const QString &s) { return s.trimmed(); }

// A row of the bill amount, brokerage and turnover: every futures row, and
// of options the currency options only when `currencyOptionsOnly`.
bool inBillAmount(const TradeGroup &g, bool currencyOptionsOnly)
{
    return !currencyOptionsOnly || !g.isOption() || g.instrument == QLatin1String("OPTCUR");
}

Decimal billAmount(const ClientGroups &groups, bool currencyOptionsOnly)
{
    // Summed per contract at the four places the detail rows keep, so that the
    // bill and its detail rows agree to the last place.
    QHash<QString, Decimal> contracts;
    for (const TradeGroup &g : groups)
        if (inBillAmount(g, currencyOptionsOnly))
            contracts[g.contractKey()] += g.amount();
    Decimal sum;
    for (const Decimal &v : std::as_const(contracts))
        sum += roundAway(v, 4);
    return sum;
}

// The day's trades a bill reads: the bill type's instruments (all futures
// and options without one), one client if named; `cross` marks the rows of a
// cross-currency symbol without a reference rate. The binds follow the text:
// the cross symbols, the date, the exchange, the client.
struct DayTradeFilter {
    QString condition, cross;
    QVariantList binds;
};

DayTradeFilter dayTradeFilter(const QDate &date, const QString &exchange, const QString &billType, const QString &client,
                              const QStringList &crossSymbols)
{
    DayTradeFilter f;
    f.condition = billType.isEmpty() ? QStringLiteral("(INSTRUMENT_TYPE LIKE 'FUT%' OR INSTRUMENT_TYPE LIKE 'OPT%')")
                                     : billTypeCondition(billType);
    f.cross = QStringLiteral("0");
    if (!crossSymbols.isEmpty()) {
        QStringList marks;
        for (const QString &s : crossSymbols) {
            marks.append(QStringLiteral("?"));
            f.binds.append(s);
        }
        f.cross = QStringLiteral("CASE WHEN REF_PRICE IS NULL AND SYMBOL IN (%1) THEN 1 ELSE 0 END").arg(marks.join(QLatin1Char(',')));
    }
    f.binds << date << exchange;
    if (!client.isEmpty()) {
        f.condition += QStringLiteral(" AND CLIENTCODE = ?");
        f.binds.append(client);
    }
    return f;
}

} // namespace billcalc_detail

using namespace billcalc_detail;

// --- loading ---

QString TradeGroup::contractKey() const
{
    return instrument + QLatin1Char('|') + symbol + QLatin1Char('|') + expiry.toString(Qt::ISODate) + QLatin1Char('|')
           + (multiplierText.isEmpty() ? multiplier.toString() : multiplierText);
}

// The groups summed by the engine itself: the way for rows whose numbers the
// quick way below cannot hold exactly.
QMap<QString, ClientGroups> billcalc_detail::TradeGroupsSummedBySql(db::Database &db, const QDate &date, const QString &exchange,
                                              const QString &billType, const QString &client, bool markTrnxSymbols,
                                              const QStringList &crossSymbols)
{
    const QString trnx = markTrnxSymbols
                             ? QStringLiteral("CASE WHEN SYMBOL IN (SELECT SYMBOL FROM {TRNX_SYMB} WHERE SYMBOL IS NOT NULL) THEN 1 ELSE 0 END")
                             : QStringLiteral("CASE WHEN 1 = 0 THEN 1 ELSE 0 END");
    const QString keys =
        QStringLiteral("CLIENTCODE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, COALESCE(STRIKEPRICE, 0), OPTIONTYPE, SECURITYNAME, "
                       "COALESCE(MULTIPLIER, 1), COALESCE(TRADESTATUS, ' '), COALESCE(EXCH_NEW, ' '), "
                       "CASE WHEN APFLAG = 'P' THEN 1 ELSE 0 END, CASE WHEN TRADEPRICE = 0 THEN 1 ELSE 0 END, %1, "
                       "BRCODE, CLIENT_STATECD, DEALING_STATECD, USERID, ORGCLIENTID, BOOKTYPE, BOOKTYPENAME, CTCLID, REMARK, "
                       "CASE WHEN TRN_QTY < 0 THEN -1 WHEN TRN_QTY = 0 THEN 0 ELSE 1 END")
            .arg(trnx);
    const DayTradeFilter f = dayTradeFilter(date, exchange, billType, client, crossSymbols);
    const QString &condition = f.condition, &cross = f.cross;
    const QVariantList &binds = f.binds;
    // The rupee price at four places; a price that has no more places is
    // taken as it stands, which spares the rounding of most rows.
    auto rupee = [](const char *price) {
        return QStringLiteral("CASE WHEN REF_PRICE IS NULL AND CAST(%1 * 10000 AS INTEGER) = %1 * 10000 THEN %1 "
                              "ELSE ROUND(%1 * COALESCE(REF_PRICE, 1), 4) END")
            .arg(QLatin1String(price));
    };
    const QString sql =
        QStringLiteral("SELECT %1, SUM(ABS(TRN_QTY)), "
                       "SUM(ABS(TRN_QTY) * %3 * COALESCE(MULTIPLIER, 1)), "
                       "SUM(ABS(TRN_QTY) * %4 * COALESCE(MULTIPLIER, 1)), "
                       "SUM(TRN_QTY), SUM(UNIT), SUM(COALESCE(TRN_BROK, 0)), SUM(TRADEPRICE * TRN_QTY), "
                       "SUM(NETPRICE * TRN_QTY), COUNT(*), SUM(CASE WHEN UNIT IS NULL THEN 1 ELSE 0 END), "
                       "SUM(CASE WHEN UNIT IS NULL THEN TRN_QTY ELSE 0 END), SUM(%5) "
                       "FROM {CUTRNMAST} WHERE TRADE_DATE = ? AND EXCHANGE = ? AND CLIENTCODE IS NOT NULL AND %2 "
                       "GROUP BY %1")
            .arg(keys, condition, rupee("TRADEPRICE"), rupee("NETPRICE"), cross);
    QMap<QString, ClientGroups> out;
    db::Query q = db.query(sql, binds);
    while (q.next()) {
        // Built in place: a group is large and costly to copy.
        const QString client = q.text(0);
        ClientGroups &list = out[client];
        // Room for a client's usual groups at once: a group is large, and
        // growing the list a step at a time moves them again and again.
        if (list.capacity() == 0)
            list.reserve(16);
        TradeGroup &g = list.emplaceBack();
        g.client = client;
        g.instrument = q.text(1);
        g.symbol = q.text(2);
        g.expiry = q.date(3);
        g.strike = q.decimal(4);
        g.optionType = q.text(5);
        g.securityName = q.text(6);
        g.multiplier = q.decimal(7);
        g.status = q.text(8).trimmed();
        g.exchNew = q.text(9).trimmed();
        g.passive = q.integer(10) == 1;
        g.priceZero = q.integer(11) == 1;
        g.trnxSymbol = q.integer(12) == 1;
        g.brcode = q.text(13);
        g.clientState = q.text(14);
        g.dealingState = q.text(15);
        g.userId = q.text(16);
        g.orgClientId = q.text(17);
        g.bookType = q.text(18);
        g.bookTypeName = q.text(19);
        g.ctclId = q.text(20);
        g.remark = q.text(21);
        g.side = int(q.integer(22));
        g.absQty = q.decimal(23);
        g.turnover = q.decimal(24);
        g.netTurnover = q.decimal(25);
        g.qty = q.decimal(26);
        g.units = q.decimal(27);
        g.brokerage = q.decimal(28);
        g.priceQty = q.decimal(29);
        g.netPriceQty = q.decimal(30);
        g.rows = q.integer(31);
        g.rowsWithoutUnit = q.integer(32);
        g.qtyWithoutUnit = q.decimal(33);
        g.rowsWithoutRate = q.integer(34);
        g.strikeText = g.strike.toString();
        g.multiplierText = g.multiplier.toString();
    }
    return out;
}

namespace {

// ---- the day's rows summed in one pass ----

// What the quick read cannot take exactly (a number of too many places, a sum
// beyond Decimal's range) makes it give up: the engine's own sums are read
// instead.
struct GiveUp {};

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
using Units = __int128;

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

// 10^0 to 10^18, looked up: a read converts several numbers a row.
constexpr std::array<Units, Decimal::kPlaces + 1> kPowersOfTen = [] {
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

// A sum or key as a group holds it. A value of more than six places is given
// up: the engines read such sums back differently, and only the engine's own
// sum says which.
const Decimal &held(const Decimal &value)
{
    // More than six places: not a whole number of 10^-6.
    constexpr Units micro = pow10Units(Decimal::kPlaces - 6);
    if (value.units() % micro != 0)
        throw GiveUp{};
    return value;
}

// The keys of a group written one after the other: a kind, then a number's
// value and places, a text's length and bytes, or a flag's one byte (the
// sides and yes/no marks, -1 to 1). The same keys give the same bytes.
enum KeyKind : char { Null, Number, Text, Flag };

void appendKey(std::string &key, KeyKind kind, QByteArrayView bytes)
{
    key.push_back(char(kind));
    // The length in one byte when it fits, else 255 and four bytes.
    if (bytes.size() < 255) {
        key.push_back(char(quint8(bytes.size())));
    } else {
        const quint32 n = quint32(bytes.size());
        key.push_back(char(255));
        key.append(reinterpret_cast<const char *>(&n), sizeof n);
    }
    key.append(bytes.data(), size_t(bytes.size()));
}

// A Decimal has one form for one value: its bytes are its key.
static_assert(std::is_trivially_copyable_v<Decimal>);

void appendKey(std::string &key, const Decimal &number)
{
    key.push_back(char(Number));
    key.append(reinterpret_cast<const char *>(&number), sizeof number);
}

void appendFlag(std::string &key, int flag)
{
    key.push_back(char(Flag));
    key.push_back(char(qint8(flag)));
}

// Reads the keys back one at a time.
struct KeyCursor {
    explicit KeyCursor(const char *at) : p(at) {}

    const char *p;
    KeyKind kind = Null;
    Decimal number;
    QByteArrayView text;
    int flag = 0;

    void next()
    {
        kind = KeyKind(*p++);
        if (kind == Flag) {
            flag = qint8(*p++);
            return;
        }
        if (kind == Number) {
            std::memcpy(&number, p, sizeof number);
            p += sizeof number;
            return;
        }
        quint32 n = quint8(*p++);
        if (n == 255) {
            std::memcpy(&n, p, sizeof n);
            p += sizeof n;
        }
        text = QByteArrayView(p, qsizetype(n));
        p += n;
    }
    QString string() const { return kind == Text ? QString::fromUtf8(text) : QString(); }
};

// Two keys as the engine orders them: numbers by value, text by its bytes,
// numbers before text; nulls first or last as the engine puts them.
int compareKeys(const KeyCursor &a, const KeyCursor &b, bool nullsFirst)
{
    if (a.kind != b.kind) {
        if (!nullsFirst && (a.kind == Null || b.kind == Null))
            return a.kind == Null ? 1 : -1;
        return a.kind < b.kind ? -1 : 1;
    }
    if (a.kind == Number)
        return a.number < b.number ? -1 : a.number > b.number ? 1 : 0;
    if (a.kind == Flag)
        return a.flag < b.flag ? -1 : a.flag > b.flag ? 1 : 0;
    if (a.kind == Text) {
        const int c = std::memcmp(a.text.data(), b.text.data(), size_t(std::min(a.text.size(), b.text.size())));
        if (c != 0)
            return c < 0 ? -1 : 1;
        return a.text.size() < b.text.size() ? -1 : a.text.size() > b.text.size() ? 1 : 0;
    }
    return 0;
}

// "yyyy-mm-dd" at the start of a date key, as the reader reads a date.
QDate keyDate(const KeyCursor &c)
{
    if (c.kind == Null)
        return QDate();
    const QByteArrayView v = c.text;
    if (c.kind != Text || v.size() < 10 || v[4] != '-' || v[7] != '-')
        throw GiveUp{};
    int parts[3] = {0, 0, 0};
    const int starts[3] = {0, 5, 8}, lengths[3] = {4, 2, 2};
    for (int p = 0; p < 3; ++p)
        for (int k = 0; k < lengths[p]; ++k) {
            const char ch = v[starts[p] + k];
            if (ch < '0' || ch > '9')
                throw GiveUp{};
            parts[p] = parts[p] * 10 + (ch - '0');
        }
    return QDate(parts[0], parts[1], parts[2]);
}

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

    void add(const Sums &row)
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
    void prefetch() const
    {
        const char *p = reinterpret_cast<const char *>(this);
        __builtin_prefetch(p, 1);
        __builtin_prefetch(p + 64, 1);
        __builtin_prefetch(p + 128, 1);
    }
};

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

// A key's texts as strings, made once for each of the last few values seen
// and shared by every group that holds them.
class SharedTexts {
public:
    const QString &text(QByteArrayView bytes)
    {
        for (const Recent &r : m_recent)
            if (r.used && QByteArrayView(r.bytes) == bytes)
                return r.text;
        Recent &r = m_recent[m_next];
        m_next = (m_next + 1) % m_recent.size();
        r.bytes.assign(bytes.data(), size_t(bytes.size()));
        r.text = QString::fromUtf8(bytes);
        r.used = true;
        return r.text;
    }

private:
    struct Recent {
        std::string bytes;
        QString text;
        bool used = false;
    };
    std::array<Recent, 4> m_recent;
    size_t m_next = 0;
};

// The same for a number's text.
class SharedNumberTexts {
public:
    const QString &text(const Decimal &value)
    {
        if (!m_used || !(m_value == value)) {
            m_value = value;
            m_text = value.toString();
            m_used = true;
        }
        return m_text;
    }

private:
    Decimal m_value;
    QString m_text;
    bool m_used = false;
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
};

// The statements of a day's pass. With `marking` (the marking's condition on a
// row), the day's rows of it not yet marked are marked as they are read: first
// the bill type's rows that marking leaves as they are, then the marked rows as
// the marking returns them, each with whether the bill type reads it.
std::vector<PassStatement> passStatements(db::Database &db, const QDate &date, const QString &exchange, const QString &client,
                                          const DayTradeFilter &f, const QString *marking)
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
    // they lie together: a look-up of each through the day index costs more.
    QVariantList dayBinds{date, exchange};
    if (!client.isEmpty())
        dayBinds.append(client);
    const db::Dialect::StoredStretch stretch =
        db.dialect().storedStretch(db, QStringLiteral("CUTRNMAST"),
                                   client.isEmpty() ? QStringLiteral("TRADE_DATE = ? AND EXCHANGE = ?")
                                                    : QStringLiteral("TRADE_DATE = ? AND EXCHANGE = ? AND CLIENTCODE = ?"),
                                   dayBinds);
    // The transaction charge's mark depends on the symbol alone: worked out
    // once per symbol as the rows are read, not by a look-up per row.
    const QString trnx = QStringLiteral("0");
    const QString selected =
        QStringLiteral("CLIENTCODE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, STRIKEPRICE, OPTIONTYPE, SECURITYNAME, MULTIPLIER, "
                       "TRADESTATUS, EXCH_NEW, APFLAG, TRADEPRICE, %1, BRCODE, CLIENT_STATECD, DEALING_STATECD, USERID, ORGCLIENTID, "
                       "BOOKTYPE, BOOKTYPENAME, CTCLID, REMARK, TRN_QTY, %2, %3, UNIT, TRN_BROK, NETPRICE, %4")
            .arg(trnx, rupee("TRADEPRICE"), rupee("NETPRICE"), cross);
    const QString inStretch = stretch.condition.isEmpty() ? QString() : QString(QStringLiteral(" AND ") + stretch.condition);
    std::vector<PassStatement> statements;
    if (!marking) {
        statements.push_back({QStringLiteral("SELECT %1 FROM {CUTRNMAST}%2 WHERE TRADE_DATE = ? AND EXCHANGE = ? AND %3%4")
                                  .arg(selected, stretch.tableSuffix, condition, inStretch),
                              binds});
        return statements;
    }
    const QString unmarked = QStringLiteral("(%1) AND (POSTINGFLAG IS NULL OR POSTINGFLAG <> 'Y')").arg(*marking);
    // Before the marking: the rows it leaves (already marked, or not its own).
    statements.push_back({QStringLiteral("SELECT %1 FROM {CUTRNMAST}%2 WHERE TRADE_DATE = ? AND EXCHANGE = ? AND %3 "
                                         "AND CASE WHEN %4 THEN 0 ELSE 1 END = 1%5")
                              .arg(selected, stretch.tableSuffix, condition, unmarked, inStretch),
                          binds});
    // The marking, returning each row it marks: the values after WHERE's bind last.
    QVariantList markBinds{date, exchange};
    QString own;
    if (!client.isEmpty()) {
        own = QStringLiteral(" AND CLIENTCODE = ?");
        markBinds.append(client);
    }
    const qsizetype crossBinds = binds.size() - markBinds.size();
    markBinds.append(binds.mid(0, crossBinds));
    markBinds.append(binds.mid(crossBinds));
    statements.push_back({QStringLiteral("UPDATE {CUTRNMAST}%1 SET POSTINGFLAG = 'Y' WHERE TRADE_DATE = ? AND EXCHANGE = ?%2 AND %3%4 "
                                         "RETURNING %5, CASE WHEN TRADE_DATE = ? AND EXCHANGE = ? AND %6 THEN 1 ELSE 0 END")
                              .arg(stretch.tableSuffix, own, unmarked, inStretch, selected, condition),
                          markBinds, true});
    return statements;
}

// A row's numbers: straight from the engine's value where it gives one
// exactly, else from its text.
class RowNumbers {
public:
    explicit RowNumbers(db::RowReader &r) : r(r) {}

    Read exact(int i, int most = kReadPlaces) const
    {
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

    db::RowReader &r;

private:
    struct Last {
        QByteArray text;
        Read value;
        bool null = true;
    };
    std::array<Last, 2> m_last;
};

int signOf(const Read &v) { return v.units < 0 ? -1 : v.units > 0 ? 1 : 0; }

// What a row's keys and sums need of its numbers, read once.
struct RowKeys {
    Read multiplier, qty, price;
    Decimal strike;
    bool hasQty = false, hasPrice = false, passive = false, priceZero = false, trnx = false;
    int side = 1;

    explicit RowKeys(RowNumbers &n)
    {
        db::RowReader &r = n.r;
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
    const db::RowReader &r = n.r;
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
    if (readCross)
        s.rowsWithoutRate += r.integer(cCross);
    return s;
}

// A new group's keys' bytes, as the order of the groups reads them.
void writeGroupKey(std::string &key, const db::RowReader &r, QByteArrayView clientCode, const RowKeys &k)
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
    PassSums(db::Database &db, bool markTrnxSymbols, bool readCross) : m_readCross(readCross)
    {
        // The symbols of transaction charges, marked once per symbol.
        if (!markTrnxSymbols)
            return;
        db::Query q = db.query(QStringLiteral("SELECT DISTINCT SYMBOL FROM {TRNX_SYMB} WHERE SYMBOL IS NOT NULL"));
        while (q.next())
            m_trnxSymbols.push_back(q.text(0).toUtf8());
    }

    void read(db::Database &db, const PassStatement &statement)
    {
        db::RowReader r(db, statement.sql, statement.binds);
        RowNumbers n(r);
        const int counted = statement.counted ? cCross + 1 : -1;
        while (r.next()) {
            // A null has no bytes; an empty text may have none either.
            const QByteArrayView clientCode = r.text(cClient);
            if ((clientCode.data() == nullptr && r.isNull(cClient)) || (counted >= 0 && r.integer(counted) == 0))
                continue;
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
    }

    // The groups, once every statement is read.
    std::vector<Sums> &finished()
    {
        if (m_pendingGroup >= 0)
            m_sums[size_t(m_pendingGroup)].add(m_pending);
        m_pendingGroup = -1;
        return m_sums;
    }

private:
    // The numbers of the keys after the client, in the order of the keys;
    // sets the row's transaction-charge mark.
    RestNumbers restOf(const db::RowReader &r, RowKeys &k)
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
        // Whether the symbol is one of the transaction charge's, once per symbol.
        if (m_trnxOfSymbol.size() <= symbolNumber) {
            const QByteArrayView symbol = r.text(cSymbol);
            m_trnxOfSymbol.resize(symbolNumber + 1, 0);
            if (symbolNumber != 0)
                m_trnxOfSymbol[symbolNumber] =
                    char(std::find(m_trnxSymbols.begin(), m_trnxSymbols.end(), symbol) != m_trnxSymbols.end());
        }
        k.trnx = m_trnxOfSymbol[symbolNumber] != 0;
        rest[size_t(part++)] = quint32((k.passive ? 1 : 0) | (k.priceZero ? 2 : 0) | (k.trnx ? 4 : 0) | ((k.side + 1) << 3));
        Q_ASSERT(part == kRestParts);
        return rest;
    }

    bool m_readCross;
    std::vector<Sums> m_sums;
    TextNumbers m_clients;
    std::array<ColumnNumbers, kKeys> m_columns;
    RestTable m_rests;
    GroupTable m_groups;
    std::vector<QByteArray> m_trnxSymbols;
    std::vector<char> m_trnxOfSymbol; // by the symbol's number
    Sums m_pending;
    int m_pendingGroup = -1;
};

// The groups in the order of their keys, as the engine's grouping gives them.
std::vector<size_t> keyOrder(const std::vector<Sums> &sums, bool nullsFirst)
{
    std::vector<size_t> order(sums.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        KeyCursor x{sums[a].key.data()}, y{sums[b].key.data()};
        for (int k = 0; k < kKeys; ++k) {
            x.next();
            y.next();
            if (const int c = compareKeys(x, y, nullsFirst))
                return c < 0;
        }
        return false;
    });
    return order;
}

// The trade groups of the sums, client by client in the order of their keys.
QMap<QString, ClientGroups> tradeGroupsOf(const std::vector<Sums> &sums, bool nullsFirst)
{
    QMap<QString, ClientGroups> out;
    ClientGroups *list = nullptr;
    QString listClient;
    // The texts of each key, made once per value and shared by the groups:
    // the groups in order mostly repeat the last ones.
    std::array<SharedTexts, kKeys> shared;
    SharedNumberTexts strikeTexts, multiplierTexts;
    for (const size_t i : keyOrder(sums, nullsFirst)) {
        const Sums &s = sums[i];
        KeyCursor k{s.key.data()};
        k.next();
        int field = 0;
        auto string = [&]() -> QString { return k.kind == Text ? shared[size_t(field++)].text(k.text) : (++field, QString()); };
        const QString client = string();
        if (!list || listClient != client) {
            listClient = client;
            list = &out[listClient];
            if (list->capacity() == 0)
                list->reserve(16);
        }
        // Built in place: a group is large and costly to move.
        TradeGroup &g = list->emplaceBack();
        g.client = client;
        auto text = [&] {
            k.next();
            return string();
        };
        auto number = [&] {
            k.next();
            ++field;
            return k.number;
        };
        auto flag = [&] {
            k.next();
            ++field;
            return k.flag;
        };
        g.instrument = text();
        g.symbol = text();
        k.next();
        ++field;
        g.expiry = keyDate(k);
        g.strike = held(number());
        g.optionType = text();
        g.securityName = text();
        g.multiplier = held(number());
        g.status = text().trimmed();
        g.exchNew = text().trimmed();
        g.passive = flag() == 1;
        g.priceZero = flag() == 1;
        g.trnxSymbol = flag() == 1;
        g.brcode = text();
        g.clientState = text();
        g.dealingState = text();
        g.userId = text();
        g.orgClientId = text();
        g.bookType = text();
        g.bookTypeName = text();
        g.ctclId = text();
        g.remark = text();
        g.side = flag();
        g.absQty = held(Decimal::fromUnits(s.absQty));
        g.turnover = held(Decimal::fromUnits(s.turnover));
        g.netTurnover = held(Decimal::fromUnits(s.netTurnover));
        g.qty = held(Decimal::fromUnits(s.qty));
        g.units = held(Decimal::fromUnits(s.units));
        g.brokerage = held(Decimal::fromUnits(s.brokerage));
        g.priceQty = held(Decimal::fromUnits(s.priceQty));
        g.netPriceQty = held(Decimal::fromUnits(s.netPriceQty));
        g.rows = s.rows;
        g.rowsWithoutUnit = s.rowsWithoutUnit;
        g.qtyWithoutUnit = held(Decimal::fromUnits(s.qtyWithoutUnit));
        g.rowsWithoutRate = s.rowsWithoutRate;
        g.strikeText = strikeTexts.text(g.strike);
        g.multiplierText = multiplierTexts.text(g.multiplier);
    }
    return out;
}

// The day's groups summed in one pass; with `marking`, its rows are marked
// as they are read (see passStatements) and `marked` tells the marking ran.
QMap<QString, ClientGroups> groupsSummedInOnePass(db::Database &db, const QDate &date, const QString &exchange,
                                                  const QString &billType, const QString &client, bool markTrnxSymbols,
                                                  const QStringList &crossSymbols, const QString *marking, bool &marked)
{
    const DayTradeFilter f = dayTradeFilter(date, exchange, billType, client, crossSymbols);
    PassSums sums(db, markTrnxSymbols, f.cross != QLatin1String("0"));
    for (const PassStatement &statement : passStatements(db, date, exchange, client, f, marking)) {
        if (statement.counted)
            marked = true;
        sums.read(db, statement);
    }
    return tradeGroupsOf(sums.finished(), db.dialect().nullsSortFirst());
}

} // namespace

QMap<QString, ClientGroups> LoadTradeGroups(db::Database &db, const QDate &date, const QString &exchange,
                                            const QString &billType, const QString &client, bool markTrnxSymbols,
                                            const QStringList &crossSymbols)
{
    bool marked = false;
    try {
        return groupsSummedInOnePass(db, date, exchange, billType, client, markTrnxSymbols, crossSymbols, nullptr, marked);
    } catch (const GiveUp &) {
    } catch (const std::overflow_error &) {
    }
    return billcalc_detail::TradeGroupsSummedBySql(db, date, exchange, billType, client, markTrnxSymbols, crossSymbols);
}

namespace {

// The day's rows of `marking` not yet marked, marked posted in one statement.
void markDay(db::Database &db, const QDate &date, const QString &exchange, const QString &client, const QString &marking)
{
    QVariantList binds{date, exchange};
    QString own;
    if (!client.isEmpty()) {
        own = QStringLiteral(" AND CLIENTCODE = ?");
        binds.append(client);
    }
    // The day's rows lie together as they were loaded: marked in the order
    // stored, not found one by one through the day index.
    const db::Dialect::StoredStretch stretch =
        db.dialect().storedStretch(db, QStringLiteral("CUTRNMAST"), QStringLiteral("TRADE_DATE = ? AND EXCHANGE = ?") + own, binds);
    db.exec(QStringLiteral("UPDATE {CUTRNMAST}%1 SET POSTINGFLAG = 'Y' WHERE TRADE_DATE = ? AND EXCHANGE = ?%2 AND (%3) "
                           "AND (POSTINGFLAG IS NULL OR POSTINGFLAG <> 'Y')%4")
                .arg(stretch.tableSuffix, own, marking,
                     stretch.condition.isEmpty() ? QString() : QString(QStringLiteral(" AND ") + stretch.condition)),
            binds);
}

} // namespace

QMap<QString, ClientGroups> LoadAndMarkTradeGroups(db::Database &db, const QDate &date, const QString &exchange,
                                                   const QString &billType, const QString &client, bool markTrnxSymbols,
                                                   const QStringList &crossSymbols, const QString &marking)
{
    // An engine that returns a change's rows only once it has made the whole
    // change reads the rows, then marks them.
    if (!db.dialect().streamsReturnedRows()) {
        QMap<QString, ClientGroups> groups = LoadTradeGroups(db, date, exchange, billType, client, markTrnxSymbols, crossSymbols);
        markDay(db, date, exchange, client, marking);
        return groups;
    }
    bool marked = false;
    try {
        return groupsSummedInOnePass(db, date, exchange, billType, client, markTrnxSymbols, crossSymbols, &marking, marked);
    } catch (const GiveUp &) {
    } catch (const std::overflow_error &) {
    }
    // Given up before the marking ran: the rows are marked now, then summed
    // by the engine as they stand.
    if (!marked)
        markDay(db, date, exchange, client, marking);
    return billcalc_detail::TradeGroupsSummedBySql(db, date, exchange, billType, client, markTrnxSymbols, crossSymbols);
}

QHash<QString, ClientMaster> LoadClientMasters(db::Database &db, const QString &exchange, const QStringList &clients)
{
    QString sql = QStringLiteral(
        "SELECT m.PAR_CODE, m.PAR_NAME, m.BRANCHIND, m.STATECODE, m.GSTSTATECODE, m.GSTREGNO, m.TOT_APPLIED, "
        "f.PARTY_CD, f.TRANSACTIONFEEAPPLIED, f.STAMPDUTYAPPLIED, f.TAX1APPLIED, f.TAX2APPLIED, f.TAX3APPLIED, "
        "f.TAX4APPLIED, f.STAXTURNFLAG, f.STAXSTAMPFLAG, f.STAXTAX1APPLIED, f.STAXTAX2APPLIED, f.STAXTAX3APPLIED, "
        "f.STAXMETHOD, f.BROKERAGEMETHOD, f.GST "
        "FROM {CUPARTYMST} m LEFT JOIN {CUPARTYMST_FIXES} f ON f.PARTY_CD = m.PAR_CODE AND f.EXCHANGE = ?");
    QVariantList binds{exchange};
    if (!clients.isEmpty() && clients.size() <= 500) {
        QStringList marks;
        for (const QString &c : clients) {
            marks.append(QStringLiteral("?"));
            binds.append(c);
        }
        sql += QStringLiteral(" WHERE m.PAR_CODE IN (%1)").arg(marks.join(QLatin1Char(',')));
    }
    QHash<QString, ClientMaster> out;
    db::Query q = db.query(sql, binds);
    while (q.next()) {
        ClientMaster c;
        c.code = q.text(0);
        c.name = q.text(1);
        c.branch = q.text(2);
        c.stateCode = q.text(3);
        c.gstState = q.text(4);
        c.gstRegNo = q.text(5);
        c.totApplied = upper(q.text(6)) == QLatin1String("Y");
        c.hasFixes = !q.isNull(7);
        c.trxn = chargeSwitch(q.text(8));
        c.stamp = chargeSwitch(q.text(9));
        c.tax1 = chargeSwitch(q.text(10));
        c.tax2 = chargeSwitch(q.text(11));
        c.tax3 = chargeSwitch(q.text(12));
        c.tax4 = chargeSwitch(q.text(13));
        c.staxTurn = chargeSwitch(q.text(14));
        c.staxStamp = chargeSwitch(q.text(15));
        c.staxTax1 = chargeSwitch(q.text(16));
        c.staxTax2 = chargeSwitch(q.text(17));
        c.staxTax3 = chargeSwitch(q.text(18));
        c.staxMethod = q.text(19);
        c.brokerageMethod = q.text(20);
        c.gst = upper(q.text(21)) != QLatin1String("N");
        out.insert(c.code, c);
    }
    return out;
}

ExchangeSwitches ExchangeSwitches::load(db::Database &db, const QString &exchange)
{
    db::Query q = db.query(QStringLiteral(
                               "SELECT ACTIVE_FLAG, TURNTAXONEXPIRY, TAX1ONCL, TAX2ONCL, TAX3ONEXP, STAMPONEXPIRY, STAMPONCL, "
                               "STAMPROUND, MAX_STAMP_COMB_BILL, STAXTURN_ACTIVATE, STAMPDUTYCONTROL, NSETAXCD, TAX1CONTROL, "
                               "TAX2CONTROL, TAX3CONTROL, TAX4CONTROL, DEF_STCODE, SBCCONTROLCODE, KKCCONTROLCODE, SBCAPPDATE, "
                               "KKCAPPDATE FROM {CUPARA} WHERE EXCHANGE = ?"),
                           {exchange});
    if (!q.next())
        throw db::DbError(db::DbError::Kind::Other, QStringLiteral("No parameters (CUPARA) for exchange %1").arg(exchange));
    ExchangeSwitches s;
    s.exchange = exchange;
    s.activeFlag = upper(q.text(0)) == QLatin1String("Y");
    s.turnTaxOnExpiry = flagOn(q.text(1), true);
    s.tax1OnCl = flagOn(q.text(2), true);
    s.tax2OnCl = flagOn(q.text(3), true);
    s.tax3OnExp = flagOn(q.text(4), true);
    s.stampOnExpiry = flagOn(q.text(5), true);
    s.stampOnCl = flagOn(q.text(6), true);
    s.stampRound = flagOn(q.text(7), true);
    s.maxStampCombBill = upper(q.text(8)) == QLatin1String("Y");
    s.staxTurnActivate = upper(q.text(9)) == QLatin1String("Y");
    s.stampControl = q.text(10);
    s.nseTaxCd = q.text(11);
    s.tax1Control = q.text(12);
    s.tax2Control = q.text(13);
    s.tax3Control = q.text(14);
    s.tax4Control = q.text(15);
    s.defStCode = q.text(16);
    s.sbcCode = q.text(17);
    s.kkcCode = q.text(18);
    s.sbcFrom = q.date(19);
    s.kkcFrom = q.date(20);
    return s;
}

const Decimal &ChargeDay::staxPer() const
{
    if (!m_staxError.isEmpty())
        throw db::DbError(db::DbError::Kind::Other, m_staxError);
    return m_staxPer;
}

ChargeDay ChargeDay::load(db::Database &db, const QDate &date, const QString &exchange, const QString &billType,
                          const CompanySettings &company)
{
    ChargeDay d;
    d.date = date;
    d.exchange = exchange;
    d.billType = billType;
    d.company = company;
    d.ex = ExchangeSwitches::load(db, exchange);
    d.rates = TaxMasterDay::load(db, date);
    if (const auto per = StaxPerIfDated(db, date, exchange))
        d.setStaxPer(*per);
    else
        d.m_staxError = StaxUndatedText(exchange);
    d.staxStampPer = StaxMasterPer(db, exchange, d.ex.stampControl, date);
    d.staxTrxnPer = StaxMasterPer(db, exchange, d.ex.nseTaxCd, date);
    d.staxTax1Per = StaxMasterPer(db, exchange, d.ex.tax1Control, date);
    d.staxTax2Per = StaxMasterPer(db, exchange, d.ex.tax2Control, date);
    d.staxTax3Per = StaxMasterPer(db, exchange, d.ex.tax3Control, date);
    d.trnxSymbFlag = SetTrnxSymbFlag(date, company);
    d.staxOnTurnover = d.ex.staxTurnActivate;
    d.gst = GstRates::load(db, date, exchange);
    auto cess = [&](const QString &code, const QDate &from) {
        if (code.isEmpty() || !from.isValid() || date < from)
            return Decimal();
        return CessTypePer(db, code, date, exchange);
    };
    d.sbcPer = cess(d.ex.sbcCode, d.ex.sbcFrom);
    d.kkcPer = cess(d.ex.kkcCode, d.ex.kkcFrom);
    return d;
}

Decimal Bill::charges() const
{
    return stax + brok + nseTax + stamp + staxTurn + staxStamp + tax1 + tax2 + staxTax1 + staxTax2 + tax3 + staxTax3 + tax4
           + sbc + kkc + cgst + sgst + igst + utt + tot;
}

QHash<QString, EarlierBills> LoadEarlierBills(db::Database &db, const QDate &date, const QString &exchange,
                                              const QString &billType, const QString &client)
{
    QString sql = QStringLiteral("SELECT CLIENTID, BILLTYPE, BILLNO, STAMP, CONTROL_STAMP, TAX3, TOT FROM {CUBILL} "
                                 "WHERE BDATE = ? AND EXCHANGE = ?");
    QVariantList binds{date, exchange};
    if (!billType.isEmpty()) {
        sql += QStringLiteral(" AND BILLNO NOT LIKE ?");
        binds.append(QString(billType + QLatin1Char('%')));
    }
    if (!client.isEmpty()) {
        sql += QStringLiteral(" AND CLIENTID = ?");
        binds.append(client);
    }
    QHash<QString, EarlierBills> out;
    db::Query q = db.query(sql, binds);
    while (q.next()) {
        EarlierBills &e = out[q.text(0)];
        QString type = q.text(1);
        if (type.isEmpty())
            type = q.text(2).section(QLatin1Char('/'), 0, 0);
        e.stampByType[type] += (q.decimal(3) + q.decimal(4)).abs();
        e.tax3 += q.decimal(5).abs();
        e.tot += q.decimal(6);
        e.stampSum += q.decimal(3) + q.decimal(4);
        e.tax3Sum += q.decimal(5);
    }
    return out;
}

// --- the calculators ---

int chargeSign(const QString &sw, const ClientMaster &c)
{
    if (sw == QLatin1String("N"))
        return 0;
    if (sw == QLatin1String("P") || c.paying())
        return -1;
    return 1;
}

Decimal serviceTax(const Decimal &charge, const Decimal &percent, const QString &staxSwitch)
{
    if (staxSwitch == QLatin1String("N") || percent.isZero() || charge.isZero())
        return Decimal();
    return paise(charge * percent / hundred());
}

Decimal CalcBillAmount(const ClientGroups &groups)
{
    return billAmount(groups, true);
}

Decimal CalcBrokTurnover(const ClientMaster &c, const ClientGroups &groups, Decimal *turnover)
{
    return billBrokerage(c, groups, true, turnover);
}

Decimal billcalc_detail::billBrokerage(const ClientMaster &c, const ClientGroups &groups, bool currencyOptionsOnly,
                                       Decimal *turnover)
{
    if (turnover)
        *turnover = Decimal();
    if (c.ignoresBrokerage())
        return Decimal();
    QHash<QString, Decimal> contracts;
    Decimal turn;
    for (const TradeGroup &g : groups) {
        if (g.isPosition() || !inBillAmount(g, currencyOptionsOnly))
            continue;
        contracts[g.contractKey()] += g.brokerage;
        turn += g.isExercise() ? g.strikeTurnover() : g.turnover;
    }
    Decimal sum;
    for (const Decimal &b : std::as_const(contracts))
        sum += c.paying() ? -b.abs() : b;
    if (turnover)
        *turnover = turn;
    return sum;
}

Decimal CalcStaxOnBrok(const ChargeDay &day, const ClientMaster &c, const ClientGroups &groups)
{
    // The method is matched as the client master writes it: "charge" or
    // "PAY" is no method, and no service tax.
    const bool pay = c.staxMethod == QLatin1String("Pay");
    if (!pay && c.staxMethod != QLatin1String("Charge"))
        return Decimal();
    // Kept on purpose: a client whose brokerage is ignored is billed no
    // brokerage, and so no tax on it.
    if (c.ignoresBrokerage())
        return Decimal();
    Decimal base;
    for (const TradeGroup &g : groups)
        if (!g.isPosition() && inBillAmount(g, true))
            base += pay ? -g.brokerage.abs() : g.brokerage;
    return paise(base * day.staxPer() / hundred());
}

Decimal CalcTrxnTax(const ChargeDay &day, const ClientMaster &c, const ClientGroups &groups)
{
    const int sign = chargeSign(c.trxn, c);
    if (sign == 0)
        return Decimal();
    const bool onExpiry = !day.expiryBill() || day.ex.turnTaxOnExpiry;
    if (day.billType == kOptExp && !onExpiry)
        return Decimal();
    const TaxRateRow *own = day.rates.find(day.exchange, QStringLiteral("TRXNTAX"), TaxMasterDay::Level::Client, c.code);
    const TaxRateRow *row = own ? own : day.rates.find(day.exchange, QStringLiteral("TRXNTAX"), TaxMasterDay::Level::Common, QString());
    if (!row)
        return Decimal();
    // Options are valued by the basis of the client's own row; a client
    // charged at the common rate is charged on the premium.
    const QString basis = own ? own->valueBasis() : QStringLiteral("P");
    Decimal sum;
    for (const TradeGroup &g : groups) {
        if (g.isPosition() || (day.trnxSymbFlag && g.trnxSymbol))
            continue;
        if (day.billType == kDlyExp && !onExpiry && g.status == QLatin1String("CL"))
            continue;
        std::optional<Decimal> rate;
        Decimal base = g.turnover;
        const bool passive = day.ex.activeFlag && g.passive;
        if (g.isOption()) {
            rate = passive ? row->optPassiveTax.value_or(Decimal()) : row->optionRate();
            base = valueOn(g, basis);
        } else if (passive) {
            rate = g.isInterestFuture() ? Decimal() : row->passiveTax.value_or(Decimal());
        } else {
            rate = g.isInterestFuture() ? row->interestRate() : row->futuresRate();
        }
        if (rate)
            sum += base * *rate / hundred();
    }
    return paise(sum) * Decimal(sign);
}

namespace billcalc_detail {

// TAX1 as the rates give it, before the client's switch.
Decimal tax1Amount(const ChargeDay &day, const ClientMaster &c, const ClientGroups &groups)
{
    const TaxRateRow *row = day.rates.clientOrCommon(day.exchange, QStringLiteral("TAX1"), c.code);
    if (!row)
        return Decimal();
    Decimal sum;
    for (const TradeGroup &g : groups) {
        if (g.isPosition())
            continue;
        if (g.isOption()) {
            if (day.billType == kOptExp && day.company.Tax1ExpiryNonZeroPrice && g.priceZero)
                continue;
            // TAX1 values options by the basis of the row that gives its rate,
            // the common row's for a client without its own (unlike the
            // transaction charge, which takes the client's own row's only).
            const QString basis = (day.billType == kOptExp && day.company.OptExpOnStrikeTurnover) ? QStringLiteral("S")
                                                                                                 : row->valueBasis();
            if (const auto rate = row->optionRate())
                sum += valueOn(g, basis) * *rate / hundred();
        } else {
            if (day.billType == kDlyExp && !day.ex.tax1OnCl && g.status == QLatin1String("CL"))
                continue;
            if (const auto rate = row->futuresRate())
                sum += g.turnover * *rate / hundred();
        }
    }
    return paise(sum);
}

} // namespace billcalc_detail

Decimal CalcTax1(const ChargeDay &day, const ClientMaster &c, const ClientGroups &groups)
{
    const int sign = chargeSign(c.tax1, c);
    if (sign == 0)
        return Decimal();
    return tax1Amount(day, c, groups) * Decimal(sign);
}

Decimal CalcTax2(const ChargeDay &day, const ClientMaster &c, const ClientGroups &groups)
{
    const int sign = chargeSign(c.tax2, c);
    if (sign == 0)
        return Decimal();
    const TaxRateRow *row = day.rates.clientOrCommon(day.exchange, QStringLiteral("TAX2"), c.code);
    if (!row)
        return Decimal();
    Decimal sum;
    for (const TradeGroup &g : groups) {
        if (g.isPosition())
            continue;
        if (g.isOption()) {
            QString basis = QStringLiteral("P");
            if (day.billType == kOptExp) {
                if (day.company.Tax2ExpiryBasis == CompanySettings::Tax2Basis::StrikePlusPremium)
                    basis = QStringLiteral("SP");
                else if (day.company.Tax2ExpiryBasis == CompanySettings::Tax2Basis::Strike)
                    basis = QStringLiteral("S");
                if (basis != QLatin1String("P") && g.priceZero)
                    continue;
            }
            if (const auto rate = row->optionRate())
                sum += valueOn(g, basis) * *rate / hundred();
        } else {
            if (day.billType == kDlyExp && !day.ex.tax2OnCl && g.status == QLatin1String("CL"))
                continue;
            if (const auto rate = g.isInterestFuture() ? row->interestRate() : row->futuresRate())
                sum += g.turnover * *rate / hundred();
        }
    }
    return paise(sum) * Decimal(sign);
}

namespace billcalc_detail {

// TAX3 as the rates and the day's cap give it, before the client's switch.
Decimal tax3Amount(const ChargeDay &day, const ClientMaster &c, const ClientGroups &groups, const EarlierBills &earlier)
{
    const TaxRateRow *row = day.rates.fourLevels(day.exchange, QStringLiteral("TAX3"), c.code, c.stateCode, c.branch);
    if (!row)
        return Decimal();
    Decimal sum;
    for (const TradeGroup &g : groups) {
        if (g.isPosition())
            continue;
        if (day.company.Tax3ExcludeBse && g.executedOn() == QLatin1String("BSE"))
            continue;
        if (g.isOption()) {
            const QString basis = (day.billType == kOptExp && day.company.OptExpOnStrikeTurnover) ? QStringLiteral("S")
                                                                                                 : QStringLiteral("P");
            if (const auto rate = row->optionRate())
                sum += valueOn(g, basis) * *rate / hundred();
        } else {
            if (day.expiryBill() && !day.ex.tax3OnExp && g.status == QLatin1String("CL"))
                continue;
            if (const auto rate = g.isInterestFuture() ? row->interestRate() : row->futuresRate())
                sum += g.turnover * *rate / hundred();
        }
    }
    Decimal amount = paise(sum);
    // The cap holds for the client's bills of the day together.
    const Decimal cap = row->cap();
    if (cap > Decimal() && amount + earlier.tax3 > cap)
        amount = std::max(Decimal(), cap - earlier.tax3);
    return amount;
}

} // namespace billcalc_detail

Decimal CalcTax3(const ChargeDay &day, const ClientMaster &c, const ClientGroups &groups, const EarlierBills &earlier)
{
    const int sign = chargeSign(c.tax3, c);
    if (sign == 0)
        return Decimal();
    return tax3Amount(day, c, groups, earlier) * Decimal(sign);
}

Decimal CalcTax4(const ChargeDay &day, const ClientMaster &c, const ClientGroups &groups, bool *applied, QString *sepTax4)
{
    *applied = false;
    *sepTax4 = QStringLiteral("000");
    const int sign = chargeSign(c.tax4, c);
    if (sign == 0)
        return Decimal();
    bool anyRow = false;
    for (const TradeGroup &g : groups)
        anyRow = anyRow || !g.isPosition();
    if (!anyRow)
        return Decimal();
    const TaxRateRow *row = day.rates.percentTax4(day.exchange, c.code);
    if (!row) {
        sepTax4->clear();
        return Decimal();
    }
    *sepTax4 = row->sepTax4;
    Decimal sum;
    for (const TradeGroup &g : groups) {
        if (g.isPosition())
            continue;
        if (const auto rate = g.isOption() ? row->optionRate() : row->futuresRate())
            sum += g.turnover * *rate / hundred();
    }
    const Decimal amount = paise(sum);
    *applied = !amount.isZero();
    return amount * Decimal(sign);
}

Decimal CapStamp(const ChargeDay &day, const ClientMaster &c, const Decimal &amount, const EarlierBills &earlier)
{
    const TaxRateRow *row = day.rates.fourLevels(day.exchange, QStringLiteral("STAMP"), c.code, c.stateCode, c.branch);
    const Decimal cap = row ? row->cap() : Decimal();
    if (cap <= Decimal())
        return amount;
    if (!day.ex.maxStampCombBill)
        return std::min(amount, cap);
    // One cap for the client's bills of the day, taken in this order.
    Decimal before;
    for (const QString &type : {kDlyMtm, kDlyExp, kOptDly, kOptExp}) {
        if (type == day.billType)
            break;
        before += earlier.stampByType.value(type);
    }
    if (amount + before >= cap)
        return std::max(Decimal(), cap - before);
    return amount;
}

Decimal CalcStampDuty(const ChargeDay &day, const ClientMaster &c, const ClientGroups &groups, const EarlierBills &earlier)
{
    const int sign = chargeSign(c.stamp, c);
    if (sign == 0)
        return Decimal();
    if (day.expiryBill() && !day.ex.stampOnExpiry)
        return Decimal();
    const TaxRateRow *row = day.rates.fourLevels(day.exchange, QStringLiteral("STAMP"), c.code, c.stateCode, c.branch);
    if (!row)
        return Decimal();
    QString basis = row->valueBasis();
    if (day.billType == kOptExp && (day.company.StampOptExpOnStrike || day.company.OptExpOnStrikeTurnover))
        basis = QStringLiteral("S");
    Decimal sum;
    for (const TradeGroup &g : groups) {
        if (g.isPosition())
            continue;
        if (day.billType == kDlyExp && !day.ex.stampOnCl && (g.isExercise() || g.status == QLatin1String("CL")))
            continue;
        if (g.isOption()) {
            if (const auto rate = row->optionRate())
                sum += valueOn(g, basis) * *rate / hundred();
        } else if (const auto rate = row->futuresRate()) {
            sum += g.turnover * *rate / hundred();
        }
    }
    // To the paisa, then raised to the next whole rupee (10.01 is 11).
    Decimal amount = paise(sum);
    if (day.ex.stampRound)
        amount = rupeesUp(amount);
    return CapStamp(day, c, amount, earlier) * Decimal(sign);
}

// --- service tax on the charges ---

Decimal CalcStaxOnTrxnTax(const ChargeDay &day, const ClientMaster &c, const Decimal &trxnTax)
{
    if (c.trxn == QLatin1String("N") || c.staxTurn == QLatin1String("N"))
        return Decimal();
    return trxnTax * day.staxTrxnPer / hundred();
}

Decimal CalcStaxOnStamp(const ChargeDay &day, const ClientMaster &c, const Decimal &stamp)
{
    if (c.staxStamp == QLatin1String("N"))
        return Decimal();
    return stamp * day.staxStampPer / hundred();
}

Decimal CalcStaxOnTax2(const ChargeDay &day, const ClientMaster &c, const Decimal &tax2)
{
    if (c.staxTax2 == QLatin1String("N"))
        return Decimal();
    return tax2 * day.staxTax2Per / hundred();
}

Decimal CalcStaxOnTax1(const ChargeDay &day, const ClientMaster &c, const ClientGroups &groups)
{
    if (c.staxTax1 == QLatin1String("N") || day.staxTax1Per.isZero())
        return Decimal();
    const Decimal stax = tax1Amount(day, c, groups) * day.staxTax1Per / hundred();
    return c.staxTax1 == QLatin1String("P") ? -stax : stax;
}

Decimal CalcStaxOnTax3(const ChargeDay &day, const ClientMaster &c, const ClientGroups &groups, const EarlierBills &earlier)
{
    if (c.staxTax3 == QLatin1String("N") || (day.expiryBill() && !day.ex.tax3OnExp) || day.staxTax3Per.isZero())
        return Decimal();
    const Decimal stax = tax3Amount(day, c, groups, earlier) * day.staxTax3Per / hundred();
    return c.staxTax3 == QLatin1String("P") ? -stax : stax;
}

// --- the bill ---

void SplitTax4(Bill &b, const Decimal &staxPer)
{
    if (!b.tax4Applied)
        return;
    // Only the charges move: the service taxes on them stay on the bill and
    // are posted to their own accounts.
    const QString sep = b.sepTax4;
    if ((sep.size() > 0 && sep.at(0) == QLatin1Char('1'))) {
        b.controlStamp = b.stamp;
        b.stamp = Decimal();
    }
    if ((sep.size() > 1 && sep.at(1) == QLatin1Char('1'))) {
        b.controlTrnx = b.nseTax;
        b.nseTax = Decimal();
    }
    if ((sep.size() > 2 && sep.at(2) == QLatin1Char('1'))) {
        b.controlTax1 = b.tax1;
        b.tax1 = Decimal();
    }
    const Decimal moved = b.controlStamp + b.controlTrnx + b.controlTax1;
    if (!sep.isEmpty() && sep != QLatin1String("000") && sep.contains(QLatin1Char('1'))) {
        b.controlTax4 = paise((b.tax4 - moved) / (Decimal(1) + staxPer / Decimal(100)));
        b.controlStaxTax4 = b.tax4 - (moved + b.controlTax4);
    } else {
        b.controlTax4 = b.tax4 - (moved + b.controlStaxTax4);
    }
}

void ApplyCess(const ChargeDay &day, Bill &b)
{
    if (day.staxPer().isZero())
        return;
    const Decimal base = b.stax + b.staxTurn + b.staxStamp + b.staxTax1 + b.staxTax2 + b.staxTax3;
    if (!day.sbcPer.isZero())
        b.sbc = paise(base * day.sbcPer / day.staxPer());
    if (!day.kkcPer.isZero())
        b.kkc = paise(base * day.kkcPer / day.staxPer());
}

Bill billHeading(const ChargeDay &day, const ClientMaster &c, const QDate &postingDate)
{
    Bill b;
    b.bdate = day.date;
    b.billDate = postingDate;
    b.client = c.code;
    b.exchange = day.exchange;
    b.billType = day.billType;
    b.billNo = billNumber(day.billType, c.code, day.date);
    return b;
}

Bill BuildBill(const ChargeDay &day, const ClientMaster &c, const ClientGroups &groups, const EarlierBills &earlier,
               const QDate &postingDate)
{
    Bill b = billHeading(day, c, postingDate);
    // The branch and state codes are the GST step's: a bill without GST has none.
    b.grossAmt = CalcBillAmount(groups);
    b.brok = CalcBrokTurnover(c, groups, &b.turnover);
    b.stax = CalcStaxOnBrok(day, c, groups);
    b.nseTax = CalcTrxnTax(day, c, groups);
    b.stamp = CalcStampDuty(day, c, groups, earlier);
    b.tax1 = CalcTax1(day, c, groups);
    b.tax2 = CalcTax2(day, c, groups);
    b.tax3 = CalcTax3(day, c, groups, earlier);
    b.tax4 = CalcTax4(day, c, groups, &b.tax4Applied, &b.sepTax4);
    // The service taxes as the bill stores them: to the paisa.
    b.staxTurn = day.staxOnTurnover ? paise(CalcStaxOnTrxnTax(day, c, b.nseTax)) : Decimal();
    b.staxStamp = paise(CalcStaxOnStamp(day, c, b.stamp));
    b.staxTax1 = paise(CalcStaxOnTax1(day, c, groups));
    b.staxTax2 = paise(CalcStaxOnTax2(day, c, b.tax2));
    b.staxTax3 = paise(CalcStaxOnTax3(day, c, groups, earlier));
    SplitTax4(b, day.staxPer());
    return b;
}

} // namespace kovra::charges
