#include "SpanTestSupport.h"
#include "TestMain.h"

#include "core/Refusal.h"
#include "span/ClientSpanRun.h"
#include "span/RiskParamImport.h"

#include <QTest>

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
    QStringList rows(const char *sql)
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

} // namespace clientspanruntest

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

    // A run that cannot be margined changes nothing and names why.
    void runRefusals()
    {
        Desk d;
        d.trade("C001", false, DecX, 3000);
        try {
            runClientSpan(d.t.db(), {QStringLiteral("NSE"), RunDay.addDays(-1), QString(), QDate(), false, true, false});
            QFAIL("not refused");
        } catch (const Refusal &e) {
            QVERIFY(e.text().contains(QStringLiteral("No risk parameters of NSE")));
        }
        d.t->exec(QStringLiteral("UPDATE {CUCONTRACTS} SET MKTLOT = 0"));
        try {
            runClientSpan(d.t.db(), {QStringLiteral("NSE"), RunDay, QString(), QDate(), false, true, false});
            QFAIL("not refused");
        } catch (const Refusal &e) {
            QVERIFY2(e.text().contains(QStringLiteral("has a lot of 0")), qPrintable(e.text()));
        }
        QCOMPARE(d.rows("SELECT COUNT(*) FROM {CUMARGIN}"), QStringList{"0"});
    }
};

KOVRA_TEST(ClientSpanRunTest)
#include "ClientSpanRunTest.moc"
