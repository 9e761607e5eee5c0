/*
 * Checks which client code a trade leg receives when several mapping masters could answer. Each
 * data row writes its masters and legs as short strings, which Company turns into table rows;
 * resolve() then runs the steps and gives back one code for each leg, with "-" for none. Where
 * only terminal masters are involved, the in-memory cache is asked about the same legs and may not
 * contradict the steps. The last case puts the trading member rule to work on rows held in memory
 * instead of a table.
 */
#include "MappingCompany.h"
#include "TestMain.h"

#include "clients/CodeResolution.h"
#include "clients/CodeResolver.h"
#include "db/Database.h"
#include "schema/Schema.h"

#include <QTest>

#include <algorithm>

using namespace kovra;
using namespace kovra::test;
using namespace kovra::clients;

using namespace mappingtest;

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
        // Held as int because the data column is an int; resolution() casts the value back to the
        // enum.
        const int none = int(CustodialVariant::None), cp = int(CustodialVariant::CpThenCustodian),
                  cpOfMember = int(CustodialVariant::CustodianOfMember);
        // A terminal row reads: user id, client, pro client, CTCL id, org, with "-" for empty.
        // User 100 with org X9 and the CTCL id fits all four rows and gets C004, the one that
        // names both. Without the CTCL id X9 gets C003, and org K1 gets C002 with the id and C001
        // without it.
        const QStringList fourRows = {"U 100 C001 PRO01 - -", "U 100 C002 C002 CTCL00000001 -", "U 100 C003 C003 - X9",
                                      "U 100 C004 C004 CTCL00000001 X9"};
        QTest::newRow("most specific terminal row first")
            << "NSE" << fourRows
            << QStringList{"X9 100 CTCL00000001", "X9 100 -", "K1 100 CTCL00000001", "K1 100 -", "K1 101 -"} << none
            << "C004 C003 C002 C001 -";
        // These rows have no client, only a pro client. User 555 has no row at all, so that leg
        // falls back to PRO01.
        QTest::newRow("pro trades take the pro client in the same order")
            << "NSE" << QStringList{"U 100 - C005 - -", "U 100 - C006 CTCL00000001 -"}
            << QStringList{"90871 100 CTCL00000001", "OWN 100 -", "90871 555 -"} << none << "C006 C005 PRO01";
        // 42 finds the row 0042 for a pro trade (C005) but not for a client's trade. The last leg
        // is a pro trade whose id equals the row's exactly, and it takes the client C001, not the
        // pro client.
        QTest::newRow("leading zeros count for clients, not for pro clients")
            << "NSE" << QStringList{"U 0042 C001 C005 - -"}
            << QStringList{"90871 42 -", "K1 42 -", "K1 0042 -", "90871 0042 -"} << none << "C005 - C001 C001";
        // The two ids share 123456789012 and differ in the 13th character, 3 against X. They are
        // equal here and different in the BSE row that follows.
        QTest::newRow("CTCL ids compare on 12 characters, 13 on BSE")
            << "NSE" << QStringList{"U 200 C002 - 1234567890123 -"} << QStringList{"K1 200 123456789012X"} << none << "C002";
        QTest::newRow("BSE compares 13 CTCL characters")
            << "BSE" << QStringList{"U 200 C002 - 1234567890123 -"} << QStringList{"K1 200 123456789012X"} << none << "-";
        // AB77 starts with AB and gets C003. C004 fits no prefix but is itself a code in the
        // client master, and ZZ is neither.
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
        // The fourth leg also fits the row for member 600 and U3, which gave C003 to the third.
        // The custodian row for CP4 overrides it.
        QTest::newRow("combined rows in their order, the custodian over all")
            << "NSE" << QStringList{"CP CP1 - U1 C001", "CP CP2 600 - C002", "CP - 600 U3 C003", "TC CP4 C004"}
            << QStringList{"U1 9 - 600 CP1", "U2 9 - 600 CP2", "U3 9 - 600 CP9", "U3 9 - 600 CP4"} << cp << "C001 C002 C003 C004";
        // With this variant the custodian row's member must be the leg's: the row for CP5 names
        // 700, so a leg of member 600 gets nothing from it.
        QTest::newRow("a custodian row of the member only")
            << "NSE" << QStringList{"TC CP4 C004 600", "TC CP5 C005 700"} << QStringList{"U1 9 - 600 CP4", "U1 9 - 600 CP5"}
            << cpOfMember << "C004 -";
        QTest::newRow("the custodial cascade comes before the trading members")
            << "NSE" << QStringList{"TC CP4 C004", "TM 600 - C001"} << QStringList{"U1 9 - 600 CP4", "U1 9 - 600 CP9"} << cp
            << "C004 C001";
        // ABC1 starts with both prefixes. The longer one does not win; the trade is refused.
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
        // Trade numbers follow the order of the legs, so the cache query below, sorted by TRADENO,
        // lines up with the resolved codes by index.
        for (int i = 0; i < legs.size(); ++i)
            c.leg(legs[i], exchange, i + 1);
        if (!expected.startsWith(QLatin1Char('!'))) {
            // What the in-memory cache answers while a file is read agrees
            // with the steps wherever it answers (it speaks for the terminal
            // master only).
            QStringList cached;
            const bool terminalOnly = std::all_of(masters.begin(), masters.end(), [](const QString &m) {
                return m.startsWith(QLatin1String("U ")) || m.startsWith(QLatin1String("P "));
            });
            if (terminalOnly) {
                TerminalRules rules;
                rules.bse = exchange == QLatin1String("BSE");
                const TerminalClientCache cache(c.db(), exchange, rules, QStringLiteral("PRO01"));
                auto q = c.db().query(QStringLiteral("SELECT USERID, ORGCLIENTID, TMID FROM {IMPORTLEGS} ORDER BY TRADENO"));
                while (q.next())
                    cached << cache.clientOf(q.text(0), q.text(1), q.text(2));
            }
            const QString resolved = c.resolve(exchange, CustodialVariant(variant));
            QCOMPARE(resolved, expected);
            // An empty answer from the cache is passed over: it may leave a leg open, but a code
            // it does give must be the one the steps found.
            const QStringList codes = resolved.split(QLatin1Char(' '));
            for (int i = 0; i < cached.size(); ++i)
                if (!cached[i].isEmpty())
                    QCOMPARE(cached[i], codes[i]);
            return;
        }
        try {
            c.resolve(exchange, CustodialVariant(variant));
            QFAIL("a trade of two mapping rows was resolved");
        } catch (const MappingClash &e) {
            QVERIFY(e.text().startsWith(QLatin1String("Duplicate Entry Exist in Data!\n")));
            // The spaces inside the parts count: "user id AB " with its trailing space is not
            // satisfied by the row for ABC, so both rows must be named.
            for (const QString &part : expected.mid(1).split(QLatin1Char('|')))
                QVERIFY2(e.text().contains(part), qPrintable(e.text()));
        }
        // A clash leaves no leg with a client code, not even one that an earlier step could have
        // filled.
        QCOMPARE(c.db().scalar(QStringLiteral("SELECT COUNT(*) FROM {IMPORTLEGS} WHERE CLIENTCODE IS NOT NULL")).toInt(), 0);
    }

    // Margin lines name the member and the client's UCC: the member's UCC row
    // first, then its member-wide row, as the trade files.
    void marginLinesTakeTheMembersUccRowFirst()
    {
        Company c;
        c.master(QStringLiteral("TM 500 - C001"), QStringLiteral("NSE"));
        c.master(QStringLiteral("TM 500 U1 C002"), QStringLiteral("NSE"));
        // Only the trading member rule is given, so no other master can supply a code. U1 has a
        // row of its own, while U2 falls to the member-wide one.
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
