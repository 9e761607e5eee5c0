#include "brokerage/SchemeBrokerage.h"

#include "common/DataLocks.h"
#include "common/Lookups.h"
#include "core/Counted.h"
#include "core/Refusal.h"
#include "db/Database.h"

#include <QHash>
#include <QMap>
#include <QSet>

namespace kovra::brokerage {

namespace schemebrokerage {

const QString kCommonClient = QStringLiteral("ZZZZZZ");

// The trades of the request that count (brought and carried forward rows do not).
QString scopeSql(const SchemeRequest &r)
{
    return QStringLiteral("t.EXCHANGE = ? AND t.TRADE_DATE >= ? AND t.TRADE_DATE <= ? %1"
                          "AND COALESCE(t.TRADESTATUS, ' ') NOT IN ('BF', 'CF') ")
        .arg(r.client.isEmpty() ? QString() : QStringLiteral("AND t.CLIENTCODE = ? "));
}
QVariantList scopeBinds(const SchemeRequest &r)
{
    QVariantList b{r.exchange, r.from, r.to};
    if (!r.client.isEmpty())
        b.append(r.client);
    return b;
}

// A trade of a client on a scheme that day, introduced on or before it.
const QString kOnScheme = QStringLiteral(
    "EXISTS (SELECT 1 FROM {SCHEMEMST} s WHERE s.CLIENTCD = t.CLIENTCODE AND s.SCHEME IN ('LOT', 'OB') "
    "AND s.DATEFR <= t.TRADE_DATE AND s.DATETO >= t.TRADE_DATE) "
    "AND EXISTS (SELECT 1 FROM {CUPARTYMST} p WHERE p.PAR_CODE = t.CLIENTCODE AND p.INTERNET_INTRODATE_FO <= t.TRADE_DATE) ");
// A priced trade through a terminal that has a charge that day.
const QString kCharged = QStringLiteral(
    "t.TRADEPRICE <> 0 AND EXISTS (SELECT 1 FROM {CALL_TRADE_MST} m WHERE m.EXCHANGE = t.EXCHANGE AND m.CTCLID = t.CTCLID "
    "AND m.SLBFROM <= t.TRADE_DATE AND m.SLBTO >= t.TRADE_DATE) ");

QStringList names(db::Database &db, const QString &sql, const QVariantList &binds)
{
    QStringList out;
    db::Query q = db.query(sql, binds);
    while (q.next())
        out.append(q.text(0));
    return out;
}

QString listed(const QStringList &items)
{
    const int shown = 10;
    QString text = items.mid(0, shown).join(QStringLiteral(", "));
    if (items.size() > shown)
        text += QStringLiteral(" and %1 more").arg(items.size() - shown);
    return text;
}

struct Rate {
    QDate from, to;
    std::optional<Decimal> fixedAmount, futRate, optRate;
    QString category, calcType;
};

// The rate rows of the schemes valid somewhere in the range, by client and
// scheme, each list latest first.
QHash<QString, QList<Rate>> loadRates(db::Database &db, const SchemeRequest &r)
{
    QHash<QString, QList<Rate>> rates;
    db::Query q = db.query(QStringLiteral("SELECT CLIENTCD, BROKTYPE, DATEFR, DATETO, FIXAMT, FIXPER, FIXPEROPT, CATG, CALC_TYPE "
                                          "FROM {FIXBROKMAST} WHERE BROKTYPE IN ('LOT', 'OB') AND DATEFR <= ? AND DATETO >= ? "
                                          "ORDER BY CLIENTCD, BROKTYPE, DATEFR DESC, DATETO DESC, FIXAMT"),
                           {r.to, r.from});
    auto opt = [&](int i) { return q.isNull(i) ? std::optional<Decimal>() : std::optional<Decimal>(q.decimal(i)); };
    while (q.next())
        rates[q.text(0) + QLatin1Char('|') + q.text(1)].append(
            {q.date(2), q.date(3), opt(4), opt(5), opt(6), q.text(7).trimmed(), q.text(8).trimmed()});
    return rates;
}

const Rate *findRate(const QHash<QString, QList<Rate>> &rates, const QString &client, const QString &scheme, const QDate &day)
{
    for (const QString &owner : {client, kCommonClient}) {
        const auto it = rates.constFind(owner + QLatin1Char('|') + scheme);
        if (it == rates.constEnd())
            continue;
        for (const Rate &rate : *it)
            if (rate.from <= day && day <= rate.to)
                return &rate;
    }
    return nullptr;
}

struct SchemeTrade {
    qint64 serial = 0;
    QDate day;
    QString client, order, instrument, scheme;
    Decimal qty, lot;
    std::optional<Decimal> price, strike, multiplier;
};

} // namespace schemebrokerage

using namespace schemebrokerage;

Decimal orderBrokerage(const OrderFigures &f)
{
    std::optional<Decimal> byRate;
    if (f.rate)
        byRate = (*f.rate * (f.calcType == QLatin1String("Unit") ? f.units : f.turnover / Decimal(100))).roundHalfAway(2);
    if (byRate && !byRate->isZero()) {
        // A row saved without a choice shows (and so counts) as "Lower".
        const QString category = f.category.isEmpty() ? QStringLiteral("Lower") : f.category;
        if (category == QLatin1String("Lower"))
            return f.fixedAmount && *f.fixedAmount < *byRate ? *f.fixedAmount : *byRate;
        if (category == QLatin1String("Higher"))
            return f.fixedAmount && !(*f.fixedAmount < *byRate) ? *f.fixedAmount : *byRate;
        return Decimal();
    }
    return f.fixedAmount.value_or(Decimal());
}

QString SchemeResult::summary() const
{
    if (lotTrades == 0 && orders == 0 && chargedOrders == 0)
        return QStringLiteral("No trade of a scheme client or a charged terminal in these dates: nothing calculated");
    QString text = QStringLiteral("Successfully Calculated Brokerage\nLot-wise: %1\nOrder-wise: %2 (%3)")
                       .arg(counted(lotTrades, QStringLiteral("trade")), counted(orders, QStringLiteral("order")),
                            counted(orderTrades, QStringLiteral("trade")));
    if (!chargesBooked)
        text += QStringLiteral("\nCall and trade charge: %1").arg(counted(chargedOrders, QStringLiteral("order")));
    return text;
}

SchemeResult SchemeBrokerageRun(db::Database &db, const SchemeRequest &r)
{
    if (r.exchange.isEmpty())
        throw Refusal(QStringLiteral("Select the Exchange"), QStringLiteral("Combo1"));
    if (!r.from.isValid())
        throw Refusal(QStringLiteral("Invalid Date!"), QStringLiteral("Text1"));
    if (!r.to.isValid())
        throw Refusal(QStringLiteral("Invalid Date!"), QStringLiteral("Text2"));
    if (r.from > r.to)
        throw Refusal(QStringLiteral("The To date is before the From date"), QStringLiteral("Text2"));
    if (!r.client.isEmpty() && !ClientExists(db, r.client))
        throw Refusal(QStringLiteral("Invalid Client Code!"), QStringLiteral("Text3"));
    if (!db.exists(QStringLiteral("SELECT 1 FROM {CUPARA} WHERE EXCHANGE = ?"), {r.exchange}))
        throw Refusal(QStringLiteral("Parameters of the exchange %1 are not defined").arg(r.exchange), QStringLiteral("Combo1"));
    if (IsTradeLocked(db, r.from, r.user, r.exchange))
        throw Refusal(DataLockedMessage, QStringLiteral("Text1"), QStringLiteral("Validate"), Messages::Icon::Critical);

    const QString scope = scopeSql(r);
    const QVariantList binds = scopeBinds(r);
    const QString schemeTrades = QStringLiteral("FROM {CUTRNMAST} t WHERE ") + scope + QStringLiteral("AND t.POSTINGFLAG IS NULL AND ") + kOnScheme;
    const QStringList missing = names(db, QStringLiteral("SELECT DISTINCT t.SECURITYNAME ") + schemeTrades +
                                              QStringLiteral("AND NOT EXISTS (SELECT 1 FROM {CUCONTRACTS} c WHERE c.CONTNAME = t.SECURITYNAME "
                                                             "AND c.EXCHANGE = t.EXCHANGE) ORDER BY 1"),
                                      binds);
    if (!missing.isEmpty())
        throw Refusal(QStringLiteral("Contracts Missing in Contracts Master! Import Contract Master\n") + listed(missing),
                      QStringLiteral("Text1"));
    const QStringList noLot = names(db, QStringLiteral("SELECT DISTINCT t.SECURITYNAME ") + schemeTrades +
                                            QStringLiteral("AND EXISTS (SELECT 1 FROM {CUCONTRACTS} c WHERE c.CONTNAME = t.SECURITYNAME "
                                                           "AND c.EXCHANGE = t.EXCHANGE AND COALESCE(c.MKTLOT, 0) = 0) ORDER BY 1"),
                                    binds);
    if (!noLot.isEmpty())
        throw Refusal(QStringLiteral("Lot Size not Defined for Some Contracts!\n") + listed(noLot), QStringLiteral("Text1"),
                      QStringLiteral("Confirm"));
    const QString controlAccount =
        db.scalar(QStringLiteral("SELECT CLTR_CONTROLAC FROM {CUPARA} WHERE EXCHANGE = ?"), {r.exchange}).toString().trimmed();

    SchemeResult result;
    result.chargesBooked = !controlAccount.isEmpty();
    result.billed.title = QStringLiteral("Billed Trades Not Changed");
    result.billed.headings = {QStringLiteral("Code"), QStringLiteral("Trade Date"), QStringLiteral("Trades")};
    result.noRate.title = QStringLiteral("Scheme Rate Not Defined");
    result.noRate.headings = {QStringLiteral("Code"), QStringLiteral("Trade Date"), QStringLiteral("Scheme")};

    db::Transaction tx(db);
    // Back to the brokerage without the charge an earlier run added.
    db.exec(QStringLiteral("UPDATE {CUTRNMAST} AS t SET TRN_BROK = CASE WHEN t.TRN_BROK = t.CTCL_BROK THEN t.TRN_BROK - t.CTCL_CHARGE "
                           "ELSE t.TRN_BROK END, CTCL_CHARGE = NULL, CTCL_BROK = NULL, REMARK = NULL WHERE ") +
                scope + QStringLiteral("AND t.POSTINGFLAG IS NULL AND t.CTCL_CHARGE IS NOT NULL"),
            binds);

    const auto rates = loadRates(db, r);
    QList<SchemeTrade> trades;
    {
        db::Query q = db.query(
            QStringLiteral("SELECT t.TRN_SLNO, t.TRADE_DATE, t.CLIENTCODE, t.ORDERNO, t.INSTRUMENT_TYPE, t.TRN_QTY, t.TRADEPRICE, "
                           "t.STRIKEPRICE, t.MULTIPLIER, (SELECT MAX(c.MKTLOT) FROM {CUCONTRACTS} c WHERE c.CONTNAME = t.SECURITYNAME "
                           "AND c.EXCHANGE = t.EXCHANGE), CASE WHEN EXISTS (SELECT 1 FROM {SCHEMEMST} o WHERE o.CLIENTCD = t.CLIENTCODE "
                           "AND o.SCHEME = 'OB' AND o.DATEFR <= t.TRADE_DATE AND o.DATETO >= t.TRADE_DATE) THEN 'OB' ELSE 'LOT' END ") +
                schemeTrades + QStringLiteral("ORDER BY t.TRADE_DATE, t.CLIENTCODE, t.ORDERNO, t.TRN_SLNO"),
            binds);
        auto opt = [&](int i) { return q.isNull(i) ? std::optional<Decimal>() : std::optional<Decimal>(q.decimal(i)); };
        while (q.next())
            trades.append({q.value(0).toLongLong(), q.date(1), q.text(2), q.text(3), q.text(4), q.text(10), q.decimal(5),
                           q.decimal(9), opt(6), opt(7), opt(8)});
    }

    db::Database::Prepared write = db.prepare(QStringLiteral(
        "UPDATE {CUTRNMAST} SET TRN_BROK = ?, BROKRECAL = ? WHERE TRN_SLNO = ? AND EXCHANGE = ? AND POSTINGFLAG IS NULL "
        "AND COALESCE(TRADESTATUS, ' ') NOT IN ('BF', 'CF')"));
    QSet<QString> reported;
    auto noRate = [&](const SchemeTrade &t) {
        const QString key = t.client + t.day.toString(Qt::ISODate) + t.scheme;
        if (!reported.contains(key)) {
            reported.insert(key);
            result.noRate.rows.append({t.client, t.day.toString(QStringLiteral("dd-MM-yyyy")), t.scheme});
        }
    };
    for (qsizetype i = 0; i < trades.size();) {
        const SchemeTrade &first = trades[i];
        qsizetype end = i + 1;
        if (first.scheme == QLatin1String("OB"))
            while (end < trades.size() && trades[end].scheme == first.scheme && trades[end].day == first.day &&
                   trades[end].client == first.client && trades[end].order == first.order)
                ++end;
        const Rate *rate = findRate(rates, first.client, first.scheme, first.day);
        if (!rate) {
            // Left uncomputed, so that the check list names the client.
            for (qsizetype k = i; k < end; ++k) {
                write.exec({QVariant::fromValue(Decimal()), QString(), trades[k].serial, r.exchange});
                noRate(trades[k]);
            }
        } else if (first.scheme == QLatin1String("LOT")) {
            const Decimal brok = (first.qty.abs() / first.lot * rate->fixedAmount.value_or(Decimal())).roundHalfAway(4);
            write.exec({QVariant::fromValue(brok), QStringLiteral("Y"), first.serial, r.exchange});
            ++result.lotTrades;
        } else {
            OrderFigures f;
            Decimal units;
            for (qsizetype k = i; k < end; ++k) {
                const SchemeTrade &t = trades[k];
                if (t.price && t.multiplier)
                    f.turnover += t.qty.abs() * (*t.price + t.strike.value_or(Decimal())) * *t.multiplier;
                units += t.qty / t.lot;
            }
            f.units = units.abs();
            f.fixedAmount = rate->fixedAmount;
            f.rate = first.instrument.left(3) == QLatin1String("FUT") ? rate->futRate : rate->optRate;
            f.calcType = rate->calcType;
            f.category = rate->category;
            const Decimal brok = orderBrokerage(f);
            for (qsizetype k = i; k < end; ++k)
                write.exec({QVariant::fromValue(k == i ? brok : Decimal()), QStringLiteral("Y"), trades[k].serial, r.exchange});
            ++result.orders;
            result.orderTrades += end - i;
        }
        i = end;
    }

    if (!result.chargesBooked) {
        struct Charge {
            qint64 serial;
            Decimal amount;
        };
        QList<Charge> charges;
        {
            db::Query q = db.query(
                QStringLiteral("SELECT t.TRN_SLNO, t.TRADE_DATE, t.CLIENTCODE, t.ORDERNO, t.CTCLID, (SELECT m.AMT FROM {CALL_TRADE_MST} m "
                               "WHERE m.EXCHANGE = t.EXCHANGE AND m.CTCLID = t.CTCLID AND m.SLBFROM <= t.TRADE_DATE "
                               "AND m.SLBTO >= t.TRADE_DATE ORDER BY m.SLBFROM DESC, m.SLBTO DESC LIMIT 1) FROM {CUTRNMAST} t WHERE ") +
                    scope + QStringLiteral("AND t.POSTINGFLAG IS NULL AND ") + kCharged +
                    QStringLiteral("ORDER BY t.TRADE_DATE, t.CLIENTCODE, t.ORDERNO, t.CTCLID, t.TRN_SLNO"),
                binds);
            QString last;
            while (q.next()) {
                const QString key = QStringList{q.date(1).toString(Qt::ISODate), q.text(2), q.text(3), q.text(4)}.join(QLatin1Char('|'));
                if (key == last)
                    continue;
                last = key;
                if (!q.isNull(5) && !q.decimal(5).isZero())
                    charges.append({q.value(0).toLongLong(), q.decimal(5)});
            }
        }
        db::Database::Prepared charge = db.prepare(QStringLiteral(
            "UPDATE {CUTRNMAST} SET TRN_BROK = COALESCE(TRN_BROK, 0) + ?, CTCL_BROK = COALESCE(TRN_BROK, 0) + ?, CTCL_CHARGE = ?, "
            "BROKRECAL = 'Y', REMARK = 'C' "
            "WHERE TRN_SLNO = ? AND EXCHANGE = ? AND POSTINGFLAG IS NULL AND COALESCE(TRADESTATUS, ' ') NOT IN ('BF', 'CF')"));
        for (const Charge &c : charges)
            charge.exec({QVariant::fromValue(c.amount), QVariant::fromValue(c.amount), QVariant::fromValue(c.amount), c.serial, r.exchange});
        result.chargedOrders = charges.size();
    }

    {
        QVariantList billedBinds = binds;
        db::Query q = db.query(QStringLiteral("SELECT t.CLIENTCODE, t.TRADE_DATE, COUNT(*) FROM {CUTRNMAST} t WHERE ") + scope +
                                   QStringLiteral("AND t.POSTINGFLAG IS NOT NULL AND ((") + kOnScheme + QStringLiteral(")") +
                                   (result.chargesBooked ? QString() : QStringLiteral(" OR (") + kCharged + QStringLiteral(")")) +
                                   QStringLiteral(") GROUP BY t.CLIENTCODE, t.TRADE_DATE ORDER BY t.CLIENTCODE, t.TRADE_DATE"),
                               billedBinds);
        while (q.next())
            result.billed.rows.append({q.text(0), q.date(1).toString(QStringLiteral("dd-MM-yyyy")), q.text(2)});
    }
    tx.commit();
    return result;
}

BrokerageCheck::BrokerageCheck(QString exchange, QDate from, QDate to)
    : m_exchange(std::move(exchange)), m_from(from), m_to(to)
{}

CheckList BrokerageCheck::rows(db::Database &db) const
{
    CheckList list;
    list.title = QStringLiteral("Brokerage Not Defined");
    list.headings = {QStringLiteral("Code"), QStringLiteral("Reason")};
    db::Query q = db.query(QStringLiteral("SELECT DISTINCT t.CLIENTCODE FROM {CUTRNMAST} t WHERE t.EXCHANGE = ? AND t.TRADE_DATE >= ? "
                                          "AND t.TRADE_DATE <= ? AND COALESCE(t.TRADESTATUS, ' ') NOT IN ('BF', 'CF', 'CL') "
                                          "AND t.BROKRECAL IS NULL AND t.CLIENTCODE <> COALESCE((SELECT MAX(p.COMCMID) FROM {CUPARA} p "
                                          "WHERE p.EXCHANGE = t.EXCHANGE), ' ') ORDER BY t.CLIENTCODE"),
                           {m_exchange, m_from, m_to});
    while (q.next())
        list.rows.append({q.text(0), QStringLiteral("Brokerage Not Defined")});
    return list;
}

} // namespace kovra::brokerage
