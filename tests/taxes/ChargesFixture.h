/*
 * Sets up a database for the charge tests and writes the rows the calculations read. Constructing
 * ChargesCompany creates the schema and one CUPARA settings row; its methods then insert or update
 * clients, trades and rates through the same TestDb, and db() hands that database to the code
 * under test. Rows are tied together by text codes, so a client's code must be repeated exactly in
 * its trades and in its own rates. The free helpers turn short literals into decimals, dates and
 * bindable values, and a QTest specialisation lets a failed comparison print a Decimal.
 */
#pragma once

#include "TestDb.h"

#include "charges/BillTypes.h"
#include "core/Decimal.h"
#include "db/Database.h"
#include "schema/Schema.h"

#include <QDate>
#include <QTest>
#include <QString>

namespace QTest {
// QTest frees the returned text with delete[], so it has to be a qstrdup copy: the temporary byte
// array behind constData() is gone when the statement ends. The specialisation must be seen before
// the first QCOMPARE of two Decimals.
template <>
inline char *toString(const kovra::Decimal &d)
{
    return qstrdup(d.toString().toLatin1().constData());
}
} // namespace QTest

namespace kovra::test {

// A null pointer becomes an invalid QVariant, which is bound as SQL NULL, while the text "0"
// becomes a real zero. A trade without a reference price relies on this.
inline QVariant dec(const char *text)
{
    return text ? QVariant::fromValue(Decimal::fromString(QString::fromLatin1(text))) : QVariant();
}
inline Decimal D(const char *text) { return Decimal::fromString(QString::fromLatin1(text)); }
// Text in another form than "16-06-2025" gives an invalid QDate, not an error.
inline QDate day(const char *ddmmyyyy) { return QDate::fromString(QString::fromLatin1(ddmmyyyy), QStringLiteral("dd-MM-yyyy")); }

// A company with the full schema and small writers of the rows the charge
// calculators read. One exchange ("NSE") with default switches.
struct ChargesCompany {
    TestDb t;
    QString exchange = QStringLiteral("NSE");

    ChargesCompany()
    {
        schema::upgrade(t.db());
        // The exchange is written as the literal 'NSE', so para() finds this row only while
        // `exchange` keeps its default. 'TAX1AC' and its like are the codes a staxRate() row is
        // keyed by, and '27' is the state the GST falls back to.
        t->exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, FINYRFROM, FINYRTO, STAXPER, STAXPER_OLD, NEWSTAXDATE, "
                               "STAMPDUTYCONTROL, NSETAXCD, TAX1CONTROL, TAX2CONTROL, TAX3CONTROL, TAX4CONTROL, STAXCD, DEF_STCODE, "
                               "BROKACCOUNT, COMBROKCODE) VALUES ('NSE', ?, ?, 0, 0, ?, 'STAMPAC', 'TRXNAC', 'TAX1AC', "
                               "'TAX2AC', 'TAX3AC', 'TAX4AC', 'STAXAC', '27', 'BROKAC', 'BROKAC2')"),
                {QDate(2025, 4, 1), QDate(2026, 3, 31), QDate(2017, 7, 1)});
    }
    db::Database &db() { return t.db(); }

    void para(const QString &column, const QVariant &value)
    {
        // SQL cannot bind a column name, so it is put into the text with arg(); the value itself
        // is bound.
        t->exec(QStringLiteral("UPDATE {CUPARA} SET %1 = ? WHERE EXCHANGE = ?").arg(column), {value, exchange});
    }

    // A client with its settings for the exchange; `fixes` as COLUMN=VALUE pairs.
    void client(const QString &code, const QStringList &fixes = {}, const QString &branch = QStringLiteral("HO"),
                const QString &gstState = QStringLiteral("27"), const QString &state = QString())
    {
        t->exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME, BRANCHIND, GSTSTATECODE, STATECODE) "
                               "VALUES (?, ?, ?, ?, ?)"),
                {code, QString(QStringLiteral("Client ") + code), branch, gstState, state});
        // 'Charge' is only a starting value: the fixes are applied after this insert and can
        // replace it, as "BROKERAGEMETHOD=Pay" does.
        t->exec(QStringLiteral("INSERT INTO {CUPARTYMST_FIXES} (PARTY_CD, EXCHANGE, BROKERAGEMETHOD, STAXMETHOD) "
                               "VALUES (?, ?, 'Charge', 'Charge')"),
                {code, exchange});
        for (const QString &f : fixes) {
            const QString column = f.section(QLatin1Char('='), 0, 0);
            // Takes everything after the first '=', so a value may contain further ones.
            const QString value = f.section(QLatin1Char('='), 1);
            t->exec(QStringLiteral("UPDATE {CUPARTYMST_FIXES} SET %1 = ? WHERE PARTY_CD = ? AND EXCHANGE = ?").arg(column),
                    {value, code, exchange});
        }
    }
    void clientColumn(const QString &code, const QString &column, const QVariant &value)
    {
        t->exec(QStringLiteral("UPDATE {CUPARTYMST} SET %1 = ? WHERE PAR_CODE = ?").arg(column), {value, code});
    }

    // The amounts are pointers the struct does not own, so their text must live until trade() has
    // run. `date` and `expiry` have no default and stay invalid unless set.
    struct Trade {
        QString client;
        QDate date;
        QString instrument = QStringLiteral("FUTCUR");
        QString symbol = QStringLiteral("USDINR");
        QDate expiry;
        const char *qty = "1";
        const char *price = "83";
        const char *brok = "0";
        QString status = QStringLiteral("11");
        const char *multiplier = "1000";
        const char *strike = nullptr;
        QString optionType = QStringLiteral("FX");
        const char *refPrice = nullptr;
        QString exchNew;
        qint64 tradeNo = 0;
        QString apFlag = QStringLiteral("A");
    };
    void trade(const Trade &tr)
    {
        // FUTCUR on USDINR expiring on 26 June 2025 becomes "FUTCURUSDINR26JUN2025".
        const QString name = tr.instrument + tr.symbol + tr.expiry.toString(QStringLiteral("ddMMMyyyy")).toUpper();
        const Decimal qty = D(tr.qty);
        // The sign of the quantity chooses the side: "-2" is stored with BUYSELLIND 2, "1" with 1.
        // UNIT is the quantity over 1000 whatever the multiplier, and a trade number of 0 is
        // stored as NULL.
        t->exec(QStringLiteral("INSERT INTO {CUTRNMAST} (CLIENTCODE, TRADE_DATE, EXCHANGE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, "
                               "SECURITYNAME, TRN_QTY, TRADEPRICE, NETPRICE, TRN_BROK, TRADESTATUS, MULTIPLIER, STRIKEPRICE, "
                               "OPTIONTYPE, REF_PRICE, EXCH_NEW, TRADENO, APFLAG, BUYSELLIND, BROKRECAL, UNIT) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'Y', ?)"),
                {tr.client, tr.date, exchange, tr.instrument, tr.symbol, tr.expiry, name, dec(tr.qty), dec(tr.price),
                 dec(tr.price), dec(tr.brok), tr.status, dec(tr.multiplier), tr.strike ? dec(tr.strike) : dec("0"),
                 tr.optionType, dec(tr.refPrice), tr.exchNew, tr.tradeNo ? QVariant(tr.tradeNo) : QVariant(), tr.apFlag,
                 qty < Decimal() ? QStringLiteral("2") : QStringLiteral("1"),
                 QVariant::fromValue(qty / Decimal(1000))});
    }

    // A TAXMASTER row valid from 01-01-2000 to the open end; `extra` as COLUMN=VALUE pairs.
    void rate(const QString &type, const QString &code, const QStringList &extra, const QString &codeType = QStringLiteral("CLIENT"),
              const QString &exchangeOfRow = QString())
    {
        t->exec(QStringLiteral("INSERT INTO {TAXMASTER} (EXCHANGE, TAXTYPE, CLIENTCD, CODETYPE, DATEFROM, DATETO) VALUES (?, ?, ?, ?, ?, ?)"),
                {exchangeOfRow.isEmpty() ? exchange : exchangeOfRow, type, code, codeType, QDate(2000, 1, 1), charges::kOpenEnd});
        // The row is found again by type, code and exchange, not by code type, so a second row
        // sharing those three would be changed as well.
        for (const QString &f : extra)
            t->exec(QStringLiteral("UPDATE {TAXMASTER} SET %1 = ? WHERE TAXTYPE = ? AND CLIENTCD = ? AND EXCHANGE = ?")
                        .arg(f.section(QLatin1Char('='), 0, 0)),
                    {f.section(QLatin1Char('='), 1), type, code, exchangeOfRow.isEmpty() ? exchange : exchangeOfRow});
    }
    void staxRate(const QString &type, const char *per, const QDate &from = QDate(2000, 1, 1), const QDate &to = charges::kOpenEnd)
    {
        t->exec(QStringLiteral("INSERT INTO {STAXMST} (EXCHANGE, TAXTYPE, DATEFROM, DATETO, TAXPER) VALUES (?, ?, ?, ?, ?)"),
                {exchange, type, from, to, dec(per)});
    }
    void gstDetail(const QString &type, const QString &gst)
    {
        t->exec(QStringLiteral("INSERT INTO {TAX_DETAIL} (EXCHANGE, TAXTYPE, GST) VALUES (?, ?, ?)"), {exchange, type, gst});
    }
};

} // namespace kovra::test
