/*
 * Checks adding, finding and deleting single contracts from what a user enters. saveContract
 * builds the contract name from type, symbol and expiry, adds a row once and refuses a second
 * save. Refusals are thrown; test::refusalOf runs a call and hands back the refusal, or nothing if
 * the call went through. rows() then shows whether the table changed, because a refused call must
 * leave it alone.
 */
#include "MastersTestSupport.h"
#include "TestMain.h"

#include "masters/ContractSpec.h"

#include <QTest>

using namespace kovra;
using namespace kovra::masters;

namespace contractspectest {

QStringList rows(db::Database &db)
{
    QStringList out;
    auto q = db.query(QStringLiteral("SELECT EXCHANGE, CONTNAME, MKTLOT, COMULTIPLIER, STRIKEPRICE FROM {CUCONTRACTS}"));
    while (q.next())
        out << QStringLiteral("%1 %2 %3 %4 %5").arg(q.text(0), q.text(1), q.decimal(2).toString(), q.decimal(3).toString(),
                                                    q.decimal(4).toString());
    out.sort();
    return out;
}

// The expiry is text as a user types it, and 26-12-2026 becomes the 26DEC2026 at the end of the
// stored name. The lot comes first because it is what the tests vary.
ContractEntry entry(const QString &lot, const QString &exchange = QStringLiteral("NSE"))
{
    return {exchange, QStringLiteral("FUTCUR"), QStringLiteral("USDINR"), QStringLiteral("26-12-2026"), lot};
}


class ContractSpecTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void addsOnceAndNeverEdits()
    {
        test::TestDb t;
        test::prepareContractTables(t.db());
        QVERIFY(!test::refusalOf([&] { saveContract(t.db(), entry("1000")); }));
        QCOMPARE(rows(t.db()), QStringList{"NSE FUTCURUSDINR26DEC2026 1000 1 0"});
        // The lot differs from the first save on purpose: with 1000 again, an overwritten row
        // would look the same as an untouched one.
        const auto again = test::refusalOf([&] { saveContract(t.db(), entry("2000")); });
        QVERIFY(again);
        QCOMPARE(again->text(), QStringLiteral("Contract Master Can't be Edited"));
        QCOMPARE(rows(t.db()), QStringList{"NSE FUTCURUSDINR26DEC2026 1000 1 0"});
        const auto found = findContract(t.db(), "NSE", "FUTCURUSDINR26DEC2026");
        QVERIFY(found);
        QCOMPARE(found->expiry, QStringLiteral("26-12-2026"));
        QCOMPARE(found->lot, QStringLiteral("1000"));
        QVERIFY(!findContract(t.db(), "BSE", "FUTCURUSDINR26DEC2026"));
        // An empty name finds nothing, even with contracts on the exchange.
        QVERIFY(!findContract(t.db(), "NSE", ""));
    }

    void lotSizes_data()
    {
        QTest::addColumn<QString>("lot");
        QTest::addColumn<QString>("message");
        // Empty input is told apart from bad input: nothing typed is "Missing", text that is no
        // number above zero is "Invalid". "0.0" is judged by its value, not by comparison with
        // "0".
        QTest::newRow("empty") << "" << "Multiplier is Missing!";
        QTest::newRow("zero") << "0.0" << "Invalid Multiplier!";
        QTest::newRow("letters") << "abc" << "Invalid Multiplier!";
        // A lot is a count of units: a negative one used to be stored.
        QTest::newRow("negative refused") << "-10" << "Invalid Multiplier!";
        QTest::newRow("positive") << "10" << "";
    }
    void lotSizes()
    {
        QFETCH(QString, lot);
        QFETCH(QString, message);
        test::TestDb t;
        test::prepareContractTables(t.db());
        const auto refusal = test::refusalOf([&] { saveContract(t.db(), entry(lot)); });
        QCOMPARE(refusal ? refusal->text() : QString(), message);
        // The refusal also names the field at fault, here MKTLOT, and a refused save leaves the
        // table without a row.
        QCOMPARE(refusal ? refusal->field() : QString(), message.isEmpty() ? QString() : QStringLiteral("MKTLOT"));
        QCOMPARE(rows(t.db()).size(), message.isEmpty() ? 1 : 0);
    }

    // The delete used to take futures and options alike: only the type shown goes now.
    void deleteTakesOnlyTheTypeShownOnTheExchange()
    {
        test::TestDb t;
        test::prepareContractTables(t.db());
        saveContract(t.db(), entry("1000"));
        saveContract(t.db(), entry("1000", "BSE"));
        ContractEntry option = entry("1000");
        option.instrumentType = QStringLiteral("OPTCUR");
        saveContract(t.db(), option);
        // The lot plays no part in a delete, so it may be empty. Of the three rows one matches on
        // exchange, type, symbol and expiry; the BSE future and the NSE option stay.
        QCOMPARE(deleteContracts(t.db(), entry("")), 1);
        QCOMPARE(rows(t.db()), (QStringList{"BSE FUTCURUSDINR26DEC2026 1000 1 0", "NSE OPTCURUSDINR26DEC2026 1000 1 0"}));
        // Nothing left to delete gives the count 0, not a refusal.
        QCOMPARE(deleteContracts(t.db(), entry("")), 0);
        ContractEntry noExpiry = entry("");
        noExpiry.expiry.clear();
        QCOMPARE(test::refusalOf([&] { checkContractDelete(noExpiry); })->text(), QStringLiteral("Expiry Date is Missing!"));
    }
};

KOVRA_TEST(ContractSpecTest)

} // namespace contractspectest

#include "ContractSpecTest.moc"
