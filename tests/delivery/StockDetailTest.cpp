#include "DeliveryFixture.h"
#include "TestMain.h"

#include "delivery/StockDetail.h"
#include "report/Report.h"

using namespace kovra;
using namespace kovra::test;
using namespace kovra::delivery;

namespace stockdetailtest {

// Stock register rows of NCDEX: SILVER on 14-12 (received and delivered at
// 1000, of two kinds), on 15-12 (received at 1000, delivered at 900), one
// after the On Date, GOLD of another client with signed sides, and a row of
// another exchange.
struct StockCompany : DeliveryCompany {
    StockCompany()
    {
        const auto row = [this](const QDate &d, const char *client, const char *symbol, const char *type, const char *recvd, const char *delvrd,
                                const char *debit, const char *credit, const char *exchange = "NCDEX") {
            t->exec(QStringLiteral("INSERT INTO {CUSTOCKTRN} (WDATE, CLIENTCODE, SYMBOL, TRXTYPE, RECVD, DELVRD, DEBIT, CREDIT, EXCHANGE) "
                                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    {d, QString::fromLatin1(client), QString::fromLatin1(symbol), QString::fromLatin1(type), dec(recvd), dec(delvrd), dec(debit),
                     dec(credit), QString::fromLatin1(exchange)});
        };
        row({2026, 12, 14}, "C001", "SILVER", "DELV", "5", "0", "1000", "0");
        row({2026, 12, 14}, "C001", "SILVER", "Delv", "0", "5", "0", "1000");
        row({2026, 12, 15}, "C001", "SILVER", "DELV", "3", "0", "1000", "0");
        row({2026, 12, 15}, "CM01", "SILVER", "P", "0", "3", "0", "900");
        row({2026, 12, 17}, "C001", "SILVER", "DELV", "7", "0", "700", "0");
        row({2026, 12, 15}, "C002", "GOLD", "Delv", "-2", "0", "0", "-400");
        row({2026, 12, 15}, "C002", "GOLD", "Delv", "0", "-2", "-400", "0");
        row({2026, 12, 15}, "C001", "SILVER", "Delv", "9", "0", "9", "0", "MCX");
    }
    StockDetailRequest request(bool mismatch = false, bool differenceOnly = false, const char *client = "", const char *symbol = "")
    {
        return {QStringLiteral("NCDEX"), QStringLiteral("16-12-2026"), QString::fromLatin1(client), QString::fromLatin1(symbol), mismatch,
                differenceOnly};
    }
};

} // namespace stockdetailtest
using namespace stockdetailtest;

class StockDetailTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every kind of register row up to the On Date is summed, the kinds
    // shown; the sizes are those of the sums (signed sides of one line
    // cancel out before the size is taken).
    void theReportsSumTheRegister()
    {
        StockCompany c;
        const auto text = [&](const StockDetailRequest &r) {
            QStringList out;
            for (const QVariantList &row : stockDetailRows(c.db(), r).rows) {
                QStringList cells;
                for (const QVariant &v : row)
                    cells << (v.metaType().id() == QMetaType::QDate ? v.toDate().toString(Qt::ISODate) : report::formatValue(v, QString()));
                out << cells.join(QLatin1Char('|'));
            }
            return out;
        };
        QCOMPARE(text(c.request()), (QStringList{"GOLD|Delv|2|2|400|400|0", "SILVER|DELV Delv P|8|8|2000|1900|-100"}));
        QCOMPARE(text(c.request(true)), (QStringList{"2026-12-14|SILVER|DELV Delv|5|5|1000|1000|0", "2026-12-15|GOLD|Delv|2|2|400|400|0",
                                                      "2026-12-15|SILVER|DELV P|3|3|1000|900|-100"}));
        QCOMPARE(text(c.request(true, true)), QStringList{"2026-12-15|SILVER|DELV P|3|3|1000|900|-100"});
        QCOMPARE(text(c.request(false, true, "C002")), QStringList());
        QCOMPARE(text(c.request(false, false, "C002")), QStringList{"GOLD|Delv|2|2|400|400|0"});
        // A symbol shows its position by date, whatever the report chosen, and all its lines.
        QCOMPARE(text(c.request(false, true, "", "silver")),
                 (QStringList{"2026-12-14|SILVER|DELV Delv|5|5|1000|1000|0", "2026-12-15|SILVER|DELV P|3|3|1000|900|-100"}));
        QCOMPARE(refusalOf([&] {
                     StockDetailRequest r = c.request();
                     r.onDateText = QStringLiteral("32-12-2026");
                     stockDetailLayout(r);
                 }),
                 QStringLiteral("Invalid Date"));
    }

    // The mismatch report as its text print writes it: 60 lines a page.
    void theTextPrintMatchesItsGoldenFile()
    {
        StockCompany c;
        const StockDetailRequest r = c.request(true);
        const report::ReportLayout layout = stockDetailLayout(r);
        QCOMPARE(layout.linesPerPage, 60);
        QCOMPARE(layout.paperCode, int(report::Paper10x14));
        const QString path = c.t.folder() + QStringLiteral("/stock.txt");
        report::Report(layout, stockDetailRows(c.db(), r)).writeText(path);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        compareGolden(QString::fromLatin1(f.readAll()), QStringLiteral("stock_mismatch.txt"));
        QCOMPARE(commoditySymbols(c.db(), QStringLiteral("NCDEX"), QStringLiteral("s")), QStringList{QStringLiteral("SILVER")});
    }
};

KOVRA_TEST(StockDetailTest)
#include "StockDetailTest.moc"
