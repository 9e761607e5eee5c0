// The keys of a day's trade groups as bytes, and the groups made from them.
// The same keys give the same bytes; the groups come out client by client in
// the order the engine's GROUP BY gives (numbers by value, texts by their
// bytes, nulls first or last as the engine puts them), each sum and key as
// the engine reads it back, or not at all (GiveUp).
#include "charges/TradeGroupPass.h"

#include <QByteArray>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace kovra::charges::tradegroup_detail {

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

namespace {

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

} // namespace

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

} // namespace kovra::charges::tradegroup_detail
