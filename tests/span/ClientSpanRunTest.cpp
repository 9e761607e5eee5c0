#include "SameDayRace.h"
#include "SpanTestSupport.h"
#include "TestMain.h"

#include "core/Refusal.h"
#include "db/DbError.h"
#include "span/ClientSpanRun.h"
#include "span/RiskParamImport.h"

#include <QTest>
#include <QTextStream>

using namespace kovra;
using namespace kovra::span;
using test::spanFixture;

namespace clientspanruntest {

const QDate RunDay(2026, 12, 18);
const QDate DecX(2026, 12, 29);
const QDate JanX(2027, 1, 27);

struct Desk {
    test::TestDb t;
    int serial = 0;
    Desk()
    {
        importRiskParameters(t.db(), {QStringLiteral("NSE"), RunDay, spanFixture(QStringLiteral("nse_risk.xml"))});
        for (const QDate &expiry : {DecX, JanX})
            t->exec(QStringLiteral("INSERT INTO {CUCONTRACTS} (EXCHANGE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, CONTNAME, "
                                   "MKTLOT) VALUES ('NSE', 'FUTCUR', 'USDINR', ?, ?, 1000)"),
                    {expiry, QString(QStringLiteral("USDINR") + expiry.toString(Qt::ISODate))});
        t->exec(QStringLiteral("INSERT INTO {CUMTMPER} (INSTRUMENT, LOTSIZE, MTMVALPER, TYPE) VALUES ('USDINR', 1000, 2, 'FUTCUR')"));
        t->exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, COMCMID) VALUES ('NSE', 'CM1')"));
    }
    void trade(const char *client, bool option, const QDate &expiry, int qty, const char *price = "0", const QDate &day = RunDay,
               const char *status = "11", const char *cp = "CE", const char *strike = "82.5")
    {
        t->exec(QStringLiteral("INSERT INTO {CUTRNMAST} (TRADE_DATE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, SECURITYNAME, "
                               "TRADESTATUS, CLIENTCODE, EXCHANGE, STRIKEPRICE, OPTIONTYPE, TRN_QTY, TRADEPRICE, MULTIPLIER, "
                               "TRN_SLNO) VALUES (?, ?, 'USDINR', ?, ?, ?, ?, 'NSE', ?, ?, ?, ?, 1, ?)"),
                {day, option ? QStringLiteral("OPTCUR") : QStringLiteral("FUTCUR"), expiry,
                 option ? QStringLiteral("OPTCURUSDINR") : QStringLiteral("FUTCURUSDINR"), QString::fromLatin1(status),
                 QString::fromLatin1(client), option ? QVariant::fromValue(test::dec(strike)) : QVariant(0),
                 option ? QString::fromLatin1(cp) : QString(), qty, QVariant::fromValue(test::dec(price)), ++serial});
    }
    // The rows of a query, each cell as a number ("-" for none).
    struct Rows {
        test::TestDb &t;
        QStringList operator()(const char *sql)
        {
            QStringList out;
            auto q = t->query(QString::fromLatin1(sql));
            while (q.next()) {
                QStringList cells;
                for (int i = 0; i < q.columnCount(); ++i)
                    cells << (q.value(i).isNull() ? QStringLiteral("-") : q.decimal(i).toString());
                out << cells.join(u'|');
            }
            return out;
        }
    };
    QStringList rows(const char *sql) { return Rows{t}(sql); }
    // The day's stored margins: each client symbol's and each RS13 row.
    QStringList margins()
    {
        QStringList out;
        auto s = t->query(QStringLiteral("SELECT CLIENTCD, COALESCE(SYMBOL, ''), SPAN, MTMVALUE, PREM_MARGIN FROM {SYMBOLMARGIN} "
                                         "ORDER BY CLIENTCD, 2, SPAN, MTMVALUE"));
        while (s.next())
            out << QStringList{s.text(0), s.text(1), s.decimal(2).toFixed(2), s.decimal(3).toFixed(2), s.decimal(4).toFixed(2)}.join(u' ');
        auto m = t->query(QStringLiteral("SELECT CLIENTCD, MARGIN, MTMVALUE, TOTALMGN, INITMARGIN FROM {CUMARGIN} WHERE FILETYPE = 'RS13' "
                                         "ORDER BY CLIENTCD, MARGIN"));
        while (m.next())
            out << QStringList{QStringLiteral("RS13"), m.text(0), m.decimal(1).toFixed(2), m.decimal(2).toFixed(2), m.decimal(3).toFixed(2),
                               m.decimal(4).toFixed(2)}
                       .join(u' ');
        return out;
    }
};

// The run of every client of the day with its premium and RS13 rows.
ClientSpanRequest dayRun(const QString &user)
{
    return {QStringLiteral("NSE"), RunDay, QString(), QDate(), true, true, false, user};
}

// An operator of the day's SPAN run (a child process): runs it once
// released; prints "posted" or what it was refused.
int spanOperator(const QStringList &args)
{
    auto db = test::TestDb::openFromArgs(args);
    return test::raceOperator(args, [&] { runClientSpan(*db, dayRun(QStringLiteral("OP") + args.last())); });
}

} // namespace clientspanruntest

KOVRA_CHILD(spanOperator, clientspanruntest::spanOperator)

using namespace clientspanruntest;

class ClientSpanRunTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Per client and symbol, stored for the date; the "RS13" rows replace the
    // earlier ones, with the day's premium once per client.
    void runStoresMarginsAndRs13Rows()
    {
        Desk d;
        // C001: +3 lots DecX, -2 lots JanX, -4 lots of the DecX call: SPAN 160 + 1,000 + 560 = 1,720
        // (as the engine's hand-built portfolio); exposure 2,000 x 2 x 81 / 300 + 1,000 x 2 x 80 / 100 = 2,680.
        d.trade("C001", false, DecX, 3000);
        d.trade("C001", false, JanX, -2000);
        d.trade("C001", true, DecX, -4000, "0.25");
        // C002: a long call bought today for 4,000 x 0.3: no SPAN, premium 1,200.
        d.trade("C002", true, DecX, 4000, "0.3");
        // C003: a pure calendar spread is margined: the DecX/JanX pair of futures.
        d.trade("C003", false, DecX, 1000, "0", RunDay.addDays(-3));
        d.trade("C003", false, JanX, -1000, "0", RunDay.addDays(-3));
        // C004: options bought and sold back today: premium 1,000 x (0.5 - 0.3) = 200, no position.
        d.trade("C004", true, DecX, 1000, "0.5");
        d.trade("C004", true, DecX, -1000, "0.3");
        // Never counted: the clearing member, brought-forward rows, trades after the date.
        d.trade("CM1", false, DecX, 5000);
        d.trade("C005", false, DecX, 5000, "0", RunDay, "BF");
        d.trade("C006", false, DecX, 5000, "0", RunDay.addDays(1));

        ClientSpanRequest r{QStringLiteral("NSE"), RunDay, QString(), QDate(), true, true, false};
        const ClientSpanResult res = runClientSpan(d.t.db(), r);
        QCOMPARE(res.clients, 3);
        QCOMPARE(res.symbols, 3);
        QCOMPARE(res.premiumOnly, 1);
        QCOMPARE(res.marginRows, 4);
        QVERIFY(res.summary().startsWith(QStringLiteral("Margin Calculated Successfully\n6 positions of 3 clients")));
        // C003: scan 1 x (100 - 90) ... worst of 1 x DecX - 1 x JanX: 10, 10... = 20 at scenario 3; spread 1 x 400.
        // Exposure 1,000 x 2 x 81 / 300 = 540.
        const QStringList symbolRows = {"1720|2680|-", "0|0|1200", "420|540|-", "0|0|200"};
        QCOMPARE(d.rows("SELECT SPAN, MTMVALUE, PREM_MARGIN FROM {SYMBOLMARGIN} ORDER BY CLIENTCD"), symbolRows);
        const QStringList marginRows = {"4400|2680|4400|1720", "1200|0|1200|1200", "960|540|960|420", "200|0|200|200"};
        const char *rs13 = "SELECT MARGIN, MTMVALUE, TOTALMGN, INITMARGIN FROM {CUMARGIN} WHERE FILETYPE = 'RS13' ORDER BY CLIENTCD";
        QCOMPARE(d.rows(rs13), marginRows);

        // The display: the client's SPAN floored over its symbols, the premium once
        // client-wise and on each of the client's lines symbol-wise.
        d.t->exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME) VALUES ('C001', 'FIRST CLIENT')"));
        d.t->exec(QStringLiteral("UPDATE {SYMBOLMARGIN} SET SPAN = -50 WHERE CLIENTCD = 'C003'"));
        auto shown = [&](bool symbolwise) {
            QStringList out;
            for (const MarginLine &l : clientMarginLines(d.t.db(), QStringLiteral("NSE"), RunDay, symbolwise))
                out << QStringList{l.code, l.name, l.symbol, l.span.toString(), l.exposure.toString(), l.total.toString()}.join(u'|');
            return out;
        };
        QCOMPARE(shown(false), (QStringList{"C001|FIRST CLIENT||1720|2680|4400", "C002|||1200|0|1200", "C003|||0|540|540",
                                            "C004|||200|0|200"}));
        QCOMPARE(shown(true), (QStringList{"C001|FIRST CLIENT|USDINR|1720|2680|4400", "C002||USDINR|1200|0|1200",
                                           "C003||USDINR|-50|540|490", "C004|||200|0|200"}));
        QVERIFY(clientMarginLines(d.t.db(), QStringLiteral("NSE"), RunDay.addDays(-1), false).isEmpty());

        // Again, and then for one client: one row per client, the others kept
        // (C003's Jan nets to nothing: Dec long 1 lot, worst 200, 1,000 x 2 x 80 / 100).
        runClientSpan(d.t.db(), r);
        d.trade("C003", false, JanX, 1000);
        r.client = QStringLiteral("C003");
        r.premium = false;
        QCOMPARE(runClientSpan(d.t.db(), r).marginRows, 1);
        QCOMPARE(d.rows(rs13), (QStringList{"4400|2680|4400|1720", "1200|0|1200|1200", "1800|1600|1800|200", "200|0|200|200"}));
        QCOMPARE(d.rows("SELECT COUNT(*) FROM {SYMBOLMARGIN}"), QStringList{"4"});
    }

    // Operators who calculate the day at once leave its margins as one run
    // does: each waits for the run before it and then replaces its rows (on
    // a server each used to add its own, every client margined twice over).
    void operatorsAtOnceLeaveTheDayAsOneRunDoes()
    {
        Desk d;
        for (int c = 1; c <= 40; ++c) {
            const QByteArray client = QStringLiteral("C%1").arg(c, 3, 10, QLatin1Char('0')).toLatin1();
            d.trade(client.constData(), false, DecX, 1000 * c);
            d.trade(client.constData(), false, JanX, -1000);
            d.trade(client.constData(), true, DecX, 2000, "0.25");
        }
        runClientSpan(d.t.db(), dayRun(QStringLiteral("OP")));
        const QStringList one = d.margins();
        QCOMPARE(one.size(), 80);
        for (const int operators : test::TestDb::onPostgres() ? test::raceSizes() : QList<int>{2, 4}) {
            const test::RaceOutcome race = test::raceOperators(d.t, QStringLiteral("spanOperator"), {}, operators);
            QVERIFY2(race.failures.isEmpty(), qPrintable(race.failures.join(QLatin1Char('\n'))));
            QVERIFY2(race.posted() >= 1 && race.unexpectedRefusals().isEmpty(), qPrintable(race.lines.join(QLatin1Char('\n'))));
            QCOMPARE(d.margins(), one);
        }
    }

    // A client of the "CONTRA" group counts with its sign reversed: its long
    // call is a short one (minimum 4 x 25 = 100, NOV -1,000: SPAN 1,100).
    void contraGroupReversed()
    {
        Desk d;
        d.trade("C001", true, DecX, 4000, "0.25");
        d.t->exec(QStringLiteral("INSERT INTO {ACGROUP} (GROUPID, CLIENTCD) VALUES ('CONTRA', 'C001')"));
        ClientSpanRequest r{QStringLiteral("NSE"), RunDay, QString(), QDate(), false, false, false};
        runClientSpan(d.t.db(), r);
        QCOMPARE(d.rows("SELECT SPAN FROM {SYMBOLMARGIN}"), QStringList{"0"});
        r.reverseContra = true;
        runClientSpan(d.t.db(), r);
        QCOMPARE(d.rows("SELECT SPAN FROM {SYMBOLMARGIN}"), QStringList{"1100"});
    }

    // The lot that turns units into the scenario values' lots is the contract
    // master's, not a fixed 1,000: JPYINR of lot 100,000, traded with the yen
    // multiplier 0.01, through the stored risk set.
    //   Risk: Dec at 55 with scenario values 300, -300, 600, -600 a lot, Jan at 56
    //   with 280, -280, 560, -560, spread rate 400. C001: +250,000 Dec, -150,000 Jan.
    //   Lots 2.5 and -1.5: scenario 3 = 2.5 x 600 - 1.5 x 560 = 660 (the worst);
    //   spread min(2.5, 1.5) x 400 = 600: SPAN 1,260 (a divisor of 1,000 gives 126,000).
    //   Exposure on 2,500 and -1,500 (units x 0.01): pair 1,500 x 2 x 56 / 300 = 560,
    //   the rest 1,000 x 2 x 55 / 100 = 1,100: 1,660. RS13: 1,260 + 1,660 = 2,920.
    void lotFromTheContractMasterNotAFixedThousand()
    {
        test::TestDb t;
        const QString file = test::writeRiskFile(t.folder(), QStringLiteral("NSE"), QStringLiteral("JPYINR"),
                                                 {{"2026-12-29", "55", {"300", "-300", "600", "-600"}},
                                                  {"2027-01-27", "56", {"280", "-280", "560", "-560"}}},
                                                 QStringLiteral("400"));
        importRiskParameters(t.db(), {QStringLiteral("NSE"), RunDay, file});
        for (const QDate &expiry : {DecX, JanX})
            t->exec(QStringLiteral("INSERT INTO {CUCONTRACTS} (EXCHANGE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, CONTNAME, "
                                   "MKTLOT, COMULTIPLIER) VALUES ('NSE', 'FUTCUR', 'JPYINR', ?, ?, 100000, 0.01)"),
                    {expiry, QString(QStringLiteral("JPYINR") + expiry.toString(Qt::ISODate))});
        t->exec(QStringLiteral("INSERT INTO {CUMTMPER} (INSTRUMENT, LOTSIZE, MTMVALPER, TYPE) VALUES ('JPYINR', 100000, 2, 'FUTCUR')"));
        int serial = 0;
        for (const auto &[expiry, qty] : {std::pair{DecX, 250000}, std::pair{JanX, -150000}})
            t->exec(QStringLiteral("INSERT INTO {CUTRNMAST} (TRADE_DATE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, SECURITYNAME, "
                                   "CLIENTCODE, EXCHANGE, STRIKEPRICE, TRN_QTY, TRADEPRICE, MULTIPLIER, TRN_SLNO) "
                                   "VALUES (?, 'FUTCUR', 'JPYINR', ?, 'FUTCURJPYINR', 'C001', 'NSE', 0, ?, 0, 0.01, ?)"),
                    {RunDay, expiry, qty, ++serial});
        runClientSpan(t.db(), {QStringLiteral("NSE"), RunDay, QString(), QDate(), false, true, false});
        Desk::Rows rows{t};
        QCOMPARE(rows("SELECT SPAN, MTMVALUE FROM {SYMBOLMARGIN}"), QStringList{"1260|1660"});
        QCOMPARE(rows("SELECT MARGIN, INITMARGIN FROM {CUMARGIN} WHERE FILETYPE = 'RS13'"), QStringList{"2920|1260"});
    }

    // A statement failing anywhere in the run leaves the earlier results and
    // "RS13" rows of the date as they were, on either engine.
    void failureAtAnyStatementKeepsTheEarlierResults()
    {
        Desk d;
        d.trade("C001", false, DecX, 3000);
        d.trade("C002", true, DecX, 4000, "0.3");
        const ClientSpanRequest r{QStringLiteral("NSE"), RunDay, QString(), QDate(), true, true, false};
        runClientSpan(d.t.db(), r);
        d.trade("C001", false, JanX, -2000);
        d.trade("C003", false, DecX, 1000);
        const QStringList before = test::tableRows(d.t.db(), QStringLiteral("SYMBOLMARGIN"))
                                   + test::tableRows(d.t.db(), QStringLiteral("CUMARGIN"));
        int n = 1;
        for (;; ++n) {
            d.t->failStatement(n);
            try {
                runClientSpan(d.t.db(), r);
            } catch (const db::DbError &e) {
                QCOMPARE(int(e.kind()), int(db::DbError::Kind::Injected));
                QCOMPARE(test::tableRows(d.t.db(), QStringLiteral("SYMBOLMARGIN"))
                             + test::tableRows(d.t.db(), QStringLiteral("CUMARGIN")),
                         before);
                continue;
            }
            d.t->failStatement(0);
            break;
        }
        QVERIFY(n > 4);
        QCOMPARE(d.rows("SELECT COUNT(*) FROM {CUMARGIN} WHERE FILETYPE = 'RS13'"), QStringList{"3"});
    }

    // Any date calculated before is shown again as it was stored, after a
    // run of a later date; each date keeps its own "RS13" rows.
    //   RunDay: C001 +3 lots Dec: SPAN 3 x 200 = 600, exposure 3,000 x 2 x 80 / 100 = 4,800.
    //   The next day, one more lot: 800 and 6,400 (the RunDay risk set serves it).
    void earlierDateShownAgainAfterALaterRun()
    {
        Desk d;
        d.trade("C001", false, DecX, 3000);
        runClientSpan(d.t.db(), {QStringLiteral("NSE"), RunDay, QString(), QDate(), false, true, false});
        d.trade("C001", false, DecX, 1000, "0", RunDay.addDays(1));
        runClientSpan(d.t.db(), {QStringLiteral("NSE"), RunDay.addDays(1), QString(), QDate(), false, true, false});
        auto shown = [&](const QDate &day) {
            QStringList out;
            for (const MarginLine &l : clientMarginLines(d.t.db(), QStringLiteral("NSE"), day, false))
                out << QStringList{l.code, l.span.toString(), l.exposure.toString(), l.total.toString()}.join(u'|');
            return out;
        };
        QCOMPARE(shown(RunDay), QStringList{"C001|600|4800|5400"});
        QCOMPARE(shown(RunDay.addDays(1)), QStringList{"C001|800|6400|7200"});
        QCOMPARE(d.rows("SELECT MARGIN FROM {CUMARGIN} WHERE FILETYPE = 'RS13' ORDER BY WDATE"),
                 (QStringList{"5400", "7200"}));
    }

    // A run that cannot be margined changes nothing of the earlier run and names why.
    void runRefusals_data()
    {
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<bool>("zeroLot");
        QTest::addColumn<QString>("message");
        QTest::newRow("no risk set on or before the date") << "NSE" << RunDay.addDays(-1) << false
                                                           << "No risk parameters of NSE";
        QTest::newRow("lot of 0") << "NSE" << RunDay << true << "has a lot of 0";
        QTest::newRow("no exchange") << "" << RunDay << false << "Select the Exchange";
        QTest::newRow("no date") << "NSE" << QDate() << false << "Invalid Date";
    }
    void runRefusals()
    {
        QFETCH(QString, exchange);
        QFETCH(QDate, date);
        QFETCH(bool, zeroLot);
        QFETCH(QString, message);
        Desk d;
        d.trade("C001", false, DecX, 3000);
        runClientSpan(d.t.db(), {QStringLiteral("NSE"), RunDay, QString(), QDate(), false, true, false});
        d.trade("C001", false, DecX, 1000);
        if (zeroLot)
            d.t->exec(QStringLiteral("UPDATE {CUCONTRACTS} SET MKTLOT = 0"));
        const QStringList before = test::tableRows(d.t.db(), QStringLiteral("SYMBOLMARGIN"))
                                   + test::tableRows(d.t.db(), QStringLiteral("CUMARGIN"));
        try {
            runClientSpan(d.t.db(), {exchange, date, QString(), QDate(), false, true, false});
            QFAIL("not refused");
        } catch (const Refusal &e) {
            QVERIFY2(e.text().contains(message), qPrintable(e.text()));
        }
        QCOMPARE(test::tableRows(d.t.db(), QStringLiteral("SYMBOLMARGIN")) + test::tableRows(d.t.db(), QStringLiteral("CUMARGIN")),
                 before);
    }
};

KOVRA_TEST(ClientSpanRunTest)
#include "ClientSpanRunTest.moc"
