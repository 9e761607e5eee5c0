#include "BrokerageFixture.h"
#include "TestMain.h"

#include "brokerage/RoundInDb.h"
#include "brokerage/SlabResolver.h"

using namespace kovra;
using namespace kovra::test;
using brokerage::SlabResolver;

// The database's rounding worked out in the program, and the one slab look-up.
class RoundAndResolveTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void roundsAsTheDatabaseDoes_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("digits");
        QTest::addColumn<QString>("expected");
        QTest::newRow("decimal text, not the double below it") << 2.675 << 2 << "2.68";
        QTest::newRow("half away from zero") << -2.5 << 0 << "-3";
        QTest::newRow("to tens") << 1234.5 << -1 << "1230";
        QTest::newRow("where the program's own rounding gives 0.12") << 0.125 << 2 << "0.13";
        QTest::newRow("negative half") << -0.125 << 2 << "-0.13";
    }
    void roundsAsTheDatabaseDoes()
    {
        QFETCH(double, value);
        QFETCH(int, digits);
        QFETCH(QString, expected);
        QCOMPARE(brokerage::RoundInDb(value, digits), Decimal::fromString(expected).toDouble());
        QCOMPARE(brokerage::RoundInDb(Decimal::fromDouble(value), digits).toString(), expected);
        QCOMPARE(Decimal(0).toString(), brokerage::RoundInDb(Decimal(), 2).toString());
    }

    void decimalsBeyondFifteenDigitsAreCutFirst()
    {
        // 0.1249999999999999 has 16 significant digits: a double prints 0.125.
        QCOMPARE(brokerage::RoundInDb(Decimal::fromString(QStringLiteral("0.1249999999999999")), 2).toString(), QStringLiteral("0.13"));
        QCOMPARE(brokerage::RoundInDb(Decimal::fromString(QStringLiteral("0.124999999999999")), 2).toString(), QStringLiteral("0.12"));
    }

    void precedenceOfTheEightSteps_data()
    {
        QTest::addColumn<QStringList>("slabs"); // owner/symbol/instrument/rate
        QTest::addColumn<QString>("rate");
        QTest::newRow("client symbol instrument first")
            << QStringList{"C1/USDINR/FUTCUR/1", "C1/USDINR/AllTyp/2", "C1//FUTCUR/3", "COMMON/USDINR/FUTCUR/5"} << "1";
        QTest::newRow("AllTyp symbol slab beats symbol-less instrument slab")
            << QStringList{"C1/USDINR/AllTyp/2", "C1//FUTCUR/3", "C1//AllTyp/4"} << "2";
        QTest::newRow("symbol slab of another instrument passed over")
            << QStringList{"C1/USDINR/OPTCUR/9", "C1//FUTCUR/3"} << "3";
        QTest::newRow("client before COMMON")
            << QStringList{"C1//AllTyp/4", "COMMON/USDINR/FUTCUR/5"} << "4";
        QTest::newRow("COMMON symbol instrument")
            << QStringList{"COMMON/USDINR/FUTCUR/5", "COMMON/USDINR/AllTyp/6", "COMMON//FUTCUR/7"} << "5";
        QTest::newRow("COMMON symbol-less AllTyp last") << QStringList{"COMMON//AllTyp/8", "C2//AllTyp/1"} << "8";
        QTest::newRow("another client's slab never") << QStringList{"C2//AllTyp/1"} << "";
    }
    void precedenceOfTheEightSteps()
    {
        QFETCH(QStringList, slabs);
        QFETCH(QString, rate);
        BrokerageCompany c;
        for (const QString &s : slabs) {
            const QStringList p = s.split(QLatin1Char('/'));
            const QByteArray r = p[3].toLatin1();
            BrokerageCompany::Slab slab;
            slab.owner = p[0];
            slab.symbol = p[1];
            slab.instrument = p[2];
            slab.fixedBrok = r.constData();
            c.slab(slab);
        }
        SlabResolver resolver(c.db(), QStringLiteral("NSE"), QStringLiteral("NN"), {QStringLiteral("C1")});
        const brokerage::Slab *found = resolver.resolve(SlabResolver::eightSteps(), QStringLiteral("C1"), day(16),
                                                      QStringLiteral("USDINR"), QStringLiteral("FUTCUR"));
        QCOMPARE(found ? found->fixedBrok->toString() : QString(), rate);
    }

    void validityTypeAndExchangeBoundTheLookUp()
    {
        BrokerageCompany c;
        BrokerageCompany::Slab s;
        s.fixedBrok = "1";
        s.from = day(17);
        c.slab(s); // starts the day after
        s.fixedBrok = "2";
        s.from = day(1);
        s.to = day(15);
        c.slab(s); // ended the day before
        s = {};
        s.fixedBrok = "3";
        s.brokType = QStringLiteral("SD");
        c.slab(s);
        s.brokType = QStringLiteral("NN");
        s.exchange = QStringLiteral("BSE");
        c.slab(s);
        SlabResolver resolver(c.db(), QStringLiteral("NSE"), QStringLiteral("NN"), {QStringLiteral("C1")});
        auto at = [&](const QDate &d) {
            const auto *f = resolver.resolve(SlabResolver::eightSteps(), QStringLiteral("C1"), d, QStringLiteral("USDINR"),
                                             QStringLiteral("FUTCUR"));
            return f ? f->fixedBrok->toString() : QString();
        };
        QCOMPARE(at(day(16)), QString());
        QCOMPARE(at(day(17)), QStringLiteral("1")); // both ends count
        QCOMPARE(at(day(15)), QStringLiteral("2"));
    }

    void tiesGoToTheLatestPeriodThenTheLastEntered()
    {
        BrokerageCompany c;
        BrokerageCompany::Slab s;
        s.fixedBrok = "1";
        s.from = day(1, 1);
        c.slab(s);
        s.fixedBrok = "2";
        s.from = day(1, 3);
        c.slab(s);
        s.fixedBrok = "3";
        s.from = day(1, 1);
        c.slab(s);
        SlabResolver resolver(c.db(), QStringLiteral("NSE"), QStringLiteral("NN"), {QStringLiteral("C1")});
        auto at = [&](const QDate &d) {
            return resolver.resolve(SlabResolver::importSteps(), QStringLiteral("C1"), d, QStringLiteral("USDINR"), QString())
                ->fixedBrok->toString();
        };
        QCOMPARE(at(day(16)), QStringLiteral("2"));  // the period starting 01-03 is the latest
        QCOMPARE(at(day(15, 2)), QStringLiteral("3")); // before it: the row entered last
    }
};

KOVRA_TEST(RoundAndResolveTest)
#include "RoundAndResolveTest.moc"
