#pragma once

#include "TestDb.h"
#include "../../bench/BillingDays.h"

#include "billing/BillRun.h"
#include "core/Decimal.h"
#include "db/Database.h"
#include "schema/Schema.h"

#include <QDate>
#include <QFile>
#include <QTest>

namespace QTest {
template <>
inline char *toString(const kovra::Decimal &d)
{
    return qstrdup(d.toString().toLatin1().constData());
}
} // namespace QTest

namespace kovra::test {

inline QVariant money(const char *text)
{
    return text ? QVariant::fromValue(Decimal::fromString(QString::fromLatin1(text))) : QVariant();
}

// Every row of the tables a bill run writes, in a stable order, as text.
inline QStringList tableSnapshot(TestDb &t)
{
    QStringList out;
    const QList<QPair<QString, QString>> tables = {
        {QStringLiteral("CUBILL"), QStringLiteral("BDATE, CLIENTID, BILLNO, BILLDATE, GROSSAMT, BROK, NETAMT, NSETAX, STAMP, TAX1, CGST, SGST, IGST")},
        {QStringLiteral("CUBILL_LOG"), QStringLiteral("BILLNO, STATUS, NETAMT")},
        {QStringLiteral("PARTYTRN"), QStringLiteral("PARTY_CD, WDATE, VALUE_DATE, BILLNO, DEBIT, CREDIT, NARR, ETAX_CLIENT, SCRIPCD")},
        {QStringLiteral("CUSTOCKTRN"), QStringLiteral("CLIENTCODE, WDATE, VALUE_DATE, BILLNO, DEBIT, CREDIT, BROK, NARR")},
        {QStringLiteral("CUTRNMAST"), QStringLiteral("CLIENTCODE, TRADE_DATE, TRADESTATUS, SECURITYNAME, STRIKEPRICE, OPTIONTYPE, TRN_QTY, TRADEPRICE, TRN_BROK, POSTINGFLAG, UNIT, REF_PRICE")},
        {QStringLiteral("CUTRNMAST_SUMM"), QStringLiteral("CLIENTCODE, TRADESTATUS, SECURITYNAME, STRIKEPRICE, OPTIONTYPE, TRN_QTY, TRADEPRICE")},
        {QStringLiteral("SCRIPSUMCUR"), QStringLiteral("CLIENTID, BILLNO, C_TRADESTATUS, GROSSAMT, NETAMT")},
        {QStringLiteral("DAYTASK"), QStringLiteral("EXCHANGE, DDATE, DLYMTM, OPTDLY")},
        {QStringLiteral("CURRENT_STATUS"), QStringLiteral("TRADEDATE, STATUS, REMARK, EXCHANGE")},
    };
    for (const auto &tbl : tables) {
        QStringList rows;
        db::Query q = t->query(QStringLiteral("SELECT %1 FROM {%2}").arg(tbl.second, tbl.first));
        while (q.next()) {
            QStringList r;
            for (int i = 0; i < q.columnCount(); ++i) {
                const QVariant v = q.value(i);
                if (v.isNull())
                    r.append(QStringLiteral("-"));
                else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong)
                    r.append(Decimal::fromVariant(v).toString());
                else if (v.typeId() == QMetaType::QDate)
                    r.append(v.toDate().toString(Qt::ISODate));
                else {
                    const auto d = Decimal::parse(v.toString());
                    r.append(d && v.toString().contains(QLatin1Char('.')) ? d->toString() : v.toString());
                }
            }
            rows.append(tbl.first + QStringLiteral("|") + r.join(QLatin1Char('|')));
        }
        rows.sort();
        out += rows;
    }
    return out;
}

// A small day of one exchange: three clients in two states (one of them paid
// its brokerage and charges), futures brought forward from the previous
// working day, the day's futures and an option, closing prices, GST rates and
// the accounts of every charge.
struct SmallDay {
    TestDb t;
    const QDate previous{2025, 6, 13};   // Friday
    const QDate day{2025, 6, 16};        // Monday, the clock's date
    const QDate posting{2025, 6, 17};
    const QDate expiry{2025, 6, 26};
    const QDate nextExpiry{2025, 7, 29};

    SmallDay()
    {
        schema::upgrade(t.db());
        auto &db = t.db();
        db.exec(QStringLiteral("INSERT INTO {USERFILE} (USERID, NCDEXUNLOCKDAYS) VALUES ('OP1', 0)"));
        db.exec(QStringLiteral(
                    "INSERT INTO {CUPARA} (EXCHANGE, COMPANY, FINYRFROM, FINYRTO, MTMDAYS, STAXPER, STAXPER_OLD, NEWSTAXDATE, "
                    "STAXCD, NSETAXCD, STAMPDUTYCONTROL, TAX1CONTROL, STAXSTAMP_CONTROL, STAX_TAX1, BROKACCOUNT, COMBROKCODE, "
                    "DEF_STCODE, COMCMID, COMCLGBANK, STAMPDUTYNARR, TAX1NARR, NOT_CR_CONTRA) "
                    "VALUES ('NSE', 'Kovra Test Broking', ?, ?, 1, 0, 0, ?, 'STAX', 'TRXN', 'STAMPDT', 'SEBIFEE', 'STXSTAMP', "
                    "'STXSEBI', 'BROK', 'BROK2', '27', 'CM01', 'CLGBANK', 'Stamp Duty', 'SEBI Fee', 'N')"),
                {QDate(2025, 4, 1), QDate(2026, 3, 31), QDate(2017, 7, 1)});
        for (const char *type : {"CGST", "SGST", "UTT"})
            db.exec(QStringLiteral("INSERT INTO {STAXMST} (EXCHANGE, TAXTYPE, DATEFROM, DATETO, TAXPER) VALUES ('NSE', ?, ?, ?, 9)"),
                    {QString::fromLatin1(type), QDate(2017, 7, 1), QDate(2050, 12, 31)});
        db.exec(QStringLiteral("INSERT INTO {STAXMST} (EXCHANGE, TAXTYPE, DATEFROM, DATETO, TAXPER) VALUES ('NSE', 'IGST', ?, ?, 18)"),
                {QDate(2017, 7, 1), QDate(2050, 12, 31)});
        db.exec(QStringLiteral("INSERT INTO {TAX_DETAIL} (EXCHANGE, TAXTYPE, GST) VALUES ('NSE', 'TRXNTAX', 'Y'), "
                               "('NSE', 'STAMP', 'N'), ('NSE', 'TAX1', 'Y')"));
        db.exec(QStringLiteral("INSERT INTO {BRANCHMST} (CODE, NAME, STCODE) VALUES ('B27', 'Mumbai', '27'), ('B29', 'Bengaluru', '29')"));
        db.exec(QStringLiteral("INSERT INTO {STATEMST} (CODE, NAME, STATEID, UT) VALUES ('MH', 'Maharashtra', '27', 'N'), "
                               "('KA', 'Karnataka', '29', 'N')"));
        auto rate = [&](const char *type, const char *fut, const char *opt) {
            db.exec(QStringLiteral("INSERT INTO {TAXMASTER} (EXCHANGE, TAXTYPE, CLIENTCD, CODETYPE, DATEFROM, DATETO, FUTPER, OPTPER) "
                                   "VALUES ('NSE', ?, 'ZZZZZZ', 'CLIENT', ?, ?, ?, ?)"),
                    {QString::fromLatin1(type), QDate(2000, 1, 1), QDate(2050, 12, 31), money(fut), money(opt)});
        };
        rate("TRXNTAX", "0.0035", "0.05");
        rate("STAMP", "0.0002", "0.003");
        rate("TAX1", "0.0001", "0.0001");
        auto client = [&](const char *code, const char *name, const char *branch, const char *gstState, const char *method) {
            db.exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME, BRANCHIND, GSTSTATECODE, STATECODE) VALUES (?, ?, ?, ?, 'MH')"),
                    {QString::fromLatin1(code), QString::fromLatin1(name), QString::fromLatin1(branch), QString::fromLatin1(gstState)});
            db.exec(QStringLiteral("INSERT INTO {CUPARTYMST_FIXES} (PARTY_CD, EXCHANGE, BROKERAGEMETHOD, STAXMETHOD, STAXSTAMPFLAG) "
                                   "VALUES (?, 'NSE', ?, 'Charge', 'C')"),
                    {QString::fromLatin1(code), QString::fromLatin1(method)});
        };
        client("A001", "Asha Traders", "B27", "27", "Charge");
        client("B002", "Bhavna Exports", "B29", "27", "Charge");
        client("C003", "Chetan Desai", "B27", "27", "Pay");
        for (const char *account : {"STAX", "TRXN", "STAMPDT", "SEBIFEE", "BROK", "BROK2", "CLGBANK", "CGST-27", "SGST-27", "IGST-29",
                                    "CGST", "SGST", "IGST", "UTT"})
            db.exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME) VALUES (?, ?)"),
                    {QString::fromLatin1(account), QString::fromLatin1(account)});

        db.exec(QStringLiteral("INSERT INTO {CUCONTRACTS} (EXCHANGE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, CONTNAME, MKTLOT) VALUES "
                               "('NSE', 'FUTCUR', 'USDINR', ?, 'FUTCURUSDINR26JUN2025', 1000), "
                               "('NSE', 'FUTCUR', 'USDINR', ?, 'FUTCURUSDINR29JUL2025', 1000)"),
                {expiry, nextExpiry});
        price(day, "FUTCURUSDINR26JUN2025", "83.50");
        price(day, "FUTCURUSDINR29JUL2025", "83.80");
        price(day, "OPTCURUSDINR26JUN2025CE83", "0.30");
        db.exec(QStringLiteral("INSERT INTO {RBIREFRATE} (TRDATE, SYMB, REF_RATE) VALUES (?, 'GBPUSD', 83.45)"), {day});

        // A001 was long 2 June contracts at Friday's close.
        trade("A001", previous, "CF", "-2", "83.40", "0", expiry, "FUTCURUSDINR26JUN2025");
        trade("A001", day, "11", "3", "83.30", "3", expiry, "FUTCURUSDINR26JUN2025", 5001);
        trade("A001", day, "11", "-1", "83.45", "1", expiry, "FUTCURUSDINR26JUN2025", 5002);
        trade("A001", day, "11", "5", "0.25", "2", expiry, "OPTCURUSDINR26JUN2025CE83", 5003, "OPTCUR", "83");
        trade("B002", day, "11", "-5", "83.40", "5", expiry, "FUTCURUSDINR26JUN2025", 5004);
        trade("B002", day, "11", "2", "83.70", "2", nextExpiry, "FUTCURUSDINR29JUL2025", 5005);
        trade("C003", day, "11", "2", "83.20", "-2", expiry, "FUTCURUSDINR26JUN2025", 5006);
        trade("C003", day, "11", "-2", "83.60", "-2", expiry, "FUTCURUSDINR26JUN2025", 5007);
    }

    db::Database &db() { return t.db(); }

    void price(const QDate &d, const char *contract, const char *close)
    {
        t->exec(QStringLiteral("INSERT INTO {CUDAILYPRICE} (WDATE, EXCHANGE, CONTNAME, CLOSPRICE) VALUES (?, 'NSE', ?, ?)"),
                {d, QString::fromLatin1(contract), money(close)});
    }

    void trade(const char *client, const QDate &d, const char *status, const char *qty, const char *price, const char *brok,
               const QDate &exp, const char *name, qint64 tradeNo = 0, const char *instrument = "FUTCUR", const char *strike = "0")
    {
        const Decimal q = Decimal::fromString(QString::fromLatin1(qty));
        t->exec(QStringLiteral("INSERT INTO {CUTRNMAST} (CLIENTCODE, TRADE_DATE, EXCHANGE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, "
                               "SECURITYNAME, TRN_QTY, TRADEPRICE, NETPRICE, TRN_BROK, TRADESTATUS, MULTIPLIER, STRIKEPRICE, "
                               "OPTIONTYPE, TRADENO, BUYSELLIND, BROKRECAL, UNIT, APFLAG, BOOKTYPE, USERID, CTCLID, ORDERNO) "
                               "VALUES (?, ?, 'NSE', ?, 'USDINR', ?, ?, ?, ?, ?, ?, ?, 1000, ?, ?, ?, ?, 'Y', ?, 'A', 'RL', 'U1', ?, ?)"),
                {QString::fromLatin1(client), d, QString::fromLatin1(instrument), exp, QString::fromLatin1(name), money(qty),
                 money(price), money(price), money(brok), QString::fromLatin1(status), money(strike),
                 QString::fromLatin1(instrument).startsWith(QLatin1String("OPT")) ? QStringLiteral("CE") : QStringLiteral("FX"),
                 tradeNo ? QVariant(tradeNo) : QVariant(), q < Decimal() ? QStringLiteral("2") : QStringLiteral("1"),
                 QVariant::fromValue(q / Decimal(1000)), QStringLiteral("111111111111"),
                 tradeNo ? QVariant(1000000000 + tradeNo) : QVariant()});
    }

    billing::BillRunRequest request(const QString &billType = QStringLiteral("DLYMTM"))
    {
        billing::BillRunRequest r;
        r.exchange = QStringLiteral("NSE");
        r.tradeDate = day;
        r.postingDate = posting;
        r.previousDay = previous;
        r.billType = billType;
        r.user = QStringLiteral("OP1");
        r.loginId = QStringLiteral("op1");
        r.machine = QStringLiteral("10.0.0.7");
        r.appVersion = QStringLiteral("1.0.0");
        return r;
    }

    QStringList snapshot() { return tableSnapshot(t); }
};

// A generated day of futures, as the bill run benchmarks generate it
// (bench::generateFuturesDay): `clients` clients K000000... each carrying a
// June position from the Friday before, and `trades` trades at random over
// two dollar-rupee contracts and a euro-rupee one, with their closing prices,
// GST and every charge's rate. With `crossSymbols`, every seventh trade is
// made EURUSD and another seventh USDJPY, without their reference price
// (taken from the day's reference rates, 1.0832 and 151.25, as the bill is
// worked out), their contracts closing at 1.0901 on both days.
struct GeneratedDay {
    TestDb t;
    const QDate previous = bench::kBillPrevious;
    const QDate day = bench::kBillDay;
    const QDate posting = bench::kBillPosting;

    GeneratedDay(int clients, int trades, const QStringList &crossSymbols)
    {
        bench::generateFuturesDay(t.db(), clients, trades);
        db::Transaction tx(t.db());
        t->exec(QStringLiteral("INSERT INTO {RBIREFRATE} (TRDATE, SYMB, REF_RATE) VALUES (?, 'EURUSD', 1.0832), (?, 'USDJPY', 151.25)"),
                {day, day});
        const QStringList seventh{QStringLiteral("EURUSD"), QStringLiteral("USDJPY")};
        for (int i = 0; i < seventh.size(); ++i) {
            if (!crossSymbols.contains(seventh.at(i)))
                continue;
            t->exec(QStringLiteral("UPDATE {CUTRNMAST} SET SYMBOL = ?, REF_PRICE = NULL WHERE CAST(TRADENO AS INTEGER) % 7 = %1")
                        .arg(2 * i),
                    {seventh.at(i)});
            for (const QDate &d : {previous, day})
                t->exec(QStringLiteral("INSERT INTO {CUDAILYPRICE} (WDATE, EXCHANGE, CONTNAME, CLOSPRICE) VALUES (?, 'NSE', ?, 1.0901)"),
                        {d, QString(QStringLiteral("FUTCUR") + seventh.at(i) + QStringLiteral("26JUN2025"))});
        }
        tx.commit();
    }

    db::Database &db() { return t.db(); }

    billing::BillRunRequest request() const
    {
        billing::BillRunRequest r;
        r.exchange = QStringLiteral("NSE");
        r.tradeDate = day;
        r.postingDate = posting;
        r.previousDay = previous;
        r.billType = QStringLiteral("DLYMTM");
        r.user = QStringLiteral("OP1");
        r.machine = QStringLiteral("10.0.0.7");
        return r;
    }
};

} // namespace kovra::test
