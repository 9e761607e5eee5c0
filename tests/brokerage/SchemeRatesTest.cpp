/*
 * Drives the rate masters of the brokerage module against a fresh company per test and checks both
 * the text a save returns and the periods or rows it leaves. Each test reuses its entry or list
 * from step to step, changes a field or two and saves again, so a step depends on the rows written
 * by the steps before it. Refused saves are followed by a read that shows what is stored
 * afterwards. The helpers turn a chain's periods and a thrown refusal into plain strings, so one
 * comparison covers the whole result.
 */
#include "SchemeFixture.h"
#include "TestMain.h"

#include "brokerage/SchemeRates.h"
#include "core/Refusal.h"

using namespace kovra;
using namespace kovra::test;
using brokerage::Period;

// The rate masters of the schemes: terminal charges, scheme rates, introducer shares.
class SchemeRatesTest : public QObject {
    Q_OBJECT

    static QStringList periods(const brokerage::RateChain &chain)
    {
        QStringList out;
        for (const Period &p : chain.list())
            out << p.text();
        return out;
    }
    // Returns the text of the Refusal thrown by f, or a null string when f returns normally, so a
    // save that is accepted by mistake fails the comparison with the expected message. Other
    // exceptions pass through to the test.
    static QString refusal(const std::function<void()> &f)
    {
        try {
            f();
        } catch (const Refusal &r) {
            return r.text();
        }
        return QString();
    }

private Q_SLOTS:
    void terminalChargePeriods()
    {
        SchemeCompany c;
        const Period first = Period::defaultPeriod();
        brokerage::CallTradeEntry e{QStringLiteral("NSE"), QStringLiteral("T1"), first, std::nullopt, Decimal(15),
                                    QStringLiteral("Call & Trade Charges")};
        QCOMPARE(brokerage::saveCallTrade(c.db(), e), QStringLiteral("Brokerage Successfully Added"));
        // Without a new start date the chosen period itself is saved again, so 20 overwrites 15
        // and no second period appears.
        e.amount = Decimal(20);
        QCOMPARE(brokerage::saveCallTrade(c.db(), e), QStringLiteral("Brokerage Successfully Updated"));
        // A new start date splits the period: the old one now ends the day before, on 14-06-2024,
        // and keeps its amount of 20, while the new one takes 25 and runs to 31-12-2050.
        e.newStart = QDate(2024, 6, 15);
        e.amount = Decimal(25);
        QCOMPARE(brokerage::saveCallTrade(c.db(), e), QStringLiteral("Successfully Added"));
        const auto chain = brokerage::callTradeChain(c.db(), QStringLiteral("NSE"), QStringLiteral("T1"));
        QCOMPARE(periods(chain), (QStringList{"01-01-2000-14-06-2024", "15-06-2024-31-12-2050"}));
        QCOMPARE(Decimal::fromVariant(chain.load(chain.list()[0], {QStringLiteral("AMT")}).value(0).value(0)).toString(), QStringLiteral("20"));

        // Refused, nothing written.
        e.chosen = chain.list()[1];
        // The chosen period already starts on 15-06-2024, so a split on that date would leave no
        // day for the old part.
        e.newStart = QDate(2024, 6, 15);
        QCOMPARE(refusal([&] { brokerage::saveCallTrade(c.db(), e); }), QStringLiteral("Invalid Date Entered!"));
        // A split is accepted from the latest period alone; here the earlier one is chosen.
        e.chosen = chain.list()[0];
        e.newStart = QDate(2025, 1, 1);
        QCOMPARE(refusal([&] { brokerage::saveCallTrade(c.db(), e); }), QStringLiteral("Latest Date Range Must Be Selected"));
        e.amount.reset();
        e.newStart.reset();
        QCOMPARE(refusal([&] { brokerage::saveCallTrade(c.db(), e); }), QStringLiteral("Amt is Missing!"));
        QCOMPARE(periods(chain), (QStringList{"01-01-2000-14-06-2024", "15-06-2024-31-12-2050"}));
    }

    // Every band of the grid is saved; a band without its amount refuses the
    // whole save.
    void schemeRateBands()
    {
        SchemeCompany c;
        brokerage::AdhocEntry e{brokerage::kAllClients, QStringLiteral("OB"), QStringLiteral("Unit"), QStringLiteral("N"),
                                Period::defaultPeriod(), std::nullopt, {}};
        // The second band leaves out its optional values and its category; the read below expects
        // them stored as 0 and "Lower".
        e.bands = {{Decimal(1), Decimal(100000), Decimal(25), Decimal(2), Decimal(1), QStringLiteral("Higher")},
                   {Decimal(100000), Decimal(999999), Decimal(20), std::nullopt, std::nullopt, QString()}};
        QCOMPARE(brokerage::saveAdhoc(c.db(), e), QStringLiteral("Brokerage Successfully Added"));
        const auto chain = brokerage::adhocChain(c.db(), brokerage::kAllClients, QStringLiteral("OB"), QStringLiteral("Unit"));
        const auto rows = chain.load(Period::defaultPeriod(), {QStringLiteral("TURNOVERFROM"), QStringLiteral("FIXPER"), QStringLiteral("CATG")});
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[1].value(2).toString(), QStringLiteral("Lower"));
        QCOMPARE(Decimal::fromVariant(rows[1].value(1)).toString(), QStringLiteral("0"));

        // The message counts rows from 1, so index 1 is reported as row 2.
        e.bands[1].fixedAmount.reset();
        QCOMPARE(refusal([&] { brokerage::saveAdhoc(c.db(), e); }), QStringLiteral("Fixed Amt / Percentage is Missing in row 2!"));
        QCOMPARE(chain.load(Period::defaultPeriod(), {QStringLiteral("FIXAMT")}).size(), 2);
        // Nothing was saved for the basis "Value", yet its chain lists the default period.
        QCOMPARE(brokerage::adhocChain(c.db(), brokerage::kAllClients, QStringLiteral("OB"), QStringLiteral("Value")).list(),
                 QList<Period>{Period::defaultPeriod()});
        // A first row without its fixed amount writes nothing and says nothing (it was refused with a message).
        e.bands[0].fixedAmount.reset();
        e.bands[1].fixedAmount = Decimal(20);
        // The changed category is a marker: had this save written anything, the second row would
        // read "Higher" below.
        e.bands[1].category = QStringLiteral("Higher");
        QCOMPARE(brokerage::saveAdhoc(c.db(), e), QString());
        QCOMPARE(chain.load(Period::defaultPeriod(), {QStringLiteral("CATG")}).value(1).value(0).toString(), QStringLiteral("Lower"));
    }

    void introducerList()
    {
        SchemeCompany c;
        const std::optional<Decimal> five = Decimal(5);
        brokerage::saveIntro(c.db(), QStringLiteral("C1"), QStringLiteral("NSE"),
                             {{QDate(2000, 1, 1), QDate(2021, 3, 31), five}, {QDate(2021, 4, 1), QDate(2050, 12, 31), Decimal::fromString(u"7.5")}});
        brokerage::saveIntro(c.db(), QStringLiteral("C1"), QStringLiteral("BSE"), {{QDate(2000, 1, 1), QDate(2050, 12, 31), five}});
        QCOMPARE(brokerage::loadIntro(c.db(), QStringLiteral("C1"), QStringLiteral("NSE")).size(), 2);
        QCOMPARE(refusal([&] {
                     brokerage::saveIntro(c.db(), QStringLiteral("C1"), QStringLiteral("NSE"), {{QDate(2000, 1, 1), QDate(2050, 12, 31), {}}});
                 }),
                 QStringLiteral("All Fields are Mandatory!"));
        QCOMPARE(brokerage::loadIntro(c.db(), QStringLiteral("C1"), QStringLiteral("NSE")).size(), 2);
        // A save replaces the list of its client and exchange: after two periods, saving one
        // leaves 1 row, not 3.
        brokerage::saveIntro(c.db(), QStringLiteral("C1"), QStringLiteral("NSE"), {{QDate(2000, 1, 1), QDate(2050, 12, 31), five}});
        QCOMPARE(brokerage::loadIntro(c.db(), QStringLiteral("C1"), QStringLiteral("NSE")).size(), 1);
        // The delete returns the number of rows removed and is bound to the exchange, so the BSE
        // list survives.
        QCOMPARE(brokerage::deleteIntro(c.db(), QStringLiteral("C1"), QStringLiteral("NSE")), 1);
        QCOMPARE(brokerage::loadIntro(c.db(), QStringLiteral("C1"), QStringLiteral("BSE")).size(), 1);
    }
};

// The moc file is included after the class because a Q_OBJECT class declared in a .cpp file needs
// its generated code in the same translation unit.
KOVRA_TEST(SchemeRatesTest)
#include "SchemeRatesTest.moc"
