/*
 * Checks the brokerage, the net amount and the settlement day of a commodity delivery against
 * fixed expected figures. Three of the tests run from tables: Qt calls the slot ending in _data
 * first, then the slot of the same name once for each row, and QFETCH reads that row's columns.
 * Those slots build a fresh DeliveryCompany per row, so the slabs, client settings and holidays of
 * one row cannot reach the next.
 */
#include "DeliveryFixture.h"
#include "TestMain.h"

#include "charges/WorkingDays.h"
#include "delivery/DeliveryPricing.h"

using namespace kovra;
using namespace kovra::test;
using namespace kovra::delivery;

namespace deliverypricingtest {

// "OWNER SYMBOL BASIS FIXED [MIN] [EXCHANGE TYPE FROM TO]"; "-" for an empty value.
void addSlab(DeliveryCompany &c, const QString &spec)
{
    // The split keeps empty parts, so a double space in a spec would shift the later fields by
    // one. An empty value therefore has to be written as "-".
    const QStringList f = spec.split(QLatin1Char(' '));
    // A field past the end and a "-" both come back as an empty string, so trailing fields can be
    // left off. "COMMON - Value 1" gives an empty symbol, which the rows below use for a slab on
    // all symbols.
    const auto at = [&](int i) { return i < f.size() && f[i] != QLatin1String("-") ? f[i] : QString(); };
    // These arrays own the characters that constData() points at, so they must outlive the call to
    // slab().
    const QByteArray fixed = at(3).toLatin1(), min = at(4).toLatin1();
    // A missing minimum goes in as a null pointer, not as an empty text. Without further fields
    // the slab holds for NCDEX, type DL and the whole of December 2026, which covers the
    // 16-12-2026 the rows price on.
    c.slab(at(0), at(1), at(2), fixed.constData(), min.isEmpty() ? nullptr : min.constData(),
           at(5).isEmpty() ? QStringLiteral("NCDEX") : at(5), at(6).isEmpty() ? QStringLiteral("DL") : at(6),
           at(7).isEmpty() ? QDate(2026, 12, 1) : QDate::fromString(at(7), QStringLiteral("dd-MM-yyyy")),
           at(8).isEmpty() ? QDate(2026, 12, 31) : QDate::fromString(at(8), QStringLiteral("dd-MM-yyyy")));
}

} // namespace deliverypricingtest
using namespace deliverypricingtest;

// Qt finds the private slots through the meta-object and runs them as tests, so helpers belong in
// the namespace above and not among the slots.
class DeliveryPricingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void brokerageFollowsTheSlabInForce_data()
    {
        // QFETCH checks a column's name and type at run time, so both must match these lines. A
        // plain literal such as "10" streamed into a row is stored as a QString.
        QTest::addColumn<QStringList>("slabs");
        QTest::addColumn<QString>("contract");
        QTest::addColumn<QString>("qty");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("brokerage");
        QTest::addColumn<QString>("owner");
        const QDate d(2026, 12, 16);
        const QString silver = QStringLiteral("FUTCOMSILVER31DEC2026");
        // 0.5 is a percentage of the value and 3 a minimum for each unit. Ten units at 100 give
        // 1000 x 0.5 % = 5.00, which is below 10 x 3 = 30.00, so the minimum counts.
        const QStringList valueSlab{QStringLiteral("C001 SILVER Value 0.5 3")};
        QTest::newRow("value rate below the minimum") << valueSlab << silver << "10" << "100" << d << "30.00" << "C001";
        // 8000 x 0.5 % = 40.00 passes the minimum of 30.00, so the rate counts.
        QTest::newRow("value rate above the minimum") << valueSlab << silver << "10" << "800" << d << "40.00" << "C001";
        // 25 x 0.5 % = 0.125, exactly half way between two paise. The slab has no minimum, so the
        // rounding alone decides.
        QTest::newRow("a half paisa goes up") << QStringList{QStringLiteral("C001 SILVER Value 0.5")} << silver << "1" << "25" << d
                                              << "0.13" << "C001";
        // The minimum has to be applied by size and then given the sign. By plain comparison -5.00
        // is already greater than -30.00, so taking the larger of the two would give the wrong
        // one.
        QTest::newRow("a negative quantity gives a negative brokerage") << valueSlab << silver << "-10" << "100" << d << "-30.00"
                                                                        << "C001";
        // Three lots at 20 give 60.00. The value slab of the same client and symbol would give
        // 3000 x 0.5 % = 15.00, so the row also shows which of the two wins.
        QTest::newRow("per lot: 30 units are 3 lots") << QStringList{QStringLiteral("C001 SILVER Unit 20"),
                                                                     QStringLiteral("C001 SILVER Value 0.5")}
                                                      << silver << "30" << "100" << d << "60.00" << "C001";
        // The client's own slabs come before the common ones, as in every
        // other brokerage of the program.
        QTest::newRow("client symbol slab before the common all-symbol slab")
            << QStringList{QStringLiteral("C001 SILVER Value 0.5 3"), QStringLiteral("COMMON - Value 1")} << silver << "10" << "100"
            << d << "30.00" << "C001";
        // The owner decides before the symbol does: 1 % of 1000 = 10.00 from the client's general
        // slab, where the closer symbol match of COMMON would give 20.00.
        QTest::newRow("client all-symbol slab before the common symbol slab")
            << QStringList{QStringLiteral("C001 - Value 1"), QStringLiteral("COMMON SILVER Value 2")} << silver << "10" << "100" << d
            << "10.00" << "C001";
        QTest::newRow("common symbol slab before the common all-symbol slab")
            << QStringList{QStringLiteral("COMMON SILVER Value 2"), QStringLiteral("COMMON - Value 1")} << silver << "10" << "100"
            << d << "20.00" << "COMMON";
        QTest::newRow("another client's slab does not apply") << QStringList{QStringLiteral("C002 SILVER Value 2")} << silver << "10"
                                                              << "100" << d << "0.00" << "";
        // The slab starts and ends on the delivery date itself, so both ends of its period are
        // inclusive.
        QTest::newRow("first and last day of the slab count")
            << QStringList{QStringLiteral("C001 SILVER Value 1 - NCDEX DL 16-12-2026 16-12-2026")} << silver << "10" << "100" << d
            << "10.00" << "C001";
        QTest::newRow("a slab ended the day before does not")
            << QStringList{QStringLiteral("C001 SILVER Value 1 - NCDEX DL 01-12-2026 15-12-2026")} << silver << "10" << "100" << d
            << "0.00" << "";
        QTest::newRow("another exchange's slab does not") << QStringList{QStringLiteral("C001 SILVER Value 1 - MCX")} << silver << "10"
                                                          << "100" << d << "0.00" << "";
        QTest::newRow("a slab of another type does not") << QStringList{QStringLiteral("C001 SILVER Value 1 - NCDEX NN")} << silver
                                                         << "10" << "100" << d << "0.00" << "";
        QTest::newRow("a contract the exchange lacks gives nothing") << valueSlab << "FUTCOMGOLD31DEC2026" << "10" << "100" << d
                                                                     << "0.00" << "";
    }
    void brokerageFollowsTheSlabInForce()
    {
        QFETCH(QStringList, slabs);
        QFETCH(QString, contract);
        QFETCH(QString, qty);
        QFETCH(QString, price);
        QFETCH(QDate, date);
        QFETCH(QString, brokerage);
        QFETCH(QString, owner);
        DeliveryCompany c;
        for (const QString &s : slabs)
            addSlab(c, s);
        // The result is empty for the gold contract. The pricing then gets default facts and must
        // answer with zero and no owner instead of failing.
        const auto facts = findContract(c.db(), c.exchange, contract);
        ContractFacts none; // no contract: multiplier and lot 0
        const DeliveryBrokerage b = deliveryBrokerage(c.db(), QStringLiteral("C001"), date, c.exchange, facts.value_or(none),
                                                      Decimal::fromString(qty), Decimal::fromString(price));
        QCOMPARE(b.amount.toFixed(2), brokerage);
        QCOMPARE(b.owner, owner);
    }

    void theNetFollowsTheSidesAndMethods_data()
    {
        QTest::addColumn<bool>("received");
        QTest::addColumn<QString>("brokMethod"); // "none": no settings row
        QTest::addColumn<QString>("staxMethod");
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<QString>("shownTax"); // typed, kept for methods the program does not work out
        QTest::addColumn<QString>("tax");      // "" when the box is emptied
        QTest::addColumn<QString>("taxSide");
        QTest::addColumn<QString>("brokSide");
        QTest::addColumn<QString>("net");
        // V 100, P 2, S 4, B 5 with the preset sides; 12.36 % service tax.
        QTest::newRow("received, charged") << true << "Charge" << "Charge" << true << "" << "0.62" << "Dr" << "Dr" << "100.38";
        // Cr adds to the net and Dr takes from it. Received gives 100 + 2 + 4 - 5 - 0.62 = 100.38;
        // delivered puts brokerage and service tax on Cr, so 100 + 2 + 4 + 5 + 0.62 = 111.62.
        QTest::newRow("delivered, charged") << false << "Charge" << "Charge" << true << "" << "0.62" << "Cr" << "Cr" << "111.62";
        QTest::newRow("received, brokerage paid") << true << "Pay" << "Charge" << true << "" << "0.62" << "Dr" << "Cr" << "110.38";
        QTest::newRow("received, service tax paid") << true << "Charge" << "Pay" << true << "" << "0.62" << "Cr" << "Dr" << "101.62";
        QTest::newRow("empty service-tax method: sides as charged, no tax") << true << "" << "" << true << "" << "0.00" << "Dr"
                                                                            << "Dr" << "101.00";
        // The typed 1.00 stays on the Cr side it was shown with: 106 - 5 + 1 = 102.00.
        QTest::newRow("service tax ignored keeps the typed tax and side") << true << "Charge" << "Ignore" << true << "1.00" << "1.00"
                                                                          << "Cr" << "Dr" << "102.00";
        // The tax of 0.62 is still worked out and passed in, but the unticked box leaves the
        // result without a tax, which is not the same as a tax of 0.00.
        QTest::newRow("service tax not applied") << true << "Charge" << "Charge" << false << "" << "" << "Cr" << "Dr" << "101.00";
        QTest::newRow("no settings row: no brokerage, no tax") << true << "none" << "none" << true << "" << "" << "Cr" << "Dr"
                                                                << "106.00";
    }
    void theNetFollowsTheSidesAndMethods()
    {
        QFETCH(bool, received);
        QFETCH(QString, brokMethod);
        QFETCH(QString, staxMethod);
        QFETCH(bool, ticked);
        QFETCH(QString, shownTax);
        QFETCH(QString, tax);
        QFETCH(QString, taxSide);
        QFETCH(QString, brokSide);
        QFETCH(QString, net);
        DeliveryCompany c;
        // Deleting the row is a different case from storing empty methods: an empty service-tax
        // method still sets the side and gives a tax of 0.00.
        if (brokMethod == QLatin1String("none"))
            c.db().exec(QStringLiteral("DELETE FROM {CUPARTYMST_FIXES} WHERE PARTY_CD = 'C001'"));
        else
            c.methods(QStringLiteral("C001"), brokMethod, staxMethod);
        NetInput in;
        in.received = received;
        in.value = D("100");
        in.premium = D("2");
        in.salesTax = D("4");
        in.brokerage = D("5");
        const PresetSides preset = presetSides(received);
        in.premiumSide = preset.premium;
        in.salesTaxSide = preset.salesTax;
        in.brokerageSide = preset.brokerage;
        in.serviceTaxSide = Side::Cr; // shown before: kept where no method sets it
        in.serviceTaxApplied = ticked;
        in.methods = clientMethods(c.db(), QStringLiteral("C001"), c.exchange);
        // For "Ignore" and "none" the typed text is used instead of a worked-out tax; an empty
        // text parses to nothing and becomes zero.
        const bool computed = staxMethod.isEmpty() || staxMethod == QLatin1String("Charge") || staxMethod == QLatin1String("Pay");
        in.serviceTax = computed ? deliveryServiceTax(c.db(), QDate(2026, 12, 16), c.exchange, in.methods, in.brokerage)
                                 : Decimal::parse(shownTax).value_or(Decimal());
        const NetResult r = netAmount(in);
        QCOMPARE(r.serviceTax ? r.serviceTax->toFixed(2) : QString(), tax);
        QCOMPARE(sideText(r.serviceTaxSide), taxSide);
        QCOMPARE(sideText(r.brokerageSide), brokSide);
        QCOMPARE(r.net.toFixed(2), net);
    }

    // The net rounds a half to the even digit, the boxes round it away from zero.
    void theNetRoundsHalfToEven()
    {
        NetInput in;
        in.value = D("0.125");
        QCOMPARE(netAmount(in).net.toFixed(2), QStringLiteral("0.12"));
        // The two ways of rounding differ only at an exact half, so it takes a value like 0.125 to
        // tell them apart.
        QCOMPARE(deliveryValue(D("1"), D("0.125"), D("1")).toFixed(2), QStringLiteral("0.13"));
    }

    void theSettlementDaySkipsSundaysAndTheExchangesHolidays_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<int>("days");
        QTest::addColumn<QString>("holidayExchange");
        QTest::addColumn<QDate>("settles");
        const QDate wednesday(2026, 12, 16), thursday(2026, 12, 17), monday(2026, 12, 21);
        // Saturday counts as a settlement day, so the 19th stays.
        QTest::newRow("Wednesday + 3 is Saturday") << wednesday << 3 << "" << QDate(2026, 12, 19);
        QTest::newRow("Thursday + 3 is Sunday, so Monday") << thursday << 3 << "" << monday;
        // 17 + 3 is Sunday the 20th, which moves to the 21st; as that is a holiday, the search
        // goes on to the 22nd. The two kinds of skip must work one after the other.
        QTest::newRow("a holiday of the exchange moves it on") << thursday << 3 << "NCDEX" << QDate(2026, 12, 22);
        QTest::newRow("another exchange's holiday does not") << thursday << 3 << "MCX" << monday;
        QTest::newRow("no days: the day itself") << wednesday << 0 << "" << wednesday;
    }
    void theSettlementDaySkipsSundaysAndTheExchangesHolidays()
    {
        QFETCH(QDate, date);
        QFETCH(int, days);
        QFETCH(QString, holidayExchange);
        QFETCH(QDate, settles);
        DeliveryCompany c;
        // The holiday falls on the 21st in both rows that have one and only its exchange varies,
        // so the MCX row fails if the lookup ignores the exchange.
        if (!holidayExchange.isEmpty())
            c.holiday(QDate(2026, 12, 21), holidayExchange);
        QCOMPARE(charges::NextDate(c.db(), date, c.exchange, days), settles);
    }
};

// A Q_OBJECT class declared in a .cpp file needs its generated .moc included in that same file,
// after the class, or its meta-object is not built in.
KOVRA_TEST(DeliveryPricingTest)
#include "DeliveryPricingTest.moc"
