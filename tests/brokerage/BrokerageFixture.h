/*
 * Builds a test database with the full schema and writes the rows that the brokerage code reads:
 * clients with their exchange settings, contracts, rate slabs and trades. A test constructs the
 * company, adds rows, runs the code under test on the same data and then reads the outcome back as
 * text. The serial returned when a trade is inserted is the key for reading that trade again. The
 * defaults of slab and trade fit together, the same client and exchange and a trade date inside
 * the slab's period, so a test sets just the fields it is about.
 */
#pragma once

#include "TestDb.h"

#include "brokerage/BrokerageBasics.h"
#include "core/Decimal.h"
#include "schema/Schema.h"

#include <QDate>
#include <QStringList>
#include <QTest>

namespace kovra::test {

// A null pointer gives an invalid QVariant, meaning no value, which is not the same as "0", a real
// zero. The text goes through Decimal instead of a double, so amounts keep their written digits.
inline QVariant dec(const char *text) { return text ? QVariant::fromValue(Decimal::fromString(QString::fromLatin1(text))) : QVariant(); }
// The arguments run day, month, year, so day(20) is 20 June 2025.
inline QDate day(int d, int m = 6, int y = 2025) { return QDate(y, m, d); }

// A company with the full catalogue and small writers of the rows the
// brokerage engines read.
struct BrokerageCompany {
    TestDb t;
    db::Database &db() { return t.db(); }

    BrokerageCompany()
    {
        // The tables must exist before the inserts below can run.
        schema::upgrade(t.db());
        t->exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, COMCMID) VALUES ('NSE', 'BROKER'), ('BSE', 'BROKER')"));
        t->exec(QStringLiteral("INSERT INTO {USERFILE} (USERID) VALUES ('ADMIN')"));
    }

    // A client with its settings on the exchange (no settings row when method is null).
    void client(const QString &code, const char *method = "Charge", const char *decimals = "4",
                const QString &exchange = QStringLiteral("NSE"), const QString &strikePrem = QString())
    {
        // A second call for the same code skips this insert, so a client can be given settings on
        // another exchange. The name and strikePrem of the first call then stay.
        if (!t->exists(QStringLiteral("SELECT 1 FROM {CUPARTYMST} WHERE PAR_CODE = ?"), {code}))
            t->exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME, BROK_STRIKEPREM) VALUES (?, ?, ?)"),
                    {code, QString(code + QStringLiteral(" Name")), strikePrem});
        // There is no existence check here: each call with a method inserts a settings row, so
        // call it once per client and exchange.
        if (method)
            t->exec(QStringLiteral("INSERT INTO {CUPARTYMST_FIXES} (PARTY_CD, EXCHANGE, BROKERAGEMETHOD, BROKUPTODECIMAL) "
                                   "VALUES (?, ?, ?, ?)"),
                    {code, exchange, QString::fromLatin1(method), decimals ? QString::fromLatin1(decimals) : QString()});
    }

    void contract(const QString &name, const QString &symbol, const char *lot = "1000", const QString &exchange = QStringLiteral("NSE"))
    {
        t->exec(QStringLiteral("INSERT INTO {CUCONTRACTS} (EXCHANGE, CONTNAME, SYMBOL, MKTLOT) VALUES (?, ?, ?, ?)"),
                {exchange, name, symbol, dec(lot)});
    }

    // One rate row. The basis field goes to BROKTYPE and brokType to SLB_BROKTYPE, so the similar
    // names must not be swapped. A rate left at nullptr is stored as no value, not as zero.
    struct Slab {
        QString owner = QStringLiteral("C1");
        QString instrument = QStringLiteral("AllTyp");
        QString symbol;
        const char *fixedBrok = "0";
        const char *fixMin = "0";
        QString basis = QStringLiteral("Value");
        QDate from = QDate(2025, 1, 1);
        QDate to = QDate(2050, 12, 31);
        QString brokType = QStringLiteral("NN");
        const char *optionExpiry = nullptr;
        const char *sale = nullptr;
        const char *shareRate = "0";
        const char *uptoRate = "0";
        const char *uptoMin = "0";
        QString exchange = QStringLiteral("NSE");
    };
    void slab(const Slab &s)
    {
        // The values are bound by position in the order of the column list, which differs from the
        // order of the struct's fields. A new column needs a name, a question mark and a value at
        // the same place.
        t->exec(QStringLiteral("INSERT INTO {CUBROKSLAB} (SLB_CLIENTCD, EXCHANGE, SLBFROM, SLBTO, SLB_BROKTYPE, SLB_INSTRUMENT, "
                               "SLB_SYMBOL, FIXEDBROK, FIXMIN, OPTIONEXPIRY, BROKTYPE, FIXEDBROKSALE, SHARERATE, FIXBROK_NEW, FIXMIN_NEW) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {s.owner, s.exchange, s.from, s.to, s.brokType, s.instrument, s.symbol, dec(s.fixedBrok), dec(s.fixMin),
                 dec(s.optionExpiry), s.basis, dec(s.sale), dec(s.shareRate), dec(s.uptoRate), dec(s.uptoMin)});
    }

    struct Trade {
        QString client = QStringLiteral("C1");
        QDate date = QDate(2025, 6, 16);
        QString symbol = QStringLiteral("USDINR");
        QString instrument = QStringLiteral("FUTCUR");
        QString contract = QStringLiteral("FUTCURUSDINR26JUN2025");
        const char *price = "83.25";
        // The sign carries the side: 1000 and -1000 on one day cancel each other out.
        const char *qty = "1000";
        const char *unit = nullptr; // filled from qty / 1000 when null and lots are wanted
        const char *multiplier = "1";
        const char *strike = "0";
        const char *refPrice = nullptr;
        QString status = QStringLiteral("11");
        QString optionType = QStringLiteral("FX");
        QString posted;
        QString exchange = QStringLiteral("NSE");
        qint64 orderNo = 0;
        QString ctclId;
    };
    // Inserts a trade with a fresh serial; returns the serial.
    qint64 trade(const Trade &tr)
    {
        const qint64 serial = t->nextSequence();
        // The price fills both TRADEPRICE and NETPRICE and the brokerage columns start at 0, so a
        // trade begins unpriced. TRADENO keeps the last eight digits of the serial, and an orderNo
        // of 0 is stored as no value.
        t->exec(QStringLiteral("INSERT INTO {CUTRNMAST} (TRN_SLNO, TRADENO, ORDERNO, CLIENTCODE, TRADE_DATE, EXCHANGE, SYMBOL, "
                               "INSTRUMENT_TYPE, SECURITYNAME, OPTIONTYPE, STRIKEPRICE, TRADEPRICE, NETPRICE, TRN_QTY, UNIT, "
                               "MULTIPLIER, REF_PRICE, TRADESTATUS, POSTINGFLAG, TRN_BROK, BROKROUND, CTCLID) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, ?)"),
                {serial, serial % 100000000, tr.orderNo ? QVariant(tr.orderNo) : QVariant(), tr.client, tr.date, tr.exchange,
                 tr.symbol, tr.instrument, tr.contract, tr.optionType, dec(tr.strike), dec(tr.price), dec(tr.price), dec(tr.qty),
                 dec(tr.unit), dec(tr.multiplier), dec(tr.refPrice), tr.status, tr.posted, tr.ctclId});
        return serial;
    }

    // One column of a trade, exactly ("" for null).
    QString col(qint64 serial, const QString &column)
    {
        // A column name cannot be bound as a parameter, so it is put into the SQL text. The cast
        // makes the database hand over digits instead of a floating point number.
        const QVariant v = t->scalar(QStringLiteral("SELECT CAST(%1 AS TEXT) FROM {CUTRNMAST} WHERE TRN_SLNO = ?").arg(column), {serial});
        if (v.isNull())
            return QString();
        const auto n = brokerage::exactNumber(v);
        return n ? n->toString() : v.toString();
    }
    // For flags such as BROKRECAL: the value is read without a cast and without a number
    // conversion.
    QString text(qint64 serial, const QString &column)
    {
        return t->scalar(QStringLiteral("SELECT %1 FROM {CUTRNMAST} WHERE TRN_SLNO = ?").arg(column), {serial}).toString();
    }
    // The brokerage columns of a trade: "BROKROUND TRN_BROK NETPRICE BROKRECAL".
    QString brokerage(qint64 serial)
    {
        return QStringList{col(serial, QStringLiteral("BROKROUND")), col(serial, QStringLiteral("TRN_BROK")),
                           col(serial, QStringLiteral("NETPRICE")), text(serial, QStringLiteral("BROKRECAL"))}
            .join(QLatin1Char(' '));
    }
    // Every trade's columns that a run may write, for before/after comparisons.
    QStringList snapshot()
    {
        QStringList out;
        // The order by serial lets two snapshots be compared line by line.
        auto q = t->query(QStringLiteral("SELECT TRN_SLNO, CAST(TRN_QTY AS TEXT), CAST(UNIT AS TEXT), CAST(TRN_BROK AS TEXT), "
                                         "CAST(BROKROUND AS TEXT), CAST(NETPRICE AS TEXT), BROKRECAL, BROKFLAG, BROKTYPE "
                                         "FROM {CUTRNMAST} ORDER BY TRN_SLNO"));
        while (q.next()) {
            QStringList row;
            for (int i = 0; i < 9; ++i) {
                const QVariant v = q.value(i);
                // Columns 1 to 5 are the amounts cast to text above. A change of the select list
                // must also change this range and the loop's limit of 9.
                const auto n = i >= 1 && i <= 5 ? brokerage::exactNumber(v) : std::nullopt;
                row << (n ? n->toString() : v.toString());
            }
            out << row.join(QLatin1Char('|'));
        }
        return out;
    }
};

} // namespace kovra::test
