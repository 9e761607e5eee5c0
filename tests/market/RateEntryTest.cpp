/*
 * Exercises the entry of day prices, reference rates and expiry rates against a company database
 * that each test builds afresh. The usual path is to seed tables with plain SQL, list the rows on
 * offer, type rates into them, save, and then read the tables directly, so that a fault in listing
 * cannot hide one in saving. Listed rows are edited by position, which makes their symbol order
 * part of what is tested. Refused saves are checked as well, by the exception and in places by its
 * text or by the rows left standing.
 */
#include "MarketTestSupport.h"
#include "TestMain.h"

#include "market/RateEntry.h"

#include "core/Refusal.h"

#include <QTest>

using namespace kovra;
using namespace kovra::market;

namespace rateentrytest {

// The expected contract names and the clash file spell this date out as 26FEB2010 and 26-02-2010,
// so changing it means changing those strings too.
const QDate Day(2010, 2, 26);

Decimal dec(const char *t) { return Decimal::fromString(QString::fromLatin1(t)); }

class RateEntryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Without stored prices the trade table's live contracts are offered at 0;
    // saved, they are what Show lists; the symbol filter narrows every step.
    void typedPricesReplaceTheScope()
    {
        test::MarketCompany c;
        // Four trades give two live contracts: the two USDINR rows are one contract, EURINR
        // expires later, and GBPINR expired the day before. USDINR expires on the day itself and
        // still counts as live.
        c.t->exec(QStringLiteral("INSERT INTO {CUTRNMAST} (EXCHANGE, SYMBOL, EXPIRYDATE, STRIKEPRICE, OPTIONTYPE, INSTRUMENT_TYPE) VALUES "
                                 "('NSE', 'USDINR', ?, 0, 'FX', 'FUTCUR'), ('NSE', 'USDINR', ?, 0, 'FX', 'FUTCUR'), "
                                 "('NSE', 'EURINR', ?, 0, 'FX', 'FUTCUR'), ('NSE', 'GBPINR', ?, 0, 'FX', 'FUTCUR')"),
                  {Day, Day, QDate(2010, 3, 29), Day.addDays(-1)});
        PriceEntryScope s{Day, QStringLiteral("NSE"), QString(), PriceSet::Daily};
        // Starts as true so that the check below proves the listing cleared it.
        bool stored = true;
        QList<PriceEntryRow> rows = listEnteredPrices(c.db(), s, &stored);
        QVERIFY(!stored);
        QCOMPARE(rows.size(), 2);
        // Rows come in symbol order, so 62.5 goes to EURINR and 46.12 to USDINR.
        rows[0].price = dec("62.5");
        rows[1].price = dec("46.12");
        saveEnteredPrices(c.db(), s, rows, QStringLiteral("OPER"));
        // The contract name is put together from instrument, symbol and expiry: FUTCUR, EURINR and
        // 29MAR2010. Strike and option type are carried over from the trade.
        QCOMPARE(c.rows(QStringLiteral("SELECT CONTNAME, CLOSPRICE, STRIKEPRICE, OPTIONTYPE FROM {CUDAILYPRICE}")),
                 QStringList({"FUTCUREURINR29MAR2010|62.5|0|FX", "FUTCURUSDINR26FEB2010|46.12|0|FX"}));
        rows = listEnteredPrices(c.db(), s, &stored);
        QVERIFY(stored);
        QCOMPARE(rows.at(1).symbol, QStringLiteral("USDINR"));
        QCOMPARE(rows.at(1).instrument, QStringLiteral("FUTCUR"));

        // An empty symbol covers the whole exchange; this copy differs from the first scope only
        // in naming USDINR.
        PriceEntryScope one = s;
        one.symbol = QStringLiteral("USDINR");
        QList<PriceEntryRow> usd = listEnteredPrices(c.db(), one);
        QCOMPARE(usd.size(), 1);
        usd[0].price = dec("46.2");
        // A save replaces no more than its scope: USDINR goes from 46.12 to 46.2 while EURINR
        // keeps 62.5.
        saveEnteredPrices(c.db(), one, usd, QStringLiteral("OPER"));
        QCOMPARE(c.rows(QStringLiteral("SELECT CONTNAME, CLOSPRICE FROM {CUDAILYPRICE}")),
                 QStringList({"FUTCUREURINR29MAR2010|62.5", "FUTCURUSDINR26FEB2010|46.2"}));
        removeEnteredPrices(c.db(), one);
        QCOMPARE(c.count(QStringLiteral("{CUDAILYPRICE}")), 1);
        // The fair-price sets are apart; "Fair Price" wins over "Fair Price 2".
        QCOMPARE(priceSetFor(true, true), PriceSet::Fair);
        // These rows still hold both contracts from the listing before the scope was narrowed, so
        // two rows land in the second fair-price table while the daily table stays at the one left
        // by the removal.
        saveEnteredPrices(c.db(), {Day, QStringLiteral("NSE"), QString(), PriceSet::Fair2}, rows, QStringLiteral("OPER"));
        QCOMPARE(c.count(QStringLiteral("{CUDAILYPRICE_FAIR2}")), 2);
        QCOMPARE(c.count(QStringLiteral("{CUDAILYPRICE}")), 1);
    }

    // An empty grid used to delete every price of the date; it is refused.
    void emptyGridIsRefusedNotReadAsDeleteEverything()
    {
        test::MarketCompany c;
        // One price and one reference rate stand in the tables beforehand; the counts at the end
        // show that no refused save deleted them.
        c.t->exec(QStringLiteral("INSERT INTO {CUDAILYPRICE} (WDATE, CONTNAME, CLOSPRICE, EXCHANGE) VALUES (?, 'X', 1, 'NSE')"), {Day});
        c.t->exec(QStringLiteral("INSERT INTO {RBIREFRATE} (TRDATE, SYMB, REF_RATE) VALUES (?, 'EURUSD', 1)"), {Day});
        // A single row with nothing filled in counts as an empty grid here; the two saves after it
        // pass a list with no rows at all.
        QVERIFY_THROWS_EXCEPTION(Refusal, saveEnteredPrices(c.db(), {Day, QStringLiteral("NSE"), QString(), PriceSet::Daily},
                                                            {PriceEntryRow{}}, QStringLiteral("OPER")));
        QVERIFY_THROWS_EXCEPTION(Refusal, saveRefRates(c.db(), Day, QStringLiteral("NSE"), QStringLiteral("OPER"), {}));
        QVERIFY_THROWS_EXCEPTION(Refusal, saveExpiryRates(c.db(), Day, QStringLiteral("NSE"), QStringLiteral("OPER"), {}));
        QCOMPARE(c.count(QStringLiteral("{CUDAILYPRICE}")), 1);
        QCOMPARE(c.count(QStringLiteral("{RBIREFRATE}")), 1);
    }

    void lockedDateIsRefusedForNseAndMcxOnly()
    {
        test::MarketCompany c;
        // The lock date equals the day being saved, so the boundary itself is locked.
        c.t->exec(QStringLiteral("UPDATE {CUPARA} SET DATABLOCKDATE = ?"), {Day});
        const QList<ExpiryRateRow> rows{{QStringLiteral("USDINR"), dec("46")}};
        // Caught by hand because the wording is checked too, down to the blank at its end.
        try {
            saveExpiryRates(c.db(), Day, QStringLiteral("NSE"), QStringLiteral("OPER"), rows);
            QFAIL("a locked date was saved");
        } catch (const Refusal &e) {
            QCOMPARE(e.text(), QStringLiteral("Data is Locked for this date! Contact ADMIN to Release Lock "));
        }
        // The same rows and date go through for USE: a refusal here would escape and fail the
        // test.
        saveExpiryRates(c.db(), Day, QStringLiteral("USE"), QStringLiteral("OPER"), rows);
        QVERIFY(!isDayLocked(c.db(), Day, QStringLiteral("OPER"), QStringLiteral("NCDEX")));
    }

    // The USDJPY rate is stored divided by 100 once: shown as typed, saved
    // again, it stays (it used to be divided again on every save).
    void usdJpyRateSurvivesShowAndSave()
    {
        test::MarketCompany c;
        // XYZ is in the symbol table but is not offered, which leaves three rows: EURUSD, GBPUSD
        // and USDJPY.
        c.t->exec(QStringLiteral("INSERT INTO {TRNX_SYMB} (SYMBOL) VALUES ('USDJPY'), ('EURUSD'), ('GBPUSD'), ('XYZ')"));
        QList<RefRateRow> rows = listRefRates(c.db(), Day);
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(2).symbol, QStringLiteral("USDJPY"));
        // GBPUSD is left untouched and is saved as 0, not skipped.
        rows[0].rate = dec("82.5");
        rows[2].rate = dec("55.25");
        saveRefRates(c.db(), Day, QStringLiteral("NSE"), QStringLiteral("OPER"), rows);
        const QStringList stored{"EURUSD|82.5", "GBPUSD|0", "USDJPY|0.5525"};
        QCOMPARE(c.rows(QStringLiteral("SELECT SYMB, REF_RATE FROM {RBIREFRATE}")), stored);
        // Each round must show 55.25 and store 0.5525 again; a scaling missed on either side would
        // move the rate by a factor of 100.
        for (int i = 0; i < 2; ++i) {
            rows = listRefRates(c.db(), Day);
            QCOMPARE(rows.at(2).rate, dec("55.25"));
            saveRefRates(c.db(), Day, QStringLiteral("NSE"), QStringLiteral("OPER"), rows);
            QCOMPARE(c.rows(QStringLiteral("SELECT SYMB, REF_RATE FROM {RBIREFRATE}")), stored);
        }
    }

    // The file's own dates and symbols are replaced, so a second import never
    // doubles a (date, symbol) pair; exact repeats count once.
    void rateFileReplacesItsPairs()
    {
        test::MarketCompany c;
        // EURUSD is also in the file and GBPUSD is not, so the first must be overwritten and the
        // second must keep its 2.
        c.t->exec(QStringLiteral("INSERT INTO {RBIREFRATE} (TRDATE, SYMB, REF_RATE) VALUES (?, 'EURUSD', 1), (?, 'GBPUSD', 2)"),
                  {Day, Day});
        auto plan = planRefRateImport(c.db(), test::marketFixture("CCRSett_prce_26022010.csv"));
        QVERIFY(plan.askReplace);
        QCOMPARE(applyRefRateImport(c.db(), plan), 2);
        // The plan is made anew from the same file. The result is 2 again, so replaced pairs count
        // as well as new ones.
        QCOMPARE(applyRefRateImport(c.db(), planRefRateImport(c.db(), test::marketFixture("CCRSett_prce_26022010.csv"))), 2);
        QCOMPARE(c.rows(QStringLiteral("SELECT SYMB, REF_RATE FROM {RBIREFRATE}")),
                 QStringList({"EURUSD|46.12", "GBPUSD|2", "USDJPY|0.5175"}));
        // The same day and symbol with 1.1 and then 1.2 is a contradiction, unlike an exact
        // repeat. It is refused while planning, before there is a plan to apply.
        const QString clash = test::writeMarketFile(c.t.folder(), QStringLiteral("clash.csv"),
                                                    "26-02-2010,FUTCUR,EURUSD,x,x,1.1\n26-02-2010,FUTCUR,EURUSD,x,x,1.2\n");
        try {
            planRefRateImport(c.db(), clash);
            QFAIL("two rates of one day and symbol were taken");
        } catch (const Refusal &e) {
            QCOMPARE(e.text(), QStringLiteral("Line 2 of the file: the rate of EURUSD on 26-02-2010 differs from the one of "
                                              "line 1.\nNothing was imported."));
        }
    }

    void expiryRatesOfferLiveShortSymbols()
    {
        test::MarketCompany c;
        // USDINR expires on the day and EURINR later, so both are offered. GS201910 is left out
        // for its symbol although it is live, and GBPINR because it expired the day before.
        c.t->exec(QStringLiteral("INSERT INTO {CUCONTRACTS} (EXCHANGE, SYMBOL, CONTNAME, EXPIRYDATE) VALUES "
                                 "('NSE', 'USDINR', 'A', ?), ('NSE', 'EURINR', 'B', ?), ('NSE', 'GS201910', 'C', ?), "
                                 "('NSE', 'GBPINR', 'D', ?)"),
                  {Day, QDate(2010, 3, 29), Day, Day.addDays(-1)});
        QList<ExpiryRateRow> rows = listExpiryRates(c.db(), Day, QStringLiteral("NSE"));
        QCOMPARE(rows.size(), 2);
        // Row 1 is USDINR; EURINR in row 0 gets no rate and is stored as 0.
        rows[1].rate = dec("46.1");
        saveExpiryRates(c.db(), Day, QStringLiteral("NSE"), QStringLiteral("OPER"), rows);
        QCOMPARE(c.rows(QStringLiteral("SELECT SYMBOL, CLOSPRICE, EXCHANGE FROM {CUSYMBOLCLOSPRICE}")),
                 QStringList({"EURINR|0|NSE", "USDINR|46.1|NSE"}));
        removeExpiryRates(c.db(), Day, QStringLiteral("NSE"));
        QCOMPARE(c.count(QStringLiteral("{CUSYMBOLCLOSPRICE}")), 0);
    }
};

KOVRA_TEST(RateEntryTest)

} // namespace rateentrytest

#include "RateEntryTest.moc"
