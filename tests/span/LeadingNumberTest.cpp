/*
 * Checks how leadingNumber takes a decimal from the start of a text under its two rules, Typed and
 * FileField. The data functions fill tables of cases, and Qt Test runs the function of the same
 * name once for each row.
 */
#include "TestMain.h"

#include "span/LeadingNumber.h"

#include <QTest>

#include <stdexcept>

using namespace kovra;
using namespace kovra::span;

class LeadingNumberTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A typed cell stops at blanks and exponents; an exchange file's field
    // passes blanks over and reads its exponent.
    void numberAtTheStart_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("fileField");
        QTest::addColumn<QString>("value");
        // Blanks in front are skipped; the first character that cannot continue the number ends
        // it, and the rest is ignored.
        QTest::newRow("typed, blanks before") << "  12.50abc" << false << "12.5";
        QTest::newRow("typed, sign in front only") << "-3-4" << false << "-3";
        QTest::newRow("typed, second point ends it") << "1.2.3" << false << "1.2";
        QTest::newRow("typed, exponent not read") << "1.5E+02" << false << "1.5";
        // A text without a number gives 0, not an error.
        QTest::newRow("typed, no number") << "abc" << false << "0";
        QTest::newRow("file, exponent") << "1.5E+02" << true << "150";
        // The exponent shifts the point: -25 x 0.1 = -2.5.
        QTest::newRow("file, negative exponent") << "-25e-1" << true << "-2.5";
        QTest::newRow("file, blanks inside") << " 1 000.5 " << true << "1000.5";
        // A sign and a point without digits count as no number, so the result is 0 here too.
        QTest::newRow("file, no digits") << "-." << true << "0";
    }
    void numberAtTheStart()
    {
        QFETCH(QString, text);
        QFETCH(bool, fileField);
        QFETCH(QString, value);
        QCOMPARE(leadingNumber(text, fileField ? NumberText::FileField : NumberText::Typed), Decimal::fromString(value));
    }

    // A field past what an amount holds is an error, never a wrong number.
    void fileFieldOutOfRange_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("exponent past 18") << "1E19";
        // Too small a value is refused like too large a one; it is not rounded to 0.
        QTest::newRow("exponent below -18") << "1E-19";
        QTest::newRow("forty digits") << QString(40, QLatin1Char('9'));
    }
    void fileFieldOutOfRange()
    {
        QFETCH(QString, text);
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, leadingNumber(text, NumberText::FileField));
    }
};

KOVRA_TEST(LeadingNumberTest)
#include "LeadingNumberTest.moc"
