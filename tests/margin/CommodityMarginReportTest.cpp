#include "MarginTestSupport.h"
#include "TestMain.h"

#include "margin/CommodityMarginReport.h"
#include "margin/forms/codlymargin.h"

#include "common/Session.h"
#include "core/Messages.h"
#include "core/Refusal.h"
#include "report/Report.h"
#include "ui/FormRegistry.h"
#include "ui/FrmMG13.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace kovra;
using namespace kovra::margin;

namespace commoditymargintest {

const QDate D(2026, 12, 15), P(2026, 12, 14), Expiry(2027, 1, 20);

// NCDEX: C001 long 10 GUAR (multiplier 10) at 100 on both days, rates 3 %
// pre-expiry, 2 % long and 4 % short additional; MG13 SPAN 1000 and exposure
// 500 on D, 800 and 400 on P (and an MCX MG13 row of C001 that must not count).
struct Ncdex : test::MarginCompany {
    Ncdex()
    {
        trade(QStringLiteral("NCDEX"), QStringLiteral("C001"), QStringLiteral("GUAR"), P, 10);
        price(QStringLiteral("NCDEX"), QStringLiteral("GUAR"), D, QStringLiteral("100"));
        price(QStringLiteral("NCDEX"), QStringLiteral("GUAR"), P, QStringLiteral("90"));
        for (const QDate &d : {D, P})
            t->exec(QStringLiteral("INSERT INTO {DLYMGN} (MDATE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, PREEXP, ADDMARGL, ADDMARGS) "
                                   "VALUES (?, 'FUTCOM', 'GUAR', ?, 3, 2, 4)"),
                    {d, Expiry});
        mg13(QStringLiteral("NCDEX"), QStringLiteral("C001"), D, QStringLiteral("1000"), QStringLiteral("500"));
        mg13(QStringLiteral("NCDEX"), QStringLiteral("C001"), P, QStringLiteral("800"), QStringLiteral("400"));
        mg13(QStringLiteral("MCX"), QStringLiteral("C001"), D, QStringLiteral("7000"), QStringLiteral("7000"));
    }
    static QString contract(const QString &symbol) { return QStringLiteral("FUTCOM") + symbol + QStringLiteral("20JAN2027"); }
    void trade(const QString &exchange, const QString &client, const QString &symbol, const QDate &day, int qty,
               const QString &status = QStringLiteral("11"))
    {
        t->exec(QStringLiteral("INSERT INTO {COTRNMAST} (EXCHANGE, CLIENTCODE, SECURITYNAME, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, "
                               "MULTIPLIER, TRN_QTY, TRADE_DATE, TRADESTATUS) VALUES (?, ?, ?, 'FUTCOM', ?, ?, 10, ?, ?, ?)"),
                {exchange, client, contract(symbol), symbol, Expiry, qty, day, status});
    }
    void price(const QString &exchange, const QString &symbol, const QDate &day, const QString &close)
    {
        t->exec(QStringLiteral("INSERT INTO {CODAILYPRICE} (EXCHANGE, CONTNAME, WDATE, CLOSPRICE) VALUES (?, ?, ?, ?)"),
                {exchange, contract(symbol), day, close});
    }
    void mg13(const QString &exchange, const QString &client, const QDate &day, const QString &span, const QString &expo)
    {
        t->exec(QStringLiteral("INSERT INTO {CUMARGIN} (WDATE, EXCHANGE, FILETYPE, CLIENTCD, MARGIN, MTMVALUE) VALUES (?, ?, 'MG13', ?, ?, ?)"),
                {day, exchange, client, span, expo});
    }
};

// A row as "code|date|flag|exposure|span|expo|pre|addl|adds|total|missing".
QString line(const CommodityMarginRow &r)
{
    return QStringList{r.code,
                       r.marginDate.toString(QStringLiteral("dd-MM-yyyy")),
                       r.flag,
                       r.exposure.toString(),
                       r.span.toString(),
                       r.exposureMargin.toString(),
                       r.preExpiry.toString(),
                       r.addLong.toString(),
                       r.addShort.toString(),
                       r.total().toString(),
                       r.missing()}
        .join(QLatin1Char('|'));
}

QStringList lines(db::Database &db, const CommodityMarginRequest &r)
{
    QStringList out;
    for (const auto &row : commodityMarginRows(db, r))
        out << line(row);
    return out;
}

class CommodityMarginReportTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // SPAN 1000 + exposure 500 + long 200 + short 0 = 1700, the pre-expiry 300
    // shown beside it; the previous margin date stands under the day, and
    // the MCX MG13 row of the same client doubles nothing.
    void ncdexTotalsLeaveThePreExpiryOut()
    {
        Ncdex c;
        QCOMPARE(lines(c.db(), {QStringLiteral("NCDEX"), D, P}),
                 (QStringList{QStringLiteral("C001|15-12-2026|C|10000|1000|500|300|200|0|1700|"),
                              QStringLiteral("C001|14-12-2026|P|9000|800|400|270|180|0|1380|")}));
        QCOMPARE(previousCommodityMarginDate(c.db(), QStringLiteral("NCDEX"), D), P);
    }

    // What the figures cannot count is listed, never dropped: a contract
    // without a price or without rates, a client without MG13 margin or
    // unknown to the master. The exchange's own code and brought- or
    // carried-forward rows never count; a range with one end keeps to it.
    void ncdexListsWhatItCannotCount()
    {
        Ncdex c;
        c.trade(QStringLiteral("NCDEX"), QStringLiteral("C001"), QStringLiteral("CHANA"), D, 5);  // no price
        c.trade(QStringLiteral("NCDEX"), QStringLiteral("C002"), QStringLiteral("JEERA"), D, -2); // no rates, no MG13
        c.price(QStringLiteral("NCDEX"), QStringLiteral("JEERA"), D, QStringLiteral("50"));
        c.trade(QStringLiteral("NCDEX"), QStringLiteral("ZZ99"), QStringLiteral("GUAR"), D, 1);  // no client
        c.trade(QStringLiteral("NCDEX"), QStringLiteral("NCDEX"), QStringLiteral("GUAR"), D, 9);
        c.trade(QStringLiteral("NCDEX"), QStringLiteral("C001"), QStringLiteral("GUAR"), D, 40, QStringLiteral("BF"));
        c.trade(QStringLiteral("NCDEX"), QStringLiteral("C001"), QStringLiteral("GUAR"), D, 40, QStringLiteral("CF"));
        QCOMPARE(lines(c.db(), {QStringLiteral("NCDEX"), D, QDate()}),
                 (QStringList{QStringLiteral("C001|15-12-2026|C|10000|1000|500|300|200|0|1700|1 without price; 1 without rates"),
                              QStringLiteral("C002|15-12-2026|C|1000|0|0|0|0|0|0|no MG13 margin; 1 without rates"),
                              QStringLiteral("ZZ99|15-12-2026|C|1000|0|0|30|20|0|20|no client; no MG13 margin")}));
        QCOMPARE(lines(c.db(), {QStringLiteral("NCDEX"), D, QDate(), QStringLiteral("C002")}).size(), 2);
        QCOMPARE(lines(c.db(), {QStringLiteral("NCDEX"), D, QDate(), QString(), QStringLiteral("C002")}).size(), 2);
        QCOMPARE(lines(c.db(), {QStringLiteral("NCDEX"), D, QDate(), QStringLiteral("C002"), QStringLiteral("C002")}).size(), 1);
    }

    // MCX: the day's trades and the positions brought forward from the
    // previous date at the day's price and the contract's percentages; a
    // client squared off on the day is listed with nothing, a contract
    // without percentages counts in the exposure only.
    void mcxTakesTheDayAndBroughtForward()
    {
        Ncdex c;
        c.t->exec(QStringLiteral("INSERT INTO {DLYMGNMCX} (SYMBOL, EXPIRYDATE, EXPMARGIN, ADDMARGL, ADDMARGS) VALUES ('GOLD', ?, 5, 1, 2)"),
                  {Expiry});
        c.trade(QStringLiteral("MCX"), QStringLiteral("C001"), QStringLiteral("GOLD"), QDate(2026, 12, 10), -4);
        c.trade(QStringLiteral("MCX"), QStringLiteral("C001"), QStringLiteral("GOLD"), D, 1);
        c.trade(QStringLiteral("MCX"), QStringLiteral("C001"), QStringLiteral("ZINC"), D, 3);
        c.trade(QStringLiteral("MCX"), QStringLiteral("C002"), QStringLiteral("GOLD"), D, 2);
        c.trade(QStringLiteral("MCX"), QStringLiteral("C002"), QStringLiteral("GOLD"), D, -2, QStringLiteral("CL"));
        c.price(QStringLiteral("MCX"), QStringLiteral("GOLD"), D, QStringLiteral("200"));
        c.price(QStringLiteral("MCX"), QStringLiteral("ZINC"), D, QStringLiteral("10"));
        QCOMPARE(lines(c.db(), {QStringLiteral("MCX"), D, P}),
                 (QStringList{QStringLiteral("C001|15-12-2026|C|6300|0|300|0|0|120|420|1 without rates"),
                              QStringLiteral("C002|15-12-2026|C|0|0|0|0|0|0|0|")}));
        // Without a previous date nothing is brought forward.
        QCOMPARE(lines(c.db(), {QStringLiteral("MCX"), D, QDate(), QStringLiteral("C001"), QStringLiteral("C001")}),
                 QStringList{QStringLiteral("C001|15-12-2026|C|2300|0|100|0|20|0|120|1 without rates")});
    }

    void badRequestsAreRefused()
    {
        Ncdex c;
        QVERIFY_THROWS_EXCEPTION(Refusal, commodityMarginRows(c.db(), {QStringLiteral("NCDEX"), QDate()}));
        QVERIFY_THROWS_EXCEPTION(Refusal, commodityMarginRows(c.db(), {QString(), D}));
    }

    // The window from its menu item: the exchange chosen proposes the
    // previous margin date, Show(F8) opens the report, whose text print is
    // the golden file.
    void theWindowShowsTheGoldenReport()
    {
        Ncdex c;
        c.trade(QStringLiteral("NCDEX"), QStringLiteral("C002"), QStringLiteral("GUAR"), D, -3);
        Session session;
        session.con3 = c.t.openAnother();
        ScopedRecorder rec;
        std::unique_ptr<QWidget> form(ui::formFor(QStringLiteral("m_codlymargin"))(session, nullptr));
        auto *w = qobject_cast<codlymargin *>(form.get());
        QVERIFY(w);
        form->findChild<QLineEdit *>(QStringLiteral("Text1"))->setText(QStringLiteral("15-12-2026"));
        form->findChild<QComboBox *>(QStringLiteral("Combo1"))->setCurrentText(QStringLiteral("NCDEX"));
        QCOMPARE(form->findChild<QLineEdit *>(QStringLiteral("Text4"))->text(), QStringLiteral("14-12-2026"));
        w->showButton()->click();
        QVERIFY2(w->lastViewer(), qPrintable(rec.texts().join(QLatin1Char('\n'))));
        std::unique_ptr<QWidget> viewer(w->lastViewer());
        const QString path = QDir(c.t.folder()).filePath(QStringLiteral("report.txt"));
        w->lastViewer()->report().writeText(path);
        QFile written(path), golden(test::marginFixture(QStringLiteral("codailymargin.txt")));
        QVERIFY(written.open(QIODevice::ReadOnly));
        if (qEnvironmentVariableIsSet("KOVRA_UPDATE_GOLDEN")) {
            QVERIFY(golden.open(QIODevice::WriteOnly));
            golden.write(written.readAll());
            return;
        }
        QVERIFY(golden.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromLatin1(written.readAll()), QString::fromLatin1(golden.readAll()));
    }
};

} // namespace commoditymargintest

using commoditymargintest::CommodityMarginReportTest;
KOVRA_TEST(CommodityMarginReportTest)
#include "CommodityMarginReportTest.moc"
