#include "exports/NetOpenPosition.h"

#include "core/Refusal.h"
#include "db/RowReader.h"

#include <QHash>

#include <algorithm>
#include <deque>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace kovra::exports {

namespace netpos_detail {

// One grouped pass over the trades; the client tests and the lot and price
// of each position are joined to the grouped rows as whole sets (the
// contracts and the day's prices read once), so neither the trade table nor
// the small tables are read once per position.
QString positionSql(const PositionSelection &s, QVariantList &binds)
{
    // The day range holds nearly every trade a company keeps, so the trades
    // are read through in table order: the date test is written so that no
    // engine walks the day index for it, row by row in date order.
    QString where = QStringLiteral("COALESCE(TRADE_DATE, TRADE_DATE) <= ? AND EXPIRYDATE >= ? "
                                   "AND (TRADESTATUS IS NULL OR TRADESTATUS NOT IN ('BF', 'CF')) AND CLIENTCODE IS NOT NULL");
    QVariantList whereBinds{s.asOn, s.asOn};
    if (!s.exchange.isEmpty()) {
        where += QStringLiteral(" AND EXCHANGE = ?");
        whereBinds << s.exchange;
    }
    if (!s.client.isEmpty()) {
        where += QStringLiteral(" AND CLIENTCODE = ?");
        whereBinds << s.client;
    }
    // Only the columns the sums asked for need: each column read is carried
    // through the grouping, and each key grouped by costs the grouping.
    QString columns = QStringLiteral("CLIENTCODE, EXCHANGE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, OPTIONTYPE, STRIKEPRICE, "
                                     "SECURITYNAME, ") + (s.byOrgClient ? QStringLiteral("ORGCLIENTID, ") : QString())
                      + QStringLiteral("TRN_QTY");
    if (s.withTradeValue || s.withValues)
        columns += QStringLiteral(", TRADEPRICE");
    if (s.withValues)
        columns += QStringLiteral(", MULTIPLIER");
    // The custodian's trades add to the firm's (they are other trades of the same clients).
    QString trades = QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM {CUTRNMAST} WHERE ") + where;
    if (s.includeCustodian)
        trades += QStringLiteral(" UNION ALL SELECT ") + columns + QStringLiteral(" FROM {CUCTRNMAST} WHERE ") + where;
    // With one exchange chosen every trade read holds exactly its code (the
    // test compares the texts as they stand), so the code is not a key of
    // the grouping: it is the chosen text, put to the grouped rows once.
    const bool oneExchange = !s.exchange.isEmpty();
    const QString group = QStringLiteral("T.CLIENTCODE, ") + (oneExchange ? QString() : QStringLiteral("T.EXCHANGE, "))
                          + QStringLiteral("T.INSTRUMENT_TYPE, T.SYMBOL, T.EXPIRYDATE, T.OPTIONTYPE, T.STRIKEPRICE, T.SECURITYNAME")
                          + (s.byOrgClient ? QStringLiteral(", T.ORGCLIENTID") : QString());
    // The grouped rows' exchange, at each place it stands in the text (the
    // binds follow the text's order).
    const auto exchange = [&]() {
        if (!oneExchange)
            return QStringLiteral("G.EXCHANGE");
        binds << s.exchange;
        return QStringLiteral("?");
    };
    QString sql = QStringLiteral("SELECT G.CLIENTCODE, ");
    sql += exchange();
    sql += QStringLiteral(", G.INSTRUMENT_TYPE, G.SYMBOL, G.EXPIRYDATE, G.OPTIONTYPE, G.STRIKEPRICE, G.SECURITYNAME, G.NETQTY, "
                          "C.MKTLOT, P.CLOSPRICE")
           + (s.withTradeValue ? QStringLiteral(", G.TRADEVALUE") : QString())
           + (s.byOrgClient ? QStringLiteral(", G.ORGCLIENTID") : QString())
           + (s.withValues ? QStringLiteral(", G.MULTQTY, G.MULTVALUE") : QString());
    sql += QStringLiteral(" FROM (SELECT ") + group + QStringLiteral(", SUM(T.TRN_QTY) AS NETQTY")
           + (s.withTradeValue ? QStringLiteral(", SUM(T.TRN_QTY * T.TRADEPRICE) AS TRADEVALUE") : QString())
           + (s.withValues ? QStringLiteral(", SUM(T.TRN_QTY * T.MULTIPLIER) AS MULTQTY, SUM(T.TRN_QTY * T.TRADEPRICE * T.MULTIPLIER) AS MULTVALUE")
                           : QString())
           + QStringLiteral(" FROM (") + trades + QStringLiteral(") T GROUP BY ") + group
           + QStringLiteral(" HAVING SUM(T.TRN_QTY) <> 0) G ");
    binds << whereBinds;
    if (s.includeCustodian)
        binds << whereBinds;
    sql += QStringLiteral("LEFT JOIN (SELECT EXCHANGE, CONTNAME, MAX(MKTLOT) AS MKTLOT FROM {CUCONTRACTS} GROUP BY EXCHANGE, CONTNAME) C "
                          "ON C.EXCHANGE = ");
    sql += exchange();
    sql += QStringLiteral(" AND C.CONTNAME = G.SECURITYNAME "
                          "LEFT JOIN (SELECT EXCHANGE, CONTNAME, COALESCE(OPTIONTYPE, '') AS OPTIONKEY, COALESCE(STRIKEPRICE, 0) AS STRIKEKEY, "
                          "MAX(CLOSPRICE) AS CLOSPRICE FROM {CUDAILYPRICE} WHERE WDATE = ? "
                          "GROUP BY EXCHANGE, CONTNAME, COALESCE(OPTIONTYPE, ''), COALESCE(STRIKEPRICE, 0)) P "
                          "ON P.EXCHANGE = ");
    binds << (s.rateDate.isValid() ? s.rateDate : s.asOn);
    sql += exchange();
    sql += QStringLiteral(" AND P.CONTNAME = G.SECURITYNAME AND P.OPTIONKEY = COALESCE(G.OPTIONTYPE, '') "
                          "AND P.STRIKEKEY = COALESCE(G.STRIKEPRICE, 0) "
                          "WHERE EXISTS (SELECT 1 FROM {CUPARTYMST_FIXES} F JOIN {CUPARTYMST} M ON M.PAR_CODE = F.PARTY_CD"
                          " WHERE F.PARTY_CD = G.CLIENTCODE AND F.EXCHANGE = ");
    sql += exchange();
    sql += s.scope.condition(QStringLiteral("M"), binds);
    sql += QStringLiteral(") AND NOT EXISTS (SELECT 1 FROM {CUPARA} A WHERE A.EXCHANGE = ");
    sql += exchange();
    sql += QStringLiteral(" AND A.COMCMID = G.CLIENTCODE)");
    return sql;
}

// A number of the result, as the engine holds it; nothing for null.
std::optional<Decimal> numberOf(const db::RowReader &q, int i) { return q.decimal(i); }

// The numbers a column has held so far, by the text the engine gave them:
// a contract's strike, lot and closing price repeat on nearly every row. A
// number the engine hands out without its text is read as it comes, and so
// is every number of a column of more than a few distinct values.
class SharedNumbers {
public:
    std::optional<Decimal> of(const db::RowReader &q, int i)
    {
        qint64 units = 0;
        int places = 0;
        if (!m_open || q.isNull(i) || q.fixedPoint(i, units, places))
            return numberOf(q, i);
        const QByteArrayView text = q.number(i);
        for (const auto &[bytes, value] : m_seen)
            if (QByteArrayView(bytes) == text)
                return value;
        const std::optional<Decimal> value = numberOf(q, i);
        if (m_seen.size() < kMost)
            m_seen.emplace_back(text.toByteArray(), *value);
        else
            m_open = false;
        return value;
    }

private:
    static constexpr size_t kMost = 32;
    std::vector<std::pair<QByteArray, Decimal>> m_seen;
    bool m_open = true;
};

// The texts a column has held so far, handed out shared; a column of more
// than a few distinct values is read as it comes.
class SharedTexts {
public:
    QString of(QByteArrayView utf8)
    {
        if (m_open) {
            for (const auto &[bytes, text] : m_seen)
                if (QByteArrayView(bytes) == utf8)
                    return text;
            if (m_seen.size() < kMost) {
                m_seen.emplace_back(utf8.toByteArray(), QString::fromUtf8(utf8));
                return m_seen.back().second;
            }
            m_open = false;
        }
        return QString::fromUtf8(utf8);
    }

private:
    static constexpr size_t kMost = 32;
    std::vector<std::pair<QByteArray, QString>> m_seen;
    bool m_open = true;
};

// The contract of a position: the parts it is grouped and ordered by besides
// the client and the trade-file client id.
struct ContractKey {
    QString exchange, securityName, optionType, instrumentType, symbol;
    QDate expiry;
    Decimal strike;

    static ContractKey of(const NetPosition &p)
    {
        return {p.exchange, p.securityName, p.optionType, p.instrumentType, p.symbol, p.expiry, p.strike};
    }
    friend bool operator==(const ContractKey &, const ContractKey &) = default;
};

size_t qHash(const ContractKey &k, size_t seed = 0)
{
    // The contract name nearly always tells the contracts apart: the other
    // texts are compared, not hashed.
    return qHashMulti(seed, k.securityName, k.expiry, qint64(k.strike.units()), qint64(k.strike.units() >> 64));
}

// A contract's parts in their order (exchange, contract name, expiry as
// yyyymmdd, option type, strike as text, instrument type, symbol), each as
// big-endian UTF-16 ended by two zero bytes.
std::string contractOrderKey(const NetPosition &p)
{
    const QString expiry = [&p] {
        if (!p.expiry.isValid())
            return QString();
        int y = 0, m = 0, d = 0;
        p.expiry.getDate(&y, &m, &d);
        return QString::number(y * 10000 + m * 100 + d);
    }();
    const QString strike = p.strike.toString();
    const QString *const parts[] = {&p.exchange, &p.securityName, &expiry, &p.optionType, &strike, &p.instrumentType, &p.symbol};
    size_t length = 0;
    for (const QString *part : parts)
        length += 2 * size_t(part->size() + 1);
    std::string key(length, '\0');
    char *at = key.data();
    for (const QString *part : parts) {
        for (const QChar c : *part) {
            *at++ = char(c.unicode() >> 8);
            *at++ = char(c.unicode() & 0xFF);
        }
        at += 2; // the end of the part: two zero bytes
    }
    return key;
}

// For each position, the rank of one of its texts among the distinct texts
// of that field, in character order (equal texts share a rank).
std::vector<quint32> textRanks(const std::deque<NetPosition> &positions, QString NetPosition::*field)
{
    QHash<QString, quint32> index;
    std::vector<QString> distinct;
    std::vector<quint32> rankOf(positions.size());
    for (size_t i = 0; i < positions.size(); ++i) {
        const QString &text = positions[i].*field;
        auto at = index.constFind(text);
        if (at == index.cend()) {
            at = index.insert(text, quint32(distinct.size()));
            distinct.push_back(text);
        }
        rankOf[i] = at.value();
    }
    std::vector<quint32> byText(distinct.size());
    for (size_t d = 0; d < byText.size(); ++d)
        byText[d] = quint32(d);
    std::sort(byText.begin(), byText.end(), [&distinct](quint32 a, quint32 b) { return distinct[a] < distinct[b]; });
    std::vector<quint32> rank(distinct.size());
    for (size_t k = 0; k < byText.size(); ++k)
        rank[byText[k]] = quint32(k);
    for (quint32 &r : rankOf)
        r = rank[r];
    return rankOf;
}

} // namespace netpos_detail
using namespace netpos_detail;

QList<NetPosition> netOpenPositions(db::Database &db, const PositionSelection &selection)
{
    if (!selection.asOn.isValid())
        throw Refusal(QStringLiteral("Invalid Date"));
    QVariantList binds;
    const QString sql = positionSql(selection, binds);
    // A deque: the positions are never moved while the rows come in.
    std::deque<NetPosition> out;
    // The grouping of the whole day's trades stays in memory on a server
    // that would spill it to disk.
    db::RoomyRead room(db, 64);
    // The day's trades are nearly the whole table: read by the server's workers together.
    db::SharedScan shared(db);
    // Read value by value, without a QVariant each: a day's positions run to
    // tens of thousands of rows.
    db::RowReader q(db, sql, binds);
    // The exchange, contract and option columns repeat on nearly every row:
    // their texts are shared rather than made again row by row.
    SharedTexts exchanges, types, symbols, options, names, orgClients;
    SharedNumbers strikes, quantities, lots, closes;
    while (q.next()) {
        NetPosition &p = out.emplace_back();
        p.client = q.string(0);
        p.exchange = exchanges.of(q.text(1));
        p.instrumentType = types.of(q.text(2));
        p.symbol = symbols.of(q.text(3));
        p.expiry = q.date(4);
        p.optionType = options.of(q.text(5));
        p.strike = strikes.of(q, 6).value_or(Decimal());
        p.securityName = names.of(q.text(7));
        p.quantity = quantities.of(q, 8).value_or(Decimal());
        if (const std::optional<Decimal> lot = lots.of(q, 9)) {
            p.marketLot = *lot;
            p.hasLot = !p.marketLot.isZero();
            if (!p.hasLot)
                p.marketLot = Decimal();
        }
        if (const std::optional<Decimal> close = closes.of(q, 10)) {
            p.hasClose = true;
            p.closePrice = *close;
        }
        int next = 11;
        if (selection.withTradeValue)
            p.tradeValue = numberOf(q, next++).value_or(Decimal());
        if (selection.byOrgClient)
            p.orgClientId = orgClients.of(q.text(next++));
        if (selection.withValues) {
            p.multipliedQuantity = numberOf(q, next++).value_or(Decimal());
            p.multipliedValue = numberOf(q, next++).value_or(Decimal());
        }
    }
    // Ordered here, the same on both engines (their text orders differ), by
    // client, exchange, contract name, expiry, option type, strike (as text),
    // instrument type, symbol and trade-file client id, each text compared
    // character by character. A day's positions are many clients in a few
    // contracts: the contracts are ordered once among themselves and each
    // position then compares its client, its contract's rank and its
    // trade-file client id.
    std::vector<int> rankOf(out.size());
    {
        QHash<ContractKey, int> index;
        std::vector<size_t> first; // a position of each distinct contract
        for (size_t i = 0; i < out.size(); ++i) {
            ContractKey key = ContractKey::of(out[i]);
            auto at = index.constFind(key);
            if (at == index.cend()) {
                at = index.insert(std::move(key), int(first.size()));
                first.push_back(i);
            }
            rankOf[i] = at.value();
        }
        // The contracts' keys, as big-endian UTF-16 bytes: compared byte by
        // byte they order exactly as the texts' characters compare. Each part
        // is ended by a character below any a code holds, so that one
        // comparison of the joined keys orders as the parts compared one by one.
        std::vector<std::pair<std::string, int>> keyed;
        keyed.reserve(first.size());
        for (size_t c = 0; c < first.size(); ++c)
            keyed.emplace_back(contractOrderKey(out[first[c]]), int(c));
        std::sort(keyed.begin(), keyed.end());
        std::vector<int> rank(first.size());
        for (size_t k = 0; k < keyed.size(); ++k)
            rank[size_t(keyed[k].second)] = k > 0 && keyed[k].first == keyed[k - 1].first ? rank[size_t(keyed[k - 1].second)] : int(k);
        for (int &r : rankOf)
            r = rank[size_t(r)];
    }
    // The clients and trade-file client ids are ranked the same way, each
    // distinct text once, so that the positions are sorted on whole numbers.
    const std::vector<quint32> clientRank = textRanks(out, &NetPosition::client);
    const std::vector<quint32> orgRank = selection.byOrgClient ? textRanks(out, &NetPosition::orgClientId) : std::vector<quint32>(out.size());
    struct Sortable {
        quint64 clientAndContract;
        quint32 org, index;
        bool operator<(const Sortable &o) const
        {
            return std::tie(clientAndContract, org, index) < std::tie(o.clientAndContract, o.org, o.index);
        }
    };
    std::vector<Sortable> order(out.size());
    for (size_t i = 0; i < out.size(); ++i)
        order[i] = {quint64(clientRank[i]) << 32 | quint32(rankOf[i]), orgRank[i], quint32(i)};
    std::sort(order.begin(), order.end());
    QList<NetPosition> sorted;
    sorted.reserve(qsizetype(out.size()));
    for (const Sortable &o : order)
        sorted.push_back(std::move(out[o.index]));
    return sorted;
}

QStringList clientsWithOpenPositions(db::Database &db, const PositionSelection &selection)
{
    QStringList out;
    for (const NetPosition &p : netOpenPositions(db, selection))
        if (out.isEmpty() || out.last() != p.client)
            out << p.client;
    return out;
}

} // namespace kovra::exports
