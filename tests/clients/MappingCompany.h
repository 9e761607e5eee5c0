#pragma once

#include "TestDb.h"

#include "clients/CodeResolution.h"
#include "db/Database.h"
#include "schema/Schema.h"

#include <QTest>

namespace mappingtest {

using namespace kovra;
using namespace kovra::clients;

using namespace kovra::test;

const QDate kDay{2026, 12, 15};

// A company with a few clients and the masters a case names. Rows are written
// as words, '-' for an empty value:
//   "U user client pro ctcl prefix"   a terminal user-id row
//   "P prefix client"                 a client-code prefix row
//   "TM tmid ucc client [exchange]"   a trading-member row
//   "CP cp tmid ucc client"           a combined custodial row
//   "TC cp client [tmid] [exchange]"  a custodial-participant row
//   "V code" / "C code ctcl"          an admitted client code / CTCL id
class Company {
public:
    Company()
    {
        schema::upgrade(db());
        for (const char *c : {"C001", "C002", "C003", "C004", "C005", "C006", "PRO01"})
            db().exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME) VALUES (?, ?)"), {QString::fromLatin1(c), QString::fromLatin1(c)});
    }
    db::Database &db() { return m_t.db(); }

    void master(const QString &line, const QString &exchange)
    {
        QStringList w = line.split(QLatin1Char(' '));
        for (QString &s : w)
            if (s == QLatin1String("-"))
                s.clear();
        const QString kind = w.takeFirst();
        auto at = [&w](int i, const QString &fallback = {}) { return i < w.size() ? w[i] : fallback; };
        if (kind == QLatin1String("U"))
            db().exec(QStringLiteral("INSERT INTO {CUBRANCHFILE} (EXCHANGE, BRANCHCODE, CLIENTID, PROCLIENT, CTCLID, PREFIX) "
                                     "VALUES (?, ?, ?, ?, ?, ?)"),
                      {exchange, at(0), at(1), at(2), at(3), at(4)});
        else if (kind == QLatin1String("P"))
            db().exec(QStringLiteral("INSERT INTO {CUBRANCHFILE} (EXCHANGE, RECORDTYPE, BRANCHCODE, CLIENTID) VALUES (?, 'P', ?, ?)"),
                      {exchange, at(0), at(1)});
        else if (kind == QLatin1String("V") || kind == QLatin1String("C"))
            db().exec(QStringLiteral("INSERT INTO {CUBRANCHFILE} (EXCHANGE, RECORDTYPE, BRANCHCODE, CTCLID) VALUES (?, ?, ?, ?)"),
                      {exchange, kind, at(0), at(1)});
        else if (kind == QLatin1String("TM"))
            db().exec(QStringLiteral("INSERT INTO {TMMASTER} (TMID, UCC, CLIENTID, EXCHANGE) VALUES (?, ?, ?, ?)"),
                      {at(0), at(1), at(2), at(3, exchange)});
        else if (kind == QLatin1String("CP"))
            db().exec(QStringLiteral("INSERT INTO {CP_TMMST} (CP_CODE, TMID, UCC, CLIENTCD, EXCHANGE) VALUES (?, ?, ?, ?, ?)"),
                      {at(0), at(1), at(2), at(3), exchange});
        else if (kind == QLatin1String("TC"))
            db().exec(QStringLiteral("INSERT INTO {TM_CUST} (CPCODE, CLIENTID, TMID, EXCHANGE) VALUES (?, ?, ?, ?)"),
                      {at(0), at(1), at(2), at(3, exchange)});
        else
            QTest::qFail(qPrintable(QStringLiteral("unknown master row ") + line), __FILE__, __LINE__);
    }

    // One leg: "org user ctcl tmid cp"; the member is the firm's own unless given.
    void leg(const QString &line, const QString &exchange, int n)
    {
        QStringList w = line.split(QLatin1Char(' '));
        for (QString &s : w)
            if (s == QLatin1String("-"))
                s.clear();
        while (w.size() < 5)
            w << QString();
        if (w[3].isEmpty())
            w[3] = QStringLiteral("90871");
        db().exec(QStringLiteral("INSERT INTO {IMPORTLEGS} (IMP_EXCHANGE, IMP_DATE, TRADENO, TRADE_DATE, EXCHANGE, ORGCLIENTID, USERID, "
                                 "CTCLID, TMID, CPCODE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                  {exchange, kDay, n, kDay, exchange, w[0], w[1], w[2], w[3], w[4]});
    }

    // Resolves as a trade reader and its validation do: the custodial
    // cascade, the trading members, then the terminal master.
    QString resolve(const QString &exchange, CustodialVariant variant)
    {
        db::Transaction tx(db());
        LegResolver r(db(), {exchange, kDay, kDay, exchange, QStringLiteral("90871"), QStringLiteral("PRO01")});
        r.custodial(variant);
        r.tradingMembers(exchange);
        TerminalRules rules;
        rules.bse = exchange == QLatin1String("BSE");
        r.terminalClients(rules);
        tx.commit();
        QStringList out;
        auto q = db().query(QStringLiteral("SELECT CLIENTCODE FROM {IMPORTLEGS} ORDER BY TRADENO"));
        while (q.next())
            out << (q.text(0).isEmpty() ? QStringLiteral("-") : q.text(0));
        return out.join(QLatin1Char(' '));
    }

private:
    TestDb m_t;
};

} // namespace mappingtest
