#include "SpanTestSupport.h"
#include "TestMain.h"

#include "core/Refusal.h"
#include "span/CommodityScenario.h"
#include "span/MarginCalculator.h"
#include "span/MarginPerLot.h"
#include "span/RiskParamImport.h"

#include <QTest>

using namespace kovra;
using namespace kovra::span;
using test::spanFixture;

namespace spanmarginstest {

const QDate CalcDay(2026, 12, 18);

void contract(db::Database &db, const QString &exchange, const QString &symbol, const QDate &expiry, const QVariant &lot,
              const QVariant &multiplier = 1)
{
    db.exec(QStringLiteral("INSERT INTO {CUCONTRACTS} (EXCHANGE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, CONTNAME, MKTLOT, "
                           "COMULTIPLIER) VALUES (?, 'FUTCUR', ?, ?, ?, ?, ?)"),
            {exchange, symbol, expiry, QString(symbol + expiry.toString(QStringLiteral("ddMMMyyyy")).toUpper()), lot, multiplier});
}

void exposureRow(db::Database &db, const QString &instrument, const QVariant &lot, const QString &percent,
                 const QString &type)
{
    db.exec(QStringLiteral("INSERT INTO {CUMTMPER} (INSTRUMENT, LOTSIZE, MTMVALPER, TYPE) VALUES (?, ?, ?, ?)"),
            {instrument, lot, QVariant::fromValue(Decimal::fromString(percent)), type});
}

// The NSE file of the fixtures: USDINR futures at 80 (29-12-2026) and 81
// (27-01-2027), a short option minimum of 25 and a spread rate of 400.
void company(db::Database &db)
{
    importRiskParameters(db, {QStringLiteral("NSE"), CalcDay, spanFixture(QStringLiteral("nse_risk.xml"))});
    importRiskParameters(db, {QStringLiteral("MSEI"), CalcDay, spanFixture(QStringLiteral("msei_risk.xml"))});
    contract(db, QStringLiteral("NSE"), QStringLiteral("USDINR"), QDate(2026, 12, 29), 1000);
    contract(db, QStringLiteral("NSE"), QStringLiteral("USDINR"), QDate(2027, 1, 27), 1000);
    contract(db, QStringLiteral("MCX"), QStringLiteral("USDINR"), QDate(2026, 12, 29), 1000);
    exposureRow(db, QStringLiteral("USDINR"), 1000, QStringLiteral("2"), QStringLiteral("FUTCUR"));
}

CalculatorRow row(const char *type, const char *expiry, const char *strike, const char *optionType, const char *net)
{
    return {QString::fromLatin1(type), QStringLiteral("USDINR"), QString::fromLatin1(expiry), QString::fromLatin1(strike),
            QString::fromLatin1(optionType), QString::fromLatin1(net)};
}

} // namespace spanmarginstest

using namespace spanmarginstest;

class SpanMarginsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The calculator's example: +5,000 in the first month at 80, -3,000 in
    // the second at 81, 2 %: 81 x 2 x 3,000 / 300 + 80 x 2 x 2,000 / 100 = 4,820;
    // MCX pairs at 100/250: 81 x 2 x 3,000 / 250 + 3,200 = 5,144.
    // SPAN of the same: scenario 1 = 5 x 100 - 3 x 90 = 230, 3: 1,000 - 540 = 460,
    // others smaller: 460; spread min(5, 3) x 400 = 1,200; total 1,660. Days typed
    // in the month find the month's risk rows; a row with an empty cell is left out.
    void calculatorWorkedExample_data()
    {
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<QString>("riskSet"); // "" the company's sets, "MCX both months", "NSE JPYINR"
        QTest::addColumn<QStringList>("positions"); // "symbol expiry net", the expiry "-" for an empty cell
        QTest::addColumn<QString>("exposure");
        QTest::addColumn<QString>("span");
        QTest::addColumn<QString>("refusal");
        const QStringList example = {"USDINR 30-12-2026 5000", "USDINR 27-01-2027 -3000", "USDINR - 7000"};
        QTest::newRow("NSE 4,820") << "NSE" << "" << example << "4820" << "1660" << "";
        QTest::newRow("MCX 5,144") << "MCX" << "MCX both months" << example << "5144" << "1660" << "";
        // Without the far month's price the pair is netted and charged nowhere (the run was
        // refused): only the 2,000 left in the first month, at the MCX file's 80.30: 80.3 x 2 x 2,000 / 100.
        QTest::newRow("MCX without the far month's price")
            << "MCX" << "" << example << "3212" << "SPAN" << "";
        // The contract master's lot of 100,000, not a fixed 1,000, with yen units
        // charged in hundredths: Dec at 55 (300, -300, 600, -600 a lot), Jan at 56
        // (280, -280, 560, -560), spread rate 400. +250,000 Dec, -150,000 Jan: lots 2.5
        // and -1.5, scenario 3 = 1,500 - 840 = 660, spread 1.5 x 400 = 600: SPAN 1,260.
        // Exposure on 2,500 and -1,500: 1,500 x 2 x 56 / 300 + 1,000 x 2 x 55 / 100 = 1,660.
        QTest::newRow("JPYINR lot 100,000 from the contract master")
            << "NSE" << "NSE JPYINR" << QStringList{"JPYINR 29-12-2026 250000", "JPYINR 27-01-2027 -150000"} << "1660"
            << "1260" << "";
    }
    void calculatorWorkedExample()
    {
        QFETCH(QString, exchange);
        QFETCH(QString, riskSet);
        QFETCH(QStringList, positions);
        QFETCH(QString, exposure);
        QFETCH(QString, span);
        QFETCH(QString, refusal);
        test::TestDb t;
        company(t.db());
        if (riskSet == QLatin1String("MCX both months")) {
            importRiskParameters(t.db(), {QStringLiteral("MCX"), CalcDay,
                                          test::writeRiskFile(t.folder(), QStringLiteral("MCX"), QStringLiteral("USDINR"),
                                                              {{"2026-12-29", "80", {"100", "-100", "200", "-200"}},
                                                               {"2027-01-27", "81", {"90", "-90", "180", "-180"}}},
                                                              QStringLiteral("400"))});
        } else if (riskSet == QLatin1String("NSE JPYINR")) {
            importRiskParameters(t.db(), {QStringLiteral("NSE"), CalcDay,
                                          test::writeRiskFile(t.folder(), QStringLiteral("NSE"), QStringLiteral("JPYINR"),
                                                              {{"2026-12-29", "55", {"300", "-300", "600", "-600"}},
                                                               {"2027-01-27", "56", {"280", "-280", "560", "-560"}}},
                                                              QStringLiteral("400"))});
            for (const QDate &expiry : {QDate(2026, 12, 29), QDate(2027, 1, 27)})
                contract(t.db(), QStringLiteral("NSE"), QStringLiteral("JPYINR"), expiry, 100000,
                         QVariant::fromValue(test::dec("0.01")));
            exposureRow(t.db(), QStringLiteral("JPYINR"), 100000, QStringLiteral("2"), QStringLiteral("FUTCUR"));
        }
        CalculatorRequest r{exchange, CalcDay, QString(), {}};
        int complete = 0;
        for (const QString &p : positions) {
            const QStringList cells = p.split(u' ');
            const QString expiry = cells[1] == QLatin1String("-") ? QString() : cells[1];
            complete += expiry.isEmpty() ? 0 : 1;
            r.rows.append({QStringLiteral("FUTURE"), cells[0], expiry, QStringLiteral("0.00"), QStringLiteral("FUT"), cells[2]});
        }
        try {
            const CalculatorResult m = calculateMargins(t.db(), r);
            QVERIFY2(refusal.isEmpty(), "not refused");
            QCOMPARE(m.rowsTaken, complete);
            QCOMPARE(m.exposure.toString(), exposure);
            if (span != QLatin1String("SPAN"))
                QCOMPARE(m.span.toString(), span);
        } catch (const Refusal &e) {
            QVERIFY2(!refusal.isEmpty() && e.text().contains(refusal), qPrintable(e.text()));
        }
    }

    // Options in the calculator: a short call is charged on the underlying
    // price at the futures percentage (the options' own percentage, which
    // the company has not set, charged it nothing); long options alone may
    // leave a SPAN below 0 (it was raised to 0).
    void calculatorOptions_data()
    {
        QTest::addColumn<QString>("net");
        QTest::addColumn<QString>("span");
        QTest::addColumn<QString>("exposure");
        // 79.5 x 2 x 1,000 / 100
        QTest::newRow("short call") << "-1000" << "" << "1590";
        // 4 lots: worst 4 x 30 = 120, less the option value 4,000 x 0.25 = 1,000
        QTest::newRow("long call only") << "4000" << "-880" << "0";
    }
    void calculatorOptions()
    {
        QFETCH(QString, net);
        QFETCH(QString, span);
        QFETCH(QString, exposure);
        test::TestDb t;
        company(t.db());
        const QByteArray n = net.toLatin1();
        const CalculatorResult m =
            calculateMargins(t.db(), {QStringLiteral("NSE"), CalcDay, QString(), {row("OPTION", "29-12-2026", "82.5", "CAL", n.constData())}});
        QCOMPARE(m.rowsTaken, 1);
        if (!span.isEmpty())
            QCOMPARE(m.span.toString(), span);
        QCOMPARE(m.exposure.toString(), exposure);
    }

    // What the calculator needs and does not find is named.
    void calculatorRefusals_data()
    {
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("near");
        QTest::addColumn<QString>("message");
        QTest::newRow("no risk set yet") << "NSE" << CalcDay.addDays(-1) << "" << "No risk parameters of NSE are imported";
        QTest::newRow("no contract") << "BSE" << CalcDay << "" << "The contract master has no contract of USDINR on BSE";
        QTest::newRow("bad near expiry") << "NSE" << CalcDay << "31-02-2026" << "Invalid Date";
        QTest::newRow("lot of 0") << "USE" << CalcDay << "" << "has a lot of 0";
    }
    void calculatorRefusals()
    {
        QFETCH(QString, exchange);
        QFETCH(QDate, date);
        QFETCH(QString, near);
        QFETCH(QString, message);
        test::TestDb t;
        company(t.db());
        importRiskParameters(t.db(), {QStringLiteral("USE"), CalcDay, spanFixture(QStringLiteral("use_risk.xml"))});
        importRiskParameters(t.db(), {QStringLiteral("BSE"), CalcDay, spanFixture(QStringLiteral("bse_risk.xml"))});
        contract(t.db(), QStringLiteral("USE"), QStringLiteral("USDINR"), QDate(2026, 12, 29), 0);
        try {
            calculateMargins(t.db(), {exchange, date, near, {row("FUTURE", "29-12-2026", "0", "FUT", "1000")}});
            QFAIL("not refused");
        } catch (const Refusal &e) {
            QVERIFY2(e.text().contains(message), qPrintable(e.text()));
        }
    }

    // Show loads the client's open net positions per contract.
    void clientNetPositionsLoadOpenContracts()
    {
        test::TestDb t;
        const QString insert = QStringLiteral(
            "INSERT INTO {CUTRNMAST} (TRADE_DATE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, TRADESTATUS, CLIENTCODE, EXCHANGE, "
            "STRIKEPRICE, OPTIONTYPE, TRN_QTY, TRN_SLNO) VALUES (?, ?, ?, ?, ?, 'C001', 'NSE', ?, ?, ?, ?)");
        int n = 0;
        auto trade = [&](const char *type, const char *symbol, const QDate &expiry, const char *status, int strike,
                         const char *cp, int qty) {
            t->exec(insert, {CalcDay.addDays(-1), QString::fromLatin1(type), QString::fromLatin1(symbol), expiry,
                             QString::fromLatin1(status), strike, QString::fromLatin1(cp), qty, ++n});
        };
        trade("FUTCUR", "USDINR", QDate(2026, 12, 29), "", 0, "", 2000);
        trade("FUTCUR", "USDINR", QDate(2026, 12, 29), "", 0, "", 1000);
        trade("FUTCUR", "USDINR", QDate(2026, 12, 29), "BF", 0, "", 9000);
        trade("FUTCUR", "USDINR", QDate(2026, 12, 1), "", 0, "", 1000);
        trade("OPTCUR", "USDINR", QDate(2027, 1, 27), "", 80, "CE", -4000);
        trade("OPTCUR", "EURINR", QDate(2027, 1, 27), "", 90, "PE", 1000);
        trade("OPTCUR", "EURINR", QDate(2027, 1, 27), "", 90, "PE", -1000);
        const auto rows = clientNetPositions(t.db(), QStringLiteral("C001"), QStringLiteral("NSE"), CalcDay,
                                             QStringLiteral("All"));
        QStringList got;
        for (const CalculatorRow &r : rows)
            got << QStringList{r.instrumentType, r.instrument, r.expiry, r.strike, r.optionType, r.netPosition}.join(u'|');
        QCOMPARE(got, (QStringList{"FUTURE|USDINR|29-12-2026|0.00|FUT|3000", "OPTION|USDINR|27-01-2027|80.00|CAL|-4000"}));
        QVERIFY(clientNetPositions(t.db(), QStringLiteral("C001"), QStringLiteral("NSE"), CalcDay, QStringLiteral("ALL"))
                    .isEmpty());
    }

    // The commodity worst scenario per client and symbol: units times the
    // multiplier against the per-unit scenario values, summed over expiries.
    void commodityWorstScenario()
    {
        test::TestDb t;
        importRiskParameters(t.db(), {QStringLiteral("NCDEX"), CalcDay, spanFixture(QStringLiteral("ncdex_risk.xml"))});
        int n = 0;
        auto trade = [&](const char *client, const QDate &expiry, int qty) {
            t->exec(QStringLiteral("INSERT INTO {COTRNMAST} (TRADE_DATE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, CLIENTCODE, "
                                   "EXCHANGE, TRN_QTY, MULTIPLIER, TRN_SLNO) VALUES (?, 'FUTCOM', 'GUARSEED', ?, ?, 'NCDEX', ?, 10, ?)"),
                    {CalcDay, expiry, QString::fromLatin1(client), qty, ++n});
        };
        // C001: +100 units Dec (values k), -50 units Jan (values k - 8): 50k + 400, worst 1,200.
        trade("C001", QDate(2026, 12, 20), 10);
        trade("C001", QDate(2027, 1, 20), -5);
        // C002: -10 units Dec gains in every scenario: the least negative, -10.
        trade("C002", QDate(2026, 12, 20), -1);
        // C003: a month the risk file does not hold, and a month netted to nothing.
        trade("C003", QDate(2027, 2, 20), 4);
        trade("C003", QDate(2026, 12, 20), 4);
        trade("C003", QDate(2026, 12, 20), -4);
        auto worst = [&](const char *client) {
            QStringList out;
            for (const ScenarioLine &l : commodityScenarioLines(t.db(), QString::fromLatin1(client), QString(), CalcDay))
                out << l.symbol + QLatin1Char(':') + l.worst.toString();
            return out;
        };
        QCOMPARE(worst("C001"), QStringList{"GUARSEED:1200"});
        QCOMPARE(worst("C002"), QStringList{"GUARSEED:-10"});
        QCOMPARE(worst("C003"), QStringList{});
    }

    // The worked example of one lot through the stored risk set and exposure
    // percentages: lot quantity 1,000, worst scenario 450, price 75.25, 1 %:
    // SPAN 450 = 0.6 % of 75,250; exposure 752.5; 1.6 %, 1,202.5 a lot, 1.2025 a unit.
    void marginPerLotWorkedExampleFromStoredRows()
    {
        test::TestDb t;
        importRiskParameters(t.db(), {QStringLiteral("NSE"), CalcDay,
                                      test::writeRiskFile(t.folder(), QStringLiteral("NSE"), QStringLiteral("USDINR"),
                                                          {{"2026-12-29", "75.25", {"100", "450", "-20"}}})});
        contract(t.db(), QStringLiteral("NSE"), QStringLiteral("USDINR"), QDate(2026, 12, 29), 1000);
        exposureRow(t.db(), QStringLiteral("USDINR"), 1000, QStringLiteral("1"), QStringLiteral("FUTCUR"));
        const report::ReportTable table = perLotTable(marginPerLotRows(t.db(), QStringLiteral("NSE"), QString(), CalcDay));
        QCOMPARE(table.rows.size(), 1);
        QStringList cells;
        for (const QVariant &v : table.rows[0])
            cells << v.toString();
        QCOMPARE(cells.join(u'|'), QStringLiteral("USDINR|29-12-2026|1000|75.25|450.00|0.60|752.50|1|1.6|1202.50|1.2025"));
    }

    // Margin per lot from the stored risk set: one row per future; a second
    // contract of the month does not count it twice; an options-only
    // exposure row lists nothing.
    void marginPerLotRowsFromTheRiskSet()
    {
        test::TestDb t;
        company(t.db());
        contract(t.db(), QStringLiteral("NSE"), QStringLiteral("USDINR"), QDate(2026, 12, 30), 1000);
        const auto rows = marginPerLotRows(t.db(), QStringLiteral("NSE"), QString(), CalcDay);
        QCOMPARE(rows.size(), 2);
        // Dec: worst scenario 200, price 80, lot quantity 1,000, 2 %.
        QCOMPARE(rows[0].expiry, QDate(2026, 12, 29));
        QCOMPARE(rows[0].margin.span.toString(), QStringLiteral("200"));
        QCOMPARE(rows[0].margin.spanPercent->toString(), QStringLiteral("0.25"));
        QCOMPARE(rows[0].margin.exposure.toString(), QStringLiteral("1600"));
        QCOMPARE(rows[0].margin.total.toString(), QStringLiteral("1800"));
        QCOMPARE(rows[1].margin.span.toString(), QStringLiteral("180"));
        QCOMPARE(marginPerLotRows(t.db(), QStringLiteral("NSE"), QStringLiteral("EURINR"), CalcDay).size(), 0);

        t->exec(QStringLiteral("UPDATE {CUMTMPER} SET TYPE = 'OPTCUR'"));
        QVERIFY(marginPerLotRows(t.db(), QStringLiteral("NSE"), QString(), CalcDay).isEmpty());
        QCOMPARE(riskSymbols(t.db()), QStringList{QStringLiteral("USDINR")});
    }
};

KOVRA_TEST(SpanMarginsTest)
#include "SpanMarginsTest.moc"
