/*
 * Checks the shell's plain rules by value, without a database: password scrambling and hashing,
 * the moving banner, the batch time, stored colours, password rules and lock dates. Each test
 * calls the functions directly and shares no state with the others. The two table-driven tests
 * take their rows from the _data slot of the same name, which Qt Test runs first.
 */
#include "TestMain.h"

#include "app/PasswordHash.h"
#include "app/Scrambler.h"
#include "app/ShellRules.h"
#include "app/Users.h"

#include <QTest>

using namespace kovra;
using namespace kovra::app;

class ShellRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void scramblerRoundTrips_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("one") << QStringLiteral("A");
        QTest::newRow("seven") << QStringLiteral("ABC1234");
        QTest::newRow("eight with punctuation") << QStringLiteral("~!\" \\Z9{");
    }
    void scramblerRoundTrips()
    {
        QFETCH(QString, text);
        const QString stored = ScrambleText(text);
        QCOMPARE(stored.size(), text.size());
        QCOMPARE(UnscrambleText(stored), text);
        // The stored form keeps to capitals, digits and punctuation: no small letter or backquote
        // may appear in it.
        QVERIFY(!stored.contains(QRegularExpression(QStringLiteral("[a-z`]"))));
    }

    void scramblerDropsWhatItCannotStore()
    {
        // a small letter is outside the set; a ninth character has no table
        QCOMPARE(ScrambleText(QStringLiteral("AbC")).size(), 2);
        // Of nine characters the last eight are kept: the leading X is dropped, not the closing 8.
        QCOMPARE(ScrambleText(QStringLiteral("X12345678")), ScrambleText(QStringLiteral("12345678")));
        QSet<QString> perPosition;
        for (int p = 1; p <= 8; ++p)
            perPosition.insert(ScrambleChar(QLatin1Char('A'), p));
        // One letter must not scramble alike in all eight positions, or the position would have no
        // effect.
        QVERIFY(perPosition.size() > 1);
        QVERIFY(ScrambleChar(QLatin1Char('A'), 9).isEmpty());
    }

    void passwordHashes()
    {
        const QString a = hashPassword(QStringLiteral("OPER12A"));
        const QString b = hashPassword(QStringLiteral("OPER12A"));
        QVERIFY(a != b); // salted
        QVERIFY(!a.contains(QStringLiteral("OPER12A")));
        QVERIFY(verifyPassword(QStringLiteral("OPER12A"), a));
        QVERIFY(!verifyPassword(QStringLiteral("OPER12B"), a));
        // An empty password must not match an empty stored value, so a user without a stored
        // password cannot log in with a blank one.
        QVERIFY(!verifyPassword(QString(), QString()));
        // the stored form of an older schema is still accepted, and known as such
        const QString legacy = ScrambleText(QStringLiteral("OLD123"));
        QVERIFY(verifyPassword(QStringLiteral("OLD123"), legacy));
        QVERIFY(isLegacyForm(legacy));
        QVERIFY(!isLegacyForm(a));
    }

    void bannerComesRound()
    {
        const QString start = QStringLiteral("AB") + QString(80, QLatin1Char(' '));
        QString t = bannerTick(start);
        QVERIFY(t.startsWith(QLatin1Char('B')));
        // The text is 2 + 80 = 82 characters long and each tick moves it by one. With the tick
        // above, these 81 make 82, a full round.
        for (int i = 1; i < 82; ++i)
            t = bannerTick(t);
        QCOMPARE(t, start);
        QCOMPARE(bannerTick(QString()), QString());
    }

    void batchTimeAndColour()
    {
        QVERIFY(batchTimeDue(QStringLiteral("18:30:00"), QStringLiteral("18"), QStringLiteral("30"), QStringLiteral("00")));
        QVERIFY(!batchTimeDue(QStringLiteral("18:30:00"), QStringLiteral("18"), QStringLiteral("30"), QStringLiteral("01")));
        // A plain "0" is not read as midnight, so it does not match 00, 00, 00.
        QVERIFY(!batchTimeDue(QStringLiteral("0"), QStringLiteral("00"), QStringLiteral("00"), QStringLiteral("00")));
        // The stored number has its red and blue bytes the other way round: EF FD D0 becomes D0 FD
        // EF, and 255, which is 0000FF, becomes FF0000.
        QCOMPARE(parseStoredColour(QStringLiteral("&HEFFDD0")).value(), 0xD0FDEFu);
        QCOMPARE(parseStoredColour(QStringLiteral("255")).value(), 0xFF0000u);
        QVERIFY(!parseStoredColour(QStringLiteral("blue")));
    }

    void passwordRules_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        const QString length = QStringLiteral("Password Length must be greater than 5 and less than 8");
        const QString alnum = QStringLiteral("Password must be AlphaNumeric");
        QTest::newRow("five") << QStringLiteral("ABC12") << length;
        QTest::newRow("eight") << QStringLiteral("ABCD1234") << length;
        // Six characters pass the length rule, so this row reaches the second one, where only
        // capitals count as letters. The single capital in "Abc123" below is enough.
        QTest::newRow("small letters do not count") << QStringLiteral("abc123") << alnum;
        QTest::newRow("no digit") << QStringLiteral("ABCDEF") << alnum;
        QTest::newRow("six") << QStringLiteral("Abc123") << QString();
        QTest::newRow("seven with punctuation") << QStringLiteral("AB#1234") << QString();
    }
    void passwordRules()
    {
        QFETCH(QString, password);
        QFETCH(QString, message);
        // A password that meets the rules gives no message at all, which value_or turns into the
        // empty text of the row.
        QCOMPARE(passwordRuleMessage(password).value_or(QString()), message);
    }

    void unlockDays()
    {
        QCOMPARE(leadingNumber(QStringLiteral("12 days")).value(), 12);
        QVERIFY(!leadingNumber(QStringLiteral("x5")));
        // The days are taken off the date: 31 March less 5 is 26 March.
        QCOMPARE(userLockDate(QDate(2026, 3, 31), QStringLiteral("5")), QDate(2026, 3, 26));
        QVERIFY(!userLockDate(QDate(), QStringLiteral("5")).isValid());
    }
};

KOVRA_TEST(ShellRulesTest)
#include "ShellRulesTest.moc"
