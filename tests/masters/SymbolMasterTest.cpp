/*
 * Checks that saving a lot size and MTM % for an instrument type and symbol inserts or updates the
 * right rows. One test takes a symbol through an insert and two updates and compares the whole
 * table each time, so a row changed by mistake shows up. The other is data driven and checks that
 * a refused save writes nothing. Both read the table through one helper that turns its rows into
 * sorted text.
 */
#include "MastersTestSupport.h"
#include "TestMain.h"

#include "masters/SymbolMaster.h"

#include <QTest>

using namespace kovra;
using namespace kovra::masters;

namespace symbolmastertest {

QStringList rows(db::Database &db)
{
    QStringList out;
    auto q = db.query(QStringLiteral("SELECT EXCHANGE, INSTRUMENT_TYPE, INSTRUMENT, LOTSIZE, MTMVALPER FROM {CUINSTRUMENTS}"));
    // A NULL number prints as "null", so an empty lot stays distinct from a stored 0, which the
    // second save relies on.
    while (q.next())
        out << QStringLiteral("%1 %2 %3 %4 %5")
                   .arg(q.text(0), q.text(1), q.text(2), q.isNull(3) ? QStringLiteral("null") : q.decimal(3).toString(),
                        q.isNull(4) ? QStringLiteral("null") : q.decimal(4).toString());
    // The query has no ORDER BY, so sorting gives the comparisons a fixed order; a row with a
    // blank exchange starts with a space and comes first.
    out.sort();
    return out;
}


class SymbolMasterTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void addThenUpdate()
    {
        test::TestDb t;
        test::prepareContractTables(t.db());
        // This row has the type but no symbol. It must stay "null null" through all the saves,
        // which shows that the update matches on the symbol too.
        t->exec(QStringLiteral("INSERT INTO {CUINSTRUMENTS} (EXCHANGE, INSTRUMENT_TYPE) VALUES ('NSE', 'FUTCUR')"));
        saveSymbol(t.db(), "FUTCUR", "USDINR", "", "");
        QCOMPARE(rows(t.db()), (QStringList{" FUTCUR USDINR null null", "NSE FUTCUR  null null"}));
        QCOMPARE(symbolData(t.db(), "FUTCUR", "USDINR")->mtmPercent, QString());
        // Saved again with the boxes still empty: the MTM % becomes 0.
        saveSymbol(t.db(), "FUTCUR", "USDINR", "", "");
        QCOMPARE(rows(t.db()), (QStringList{" FUTCUR USDINR null 0", "NSE FUTCUR  null null"}));
        // Every row of the type and symbol is updated, one carrying an exchange too.
        t->exec(QStringLiteral("INSERT INTO {CUINSTRUMENTS} (EXCHANGE, INSTRUMENT_TYPE, INSTRUMENT) VALUES ('MCX', 'FUTCUR', 'USDINR')"));
        // The percent sign is accepted and dropped: "5.5%" is stored as 5.5.
        saveSymbol(t.db(), "FUTCUR", "USDINR", "1000", "5.5%");
        QCOMPARE(rows(t.db()), (QStringList{" FUTCUR USDINR 1000 5.5", "MCX FUTCUR USDINR 1000 5.5", "NSE FUTCUR  null null"}));
        QCOMPARE(symbolData(t.db(), "FUTCUR", "USDINR")->lot, QStringLiteral("1000"));
        QVERIFY(!symbolData(t.db(), "FUTCUR", "EURINR"));
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("index");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("lot");
        QTest::addColumn<QString>("message");
        QTest::newRow("no index") << "" << "USDINR" << "" << "Index is Missing!";
        QTest::newRow("no symbol") << "FUTCUR" << "" << "" << "Symbol is Missing!";
        // The second character is the letter O, not a zero.
        QTest::newRow("lot not a number") << "FUTCUR" << "USDINR" << "1O00" << "Regular Lot is not a number!";
    }
    void refusals()
    {
        QFETCH(QString, index);
        QFETCH(QString, symbol);
        QFETCH(QString, lot);
        QFETCH(QString, message);
        test::TestDb t;
        test::prepareContractTables(t.db());
        const auto refusal = test::refusalOf([&] { saveSymbol(t.db(), index, symbol, lot, ""); });
        QVERIFY(refusal);
        QCOMPARE(refusal->text(), message);
        QCOMPARE(rows(t.db()), QStringList());
    }
};

KOVRA_TEST(SymbolMasterTest)

} // namespace symbolmastertest

#include "SymbolMasterTest.moc"
