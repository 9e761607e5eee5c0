#include "brokerage/BrokeragePostings.h"

#include "core/Decimal.h"
#include "charges/BillTypes.h"
#include "db/Database.h"

#include <QMap>

namespace kovra::brokerage {

namespace brokeragepostings_detail {

QString exchangeName(const QString &exchange) { return exchange == QLatin1String("MCX") ? QStringLiteral("MSEI") : exchange; }

} // namespace brokeragepostings_detail

void PostBrokTransfer(db::Database &db, const QDate &billDate, const QString &exchange, const QString &brokAccount,
                      const QString &secondAccount, bool deleteOnly)
{
    db.exec(QStringLiteral("DELETE FROM {PARTYTRN} WHERE VALUE_DATE = ? AND EXCHANGE = ? AND PARTY_CD IN (?, ?) "
                           "AND UPPER(NARR) LIKE 'BROKERAGE FOR THE DAY%'"),
            {billDate, exchange, brokAccount, secondAccount});
    db.exec(QStringLiteral("DELETE FROM {CUSTOCKTRN} WHERE VALUE_DATE = ? AND EXCHANGE = ? AND CLIENTCODE IN (?, ?) "
                           "AND NARR = 'Trf. To Brokerage A/c'"),
            {billDate, exchange, brokAccount, secondAccount});
    if (deleteOnly)
        return;

    struct Sum {
        QDate wdate;
        Decimal amount;
    };
    auto sums = [&](const QString &sql) {
        QList<Sum> out;
        db::Query q = db.query(sql, {billDate, exchange});
        while (q.next()) {
            const Decimal amount = q.decimal(2);
            if (!amount.isZero() && q.date(0).isValid())
                out.append({q.date(0), amount});
        }
        return out;
    };
    const QString narr = QStringLiteral("Brokerage for the day(%1)").arg(brokeragepostings_detail::exchangeName(exchange));
    const QString segment = exchange + QStringLiteral("-SX");
    for (const Sum &s : sums(QStringLiteral("SELECT WDATE, CASE WHEN BROK > 0 THEN 1 ELSE -1 END, SUM(BROK) FROM {PARTYTRN} "
                                             "WHERE VALUE_DATE = ? AND EXCHANGE = ? AND ETAX_CLIENT IS NULL "
                                             "AND (TRN_TYPE IS NULL OR TRN_TYPE NOT IN ('G', 'C')) AND BROK <> 0 "
                                             "GROUP BY WDATE, CASE WHEN BROK > 0 THEN 1 ELSE -1 END"))) {
        const bool positive = s.amount > Decimal();
        db.exec(QStringLiteral("INSERT INTO {PARTYTRN} (WDATE, PARTY_CD, NARR, DEBIT, CREDIT, BILLNO, SCRIPCD, TRN_TYPE, "
                               "VALUE_DATE, TR_DATE, EXCHANGE, SEGMENT) VALUES (?, ?, ?, ?, ?, 'Brok.Trf', 'FUTBRK', 'V', ?, ?, ?, ?)"),
                {s.wdate, positive ? brokAccount : secondAccount, narr, QVariant::fromValue(positive ? Decimal() : s.amount.abs()),
                 QVariant::fromValue(positive ? s.amount : Decimal()), billDate, billDate, exchange, segment});
    }
    for (const Sum &s : sums(QStringLiteral("SELECT WDATE, CASE WHEN BROK > 0 THEN 1 ELSE -1 END, SUM(COALESCE(BROK, 0)) "
                                             "FROM {CUSTOCKTRN} WHERE VALUE_DATE = ? AND EXCHANGE = ? AND BROK IS NOT NULL "
                                             "AND BROK <> 0 GROUP BY WDATE, CASE WHEN BROK > 0 THEN 1 ELSE -1 END"))) {
        const bool positive = s.amount > Decimal();
        db.exec(QStringLiteral("INSERT INTO {CUSTOCKTRN} (WDATE, CLIENTCODE, NARR, CREDIT, DEBIT, TRXTYPE, VALUE_DATE, "
                               "EXCHANGE, MULTIPLIER, CLOSRATE) VALUES (?, ?, 'Trf. To Brokerage A/c', ?, ?, 'FUTBRK', ?, ?, 0, 0)"),
                {s.wdate, positive ? brokAccount : secondAccount, QVariant::fromValue(positive ? Decimal() : s.amount.abs()),
                 QVariant::fromValue(positive ? s.amount : Decimal()), billDate, exchange});
    }
}

void BuildSttFile(db::Database &db, const QString &exchange, const QDate &tradeDate, const Decimal &sttPercent,
                  const QString &broker1, const QString &broker2)
{
    db.exec(QStringLiteral("DELETE FROM {STTFILECO} WHERE STTDATE = ? AND EXCHANGE = ?"), {tradeDate, exchange});
    QString sql = QStringLiteral(
        "SELECT t.CLIENTCODE, t.INSTRUMENT_TYPE, t.SYMBOL, t.EXPIRYDATE, t.OPTIONTYPE, f.BROKERAGEMETHOD, "
        "SUM(ABS(t.TRN_QTY)), SUM(ABS(t.TRN_QTY) * ROUND(t.TRADEPRICE * COALESCE(t.REF_PRICE, 1), 4)) "
        "FROM {COTRNMAST} t JOIN {CUPARTYMST_FIXES} f ON f.PARTY_CD = t.CLIENTCODE AND f.EXCHANGE = t.EXCHANGE "
        "WHERE t.TRADE_DATE = ? AND t.EXCHANGE = ? AND t.TRN_QTY < 0 "
        "AND COALESCE(t.TRADESTATUS, ' ') NOT IN ('BF', 'CF', 'CL', 'EX', 'AS') AND COALESCE(f.CSTT, 'Y') = 'Y' "
        "AND t.TRADEPRICE <> 0");
    QVariantList binds{tradeDate, exchange};
    for (const QString &broker : {broker1, broker2}) {
        if (broker.isEmpty())
            continue;
        sql += QStringLiteral(" AND t.CLIENTCODE <> ?");
        binds.append(broker);
    }
    sql += QStringLiteral(" GROUP BY t.CLIENTCODE, t.INSTRUMENT_TYPE, t.SYMBOL, t.EXPIRYDATE, t.OPTIONTYPE, f.BROKERAGEMETHOD "
                          "ORDER BY t.CLIENTCODE");

    // Client totals keep paise from the exchange's effective date on.
    const QDate effective = db.scalar(QStringLiteral("SELECT FOSTTONBILLEFFECTDATE FROM {CUPARA} WHERE EXCHANGE = ?"), {exchange}).toDate();
    const bool keepPaise = effective.isValid() && effective <= tradeDate;
    const Decimal hundred(100);

    QMap<QString, Decimal> clientTotals;
    db::Database::Prepared insert = db.prepare(QStringLiteral(
        "INSERT INTO {STTFILECO} (EXCHANGE, RECORDTYPE, STTDATE, ORGCLIENTCODE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, "
        "OPTION_TYPE, SELL_QTY, SELL_VALUE, FUTURES_SELL, STT_FUTURES, TOTALSTT, CLIENTCODE, TYPE) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'M')"));
    struct Rec {
        QString client, instrument, symbol, option;
        QDate expiry;
        bool paying;
        Decimal qty, value;
    };
    QList<Rec> records;
    {
        db::Query q = db.query(sql, binds);
        while (q.next())
            records.append({q.text(0), q.text(1), q.text(2), q.text(4), q.date(3),
                            q.text(5).trimmed().compare(QLatin1String("Pay"), Qt::CaseInsensitive) == 0, q.decimal(6),
                            q.decimal(7)});
    }
    for (const Rec &r : records) {
        const Decimal futures = r.instrument.startsWith(QLatin1String("FUT")) ? r.value : Decimal();
        Decimal total = charges::paise(r.value * sttPercent / hundred);
        if (r.paying)
            total = -total;
        clientTotals[r.client] += total;
        insert.exec({exchange, QStringLiteral("30"), tradeDate, r.client, r.instrument, r.symbol, r.expiry, r.option,
                     QVariant::fromValue(r.qty), QVariant::fromValue(r.value), QVariant::fromValue(futures),
                     QVariant::fromValue(charges::paise(futures * sttPercent / hundred)), QVariant::fromValue(total), r.client});
    }
    Decimal day;
    for (auto it = clientTotals.constBegin(); it != clientTotals.constEnd(); ++it) {
        const Decimal total = keepPaise ? it.value() : charges::rupees(it.value());
        day += total;
        insert.exec({exchange, QStringLiteral("20"), tradeDate, it.key(), QVariant(), QVariant(), QVariant(), QVariant(),
                     QVariant(), QVariant(), QVariant(), QVariant(), QVariant::fromValue(total), it.key()});
    }
    insert.exec({exchange, QStringLiteral("10"), tradeDate, QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
                 QVariant(), QVariant(), QVariant(), QVariant(), QVariant::fromValue(charges::rupees(day)), QVariant()});
}

} // namespace kovra::brokerage
