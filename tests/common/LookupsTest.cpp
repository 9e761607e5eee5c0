/*
 * Exercises the look-ups that answer questions about clients, branches, states, balances and
 * duplicates, against a few rows inserted for the purpose. Each test opens its own database, so
 * nothing carries over between tests. Inside several of them the rows grow step by step and the
 * same question is asked again to see the answer change, which makes the order of the statements
 * matter. An unknown party code leads to an empty answer or to a refusal, depending on the
 * function.
 */
#include "CommonFixture.h"
#include "TestMain.h"

#include "core/Refusal.h"

#include "common/Lookups.h"

#include <QTest>

using namespace kovra;
using namespace kovra::test;

class LookupsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void clientLookUps()
    {
        TestDb t;
        prepareCommon(t);
        addParty(t, QStringLiteral("C001"), QStringLiteral("Asha Traders"), QStringLiteral("MUM"));
        t->exec(QStringLiteral("INSERT INTO {CUPARTYMST_FIXES} (PARTY_CD, EXCHANGE) VALUES ('C001', 'NSE')"));
        auto &db = t.db();
        // Case and trailing blanks count: neither c001 nor C001 followed by a blank is the client
        // C001.
        QVERIFY(ClientExists(db, QStringLiteral("C001")));
        QVERIFY(!ClientExists(db, QStringLiteral("c001")));
        QVERIFY(!ClientExists(db, QStringLiteral("C001 ")));
        // The set-wise look-up tells the same of each code, past a query's share of codes.
        QSet<QString> asked{QStringLiteral("C001"), QStringLiteral("c001"), QStringLiteral("C001 ")};
        // With the three codes above this makes 1,203, of which only C001 is a client so far.
        for (int i = 0; i < 1200; ++i)
            asked.insert(QStringLiteral("N%1").arg(i));
        QCOMPARE(ExistingClients(db, asked), QSet<QString>{QStringLiteral("C001")});
        // One of the filler codes becomes a client, so the second look-up must find it among the
        // 1,203 as well as the code found before.
        addParty(t, QStringLiteral("N1199"), QStringLiteral("Late"), QStringLiteral("MUM"));
        QCOMPARE(ExistingClients(db, asked), (QSet<QString>{QStringLiteral("C001"), QStringLiteral("N1199")}));
        QCOMPARE(ExistingClients(db, {}), QSet<QString>());
        QVERIFY(ClientExchExists(db, QStringLiteral("NSE"), QStringLiteral("C001")));
        QVERIFY(!ClientExchExists(db, QStringLiteral("MCX"), QStringLiteral("C001")));
        QCOMPARE(GetPartyName(db, QStringLiteral("C001")), QStringLiteral("Asha Traders"));
        // For the name, an unknown code gives an empty string, whereas the three calls at the end
        // throw a Refusal for it.
        QCOMPARE(GetPartyName(db, QStringLiteral("NOSUCH")), QString());
        QCOMPARE(GetPartyBranch(db, QStringLiteral("C001")), QStringLiteral("MUM"));
        // The party exists but has no value here, which gives an empty string; the refusal further
        // down is for a party that does not exist.
        QCOMPARE(GetPartyRm(db, QStringLiteral("C001")), QString());
        QVERIFY_THROWS_EXCEPTION(Refusal, GetPartyBranch(db, QStringLiteral("NOSUCH")));
        QVERIFY_THROWS_EXCEPTION(Refusal, GetPartyRm(db, QStringLiteral("NOSUCH")));
        QVERIFY_THROWS_EXCEPTION(Refusal, GetPartyGroup(db, QStringLiteral("NOSUCH")));
    }

    void gstStateFallsBackOnTheCompanyDefault()
    {
        TestDb t;
        prepareCommon(t);
        auto &db = t.db();
        // OWN has a GST state of its own, DEF leaves it to the default, and NOST has a GST state
        // but no STATECODE, which is enough to get no answer.
        t->exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, STATECODE, GSTSTATECODE) VALUES "
                               "('OWN', 'MH', '27'), ('DEF', 'MH', NULL), ('NOST', NULL, '27')"));
        t->exec(QStringLiteral("INSERT INTO {BRANCHMST} (CODE, STCODE) VALUES ('B1', '24'), ('B2', NULL)"));
        t->exec(QStringLiteral("INSERT INTO {STATEMST} (CODE) VALUES ('MH')"));
        // without the NSE parameter row nothing is answered
        QCOMPARE(GetPartyGstState(db, QStringLiteral("OWN")), QString());
        QCOMPARE(GetBranchGstState(db, QStringLiteral("B1")), QString());
        // From here on the same calls do answer. OWN and B1 keep their own 27 and 24, while DEF
        // and B2 take this 29.
        t->exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, DEF_STCODE) VALUES ('NSE', '29')"));
        QCOMPARE(GetPartyGstState(db, QStringLiteral("OWN")), QStringLiteral("27"));
        QCOMPARE(GetPartyGstState(db, QStringLiteral("DEF")), QStringLiteral("29"));
        QCOMPARE(GetPartyGstState(db, QStringLiteral("NOST")), QString());
        QCOMPARE(GetPartyGstState(db, QStringLiteral("NOSUCH")), QString());
        QCOMPARE(GetBranchGstState(db, QStringLiteral("B1")), QStringLiteral("24"));
        QCOMPARE(GetBranchGstState(db, QStringLiteral("B2")), QStringLiteral("29"));
        QVERIFY(BranchExists(db, QStringLiteral("B1")));
        QVERIFY(!BranchExists(db, QStringLiteral("b1")));
        QVERIFY(StateExists(db, QStringLiteral("MH")));
        QVERIFY(!StateExists(db, QStringLiteral("GJ")));
    }

    // The rows show that the balance is credits less debits up to and including the to-date, and
    // that the from-date does not cut off earlier entries: the credit of 10 March counts in a
    // balance asked from 1 April.
    void ledgerBalance_data()
    {
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("balance");
        // C001: credit 100 NSE on 10-03, debit 30 NSE on 05-04, credit 50 MCX on 06-04, debit 20 NSE on 01-05
        QTest::newRow("one exchange") << "NSE" << QDate(2024, 4, 1) << QDate(2024, 4, 30) << "70";
        QTest::newRow("All") << "All" << QDate(2024, 4, 1) << QDate(2024, 4, 30) << "120";
        QTest::newRow("other exchange") << "MCX" << QDate(2024, 4, 1) << QDate(2024, 4, 30) << "50";
        // Only the spelling All covers all exchanges; in lower case it is taken as an exchange
        // that no entry has.
        QTest::newRow("all is exact") << "all" << QDate(2024, 4, 1) << QDate(2024, 4, 30) << "0";
        // 100 - 30 - 20 = 50: the debit dated on the to-date itself is included.
        QTest::newRow("to-date ends the balance") << "NSE" << QDate(2024, 4, 1) << QDate(2024, 5, 1) << "50";
        // A from-date after the to-date is not refused and gives the same 70 as the first row.
        QTest::newRow("from after to") << "NSE" << QDate(2024, 4, 10) << QDate(2024, 4, 1) << "70";
        QTest::newRow("before every row") << "All" << QDate(2024, 1, 1) << QDate(2024, 2, 1) << "0";
    }
    void ledgerBalance()
    {
        QFETCH(QString, exchange);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QString, balance);
        TestDb t;
        prepareCommon(t);
        // The unused side is passed sometimes as 0 and sometimes as nullptr; both must add nothing
        // to the balance.
        addEntry(t, QStringLiteral("C001"), QDate(2024, 3, 10), "0", "100");
        addEntry(t, QStringLiteral("C001"), QDate(2024, 4, 5), "30", nullptr);
        addEntry(t, QStringLiteral("C001"), QDate(2024, 4, 6), nullptr, "50", QStringLiteral("MCX"));
        addEntry(t, QStringLiteral("C001"), QDate(2024, 5, 1), "20", "0");
        // Another client's entry, large enough to show at once if the client filter fails.
        addEntry(t, QStringLiteral("C002"), QDate(2024, 4, 5), "999", "0");
        QCOMPARE(GetLedgerBalance(t.db(), QStringLiteral("C001"), exchange, from, to), Decimal::fromString(balance));
    }

    void duplicateChecks()
    {
        TestDb t;
        prepareCommon(t);
        auto &db = t.db();
        const QDate day(2024, 4, 15);
        // contracts written before the table had its unique name key
        t->exec(QStringLiteral("DROP INDEX CUCONTRACTS_NAME_IDX"));
        t->exec(QStringLiteral("INSERT INTO {CUCONTRACTS} (EXCHANGE, CONTNAME, EXPIRYDATE) VALUES "
                               "('NSE', 'USDINR24APR', ?), ('BSE', 'USDINR24APR', ?), ('NSE', 'EURINR24MAR', ?), "
                               "('NSE', 'EURINR24MAR', ?)"),
                {QDate(2024, 4, 26), QDate(2024, 4, 26), QDate(2024, 3, 26), QDate(2024, 3, 26)});
        // expired twins and one name on two exchanges are no duplicate
        QVERIFY(!DupContractsExist(db, day));
        // Asked for 1 March, the EURINR24MAR twins, which expire on 26 March, are still running
        // and do count.
        QVERIFY(DupContractsExist(db, QDate(2024, 3, 1)));

        // The same contract three times, but differing in strike and option type or in exchange,
        // so none repeats another.
        t->exec(QStringLiteral("INSERT INTO {CUDAILYPRICE} (WDATE, EXCHANGE, CONTNAME, STRIKEPRICE, OPTIONTYPE) VALUES "
                               "(?, 'NSE', 'USDINR24APR', 0, 'FX'), (?, 'NSE', 'USDINR24APR', 83.5, 'CE'), "
                               "(?, 'BSE', 'USDINR24APR', 0, 'FX')"),
                {day, day, day});
        QVERIFY(!DupPricesExist(db, day, QStringLiteral("NSE")));
        // Repeats the first price in date, exchange, contract, strike and option type, which makes
        // a duplicate on NSE and leaves BSE as it was.
        t->exec(QStringLiteral("INSERT INTO {CUDAILYPRICE} (WDATE, EXCHANGE, CONTNAME, STRIKEPRICE, OPTIONTYPE) VALUES "
                               "(?, 'NSE', 'USDINR24APR', 0, 'FX')"),
                {day});
        QVERIFY(DupPricesExist(db, day, QStringLiteral("NSE")));
        QVERIFY(!DupPricesExist(db, day, QStringLiteral("BSE")));

        QVERIFY(!BillsExistOn(db, day));
        t->exec(QStringLiteral("INSERT INTO {CUBILL} (CLIENTID, BDATE) VALUES ('C001', ?)"), {day});
        QVERIFY(BillsExistOn(db, day));
        // Only bills of the very day count, so the next day has none.
        QVERIFY(!BillsExistOn(db, day.addDays(1)));
    }
};

KOVRA_TEST(LookupsTest)
#include "LookupsTest.moc"
