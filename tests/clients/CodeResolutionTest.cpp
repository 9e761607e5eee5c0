#include "TestDb.h"
#include "TestMain.h"

#include "clients/CodeResolution.h"
#include "clients/CodeResolver.h"
#include "db/Database.h"
#include "schema/Schema.h"

#include <QTest>

using namespace kovra;
using namespace kovra::test;
using namespace kovra::clients;

namespace resolutiontest {

const QDate kDay{2026, 12, 15};

// A company with a few clients and the masters a case names. Rows are written
// as words, '-' for an empty value:
//   "U user client pro ctcl prefix"   a terminal user-id row
//   "P prefix client"                 a client-code prefix row
//   "TM tmid ucc client [exchange]"   a trading-member row
//   "CP cp tmid ucc client"           a combined custodial row
//   "TC cp client [tmid] [exchange]"  a custodial-participant row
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

} // namespace resolutiontest
using namespace resolutiontest;

class CodeResolutionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each leg is "org user ctcl tmid cp"; the firm's member is 90871, so a
    // leg whose org is 90871 (or OWN) is a pro trade. "!" expects a clash
    // whose message names the rows given after it.
    void resolution_data()
    {
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<QStringList>("masters");
        QTest::addColumn<QStringList>("legs");
        QTest::addColumn<int>("variant");
        QTest::addColumn<QString>("expected");
        const int none = int(CustodialVariant::None), cp = int(CustodialVariant::CpThenCustodian),
                  cpOfMember = int(CustodialVariant::CustodianOfMember);
        const QStringList fourRows = {"U 100 C001 PRO01 - -", "U 100 C002 C002 CTCL00000001 -", "U 100 C003 C003 - X9",
                                      "U 100 C004 C004 CTCL00000001 X9"};
        QTest::newRow("most specific terminal row first")
            << "NSE" << fourRows
            << QStringList{"X9 100 CTCL00000001", "X9 100 -", "K1 100 CTCL00000001", "K1 100 -", "K1 101 -"} << none
            << "C004 C003 C002 C001 -";
        QTest::newRow("pro trades take the pro client in the same order")
            << "NSE" << QStringList{"U 100 - C005 - -", "U 100 - C006 CTCL00000001 -"}
            << QStringList{"90871 100 CTCL00000001", "OWN 100 -", "90871 555 -"} << none << "C006 C005 PRO01";
        QTest::newRow("leading zeros count for clients, not for pro clients")
            << "NSE" << QStringList{"U 0042 C001 C005 - -"}
            << QStringList{"90871 42 -", "K1 42 -", "K1 0042 -", "90871 0042 -"} << none << "C005 - C001 C001";
        QTest::newRow("CTCL ids compare on 12 characters, 13 on BSE")
            << "NSE" << QStringList{"U 200 C002 - 1234567890123 -"} << QStringList{"K1 200 123456789012X"} << none << "C002";
        QTest::newRow("BSE compares 13 CTCL characters")
            << "BSE" << QStringList{"U 200 C002 - 1234567890123 -"} << QStringList{"K1 200 123456789012X"} << none << "-";
        QTest::newRow("prefix rows, then the client master")
            << "NSE" << QStringList{"P AB C003"} << QStringList{"AB77 300 -", "C004 300 -", "ZZ 300 -"} << none << "C003 C004 -";
        QTest::newRow("a terminal client hides the client master")
            << "NSE" << QStringList{"U 300 C001 - - -"} << QStringList{"C004 300 -"} << none << "C001";
        QTest::newRow("rows of another exchange map nothing")
            << "NSE" << QStringList{"TM 500 - C001 BSE", "TC CP1 C002 - BSE"} << QStringList{"ZZ 9 - 500 CP1"} << cp << "-";
        QTest::newRow("the member's UCC row wins over its member-wide row on every exchange")
            << "BSE" << QStringList{"TM 500 - C001", "TM 500 U1 C002"} << QStringList{"U1 9 - 500", "U2 9 - 500"} << none
            << "C002 C001";
        QTest::newRow("the same on NSE")
            << "NSE" << QStringList{"TM 500 - C001", "TM 500 U1 C002"} << QStringList{"U1 9 - 500", "U2 9 - 500"} << none
            << "C002 C001";
        QTest::newRow("combined rows in their order, the custodian over all")
            << "NSE" << QStringList{"CP CP1 - U1 C001", "CP CP2 600 - C002", "CP - 600 U3 C003", "TC CP4 C004"}
            << QStringList{"U1 9 - 600 CP1", "U2 9 - 600 CP2", "U3 9 - 600 CP9", "U3 9 - 600 CP4"} << cp << "C001 C002 C003 C004";
        QTest::newRow("a custodian row of the member only")
            << "NSE" << QStringList{"TC CP4 C004 600", "TC CP5 C005 700"} << QStringList{"U1 9 - 600 CP4", "U1 9 - 600 CP5"}
            << cpOfMember << "C004 -";
        QTest::newRow("the custodial cascade comes before the trading members")
            << "NSE" << QStringList{"TC CP4 C004", "TM 600 - C001"} << QStringList{"U1 9 - 600 CP4", "U1 9 - 600 CP9"} << cp
            << "C004 C001";
        QTest::newRow("two prefix rows of one code clash")
            << "NSE" << QStringList{"P AB C003", "P ABC C004"} << QStringList{"ABC1 300 -"} << none
            << "!user id AB |user id ABC |ABC1";
        QTest::newRow("two rows of one user id clash")
            << "NSE" << QStringList{"U 300 C001 - - -", "U 300 C002 - - -"} << QStringList{"K1 300 -"} << none
            << "!client C001|client C002|user id 300";
        QTest::newRow("two rows of one member clash")
            << "NSE" << QStringList{"TM 500 - C001", "TM 500 - C002"} << QStringList{"K1 9 - 500"} << none
            << "!TM id 500 client C001|TM id 500 client C002";
    }
    void resolution()
    {
        QFETCH(QString, exchange);
        QFETCH(QStringList, masters);
        QFETCH(QStringList, legs);
        QFETCH(int, variant);
        QFETCH(QString, expected);
        Company c;
        for (const QString &m : masters)
            c.master(m, exchange);
        for (int i = 0; i < legs.size(); ++i)
            c.leg(legs[i], exchange, i + 1);
        if (!expected.startsWith(QLatin1Char('!'))) {
            QCOMPARE(c.resolve(exchange, CustodialVariant(variant)), expected);
            return;
        }
        try {
            c.resolve(exchange, CustodialVariant(variant));
            QFAIL("a trade of two mapping rows was resolved");
        } catch (const MappingClash &e) {
            QVERIFY(e.text().startsWith(QLatin1String("Duplicate Entry Exist in Data!\n")));
            for (const QString &part : expected.mid(1).split(QLatin1Char('|')))
                QVERIFY2(e.text().contains(part), qPrintable(e.text()));
        }
        QCOMPARE(c.db().scalar(QStringLiteral("SELECT COUNT(*) FROM {IMPORTLEGS} WHERE CLIENTCODE IS NOT NULL")).toInt(), 0);
    }

    // Margin lines name the member and the client's UCC: the member's UCC row
    // first, then its member-wide row, as the trade files.
    void marginLinesTakeTheMembersUccRowFirst()
    {
        Company c;
        c.master(QStringLiteral("TM 500 - C001"), QStringLiteral("NSE"));
        c.master(QStringLiteral("TM 500 U1 C002"), QStringLiteral("NSE"));
        const CodeResolver r(c.db(), QStringLiteral("NSE"), {{CodeRule::TradingMember, Reach::Unresolved, CodeKey::Tmid}});
        QList<CodedRow> rows(2);
        rows[0].tmid = rows[1].tmid = QStringLiteral("500");
        rows[0].actualCode = QStringLiteral("U1");
        rows[1].actualCode = QStringLiteral("U2");
        r.resolveAll(rows);
        QCOMPARE(rows[0].clientCd, QStringLiteral("C002"));
        QCOMPARE(rows[1].clientCd, QStringLiteral("C001"));
    }
};

KOVRA_TEST(CodeResolutionTest)
#include "CodeResolutionTest.moc"
