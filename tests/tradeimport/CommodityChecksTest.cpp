/*
 * Checks what is reported about commodity trades once they are stored: the day tasks, the trades
 * without a client or without brokerage, and the groups whose two sides do not balance. Before
 * every test init builds a fresh company with the same MCX trades over two days, and the expected
 * texts rest on exactly those rows. The two reports are compared with golden files, the queries
 * with cell texts joined by bars. The last test walks the same unbalanced groups through the
 * windows, from day to symbol to trade number.
 */
#include "TestMain.h"
#include "TradeImportFixture.h"

#include "common/Session.h"
#include "core/Messages.h"
#include "report/Report.h"
#include "report/TextReport.h"
#include "tradeimport/CommodityChecks.h"
#include "tradeimport/forms/CommodityCheckForms.h"
#include "ui/FormRegistry.h"
#include "ui/Grid.h"

#include <QPushButton>
#include <QLineEdit>

using namespace kovra;
using namespace kovra::tradeimport;

// The checks of the commodity trades after the import.
class CommodityChecksTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TradeCompany> m_company;
    // Raised by trade before use, so rows that share a trade number still get different TRN_SLNO
    // values.
    int m_slno = 0;

    db::Database &db() { return m_company->db(); }

    // Stores one trade row of MCX, expiry 26-12-2026. The two sides of a trade are two calls with
    // the same number and opposite quantities. A null multiplier or a default brok is stored as
    // NULL, which is not the same as a stored 0; an empty client leaves CLIENTCODE empty but puts
    // X9 in ORGCLIENTID.
    void trade(const QDate &date, int tradeNo, const QString &client, const char *symbol, const char *qty, const char *price,
               const char *multiplier, const QString &status = "11", const QVariant &brok = QVariant())
    {
        db().exec("INSERT INTO {COTRNMAST} (TRN_SLNO, TRADENO, TRADE_DATE, EXCHANGE, SYMBOL, EXPIRYDATE, SECURITYNAME, CLIENTCODE, "
                  "ORGCLIENTID, USERID, TRN_QTY, TRADEPRICE, MULTIPLIER, TRADESTATUS, TRN_BROK, TRADE_TIME) "
                  "VALUES (?, ?, ?, 'MCX', ?, ?, ?, ?, ?, 'T1', ?, ?, ?, ?, ?, '10:00:00')",
                  {++m_slno, tradeNo, date, QString::fromLatin1(symbol), QDate(2026, 12, 26), QString(QString("FUTCOM") + symbol + "26DEC2026"), client,
                   client.isEmpty() ? QString("X9") : client, QVariant::fromValue(Decimal::fromString(QString::fromLatin1(qty))),
                   QVariant::fromValue(Decimal::fromString(QString::fromLatin1(price))),
                   multiplier ? QVariant::fromValue(Decimal::fromString(QString::fromLatin1(multiplier))) : QVariant(), status,
                   brok});
    }

    // With KOVRA_UPDATE_GOLDEN set the golden file is rewritten first and then compared like any
    // other, so such a run passes on whatever the text now is. A failing check returns from this
    // helper alone, not from the test that called it.
    static void compareGolden(const QString &text, const QString &name)
    {
        const QString path = test::tradeFixture(name);
        if (qEnvironmentVariableIsSet("KOVRA_UPDATE_GOLDEN")) {
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // Latin-1 turns a character it lacks into a question mark, so such a text fails the
            // comparison even right after an update.
            out.write(text.toLatin1());
        }
        QFile f(path);
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(path));
        QCOMPARE(text, QString::fromLatin1(f.readAll()));
    }

    QString reportText(const report::ReportLayout &layout)
    {
        const auto r = report::Report::run(db(), layout);
        return report::textReport(r->layout(), r->bands());
    }

    // An empty first cell shows up as a leading bar, and a missing or extra column changes the
    // text.
    static QStringList texts(const CheckRows &rows)
    {
        QStringList out;
        for (const QStringList &r : rows.rows)
            out << r.join('|');
        return out;
    }

    const QDate d{2026, 12, 15};

private Q_SLOTS:
    void init()
    {
        m_company = std::make_unique<test::TradeCompany>();
        m_slno = 0;
        // A stored 0, as opposed to the NULL that trade writes when brok is left out; both count
        // as no brokerage.
        const QVariant zero = QVariant::fromValue(Decimal());
        // A trade with its exchange-side row balances; a client row alone does not.
        trade(d, 1, "C001", "GOLD", "2", "100", "10", "11", zero);
        trade(d, 1, "BRK01", "GOLD", "-2", "100", "10", "11", zero);
        trade(d, 2, "C001", "GOLD", "1", "100", "10", "11", QVariant::fromValue(Decimal(5)));
        // Trades 2 and 6 have no other side: 1 x 100 x 10 = 1000 and 1 x 101 x 10 = 1010, so GOLD
        // is out by 2010.
        trade(d, 6, "C001", "GOLD", "1", "101", "10", "11", QVariant::fromValue(Decimal(-1)));
        // SILVER's group takes GOLD's value back: the day nets to 10 only.
        trade(d, 3, "C002", "SILVER", "-2", "2000", "1");
        trade(d, 7, QString(), "SILVER", "-1", "10", "1", "CF", zero);
        trade(d, 8, "C003", "SILVER", "1", "10", "1", "CF", zero);
        // Without a multiplier the value counts once: -2 x 2000 + 1 x 2000 leaves SILVER at -2000,
        // while the two CF rows cancel out.
        trade(d, 9, "ZZZ", "SILVER", "1", "2000", nullptr);
        trade(d.addDays(-1), 4, "C001", "GOLD", "1", "100", "10");
        trade(d.addDays(-1), 4, "BRK01", "GOLD", "-1", "100", "10");
    }
    void cleanup() { m_company.reset(); }

    void dayTasksListTheStoredDays()
    {
        for (int i : {3, 1})
            db().exec("INSERT INTO {DAYTASK} (EXCHANGE, DDATE, TRDIMP, DLYMTM) VALUES ('MCX', ?, 'OK', ?)", {d.addDays(-i), i == 1 ? "OK" : ""});
        // Lies inside the range asked for below, so the exchange alone keeps it out.
        db().exec("INSERT INTO {DAYTASK} (EXCHANGE, DDATE, TRDIMP) VALUES ('NSE', ?, 'OK')", {d});
        QCOMPARE(texts(dayTasks(db(), "MCX", d.addDays(-5), d)), (QStringList{"12-12-2026|OK|||||", "14-12-2026|OK||OK|||"}));
        // A range that ends before it starts gives no rows and no error.
        QVERIFY(dayTasks(db(), "MCX", d, d.addDays(-5)).rows.isEmpty());
    }

    // Every trade without a client, whatever its status.
    void nullClientReportGolden() { compareGolden(reportText(nullClientReport("MCX", d)), "nullclient_report.txt"); }

    // No brokerage (empty or 0) only; the clearing member's, the brought and
    // carried forward rows and a code without a client left out.
    void withoutBrokerageReportGolden()
    {
        compareGolden(reportText(withoutBrokerageReport("MCX", d.addDays(-1), d)), "withoutbrok_report.txt");
    }

    // Each symbol group is judged on its own, at its multiplier: the day
    // whose groups net out was not listed, so its groups could not be reached.
    void reconciliationFindsEachUnbalancedGroup()
    {
        // 2010 - 2000 = 10.00, over 2 unbalanced groups. The day before is missing because both
        // sides of its trade 4 cancel out.
        QCOMPARE(texts(unbalancedDays(db(), "MCX", d.addDays(-1), d)), (QStringList{"|15-dec-2026|10.00|2"}));
        QCOMPARE(texts(unbalancedSymbols(db(), "MCX", d)),
                 (QStringList{"|15-dec-2026|GOLD|26-12-2026|2010.00", "|15-dec-2026|SILVER|26-12-2026|-2000.00"}));
        // Trade 1 balances at 2000 against -2000 and is not listed.
        QCOMPARE(texts(unbalancedTradeNumbers(db(), "MCX", d, "GOLD")),
                 (QStringList{"|15-dec-2026|2|26-12-2026|1000.00", "|15-dec-2026|6|26-12-2026|1010.00"}));
        QCOMPARE(texts(tradesOf(db(), "MCX", d, "GOLD", "6")), (QStringList{"|15-dec-2026|6|1|101.0000|26-12-2026"}));
    }

    // From the MIS menu's window down: the day clicked, its symbol, and the
    // trade number clicked (the bottom screen listed every trade of the symbol).
    void reconciliationDrillsDownToTheClickedTrade()
    {
        Session session;
        session.con3 = m_company->testDb().openAnother();
        session.exchanges = {"MCX"};
        session.exchange = "MCX";
        ScopedRecorder rec;
        QStringList seen;
        // Stands in for the user in every modal window. Each level notes its rows before it drills
        // down, so seen keeps the order in which the windows opened.
        ui::ScopedModalRunner runner([&](QDialog &dialog) {
            auto *screen = qobject_cast<TrdRecon *>(&dialog);
            if (!screen)
                return 0;
            ui::Grid *g = screen->grid();
            QStringList rows;
            // Grid row 0 is passed over here, while drillDown counts from the first data row: 0 is
            // GOLD, and 1 is trade 6 in the list 2,6.
            for (int r = 1; r < g->rows(); ++r)
                rows << g->cellText(r, 3);
            seen << dialog.objectName() + ": " + rows.join(',');
            if (screen->level() == TrdRecon::Level::Symbols)
                screen->drillDown(0);
            else if (screen->level() == TrdRecon::Level::TradeNumbers)
                screen->drillDown(1);
            return 0;
        });
        QVERIFY(ui::hasForm("m_TrdRecon"));
        std::unique_ptr<QWidget> w(ui::formFor("m_TrdRecon")(session, nullptr));
        w->findChild<QLineEdit *>("DTP1")->setText("14-12-2026");
        w->findChild<QLineEdit *>("DTP2")->setText("15-12-2026");
        w->findChild<QPushButton *>("Command1")->click();
        auto *grid = w->findChild<ui::Grid *>("Grid1");
        QCOMPARE(grid->rows(), 2);
        const QModelIndex first = grid->model()->index(0, 0);
        // Emitting the signal takes the place of a mouse click; the deeper windows have come and
        // gone when it returns, so seen can be compared at once.
        Q_EMIT grid->clicked(first);
        QCOMPARE(seen, (QStringList{"TrdRecon1: GOLD,SILVER", "TrdRecon2: 2,6", "TrdRecon3: 6"}));
        QVERIFY2(rec.texts().isEmpty(), qPrintable(rec.texts().join('|')));
    }
};

KOVRA_TEST(CommodityChecksTest)
#include "CommodityChecksTest.moc"
