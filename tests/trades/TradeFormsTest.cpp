#include "TestMain.h"
#include "TradesFixture.h"

#include "core/Messages.h"
#include "trades/forms/FrmTmOpenAndClosed.h"
#include "trades/forms/TradeEditForm.h"
#include "trades/forms/TrfToMain.h"
#include "trades/forms/reverse_code.h"
#include "trades/forms/trxndlt.h"
#include "ui/FormRegistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

using namespace kovra;
using namespace kovra::test;
using namespace kovra::trades;

namespace tradeformstest {

// The day both screens are driven on: three trades (or legs) of C001 on NSE.
QList<qint64> fillDay(TradesDay &d, bool after)
{
    QList<qint64> keys;
    TradesDay::Trade t;
    for (qint64 no : {1001, 1002, 1003}) {
        t.tradeNo = no;
        t.price = QStringLiteral("83.%1").arg(no - 1000);
        keys << (after ? d.trade(t) : d.leg(t));
    }
    return keys;
}

QString table(bool after) { return after ? QStringLiteral("CUTRNMAST") : QStringLiteral("IMPORTLEGS"); }
QString key(bool after) { return after ? QStringLiteral("TRN_SLNO") : QStringLiteral("IMP_ID"); }

} // namespace tradeformstest
using namespace tradeformstest;

class TradeFormsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void editScreens_data()
    {
        QTest::addColumn<bool>("after");
        QTest::newRow("after transfer") << true;
        QTest::newRow("before transfer") << false;
    }
    // Edit, add and delete lines, then Cancel: nothing changes and the lines
    // stay on the screen (Cancel used to run the queued deletions). Then Save:
    // exactly those changes, a new serial, and the screen emptied.
    void editScreens()
    {
        QFETCH(bool, after);
        TradesDay d;
        const QList<qint64> keys = fillDay(d, after);
        Session s = d.session();
        ScopedRecorder rec;
        std::unique_ptr<TradeEditForm> form(after ? static_cast<TradeEditForm *>(new TradeEditNew(s))
                                                  : static_cast<TradeEditForm *>(new TradeEditBFNew(s)));
        QCOMPARE(form->kit().text(QStringLiteral("Text10")), QStringLiteral("15-12-2026"));
        form->showTrades();
        ui::EditGrid *g = form->grid();
        QCOMPARE(g->rowCount(), 10);
        QCOMPARE(g->text(1, ColTradeNo), QStringLiteral("1001"));
        QVERIFY(g->locked(1, ColTradeNo));
        QVERIFY(!g->locked(4, ColTradeNo));
        QCOMPARE(form->kit().text(QStringLiteral("Text7")), QStringLiteral("6"));

        // Line 2: a new price; line 3: deleted; line 4 (now 3): a new trade.
        g->enterText(2, ColPrice, QStringLiteral("84.5"));
        g->setActiveCell(3, ColClient);
        form->deleteRow();
        QCOMPARE(form->pendingDeletions(), QList<qint64>{keys[2]});
        g->enterText(3, ColClient, QStringLiteral("c002"));
        QCOMPARE(g->text(3, ColClient), QStringLiteral("C002"));
        g->moveTo(3, ColPrice); // leaving the client cell: the name and a new line's defaults
        QCOMPARE(g->text(3, ColName), QStringLiteral("Client C002"));
        QCOMPARE(g->text(3, ColTradeType), QStringLiteral("OPEN"));
        QCOMPARE(g->text(3, ColFlag), QStringLiteral("11"));
        g->enterText(3, ColContract, TradesDay::name(QStringLiteral("FUTCUR"), QStringLiteral("USDINR")));
        g->enterText(3, ColQty, QStringLiteral("-4"));
        g->enterText(3, ColPrice, QStringLiteral("83.75"));
        g->moveTo(3, ColBrok); // the net price follows the trade price
        QCOMPARE(g->text(3, ColNetPrice), QStringLiteral("83.75"));
        g->enterText(3, ColBrok, QStringLiteral("0.25"));
        // The sale total is negative, as the quantities sold (it showed 4).
        QCOMPARE(form->kit().text(QStringLiteral("Text8")), QStringLiteral("-4"));

        const QStringList before = d.snapshot();
        rec.answers = {false};
        form->saveTrades();
        QCOMPARE(rec.shown.last().text, QStringLiteral("Save These Entries?"));
        QCOMPARE(d.snapshot(), before);
        QCOMPARE(g->text(2, ColPrice), QStringLiteral("84.5"));
        QCOMPARE(form->pendingDeletions().size(), 1);

        rec.answers = {true};
        const qint64 next = d.db().nextSequence();
        form->saveTrades();
        QCOMPARE(rec.last(), QStringLiteral("Trades saved: 1 changed, 1 added, 1 deleted."));
        QVERIFY(rec.shownInsideTransaction().isEmpty());
        QCOMPARE(g->text(1, ColClient), QString());
        QCOMPARE(d.count(QStringLiteral("SELECT COUNT(*) FROM {%1} WHERE %2 = ?").arg(table(after), key(after)), {keys[2]}), 0);
        QCOMPARE(Decimal::fromVariant(d.db().scalar(QStringLiteral("SELECT TRADEPRICE FROM {%1} WHERE %2 = ?").arg(table(after), key(after)),
                                                    {keys[1]})),
                 Decimal::fromString(u"84.5"));
        QCOMPARE(Decimal::fromVariant(d.db().scalar(QStringLiteral("SELECT TRADEPRICE FROM {%1} WHERE %2 = ?").arg(table(after), key(after)),
                                                    {keys[0]})),
                 Decimal::fromString(u"83.1"));
        auto q = d.db().query(QStringLiteral("SELECT TRN_SLNO, TRN_QTY, BUYSELLIND, NETPRICE, TRN_BROK FROM {%1} WHERE CLIENTCODE = 'C002'")
                                  .arg(table(after)));
        QVERIFY(q.next());
        QVERIFY(q.integer(0) > next);
        QCOMPARE(q.decimal(1).toString(), QStringLiteral("-4000"));
        QCOMPARE(q.text(2), QStringLiteral("2"));
        QCOMPARE(q.decimal(3).toString(), QStringLiteral("83.75"));
        QCOMPARE(q.decimal(4).toString(), QStringLiteral("0.25"));
    }

    // A line's fault names its line and puts the cursor on its cell; an
    // unknown client is refused when its cell is left.
    void refusalsPointAtTheCell()
    {
        TradesDay d;
        fillDay(d, true);
        Session s = d.session();
        ScopedRecorder rec;
        TradeEditNew form(s);
        form.showTrades();
        ui::EditGrid *g = form.grid();
        g->enterText(1, ColPrice, QStringLiteral("8x"));
        form.saveTrades();
        QCOMPARE(rec.last(), QStringLiteral("Trade Price is not a number in Line:1"));
        QCOMPARE(g->activeRow(), 1);
        QCOMPARE(g->activeCol(), int(ColPrice));
        g->enterText(4, ColClient, QStringLiteral("NOBODY"));
        g->moveTo(4, ColContract);
        QCOMPARE(rec.last(), QStringLiteral("Invalid Client Code!"));
        QCOMPARE(g->activeCol(), int(ColClient));
    }

    // Esc with typed edits asks before they are dropped; trades only shown close at once.
    void escapeAsksOnlyForTypedEdits()
    {
        TradesDay d;
        fillDay(d, true);
        Session s = d.session();
        ScopedRecorder rec;
        rec.defaultAnswer = false;
        TradeEditNew form(s);
        form.show();
        form.showTrades();
        // Trades shown and nothing typed since: nothing to lose.
        form.kit().exit();
        QVERIFY(rec.shown.isEmpty());
        QVERIFY(!form.isVisible());
        form.show();
        form.grid()->enterText(1, ColQty, QStringLiteral("7"));
        form.kit().exit();
        QCOMPARE(rec.last(), QStringLiteral("Discard the changes?"));
        QVERIFY(form.isVisible());
    }

    // The reverse trade screen proposes the exchange's codes, asks before it
    // transfers and tells the counts after.
    void reverseTradeScreen()
    {
        TradesDay d;
        TradesDay::Trade t;
        d.leg(t);
        Session s = d.session();
        ScopedRecorder rec;
        TrfToMain form(s);
        QCOMPARE(form.kit().text(QStringLiteral("Text1")), QStringLiteral("BRK01"));
        QCOMPARE(form.kit().text(QStringLiteral("Text3")), QStringLiteral("90871"));
        rec.answers = {false};
        form.transferTrades();
        QCOMPARE(rec.last(), QStringLiteral("Transfer 1 waiting trades of 15-12-2026 (NSE)?"));
        QCOMPARE(d.count(QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST}")), 0);
        form.transferTrades();
        QVERIFY(rec.last().startsWith(QStringLiteral("Trade Transferred Successfully: 1 trades with 1 contra trades")));
        QVERIFY(rec.shownInsideTransaction().isEmpty());
    }

    // "Commodity Trades" reverses the day's commodity trades onto the code of
    // the broker box, asking first.
    void reverseTradeScreenCommodityMode()
    {
        TradesDay d;
        d.db().exec(QStringLiteral("INSERT INTO {COTRNMAST} (TRN_SLNO, TRADENO, TRADE_DATE, EXCHANGE, CLIENTCODE, TRN_QTY, TRADEPRICE) "
                                   "VALUES (900001, 7, ?, 'MCX', 'C001', 100, 61250)"),
                    {TradesDay::kDate});
        Session s = d.session();
        s.exchange = QStringLiteral("MCX");
        ScopedRecorder rec;
        TrfToMain form(s);
        form.kit().setText(QStringLiteral("Combo1"), QStringLiteral("MCX"));
        form.kit().setText(QStringLiteral("Text1"), QStringLiteral("REV01"));
        form.kit().setChecked(QStringLiteral("Check2"), true);
        rec.answers = {true};
        form.transferTrades();
        QCOMPARE(rec.texts().value(0), QStringLiteral("Reverse 1 commodity trades of MCX 15-12-2026 onto REV01?"));
        QCOMPARE(rec.last(), QStringLiteral("1 Trade Transferred Successfully"));
        QCOMPARE(d.count(QStringLiteral("SELECT COUNT(*) FROM {COTRNMAST} WHERE CLIENTCODE = 'REV01' AND TRN_QTY = -100")), 1);
        QVERIFY(rec.shownInsideTransaction().isEmpty());
    }
};

KOVRA_TEST(TradeFormsTest)
#include "TradeFormsTest.moc"
