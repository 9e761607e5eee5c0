/*
 * Checks the Decimal number type and the DateText date reader against fixed expected texts,
 * exceptions and one pseudo-random sweep. Most slots work by turning a decimal text into a
 * Decimal, applying one operation and comparing the text that comes out, so parsing and printing
 * are exercised along the way. The expectations rest on one model: a Decimal is a signed 128-bit
 * count of units of 10^-18, which fixes both its eighteen places and its range. The slots share no
 * state, so they can run singly or in any order.
 */
#include "TestMain.h"

#include "core/DateText.h"
#include "core/Decimal.h"

#include <QTest>

#include <cmath>
#include <cstdio>

using kovra::Decimal;

// Qt Test runs each private slot as a test and pairs a slot with the one of the same name ending
// in _data, whose rows it then runs one by one. Renaming one of a pair without the other breaks
// that link. Q_OBJECT in a .cpp file is why the generated .moc is included after the class.
class DecimalTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rounding_data()
    {
        // The two expected columns differ just where a tie falls beside an even digit: 0.125 is
        // 12.5 hundredths, so it goes to 13 away from zero but to 12 half-even. For 2.675 the tie
        // is 267.5, and both rules give 268.
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("places");
        QTest::addColumn<QString>("halfAway");
        QTest::addColumn<QString>("halfEven");
        QTest::newRow("2.675") << "2.675" << 2 << "2.68" << "2.68";
        QTest::newRow("-2.675") << "-2.675" << 2 << "-2.68" << "-2.68";
        QTest::newRow("0.125") << "0.125" << 2 << "0.13" << "0.12";
        QTest::newRow("0.135") << "0.135" << 2 << "0.14" << "0.14";
        QTest::newRow("-0.125") << "-0.125" << 2 << "-0.13" << "-0.12";
        QTest::newRow("below half") << "1.2349999" << 2 << "1.23" << "1.23";
        QTest::newRow("whole 2.5") << "2.5" << 0 << "3" << "2";
        QTest::newRow("whole 3.5") << "3.5" << 0 << "4" << "4";
        // Negative places round to the left of the point. 1250 is 12.5 hundreds, a tie that gives
        // 13 hundreds away from zero and 12 half-even.
        QTest::newRow("tens") << "1250" << -2 << "1300" << "1200";
        // The half-even result is 10.0000, expected as "10" because toString() writes no trailing
        // zeros.
        QTest::newRow("4 places") << "10.00005" << 4 << "10.0001" << "10";
    }
    void rounding()
    {
        QFETCH(QString, value);
        QFETCH(int, places);
        QFETCH(QString, halfAway);
        QFETCH(QString, halfEven);
        const Decimal d = Decimal::fromString(value);
        // Comparing texts and not values also pins how the result is written, including the
        // dropped zeros.
        QCOMPARE(d.roundHalfAway(places).toString(), halfAway);
        QCOMPARE(d.roundHalfEven(places).toString(), halfEven);
    }

    void exactArithmetic()
    {
        // A default Decimal is relied on to start at zero. A thousand additions of 0.1 must then
        // give exactly 100, which a running sum of doubles would miss.
        Decimal sum;
        for (int i = 0; i < 1000; ++i)
            sum += Decimal::fromString(u"0.1");
        QCOMPARE(sum, Decimal(100));
        QCOMPARE((Decimal::fromString(u"0.1") + Decimal::fromString(u"0.2")).toString(), QStringLiteral("0.3"));
        // The result is about 1.2 x 10^35 units and fits, but the product of the two unit counts
        // is about 1.2 x 10^53, far past 128 bits, before it is scaled back by 10^18.
        QCOMPARE(Decimal(123456789012345LL) * Decimal(1000), Decimal::fromString(u"123456789012345000"));
        // A product of up to eighteen places in all is exact, signs and all.
        QCOMPARE((Decimal::fromString(u"-1234.5678") * Decimal::fromString(u"0.00000123456789")).toString(),
                 QStringLiteral("-0.001524157763907942"));
        QCOMPARE((Decimal::fromString(u"99999999.9999") * Decimal::fromString(u"1000000")).toString(),
                 QStringLiteral("99999999999900"));
        // A quotient that does not end is held to eighteen places, half away from zero.
        QCOMPARE((Decimal(2) / Decimal(3)).toString(), QStringLiteral("0.666666666666666667"));
        QCOMPARE((Decimal(-2) / Decimal(3)).toString(), QStringLiteral("-0.666666666666666667"));
        // A third is held as 0.333333333333333333, so three of them make 0.999999999999999999. The
        // quotient is not a fraction kept exact, and it takes the rounding to two places to get
        // back to 1.
        QCOMPARE((Decimal(1) / Decimal(3) * Decimal(3)).roundHalfAway(2), Decimal(1));
        // A divisor beyond 64 bits of units takes the long way and agrees.
        QCOMPARE((Decimal::fromString(u"1234567.891") / Decimal::fromString(u"98765.4321")).toString(),
                 QStringLiteral("12.499999896218750001"));
        // The quotient is 10^38 units, still below the limit of about 1.7 x 10^38, although the
        // dividend scaled up for the division is far wider than 128 bits.
        QCOMPARE(Decimal::fromString(u"100000000000000") / Decimal::fromString(u"0.000001"),
                 Decimal::fromString(u"100000000000000000000"));
        // Divisors that end in zeros, or in none, round the last place the same way.
        QCOMPARE((Decimal(5) / Decimal::fromString(u"1000000000000000000")).toString(), QStringLiteral("0.000000000000000005"));
        // The true quotient is half a unit, 0.5 x 10^-18, so the tie goes away from zero to one
        // unit. The next check gets the same positive result from two negative operands.
        QCOMPARE((Decimal(1) / Decimal::fromString(u"2000000000000000000")).toString(), QStringLiteral("0.000000000000000001"));
        QCOMPARE((Decimal(-1) / Decimal::fromString(u"-2000000000000000000")).toString(), QStringLiteral("0.000000000000000001"));
        QCOMPARE((Decimal(-7) / Decimal(1000)).toString(), QStringLiteral("-0.007"));
        QCOMPARE((Decimal::fromString(u"0.000000000000000001") / Decimal::fromString(u"0.123456789012345678")).toString(),
                 QStringLiteral("0.000000000000000008"));
        QCOMPARE((Decimal(1) / Decimal::fromString(u"74.2426")).toString(), QStringLiteral("0.013469355868463658"));
        // A whole part beyond 64 bits is written digit for digit.
        QCOMPARE(Decimal::fromString(u"123456789012345678901.25").toString(), QStringLiteral("123456789012345678901.25"));
    }

    // Past about 1.7 x 10^20 a value is refused, never wrapped.
    void valuesBeyondTheRangeAreRefused()
    {
        // Just under the largest value, so doubling it in any form must leave the range. The sum,
        // 3.4 x 10^38 units, would wrap in 128 bits to a believable value near -2.8 x 10^17.
        const Decimal big = Decimal::fromString(u"170000000000000000000");
        QVERIFY_THROWS_EXCEPTION(std::overflow_error, big + big);
        QVERIFY_THROWS_EXCEPTION(std::overflow_error, -big - big);
        QVERIFY_THROWS_EXCEPTION(std::overflow_error, big * Decimal(2));
        QVERIFY_THROWS_EXCEPTION(std::overflow_error, big / Decimal::fromString(u"0.5"));
        QVERIFY_THROWS_EXCEPTION(std::overflow_error, Decimal::fromDouble(1e30));
        // Built in steps because 2^127 itself does not fit a signed 128-bit integer: 2^126 - 1
        // doubled is 2^127 - 2, and the last 2 is taken off after the sign is negative.
        const __int128 lowest = -((__int128(1) << 126) - 1) * 2 - 2; // -2^127, whose magnitude no Decimal holds
        QVERIFY_THROWS_EXCEPTION(std::overflow_error, Decimal::fromUnits(lowest));
        // One unit above that is -(2^127 - 1), the mirror of the largest value. With the range
        // symmetric, negating a Decimal cannot overflow.
        QVERIFY(Decimal::fromUnits(lowest + 1).units() == lowest + 1);
        QCOMPARE(Decimal::fromUnits((-big).units()), -big);
        // The value is a valid Decimal but lies beyond a long long, which ends near 9.2 x 10^18.
        QVERIFY_THROWS_EXCEPTION(std::overflow_error, big.toLongLong());
        // parse() reports a value out of range by an empty result, where the arithmetic above
        // throws.
        QVERIFY(!Decimal::parse(u"1000000000000000000000").has_value());
        QVERIFY(!Decimal::parse(u"-99999999999999999999999999999999999999999").has_value());
        // A value that is held can still round out of range: this one would become
        // 170141183460469231732, and the largest value ends in 731.687303715884105727.
        QVERIFY_THROWS_EXCEPTION(std::overflow_error, Decimal::fromString(u"170141183460469231731.6873").roundHalfAway(0));
    }

    void longFractionsRoundAtTheEighteenthPlace()
    {
        QCOMPARE(Decimal::fromString(u"0.1234567890123456785").toString(), QStringLiteral("0.123456789012345679"));
        // The digits after the eighteenth place are judged as a whole. Rounding 4999 digit by
        // digit would carry to 5 and wrongly raise the last place to 9.
        QCOMPARE(Decimal::fromString(u"-0.1234567890123456784999").toString(), QStringLiteral("-0.123456789012345678"));
        QCOMPARE(Decimal::fromString(u"0.0000000000000000004").toString(), QStringLiteral("0"));
        QCOMPARE(Decimal::fromString(u"0.000000000000000001").places(), 18);
        // Trailing zeros are not remembered, so 12.50 has one place, the same as 12.5.
        QCOMPARE(Decimal::fromString(u"12.50").places(), 1);
        QCOMPARE(Decimal::fromString(u"-12.5").scaled(2), std::optional<long long>(-1250));
        // scaled() gives the value as a whole number of the asked places or nothing. 12.505 would
        // be 1250.5 hundredths, so the result is empty and not rounded.
        QCOMPARE(Decimal::fromString(u"12.505").scaled(2), std::optional<long long>());
        QCOMPARE(Decimal::fromString(u"-999.99").wholeDigits(), 3);
        QCOMPARE(Decimal::fromString(u"1000").wholeDigits(), 4);
        // A zero before the point does not count as a whole digit.
        QCOMPARE(Decimal::fromString(u"0.75").wholeDigits(), 0);
    }

    // The nearest double toward zero, as a rational would convert.
    void toDoubleNeverPassesTheValue_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<double>("expected");
        QTest::newRow("exact") << "0.5" << 0.5;
        QTest::newRow("whole") << "-123456" << -123456.0;
        // The double nearest to 0.1 lies slightly above it, so the expected value is the next
        // double down. The negative row mirrors this towards zero.
        QTest::newRow("0.1 below") << "0.1" << std::nextafter(0.1, 0.0);
        QTest::newRow("negative") << "-0.1" << -std::nextafter(0.1, 0.0);
    }
    void toDoubleNeverPassesTheValue()
    {
        QFETCH(QString, value);
        QFETCH(double, expected);
        QCOMPARE(Decimal::fromString(value).toDouble(), expected);
    }

    // A double stands for the decimal of fifteen significant digits nearest
    // it: every stored decimal of fifteen digits or fewer comes back as it
    // was, at every size, and so does a sum or product worked out in binary.
    void fromDoubleRecoversStoredValues_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("a binary sum") << 0.1 + 0.2 << "0.3";
        QTest::newRow("a tie kept") << 2.675 << "2.675";
        QTest::newRow("negative") << -1234.5678 << "-1234.5678";
        QTest::newRow("eight places were cut to six") << 1.00000004 << "1.00000004";
        QTest::newRow("a rupee price of eight places") << 88.82304992 << "88.82304992";
        QTest::newRow("past 2^30 a paisa's half was lost") << 52893118646.085 << "52893118646.085";
        QTest::newRow("past 2^40") << 1234567890123.45 << "1234567890123.45";
        QTest::newRow("a small value was read as nothing") << 1e-7 << "0.0000001";
        QTest::newRow("nine places") << -0.000123456 << "-0.000123456";
        // Two limits act together: fifteen significant digits and nine places. Here nine places
        // come first, cutting a product of ten places ending in 4478 to one ending in 448.
        QTest::newRow("a binary product, to nine places") << 156.37438 * 132.49081 << "20718.168269448";
        QTest::newRow("a binary difference of two amounts") << 1234.56 - 1234.55 << "0.01";
        QTest::newRow("a binary difference of two prices") << 83.4525 - 83.27 << "0.1825";
        // The subtraction may leave a tiny binary residue, far below the ninth place, which must
        // read as zero.
        QTest::newRow("a binary difference near nothing") << (0.12345678 + 0.87654321) - 0.99999999 << "0";
        QTest::newRow("an exact binary fraction") << 0.0078125 << "0.0078125";
        QTest::newRow("sixteen digits kept to fifteen") << 248709094989.7632 << "248709094989.763";
        QTest::newRow("a large whole number") << 1e20 << "100000000000000000000";
        QTest::newRow("an order number of sixteen digits") << 1000000000000001.0 << "1000000000000001";
        QTest::newRow("the largest whole number every double below holds") << 9007199254740992.0 << "9007199254740992";
        // Whole numbers are kept in full up to 2^53, which is 9007199254740992. Past that the
        // fifteen-digit rule applies, so the final 4 becomes 0.
        QTest::newRow("past it, fifteen digits") << 9007199254740994.0 << "9007199254740990";
        QTest::newRow("beyond nine places") << 4.9e-10 << "0";
    }
    void fromDoubleRecoversStoredValues()
    {
        QFETCH(double, value);
        QFETCH(QString, expected);
        QCOMPARE(Decimal::fromDouble(value).toString(), expected);
        QCOMPARE(Decimal::fromDouble(-value), -Decimal::fromString(expected));
    }

    void fromVariantReadsEachKind()
    {
        // The double 2.675 is stored slightly below that decimal, so rounding its binary value
        // would give 2.67. Reading it back as the decimal first makes it a true tie.
        QCOMPARE(Decimal::fromVariant(QVariant(2.675)).roundHalfAway(2).toString(), QStringLiteral("2.68"));
        QCOMPARE(Decimal::fromVariant(QVariant()).toString(), QStringLiteral("0"));
        QCOMPARE(Decimal::fromVariant(QVariant(QStringLiteral("12.3400"))).toString(), QStringLiteral("12.34"));
        // An engine's exponent text is the double it prints, read as one.
        QCOMPARE(Decimal::fromVariant(QVariant(QStringLiteral("-9.99999993922529e-09"))).toString(), QStringLiteral("-0.00000001"));
        QCOMPARE(Decimal::fromVariant(QVariant(QStringLiteral("1.52587890625e-05"))).toString(), QStringLiteral("0.000015259"));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Decimal::fromVariant(QVariant(QStringLiteral("12a"))));
    }

    // The reading agrees with the exact binary value printed to fifteen
    // significant digits or nine places, or in full where it is a whole
    // number up to 2^53 (glibc rounds its exact value), over values of
    // every size; and the digits a double holds come back from the double
    // the company file keeps for them.
    void fromDoubleAgreesWithFifteenDigitsOfTheExactValue()
    {
        // The seed is fixed so a failing value comes up again on the next run. It must not be
        // zero, since this xorshift generator would then return zero for ever.
        quint64 seed = 88172645463325252ULL;
        auto next = [&seed] {
            seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
            return seed;
        };
        for (int i = 0; i < 200000; ++i) {
            const quint64 r = next();
            // The top 53 bits convert to a double without rounding and give a fraction from -0.5
            // up to 0.5. The power runs from 10^-3 to 10^19, so the magnitude stays within 5 x
            // 10^19, inside the range of a Decimal.
            const double v = (double(r >> 11) / double(1ULL << 53) - 0.5) * std::pow(10.0, int(next() % 23) - 3);
            // Fifteen significant digits, or nine places where those are fewer.
            char buf[64];
            const bool whole = std::fabs(v) <= 0x1p53 && v == std::trunc(v);
            // Below 10^6 there are at most six whole digits, so nine places are the tighter or
            // equal limit. From 10^6 on, one digit and fourteen places of exponent form give the
            // fifteen significant digits.
            std::snprintf(buf, sizeof buf, whole ? "%.0f" : std::fabs(v) < 1e6 ? "%.9f" : "%.14e", v);
            // fromVariant() is used because the text may be in exponent form, which parse()
            // refuses.
            const Decimal expected = Decimal::fromVariant(QVariant(QString::fromLatin1(buf)));
            QVERIFY2(Decimal::fromDouble(v) == expected, buf);
            // A decimal of at most fifteen digits and nine places, and its stored double.
            const int places = int(next() % 10);
            const qint64 digits = qint64(next() % 1000000000000000ULL) * (next() % 2 ? 1 : -1);
            // Digits 12345 with two places become 12345 x 10^16 units, or 123.45. Both factors are
            // widened first because the product can approach 10^33, beyond 64 bits.
            const Decimal d = Decimal::fromUnits(__int128(digits) * __int128(1000000000000000000LL / qint64(std::pow(10, places))));
            QVERIFY(d.heldByDouble());
            QVERIFY2(Decimal::fromDouble(d.toStoredDouble()) == d, qPrintable(d.toString()));
        }
        // Seventeen digits are too many for a double to return, and the 0.0000000001 below fails
        // on its tenth place although it has one digit.
        QCOMPARE(Decimal::fromString(u"1234567890123.4567").significantDigits(), 17);
        QVERIFY(!Decimal::fromString(u"1234567890123.4567").heldByDouble());
        QVERIFY(!Decimal::fromString(u"0.0000000001").heldByDouble());
        QCOMPARE(Decimal::fromString(u"-0.00120").significantDigits(), 2);
        // Zeros at either end are not significant, so 1200 counts two digits and zero counts none.
        QCOMPARE(Decimal::fromString(u"1200").significantDigits(), 2);
        QCOMPARE(Decimal().significantDigits(), 0);
    }

    void parsing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::newRow("plain") << "12.50" << true;
        QTest::newRow("signed") << "-3" << true;
        QTest::newRow("leading point") << ".5" << true;
        QTest::newRow("blanks") << " 7 " << true;
        QTest::newRow("letters") << "12a" << false;
        QTest::newRow("two points") << "1.2.3" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("sign only") << "-" << false;
        // Exponent form is refused here, though fromVariant() accepts it.
        QTest::newRow("exponent") << "1e5" << false;
        QTest::newRow("the largest held") << "-170141183460469231731.687303715884105727" << true;
        QTest::newRow("one unit past it") << "170141183460469231731.687303715884105728" << false;
        // The nineteenth decimal is a 5, so the text rounds up to 2^127 units. The range has to
        // hold after rounding, not just for the digits kept.
        QTest::newRow("rounded past it") << "170141183460469231731.6873037158841057275" << false;
        QTest::newRow("a whole past it") << "170141183460469231732" << false;
    }
    void parsing()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QCOMPARE(Decimal::parse(text).has_value(), ok);
        // fromString() throws invalid_argument wherever parse() is empty, and that includes texts
        // out of range, which do not raise overflow_error.
        if (!ok)
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Decimal::fromString(text));
    }

    void divisionByZeroThrows() { QVERIFY_THROWS_EXCEPTION(std::domain_error, Decimal(1) / Decimal(0)); }

    void formatting_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("text");
        QTest::newRow(".00 drops zero") << "0.5" << ".00" << ".50";
        QTest::newRow("0.00 keeps zero") << "0.5" << "0.00" << "0.50";
        QTest::newRow(".0000") << "12.34567" << ".0000" << "12.3457";
        QTest::newRow("negative .00") << "-0.5" << ".00" << "-.50";
        QTest::newRow("rounds away") << "2.675" << "0.00" << "2.68";
        // The sign follows the rounded value: -0.001 becomes zero at two places and loses its
        // minus.
        QTest::newRow("negative zero") << "-0.001" << "0.00" << "0.00";
        QTest::newRow("whole") << "1234.5" << "0" << "1235";
        QTest::newRow("thousands") << "1234567.891" << "#,##0.00" << "1,234,567.89";
        // The commas in the pattern set the group sizes, here three digits and then pairs, giving
        // 12,34,567.89 where the row above gives 1,234,567.89.
        QTest::newRow("lakhs grouping") << "1234567.891" << "##,##,##0.00" << "12,34,567.89";
        QTest::newRow("negative grouping") << "-1234.5" << "#,##0.00" << "-1,234.50";
    }
    void formatting()
    {
        QFETCH(QString, value);
        QFETCH(QString, pattern);
        QFETCH(QString, text);
        QCOMPARE(Decimal::fromString(value).format(pattern), text);
    }

    // The Latin-1 texts written into a line are those of toFixed() and
    // toString(), for every size of value and number of places.
    void writtenTextsAreTheStringTexts_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("zero") << "0";
        QTest::newRow("negative below a paisa") << "-0.001";
        QTest::newRow("half a paisa") << "2.675";
        QTest::newRow("negative half") << "-0.125";
        QTest::newRow("price") << "83.1234";
        QTest::newRow("eighteen places") << "0.000000000000000001";
        QTest::newRow("below 2^64 units") << "18.446744073709551615";
        // The nineteenth decimal is rounded on reading, which carries the value from 2^64 - 1
        // units to 2^64, the first count that needs more than 64 bits.
        QTest::newRow("rounds up past 2^64 units") << "18.4467440737095516155";
        QTest::newRow("scaled beyond 64 bits") << "-123456789012345678901.5";
        // The fraction .2 rounds down at zero places, so the result stays inside the range.
        QTest::newRow("near the largest") << "170141183460469231731.2";
    }
    void writtenTextsAreTheStringTexts()
    {
        QFETCH(QString, value);
        const Decimal d = Decimal::fromString(value);
        char text[Decimal::kFixedTextRoom];
        // 0 and 18 are the ends of the tested places, and 19 is refused below. The text is taken
        // by the length returned, so the check does not depend on a terminating zero.
        for (int places : {0, 1, 2, 4, 17, 18})
            QCOMPARE(QByteArray(text, d.writeFixed(text, places)), d.toFixed(places).toLatin1());
        QCOMPARE(QByteArray(text, d.writeString(text)), d.toString().toLatin1());
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, d.writeFixed(text, 19));
    }

    // A lakh is 100,000, so the value is 12.34567 lakhs, written to two places.
    void lakhs() { QCOMPARE(Decimal::fromString(u"1234567").inLakhs(), QStringLiteral("12.35")); }

    void dateText_data()
    {
        QTest::addColumn<QString>("text");
        // A null QDate in this column means the text must be refused.
        QTest::addColumn<QDate>("date");
        QTest::newRow("valid") << "01-04-2024" << QDate(2024, 4, 1);
        QTest::newRow("leap day") << "29-02-2024" << QDate(2024, 2, 29);
        QTest::newRow("no leap day") << "29-02-2023" << QDate();
        QTest::newRow("31 Feb") << "31-02-2024" << QDate();
        QTest::newRow("single digits") << "1-4-2024" << QDate();
        QTest::newRow("letters") << "aa-bb-cccc" << QDate();
        QTest::newRow("open end") << "31-12-2050" << QDate(2050, 12, 31);
    }
    void dateText()
    {
        QFETCH(QString, text);
        QFETCH(QDate, date);
        const auto parsed = kovra::DateText::parse(text);
        // An empty result is turned into a null date so that refused and accepted texts share one
        // comparison.
        QCOMPARE(parsed.value_or(QDate()), date);
        // Formatting is checked as the exact reverse of reading, which works because days and
        // months of one digit are refused.
        if (date.isValid())
            QCOMPARE(kovra::DateText::format(date), text);
    }
};

KOVRA_TEST(DecimalTest)
#include "DecimalTest.moc"
