/*
 * Builds the rows of one made-up trading day and reads part of them back as text. One helper
 * shapes a trade as a map of column names to values; the contract masters borrow it for their
 * names, and the day's trades are written from its maps into CUTRNMAST. The trades take their
 * client codes and most of their contracts from the masters, which are inserted by a separate
 * call. The reader returns just the carried-forward rows, in an order that does not depend on the
 * database.
 */
#pragma once

#include "UccFixture.h"

#include "db/Clock.h"

namespace kovra::test {

// A currency day: NSE and MCX, two futures and an option whose strike runs
// to five digits, two clients, the clearing member's own account, and the
// day's trades with the rows billing carried forward.
inline const QDate kTradeDay(2026, 1, 15);

// Quantity is signed: a buy is positive and a sale negative. Strike and price come as text and go
// through Decimal::fromString, so 83.4567 never passes through a double. A caller can add or
// replace columns in the returned map before inserting it.
inline QVariantMap trade(const QString &client, const QString &exchange, const QString &type, const QString &symbol,
                         const QDate &expiry, const QString &option, const QString &strike, qint64 qty, const QString &price,
                         const QDate &day = kTradeDay, const QString &status = QStringLiteral("11"))
{
    // The C locale keeps the month name in English whatever the machine's locale, and the day is
    // padded to two digits. An expiry of 28 January 2026 gives 28JAN2026, so a USDINR future is
    // named FUTCURUSDINR28JAN2026. Option type and strike are not part of the name, so the CE and
    // PE rows on JPYINR share one.
    const QString expiryText = QStringLiteral("%1%2%3")
                                   .arg(expiry.day(), 2, 10, QLatin1Char('0'))
                                   .arg(QLocale::c().monthName(expiry.month(), QLocale::ShortFormat).toUpper())
                                   .arg(expiry.year());
    return {{QStringLiteral("CLIENTCODE"), client},
            {QStringLiteral("EXCHANGE"), exchange},
            {QStringLiteral("INSTRUMENT_TYPE"), type},
            {QStringLiteral("SYMBOL"), symbol},
            {QStringLiteral("EXPIRYDATE"), expiry},
            {QStringLiteral("OPTIONTYPE"), option},
            {QStringLiteral("STRIKEPRICE"), QVariant::fromValue(Decimal::fromString(strike))},
            {QStringLiteral("SECURITYNAME"), QString(type + symbol + expiryText)},
            {QStringLiteral("TRN_QTY"), QVariant::fromValue(Decimal(qty))},
            {QStringLiteral("TRADEPRICE"), QVariant::fromValue(Decimal::fromString(price))},
            {QStringLiteral("TRADE_DATE"), day},
            {QStringLiteral("TRADESTATUS"), status},
            {QStringLiteral("MULTIPLIER"), QVariant::fromValue(Decimal(1))}};
}

inline void addContract(db::Database &db, const QString &exchange, const QString &type, const QString &symbol,
                        const QDate &expiry, const QVariant &lot)
{
    // A throwaway trade, built for its SECURITYNAME alone, so that CONTNAME here and SECURITYNAME
    // on the trades come from the same code and match exactly.
    const QVariantMap t = trade(QString(), exchange, type, symbol, expiry, QString(), QStringLiteral("0"), 0, QStringLiteral("0"));
    insertRow(db, QStringLiteral("CUCONTRACTS"), {{QStringLiteral("EXCHANGE"), exchange},
                                                  {QStringLiteral("INSTRUMENT_TYPE"), type},
                                                  {QStringLiteral("SYMBOL"), symbol},
                                                  {QStringLiteral("EXPIRYDATE"), expiry},
                                                  {QStringLiteral("CONTNAME"), t.value(QStringLiteral("SECURITYNAME"))},
                                                  {QStringLiteral("MKTLOT"), lot}});
}

// The masters of the day, in a company that has no trades yet.
inline void addTerminalMasters(db::Database &db)
{
    addFirm(db);
    // An UPDATE changes only rows that already exist, so this has to follow addFirm. CM001 is the
    // same code that the member's own trade carries as its CLIENTCODE.
    db.exec(QStringLiteral("UPDATE {CUPARA} SET COMCMID = 'CM001' WHERE EXCHANGE = 'NSE'"));
    insertRow(db, QStringLiteral("USERFILE"), {{QStringLiteral("USERID"), QStringLiteral("OPER")}});
    // CM001 gets a client row too, so its trade cannot drop out merely for want of a master.
    // Z9999, used in the day's trades, is deliberately absent here.
    for (const QString &c : {QStringLiteral("C0001"), QStringLiteral("C0002"), QStringLiteral("CM001")})
        addClient(db, c);
    const QDate jan(2026, 1, 28), feb(2026, 2, 26);
    addContract(db, QStringLiteral("NSE"), QStringLiteral("FUTCUR"), QStringLiteral("USDINR"), jan, 1000);
    addContract(db, QStringLiteral("NSE"), QStringLiteral("OPTCUR"), QStringLiteral("JPYINR"), feb, 100000);
    // This contract has a null lot size, unlike the two on NSE.
    addContract(db, QStringLiteral("MCX"), QStringLiteral("FUTCUR"), QStringLiteral("EURINR"), jan, QVariant());
}

inline void addDayTrades(db::Database &db)
{
    // Despite its name, dec is 14 January 2026, the day before kTradeDay, so a contract with that
    // expiry has lapsed by the trade day. addTerminalMasters adds no contract for it.
    const QDate jan(2026, 1, 28), feb(2026, 2, 26), dec(2026, 1, 14);
    const QString nse = QStringLiteral("NSE"), mcx = QStringLiteral("MCX");
    const QString fut = QStringLiteral("FUTCUR"), opt = QStringLiteral("OPTCUR");
    const QString usd = QStringLiteral("USDINR"), jpy = QStringLiteral("JPYINR"), eur = QStringLiteral("EURINR");
    QList<QVariantMap> rows{
        // C0001: long 3000 USDINR over two days, a closed JPY option
        trade(QStringLiteral("C0001"), nse, fut, usd, jan, QString(), QStringLiteral("0"), 2000, QStringLiteral("83.25"),
              kTradeDay.addDays(-1)),
        trade(QStringLiteral("C0001"), nse, fut, usd, jan, QString(), QStringLiteral("0"), 1000, QStringLiteral("83.5")),
        trade(QStringLiteral("C0001"), nse, opt, jpy, feb, QStringLiteral("CE"), QStringLiteral("10000"), 100000,
              QStringLiteral("0.25")),
        trade(QStringLiteral("C0001"), nse, opt, jpy, feb, QStringLiteral("CE"), QStringLiteral("10000"), -100000,
              QStringLiteral("0.5")),
        // C0002: short a JPY option of strike 10000, and 2500 units on MCX
        trade(QStringLiteral("C0002"), nse, opt, jpy, feb, QStringLiteral("PE"), QStringLiteral("10000"), -200000,
              QStringLiteral("0.1225")),
        trade(QStringLiteral("C0002"), mcx, fut, eur, jan, QString(), QStringLiteral("0"), 2500, QStringLiteral("90.125")),
        // Left out: the clearing member, an expired contract, the next day, a trade without a client master row
        trade(QStringLiteral("CM001"), nse, fut, usd, jan, QString(), QStringLiteral("0"), 5000, QStringLiteral("83")),
        trade(QStringLiteral("C0002"), nse, fut, usd, dec, QString(), QStringLiteral("0"), 1000, QStringLiteral("83")),
        trade(QStringLiteral("C0002"), nse, fut, usd, jan, QString(), QStringLiteral("0"), 7000, QStringLiteral("83"),
              kTradeDay.addDays(1)),
        trade(QStringLiteral("Z9999"), nse, fut, usd, jan, QString(), QStringLiteral("0"), 1000, QStringLiteral("83")),
    };
    // The rows billing carried forward out of the day, which positions never count.
    QVariantMap cf1 = trade(QStringLiteral("C0001"), nse, fut, usd, jan, QString(), QStringLiteral("0"), -3000,
                            QStringLiteral("83.4567"), kTradeDay, QStringLiteral("CF"));
    // The quantity of each CF row is the client's net position with the sign turned: C0001 holds
    // 2000 + 1000 = 3000 USDINR, so this row carries -3000. The JPYINR CE option nets 100000 -
    // 100000 = 0 and has no CF row.
    cf1.insert(QStringLiteral("TRADENO"), 0);
    // Trade number zero beside a null order number: tradeRows prints the first as 0 and the second
    // as an empty field, so a mix-up of zero and null shows in a comparison.
    cf1.insert(QStringLiteral("ORDERNO"), QVariant());
    cf1.insert(QStringLiteral("USERID"), QStringLiteral("OPER"));
    cf1.insert(QStringLiteral("TMID"), QStringLiteral("TM0012345"));
    cf1.insert(QStringLiteral("ORGCLIENTID"), QStringLiteral("C0001"));
    cf1.insert(QStringLiteral("TRADE_TIME"), QStringLiteral("15:30:00"));
    cf1.insert(QStringLiteral("ORDER_TIME"), QStringLiteral("15:29:59"));
    QVariantMap cf2 = trade(QStringLiteral("C0002"), nse, opt, jpy, feb, QStringLiteral("PE"), QStringLiteral("10000"), 200000,
                            QStringLiteral("0.1225"), kTradeDay, QStringLiteral("CF"));
    cf2.insert(QStringLiteral("TRADENO"), Q_INT64_C(12345678));
    // A sixteen-digit order number does not fit in 32 bits, so a narrowing anywhere on its way
    // would change the text tradeRows returns.
    cf2.insert(QStringLiteral("ORDERNO"), QString::number(Q_INT64_C(1100000000004567)).toLongLong());
    QVariantMap cf3 = trade(QStringLiteral("C0002"), mcx, fut, eur, jan, QString(), QStringLiteral("0"), -2500,
                            QStringLiteral("90.125"), kTradeDay, QStringLiteral("CF"));
    // The side agrees with the sign of the quantity: 2 on the negative rows, 1 on the positive
    // one. These inserts must come before the maps are appended, because the list keeps copies.
    cf1.insert(QStringLiteral("BUYSELLIND"), QStringLiteral("2"));
    cf2.insert(QStringLiteral("BUYSELLIND"), QStringLiteral("1"));
    cf3.insert(QStringLiteral("BUYSELLIND"), QStringLiteral("2"));
    rows << cf1 << cf2 << cf3;
    // The serial is raised before use, so the ten trades get 101 to 110 and the three CF rows 111
    // to 113. Each row is a copy, and the list itself stays without serials.
    qint64 serial = 100;
    for (QVariantMap row : rows) {
        row.insert(QStringLiteral("TRN_SLNO"), ++serial);
        insertRow(db, QStringLiteral("CUTRNMAST"), row);
    }
}

// The trade table's rows as text, sorted, for before-and-after comparison:
// every column an import writes, not the serial.
inline QStringList tradeRows(db::Database &db)
{
    // Only rows with status CF are selected, so the ordinary trades of status 11 do not appear.
    // Identical rows are all kept, so a row imported twice changes the result.
    QStringList out;
    auto q = db.query(QStringLiteral("SELECT TRADENO, TRADE_DATE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, STRIKEPRICE, OPTIONTYPE, "
                                     "TRADEPRICE, TRADE_TIME, TRN_QTY, USERID, ORDERNO, ORGCLIENTID, CLIENTCODE, SECURITYNAME, "
                                     "TRADESTATUS, TMID, BUYSELLIND, ORDER_TIME, EXCHANGE, MULTIPLIER FROM {CUTRNMAST} "
                                     "WHERE TRADESTATUS = 'CF'"));
    while (q.next()) {
        QStringList row;
        // The indexes below follow the order of the 21 columns in the SELECT. Adding or moving a
        // column means changing this bound and the index tests with it.
        for (int i = 0; i < 21; ++i) {
            const QVariant v = q.value(i);
            // Strike, price, quantity and multiplier go through Decimal, and a null becomes an
            // empty field rather than 0. In the plain text columns further down, null and an empty
            // string look the same.
            if (i == 5 || i == 7 || i == 9 || i == 20)
                row << (v.isNull() ? QString() : Decimal::fromVariant(v).toString());
            else if (i == 0 || i == 11)
                row << (v.isNull() ? QString() : QString::number(db::Query::toInteger(v)));
            else if (i == 1 || i == 4)
                row << db::Query::toDate(v).toString(Qt::ISODate);
            else
                row << v.toString();
        }
        out << row.join(QLatin1Char('|'));
    }
    // The query has no ORDER BY, so the database may return rows in any order. Sorting the
    // finished lines as text lets two snapshots be compared directly.
    out.sort();
    return out;
}

} // namespace kovra::test
