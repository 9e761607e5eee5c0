/*
 * Checks the rules for typed dates, numeric text and padded fields, the first two through tables
 * of input and expected result. The date rows go through both the rebuilding and the validating
 * function, which have to agree on the text. The validator also keeps the last date it accepted, a
 * state that outlives the call and that the test sets anew for each row.
 */
#include "TestMain.h"

#include "common/InputRules.h"

#include <QTest>

using namespace kovra;

class InputRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void dates_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("rebuilt");
        QTest::addColumn<bool>("valid");
        QTest::newRow("six digits") << "010424" << "01-04-2024" << true;
        QTest::newRow("eight digits") << "01042024" << "01-04-2024" << true;
        QTest::newRow("already formed") << "01-04-2024" << "01-04-2024" << true;
        QTest::newRow("empty") << "" << "" << true;
        // Rebuilding only arranges the digits and does not look at the calendar: 310224 becomes
        // 31-02-2024 and is refused afterwards.
        QTest::newRow("impossible day") << "310224" << "31-02-2024" << false;
        // single digits used to become 1--4--2024
        QTest::newRow("single digits") << "1-4-2024" << "01-04-2024" << true;
        QTest::newRow("slashes, short year") << "5/3/24" << "05-03-2024" << true;
        // seven digits used to become 01-04-202, a year without its century
        QTest::newRow("seven digits") << "0104202" << "0104202" << false;
        QTest::newRow("letters") << "abc" << "abc" << false;
        QTest::newRow("month 13") << "01132024" << "01-13-2024" << false;
    }
    void dates()
    {
        QFETCH(QString, typed);
        QFETCH(QString, rebuilt);
        QFETCH(bool, valid);
        QCOMPARE(RebuildDateText(typed), rebuilt);
        QString before = QStringLiteral("15-08-2024");
        // Accepting a known date first gives CheckedDate a value to keep, so a row that is refused
        // can show that it left 15-08-2024 in place.
        QVERIFY(IsValidDate(before));
        // IsValidDate writes the rebuilt text back into its argument, even when it refuses the
        // date, so it is given a copy.
        QString t = typed;
        QCOMPARE(IsValidDate(t), valid);
        QCOMPARE(t, rebuilt);
        QCOMPARE(CheckedDate(), valid ? rebuilt : QStringLiteral("15-08-2024"));
    }

    void numbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::newRow("amount") << "12.50" << true;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("letters") << "12a" << false;
        QTest::newRow("negative") << "-4" << true;
    }
    void numbers()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QCOMPARE(IsNumericText(text), ok);
    }

    void padding()
    {
        // The result is one character wider than the width asked for: 123 at width 5 gives three
        // spaces and three digits, six in all. A longer number is kept whole, as the next case
        // shows.
        QCOMPARE(PadLong(123, 5), QStringLiteral("   123"));
        QCOMPARE(PadLong(98765, 3), QStringLiteral("98765"));
        QCOMPARE(PadLong(-12, 4), QStringLiteral("  -12"));
        QCOMPARE(PadDouble(1.5, 5), QStringLiteral("   1.5"));
        QCOMPARE(PadDouble(0.1 + 0.2, 4), QStringLiteral("  0.3"));
        QString s = QStringLiteral("AB");
        QCOMPARE(PadText(s, 4), QStringLiteral("AB   "));
        QCOMPARE(s, QStringLiteral("AB   "));
    }
};

KOVRA_TEST(InputRulesTest)
#include "InputRulesTest.moc"
