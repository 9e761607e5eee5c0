/*
 * Checks the lists that are offered when a user picks a symbol, a contract or a scrip, and the
 * lookup of a contract's multiplier. seed fills CUCONTRACTS with five contracts on two exchanges,
 * chosen to differ in case, in a leading blank and in expiry. The symbol and contract tests seed a
 * fresh database and compare lists, so the order counts as well as the content; the scrip test
 * fills SHAREMST itself.
 */
#include "MastersTestSupport.h"
#include "TestMain.h"

#include "masters/ContractPickers.h"

#include <QTest>

using namespace kovra;
using namespace kovra::masters;

namespace contractpickerstest {

class ContractPickersTest : public QObject {
    Q_OBJECT
private:
    void seed(db::Database &db)
    {
        struct R {
            const char *exch, *name, *symbol;
            QDate expiry;
            const char *mult;
        };
        // The second row has a blank before USDINR, and the last two differ only in the case of
        // GOLD. The symbol lists below rest on both.
        const R rows[] = {{"NSE", "FUTCURUSDINR29DEC2026", "USDINR", QDate(2026, 12, 29), "1"},
                          {"NSE", "OPTCURUSDINR29DEC2026", " USDINR", QDate(2026, 12, 29), "1"},
                          {"NSE", "FUTCURJPYINR27NOV2026", "JPYINR", QDate(2026, 11, 27), "0.01"},
                          {"MCX", "FUTCOMGOLD05JAN2027", "GOLD", QDate(2027, 1, 5), "10"},
                          {"MCX", "FUTCOMgold05JAN2027", "gold", QDate(2027, 1, 5), "10"}};
        for (const R &r : rows)
            db.exec(QStringLiteral("INSERT INTO {CUCONTRACTS} (EXCHANGE, CONTNAME, SYMBOL, EXPIRYDATE, COMULTIPLIER) VALUES (?, ?, ?, ?, ?)"),
                    {QLatin1String(r.exch), QLatin1String(r.name), QLatin1String(r.symbol), r.expiry,
                     QVariant::fromValue(Decimal::fromString(QString::fromLatin1(r.mult)))});
    }

private Q_SLOTS:
    void symbols()
    {
        test::TestDb t;
        test::prepareContractTables(t.db());
        seed(t.db());
        // Five rows give four symbols: the two spellings of USDINR merge once the blank is
        // trimmed, while GOLD and gold stay apart. Capitals sort before small letters, so gold
        // comes last.
        QCOMPARE(symbolChoices(t.db(), ""), (QStringList{"GOLD", "JPYINR", "USDINR", "gold"}));
        QCOMPARE(symbolChoices(t.db(), "MCX"), (QStringList{"GOLD", "gold"}));
        // Only an empty exchange stands for all of them. "All" is looked up like a name and
        // matches no row.
        QCOMPARE(symbolChoices(t.db(), "All"), QStringList());
        // The prefix counts case, and a symbol stored with a blank in front no longer begins with it.
        QCOMPARE(symbolChoices(t.db(), "", "G"), QStringList{"GOLD"});
        QCOMPARE(symbolChoices(t.db(), "NSE", "US"), QStringList{"USDINR"});
        // The typed prefix is trimmed too, so " US" finds the same as "US".
        QCOMPARE(symbolChoices(t.db(), "NSE", " US"), QStringList{"USDINR"});
    }

    void contracts()
    {
        test::TestDb t;
        test::prepareContractTables(t.db());
        seed(t.db());
        QCOMPARE(contractChoices(t.db(), {"NSE", {}, {}}).size(), 3);
        // The first date is a lower limit: from 1 December 2026 the contract of 27 November drops
        // out of the three NSE ones.
        QCOMPARE(contractChoices(t.db(), {"NSE", QDate(2026, 12, 1), {}}),
                 (QStringList{"FUTCURUSDINR29DEC2026", "OPTCURUSDINR29DEC2026"}));
        QCOMPARE(contractChoices(t.db(), {"", {}, QDate(2026, 11, 27)}), QStringList{"FUTCURJPYINR27NOV2026"});
        // The typed text follows the instrument type, whatever the type.
        QCOMPARE(contractChoices(t.db(), {"", {}, {}}, "USD"), (QStringList{"FUTCURUSDINR29DEC2026", "OPTCURUSDINR29DEC2026"}));
        // No seeded contract has the multiplier -1, so a lookup that finds nothing cannot pass as
        // a match.
        QCOMPARE(contractMultiplier(t.db(), "NSE", "FUTCURJPYINR27NOV2026").value_or(Decimal(-1)), Decimal::fromString(u"0.01"));
        // Unlike in the lists, an empty exchange does not mean all here, and the lookup finds
        // nothing.
        QVERIFY(!contractMultiplier(t.db(), "", "FUTCURJPYINR27NOV2026"));
    }

    void scrips()
    {
        test::TestDb t;
        test::prepareContractTables(t.db());
        // Put in out of order, so that INFOSYS coming first shows that the list is sorted by name.
        for (const char *name : {"TATA STEEL", "INFOSYS", "TATA MOTORS"})
            t->exec(QStringLiteral("INSERT INTO {SHAREMST} (SH_NAME, SH_CODE, SH_NODFROM) VALUES (?, ?, ?)"),
                    {QLatin1String(name), QLatin1String(name).left(4), QDate(2026, 1, 2)});
        const auto all = scripChoices(t.db());
        QCOMPARE(all.size(), 3);
        QCOMPARE(all.first().first(), QStringLiteral("INFOSYS"));
        // Dates arrive as dd-mm-yyyy text. 2 January would read 01-02-2026 if day and month were
        // swapped.
        QCOMPARE(all.first().at(5), QStringLiteral("02-01-2026"));
        const auto tata = scripChoices(t.db(), "TATA");
        QCOMPARE(tata.size(), 2);
        QCOMPARE(tata.first().first(), QStringLiteral("TATA MOTORS"));
    }
};

KOVRA_TEST(ContractPickersTest)

} // namespace contractpickerstest

#include "ContractPickersTest.moc"
