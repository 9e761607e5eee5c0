/*
 * Reads the stored risk sets, contract lots and exposure percentages that the margin arithmetic
 * takes as input. A caller first finds the set that serves a date with riskSetDate, then hands
 * that date to riskRows, which classifies each table row through kindOf. Nothing is kept between
 * calls.
 */
#include "span/RiskStore.h"

#include "core/DateText.h"
#include "core/Refusal.h"
#include "db/Database.h"

namespace kovra::span {

namespace riskstore {

// The order of the tests decides: "S" is tested before the expiry, so an "S" row that carries an
// expiry is still a short option minimum. Once futures, "S" rows and rows with an expiry are gone,
// only an empty marker tells a spread rate from an underlying price.
RiskKind kindOf(const QString &marker, const QString &indexType, bool hasExpiry)
{
    if (indexType == QLatin1String("FUT"))
        return marker.isEmpty() ? RiskKind::FuturesArray : RiskKind::FuturesPrice;
    if (marker == QLatin1String("S"))
        return RiskKind::ShortOptionMinimum;
    if (hasExpiry)
        return RiskKind::OptionArray;
    return marker.isEmpty() ? RiskKind::SpreadRate : RiskKind::UnderlyingPrice;
}

Decimal rateOf(db::Database &db, const QString &instrument, const char *type)
{
    // A row of the exact type goes ahead of an untyped one; among equals the lowest MTMPER_ID
    // wins.
    return Decimal::fromVariant(db.scalar(
        QStringLiteral("SELECT COALESCE(MTMVALPER, 0) FROM {CUMTMPER} WHERE INSTRUMENT = ? "
                       "AND (TYPE = ? OR TYPE IS NULL) ORDER BY CASE WHEN TYPE IS NULL THEN 1 ELSE 0 END, MTMPER_ID LIMIT 1"),
        {instrument, QString::fromLatin1(type)}));
}

} // namespace riskstore

QDate riskSetDate(db::Database &db, const QString &exchange, const QDate &asOn)
{
    return db::Query::toDate(db.scalar(
        QStringLiteral("SELECT MAX(WDATE) FROM {CUREPCAT$_PARAM_FILE} WHERE EXCHANGE = ? AND WDATE <= ?"),
        {exchange, asOn}));
}

QList<RiskRow> riskRows(db::Database &db, const QString &exchange, const QDate &setDate, const QString &symbol)
{
    // The reads below go by column position (4 to 19 are the scenario values), so a column added
    // in the middle shifts the later ones. LINE_NO order matters because the engine's lookups take
    // the first row that matches.
    static const QString select = QStringLiteral(
        "SELECT INSTRUMENT_TYPE, INDEXTYPE, EXPDATE, PRICE, PARA01, PARA02, PARA03, PARA04, PARA05, PARA06, PARA07, "
        "PARA08, PARA09, PARA10, PARA11, PARA12, PARA13, PARA14, PARA15, PARA16, SPREADVAL, DELTA, STRIKEPRICE, "
        "CALLPUTFLAG FROM {CUREPCAT$_PARAM_FILE} WHERE EXCHANGE = ? AND WDATE = ? AND SYMBOL = ? ORDER BY LINE_NO");
    QList<RiskRow> rows;
    auto q = db.query(select, {exchange, setDate, symbol});
    while (q.next()) {
        RiskRow r;
        r.exchange = exchange;
        r.symbol = symbol;
        r.expiry = q.date(2);
        r.kind = riskstore::kindOf(q.text(0), q.text(1), r.expiry.isValid());
        r.firstOption = r.kind == RiskKind::OptionArray && q.text(0) == QLatin1String("C");
        r.price = q.decimal(3);
        for (int k = 0; k < 16; ++k)
            r.scenario[k] = q.decimal(4 + k);
        r.spreadValue = q.decimal(20);
        r.delta = q.decimal(21);
        r.strike = q.decimal(22);
        r.callPut = q.text(23);
        rows.append(r);
    }
    return rows;
}

Decimal contractLot(db::Database &db, const QString &exchange, const QString &symbol, const QDate &asOn)
{
    // For a date in March and contracts expiring in January, April and June, the June contract
    // gives the lot.
    auto q = db.query(QStringLiteral("SELECT MKTLOT, CONTNAME FROM {CUCONTRACTS} WHERE EXCHANGE = ? AND SYMBOL = ? "
                                     "ORDER BY CASE WHEN EXPIRYDATE >= ? THEN 0 ELSE 1 END, EXPIRYDATE DESC, CONTNAME "
                                     "LIMIT 1"),
                      {exchange, symbol, asOn});
    if (!q.next())
        throw Refusal(QStringLiteral("The contract master has no contract of %1 on %2").arg(symbol, exchange));
    const Decimal lot = q.decimal(0);
    // A negative lot is refused as well.
    if (lot <= Decimal(0))
        throw Refusal(QStringLiteral("The contract %1 has a lot of 0 in the contract master")
                          .arg(q.text(1).isEmpty() ? symbol : q.text(1)));
    return lot;
}

ExposureRates exposureRates(db::Database &db, const QString &instrument)
{
    return {riskstore::rateOf(db, instrument, "FUTCUR"), riskstore::rateOf(db, instrument, "OPTCUR")};
}

} // namespace kovra::span
