/*
 * Checks that rupee amounts are spelt in words with Indian grouping (thousand, lakh, crore, arab),
 * and that the spelling of numbers below a hundred is well formed. The table-driven test parses
 * each amount from text into a Decimal and compares the whole phrase, so a stray blank or a wrong
 * case fails it.
 */
#include "TestMain.h"

#include "contractnotes/AmountWords.h"

#include <QTest>

using namespace kovra;
using namespace kovra::contractnotes;

class AmountWordsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void words_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("words");
        QTest::newRow("zero") << "0" << "ONLY";
        QTest::newRow("units") << "5" << "FIVE ONLY";
        QTest::newRow("teens and twenties use both tables") << "19" << "NINETEEN ONLY";
        QTest::newRow("twenty") << "20" << "TWENTY ONLY";
        QTest::newRow("ninety spelt right") << "90" << "NINETY ONLY";
        QTest::newRow("hundred") << "100" << "ONE HUNDRED ONLY";
        QTest::newRow("lakhs without doubled blanks")
            << "2345678" << "TWENTY THREE LAKH FORTY FIVE THOUSAND SIX HUNDRED SEVENTY EIGHT ONLY";
        QTest::newRow("paise of one digit are tens")
            << "2345678.5" << "TWENTY THREE LAKH FORTY FIVE THOUSAND SIX HUNDRED SEVENTY EIGHT AND FIFTY PAISA ONLY";
        // One crore leaves the lakh, thousand and hundred groups at zero, and none of them may
        // leave a word or a blank.
        QTest::newRow("zero groups skipped") << "10000000" << "ONE CRORE ONLY";
        QTest::newRow("zero middle group") << "100005" << "ONE LAKH FIVE ONLY";
        QTest::newRow("crore and paise") << "250000000.25" << "TWENTY FIVE CRORE AND TWENTY FIVE PAISA ONLY";
        // Without rupees the phrase starts at AND, with no ZERO before it.
        QTest::newRow("paise alone") << "0.05" << "AND FIVE PAISA ONLY";
        QTest::newRow("zero paise add nothing") << "1200.00" << "ONE THOUSAND TWO HUNDRED ONLY";
        QTest::newRow("arab") << "1000000000" << "ONE ARAB ONLY";
        QTest::newRow("largest of the old walk")
            << "99999999999.99"
            << "NINETY NINE ARAB NINETY NINE CRORE NINETY NINE LAKH NINETY NINE THOUSAND NINE HUNDRED NINETY NINE AND "
               "NINETY NINE PAISA ONLY";
        // 123000000000 / 1000000000 = 123, so the arab group must take three digits.
        QTest::newRow("hundreds of arab") << "123000000000" << "ONE HUNDRED TWENTY THREE ARAB ONLY";
        // 10.999 rounds to 11.00, so the carry must reach the rupees before they are spelt.
        QTest::newRow("paise rounded, not cut") << "10.999" << "ELEVEN ONLY";
        // 1.005 becomes 1.01; a binary double holds slightly less than 1.005 and could round down.
        QTest::newRow("half paisa rounds up") << "1.005" << "ONE AND ONE PAISA ONLY";
        QTest::newRow("sign ignored") << "-87654321.9"
                                      << "EIGHT CRORE SEVENTY SIX LAKH FIFTY FOUR THOUSAND THREE HUNDRED TWENTY ONE AND "
                                         "NINETY PAISA ONLY";
    }
    void words()
    {
        QFETCH(QString, amount);
        QFETCH(QString, words);
        QCOMPARE(AmountInWords(Decimal::fromString(amount)), words);
    }

    void everyNumberBelowHundred()
    {
        QCOMPARE(AmountWordsUnder100(0), QString());
        QCOMPARE(AmountWordsUnder100(47), QStringLiteral("Forty Seven"));
        QCOMPARE(AmountWordsUnder100(60), QStringLiteral("Sixty"));
        for (int n = 1; n < 100; ++n) {
            const QString w = AmountWordsUnder100(n);
            QVERIFY2(!w.isEmpty() && !w.contains(QStringLiteral("  ")) && w == w.trimmed(), qPrintable(QString::number(n)));
            // Only a compound has a blank: 47 has one, while 13, 20 and 60 are single words.
            QCOMPARE(w.count(QLatin1Char(' ')), (n > 20 && n % 10) ? 1 : 0);
        }
    }
};

KOVRA_TEST(AmountWordsTest)
#include "AmountWordsTest.moc"
