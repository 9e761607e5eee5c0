#include "exports/NetOpenPosition.h"

#include "core/Refusal.h"

#include <algorithm>
#include <deque>
#include <utility>
#include <vector>

namespace kovra::exports {

bool ClientScope::limits() const
{
    const QString f = flag.trimmed().toUpper();
    return f == QLatin1String("BRANCH") || f == QLatin1String("SUBBRANCH");
}

QString ClientScope::condition(const QString &clientAlias, QVariantList &binds) const
{
    const QString f = flag.trimmed().toUpper();
    if (f == QLatin1String("BRANCH")) {
        binds << branch;
        return QStringLiteral(" AND %1.BRANCHIND = ?").arg(clientAlias);
    }
    if (f == QLatin1String("SUBBRANCH")) {
        binds << subBranch;
        return QStringLiteral(" AND %1.GROUPCLIENT = ?").arg(clientAlias);
    }
    return QString();
}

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
    const QString org = s.byOrgClient ? QStringLiteral("ORGCLIENTID") : QStringLiteral("CAST(NULL AS VARCHAR(1)) AS ORGCLIENTID");
    // Only the columns the sums asked for need: each column read is carried through the grouping.
    QString columns = QStringLiteral("CLIENTCODE, EXCHANGE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, OPTIONTYPE, STRIKEPRICE, "
                                     "SECURITYNAME, ") + org + QStringLiteral(", TRN_QTY");
    if (s.withTradeValue || s.withValues)
        columns += QStringLiteral(", TRADEPRICE");
    if (s.withValues)
        columns += QStringLiteral(", MULTIPLIER");
    // The custodian's trades add to the firm's (they are other trades of the same clients).
    QString trades = QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM {CUTRNMAST} WHERE ") + where;
    binds << whereBinds;
    if (s.includeCustodian) {
        trades += QStringLiteral(" UNION ALL SELECT ") + columns + QStringLiteral(" FROM {CUCTRNMAST} WHERE ") + where;
        binds << whereBinds;
    }
    binds << (s.rateDate.isValid() ? s.rateDate : s.asOn);
    const QString group = QStringLiteral("T.CLIENTCODE, T.EXCHANGE, T.INSTRUMENT_TYPE, T.SYMBOL, T.EXPIRYDATE, T.OPTIONTYPE, "
                                         "T.STRIKEPRICE, T.SECURITYNAME, T.ORGCLIENTID");
    const QString scope = s.scope.condition(QStringLiteral("M"), binds);
    return QStringLiteral(
               "SELECT G.CLIENTCODE, G.EXCHANGE, G.INSTRUMENT_TYPE, G.SYMBOL, G.EXPIRYDATE, G.OPTIONTYPE, G.STRIKEPRICE, "
               "G.SECURITYNAME, G.NETQTY, G.TRADEVALUE, C.MKTLOT, P.CLOSPRICE, G.ORGCLIENTID, G.MULTQTY, G.MULTVALUE "
               "FROM (SELECT ") + group + QStringLiteral(", SUM(T.TRN_QTY) AS NETQTY, ")
           + (s.withTradeValue ? QStringLiteral("SUM(T.TRN_QTY * T.TRADEPRICE) AS TRADEVALUE, ") : QStringLiteral("0 AS TRADEVALUE, "))
           + (s.withValues ? QStringLiteral("SUM(T.TRN_QTY * T.MULTIPLIER) AS MULTQTY, SUM(T.TRN_QTY * T.TRADEPRICE * T.MULTIPLIER) AS MULTVALUE ")
                           : QStringLiteral("0 AS MULTQTY, 0 AS MULTVALUE "))
           + QStringLiteral(
               "FROM (") + trades + QStringLiteral(") T GROUP BY ") + group + QStringLiteral(" HAVING SUM(T.TRN_QTY) <> 0) G "
               "LEFT JOIN (SELECT EXCHANGE, CONTNAME, MAX(MKTLOT) AS MKTLOT FROM {CUCONTRACTS} GROUP BY EXCHANGE, CONTNAME) C "
               "ON C.EXCHANGE = G.EXCHANGE AND C.CONTNAME = G.SECURITYNAME "
               "LEFT JOIN (SELECT EXCHANGE, CONTNAME, COALESCE(OPTIONTYPE, '') AS OPTIONKEY, COALESCE(STRIKEPRICE, 0) AS STRIKEKEY, "
               "MAX(CLOSPRICE) AS CLOSPRICE FROM {CUDAILYPRICE} WHERE WDATE = ? "
               "GROUP BY EXCHANGE, CONTNAME, COALESCE(OPTIONTYPE, ''), COALESCE(STRIKEPRICE, 0)) P "
               "ON P.EXCHANGE = G.EXCHANGE AND P.CONTNAME = G.SECURITYNAME AND P.OPTIONKEY = COALESCE(G.OPTIONTYPE, '') "
               "AND P.STRIKEKEY = COALESCE(G.STRIKEPRICE, 0) "
               "WHERE EXISTS (SELECT 1 FROM {CUPARTYMST} M WHERE M.PAR_CODE = G.CLIENTCODE") + scope + QStringLiteral(") "
               "AND EXISTS (SELECT 1 FROM {CUPARTYMST_FIXES} F WHERE F.PARTY_CD = G.CLIENTCODE AND F.EXCHANGE = G.EXCHANGE) "
               "AND NOT EXISTS (SELECT 1 FROM {CUPARA} A WHERE A.EXCHANGE = G.EXCHANGE AND A.COMCMID = G.CLIENTCODE)");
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
    auto q = db.query(sql, binds);
    while (q.next()) {
        NetPosition &p = out.emplace_back();
        p.client = q.text(0);
        p.exchange = q.text(1);
        p.instrumentType = q.text(2);
        p.symbol = q.text(3);
        p.expiry = q.date(4);
        p.optionType = q.text(5);
        p.strike = q.decimal(6);
        p.securityName = q.text(7);
        p.quantity = q.decimal(8);
        // The sums not asked for are constant zeros: not read.
        if (selection.withTradeValue)
            p.tradeValue = q.decimal(9);
        const QVariant lot = q.value(10);
        if (!lot.isNull()) {
            p.marketLot = Decimal::fromVariant(lot);
            p.hasLot = !p.marketLot.isZero();
            if (!p.hasLot)
                p.marketLot = Decimal();
        }
        const QVariant close = q.value(11);
        p.hasClose = !close.isNull();
        if (p.hasClose)
            p.closePrice = Decimal::fromVariant(close);
        if (selection.byOrgClient)
            p.orgClientId = q.text(12);
        if (selection.withValues) {
            p.multipliedQuantity = q.decimal(13);
            p.multipliedValue = q.decimal(14);
        }
    }
    // Ordered here, the same on both engines (their text orders differ), by
    // client, exchange, contract name, expiry, option type, strike (as text),
    // instrument type, symbol and trade-file client id. Each position's keys
    // are joined into one text, each ended by a character below any a code
    // holds, so that one comparison of the joined texts orders as the keys
    // compared one by one.
    std::vector<std::pair<QString, size_t>> keyed;
    keyed.reserve(out.size());
    const QChar end(u'\0');
    for (size_t i = 0; i < out.size(); ++i) {
        const NetPosition &p = out[i];
        const QString expiry = p.expiry.isValid()
                                   ? QString::number(p.expiry.year() * 10000 + p.expiry.month() * 100 + p.expiry.day())
                                   : QString();
        const QString strike = p.strike.toString();
        QString key;
        key.reserve(p.client.size() + p.exchange.size() + p.securityName.size() + expiry.size() + p.optionType.size()
                    + strike.size() + p.instrumentType.size() + p.symbol.size() + p.orgClientId.size() + 9);
        for (const QString *part : {&p.client, &p.exchange, &p.securityName, &expiry, &p.optionType, &strike,
                                    &p.instrumentType, &p.symbol, &p.orgClientId}) {
            key += *part;
            key += end;
        }
        keyed.emplace_back(std::move(key), i);
    }
    std::sort(keyed.begin(), keyed.end());
    QList<NetPosition> sorted;
    sorted.reserve(qsizetype(out.size()));
    for (const auto &k : keyed)
        sorted.push_back(std::move(out[k.second]));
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
