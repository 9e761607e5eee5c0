#include "MarginTestSupport.h"
#include "TestMain.h"

#include "margin/ClientMarginReport.h"

#include "core/Refusal.h"

#include <QTest>

using namespace kovra;
using namespace kovra::margin;

namespace clientmarginreporttest {

const QDate Day(2026, 11, 16);  // a Monday
const QDate Prev(2026, 11, 12); // the Thursday: Friday the 13th is a holiday

// C001 and C002 are sundry clients; PRO is not and is never listed.
void smallDay(test::MarginCompany &c)
{
    c.t->exec(QStringLiteral("UPDATE {CUPARTYMST} SET GROUPCODE = 'Sundry Debtors' WHERE PAR_CODE IN ('C001', 'C002')"));
    c.t->exec(QStringLiteral("UPDATE {CUPARTYMST_FIXES} SET CASHMARGINACCOUNTCODE = 'CM01' WHERE PARTY_CD = 'C001' AND EXCHANGE = 'NSE'"));
    c.t->exec(QStringLiteral("INSERT INTO {CUMARGIN} (WDATE, EXCHANGE, FILETYPE, CLIENTCD, MARGIN, INITMARGIN, MTMVALUE) VALUES "
                             "(?, 'NSE', 'MG13', 'C001', 1000, 900, 25.5), (?, 'NSE', 'RS13', 'C001', 500, 500, 0), "
                             "(?, 'NSE', 'MG13', 'C002', 100, 100, NULL), (?, 'NSE', 'MG13', 'PRO', 300, 300, 0), "
                             "(?, 'BSE', 'MG13', 'C002', 70, 60, 10), (?, 'MCX', 'MG13', 'C002', 70, 60, 10)"),
              {Day, Day, Prev, Day, Day, Day});
    c.t->exec(QStringLiteral("INSERT INTO {PARTYTRN} (PARTY_CD, WDATE, CREDIT, DEBIT, BILLNO, EXCHANGE) VALUES "
                             "('C001', ?, 1000.10, 0.05, NULL, 'NSE'), ('C001', ?, 0, 300, 'CDSMarg', 'NSE'), "
                             "('C001', ?, 50, 0, 'B1', 'BSE'), ('CM01', ?, 200, 0, NULL, 'NSE'), ('PRO', ?, 99, 0, NULL, 'NSE')"),
              {Prev, Day, Day, Day, Day});
    c.t->exec(QStringLiteral("INSERT INTO {SHAREMST} (SH_CODE, SH_NAME, VARIANCE) VALUES ('SC1', 'SCRIP ONE', 80), "
                             "('SC2', 'SCRIP TWO', NULL), ('SC3', 'SCRIP THREE', NULL)"));
    c.t->exec(QStringLiteral("INSERT INTO {SECURITYVALUEPRICE} (SCRIPCD, CLOSPRICE) VALUES ('SC1', 250), ('SC2', 100), ('SC3', 40)"));
    c.t->exec(QStringLiteral("INSERT INTO {SECURITYDEPOSIT} (CLIENTCD, SCRIPCD, TRXDATE, DQTYCREDIT, DQTYDEBIT) VALUES "
                             "('C002', 'SC1', ?, 10, 0), ('C002', 'SC2', ?, 2, 0), ('C002', 'SC3', ?, 5, 0), ('C002', 'SC3', ?, 0, 5)"),
              {Prev, Prev, Prev, Day});
}

QStringList rowsOf(const QList<ClientMarginRow> &rows, bool cash)
{
    QStringList out;
    for (const ClientMarginRow &r : rows)
        out << QStringList{r.code, r.date.toString(QStringLiteral("dd-MM")), r.margin.toFixed(2), r.financial.toFixed(2),
                           r.securities.toFixed(2), r.marginAmount(cash).toFixed(2), r.total(cash).toFixed(2)}
                   .join(QLatin1Char('|'));
    return out;
}

class ClientMarginReportTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The second date is the working day before the report date on the
    // exchange, reckoned from its holidays (it used to be a fixed date).
    void previousDayIsTheExchangesWorkingDayBefore()
    {
        test::MarginCompany c;
        c.t->exec(QStringLiteral("INSERT INTO {HOLIDAY} (HDATE, EXCHANGE) VALUES (?, 'NSE')"), {QDate(2026, 11, 13)});
        QCOMPARE(clientMarginPreviousDay(c.db(), Day, QStringLiteral("NSE"), QString()), Prev);
        QCOMPARE(clientMarginPreviousDay(c.db(), Day, QStringLiteral("BSE"), QString()), QDate(2026, 11, 13));
        QCOMPARE(clientMarginPreviousDay(c.db(), QDate(2026, 11, 18), QStringLiteral("NSE"), QString()), QDate(2026, 11, 17));
    }

    // Columns: client, date, margin, ledger, securities, cash margin, total.
    void oneRowPerClientAndDate_data()
    {
        QTest::addColumn<QString>("exchange");
        QTest::addColumn<bool>("allExchanges");
        QTest::addColumn<bool>("cash");
        QTest::addColumn<QString>("client");
        QTest::addColumn<QStringList>("rows");
        // 10 x 250 x 80% = 2000, 2 x 100 with no percentage = 200; SC3 nets to 0 by the report date.
        QTest::newRow("NSE with cash margin") << "NSE" << false << true << QString()
                                             << QStringList{"C001|12-11|0.00|1000.05|0.00|0.00|1000.05",
                                                            "C001|16-11|925.50|1000.05|0.00|200.00|1200.05",
                                                            "C002|12-11|100.00|0.00|2400.00|0.00|2400.00",
                                                            "C002|16-11|0.00|0.00|2200.00|0.00|2200.00"};
        QTest::newRow("all exchanges without cash margin, one client")
            << "NSE" << true << false << "C001"
            << QStringList{"C001|12-11|0.00|1000.05|0.00|0.00|1000.05", "C001|16-11|925.50|1050.05|0.00|0.00|1050.05"};
        // BSE's margin counted as NSE's (initial plus MTM); it used to be left out.
        QTest::newRow("BSE margin") << "BSE" << false << false << "C002"
                                    << QStringList{"C002|12-11|0.00|0.00|2400.00|0.00|2400.00",
                                                   "C002|16-11|70.00|0.00|2200.00|0.00|2200.00"};
        QTest::newRow("MCX takes the whole margin") << "MCX" << false << false << "C002"
                                                    << QStringList{"C002|12-11|0.00|0.00|2400.00|0.00|2400.00",
                                                                   "C002|16-11|70.00|0.00|2200.00|0.00|2200.00"};
    }
    void oneRowPerClientAndDate()
    {
        QFETCH(QString, exchange);
        QFETCH(bool, allExchanges);
        QFETCH(bool, cash);
        QFETCH(QString, client);
        QFETCH(QStringList, rows);
        test::MarginCompany c;
        smallDay(c);
        ClientMarginRequest r;
        r.exchange = exchange;
        r.date = Day;
        r.previous = Prev;
        r.client = client;
        r.allExchanges = allExchanges;
        r.cashMargin = cash;
        QCOMPARE(rowsOf(clientMarginRows(c.db(), r), cash), rows);
    }
};

} // namespace clientmarginreporttest

using clientmarginreporttest::ClientMarginReportTest;
KOVRA_TEST(ClientMarginReportTest)
#include "ClientMarginReportTest.moc"
