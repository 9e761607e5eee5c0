/*
 * Checks that ClientDelete turns down a client with trades or ledger entries, removes the rows of
 * one without them, and leaves the client alone when a statement fails halfway. A test saves the
 * client of ClientFixture.h, adds whatever rows its case needs, calls remove and compares
 * leftovers() before and after. The client code C001 and the margin heads CC001 and DC001 have to
 * match the codes that newClient() fills in.
 */
#include "ClientFixture.h"
#include "MastersTestSupport.h"
#include "TestMain.h"

#include "masters/ClientDelete.h"

#include <QTest>

using namespace kovra;
using namespace kovra::masters;

namespace clientdeletetest {

using kovra::test::countOf;

// Rows that still name the client or its margin heads.
int leftovers(db::Database &db)
{
    // The first three tables are searched for the client and both margin heads, the last three for
    // the client code alone. The _LOG tables are left out on purpose of the count, since their
    // copies outlive the client and the sum could not reach 0 otherwise.
    int n = 0;
    const QVariantList parties = {QStringLiteral("C001"), QStringLiteral("CC001"), QStringLiteral("DC001")};
    n += countOf(db, QStringLiteral("SELECT COUNT(*) FROM {CUPARTYMST} WHERE PAR_CODE IN (?, ?, ?)"), parties);
    n += countOf(db, QStringLiteral("SELECT COUNT(*) FROM {CUPARTYMST_FIXES} WHERE PARTY_CD IN (?, ?, ?)"), parties);
    n += countOf(db, QStringLiteral("SELECT COUNT(*) FROM {PARTYTRN} WHERE PARTY_CD IN (?, ?, ?)"), parties);
    n += countOf(db, QStringLiteral("SELECT COUNT(*) FROM {CUPARTYMST_STATUS} WHERE CODE = 'C001'"));
    n += countOf(db, QStringLiteral("SELECT COUNT(*) FROM {BANKDETAILS} WHERE CLIENTCODE = 'C001'"));
    n += countOf(db, QStringLiteral("SELECT COUNT(*) FROM {CLIENT_LIST} WHERE CODE = 'C001'"));
    return n;
}


class ClientDeleteTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void deleteRefusesClientsWithEntries_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("message");
        // This case stores a ledger entry as well as the trade, so the message shows which check
        // answers first.
        QTest::newRow("a trade, before the ledger test") << "trade" << "Transactions Exists for this client!";
        QTest::newRow("a ledger entry") << "ledger" << "Financial Entries Exists for this client!";
        // In SQL a comparison with NULL is neither true nor false, so a plain "NARR is not
        // Op.Balance" would pass over this entry and let the delete through.
        QTest::newRow("a ledger entry without narration") << "nullNarration" << "Financial Entries Exists for this client!";
        QTest::newRow("an entry of its margin head") << "marginLedger" << "Financial Entries Exists for this client!";
    }

    void deleteRefusesClientsWithEntries()
    {
        QFETCH(QString, entry);
        QFETCH(QString, message);
        test::TestDb t;
        test::prepareClientCompany(t.db());
        ScopedRecorder rec;
        test::saveClient(t.db(), test::newClient(), test::saveContext(), rec);
        const QString ledger = QStringLiteral("INSERT INTO {PARTYTRN} (PARTY_CD, NARR, DEBIT, CREDIT) VALUES (?, ?, 10, 0)");
        if (entry == QLatin1String("trade")) {
            t->exec(QStringLiteral("INSERT INTO {CUTRNMAST} (CLIENTCODE) VALUES ('C001')"));
            t->exec(ledger, {QStringLiteral("C001"), QStringLiteral("Bill")});
        } else if (entry == QLatin1String("ledger")) {
            t->exec(ledger, {QStringLiteral("C001"), QStringLiteral("Bill")});
        } else if (entry == QLatin1String("nullNarration")) {
            t->exec(ledger, {QStringLiteral("C001"), QString()});
        } else {
            t->exec(ledger, {QStringLiteral("DC001"), QStringLiteral("Margin")});
        }
        // Counted after the entry went in, so that the entry itself must survive the refused
        // delete too.
        const int before = leftovers(t.db());
        rec.clear();
        const auto refusal = test::refusalOf(
            [&] { ClientDelete::remove(t.db(), QStringLiteral("C001"), QStringLiteral("CC001"), QStringLiteral("DC001"), test::saveContext()); });
        QVERIFY(refusal);
        QCOMPARE(refusal->text(), message);
        QCOMPARE(leftovers(t.db()), before);
    }

    void deleteRemovesEveryRowOfTheClient()
    {
        test::TestDb t;
        test::prepareClientCompany(t.db());
        ScopedRecorder rec;
        test::saveClient(t.db(), test::newClient(), test::saveContext(), rec);
        // Opening balances of the client and of a margin head do not block the delete.
        t->exec(QStringLiteral("INSERT INTO {PARTYTRN} (PARTY_CD, NARR, EXCHANGE, CREDIT) VALUES ('CC001', 'Op.Balance', 'NSE', 5)"));
        t->exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME) VALUES ('OTHER', 'KEEP ME')"));
        QVERIFY(leftovers(t.db()) > 0);

        // check() only looks and leaves the rows in place. The blanks around the code show that
        // both check() and remove() accept it untrimmed.
        ClientDelete::check(t.db(), QStringLiteral(" C001 "), QStringLiteral("CC001"), QStringLiteral("DC001"));
        QVERIFY(leftovers(t.db()) > 0);
        // Counted now because the delete empties these rows; the number is needed below to compare
        // with the logged copies.
        const int settings = countOf(t.db(), QStringLiteral("SELECT COUNT(*) FROM {CUPARTYMST_FIXES} WHERE PARTY_CD = 'C001'"));
        QVERIFY(settings > 0);
        ClientDelete::remove(t.db(), QStringLiteral(" C001 "), QStringLiteral("CC001"), QStringLiteral("DC001"), test::saveContext());
        QCOMPARE(leftovers(t.db()), 0);
        QCOMPARE(countOf(t.db(), QStringLiteral("SELECT COUNT(*) FROM {CUPARTYMST}")), 1);
        // The audit copies stay, and the delete was logged once, as "DELETE", with
        // every exchange's settings; it never was before, so the log summary
        // always counted 0 deleted clients.
        QCOMPARE(countOf(t.db(), QStringLiteral("SELECT COUNT(*) FROM {CUPARTYMST_LOG} WHERE PAR_CODE = 'C001'")), 2);
        // The user and the machine address come from saveContext(). It passes "clerk" in small
        // letters, and the log is expected to hold CLERK.
        QCOMPARE(countOf(t.db(), QStringLiteral("SELECT COUNT(*) FROM {CUPARTYMST_LOG} WHERE PAR_CODE = 'C001' AND STATUS = 'DELETE' "
                                                "AND LOGIN_USERID = 'CLERK' AND MACHINEIP = '10.0.0.7' AND PAR_NAME IS NOT NULL")),
                 1);
        // The join ties the logged settings to the logged client by code, change date and status.
        // A settings copy stamped with another CHNGDATE than the client's copy would drop out, and
        // the count would fall short of the number taken before the delete.
        QCOMPARE(countOf(t.db(), QStringLiteral("SELECT COUNT(*) FROM {CUPARTYMST_FIXES_LOG} f JOIN {CUPARTYMST_LOG} p "
                                                "ON p.PAR_CODE = f.PARTY_CD AND p.CHNGDATE = f.CHNGDATE AND p.STATUS = f.STATUS "
                                                "WHERE f.PARTY_CD = 'C001' AND f.STATUS = 'DELETE'")),
                 settings);
    }

    void aFailedDeleteLeavesTheClient()
    {
        test::TestDb t;
        test::prepareClientCompany(t.db());
        ScopedRecorder rec;
        test::saveClient(t.db(), test::newClient(), test::saveContext(), rec);
        const int before = leftovers(t.db());
        // The checks read three statements; fail in the middle of the deletes.
        t->failStatement(8);
        QVERIFY_THROWS_EXCEPTION(std::exception, ClientDelete::remove(t.db(), QStringLiteral("C001"), QStringLiteral("CC001"),
                                                                     QStringLiteral("DC001"), test::saveContext()));
        // Switch the failure off first, because leftovers() runs six statements itself.
        t->failStatement(0);
        QCOMPARE(leftovers(t.db()), before);
    }
};

KOVRA_TEST(ClientDeleteTest)

} // namespace clientdeletetest

#include "ClientDeleteTest.moc"
