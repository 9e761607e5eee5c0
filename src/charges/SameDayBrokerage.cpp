#include "charges/SameDayBrokerage.h"

#include "charges/RoundInDb.h"
#include "schema/Schema.h"

#include <QHash>

#include <stdexcept>

namespace kovra::charges {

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

struct Leg {
    qint64 serial = 0;
    Decimal quantity; // signed
};

QList<Leg> legs(db::Database &db, const SameDayGroup &g, bool buys, Decimal &total)
{
    QVariantList binds;
    const QString where = groupWhere(g, binds);
    auto q = db.query(QStringLiteral("SELECT TRN_SLNO, ") + exactSql(QStringLiteral("TRN_QTY")) + QStringLiteral(" FROM ") + tableOf(g) + QStringLiteral(" WHERE ")
                          + where + (buys ? QStringLiteral(" AND TRN_QTY > 0") : QStringLiteral(" AND TRN_QTY < 0"))
                          + QStringLiteral(" ORDER BY TRN_SLNO"),
                      binds);
    QList<Leg> out;
    total = Decimal();
    while (q.next()) {
        Leg l{q.integer(0), exactDecimal(q.value(1))};
        total += l.quantity.abs();
        out << l;
    }
    return out;
}

void flagRow(db::Database &db, const SameDayGroup &g, qint64 serial)
{
    QVariantList binds;
    const QString where = groupWhere(g, binds);
    binds << serial;
    db.exec(QStringLiteral("UPDATE ") + tableOf(g) + QStringLiteral(" SET BROKFLAG = 'SD' WHERE ") + where + QStringLiteral(" AND TRN_SLNO = ?"), binds);
}

// Cuts a row to the matched quantity and adds a row with the remainder.
qint64 cutAndSplit(db::Database &db, const SameDayGroup &g, const Leg &leg, const Decimal &kept, const Decimal &remainder)
{
    const QString table = tableOf(g);
    QVariantList binds;
    const QString where = groupWhere(g, binds) + QStringLiteral(" AND TRN_SLNO = ?");
    binds << leg.serial;
    const std::optional<Decimal> unit = exactNumber(db.scalar(QStringLiteral("SELECT ") + exactSql(QStringLiteral("UNIT"))
                                                                  + QStringLiteral(" FROM ") + table + QStringLiteral(" WHERE ") + where,
                                                              binds));
    // The row's lots follow its quantity on both halves.
    std::optional<Decimal> keptUnit, restUnit;
    if (unit) {
        keptUnit = *unit * kept / leg.quantity;
        restUnit = *unit * remainder / leg.quantity;
    }
    QStringList columns, values;
    QVariantList insertBinds;
    const qint64 added = db.scalar(QStringLiteral("SELECT {NEXTVAL}")).toLongLong();
    for (const QString &c : tradeColumns(g.table)) {
        columns << c;
        if (c == QLatin1String("TRN_SLNO")) {
            values << QStringLiteral("?");
            insertBinds << added;
        } else if (c == QLatin1String("TRN_QTY")) {
            values << QStringLiteral("?");
            insertBinds << remainder.toVariant();
        } else if (c == QLatin1String("UNIT")) {
            values << QStringLiteral("?");
            insertBinds << (restUnit ? restUnit->roundHalfAway(4).toVariant() : QVariant());
        } else if (c == QLatin1String("BROKFLAG")) {
            values << QStringLiteral("'NN'");
        } else if (c == QLatin1String("BROKRECAL")) {
            values << QStringLiteral("'Y'");
        } else {
            values << c;
        }
    }
    insertBinds += binds;
    db.exec(QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + columns.join(QStringLiteral(", ")) + QStringLiteral(") SELECT ")
                + values.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + table + QStringLiteral(" WHERE ") + where,
            insertBinds);
    QVariantList cutBinds{kept.toVariant(), keptUnit ? keptUnit->roundHalfAway(4).toVariant() : QVariant()};
    cutBinds += binds;
    db.exec(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET BROKFLAG = 'SD', TRN_QTY = ?, UNIT = ? WHERE ") + where, cutBinds);
    return added;
}

// Walks the larger side against the other side's total.
int walk(db::Database &db, const SameDayGroup &g, const QList<Leg> &side, const Decimal &target, SameDayCut *cut)
{
    Decimal running;
    for (const Leg &leg : side) {
        running += leg.quantity.abs();
        if (running < target) {
            flagRow(db, g, leg.serial);
            continue;
        }
        if (running == target) {
            flagRow(db, g, leg.serial);
            return 0;
        }
        const Decimal excess = running - target;
        const int sign = leg.quantity.sign();
        const Decimal kept = Decimal(sign) * (leg.quantity.abs() - excess);
        const qint64 added = cutAndSplit(db, g, leg, kept, Decimal(sign) * excess);
        if (cut)
            *cut = SameDayCut{leg.serial, added};
        return 1;
    }
    return 0;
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
    Decimal bought, sold;
    const QList<Leg> buys = legs(db, group, true, bought);
    const QList<Leg> sells = legs(db, group, false, sold);
    QVariantList binds;
    const QString where = groupWhere(group, binds);
    if (bought == sold) {
        db.exec(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET BROKFLAG = 'SD' WHERE ") + where, binds);
        return 0;
    }
    const bool moreBought = bought > sold;
    if ((moreBought && sold.isZero()) || (!moreBought && bought.isZero()))
        return 0;
    const QString smaller = moreBought ? QStringLiteral(" AND TRN_QTY < 0") : QStringLiteral(" AND TRN_QTY > 0");
    const QString larger = moreBought ? QStringLiteral(" AND TRN_QTY > 0") : QStringLiteral(" AND TRN_QTY < 0");
    db.exec(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET BROKFLAG = 'SD' WHERE ") + where + smaller, binds);
    const int added = walk(db, group, moreBought ? buys : sells, moreBought ? sold : bought, cut);
    db.exec(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET BROKFLAG = 'NN' WHERE ") + where + larger
                + QStringLiteral(" AND BROKFLAG IS NULL"),
            binds);
    return added;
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
        if (slab->basisOrValue() == kValueBasis) {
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
        if (slab && slab->basisOrValue() != kValueBasis && !lot)
            continue; // no usable lot: the trade keeps what it had
        const TradeOutcome o = priceSameDayTrade(slab, settings, t, lot);
        QString set = QStringLiteral("BROKROUND = ?");
        QVariantList binds{o.brokRound.toVariant()};
        if (o.recalculated)
            set += QStringLiteral(", BROKRECAL = 'Y'");
        if (o.trnBrok) {
            set += QStringLiteral(", TRN_BROK = ?");
            binds << o.trnBrok->toVariant();
        }
        if (o.netPrice) {
            set += QStringLiteral(", NETPRICE = ?");
            binds << o.netPrice->toVariant();
        }
        binds += scope;
        bindMatchRow(binds, rows.raw[i]);
        written += db.exec(QStringLiteral("UPDATE {CUTRNMAST} SET ") + set + QStringLiteral(" WHERE ") + where
                               + matchRowSql(columns),
                           binds);
    }
    return written;
}

} // namespace kovra::charges
