/*
 * Checks the arithmetic and the date rules of the delivery functions against worked figures. A
 * data table names a calculator, its arguments as text and the expected text; the test slot hands
 * these to a dispatcher, which converts the arguments, calls the matching function and formats the
 * answer. Rows that need tax rates or a calendar read them from a delivery company built afresh
 * for the row, so nothing one row writes reaches the next. A separate test adds a holiday to that
 * company and checks that the settlement date moves.
 */
#include "DeliveryFixture.h"
#include "TestMain.h"

#include "delivery/McxDelivery.h"
#include "delivery/NcdexAllocation.h"
#include "delivery/ObligationPosting.h"
#include "delivery/TradeDelivery.h"

using namespace kovra;
using namespace kovra::test;
using namespace kovra::delivery;

namespace deliverycalculatorstest {

QDate day(const QString &text) { return QDate::fromString(text, QStringLiteral("dd-MM-yyyy")); }

// One calculator of the deliveries, by name, on its arguments; the answer as text.
QString calculate(DeliveryCompany &c, const QString &calculator, const QStringList &a)
{
    // value(i) gives an empty string past the end of the list, so a row with too few arguments
    // does not fail on the index here.
    const auto n = [&](int i) { return D(a.value(i).toLatin1().constData()); };
    if (calculator == QLatin1String("service tax")) {
        // the brokerage as 100 % of a value of that amount, at the exchange's rate
        c.db().exec(QStringLiteral("UPDATE {CUPARA} SET STAXPER = ? WHERE EXCHANGE = 'NCDEX'"), {QVariant::fromValue(n(1))});
        // With quantity 1, multiplier 1 and brokerage at 100 %, the brokerage equals the price, so
        // the tax falls on the first argument itself: 12.36 % of 100.25 is 12.3909, shown as
        // 12.39. The rate is not an argument of the panel, hence the update of the exchange's row
        // above.
        PanelInput in;
        in.deliveryDate = QDate(2026, 12, 16);
        in.qtyText = QStringLiteral("1");
        in.price = n(0);
        in.multiplier = Decimal(1);
        in.brokeragePerText = QStringLiteral("100");
        in.serviceTaxApplied = true;
        return panelFigures(c.db(), in).serviceTax.toFixed(2);
    }
    if (calculator == QLatin1String("value")) {
        PanelInput in;
        in.qtyText = a.value(0);
        in.price = n(1);
        in.multiplier = n(2);
        return panelFigures(c.db(), in).value.toString();
    }
    if (calculator == QLatin1String("trade quantity"))
        return tradeQuantity(n(0)).toString();
    if (calculator == QLatin1String("settlement"))
        return settlementDate(c.db(), day(a.value(0))).toString(QStringLiteral("dd-MM-yyyy ddd"));
    if (calculator == QLatin1String("posting date"))
        return proposedPostingDate(c.db(), day(a.value(0))).toString(QStringLiteral("dd-MM-yyyy ddd"));
    if (calculator == QLatin1String("net price"))
        return mcxNetPrice(n(0), n(1)).toString();
    // An empty second argument stands for "no minimum", which is not the same call as a minimum of
    // 0.
    if (calculator == QLatin1String("unit brokerage"))
        return perUnitDeliveryBrokerage(n(0), a.value(1).isEmpty() ? std::nullopt : std::optional(n(1)), n(2)).toString();
    if (calculator == QLatin1String("mcx value"))
        return mcxDeliveryValue(n(0), n(1), n(2)).toString();
    if (calculator == QLatin1String("rate"))
        return tradeDeliveryRate(n(0), n(1), n(2)).toString();
    if (calculator == QLatin1String("contract"))
        return deliveryContractName(a.value(0), day(a.value(1)));
    // No row expects this text, so a misspelt calculator name fails its row instead of passing
    // unnoticed.
    return QStringLiteral("no such calculator");
}

} // namespace deliverycalculatorstest
using namespace deliverycalculatorstest;

// The deliveries' calculators on the worked examples of their rules.
class DeliveryCalculatorsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theWorkedExamples_data()
    {
        QTest::addColumn<QString>("calculator");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("expected");
        const auto row = [](const char *name, const char *calculator, QStringList args, const char *expected) {
            QTest::newRow(name) << QString::fromLatin1(calculator) << args << QString::fromLatin1(expected);
        };
        row("service tax: 100.25 at 12.36 %", "service tax", {"100.25", "12.36"}, "12.39");
        row("service tax: 100.00 at 12.36 %", "service tax", {"100", "12.36"}, "12.36");
        // the value saved is the one shown (2.469 used to be saved beside 2.47)
        row("value: 2 at 1.2345", "value", {"2", "1.2345", "1"}, "2.47");
        row("value: 10 at 2, multiplier 100", "value", {"10", "2", "100"}, "2000");
        // The two rows together fix the rounding of halves to the even neighbour: 10.5 goes down
        // to 10, 11.5 up to 12.
        row("trade quantity: 10.5", "trade quantity", {"10.5"}, "10");
        row("trade quantity: 11.5", "trade quantity", {"11.5"}, "12");
        // Three weekdays on: Wednesday the 16th counts Thursday, Friday and Monday the 21st,
        // skipping the weekend.
        row("settlement: Wednesday", "settlement", {"16-12-2026"}, "21-12-2026 Mon");
        row("settlement: Monday", "settlement", {"14-12-2026"}, "17-12-2026 Thu");
        // Wednesday the 10th and Friday the 12th both lead to Monday the 15th, so the step is no
        // fixed number of days.
        row("posting date: Wednesday", "posting date", {"10-01-2024"}, "15-01-2024 Mon");
        row("posting date: Friday", "posting date", {"12-01-2024"}, "15-01-2024 Mon");
        // The sums 10.125 and 10.375 are halves at two places and go to the even digit, 10.12 and
        // 10.38.
        row("net price: 10 + 0.125", "net price", {"10", "0.125"}, "10.12");
        row("net price: 10.25 + 0.125", "net price", {"10.25", "0.125"}, "10.38");
        row("net price: 2.5 + 0.25", "net price", {"2.5", "0.25"}, "2.75");
        row("unit brokerage: 0.5 x 30", "unit brokerage", {"0.5", "10", "30"}, "15");
        // 0.5 x 20 meets the minimum of 10 exactly; the next row has a price of 0, so the minimum
        // alone answers.
        row("unit brokerage: 0.5 x 20, at least 10", "unit brokerage", {"0.5", "10", "20"}, "10");
        row("unit brokerage: no price, at least 10", "unit brokerage", {"0.5", "10", "0"}, "10");
        // The arguments run multiplier, price, quantity, not in the order of the row's name.
        row("mcx value: 10 at 100, multiplier 5", "mcx value", {"5", "100", "10"}, "5000");
        row("mcx value: -10 at 100, multiplier 5", "mcx value", {"5", "100", "-10"}, "-5000");
        row("mcx value: 1 at 0.125", "mcx value", {"1", "0.125", "1"}, "0.12");
        row("mcx value: 1 at 0.375", "mcx value", {"1", "0.375", "1"}, "0.38");
        row("rate: 500 / 10 / 2", "rate", {"500", "10", "2"}, "25");
        // A quotient that does not end is kept to six places.
        row("rate: 100 / 3 / 1", "rate", {"100", "3", "1"}, "33.333333");
        row("contract: SILVER of 20-04-2009", "contract", {"SILVER", "20-04-2009"}, "FUTCOMSILVER20APR2009");
    }
    void theWorkedExamples()
    {
        QFETCH(QString, calculator);
        QFETCH(QStringList, args);
        QFETCH(QString, expected);
        // A new company for each row, because the service tax rows overwrite the exchange's rate.
        DeliveryCompany c;
        QCOMPARE(calculate(c, calculator, args), expected);
    }

    // A holiday of any exchange moves the settlement on.
    void aHolidayMovesTheSettlement()
    {
        DeliveryCompany c;
        // Without the holiday the 14th settles on Thursday the 17th. The holiday is entered for
        // MCX while the company trades on NCDEX, and the date still moves to the 18th.
        c.holiday(QDate(2026, 12, 17), QStringLiteral("MCX"));
        QCOMPARE(settlementDate(c.db(), QDate(2026, 12, 14)), QDate(2026, 12, 18));
    }
};

KOVRA_TEST(DeliveryCalculatorsTest)
#include "DeliveryCalculatorsTest.moc"
