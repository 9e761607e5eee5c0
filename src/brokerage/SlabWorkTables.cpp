#include "brokerage/SlabWorkTables.h"

#include "db/CapturedRows.h"

#include "core/TextNumbers.h"
#include "brokerage/SlabResolver.h"
#include "db/Database.h"
#include "db/KeyedUpdate.h"
#include "db/RowReader.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <deque>
#include <limits>
#include <optional>
#include <string>
#include <stdexcept>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace kovra::brokerage {

using db::Column;
using db::Index;
using db::TableDecl;

QList<TableDecl> brokerageWorkTables()
{
    const Column code = Column::text(QStringLiteral("CODE"), 25);
    const Column trDate = Column::date(QStringLiteral("TRDATE"));
    const Column instru = Column::text(QStringLiteral("INSTRU"), 10);
    TableDecl orders{QStringLiteral("CURBROK_OB1"),
                     {trDate, code, Column::numeric(QStringLiteral("ORDNO"), 21, 0), instru,
                      Column::numeric(QStringLiteral("FIXMIN"), 14, 9), Column::numeric(QStringLiteral("PERUNIT"), 18, 9)},
                     {},
                     {Index{QStringLiteral("CURBROK_OB1_KEY"),
                            {QStringLiteral("TRDATE"), QStringLiteral("CODE"), QStringLiteral("ORDNO"), QStringLiteral("INSTRU")},
                            false}}};
    return {orders};
}

QString excludedBrokerAccount(db::Database &db, const QString &exchange)
{
    const QString broker = db.scalar(QStringLiteral("SELECT COMCMID FROM {CUPARA} WHERE EXCHANGE = ?"), {exchange}).toString();
    if (broker.isEmpty())
        return QString();
    const ClientBrokerage s = readClientBrokerage(db, broker, exchange);
    return s.method == QLatin1String("Pay") ? QString() : broker;
}

namespace {

// ---------------------------------------------------------------- numbers

Decimal hundredth(const Decimal &x) { return x / Decimal(100); }

// a > num / den, den not zero, without rounding the quotient.
bool quotientBelow(const Decimal &a, const Decimal &num, const Decimal &den)
{
    const Decimal product = a * den;
    return den.sign() > 0 ? product > num : product < num;
}

// num / den rounded half away from zero to some places, den not zero. The
// quotient is first rounded at Decimal's last place: where that lands it on
// the half-way point, the exact quotient may lie just short of it, and the
// product of the half-way point and den says which.
Decimal roundQuotient(const Decimal &num, const Decimal &den, int places)
{
    const Decimal q = num / den;
    const Decimal rounded = q.roundHalfAway(places);
    const Decimal toward = q.truncate(places);
    if (rounded != toward && (q - toward).abs() * Decimal(2) == (rounded - toward).abs() && (q * den).abs() > num.abs())
        return toward;
    return rounded;
}

// A number's exact text ("-12.5", "0") or null, as written.
struct Num {
    char b[80];
    int n = -1; // -1: null
    bool isNull() const { return n < 0; }
    QByteArrayView view() const { return QByteArrayView(b, n); }
    void set(QByteArrayView text)
    {
        if (text.size() > qsizetype(sizeof b))
            throw std::length_error("number too long");
        std::memcpy(b, text.data(), size_t(text.size()));
        n = int(text.size());
    }
};

// The value's exact text, as Decimal::toString writes it; a value of few
// places and digits (every amount and rate the run writes) without a string.
void numberText(const Decimal &x, Num &out)
{
    constexpr int kPlaces = 9;
    if (const auto units = x.scaled(kPlaces)) {
        qint64 u = *units;
        int places = kPlaces;
        while (places > 0 && u % 10 == 0) {
            u /= 10;
            --places;
        }
        out.n = FixedDecimal{u, places}.write(out.b);
        return;
    }
    out.set(QByteArrayView(x.toString().toLatin1()));
}

// A number value's text, when it comes as a QVariant: exact text, a whole
// number, or a binary double, taken as the decimal it stands for
// (Decimal::fromDouble) in plain digits; false for null.
struct Latin1Text {
    char b[64];
    int n = 0;
    QByteArrayView view() const { return QByteArrayView(b, n); }
};

bool numberLatin1(const QVariant &v, Latin1Text &out)
{
    if (v.isNull())
        return false;
    switch (v.typeId()) {
    case QMetaType::Double:
        out.n = db::doubleText(v.toDouble(), out.b);
        return true;
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::ULongLong: {
        const auto r = std::to_chars(out.b, out.b + sizeof out.b, v.toLongLong());
        out.n = int(r.ptr - out.b);
        return true;
    }
    default: {
        const QByteArray t = v.toString().toLatin1().trimmed();
        if (t.isEmpty())
            return false;
        if (t.size() > qsizetype(sizeof out.b))
            throw std::length_error("number too long");
        std::memcpy(out.b, t.constData(), size_t(t.size()));
        out.n = int(t.size());
        return true;
    }
    }
}

// A trade's numbers as read: each its text as above (db::RowReader::number),
// empty for null, or its value where the reader gave it without text (then
// the text is made only where it is needed).
enum { cPrice, cRef, cStrike, cQty, cLots, cMult, cNet, kInputs };
struct Inputs {
    std::array<QByteArrayView, kInputs> text;
    std::array<Decimal, kInputs> value;
    std::array<bool, kInputs> known{}; // value holds the number; text may be empty
    std::array<Num, kInputs> made;     // texts made from values

    void setText(int i, QByteArrayView t)
    {
        known[size_t(i)] = false;
        text[size_t(i)] = t;
    }
    void setValue(int i, const Decimal &v)
    {
        known[size_t(i)] = true;
        value[size_t(i)] = v;
        text[size_t(i)] = QByteArrayView();
    }
    // Whether the plain text of units / 10^places is the text the reader
    // would give: a binary double's text of 15 digits takes an exponent
    // below 0.0001.
    static bool plainAsRead(qint64 units, int places)
    {
        if (units == 0 || places <= 4)
            return true;
        qint64 limit = 1; // 10^(places - 4); a 64-bit count never reaches 10^19
        for (int i = 4; i < places; ++i)
            if (__builtin_mul_overflow(limit, qint64(10), &limit))
                return false;
        return (units < 0 ? -units : units) >= limit;
    }
};

// A number value as it is written back; null stays null.
void keepNumber(QByteArrayView v, Num &out)
{
    if (v.isEmpty()) {
        out.n = -1;
        return;
    }
    if (v.size() > 64)
        throw std::length_error("number too long");
    out.set(v);
}

std::optional<Decimal> readNumber(const Inputs &in, int i)
{
    if (in.known[size_t(i)])
        return in.value[size_t(i)];
    const QByteArrayView v = in.text[size_t(i)];
    if (v.isEmpty())
        return std::nullopt;
    if (const auto f = fixedOfText(v))
        return f->toDecimal();
    return exactNumber(QVariant(QString::fromLatin1(v)));
}

// ---------------------------------------------------------------- slabs

// What a key (client, trade date, instrument, symbol) is priced with.
struct KeyTerms {
    bool priced = false;
    bool strikePremium = false;
    int places = 2;          // the client's decimals (2 unless 0 to 9)
    QChar method = u'C';     // first letter of the brokerage method
    bool valueBasis = false; // the slab basis is exactly "Value"
    // FIXEDBROK, FIXMIN, FIXBROK_NEW, FIXMIN_NEW, SHARERATE: the slab's own
    // values (the slabs outlive the terms), or zero
    std::array<const std::optional<Decimal> *, 5> exact{};
};

enum { kRate, kMin, kRateNew, kMinNew, kShareRate };

// The slab values of one key: from the client's own slabs (steps 1 to 4:
// symbol and instrument, symbol and "AllTyp", no symbol and instrument, no
// symbol and "AllTyp"), then the symbol-less "COMMON" slabs (instrument, then
// "AllTyp"), column by column from the first step whose slab has it; in each
// step the slab of the latest period, then the one entered last.
class SlabTerms {
public:
    SlabTerms(db::Database &db, const QString &exchange, const QString &broker) : m_broker(broker)
    {
        for (Slab &s : SlabResolver::load(db, QStringLiteral("EXCHANGE = ? AND SLB_BROKTYPE = 'NN'"), {exchange}))
            if (s.from.isValid() && s.to.isValid())
                m_slabs[s.owner].append(std::move(s));
        auto f = db.query(QStringLiteral("SELECT PARTY_CD, BROKERAGEMETHOD, BROKUPTODECIMAL FROM {CUPARTYMST_FIXES} WHERE EXCHANGE = ?"),
                          {exchange});
        while (f.next()) {
            Settings s;
            const QString method = f.text(1);
            s.method = method.isEmpty() ? QChar(u'C') : method.at(0);
            const QString d = f.text(2);
            s.places = d.size() == 1 && d.at(0).isDigit() && d.at(0).unicode() < 128 ? d.at(0).digitValue() : 2;
            m_settings.insert(f.text(0), s);
        }
        auto p = db.query(QStringLiteral("SELECT PAR_CODE, INTERNET_INTRODATE_FO, BROK_STRIKEPREM FROM {CUPARTYMST}"));
        while (p.next())
            m_parties.insert(p.text(0), Party{p.isNull(1) ? openSlabEnd() : p.date(1), p.text(2) == QLatin1String("Y")});
        auto sm = db.query(QStringLiteral("SELECT CLIENTCD, DATEFR, DATETO FROM {SCHEMEMST} WHERE SCHEME NOT IN ('LOT', 'MMC') "
                                          "AND DATEFR IS NOT NULL AND DATETO IS NOT NULL"));
        while (sm.next())
            m_schemes[sm.text(0)].append({sm.date(1), sm.date(2)});
        m_common = m_slabs.value(kCommonOwner);
    }

    const KeyTerms &of(const QString &client, const QDate &date, const QString &instrument, const QString &symbol)
    {
        const Key key{idOf(m_clients, client), date.toJulianDay(), idOf(m_names, instrument), idOf(m_names, symbol)};
        auto it = m_index.find(key);
        if (it == m_index.end())
            it = m_index.emplace(key, &resolved(clientNumber(client.toUtf8()), date, instrument, symbol)).first;
        return *it->second;
    }

    // A client's number by its code as read: what is known of the client
    // gathered once.
    size_t clientNumber(QByteArrayView code)
    {
        bool added = false;
        const size_t n = m_clientNumbers.number(code, added);
        if (added) {
            Client c;
            c.code = QString::fromUtf8(code);
            const auto own = m_slabs.constFind(c.code);
            c.own = own == m_slabs.constEnd() ? &m_none : &*own;
            const auto settings = m_settings.constFind(c.code);
            c.settings = settings == m_settings.constEnd() ? nullptr : &*settings;
            const auto party = m_parties.constFind(c.code);
            c.party = party == m_parties.constEnd() ? nullptr : &*party;
            const auto schemes = m_schemes.constFind(c.code);
            c.schemes = schemes == m_schemes.constEnd() ? nullptr : &*schemes;
            c.broker = !m_broker.isEmpty() && c.code == m_broker;
            m_clientList.push_back(std::move(c));
        }
        return n;
    }

    // The terms of a key, kept as long as this; keys priced alike share them.
    const KeyTerms &resolved(size_t client, const QDate &date, const QString &instrument, const QString &symbol)
    {
        KeyTerms k = resolve(m_clientList[client], date, instrument, symbol);
        char id[8 + sizeof k.exact];
        id[0] = char(k.priced);
        id[1] = char(k.strikePremium);
        id[2] = char(k.valueBasis);
        id[3] = char(k.places);
        const char16_t method = k.method.unicode();
        std::memcpy(id + 4, &method, sizeof method);
        id[6] = id[7] = 0;
        std::memcpy(id + 8, k.exact.data(), sizeof k.exact);
        bool added = false;
        const size_t n = m_termNumbers.number(QByteArrayView(id, qsizetype(sizeof id)), added);
        if (added)
            m_terms.push_back(std::move(k));
        return m_terms[n];
    }

private:
    struct Settings {
        QChar method;
        int places = 2;
    };
    struct Party {
        QDate introduced;
        bool strikePremium = false;
    };
    // A client as the terms need it (the masters outlive it).
    struct Client {
        QString code;
        const QList<Slab> *own = nullptr;
        const Settings *settings = nullptr;
        const Party *party = nullptr;
        const QList<QPair<QDate, QDate>> *schemes = nullptr;
        bool broker = false;
    };
    using Found = std::array<const Slab *, 7>; // the row of steps 1 to 6
    struct Key {
        int client;
        qint64 day;
        int instrument, symbol;
        bool operator==(const Key &) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key &k) const
        {
            return std::hash<qint64>()(((qint64(k.client) * 1000003 + k.day) * 1009 + k.instrument) * 1009 + k.symbol);
        }
    };
    static int idOf(QHash<QString, int> &ids, const QString &text)
    {
        auto it = ids.constFind(text);
        if (it == ids.constEnd())
            it = ids.insert(text, int(ids.size()));
        return *it;
    }

    static bool validOn(const Slab &s, const QDate &d) { return s.from <= d && s.to >= d; }
    static bool newer(const Slab &a, const Slab &b) { return a.from != b.from ? a.from > b.from : a.id > b.id; }

    void consider(Found &found, int step, const Slab &s)
    {
        if (!found[size_t(step)] || newer(s, *found[size_t(step)]))
            found[size_t(step)] = &s;
    }

    // The slab of the first step that has a column; null when none has.
    static const Slab *column(const Found &found, int first, int last, const std::optional<Decimal> Slab::*member)
    {
        for (int step = first; step <= last; ++step)
            if (found[size_t(step)] && (found[size_t(step)]->*member))
                return found[size_t(step)];
        return nullptr;
    }
    static std::optional<QString> basis(const Found &found, int first, int last)
    {
        for (int step = first; step <= last; ++step)
            if (found[size_t(step)] && !found[size_t(step)]->basis.isEmpty())
                return found[size_t(step)]->basis;
        return std::nullopt;
    }

    KeyTerms resolve(const Client &client, const QDate &date, const QString &instrument, const QString &symbol)
    {
        Found found{};
        for (const Slab &s : *client.own) {
            if (!validOn(s, date) || !(s.symbol.isEmpty() || s.symbol == symbol)
                || !(s.instrument == instrument || s.instrument == kAllTypes))
                continue;
            const bool sameInstrument = s.instrument == instrument;
            consider(found, !s.symbol.isEmpty() ? (sameInstrument ? 1 : 2) : (sameInstrument ? 3 : 4), s);
        }
        for (const Slab &s : m_common) {
            if (!validOn(s, date) || !s.symbol.isEmpty() || !(s.instrument == instrument || s.instrument == kAllTypes))
                continue;
            consider(found, s.instrument == instrument ? 5 : 6, s);
        }
        KeyTerms k;
        if (client.settings) {
            k.method = client.settings->method;
            k.places = client.settings->places;
        }
        if (client.party)
            k.strikePremium = client.party->strikePremium;
        // A client with its settings but no slab at all is priced too: every
        // slab value is 0 on the "Value" basis, so its trades end computed at
        // rate 0 (net price the price), not left reset.
        k.priced = client.settings && client.party && !client.broker && !onScheme(client, date);
        const std::optional<Decimal> Slab::*members[] = {&Slab::fixedBrok, &Slab::fixMin, &Slab::fixBrokNew, &Slab::fixMinNew,
                                                         &Slab::shareRate};
        for (size_t i = 0; i < k.exact.size(); ++i) {
            const Slab *from = column(found, 1, 4, members[i]);
            if (!from)
                from = column(found, 5, 6, members[i]);
            if (from) {
                k.exact[i] = &(from->*members[i]);
            } else {
                static const std::optional<Decimal> zero = Decimal();
                k.exact[i] = &zero;
            }
        }
        auto b = basis(found, 1, 4);
        if (!b)
            b = basis(found, 5, 6);
        k.valueBasis = !b || *b == kValueBasis;
        return k;
    }

    static bool onScheme(const Client &client, const QDate &date)
    {
        if (!(client.party->introduced <= date) || !client.schemes)
            return false;
        for (const auto &period : *client.schemes)
            if (period.first <= date && period.second >= date)
                return true;
        return false;
    }

    QString m_broker;
    QHash<QString, QList<Slab>> m_slabs;
    QList<Slab> m_common, m_none;
    QHash<QString, Settings> m_settings;
    QHash<QString, Party> m_parties;
    QHash<QString, QList<QPair<QDate, QDate>>> m_schemes;
    QHash<QString, int> m_clients, m_names;
    std::unordered_map<Key, const KeyTerms *, KeyHash> m_index;
    TextNumbers m_termNumbers;
    std::deque<KeyTerms> m_terms;
    TextNumbers m_clientNumbers;
    std::vector<Client> m_clientList;
};

// ---------------------------------------------------------------- trades


// The columns the run writes, in this order.
const QStringList kWritten{QStringLiteral("BROKFLAG"), QStringLiteral("BROKRECAL"), QStringLiteral("BROKROUND"),
                           QStringLiteral("TRN_BROK"), QStringLiteral("NETPRICE"), QStringLiteral("UNIT")};

// The values written on one trade: BROKRECAL "Y" or empty; BROKROUND,
// TRN_BROK, NETPRICE and UNIT.
struct Written {
    bool recalculated = false;
    std::array<Num, 4> nums;
};
enum { wBrokRound, wTrnBrok, wNetPrice, wUnit };

// One trade priced by its key: priced 0 -> computed with zero brokerage; a key
// of a client with its settings (with or without a slab) -> priced; otherwise reset.
void priceTrade(const KeyTerms &k, const Inputs &in, Written &w)
{
    const std::optional<Decimal> price = readNumber(in, cPrice), qty = readNumber(in, cQty), lots = readNumber(in, cLots);
    w = Written();
    keepNumber(in.text[cLots], w.nums[wUnit]);
    const bool zeroPrice = price && price->isZero();
    const bool ok = k.priced && (k.valueBasis || (qty && qty->isZero()) || lots);
    w.recalculated = zeroPrice || ok;
    if (zeroPrice || !ok) {
        w.nums[wBrokRound].set(QByteArrayView("0"));
        w.nums[wTrnBrok].set(QByteArrayView("0"));
        keepNumber(in.text[cNet], w.nums[wNetPrice]);
        return;
    }
    auto term = [&](int i) { return *k.exact[size_t(i)]; };
    const std::optional<Decimal> ref = readNumber(in, cRef), strike = readNumber(in, cStrike), mult = readNumber(in, cMult);
    const std::optional<Decimal> share = term(kShareRate);
    const bool upper = price && share && *price > *share;
    const std::optional<Decimal> rate = term(upper ? kRate : kRateNew), minimum = term(upper ? kMin : kMinNew);
    std::optional<Decimal> v;
    if (price && rate) {
        Decimal base = (*price * (ref ? *ref : Decimal(1))).roundHalfAway(4);
        if (k.strikePremium && strike)
            base = base + *strike;
        v = hundredth(base * *rate);
    }
    const Decimal multiplier = mult && !mult->isZero() ? *mult : Decimal(1);
    std::optional<Decimal> rounded;
    if (v)
        rounded = v->roundHalfAway(k.places);
    std::optional<Decimal> e;
    if (k.valueBasis) {
        e = v && minimum && *v > *minimum ? rounded : minimum;
    } else if (qty && qty->isZero()) {
        e = rounded;
    } else if (minimum && lots && qty) {
        // Off the "Value" basis the minimum is per lot, spread over the lot's units.
        const Decimal perLot = *minimum * *lots;
        e = v && quotientBelow(*v * multiplier, perLot, *qty) ? rounded : roundQuotient(perLot, *qty * multiplier, kRatePlaces);
    }
    if (e)
        numberText(*e, w.nums[wBrokRound]);
    if (k.method == u'I') {
        w.nums[wTrnBrok].set(QByteArrayView("0"));
    } else if (qty && e) {
        const Decimal amount = (*qty * *e * multiplier).abs().roundHalfAway(2);
        numberText(k.method == u'P' ? -amount : amount, w.nums[wTrnBrok]);
    }
    if (price && k.method == u'I') {
        numberText(price->roundHalfAway(4), w.nums[wNetPrice]);
    } else if (price && e) {
        const bool add = qty && ((qty->sign() >= 0) == (k.method != u'P'));
        numberText((add ? *price + *e : *price - *e).roundHalfAway(4), w.nums[wNetPrice]);
    }
}

// The numbers of a trade that its price depends on.
QString inputsSql()
{
    const QString lots = QStringLiteral("COALESCE(t.UNIT, (SELECT %1 FROM {CUCONTRACTS} c WHERE c.CONTNAME = t.SECURITYNAME "
                                        "AND c.EXCHANGE = t.EXCHANGE))")
                             .arg(roundSql(QStringLiteral("t.TRN_QTY / COALESCE(NULLIF(c.MKTLOT, 0), 1000)"), 4));
    return QStringList{QStringLiteral("t.TRADEPRICE"), QStringLiteral("t.REF_PRICE"), QStringLiteral("t.STRIKEPRICE"),
                       QStringLiteral("t.TRN_QTY"), lots, QStringLiteral("t.MULTIPLIER"), QStringLiteral("t.NETPRICE")}
        .join(QStringLiteral(", "));
}

// The priced trades, packed in blocks that are filled and never moved: per
// trade its key, whether it was recalculated and its numbers' texts.
class PricedRows {
public:
    void add(qint64 key, const Written &w)
    {
        if (m_blocks.empty() || m_blocks.back().size() + kMaxRow > kBlock) {
            m_blocks.emplace_back();
            m_blocks.back().reserve(kBlock);
        }
        std::vector<char> &b = m_blocks.back();
        if (key < m_last)
            m_inOrder = false;
        m_last = key;
        m_rows.push_back({key, quint32(m_blocks.size() - 1), quint32(b.size())});
        char row[kMaxRow];
        size_t n = 0;
        row[n++] = w.recalculated ? 1 : 0;
        for (const Num &x : w.nums) {
            row[n++] = char(x.n < 0 ? 0xff : x.n);
            if (x.n > 0) {
                std::memcpy(row + n, x.b, size_t(x.n));
                n += size_t(x.n);
            }
        }
        b.insert(b.end(), row, row + n);
    }
    void sortByKey()
    {
        if (!m_inOrder)
            std::sort(m_rows.begin(), m_rows.end(), [](const Row &a, const Row &b) { return a.key < b.key; });
        m_inOrder = true;
    }
    // Writes every trade, in the order of their keys.
    void write(db::KeyedUpdate &up) const
    {
        for (const Row &r : m_rows) {
            up.beginRow(r.key);
            const char *p = m_blocks[r.block].data() + r.at;
            up.text(QStringLiteral("NN"));
            if (*p++)
                up.text(QStringLiteral("Y"));
            else
                up.null();
            for (int i = 0; i < 4; ++i) {
                const auto n = static_cast<unsigned char>(*p++);
                if (n == 0xff) {
                    up.null();
                } else {
                    up.number(QByteArrayView(p, n));
                    p += n;
                }
            }
        }
    }

private:
    static constexpr size_t kBlock = size_t(1) << 22;
    static constexpr size_t kMaxRow = 1 + 4 * (1 + sizeof(Num::b));
    struct Row {
        qint64 key;
        quint32 block, at;
    };
    std::deque<Row> m_rows;
    std::deque<std::vector<char>> m_blocks;
    qint64 m_last = std::numeric_limits<qint64>::min();
    bool m_inOrder = true;
};

} // namespace

bool readThroughTable(db::Database &db, const RecalcScope &scope)
{
    if (!scope.client.isEmpty())
        return false;
    auto q = db.query(QStringLiteral("SELECT (SELECT MIN(TRADE_DATE) FROM {CUTRNMAST}), (SELECT MAX(TRADE_DATE) FROM {CUTRNMAST})"));
    if (!q.next())
        return false;
    const QDate first = q.date(0), last = q.date(1);
    if (!first.isValid() || !last.isValid())
        return false;
    const qint64 covered = qMax(first, scope.from).daysTo(qMin(last, scope.to)) + 1;
    return covered * 3 >= first.daysTo(last) + 1;
}

namespace {

// What the reading found besides the priced trades: trades without a client,
// instrument or symbol, and trades without a serial.
struct LeftOver {
    bool unkeyed = false, unnumbered = false;
};

// The pricing inputs of the row in `in`, each as a value, and the lots and
// the net price also as the text they are written back as.
void readInputs(db::RowReader &q, Inputs &in)
{
    for (int i = 0; i < kInputs; ++i) {
        qint64 units = 0;
        int places = 0;
        if (!q.fixedPoint(5 + i, units, places)) {
            in.setText(i, q.number(5 + i));
            continue;
        }
        in.setValue(i, FixedDecimal{units, places}.toDecimal());
        if (i == cLots || i == cNet) {
            // written back as read
            if (Inputs::plainAsRead(units, places)) {
                Num &made = in.made[size_t(i)];
                made.n = FixedDecimal{units, places}.write(made.b);
                in.text[size_t(i)] = in.made[size_t(i)].view();
            } else {
                in.text[size_t(i)] = q.number(5 + i);
            }
        }
    }
}

// Reads every trade of the scope once, whole before any is written, and
// prices each keyed, numbered trade into `priced`; the slab terms of each
// (client, day, instrument, symbol) are resolved once, by its texts as read.
// Writes nothing.
LeftOver priceScopeTrades(db::Database &db, const RecalcScope &scope, const QHash<QString, QVariant> &values, SlabTerms &terms,
                          PricedRows &priced)
{
    RecalcScope reading = scope;
    reading.throughTable = readThroughTable(db, scope);
    QVariantList binds;
    const QString sql = bindNamed(db,
                                  QStringLiteral("SELECT t.CLIENTCODE, t.TRADE_DATE, t.INSTRUMENT_TYPE, t.SYMBOL, t.TRN_SLNO, %1, %2 "
                                                 "FROM {CUTRNMAST} t WHERE ")
                                          .arg(inputsSql(), db::KeyedUpdate::rowKeySql(db, QStringLiteral("t"), QStringLiteral("TRN_SLNO")))
                                      + reading.whereSql(QStringLiteral("t")),
                                  values, binds);
    db::RowReader q(db, sql, binds);
    LeftOver left;
    Inputs in;
    Written w;
    TextNumbers pairs, days;
    KeyNumbers<3> seen;
    std::vector<const KeyTerms *> termsOf;
    std::vector<QPair<QString, QString>> names; // instrument and symbol by pair
    std::string key;
    auto addPart = [&key](QByteArrayView part) {
        const quint32 n = quint32(part.size());
        key.append(reinterpret_cast<const char *>(&n), sizeof n);
        key.append(part.data(), size_t(part.size()));
    };
    while (q.next()) {
        if (q.isNull(0) || q.isNull(2) || q.isNull(3)) {
            left.unkeyed = true;
            continue;
        }
        if (q.isNull(4)) {
            left.unnumbered = true;
            continue;
        }
        readInputs(q, in);
        key.clear();
        addPart(q.text(2));
        addPart(q.text(3));
        bool added = false;
        const size_t pair = pairs.number(key, added);
        if (added)
            names.push_back({q.string(2), q.string(3)});
        const size_t client = terms.clientNumber(q.text(0));
        const size_t day = days.number(q.text(1), added);
        const size_t number = seen.number({quint32(client), quint32(day), quint32(pair)}, added);
        if (added)
            termsOf.push_back(&terms.resolved(client, q.date(1), names[pair].first, names[pair].second));
        priceTrade(*termsOf[number], in, w);
        priced.add(q.integer(5 + kInputs), w);
    }
    return left;
}

// Writes every priced trade once, in the order of their keys, and lets the
// rows go; returns the trades written.
qint64 writePricedRows(db::Database &db, PricedRows &priced)
{
    priced.sortByKey();
    // On PostgreSQL one UPDATE joins every priced row to its trade by a hash
    // of the rows: given room, it is built in memory rather than in batches
    // on disk.
    db::RoomyRead room(db, 64);
    db::KeyedUpdate up(db, QStringLiteral("CUTRNMAST"), QStringLiteral("TRN_SLNO"), kWritten, QStringLiteral("BROKRECALPRICING"),
                       db::KeyedUpdate::Key::RowId);
    priced.write(up);
    priced = PricedRows();
    return up.finish();
}

// The columns a trade without a serial is found again by: the values it was
// priced on.
QStringList unnumberedMatch()
{
    return {QStringLiteral("t.CLIENTCODE"), QStringLiteral("t.TRADE_DATE"), QStringLiteral("t.INSTRUMENT_TYPE"),
            QStringLiteral("t.SYMBOL"), exactSql(QStringLiteral("t.TRADEPRICE")), exactSql(QStringLiteral("t.REF_PRICE")),
            exactSql(QStringLiteral("t.STRIKEPRICE")), exactSql(QStringLiteral("t.TRN_QTY")),
            exactSql(QStringLiteral("t.UNIT")), exactSql(QStringLiteral("t.MULTIPLIER")),
            exactSql(QStringLiteral("t.NETPRICE")), QStringLiteral("t.SECURITYNAME")};
}

// A set of trades without a serial that share the values they are priced
// on, and what is written on them.
struct UnnumberedGroup {
    QVariantList match;
    Written w;
};

// Prices each distinct set of values of the scope's keyed trades without a
// serial once; writes nothing.
std::vector<UnnumberedGroup> priceUnnumbered(db::Database &db, const QString &where, const QStringList &matched,
                                             const QHash<QString, QVariant> &values, SlabTerms &terms)
{
    std::vector<UnnumberedGroup> groups;
    QVariantList binds;
    const QString sql = bindNamed(db, QStringLiteral("SELECT DISTINCT %1, %2 FROM {CUTRNMAST} t WHERE ")
                                          .arg(matched.join(QStringLiteral(", ")), inputsSql())
                                      + where,
                                  values, binds);
    auto q = db.query(sql, binds);
    Inputs in;
    std::array<Latin1Text, kInputs> texts;
    while (q.next()) {
        UnnumberedGroup g;
        for (int i = 0; i < matched.size(); ++i)
            g.match << q.value(i);
        for (int i = 0; i < kInputs; ++i)
            in.setText(i, numberLatin1(q.value(int(matched.size()) + i), texts[size_t(i)]) ? texts[size_t(i)].view() : QByteArrayView());
        priceTrade(terms.of(q.text(0), q.date(1), q.text(2), q.text(3)), in, g.w);
        groups.push_back(std::move(g));
    }
    return groups;
}

// Writes the keyed trades of the scope without a serial, each set found
// again by the values it was priced on; returns the trades written.
qint64 writeUnnumbered(db::Database &db, const RecalcScope &scope, const QHash<QString, QVariant> &values, SlabTerms &terms)
{
    const QStringList matched = unnumberedMatch();
    const QString where = scope.whereSql(QStringLiteral("t"))
        + QStringLiteral(" AND t.TRN_SLNO IS NULL AND t.CLIENTCODE IS NOT NULL AND t.INSTRUMENT_TYPE IS NOT NULL "
                         "AND t.SYMBOL IS NOT NULL");
    const std::vector<UnnumberedGroup> groups = priceUnnumbered(db, where, matched, values, terms);
    QStringList set;
    for (const QString &c : kWritten)
        set << c + QStringLiteral(" = ?");
    QString match;
    for (const QString &c : matched)
        match += QStringLiteral(" AND ") + sameValueSql(c);
    QVariantList scopeBinds;
    const QString boundWhere = bindNamed(db, where, values, scopeBinds);
    qint64 written = 0;
    for (const UnnumberedGroup &g : groups) {
        QVariantList b{QStringLiteral("NN"), g.w.recalculated ? QStringLiteral("Y") : QString()};
        for (const Num &n : g.w.nums)
            b << (n.isNull() ? QVariant() : QVariant(QString::fromLatin1(n.view())));
        b += scopeBinds;
        for (const QVariant &v : g.match)
            bindSameValue(b, v);
        written += db.exec(QStringLiteral("UPDATE {CUTRNMAST} AS t SET ") + set.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ")
                               + boundWhere + match,
                           b);
    }
    return written;
}

// Trades without a client, instrument or symbol have no key: reset, or
// computed with nothing when priced 0. Returns the trades written.
qint64 resetUnkeyed(db::Database &db, const RecalcScope &scope, const QHash<QString, QVariant> &values)
{
    QVariantList binds;
    const QString bound = bindNamed(db,
                                    QStringLiteral("UPDATE {CUTRNMAST} AS t SET BROKFLAG = 'NN', "
                                                   "BROKRECAL = CASE WHEN t.TRADEPRICE = 0 THEN 'Y' ELSE NULL END, TRN_BROK = 0, BROKROUND = 0 WHERE ")
                                        + scope.whereSql(QStringLiteral("t"))
                                        + QStringLiteral(" AND (t.CLIENTCODE IS NULL OR t.INSTRUMENT_TYPE IS NULL OR t.SYMBOL IS NULL)"),
                                    values, binds);
    return db.exec(bound, binds);
}

} // namespace

qint64 Curr_Brok(db::Database &db, const RecalcScope &scope)
{
    const QString broker = excludedBrokerAccount(db, scope.exchange);
    const QHash<QString, QVariant> values = scope.values();
    SlabTerms terms(db, scope.exchange, broker);

    // Every trade of the scope read once (whole before any is written), priced
    // in the program and written once by its serial.
    PricedRows priced;
    const LeftOver left = priceScopeTrades(db, scope, values, terms, priced);
    qint64 written = writePricedRows(db, priced);
    if (left.unnumbered)
        written += writeUnnumbered(db, scope, values, terms);
    if (left.unkeyed)
        written += resetUnkeyed(db, scope, values);
    return written;
}

} // namespace kovra::brokerage
