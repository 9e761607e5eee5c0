/*
 * Checks the master tables that hold tax, GST, cess and margin rates by exchange and period,
 * through the functions that save, load and delete them. Most tests save rows for a key, then
 * compare the returned message, the stored columns and the values read back. A save with an empty
 * new start date works on the given period itself, while a date opens a further period in the same
 * chain. The tests build their own company, so row counts start from an empty table and show
 * whether a neighbouring chain was touched.
 */
#include "ChargesFixture.h"
#include "TestMain.h"

#include "charges/RateMasters.h"
#include "charges/TaxMasters.h"
#include "core/Refusal.h"

#include <QTest>

using namespace kovra;
using namespace kovra::charges;

// The rate masters as the operator drives them: what each stores, what it
// refuses and what it says.
class RateMastersTest : public QObject {
    Q_OBJECT

    static QString refusalOf(const std::function<void()> &step)
    {
        // Gives the text of a refusal, or an empty string when the step succeeded. The table of
        // tax refusals uses that empty string as its mark for a save that must be accepted.
        try {
            step();
        } catch (const Refusal &r) {
            return r.text();
        }
        return QString();
    }
    static int count(test::ChargesCompany &c, const QString &sql, const QVariantList &binds = {})
    {
        // The SQL has to give one number in its first column. Table names stay in braces here and
        // are resolved by the database layer.
        return c.db().scalar(sql, binds).toInt();
    }

private Q_SLOTS:
    void taxMasterRefusals_data()
    {
        QTest::addColumn<QString>("codeType");
        QTest::addColumn<QString>("taxType");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("taxPer");
        QTest::addColumn<QString>("passive");
        QTest::addColumn<QString>("refusal");
        // Each row has one fault, so the expected message can come from no other check. The last
        // row has none: its empty refusal stands for success.
        QTest::newRow("no code") << "CLIENT" << "STAMP" << "" << "1" << "" << "Client Code is Missing!";
        QTest::newRow("no rate") << "CLIENT" << "STAMP" << "C1" << "" << "" << "Tax % is Missing!";
        // Before, "7.5X" reached the database, which kept 7.5 on one engine.
        QTest::newRow("a rate that is not a number") << "CLIENT" << "STAMP" << "C1" << "7.5X" << "" << "Invalid value!";
        // A comma is not taken as a decimal sign, so "0,5" is refused rather than read as 0 or 5.
        QTest::newRow("a passive rate that is not a number") << "CLIENT" << "TRXNTAX" << "C1" << "1" << "0,5" << "Invalid value!";
        QTest::newRow("a state for TAX1") << "STATE" << "TAX1" << "MH" << "1" << "" << "Branch & State are in use only for Stampduty/TAX3";
        // The same state code and rate that are refused for TAX1 are accepted for STAMP, so it is
        // the tax type that decides.
        QTest::newRow("a state for stamp duty") << "STATE" << "STAMP" << "MH" << "1" << "" << "";
    }
    void taxMasterRefusals()
    {
        QFETCH(QString, codeType);
        QFETCH(QString, taxType);
        QFETCH(QString, code);
        QFETCH(QString, taxPer);
        QFETCH(QString, passive);
        QFETCH(QString, refusal);
        test::ChargesCompany c;
        TaxMasterValues v;
        v.taxPer = taxPer;
        v.passiveTax = passive;
        // The key's members are all strings filled by position: exchange, tax type, code, code
        // type. A swapped pair compiles but addresses another chain.
        const TaxMasterKey key{QStringLiteral("NSE"), taxType, code, codeType};
        QCOMPARE(refusalOf([&] { saveTaxMaster(c.db(), key, Period::defaultPeriod(), QString(), v, {}); }), refusal);
        // The table is counted as well as the message checked, so a refusal that came after the
        // row was written would be caught.
        QCOMPARE(count(c, QStringLiteral("SELECT COUNT(*) FROM {TAXMASTER}")), refusal.isEmpty() ? 1 : 0);
    }

    // A save stores every value as the readers take it, with who and when;
    // the code type keeps a client's, a state's and a branch's chains apart.
    void taxMasterStoresWhatTheReadersTake()
    {
        test::ChargesCompany c;
        // The client is deliberately called MH and also lives in the state MH, so the code alone
        // cannot tell the client's chain from the state's.
        c.client(QStringLiteral("MH"), {}, QStringLiteral("B1"), QStringLiteral("27"), QStringLiteral("MH"));
        TaxMasterValues v;
        v.taxPer = QStringLiteral("0.003");
        v.maxTax = QStringLiteral("500");
        v.sepStamp = v.sepTax1 = true;
        v.spFlag = QStringLiteral("SP");
        const TaxMasterKey state{QStringLiteral("NSE"), QStringLiteral("STAMP"), QStringLiteral("MH"), QStringLiteral("STATE")};
        QCOMPARE(saveTaxMaster(c.db(), state, Period::defaultPeriod(), QString(), v, {QStringLiteral("op1"), QStringLiteral("10.0.0.9")}),
                 QStringLiteral("Tax Details Successfully Added"));
        // The user name is stored in capitals. SEP_TAX4 packs three switches into one text, a
        // digit each: stamp on, transaction off and TAX1 on give 101. The expected time depends on
        // a clock that this method does not set itself.
        QCOMPARE(c.db().scalar(QStringLiteral("SELECT LOGIN_USER || ' ' || MACHINEIP || ' ' || CHNGTIME || ' ' || SEP_TAX4 "
                                              "FROM {TAXMASTER}")).toString(),
                 QStringLiteral("OP1 10.0.0.9 10:30:00 101"));
        // Empty passive rates are stored as 0 (they were stored as none).
        QCOMPARE(c.db().scalar(QStringLiteral("SELECT COUNT(*) FROM {TAXMASTER} WHERE PASSIVE_TAX = 0 AND OPTPASSIVE_TAX = 0")).toInt(), 1);
        // An empty box is not treated alike for each column: the passive rates become 0, while
        // FUTPER stays null.
        QVERIFY(c.db().scalar(QStringLiteral("SELECT FUTPER FROM {TAXMASTER}")).isNull());

        // The client "MH" is another chain, though the code is the same text.
        const TaxMasterKey client{QStringLiteral("NSE"), QStringLiteral("STAMP"), QStringLiteral("MH"), QStringLiteral("CLIENT")};
        // Both reads must come back empty even though the state's row has the same exchange, tax
        // type, code and period; only the code type differs.
        QCOMPARE(taxMasterPeriods(c.db(), client).list().size(), 0);
        QVERIFY(!loadTaxMaster(c.db(), client, Period::defaultPeriod()));
        // The result is dereferenced without a check, so this line relies on the save above having
        // stored the row for exactly this period.
        const TaxMasterValues back = *loadTaxMaster(c.db(), state, Period::defaultPeriod());
        QCOMPARE(back.taxPer, QStringLiteral("0.003"));
        QVERIFY(back.sepStamp && !back.sepTrnx && back.sepTax1);
        QCOMPARE(back.spFlag, QStringLiteral("SP"));
        QCOMPARE(back.passiveTax, QStringLiteral("0"));

        // A new period from 01-04-2025: the calculators see the state's row by date.
        v.taxPer = QStringLiteral("0.002");
        QCOMPARE(saveTaxMaster(c.db(), state, Period::defaultPeriod(), QStringLiteral("01-04-2025"), v, {}),
                 QStringLiteral("Tax Details Successfully Added"));
        // Looks the rate up the way a calculation does, by date and by client, state and branch,
        // instead of through the master's own load. Only the state has a row, so that is the level
        // that must answer. A missing row gives an empty string and fails the comparison instead
        // of crashing.
        const auto stampOn = [&](const QDate &d) {
            const TaxMasterDay day = TaxMasterDay::load(c.db(), d);
            const TaxRateRow *row = day.fourLevels(QStringLiteral("NSE"), QStringLiteral("STAMP"), QStringLiteral("MH"),
                                                   QStringLiteral("MH"), QStringLiteral("B1"));
            return row ? row->taxPer->toString() : QString();
        };
        // The two dates lie on either side of the change: the old rate holds to the end of 31
        // March and the new one starts on 1 April, with no gap or overlap.
        QCOMPARE(stampOn(QDate(2025, 3, 31)), QStringLiteral("0.003"));
        QCOMPARE(stampOn(QDate(2025, 4, 1)), QStringLiteral("0.002"));
        // With an empty start date the period from 1 April is changed in place, and the message
        // says updated instead of added.
        QCOMPARE(saveTaxMaster(c.db(), state, Period{QDate(2025, 4, 1), kOpenEnd}, QString(), v, {}),
                 QStringLiteral("Service Tax Successfully Updated"));
    }

    // Before, a delete took the rates of bills already posted with it.
    void aPeriodOfPostedBillsIsNotDeleted()
    {
        test::ChargesCompany c;
        TaxMasterValues v;
        v.taxPer = QStringLiteral("1");
        const TaxMasterKey common{QStringLiteral("NSE"), QStringLiteral("TAX1"), kCommonCode, QStringLiteral("CLIENT")};
        saveTaxMaster(c.db(), common, Period::defaultPeriod(), QString(), v, {});
        // The second save splits the common chain in two: the first period now ends before 1 June
        // and the new one runs from there to the open end.
        saveTaxMaster(c.db(), common, Period::defaultPeriod(), QStringLiteral("01-06-2025"), v, {});
        // The bill of 16 June falls in the second period only, so the refusal has to name that
        // period and the date of the bill.
        c.t->exec(QStringLiteral("INSERT INTO {CUBILL} (CLIENTID, BDATE, EXCHANGE, BILLNO) VALUES ('C1', ?, 'NSE', 'B1')"),
                  {QDate(2025, 6, 16)});
        const Period latest{QDate(2025, 6, 1), kOpenEnd};
        QCOMPARE(refusalOf([&] { deleteTaxMaster(c.db(), common, latest); }),
                 QStringLiteral("Bills from 16-06-2025 are posted at the rates of 01-06-2025-31-12-2050! "
                                "The period cannot be deleted."));
        // Another client's own rate is free of those bills.
        const TaxMasterKey other{QStringLiteral("NSE"), QStringLiteral("TAX1"), QStringLiteral("C2"), QStringLiteral("CLIENT")};
        // The bill belongs to C1, so it must not hold back the rate of C2, although C2's period
        // covers the same date.
        saveTaxMaster(c.db(), other, Period::defaultPeriod(), QString(), v, {});
        QCOMPARE(deleteTaxMaster(c.db(), other, Period::defaultPeriod()), QStringLiteral("Details Successfully Deleted"));
        // The two rows left are the common chain's periods: the refused delete removed neither,
        // and C2's row is gone.
        QCOMPARE(count(c, QStringLiteral("SELECT COUNT(*) FROM {TAXMASTER}")), 2);
    }

    void gstAndCessMessages_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("newStart");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QString>("message");
        // The wording tells three cases apart: a first row is "Added", a change in place is
        // "Updated", and a further period is "Details ... Added". GST and cess share the same
        // texts.
        QTest::newRow("gst first row") << "gst" << "" << false << "Service Tax Successfully Added";
        QTest::newRow("gst in place") << "gst" << "" << true << "Service Tax Successfully Updated";
        QTest::newRow("gst new period") << "gst" << "01-10-2019" << true << "Service Tax Details Successfully Added";
        QTest::newRow("cess first row") << "cess" << "" << false << "Service Tax Successfully Added";
        QTest::newRow("cess new period") << "cess" << "01-10-2019" << true << "Service Tax Details Successfully Added";
    }
    void gstAndCessMessages()
    {
        QFETCH(QString, table);
        QFETCH(QString, newStart);
        QFETCH(bool, stored);
        QFETCH(QString, message);
        test::ChargesCompany c;
        const QString type = table == QLatin1String("gst") ? QStringLiteral("CGST") : QStringLiteral("SBC");
        // One helper serves both tables, so each row of the data runs the same steps. The period
        // stays the default one and only the start date and the rate vary.
        const auto save = [&](const QString &start, const QString &rate) {
            return table == QLatin1String("gst")
                       ? saveGstRate(c.db(), QStringLiteral("NSE"), type, Period::defaultPeriod(), start, rate)
                       : saveCessRate(c.db(), QStringLiteral("NSE"), type, Period::defaultPeriod(), start, rate);
        };
        // The earlier row is what turns the same save from a first row into an update or a new
        // period. Its rate of 9 differs from the 12 saved next.
        if (stored)
            save(QString(), QStringLiteral("9"));
        QCOMPARE(save(newStart, QStringLiteral("12")), message);
        // An empty rate is refused in each case, even when a rate is already stored; it does not
        // mean that the old one is kept.
        QCOMPARE(refusalOf([&] { save(QString(), QString()); }), QStringLiteral("Service Tax % is Missing!"));
    }

    // Before, a delete of one type's period took every type's rows of it.
    void aGstDeleteTakesOnlyItsType()
    {
        test::ChargesCompany c;
        // Both types get the same exchange and period, so the type is all that keeps the SGST row
        // from being deleted along with the CGST one.
        for (const char *type : {"CGST", "SGST"})
            saveGstRate(c.db(), QStringLiteral("NSE"), QString::fromLatin1(type), Period::defaultPeriod(), QString(), QStringLiteral("9"));
        saveCessRate(c.db(), QStringLiteral("NSE"), QStringLiteral("KKC"), Period::defaultPeriod(), QString(), QStringLiteral("0.5"));
        saveCessRate(c.db(), QStringLiteral("NSE"), QStringLiteral("SBC"), Period::defaultPeriod(), QString(), QStringLiteral("0.5"));
        QCOMPARE(deleteGstRate(c.db(), QStringLiteral("NSE"), QStringLiteral("CGST"), Period::defaultPeriod()),
                 QStringLiteral("Service Tax Details Successfully Deleted"));
        deleteCessRate(c.db(), QStringLiteral("NSE"), QStringLiteral("KKC"), Period::defaultPeriod());
        // Two counts are needed: the first shows that the right type survived, the second that the
        // deleted one is really gone.
        QCOMPARE(count(c, QStringLiteral("SELECT COUNT(*) FROM {STAXMST} WHERE TAXTYPE = 'SGST'")), 1);
        QCOMPARE(count(c, QStringLiteral("SELECT COUNT(*) FROM {STAXMST}")), 1);
        QCOMPARE(count(c, QStringLiteral("SELECT COUNT(*) FROM {SBCSTAXMST} WHERE SBCTAXTYPE = 'SBC'")), 1);
        QCOMPARE(count(c, QStringLiteral("SELECT COUNT(*) FROM {SBCSTAXMST}")), 1);
    }

    // The cess periods the master keeps survive a later upgrade of the schema.
    void theUpgradeLeavesStoredCessPeriods()
    {
        test::ChargesCompany c;
        saveCessRate(c.db(), QStringLiteral("NSE"), QStringLiteral("KKC"), Period::defaultPeriod(), QString(), QStringLiteral("0.5"));
        // The upgrade runs on a database that already holds a rate. The list must then be exactly
        // the one saved period, neither lost, doubled nor cut.
        schema::upgrade(c.db());
        QCOMPARE(cessPeriods(c.db(), QStringLiteral("NSE"), QStringLiteral("KKC")).list(), QList<Period>{Period::defaultPeriod()});
    }

    // One row per pair: a second save rewrites it, another exchange is its
    // own pair. A pair without a row shows "N" (it showed "Y").
    void gstFlagsOnePerPair()
    {
        test::ChargesCompany c;
        QCOMPARE(gstFlag(c.db(), QStringLiteral("NSE"), QStringLiteral("STAMP")), QStringLiteral("N"));
        QCOMPARE(saveGstFlag(c.db(), QStringLiteral("NSE"), QStringLiteral("STAMP"), QStringLiteral("N")),
                 QStringLiteral("Tax Detail Saved Successfully"));
        // The flag goes from N to Y, so a save that kept the first value would show. BSE is then
        // saved as N, so that a mix-up of the two exchanges would show as well.
        saveGstFlag(c.db(), QStringLiteral("NSE"), QStringLiteral("STAMP"), QStringLiteral("Y"));
        saveGstFlag(c.db(), QStringLiteral("BSE"), QStringLiteral("STAMP"), QStringLiteral("N"));
        QCOMPARE(count(c, QStringLiteral("SELECT COUNT(*) FROM {TAX_DETAIL}")), 2);
        QCOMPARE(gstFlag(c.db(), QStringLiteral("NSE"), QStringLiteral("STAMP")), QStringLiteral("Y"));
        QCOMPARE(gstFlag(c.db(), QStringLiteral("BSE"), QStringLiteral("STAMP")), QStringLiteral("N"));
        // The row is inserted directly, to get a stored null: it has to read as N, just like a
        // pair with no row at all.
        c.t->exec(QStringLiteral("INSERT INTO {TAX_DETAIL} (EXCHANGE, TAXTYPE, GST) VALUES ('NSE', 'TAX1', NULL)"));
        QCOMPARE(gstFlag(c.db(), QStringLiteral("NSE"), QStringLiteral("TAX1")), QStringLiteral("N"));
        QCOMPARE(refusalOf([&] { saveGstFlag(c.db(), QStringLiteral("NSE"), QStringLiteral("TAX1"), QStringLiteral("X")); }),
                 QStringLiteral("Invalid value!"));
    }

    void typeListsFollowTheExchange()
    {
        test::ChargesCompany c;
        // The settings have to be stored before the lists are read. Only KKCCONTROLCODE is given a
        // value here, and KKC is the only cess type listed.
        c.para(QStringLiteral("NSETAXCD"), QString());
        c.para(QStringLiteral("KKCCONTROLCODE"), QStringLiteral("KKC"));
        QCOMPARE(gstRateTypes(c.db(), QStringLiteral("NSE")),
                 (QStringList{"STAMPAC", "TAX1AC", "TAX2AC", "TAX3AC", "CGST", "SGST", "IGST", "UTT"}));
        QCOMPARE(cessTypes(c.db(), QStringLiteral("NSE")), QStringList{QStringLiteral("KKC")});
        // BSE offers just the four GST types, while NSE lists its four account entries ahead of
        // them. The order is part of the comparison.
        QCOMPARE(gstRateTypes(c.db(), QStringLiteral("BSE")), (QStringList{"CGST", "SGST", "IGST", "UTT"}));
    }

    // Common and client rows, symbol and all-symbols rows are four chains;
    // both fees are kept; a change in place keeps what an empty box leaves.
    void marginRowsAndFees()
    {
        test::ChargesCompany c;
        // The second member says whether the row belongs to a client. When it is false the client
        // code is not used, so "IGNORED" must not reach the table; the count of rows with a null
        // CLIENTCODE below confirms it.
        const MarginKey common{QStringLiteral("NSE"), false, QStringLiteral("IGNORED"), QString()};
        const MarginKey commonGold{QStringLiteral("NSE"), false, QString(), QStringLiteral("GOLD")};
        const MarginKey client{QStringLiteral("NSE"), true, QStringLiteral("C1"), QString()};
        MarginValues fees{QString(), QString(), QString(), QStringLiteral("0.25"), QStringLiteral("0.0021")};
        QCOMPARE(saveMargin(c.db(), common, Period::defaultPeriod(), QString(), fees), QStringLiteral("Margin Details Successfully Added"));
        // The fee per lakh is changed before the other chains are saved, so reading 0.0021 or
        // 0.003 later shows which chain a value came from.
        fees.feePerLakh = QStringLiteral("0.003");
        saveMargin(c.db(), commonGold, Period::defaultPeriod(), QString(), fees);
        saveMargin(c.db(), client, Period::defaultPeriod(), QString(), fees);
        // Only the regular margin is given and the other boxes are empty. The fees of 0.25 and
        // 0.0021 must survive, so for margins an empty box means no change.
        QCOMPARE(saveMargin(c.db(), common, Period::defaultPeriod(), QString(),
                            MarginValues{QStringLiteral("5"), QString(), QString(), QString(), QString()}),
                 QStringLiteral("Margin Details Successfully Updated"));
        const MarginValues back = *loadMargin(c.db(), common, Period::defaultPeriod());
        QCOMPARE(back.regular, QStringLiteral("5"));
        QCOMPARE(back.feePerUnit, QStringLiteral("0.25"));
        QCOMPARE(back.feePerLakh, QStringLiteral("0.0021"));
        QCOMPARE(loadMargin(c.db(), commonGold, Period::defaultPeriod())->feePerLakh, QStringLiteral("0.003"));
        QCOMPARE(count(c, QStringLiteral("SELECT COUNT(*) FROM {MARGINTABLE} WHERE INSTRUMENT_TYPE = 'FUTCOM' AND SYMBOL = 'GOLD'")), 1);
        // The two rows without a client are the common one for all symbols and the one for GOLD.
        QCOMPARE(count(c, QStringLiteral("SELECT COUNT(*) FROM {MARGINTABLE} WHERE CLIENTCODE IS NULL")), 2);

        // Here the key does ask for a client, so an empty code is refused instead of falling back
        // to the common row.
        QCOMPARE(refusalOf([&] { saveMargin(c.db(), MarginKey{QStringLiteral("NSE"), true, QString(), QString()},
                                            Period::defaultPeriod(), QString(), fees); }),
                 QStringLiteral("Client Code is Missing!"));
        QCOMPARE(refusalOf([&] { saveMargin(c.db(), client, Period::defaultPeriod(), QString(),
                                            MarginValues{QStringLiteral("5%"), {}, {}, {}, {}}); }),
                 QStringLiteral("Invalid value!"));
        // Before, a fee that is no number named a box the margin form does not have.
        try {
            // This needs the Refusal itself, as refusalOf() passes on only the text and not the
            // field. The field tells the form which box is wrong, so it must match the box of the
            // per-unit fee.
            saveMargin(c.db(), client, Period::defaultPeriod(), QString(), MarginValues{{}, {}, {}, QStringLiteral("0.5X"), {}});
            QFAIL("a per-unit fee that is no number was stored");
        } catch (const Refusal &r) {
            QCOMPARE(r.field(), QStringLiteral("Text12"));
        }
        // A save with all boxes empty is refused although the client already has a row, so it
        // cannot pass as a change that keeps everything.
        QCOMPARE(refusalOf([&] { saveMargin(c.db(), client, Period::defaultPeriod(), QString(), MarginValues{}); }),
                 QStringLiteral("Margin or Transaction Fee is Missing!"));
        QCOMPARE(deleteMargin(c.db(), client, Period::defaultPeriod()), QStringLiteral("Margin Details Successfully Deleted"));
        // Deleting the client's row leaves the two common ones. It also shows that the refused
        // saves above added no rows.
        QCOMPARE(count(c, QStringLiteral("SELECT COUNT(*) FROM {MARGINTABLE}")), 2);
    }
};

KOVRA_TEST(RateMastersTest)
#include "RateMastersTest.moc"
