#pragma once

#include "TestDb.h"

#include "core/Decimal.h"
#include "db/Clock.h"
#include "db/Database.h"
#include "schema/Schema.h"

#include <QDate>
#include <QTest>

namespace QTest {
template <>
inline char *toString(const kovra::Decimal &d)
{
    return qstrdup(d.toString().toLatin1().constData());
}
} // namespace QTest

namespace kovra::test {

inline Decimal D(const char *text) { return Decimal::fromString(QString::fromLatin1(text)); }
inline QVariant dec(const char *text) { return QVariant::fromValue(D(text)); }

// A commodity company: exchange NCDEX with its delivery accounts and a
// 12.36 % service tax, clients C001 and C002 (brokerage and service tax
// "Charge"), the clearing member CM01 and one silver contract (multiplier 1,
// market lot 10).
struct DeliveryCompany {
    TestDb t;
    db::ScopedClock clock{QDateTime(QDate(2026, 12, 16), QTime(10, 30, 0))};
    QString exchange = QStringLiteral("NCDEX");
    QString contract = QStringLiteral("FUTCOMSILVER31DEC2026");

    DeliveryCompany()
    {
        schema::upgrade(t.db());
        t->exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, STAXPER, STAXPER_OLD, NEWSTAXDATE, STAXCD, COMCMID, COMCLGBANK, "
                               "PREMDISCOUNTCODE, SALESTAXCONTROLACCOUNT_LST, SALESTAXCONTROLACCOUNT_CST, BROKACCOUNT) "
                               "VALUES ('NCDEX', 12.36, 10, ?, 'STAXAC', 'CM01', 'CLGBANK', 'PREMAC', 'LSTAC', 'CSTAC', 'BROKAC')"),
                {QDate(2010, 1, 1)});
        for (const char *c : {"C001", "C002", "CM01"})
            client(QString::fromLatin1(c));
        t->exec(QStringLiteral("INSERT INTO {COCONTRACTS} (CONTNAME, EXCHANGE, SYMBOL, INSTRUMENT_TYPE, EXPIRYDATE, COMULTIPLIER, MKTLOT) "
                               "VALUES (?, 'NCDEX', 'SILVER', 'FUTCOM', ?, 1, 10)"),
                {contract, QDate(2026, 12, 31)});
    }
    db::Database &db() { return t.db(); }

    void client(const QString &code, const QString &brokMethod = QStringLiteral("Charge"),
                const QString &staxMethod = QStringLiteral("Charge"))
    {
        t->exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME) VALUES (?, ?)"),
                {code, QString(QStringLiteral("Client ") + code)});
        t->exec(QStringLiteral("INSERT INTO {CUPARTYMST_FIXES} (PARTY_CD, EXCHANGE, BROKERAGEMETHOD, STAXMETHOD) VALUES (?, ?, ?, ?)"),
                {code, exchange, brokMethod, staxMethod});
    }
    void methods(const QString &code, const QVariant &brok, const QVariant &stax)
    {
        t->exec(QStringLiteral("UPDATE {CUPARTYMST_FIXES} SET BROKERAGEMETHOD = ?, STAXMETHOD = ? WHERE PARTY_CD = ?"),
                {brok, stax, code});
    }
    // A delivery slab valid over December 2026 unless told otherwise.
    void slab(const QString &owner, const QString &symbol, const QString &basis, const char *fixed, const char *min,
              const QString &exchange = QStringLiteral("NCDEX"), const QString &type = QStringLiteral("DL"),
              const QDate &from = QDate(2026, 12, 1), const QDate &to = QDate(2026, 12, 31))
    {
        t->exec(QStringLiteral("INSERT INTO {CUBROKSLAB} (SLB_CLIENTCD, EXCHANGE, SLB_BROKTYPE, SLB_SYMBOL, SLBFROM, SLBTO, "
                               "BROKTYPE, FIXEDBROK, FIXMIN) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {owner, exchange, type, symbol, from, to, basis, dec(fixed), min ? dec(min) : QVariant()});
    }
    void holiday(const QDate &d, const QString &exchange)
    {
        t->exec(QStringLiteral("INSERT INTO {HOLIDAY} (HDATE, EXCHANGE, REASON) VALUES (?, ?, 'x')"), {d, exchange});
    }
    QString text(const QString &sql, const QVariantList &binds = {})
    {
        return t->scalar(sql, binds).toString();
    }
};

} // namespace kovra::test
