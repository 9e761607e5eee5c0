#include "brokerage/BrokeragePostings.h"

#include "core/Decimal.h"
#include "charges/BillTypes.h"
#include "db/BulkLoad.h"
#include "db/Database.h"
#include "db/RowReader.h"

#include <QHash>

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

SttFileCounts BuildSttFile(db::Database &db, const QString &exchange, const QDate &tradeDate, const Decimal &sttPercent,
                           const QString &broker1, const QString &broker2)
{
    SttFileCounts n;
    n.replaced = db.exec(QStringLiteral("DELETE FROM {STTFILECO} WHERE STTDATE = ? AND EXCHANGE = ?"), {tradeDate, exchange});
    // The sells are summed per client and contract first; each client's
    // settings are then looked up once a contract, not once a trade.
    QString sells = QStringLiteral(
        "SELECT t.CLIENTCODE, t.INSTRUMENT_TYPE, t.SYMBOL, t.EXPIRYDATE, t.OPTIONTYPE, SUM(ABS(t.TRN_QTY)) AS Q, "
        "SUM(ABS(t.TRN_QTY) * ROUND(t.TRADEPRICE * COALESCE(t.REF_PRICE, 1), 4)) AS V FROM {COTRNMAST} t "
        "WHERE t.TRADE_DATE = ? AND t.EXCHANGE = ? AND t.TRN_QTY < 0 "
        "AND COALESCE(t.TRADESTATUS, ' ') NOT IN ('BF', 'CF', 'CL', 'EX', 'AS') AND t.TRADEPRICE <> 0");
    QVariantList binds{tradeDate, exchange};
    for (const QString &broker : {broker1, broker2}) {
        if (broker.isEmpty())
            continue;
        sells += QStringLiteral(" AND t.CLIENTCODE <> ?");
        binds.append(broker);
    }
    sells += QStringLiteral(" GROUP BY t.CLIENTCODE, t.INSTRUMENT_TYPE, t.SYMBOL, t.EXPIRYDATE, t.OPTIONTYPE");
    const QString sql = QStringLiteral("SELECT s.CLIENTCODE, s.INSTRUMENT_TYPE, s.SYMBOL, s.EXPIRYDATE, s.OPTIONTYPE, f.BROKERAGEMETHOD, "
                                       "s.Q, s.V FROM (%1) s JOIN {CUPARTYMST_FIXES} f ON f.PARTY_CD = s.CLIENTCODE AND f.EXCHANGE = ? "
                                       "WHERE COALESCE(f.CSTT, 'Y') = 'Y'")
                            .arg(sells);
    binds.append(exchange);

    // Client totals keep paise from the exchange's effective date on.
    const QDate effective = db.scalar(QStringLiteral("SELECT FOSTTONBILLEFFECTDATE FROM {CUPARA} WHERE EXCHANGE = ?"), {exchange}).toDate();
    const bool keepPaise = effective.isValid() && effective <= tradeDate;
    const Decimal hundred(100);

    struct Rec {
        QString client, instrument, symbol, option;
        QDate expiry;
        bool paying;
        Decimal qty, value;
    };
    QList<Rec> records;
    {
        // A day has a record per client and contract sold: read typed, not
        // a variant per value.
        db::RowReader r(db, sql, binds);
        while (r.next())
            records.append({r.string(0), r.string(1), r.string(2), r.string(4), r.date(3),
                            r.text(5).trimmed().compare("Pay", Qt::CaseInsensitive) == 0, r.decimal(6).value_or(Decimal()),
                            r.decimal(7).value_or(Decimal())});
    }
    db::BulkLoad load(db, QStringLiteral("STTFILECO"),
                      {QStringLiteral("EXCHANGE"), QStringLiteral("RECORDTYPE"), QStringLiteral("STTDATE"), QStringLiteral("ORGCLIENTCODE"),
                       QStringLiteral("INSTRUMENT_TYPE"), QStringLiteral("SYMBOL"), QStringLiteral("EXPIRYDATE"),
                       QStringLiteral("OPTION_TYPE"), QStringLiteral("SELL_QTY"), QStringLiteral("SELL_VALUE"),
                       QStringLiteral("FUTURES_SELL"), QStringLiteral("STT_FUTURES"), QStringLiteral("TOTALSTT"),
                       QStringLiteral("CLIENTCODE"), QStringLiteral("TYPE")},
                      db::BulkLoad::Mode::Grouped); // a few rows a statement on SQLite
    qint64 line = 0;
    // A record's first three columns; a "20" or "10" record leaves the
    // contract's eight columns empty.
    auto begin = [&](const char *type) {
        load.beginRow(++line);
        load.text(exchange);
        load.text(QByteArrayView(type));
        load.date(tradeDate);
    };
    // The rate as a fraction: exact, as the percentage has at most a few places.
    const Decimal rate = sttPercent / hundred;
    QHash<QString, Decimal> clientTotals;
    for (const Rec &r : records) {
        const bool isFutures = r.instrument.startsWith(QLatin1String("FUT"));
        const Decimal stt = charges::paise(r.value * rate);
        const Decimal futures = isFutures ? r.value : Decimal();
        const Decimal total = r.paying ? -stt : stt;
        clientTotals[r.client] += total;
        begin("30");
        load.text(r.client);
        load.text(r.instrument);
        load.text(r.symbol);
        load.date(r.expiry);
        load.text(r.option);
        load.number(r.qty);
        load.number(r.value);
        load.number(futures);
        load.number(isFutures ? stt : Decimal());
        load.number(total);
        load.text(r.client);
        load.text(QByteArrayView("M"));
    }
    auto contractless = [&] {
        for (int i = 0; i < 8; ++i)
            load.null();
    };
    QStringList clients = clientTotals.keys();
    clients.sort();
    Decimal day;
    for (const QString &client : clients) {
        const Decimal total = keepPaise ? clientTotals.value(client) : charges::rupees(clientTotals.value(client));
        day += total;
        begin("20");
        load.text(client);
        contractless();
        load.number(total);
        load.text(client);
        load.text(QByteArrayView("M"));
    }
    n.dayTotal = charges::rupees(day);
    begin("10");
    load.null();
    contractless();
    load.number(n.dayTotal);
    load.null();
    load.text(QByteArrayView("M"));
    load.finish();
    n.contracts = int(records.size());
    n.clients = int(clientTotals.size());
    return n;
}

} // namespace kovra::brokerage
