/*
 * Exercises loading, checking and saving of the per-exchange rows in CUPARA against a scratch
 * database. The tests prepare the tables, seed three exchanges and load one row into a ParamValues
 * map of column name to text; those that go on to check or save edit that map first.
 * checkParameters may rewrite the map it is given, so the order is load, edit, check, save
 * wherever the corrected text matters. Stored results are read back through column(), which turns
 * a database value into text that can be compared.
 */
#include "MastersTestSupport.h"
#include "TestMain.h"

#include "masters/ParamStore.h"

#include <QTest>

using namespace kovra;
using namespace kovra::masters;

namespace paramstoretest {

// Three exchanges; NSE with values, BSE with every column null.
void seed(db::Database &db)
{
    // Building the list from paramFields() keeps it in step with the store: a field added there is
    // nulled here as well.
    QStringList nulls;
    for (const auto &f : paramFields())
        nulls << f.name() + QStringLiteral(" = NULL");
    for (const char *e : {"NSE", "BSE", "MCX"}) {
        db.exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE) VALUES (?)"), {QLatin1String(e)});
        // Writing the nulls outright overrides any default the table itself gives a column on
        // insert, so what the loader shows for these rows comes from the loader.
        db.exec(QStringLiteral("UPDATE {CUPARA} SET ") + nulls.join(u", ") + QStringLiteral(" WHERE EXCHANGE = ?"), {QLatin1String(e)});
    }
    // The year 01-04-2026 to 31-03-2027 is the range the lock-date rows of checks_data lean on.
    // CLEARING_HOUSE is BSE here so that it differs from the NSE shown for a null column.
    db.exec(QStringLiteral("UPDATE {CUPARA} SET PROCODE = 'PRO1', TAX1CONTROL = 'TAXC', TAX1NARR = 'NSE TAX1', "
                           "TAX2CONTROL = 'TAXC', TAX2NARR = 'NSE TAX2', STAXPER = 18, FINYRFROM = ?, FINYRTO = ?, "
                           "FOBROKPAYCODE = 'ACC1', ACTIVE_FLAG = 'Y', CLEARING_HOUSE = 'BSE' WHERE EXCHANGE = 'NSE'"),
            {QDate(2026, 4, 1), QDate(2027, 3, 31)});
    // The codes in the NSE row must exist as parties, otherwise the unchanged row would already be
    // refused and no check could be tested by itself.
    for (const char *code : {"PRO1", "ACC1", "TAXC"})
        db.exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE) VALUES (?)"), {QLatin1String(code)});
}

// Reads one column of one exchange's row as text. The column name is spliced in because SQL cannot
// bind an identifier; the exchange is bound.
QString column(db::Database &db, const QString &exchange, const QString &col)
{
    auto q = db.query(QStringLiteral("SELECT %1 FROM {CUPARA} WHERE EXCHANGE = ?").arg(col), {exchange});
    q.next();
    const QVariant v = q.value(0);
    // A null gets its own word so that a test can tell it from a stored empty string.
    if (v.isNull())
        return QStringLiteral("null");
    // The name is tested as well as the type because a driver may hand a date back as plain text,
    // which the type test alone would miss.
    if (v.typeId() == QMetaType::QDate || col.endsWith(u"DATE") || col.startsWith(u"FINYR"))
        return q.date(0).toString(QStringLiteral("dd-MM-yyyy"));
    // Passing numbers through Decimal makes the result independent of whether the driver returned
    // an integer, a double or text. A GSTIN such as 27ABCDE1234F1Z5 starts with digits but is no
    // number, so it falls through unchanged.
    if (const auto d = Decimal::parse(v.toString()))
        return d->toString();
    return v.toString();
}


// Qt Test runs the private slots, and runs a slot with a matching _data function once per row.
// Each run builds its own TestDb, so no test depends on another's order or leftovers.
class ParamStoreTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void nullColumnsShowTheirDefaults()
    {
        test::TestDb t;
        test::prepareContractTables(t.db());
        seed(t.db());
        const auto bse = loadParameters(t.db(), "BSE");
        QVERIFY(bse);
        QCOMPARE(bse->size(), paramFields().size());
        // The flags are joined into one string per expected letter: nine Y and twelve N. A flag
        // that came back empty would shorten the string, and a wrong one shows its position.
        QString ys, ns;
        for (const char *c : {"STAMPONEXPIRY", "TURNTAXONEXPIRY", "STAMPONCL", "TAX1ONCL", "TAX2ONCL", "TAX3ONEXP",
                              "STAMPROUND", "VALDATEINFIN", "SHOW_ALL"})
            ys += bse->value(QLatin1String(c));
        for (const char *c : {"VOUCHERFLAG", "STAXTURN_ACTIVATE", "TRDORDEDIT", "VOUBANKAC", "CONT_VOUNO", "VOU_OWNER",
                              "NOT_CR_CONTRA", "ADV_BROK_ENABLE", "MAX_STAMP_COMB_BILL", "ACTIVE_FLAG", "POSTINGPARAMETER",
                              "UNIQUEMEMCODE"})
            ns += bse->value(QLatin1String(c));
        QCOMPARE(ys, QStringLiteral("YYYYYYYYY"));
        QCOMPARE(ns, QStringLiteral("NNNNNNNNNNNN"));
        QCOMPARE(bse->value("PENALITYDAYS"), QStringLiteral("1"));
        QCOMPARE(bse->value("CLEARING_HOUSE"), QStringLiteral("NSE"));
        QCOMPARE(bse->value("STAMP_BUY_TYPE"), QStringLiteral("I"));
        // The joined text is empty only if all four values are, so one comparison covers them.
        QCOMPARE(bse->value("TRFMAIN") + bse->value("EXPIRYBILLING") + bse->value("REVMARGSINGLE") + bse->value("TAX1NARR"), QString());
        // Brok. A/c Code(Pay) falls back on FOBROKPAYCODE.
        const auto nse = loadParameters(t.db(), "NSE");
        QCOMPARE(nse->value("COMBROKCODE"), QStringLiteral("ACC1"));
        QCOMPARE(nse->value("FINYRFROM"), QStringLiteral("01-04-2026"));
        QCOMPARE(nse->value("STAXPER"), QStringLiteral("18"));
        // USE was never seeded; an exchange without a row gives an empty result, not a map of
        // defaults.
        QVERIFY(!loadParameters(t.db(), "USE"));
    }

    void checks_data()
    {
        QTest::addColumn<QStringList>("changes"); // COLUMN=text
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("focus");
        // Both ends of the financial year count as inside it; the two rows after the next show
        // that one day beyond either end is refused.
        QTest::newRow("lock date on the first day") << QStringList{"DATABLOCKDATE=01-04-2026"} << "" << "" << "";
        // The short form 310327 is read as 31-03-2027, the last permitted day.
        QTest::newRow("lock date on the last day, six digits") << QStringList{"DATABLOCKDATE=310327"} << "" << "" << "";
        QTest::newRow("lock date a day early") << QStringList{"DATABLOCKDATE=31-03-2026"}
                                               << " Lock Date must be in Between Financial Year" << "Validate" << "";
        QTest::newRow("lock date a day late") << QStringList{"DATABLOCKDATE=01-04-2027"}
                                              << " Lock Date must be in Between Financial Year" << "Validate" << "";
        QTest::newRow("empty PRO code") << QStringList{"PROCODE="} << "Invalid PRO Code!" << "Valiadate" << "PROCODE";
        QTest::newRow("unknown PRO code") << QStringList{"PROCODE=PRO9"} << "Invalid PRO Code!" << "Valiadate" << "PROCODE";
        QTest::newRow("unknown opening charge account") << QStringList{"ACOPENCHARGECODE=X"} << "Invalid Account Code!" << "Valiadate" << "ACOPENCHARGECODE";
        // TAXC is stored in capitals; taxc passes because the check upper-cases the text, which
        // checks() confirms in the map.
        QTest::newRow("lower-case stamp tax code is found") << QStringList{"STAXSTAMP_CONTROL=taxc"} << "" << "" << "";
        QTest::newRow("unknown stamp tax code") << QStringList{"STAXSTAMP_CONTROL=nope"} << "Invalid Code!" << "Validate" << "STAXSTAMP_CONTROL";
        QTest::newRow("unknown TOTMIN code") << QStringList{"TOT_CONTROLAC=X"} << "Invalid Account Code!" << "Validate" << "TOT_CONTROLAC";
        QTest::newRow("TAX1 without narration") << QStringList{"TAX1NARR="} << "Narration is Missing" << "Validate" << "TAX1NARR";
        QTest::newRow("TAX2 without narration") << QStringList{"TAX2NARR="} << "Narration is Missing" << "Validate" << "TAX2NARR";
        // The narration is demanded only while an account is named, so both entries have to be
        // emptied together for this row to pass.
        QTest::newRow("no TAX1 account, no narration") << QStringList{"TAX1CONTROL=", "TAX1NARR="} << "" << "" << "";
        // A number box stores the number its text begins with, when its column can hold it.
        QTest::newRow("stamp duty too large for its column") << QStringList{"STAMPDUTYPER=123456789012345%"}
                                                             << "Invalid value for Stamp Duty %!" << "Validate" << "STAMPDUTYPER";
        QTest::newRow("impossible date") << QStringList{"NEWSTAXDATE=31-02-2027"} << "Invalid Date" << "Validate" << "NEWSTAXDATE";
    }
    void checks()
    {
        QFETCH(QStringList, changes);
        QFETCH(QString, message);
        QFETCH(QString, title);
        QFETCH(QString, focus);
        test::TestDb t;
        test::prepareContractTables(t.db());
        seed(t.db());
        ParamValues v = *loadParameters(t.db(), "NSE");
        // The text splits at the first equals sign: TAX1NARR= gives the column TAX1NARR and an
        // empty value, and a later equals sign would stay in the value.
        for (const QString &c : changes)
            v.insert(c.section(u'=', 0, 0), c.section(u'=', 1));
        // An empty refusal means the checks passed, which the rows express as three empty strings.
        const auto refusal = test::refusalOf([&] { checkParameters(t.db(), v); });
        QCOMPARE(refusal ? refusal->text() : QString(), message);
        QCOMPARE(refusal ? refusal->title() : QString(), title);
        QCOMPARE(refusal ? refusal->field() : QString(), focus);
        // This holds for the refused row too: nope stands in the map as NOPE although the code was
        // not found.
        if (changes.first().startsWith(u"STAXSTAMP"))
            QCOMPARE(v.value("STAXSTAMP_CONTROL"), changes.first().section(u'=', 1).toUpper());
    }

    // A number box's text that was not a plain number ("12.5%") used to be
    // refused and nothing saved; it stores the number it begins with (a
    // letter first: 0), and the checks hand back that number for the box.
    void numberBoxesStoreTheNumberTheyBeginWith_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("stored");
        QTest::newRow("percent sign") << "12.5%" << "12.5" << "12.5";
        QTest::newRow("a letter first") << "abc" << "0" << "0";
        QTest::newRow("blanks, sign and words") << " -10 days" << "-10" << "-10";
        QTest::newRow("plain number") << "18" << "18" << "18";
        // An empty box stays empty on screen and leaves the column alone, so the 7 written before
        // loading survives.
        QTest::newRow("empty keeps the stored value") << "" << "" << "7";
    }
    void numberBoxesStoreTheNumberTheyBeginWith()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, stored);
        test::TestDb t;
        test::prepareContractTables(t.db());
        seed(t.db());
        t->exec(QStringLiteral("UPDATE {CUPARA} SET STAXPER_OLD = 7"));
        ParamValues v = *loadParameters(t.db(), "NSE");
        v.insert("STAXPER_OLD", typed);
        // After this call the map holds the corrected text, so for 12.5% the save below receives
        // 12.5.
        checkParameters(t.db(), v);
        QCOMPARE(v.value("STAXPER_OLD"), shown);
        saveParameters(t.db(), "NSE", v);
        QCOMPARE(column(t.db(), "NSE", "STAXPER_OLD"), stored);
    }

    // The chosen exchange's row takes every box; the other rows only the
    // company-wide columns.
    void saveWritesTheChosenRowAndTheCompanyColumns()
    {
        test::TestDb t;
        test::prepareContractTables(t.db());
        seed(t.db());
        // All three rows get the same starting values, so a later difference between them can come
        // only from the save.
        t->exec(QStringLiteral("UPDATE {CUPARA} SET TAX1CONTROL = 'OLD1', STAXPER = 12, MTMDAYS = 1, SUBJECT = 'MUMBAI'"));
        ParamValues v = *loadParameters(t.db(), "BSE");
        // Slashes and dashes are both accepted; both dates are stored as dates and read back in
        // one form.
        v.insert("FINYRFROM", "01/04/2027");
        v.insert("FINYRTO", "31-03-2028");
        v.insert("GSTIN", "27ABCDE1234F1Z5");
        v.insert("CLEARING_HOUSE", "MCX");
        v.insert("SUBJECT", "PUNE");
        v.insert("TAX1CONTROL", "");     // left as stored
        v.insert("TAX2CONTROL", "");     // stored as null
        v.insert("STAXPER", "");         // left as stored
        v.insert("STAXPER_OLD", "12.5");
        // These three empty boxes are stored as their defaults 1, Y and N, unlike the emptied
        // STAXPER, which keeps its 12.
        v.insert("PENALITYDAYS", "");
        v.insert("STAMPONEXPIRY", "");
        v.insert("ACTIVE_FLAG", "");
        v.insert("COMBROKCODE", "ACC1");
        saveParameters(t.db(), "BSE", v);
        QCOMPARE(column(t.db(), "BSE", "SUBJECT"), QStringLiteral("PUNE"));
        QCOMPARE(column(t.db(), "NSE", "SUBJECT"), QStringLiteral("MUMBAI"));
        QCOMPARE(column(t.db(), "BSE", "TAX1CONTROL"), QStringLiteral("OLD1"));
        QCOMPARE(column(t.db(), "BSE", "TAX2CONTROL"), QStringLiteral("null"));
        QCOMPARE(column(t.db(), "NSE", "TAX2CONTROL"), QStringLiteral("TAXC"));
        QCOMPARE(column(t.db(), "BSE", "STAXPER"), QStringLiteral("12"));
        QCOMPARE(column(t.db(), "BSE", "STAXPER_OLD"), QStringLiteral("12.5"));
        QCOMPARE(column(t.db(), "BSE", "PENALITYDAYS"), QStringLiteral("1"));
        QCOMPARE(column(t.db(), "BSE", "STAMPONEXPIRY"), QStringLiteral("Y"));
        QCOMPARE(column(t.db(), "BSE", "ACTIVE_FLAG"), QStringLiteral("N"));
        QCOMPARE(column(t.db(), "NSE", "ACTIVE_FLAG"), QStringLiteral("Y"));
        QCOMPARE(column(t.db(), "BSE", "COMBROKCODE"), QStringLiteral("ACC1"));
        // The NSE row started with another year and with BSE as clearing house, so it shows that
        // company-wide values replace existing ones as well as filling nulls.
        for (const char *e : {"NSE", "BSE", "MCX"}) {
            QCOMPARE(column(t.db(), e, "FINYRFROM"), QStringLiteral("01-04-2027"));
            QCOMPARE(column(t.db(), e, "FINYRTO"), QStringLiteral("31-03-2028"));
            QCOMPARE(column(t.db(), e, "GSTIN"), QStringLiteral("27ABCDE1234F1Z5"));
            QCOMPARE(column(t.db(), e, "CLEARING_HOUSE"), QStringLiteral("MCX"));
        }
        QCOMPARE(column(t.db(), "MCX", "SUBJECT"), QStringLiteral("MUMBAI"));
    }

    void saveIsAllOrNothing()
    {
        // Makes statement n fail, for n = 1, 2, 3 and so on, with a fresh database each time,
        // until the save gets through.
        for (int n = 1;; ++n) {
            test::TestDb t;
            test::prepareContractTables(t.db());
            seed(t.db());
            ParamValues v = *loadParameters(t.db(), "BSE");
            v.insert("SUBJECT", "PUNE");
            v.insert("GSTIN", "27ABCDE1234F1Z5");
            t->failStatement(n);
            try {
                saveParameters(t.db(), "BSE", v);
                t->failStatement(0);
                // A save of three statements would throw for n = 1, 2 and 3 and succeed at 4, so
                // this demands at least three tested points of failure.
                QVERIFY(n > 3);
                break;
            } catch (const std::exception &) {
                // Switched off before column() runs its own queries, which must not be made to
                // fail.
                t->failStatement(0);
                QCOMPARE(column(t.db(), "BSE", "SUBJECT"), QStringLiteral("null"));
                // GSTIN goes to all rows, so MCX shows whether the writes to the other exchanges
                // were undone too.
                QCOMPARE(column(t.db(), "MCX", "GSTIN"), QStringLiteral("null"));
            }
        }
        // A date that cannot be read writes nothing either.
        test::TestDb t;
        test::prepareContractTables(t.db());
        seed(t.db());
        ParamValues v = *loadParameters(t.db(), "BSE");
        v.insert("SUBJECT", "PUNE");
        v.insert("NEWSTAXDATE", "31-02-2027");
        // checkParameters is not called here: the save must refuse an unreadable date by itself.
        QVERIFY_THROWS_EXCEPTION(std::exception, saveParameters(t.db(), "BSE", v));
        QCOMPARE(column(t.db(), "BSE", "SUBJECT"), QStringLiteral("null"));
    }
};

KOVRA_TEST(ParamStoreTest)

} // namespace paramstoretest

#include "ParamStoreTest.moc"
