#include "SpanTestSupport.h"
#include "TestMain.h"

#include "core/Refusal.h"

#include <QTest>

using namespace kovra;
using namespace kovra::span;
using test::dec;

namespace spanenginetest {

const QDate Dec(2026, 12, 29);
const QDate Jan(2027, 1, 27);
const QDate Feb(2027, 2, 24);

std::array<Decimal, 16> scenario(std::initializer_list<int> first, int last = 0)
{
    std::array<Decimal, 16> a{};
    int k = 0;
    for (int v : first)
        a[k++] = Decimal(v);
    a[15] = Decimal(last) + a[15];
    return a;
}

RiskRow futuresArray(const QDate &expiry, std::array<Decimal, 16> values)
{
    RiskRow r;
    r.kind = RiskKind::FuturesArray;
    r.symbol = QStringLiteral("USDINR");
    r.expiry = expiry;
    r.scenario = values;
    r.delta = Decimal(1);
    return r;
}

RiskRow futuresPrice(const QDate &expiry, const char *price)
{
    RiskRow r;
    r.kind = RiskKind::FuturesPrice;
    r.symbol = QStringLiteral("USDINR");
    r.expiry = expiry;
    r.price = dec(price);
    return r;
}

RiskRow optionArray(const QDate &expiry, const char *strike, const char *cp, const char *price, const char *delta,
                    std::array<Decimal, 16> values = {})
{
    RiskRow r;
    r.kind = RiskKind::OptionArray;
    r.symbol = QStringLiteral("USDINR");
    r.expiry = expiry;
    r.strike = dec(strike);
    r.callPut = QString::fromLatin1(cp);
    r.price = dec(price);
    r.delta = dec(delta);
    r.scenario = values;
    return r;
}

RiskRow rate(RiskKind kind, const char *value)
{
    RiskRow r;
    r.kind = kind;
    r.symbol = QStringLiteral("USDINR");
    r.spreadValue = dec(value);
    return r;
}

RiskRow underlying(const char *price)
{
    RiskRow r;
    r.kind = RiskKind::UnderlyingPrice;
    r.symbol = QStringLiteral("USDINR");
    r.price = dec(price);
    return r;
}

Position fut(const QDate &expiry, int units, const char *multiplier = "1", const char *symbol = "USDINR")
{
    Position p;
    p.symbol = QString::fromLatin1(symbol);
    p.expiry = expiry;
    p.quantity = Decimal(units);
    p.multiplier = dec(multiplier);
    return p;
}

Position opt(const QDate &expiry, const char *strike, char cp, int units)
{
    Position p;
    p.option = true;
    p.symbol = QStringLiteral("USDINR");
    p.expiry = expiry;
    p.strike = dec(strike);
    p.callPut = QLatin1Char(cp);
    p.quantity = Decimal(units);
    return p;
}

SpanInput input(QList<Position> positions, QList<RiskRow> risk, const QString &exchange = QStringLiteral("NSE"),
                const QDate &near = QDate())
{
    SpanInput in;
    in.exchange = exchange;
    in.symbol = QStringLiteral("USDINR");
    in.lot = Decimal(1000);
    in.nearExpiry = near;
    in.positions = positions;
    in.risk = risk;
    return in;
}

// The hand-built portfolio's risk: two futures months, a call and two puts,
// a short option minimum of 25 a lot and a spread rate of 400 a lot.
QList<RiskRow> portfolioRisk()
{
    return {futuresArray(Dec, scenario({100, -100, 200, -200})), futuresArray(Jan, scenario({90, -90, 180, -180})),
            optionArray(Dec, "82.5", "C", "0.25", "0.4", scenario({10, 5, 20, 0}, 30)),
            optionArray(Jan, "79", "P", "0.15", "-0.3"), rate(RiskKind::ShortOptionMinimum, "25"),
            rate(RiskKind::SpreadRate, "400")};
}

} // namespace spanenginetest

using namespace spanenginetest;
using Positions = QList<Position>;
using RiskRows = QList<RiskRow>;

class SpanEngineTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Scan risk, short option minimum, net option value and spread charge of
    // hand-built portfolios (lot 1,000, so 1,000 units are one lot).
    void spanOfHandBuiltPortfolios_data()
    {
        QTest::addColumn<Positions>("positions");
        QTest::addColumn<QDate>("near");
        QTest::addColumn<QString>("scan");
        QTest::addColumn<bool>("shortMinimumRules");
        QTest::addColumn<QString>("nov");
        QTest::addColumn<QString>("spread");
        QTest::addColumn<QString>("total");

        // +3 lots Dec, -2 lots Jan, -4 lots of the Dec call, one group:
        //   scenario 1: 300 - 180 - 40 = 80;  2: -300 + 180 - 20 = -140;  3: 600 - 360 - 80 = 160;
        //   4: -600 + 360 = -240;  16: -4 x 30 = -120; the rest 0: worst 160 > SOM 4 x 25 = 100.
        //   NOV: -4,000 x 0.25 = -1,000. Spread: Dec 3 - 4 x 0.4 = 1.4 long, Jan 2 short:
        //   1.4 x 400 = 560. Total 160 + 1,000 + 560 = 1,720.
        const Positions mixed = {fut(Dec, 3000), fut(Jan, -2000), opt(Dec, "82.5", 'C', -4000)};
        QTest::newRow("mixed, one group") << mixed << QDate() << "160" << false << "-1000" << "560" << "1720";
        // Dec apart: group 1 = 3 x Dec - 4 x call: 260, -320, 520, -600, ..., -120 -> 520 (SOM 100);
        // group 2 = -2 x Jan: -180, 180, -360, 360 -> 360. Scan 880; one other expiry: no spread.
        QTest::newRow("mixed, near expiry apart") << mixed << Dec << "880" << false << "-1000" << "0" << "1880";
        // Short options alone: the minimum rules both groups and is summed over them:
        // Dec call -4 lots: worst 0 (scenarios 5-15), SOM 100; Jan put -3 lots: SOM 75.
        // NOV -1,000 - 3,000 x 0.15 = -1,450. The spread is not added where the minimum rules.
        const Positions shorts = {opt(Dec, "82.5", 'C', -4000), opt(Jan, "79", 'P', -3000)};
        QTest::newRow("short options, one group") << shorts << QDate() << "175" << true << "-1450" << "0" << "1625";
        QTest::newRow("short options, two groups") << shorts << Dec << "175" << true << "-1450" << "0" << "1625";
        // Long 4 lots of the call: worst 4 x 30 = 120, less NOV 1,000: below 0, not raised to 0.
        QTest::newRow("long call only") << Positions{opt(Dec, "82.5", 'C', 4000)} << QDate() << "120" << false << "1000"
                                        << "0" << "-880";
        QTest::newRow("netted to nothing") << Positions{fut(Dec, 2000), fut(Dec, -2000)} << QDate() << "0" << false
                                           << "0" << "0" << "0";
        QTest::newRow("contract missing from the risk file adds nothing")
            << Positions{fut(Feb, 5000), fut(Dec, 1000)} << QDate() << "200" << false << "0" << "0" << "200";
    }
    void spanOfHandBuiltPortfolios()
    {
        QFETCH(Positions, positions);
        QFETCH(QDate, near);
        QFETCH(QString, scan);
        QFETCH(bool, shortMinimumRules);
        QFETCH(QString, nov);
        QFETCH(QString, spread);
        QFETCH(QString, total);
        const SpanMargin m = spanMargin(input(positions, portfolioRisk(), QStringLiteral("NSE"), near), false);
        QCOMPARE(m.scan.charge.toString(), scan);
        QCOMPARE(m.scan.shortMinimumRules, shortMinimumRules);
        QCOMPARE(m.netOptionValue.toString(), nov);
        QCOMPARE(m.spreadCharge.toString(), spread);
        QCOMPARE(m.total.toString(), total);
    }

    // The net option value: units times price, by contract on USE.
    void netOptionValue_data()
    {
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<Positions>("positions");
        QTest::addColumn<QString>("value");
        const RiskRow call = optionArray(Dec, "80", "C", "12.5", "0.5");
        QTest::newRow("NSE 5,000 x 12.5") << "NSE" << Positions{opt(Dec, "80", 'C', 5000)} << "62500";
        QTest::newRow("USE by contract") << "USE" << Positions{opt(Dec, "80", 'C', 5000)} << "62.5";
        QTest::newRow("futures only") << "NSE" << Positions{fut(Dec, 5000)} << "0";
        QTest::newRow("series missing from the file") << "NSE" << Positions{opt(Dec, "81", 'C', 5000)} << "0";
        QTest::newRow("long call against short put of one price")
            << "NSE" << Positions{opt(Dec, "80", 'C', 5000), opt(Dec, "80", 'P', -5000)} << "0";
    }
    void netOptionValue()
    {
        QFETCH(QString, exchange);
        QFETCH(Positions, positions);
        QFETCH(QString, value);
        const RiskRows risk = {optionArray(Dec, "80", "C", "12.5", "0.5"), optionArray(Dec, "80", "P", "12.5", "-0.5")};
        QCOMPARE(span::netOptionValue(input(positions, risk, exchange)).toString(), value);
    }

    // The calendar spread charge: rate times the smaller of the long and short
    // delta-weighted lots, rounded to rupees half away from zero.
    void calendarSpread_data()
    {
        QTest::addColumn<Positions>("positions");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QDate>("near");
        QTest::addColumn<QString>("charge");
        QTest::newRow("3 long against 2 short") << Positions{fut(Dec, 3000), fut(Jan, -2000)} << "400" << QDate() << "800";
        QTest::newRow("both long") << Positions{fut(Dec, 3000), fut(Jan, 3000)} << "400" << QDate() << "0";
        QTest::newRow("2 long, 5 short, 4 long")
            << Positions{fut(Dec, 2000), fut(Jan, -5000), fut(Feb, 4000)} << "400" << QDate() << "2000";
        QTest::newRow("near expiry leaves one month") << Positions{fut(Dec, 3000), fut(Jan, -2000)} << "400" << Dec << "0";
        QTest::newRow("call of delta 0.5 against futures")
            << Positions{opt(Dec, "80", 'C', 4000), fut(Jan, -2000)} << "400" << QDate() << "800";
        QTest::newRow("1,234.5 rounds to 1,235") << Positions{fut(Dec, 3000), fut(Jan, -2000)} << "617.25" << QDate()
                                                 << "1235";
        QTest::newRow("no spread rate") << Positions{fut(Dec, 3000), fut(Jan, -2000)} << "" << QDate() << "0";
        QTest::newRow("unmatched month leaves one side") << Positions{fut(Dec, 3000), fut(Feb.addMonths(1), -2000)} << "400" << QDate()
                                                         << "0";
    }
    void calendarSpread()
    {
        QFETCH(Positions, positions);
        QFETCH(QString, rate);
        QFETCH(QDate, near);
        QFETCH(QString, charge);
        RiskRows risk = {futuresArray(Dec, {}), futuresArray(Jan, {}), futuresArray(Feb, {}), optionArray(Dec, "80", "C", "1", "0.5")};
        if (!rate.isEmpty())
            risk.append(spanenginetest::rate(RiskKind::SpreadRate, rate.toLatin1().constData()));
        QCOMPARE(calendarSpreadCharge(input(positions, risk, QStringLiteral("NSE"), near)).toString(), charge);
    }

    // Exposure margin: pairs on the far month's price at a third of the rate
    // (MCX 100/250), the rest at the rate, short options on the underlying.
    void exposure_data()
    {
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<Positions>("positions");
        QTest::addColumn<bool>("near");
        QTest::addColumn<QStringList>("prices"); // Dec, Jan, Feb futures
        QTest::addColumn<QString>("margin");
        const Positions pair = {fut(Dec, 10000), fut(Jan, -10000)};
        const QStringList flat = {"80", "80", "82"};
        QTest::newRow("pair 10,000 x 2 x 80 / 300") << "NSE" << "USDINR" << pair << false << flat << "5333.33";
        QTest::newRow("pair on MCX") << "MCX" << "USDINR" << pair << false << flat << "6400";
        // 10,000 x 2 x 79 / 100 + 10,000 x 2 x 80 / 100
        QTest::newRow("near expiry given: no pairing")
            << "NSE" << "USDINR" << pair << true << QStringList{"79", "80", "82"} << "31800";
        // 81 x 2 x 3,000 / 300 + 80 x 2 x 2,000 / 100; on MCX / 250
        const Positions calc = {fut(Dec, 5000), fut(Jan, -3000)};
        const QStringList calcPrices = {"80", "81", "82"};
        QTest::newRow("calculator example") << "NSE" << "USDINR" << calc << false << calcPrices << "4820";
        QTest::newRow("calculator example on MCX") << "MCX" << "USDINR" << calc << false << calcPrices << "5144";
        // Dec pairs 3,000 with Jan, then 1,000 with Feb; 1,000 short left in Feb:
        // 3,000 x 2 x 80/300 + 1,000 x 2 x 82/300 + 1,000 x 2 x 82/100 = 1,600 + 546.666.. + 1,640
        QTest::newRow("one month against two") << "NSE" << "USDINR"
                                               << Positions{fut(Dec, 4000), fut(Jan, -3000), fut(Feb, -2000)} << false
                                               << flat << "3786.67";
        QTest::newRow("91DTB pair at 0.01 / 100")
            << "NSE" << "91DTB" << Positions{fut(Dec, 2000, "1", "91DTB"), fut(Jan, -2000, "1", "91DTB")} << false
            << QStringList{"94", "95", "96"} << "19";
        // Short 1,000 and 2,000 in two months, long options add nothing: 3,000 x 3 x 75 / 100
        QTest::newRow("short options at the options' rate")
            << "NSE" << "USDINR"
            << Positions{opt(Dec, "80", 'P', -1000), opt(Jan, "80", 'C', -2000), opt(Feb, "80", 'C', 5000)} << false
            << flat << "6750";
        QTest::newRow("long options only") << "NSE" << "USDINR" << Positions{opt(Dec, "80", 'C', 1000)} << false << flat
                                           << "0";
        // Yen quantities are hundredths held as whole numbers, halves to the even one:
        // 1.5 and 2.5 are 2 each, 2 x 2 x 79 / 100 + 2 x 2 x 80 / 100 (kept exact, 2.37 + 4).
        QTest::newRow("yen quantities whole, halves to even") << "NSE" << "USDINR"
                                                              << Positions{fut(Dec, 150, "0.01"), fut(Jan, 250, "0.01")} << false
                                                              << QStringList{"79", "80", "82"} << "6.36";
        // A far month without a price: the pair is netted and charged nowhere (it was refused).
        QTest::newRow("far month without a price") << "NSE" << "USDINR" << pair << false << QStringList{"80", "0", "82"} << "0";
    }
    void exposure()
    {
        QFETCH(QString, exchange);
        QFETCH(QString, symbol);
        QFETCH(Positions, positions);
        QFETCH(bool, near);
        QFETCH(QStringList, prices);
        QFETCH(QString, margin);
        ExposureInput in;
        in.exchange = exchange;
        in.symbol = symbol;
        in.futuresRate = Decimal(2);
        in.optionsRate = Decimal(3);
        in.nearExpiryGiven = near;
        in.positions = positions;
        const QDate months[] = {Dec, Jan, Feb};
        for (int m = 0; m < 3; ++m) {
            RiskRow r = futuresPrice(months[m], "0");
            r.price = Decimal::fromString(prices[m]);
            r.symbol = symbol;
            in.risk.append(r);
        }
        in.risk.append(underlying("75"));
        QCOMPARE(exposureMargin(in).toString(), margin);
    }

    // The six nearest futures months are charged (every month was); the
    // others take no part. Short options without an underlying price are
    // charged nothing (they were refused).
    void exposureChargesTheSixNearestMonths()
    {
        ExposureInput in;
        in.exchange = QStringLiteral("NSE");
        in.symbol = QStringLiteral("USDINR");
        in.futuresRate = Decimal(1);
        for (int m = 0; m < 8; ++m) {
            const QDate expiry = Dec.addMonths(m);
            in.positions.append(fut(expiry, 1000));
            in.risk.append(futuresPrice(expiry, "100"));
        }
        QCOMPARE(exposureMargin(in).toString(), QStringLiteral("6000"));
        in.positions = {opt(Dec, "80", 'C', -1000)};
        in.optionsRate = Decimal(3);
        QCOMPARE(exposureMargin(in).toString(), QStringLiteral("0"));
    }

    // What the margins cannot be computed without is refused, naming it.
    void refusals_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("message");
        QTest::newRow("lot of 0") << 0 << "The contract USDINR on NSE has a lot of 0";
        QTest::newRow("option without a price") << 1 << "no price for USDINR 29-12-2026 CE 80.00";
        QTest::newRow("several spread rates") << 2 << "2 calendar spread rates for USDINR on NSE";
    }
    void refusals()
    {
        QFETCH(int, which);
        QFETCH(QString, message);
        try {
            if (which == 0) {
                SpanInput in = input({fut(Dec, 1000)}, {futuresArray(Dec, {})});
                in.lot = Decimal(0);
                scanRisk(in);
            } else if (which == 1) {
                scanRisk(input({opt(Dec, "80", 'C', 1000)}, {optionArray(Dec, "80", "C", "0", "0.5")}));
            } else if (which == 2) {
                calendarSpreadCharge(input({fut(Dec, 1000), fut(Jan, -1000)},
                                           {futuresArray(Dec, {}), futuresArray(Jan, {}), rate(RiskKind::SpreadRate, "1"),
                                            rate(RiskKind::SpreadRate, "2")}));
            }
            QFAIL("not refused");
        } catch (const Refusal &r) {
            QVERIFY2(r.text().contains(message), qPrintable(r.text()));
        }
    }

    // One lot: USDINR lot quantity 1,000, worst scenario 450, price 75.25, 1 %.
    void marginPerLotExample()
    {
        const PerLot r = marginPerLot(scenario({100, 450, -20}), dec("75.25"), Decimal(1000), Decimal(1), Decimal(1));
        QCOMPARE(r.span.toString(), QStringLiteral("450"));
        QCOMPARE(r.spanPercent->toString(), QStringLiteral("0.6"));
        QCOMPARE(r.exposure.toString(), QStringLiteral("752.5"));
        QCOMPARE(r.totalPercent.toString(), QStringLiteral("1.6"));
        QCOMPARE(r.total.toString(), QStringLiteral("1202.5"));
        QCOMPARE(r.perUnit->toString(), QStringLiteral("1.2025"));
        const PerLot none = marginPerLot(scenario({-5, -3}, -1), Decimal(0), Decimal(0), Decimal(1), Decimal(1));
        QCOMPARE(none.span.toString(), QStringLiteral("0"));
        QVERIFY(!none.spanPercent && !none.perUnit);
    }
};

KOVRA_TEST(SpanEngineTest)
#include "SpanEngineTest.moc"
