/*
 * Checks the turning of trade and order numbers into plain digits, from typed text and from stored
 * values. Qt Test runs each slot once per row of its like-named _data table. Typed text may be
 * refused, while a stored value always gives a string.
 */
#include "TestMain.h"

#include "core/WholeNumber.h"

#include <QTest>

using namespace kovra;

// Trade and order numbers as their digits: exact however long, never through
// a double or a Decimal (which stop at 15 and 20 digits).
class WholeNumberTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void digitsOfATypedNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("digits"); // "none": no whole number
        QTest::newRow("10 digits") << "7000123456" << "7000123456";
        // Above the largest unsigned 64-bit integer, which has 20 digits, so parsing through one
        // would fail here.
        QTest::newRow("22 digits") << "1234567890123456789012" << "1234567890123456789012";
        QTest::newRow("leading zeros and blanks") << " 007000123456 " << "7000123456";
        QTest::newRow("zero places") << "7000123456.00" << "7000123456";
        QTest::newRow("zero") << "000" << "0";
        QTest::newRow("negative") << "-12" << "-12";
        QTest::newRow("negative zero") << "-0" << "0";
        // Refused, not rounded; places are dropped only when all are zeros, as in 7000123456.00.
        QTest::newRow("places") << "7000123456.5" << "none";
        QTest::newRow("letters") << "70001A" << "none";
        QTest::newRow("exponent") << "7e9" << "none";
        QTest::newRow("sign alone") << "-" << "none";
        QTest::newRow("empty") << "" << "none";
    }
    void digitsOfATypedNumber()
    {
        QFETCH(QString, text);
        QFETCH(QString, digits);
        const auto got = wholeNumberDigits(text);
        // An empty optional becomes "none", so a refusal cannot pass for an empty string.
        QCOMPARE(got.value_or(QStringLiteral("none")), digits);
    }

    void digitsOfAStoredNumber_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("digits");
        QTest::newRow("server's digits") << QVariant(QStringLiteral("1234567890123456789012")) << "1234567890123456789012";
        QTest::newRow("64-bit integer") << QVariant(qint64(7000123456)) << "7000123456";
        // Below 2^53, so the double holds it exactly.
        QTest::newRow("older company's double") << QVariant(7000123456.0) << "7000123456";
        // Null gives empty text, not "0".
        QTest::newRow("null") << QVariant() << "";
    }
    void digitsOfAStoredNumber()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, digits);
        QCOMPARE(wholeNumberText(value), digits);
    }
};

KOVRA_TEST(WholeNumberTest)
#include "WholeNumberTest.moc"
