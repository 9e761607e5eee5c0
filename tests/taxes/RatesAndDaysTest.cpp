/*
 * Checks the look-ups that depend on a date: next and previous working day, service tax, GST, cess
 * and the symbol exclusion, and also the format of a PAN. The database tests first store holidays,
 * parameters or rate rows and then ask on both sides of a boundary, since the day a rate starts or
 * ends is where such look-ups go wrong. Where no rate applies the result is a zero Decimal. Rows
 * that contradict each other, or a missing switch date, must raise an error instead of giving a
 * rate.
 */
#include "ChargesFixture.h"
#include "TestMain.h"

#include "charges/TaxMasters.h"
#include "charges/WorkingDays.h"
#include "common/InputRules.h"
#include "core/Refusal.h"

#include <QTest>

using namespace kovra;
using namespace kovra::charges;
using kovra::test::day;

// Working days, the rate look-ups of a date and the PAN check.
class RatesAndDaysTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void workingDays_data()
    {
        // The offset matters to "next" only; the "prev" branch does not pass it on.
        QTest::addColumn<QString>("function");
        QTest::addColumn<QString>("date");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("expected");
        // Holidays: Monday 07-07-2025 of BSE only; Friday 04-07-2025 of NSE.
        QTest::newRow("wednesday stays") << "next" << "02-07-2025" << 0 << "02-07-2025";
        QTest::newRow("wednesday plus one") << "next" << "02-07-2025" << 1 << "03-07-2025";
        // The offset counts calendar days, and only then does the date move forward to a working
        // day. From Friday 11-07-2025, one, two and three days give the 12th, 13th and 14th, and
        // all end on Monday the 14th.
        QTest::newRow("friday plus one skips the weekend") << "next" << "11-07-2025" << 1 << "14-07-2025";
        QTest::newRow("friday plus two lands on monday") << "next" << "11-07-2025" << 2 << "14-07-2025";
        QTest::newRow("friday plus three lands on monday") << "next" << "11-07-2025" << 3 << "14-07-2025";
        // One day on is Saturday the 5th; the weekend and then Monday the 7th, a BSE holiday, are
        // passed although NSE is asked for.
        QTest::newRow("another exchange's holiday stops the next day too") << "next" << "04-07-2025" << 1 << "08-07-2025";
        // Going back from Monday the 7th passes the weekend and Friday the 4th, the NSE holiday.
        QTest::newRow("previous of a monday is the thursday before an NSE holiday") << "prev" << "07-07-2025" << 0 << "03-07-2025";
        // The two directions differ: the BSE holiday on the 7th stops the next day for NSE but not
        // the previous one.
        QTest::newRow("another exchange's holiday does not stop the previous day") << "prev" << "08-07-2025" << 0 << "07-07-2025";
        // 27-10-2019 is a Sunday, so without its special session the answer would fall before the
        // weekend.
        QTest::newRow("a special Sunday session is the previous day") << "prev" << "28-10-2019" << 0 << "27-10-2019";
        // Before, a listed special session counted as the previous day of any
        // later date: 12-11-2023 for 13-11-2023, 27-10-2019 for 29-10-2019.
        QTest::newRow("the day after another special session: the Friday") << "prev" << "13-11-2023" << 0 << "10-11-2023";
        // The 28th is stored as an NSE holiday by the test. The Sunday session counts for the day
        // right after it but not from the 29th, so the search goes on past the weekend to Friday
        // the 25th.
        QTest::newRow("two days after the Sunday session, the day between a holiday: the Friday")
            << "prev" << "29-10-2019" << 0 << "25-10-2019";
        QTest::newRow("two-digit day and month") << "prev" << "06-01-2021" << 0 << "05-01-2021";
    }
    void workingDays()
    {
        QFETCH(QString, function);
        QFETCH(QString, date);
        QFETCH(int, offset);
        QFETCH(QString, expected);
        test::ChargesCompany c;
        // The third holiday, 28-10-2019, serves the case that asks from 29-10-2019.
        c.t->exec(QStringLiteral("INSERT INTO {HOLIDAY} (HDATE, EXCHANGE, REASON) VALUES (?, 'BSE', 'x'), (?, 'NSE', 'y'), "
                                 "(?, 'NSE', 'z')"),
                  {QDate(2025, 7, 7), QDate(2025, 7, 4), QDate(2019, 10, 28)});
        const QDate d = QDate::fromString(date, QStringLiteral("dd-MM-yyyy"));
        // NextWorkingDay returns a date and is formatted here. PrevWorkingDay returns text, which
        // is compared as it comes, so its day-month-year form with leading zeros is checked too.
        const QString got = function == QLatin1String("next")
                                ? NextWorkingDay(c.db(), d, QStringLiteral("NSE"), offset).toString(QStringLiteral("dd-MM-yyyy"))
                                : PrevWorkingDay(c.db(), d, QStringLiteral("NSE"), CompanySettings::defaults());
        QCOMPARE(got, expected);
    }

    void aSpecialSessionThatIsAHolidayIsSkipped()
    {
        test::ChargesCompany c;
        // The Sunday session day is now also a holiday of the exchange. The holiday wins, and the
        // search goes back over Saturday to Friday 25-10-2019.
        c.t->exec(QStringLiteral("INSERT INTO {HOLIDAY} (HDATE, EXCHANGE, REASON) VALUES (?, 'NSE', 'x')"), {QDate(2019, 10, 27)});
        QCOMPARE(PrevWorkingDate(c.db(), QDate(2019, 10, 28), QStringLiteral("NSE"), CompanySettings::defaults()),
                 QDate(2019, 10, 25));
    }

    void serviceTaxPercentChangesOnItsDate()
    {
        test::ChargesCompany c;
        c.para(QStringLiteral("STAXPER"), test::dec("15"));
        c.para(QStringLiteral("STAXPER_OLD"), test::dec("14.5"));
        c.para(QStringLiteral("NEWSTAXDATE"), QDate(2016, 6, 1));
        // The switch date itself already takes the new percent, 15; the day before still takes the
        // old one, 14.5.
        QCOMPARE(GetStaxPer(c.db(), QDate(2016, 6, 1), QStringLiteral("NSE")), test::D("15"));
        QCOMPARE(GetStaxPer(c.db(), QDate(2016, 5, 31), QStringLiteral("NSE")), test::D("14.5"));
        // BSE has no service-tax percentages here, which gives zero and not an error.
        QCOMPARE(GetStaxPer(c.db(), QDate(2016, 5, 31), QStringLiteral("BSE")), Decimal());
        // Before, a row without its switch date gave STAXPER; neither rate can be chosen.
        c.t->exec(QStringLiteral("UPDATE {CUPARA} SET NEWSTAXDATE = NULL"));
        try {
            GetStaxPer(c.db(), QDate(2016, 6, 1), QStringLiteral("NSE"));
            QFAIL("a service-tax row without its switch date must fail");
        } catch (const db::DbError &e) {
            // The message must name the empty column, so that whoever reads it knows which
            // parameter to fill in.
            QVERIFY2(QString::fromUtf8(e.what()).contains(QLatin1String("NEWSTAXDATE")), e.what());
        }
    }

    void gstRatesByDate()
    {
        test::ChargesCompany c;
        c.staxRate(QStringLiteral("CGST"), "9", QDate(2017, 7, 1), QDate(2025, 6, 16));
        // The percent is left out and so stored as null: a row that covers the date but carries no
        // rate.
        c.t->exec(QStringLiteral("INSERT INTO {STAXMST} (EXCHANGE, TAXTYPE, DATEFROM, DATETO) VALUES ('NSE', 'SGST', ?, ?)"),
                  {QDate(2017, 7, 1), charges::kOpenEnd});
        QCOMPARE(GetCGSTPer(c.db(), QDate(2025, 6, 16), QStringLiteral("NSE")), test::D("9"));   // last day of the range
        QCOMPARE(GetCGSTPer(c.db(), QDate(2025, 6, 17), QStringLiteral("NSE")), Decimal());      // outside every range
        QCOMPARE(GetSGSTPer(c.db(), QDate(2025, 6, 17), QStringLiteral("NSE")), Decimal());      // empty percent
        // On this date CGST has run out, SGST has a row without a percent and IGST has no row, so
        // the three together count as no GST.
        QVERIFY(!GstRates::load(c.db(), QDate(2025, 6, 17), QStringLiteral("NSE")).any());
    }

    void overlappingGstRatesAreRefusedNotTakenByRowOrder()
    {
        test::ChargesCompany c;
        SaveStaxRate(c.db(), QStringLiteral("NSE"), QStringLiteral("IGST"), QDate(2017, 7, 1), charges::kOpenEnd, test::D("18"));
        // The stored 18 % row is open-ended from 01-07-2017, so a range starting in 2024 falls
        // inside it.
        QVERIFY_THROWS_EXCEPTION(Refusal, SaveStaxRate(c.db(), QStringLiteral("NSE"), QStringLiteral("IGST"), QDate(2024, 1, 1),
                                                       charges::kOpenEnd, test::D("12")));
        // Another exchange or type is free.
        SaveStaxRate(c.db(), QStringLiteral("BSE"), QStringLiteral("IGST"), QDate(2024, 1, 1), charges::kOpenEnd, test::D("12"));
        // Rows that overlap already (entered elsewhere) stop the look-up with a clear message.
        c.staxRate(QStringLiteral("IGST"), "12", QDate(2024, 1, 1));
        // 01-01-2025 lies in both NSE rows, 18 % from 2017 and 12 % from 2024. Returning either
        // would make the tax depend on the order the rows are read in.
        try {
            GetIGSTPer(c.db(), QDate(2025, 1, 1), QStringLiteral("NSE"));
            QFAIL("an ambiguous rate must be refused");
        } catch (const Refusal &r) {
            QVERIFY(r.text().contains(QStringLiteral("Two IGST rates")));
        }
    }

    void cessFromItsDateByTypeCode()
    {
        test::ChargesCompany c;
        c.para(QStringLiteral("KKCCONTROLCODE"), QStringLiteral("KKC"));
        c.para(QStringLiteral("KKCAPPDATE"), QDate(2016, 6, 1));
        c.para(QStringLiteral("SBCCONTROLCODE"), QStringLiteral("SBC"));
        c.para(QStringLiteral("SBCAPPDATE"), QDate(2015, 11, 15));
        // Both rate rows start before the date their cess applies from, so the zeros below can
        // only come from that date and not from a missing row.
        c.t->exec(QStringLiteral("INSERT INTO {SBCSTAXMST} (EXCHANGE, SBCTAXTYPE, DATEFROM, DATETO, SBCTAXPER) VALUES "
                                 "('NSE', 'KKC', ?, ?, 0.5), ('BSE', 'SBC', ?, ?, 0.5)"),
                  {QDate(2016, 1, 1), charges::kOpenEnd, QDate(2015, 1, 1), charges::kOpenEnd});
        QCOMPARE(GetKkcPer(c.db(), QDate(2016, 6, 1), QStringLiteral("NSE")), test::D("0.5"));
        // The KKC row covers 31-05-2016 at 0.5, but the cess applies from 01-06-2016.
        QCOMPARE(GetKkcPer(c.db(), QDate(2016, 5, 31), QStringLiteral("NSE")), Decimal());
        QCOMPARE(GetSbcPer(c.db(), QDate(2015, 11, 14), QStringLiteral("NSE")), Decimal());
    }

    void cessRowEnteredUnderAnotherExchangeWasReadAsZero()
    {
        // The exchange's cess code selects the rate rows whatever exchange
        // they were entered under.
        test::ChargesCompany c;
        c.para(QStringLiteral("SBCCONTROLCODE"), QStringLiteral("SBC"));
        c.para(QStringLiteral("SBCAPPDATE"), QDate(2015, 11, 15));
        // The OTHER row covers the same dates at 0.25, so a look-up that ignored the type code
        // would be noticed.
        c.t->exec(QStringLiteral("INSERT INTO {SBCSTAXMST} (EXCHANGE, SBCTAXTYPE, DATEFROM, DATETO, SBCTAXPER) VALUES "
                                 "('BSE', 'SBC', ?, ?, 0.5), ('BSE', 'OTHER', ?, ?, 0.25)"),
                  {QDate(2015, 1, 1), charges::kOpenEnd, QDate(2015, 1, 1), charges::kOpenEnd});
        // NSE is asked for and only BSE rows exist; the code SBC finds the rate all the same.
        QCOMPARE(GetSbcPer(c.db(), QDate(2016, 1, 1), QStringLiteral("NSE")), test::D("0.5"));
        // An empty exchange means no narrowing: rows of any exchange with this code are read.
        QCOMPARE(CessTypePer(c.db(), QStringLiteral("SBC"), QDate(2016, 1, 1), QString()), test::D("0.5"));
        QCOMPARE(CessTypePer(c.db(), QStringLiteral("SBC"), QDate(2014, 12, 31), QString()), Decimal());
        // An empty code gives zero, although two rows cover the date; it does not stand for every
        // type.
        QCOMPARE(CessTypePer(c.db(), QString(), QDate(2016, 1, 1), QString()), Decimal());
        // Narrowed to an exchange, another exchange's rows are not read.
        QCOMPARE(CessTypePer(c.db(), QStringLiteral("SBC"), QDate(2016, 1, 1), QStringLiteral("BSE")), test::D("0.5"));
        // The same date and code as above, but an exchange named here is a filter, and NSE has no
        // cess rows.
        QCOMPARE(CessTypePer(c.db(), QStringLiteral("SBC"), QDate(2016, 1, 1), QStringLiteral("NSE")), Decimal());
    }

    void symbolExclusionEndsOnTheConfiguredDate()
    {
        const CompanySettings s = CompanySettings::defaults();
        // With the default settings the exclusion holds up to and including 31-03-2019 and is gone
        // on 01-04-2019.
        QVERIFY(SetTrnxSymbFlag(QDate(2019, 3, 31), s));
        QVERIFY(!SetTrnxSymbFlag(QDate(2019, 4, 1), s));
        CompanySettings later = s;
        // Moving the date to 01-01-2020 brings 01-04-2019 back under the exclusion, so the limit
        // comes from the settings and is not fixed in the function.
        later.TrnxSymbChargedFrom = QDate(2020, 1, 1);
        QVERIFY(SetTrnxSymbFlag(QDate(2019, 4, 1), later));
    }

    void panFormat_data()
    {
        // A QVariant column, so that a null value can be passed as well as an empty text; both
        // must be reported as not valid.
        QTest::addColumn<QVariant>("pan");
        QTest::addColumn<bool>("valid");
        QTest::newRow("letters and four digits") << QVariant(QStringLiteral("ABCDE1234F")) << true;
        // The value is not trimmed first: a blank in front makes an otherwise well-formed number
        // invalid.
        QTest::newRow("leading blank") << QVariant(QStringLiteral(" ABCDE1234F")) << false;
        QTest::newRow("empty") << QVariant(QString()) << false;
        QTest::newRow("null") << QVariant() << false;
        QTest::newRow("digit at ten") << QVariant(QStringLiteral("ABCDE12345")) << false;
        QTest::newRow("digit in the first five") << QVariant(QStringLiteral("AB1DE1234F")) << false;
        // The sixth and seventh characters are letters, where the four digits must begin.
        QTest::newRow("letters where the number goes") << QVariant(QStringLiteral("ABCDEXY34F")) << false;
    }
    void panFormat()
    {
        QFETCH(QVariant, pan);
        QFETCH(bool, valid);
        QCOMPARE(IsValidPan(pan), valid);
    }
};

KOVRA_TEST(RatesAndDaysTest)
#include "RatesAndDaysTest.moc"
