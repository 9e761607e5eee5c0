/*
 * Checks changeExpiry, which moves the contracts of one exchange and instrument type from one
 * expiry date to another, against a scratch database. Three of the tests seed one contract that
 * should move and three that should stay, then compare a sorted text picture of five tables. After
 * a refused or broken run that picture must equal the one taken just before it. A separate test
 * checks the instrument rows that a newly upgraded company starts with.
 */
#include "MastersTestSupport.h"
#include "TestMain.h"

#include "masters/ExpiryChange.h"
#include "core/Decimal.h"
#include "masters/SymbolMaster.h"
#include "schema/Schema.h"
#include "schema/SeedRows.h"

#include <QTest>

using namespace kovra;
using namespace kovra::masters;

namespace expirychangetest {

// The two dates differ only in the day, so the contract names built from them differ only there
// too: 28NOV2026 against 27NOV2026.
const QDate kOld(2026, 11, 28);
const QDate kNew(2026, 11, 27);

// NSE FUTCUR USDINR of the old date in every table, and rows that must stay:
// another exchange, another instrument type, another date.
void seed(db::Database &db)
{
    struct C {
        const char *exch, *type, *symbol;
        QDate date;
    };
    const C rows[] = {{"NSE", "FUTCUR", "USDINR", kOld},
                      {"MCX", "FUTCUR", "USDINR", kOld},
                      {"NSE", "OPTCUR", "USDINR", kOld},
                      {"NSE", "FUTCUR", "EURINR", QDate(2026, 12, 29)}};
    for (const C &c : rows) {
        // FUTCUR, USDINR and 28 Nov 2026 give FUTCURUSDINR28NOV2026. The upper-casing matters
        // because ddMMMyyyy writes the month as Nov.
        const QString name = QStringLiteral("%1%2%3").arg(QLatin1String(c.type), QLatin1String(c.symbol),
                                                          c.date.toString(QStringLiteral("ddMMMyyyy")).toUpper());
        // Placeholders are filled by position, so the three inserts that share this list must keep
        // their columns in the order exchange, type, symbol, date, name.
        const QVariantList common{QLatin1String(c.exch), QLatin1String(c.type), QLatin1String(c.symbol), c.date, name};
        db.exec(QStringLiteral("INSERT INTO {CUCONTRACTS} (EXCHANGE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, CONTNAME) VALUES (?, ?, ?, ?, ?)"), common);
        // Status 'OP' keeps the seeded trades from counting as posted; the "posted" case of
        // refusals adds a 'CL' trade to bring that refusal about.
        db.exec(QStringLiteral("INSERT INTO {CUTRNMAST} (EXCHANGE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, SECURITYNAME, TRADESTATUS) "
                               "VALUES (?, ?, ?, ?, ?, 'OP')"), common);
        // The date column is EXPIRY_DATE in this table but EXPIRYDATE in the other four.
        db.exec(QStringLiteral("INSERT INTO {CUPOSITION} (EXCHANGE, INSTRUMENT_TYPE, SYMBOL, EXPIRY_DATE, CONTNAME) VALUES (?, ?, ?, ?, ?)"), common);
        db.exec(QStringLiteral("INSERT INTO {CUDAILYPRICE} (EXCHANGE, EXPIRYDATE, CONTNAME) VALUES (?, ?, ?)"),
                {QLatin1String(c.exch), c.date, name});
        // These rows get no symbol or name, so the two NSE FUTCUR rows can be told apart only by
        // their dates.
        db.exec(QStringLiteral("INSERT INTO {CUSTOCKTRN} (EXCHANGE, INSTRUMENT_TYPE, EXPIRYDATE) VALUES (?, ?, ?)"),
                {QLatin1String(c.exch), QLatin1String(c.type), c.date});
    }
}

// Every row of the five tables as "table exchange name date", sorted.
QStringList snapshot(db::Database &db)
{
    // Each select returns a table letter, the exchange, a name or type, and the date, in that
    // order, so one loop can format them all.
    const QStringList selects = {
        QStringLiteral("SELECT 'C', EXCHANGE, CONTNAME, EXPIRYDATE FROM {CUCONTRACTS}"),
        QStringLiteral("SELECT 'T', EXCHANGE, SECURITYNAME, EXPIRYDATE FROM {CUTRNMAST}"),
        QStringLiteral("SELECT 'P', EXCHANGE, CONTNAME, EXPIRYDATE FROM {CUDAILYPRICE}"),
        QStringLiteral("SELECT 'S', EXCHANGE, INSTRUMENT_TYPE, EXPIRYDATE FROM {CUSTOCKTRN}"),
        QStringLiteral("SELECT 'Q', EXCHANGE, CONTNAME, EXPIRY_DATE FROM {CUPOSITION}")};
    QStringList out;
    for (const QString &s : selects) {
        auto q = db.query(s);
        while (q.next())
            out << QStringLiteral("%1 %2 %3 %4").arg(q.text(0), q.text(1), q.text(2), q.date(3).toString(Qt::ISODate));
    }
    // Sorting frees the comparison from the order of the selects and of the rows within a table:
    // the result runs C, P, Q, S, T although the tables are read C, T, P, S, Q. Duplicates stay,
    // so an extra row would show.
    out.sort();
    return out;
}

// Names no symbol. Of the four seeded contracts only the first fits exchange, type and old date
// together; EURINR stays because it expires on another day.
const ExpiryChange kChange{QStringLiteral("NSE"), QStringLiteral("FUTCUR"), kOld, kNew};


class ExpiryChangeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void movesTheDateInEveryTable()
    {
        test::TestDb t;
        test::prepareContractTables(t.db());
        seed(t.db());
        QVERIFY(expiryExists(t.db(), "NSE", kOld));
        QVERIFY(!expiryExists(t.db(), "NSE", kNew));
        QStringList steps;
        // One row moves in each of five tables, yet the result is 1, so the return value is not a
        // count of updated rows.
        QCOMPARE(changeExpiry(t.db(), kChange, [&](const QString &s) { steps << s; }), 1);
        // The progress texts are compared exactly, in their order and with the leading blank that
        // three of the five carry.
        QCOMPARE(steps, (QStringList{" Updating Contract Master", " Updating Transaction Master", "Updating Closing Rates",
                                     "Updating Stock", " Updating Position"}));
        // Five tables of four rows give twenty entries. In the moved rows the name changes along
        // with the date, from 28NOV2026 to 27NOV2026.
        const QStringList expected = {
            "C MCX FUTCURUSDINR28NOV2026 2026-11-28", "C NSE FUTCUREURINR29DEC2026 2026-12-29",
            "C NSE FUTCURUSDINR27NOV2026 2026-11-27", "C NSE OPTCURUSDINR28NOV2026 2026-11-28",
            "P MCX FUTCURUSDINR28NOV2026 2026-11-28", "P NSE FUTCUREURINR29DEC2026 2026-12-29",
            "P NSE FUTCURUSDINR27NOV2026 2026-11-27", "P NSE OPTCURUSDINR28NOV2026 2026-11-28",
            "Q MCX FUTCURUSDINR28NOV2026 2026-11-28", "Q NSE FUTCUREURINR29DEC2026 2026-12-29",
            "Q NSE FUTCURUSDINR27NOV2026 2026-11-27", "Q NSE OPTCURUSDINR28NOV2026 2026-11-28",
            "S MCX FUTCUR 2026-11-28",                "S NSE FUTCUR 2026-11-27",
            "S NSE FUTCUR 2026-12-29",                "S NSE OPTCUR 2026-11-28",
            "T MCX FUTCURUSDINR28NOV2026 2026-11-28", "T NSE FUTCUREURINR29DEC2026 2026-12-29",
            "T NSE FUTCURUSDINR27NOV2026 2026-11-27", "T NSE OPTCURUSDINR28NOV2026 2026-11-28"};
        QCOMPARE(snapshot(t.db()), expected);
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("extra");
        QTest::addColumn<QString>("message");
        // An empty Index used to "succeed" changing nothing.
        QTest::newRow("no index") << "" << "Index is Missing!";
        // A closing-out trade of any instrument type posts the expiry.
        QTest::newRow("posted") << "INSERT INTO {CUTRNMAST} (EXCHANGE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, TRADESTATUS) "
                                   "VALUES ('NSE', 'OPTCUR', 'GBPINR', ?, 'CL')"
                                << "Trades already Posted for this Expiry!";
        // Used to merge two contracts under one name.
        QTest::newRow("new date already has the contract")
            << "INSERT INTO {CUCONTRACTS} (EXCHANGE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, CONTNAME) "
               "VALUES ('NSE', 'FUTCUR', 'USDINR', ?, 'FUTCURUSDINR27NOV2026')"
            << "Contracts of the New Expiry Date already Exist! The Expiry cannot be merged.";
    }
    void refusals()
    {
        QFETCH(QString, extra);
        QFETCH(QString, message);
        test::TestDb t;
        test::prepareContractTables(t.db());
        seed(t.db());
        ExpiryChange change = kChange;
        // An empty extra selects the missing-index case. Any other text is SQL with one date to
        // bind: the old date for the 'CL' trade, which must sit on the expiry being moved, and the
        // new date for the contract already in the way.
        if (extra.isEmpty())
            change.instrumentType.clear();
        else
            t->exec(extra, {extra.contains(u"'CL'") ? kOld : kNew});
        // Taken after the extra row went in, so that row belongs to the state that must survive.
        const QStringList before = snapshot(t.db());
        const auto refusal = test::refusalOf([&] { checkExpiryChange(t.db(), change); });
        // A failed QVERIFY leaves the slot, so the next line reads the refusal only when there is
        // one.
        QVERIFY(refusal);
        QCOMPARE(refusal->text(), message);
        // changeExpiry must refuse by itself, even for a caller that has not run checkExpiryChange
        // first.
        QVERIFY_THROWS_EXCEPTION(Refusal, changeExpiry(t.db(), change));
        QCOMPARE(snapshot(t.db()), before);
    }

    // A new company's instrument rows used to be missing, leaving the Index lists empty.
    void aNewCompanyHasItsInstrumentRows()
    {
        test::TestDb t;
        schema::upgrade(t.db());
        QCOMPARE(expiryInstrumentTypes(t.db()).size(), 5);
        QVERIFY(expiryInstrumentTypes(t.db()).contains(QStringLiteral("FUTCUR")));
        QCOMPARE(symbolIndexList(t.db()), (QStringList{"FUTCUR", "FUTIRC", "FUTIRD", "FUTIRF"}));
        // The changed lot size is a marker: a second seeding must add no row and must not
        // overwrite the 1000.
        t->exec(QStringLiteral("UPDATE {CUINSTRUMENTS} SET LOTSIZE = 1000 WHERE INSTRUMENT_TYPE = 'FUTCUR'"));
        QCOMPARE(schema::seed(t.db()), 0);
        QCOMPARE(t->scalar(QStringLiteral("SELECT COUNT(*) FROM {CUINSTRUMENTS}")).toInt(), 5);
        QCOMPARE(Decimal::fromVariant(t->scalar(QStringLiteral("SELECT LOTSIZE FROM {CUINSTRUMENTS} WHERE INSTRUMENT_TYPE = 'FUTCUR'"))),
                 Decimal(1000));
    }

    // A failure at any statement leaves every table as it was.
    void failureAnywhereChangesNothing()
    {
        // The loop has no upper limit. Each pass fails one statement later on a fresh database,
        // and the first run that completes ends it.
        for (int n = 1;; ++n) {
            test::TestDb t;
            test::prepareContractTables(t.db());
            seed(t.db());
            const QStringList before = snapshot(t.db());
            t->failStatement(n);
            try {
                changeExpiry(t.db(), kChange);
                // Injection is switched off before anything else uses the database, or the
                // snapshot in the catch branch could be hit by it as well.
                t->failStatement(0);
                // Five tables need at least five statements, so a clean run at n = 5 or below
                // would mean some update was never put to the test.
                QVERIFY(n > 5);
                break;
            } catch (const std::exception &) {
                t->failStatement(0);
                QCOMPARE(snapshot(t.db()), before);
            }
        }
    }
};

KOVRA_TEST(ExpiryChangeTest)

} // namespace expirychangetest

#include "ExpiryChangeTest.moc"
