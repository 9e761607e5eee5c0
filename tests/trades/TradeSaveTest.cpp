#include "SameDayRace.h"
#include "TestMain.h"
#include "TradesFixture.h"

#include "trades/CodeChange.h"
#include "trades/TradeSave.h"
#include "trades/TradeSql.h"

#include <QProcess>
#include <algorithm>
#include <QTextStream>

using namespace kovra;
using namespace kovra::test;
using namespace kovra::trades;

namespace tradesavetest {

TradeFilter dayFilter(TradeTable table = TradeTable::Trades, const QString &exchange = QStringLiteral("NSE"))
{
    TradeFilter f;
    f.scope = TradeScope{table, exchange, TradesDay::kDate};
    return f;
}

// The request a screen makes of its grid as loaded, with `edit` applied.
SaveRequest requestOf(db::Database &db, const TradeFilter &f, const std::function<void(QList<TradeLine> &)> &edit = {})
{
    SaveRequest r;
    r.scope = f.scope;
    r.loadedFrom = f.scope;
    r.loginUser = QStringLiteral("admin");
    r.lines = loadTrades(db, f);
    for (const TradeLine &l : r.lines)
        r.loaded.insert(l.key(), l);
    if (edit)
        edit(r.lines);
    return r;
}

TradeLine newLine(const QString &client, const QString &contract, const QString &qty, const QString &price)
{
    TradeLine l;
    l.set(ColClient, client);
    l.set(ColContract, contract);
    l.set(ColOptionType, QStringLiteral("FX"));
    l.set(ColQty, qty);
    l.set(ColTradeType, QStringLiteral("OPEN"));
    l.set(ColFlag, QStringLiteral("11"));
    l.set(ColPrice, price);
    l.set(ColBrok, QStringLiteral("0"));
    return l;
}

// A value as the tests compare it: numbers without trailing zeros on
// both engines, dates as ISO text, null as "~".
QString cellText(const QVariant &v)
{
    if (v.isNull())
        return QStringLiteral("~");
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate().toString(Qt::ISODate);
    const QString t = v.toString();
    if (v.metaType().id() == QMetaType::Double || (t.contains(QLatin1Char('.')) && Decimal::parse(t)))
        return Decimal::fromVariant(v).toString();
    return t;
}

QString row(db::Database &db, qint64 serial, const QString &columns, const QString &table = QStringLiteral("CUTRNMAST"))
{
    auto q = db.query(QStringLiteral("SELECT %1 FROM {%2} WHERE TRN_SLNO = ?").arg(columns, table), {serial});
    if (!q.next())
        return QStringLiteral("(none)");
    QStringList out;
    for (int i = 0; i < q.record().count(); ++i)
        out << cellText(q.value(i));
    return out.join(QLatin1Char(' '));
}

} // namespace tradesavetest
using namespace tradesavetest;

// A child process: loads the day, waits at the barrier, changes the price of
// trade 1001 and saves; prints "saved" or the refusal.
static int editTrade(const QStringList &args)
{
    auto db = TestDb::openFromArgs(args);
    const QString price = args.value(args.size() - 2);
    const TradeFilter f = dayFilter();
    SaveRequest r = requestOf(*db, f, [&](QList<TradeLine> &lines) {
        for (TradeLine &l : lines)
            if (l.cell(ColTradeNo) == QLatin1String("1001"))
                l.set(ColPrice, price);
    });
    const SavePlan plan = planSave(*db, r);
    if (!StartBarrier::wait(args.last()))
        return 3;
    QTextStream out(stdout);
    try {
        applySave(*db, plan);
        out << "saved" << Qt::endl;
    } catch (const Refusal &e) {
        out << e.text() << Qt::endl;
    }
    return 0;
}
KOVRA_CHILD(editTrade, editTrade)

// A child process: gives every trade of the day, listed from its own place
// in the list on (operator n of m from the n-th m-th part), the client code
// C002 or C003 by its number; prints "posted" or the refusal.
static int recodeDay(const QStringList &args)
{
    auto db = TestDb::openFromArgs(args);
    const int index = args.last().toInt(), operators = args.value(args.size() - 2).toInt();
    CodeChangeRequest r;
    r.scope = r.loadedFrom.emplace(TradeScope{TradeTable::Trades, QStringLiteral("NSE"), TradesDay::kDate});
    r.loginUser = QStringLiteral("ADMIN");
    r.newCode = index % 2 ? QStringLiteral("C003") : QStringLiteral("C002");
    db::Query q = db->query(QStringLiteral("SELECT TRN_SLNO FROM {CUTRNMAST} ORDER BY TRN_SLNO"));
    while (q.next())
        r.keys << q.integer(0);
    std::rotate(r.keys.begin(), r.keys.begin() + r.keys.size() * index / operators, r.keys.end());
    const CodeChangePlan plan = planCodeChange(*db, r);
    return test::raceOperator(args, [&] { applyCodeChange(*db, plan); });
}
KOVRA_CHILD(recodeDay, recodeDay)

class TradeSaveTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The filters select rows of the scope only; positions, posted,
    // transferred and unknown-contract rows are never listed, nor the
    // clearing member's trades unless asked for.
    void loadFilters_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QStringList>("tradeNos");
        QTest::newRow("default") << "default" << QStringList{"1001", "1002", "1003", "1006"};
        QTest::newRow("null clients") << "nulls" << QStringList{"1007"};
        QTest::newRow("clearing member shown") << "cm" << QStringList{"1001", "1002", "1003", "1004", "1006"};
        QTest::newRow("buys") << "buy" << QStringList{"1001", "1003", "1006"};
        QTest::newRow("sales") << "sale" << QStringList{"1002"};
        QTest::newRow("search Qty in contracts") << "qty" << QStringList{"1002"};
        QTest::newRow("price at least") << "price" << QStringList{"1003", "1006"};
        QTest::newRow("ctcl first 12 characters") << "ctcl" << QStringList{"1006"};
        QTest::newRow("expiry month") << "month" << QStringList{"1001", "1002", "1003", "1006"};
        QTest::newRow("tm accounts hidden by setting") << "tm" << QStringList{"1001", "1002", "1003", "1004"};
    }
    void loadFilters()
    {
        QFETCH(QString, what);
        QFETCH(QStringList, tradeNos);
        TradesDay d;
        TradesDay::Trade t;
        d.trade(t);
        t.tradeNo = 1002, t.lots = -3, t.client = QStringLiteral("C002");
        d.trade(t);
        t.tradeNo = 1003, t.lots = 1, t.price = QStringLiteral("84.0000");
        d.trade(t);
        t.tradeNo = 1004, t.client = QStringLiteral("BRK01");
        d.trade(t);
        t.tradeNo = 1006, t.client = QStringLiteral("TM01"), t.ctcl = QStringLiteral("999988887777111");
        d.trade(t);
        t.tradeNo = 1007, t.client = QString(), t.ctcl = QStringLiteral("111122223333444");
        d.trade(t);
        // Never listed: another exchange, a posted trade, a position row, a
        // transferred row, a contract the master lacks on the exchange.
        TradesDay::Trade never;
        never.tradeNo = 2001, never.exchange = QStringLiteral("BSE");
        d.trade(never);
        never.tradeNo = 2002, never.exchange = QStringLiteral("NSE"), never.posted = QStringLiteral("Y");
        d.trade(never);
        never.tradeNo = 2003, never.posted.clear(), never.status = QStringLiteral("CF");
        d.trade(never);
        never.tradeNo = 2004, never.status = QStringLiteral("11"), never.impFlag = QStringLiteral("Y");
        d.trade(never);
        never.tradeNo = 2005, never.impFlag.clear(), never.symbol = QStringLiteral("GBPUSD");
        d.trade(never);

        TradeFilter f = dayFilter();
        if (what == QLatin1String("nulls"))
            f.nullClients = true, f.client = QStringLiteral("C001");
        else if (what == QLatin1String("cm"))
            f.cmAccounts = true;
        else if (what == QLatin1String("buy"))
            f.side = Side::Buy;
        else if (what == QLatin1String("sale"))
            f.side = Side::Sale;
        else if (what == QLatin1String("qty"))
            f.search = SearchField::Qty, f.searchValue = QStringLiteral("-3");
        else if (what == QLatin1String("price"))
            f.tradePrice = QStringLiteral("84"), f.priceAtLeast = true;
        else if (what == QLatin1String("ctcl"))
            f.ctclId = QStringLiteral("999988887777");
        else if (what == QLatin1String("month"))
            f.expiryMonth = QStringLiteral("dec");
        else if (what == QLatin1String("tm"))
            f.tmExclusion = true;
        QStringList got;
        for (const TradeLine &l : loadTrades(d.db(), f))
            got << l.cell(ColTradeNo);
        got.sort();
        QCOMPARE(got, tradeNos);
    }

    // A "Qty" or "TradePrice" search for letters used to fail the query; it
    // is now refused with a message, before anything is read.
    void searchForLettersIsRefused()
    {
        TradesDay d;
        TradeFilter f = dayFilter();
        f.search = SearchField::Qty;
        f.searchValue = QStringLiteral("ABC");
        try {
            loadTrades(d.db(), f);
            QFAIL("no refusal");
        } catch (const Refusal &e) {
            QCOMPARE(e.text(), QStringLiteral("Qty must be a number!"));
        }
    }

    // Only the changed, new and deleted lines are written. An unchanged line
    // used to be rewritten: its trade type reset to OPEN and its quantity
    // worked out again from the lot of today's contract master.
    void saveWritesExactlyTheChanges()
    {
        TradesDay d;
        TradesDay::Trade t;
        t.openClose = QStringLiteral("CLOSE");
        const qint64 kept = d.trade(t);
        t.tradeNo = 1002, t.openClose = QStringLiteral("OPEN");
        const qint64 edited = d.trade(t);
        t.tradeNo = 1003;
        const qint64 deleted = d.trade(t);
        // The lot changed since the trades were booked.
        d.db().exec(QStringLiteral("UPDATE {CUCONTRACTS} SET MKTLOT = 5000 WHERE SYMBOL = 'USDINR'"));
        // Posted position rows of the same day carrying the edited and the
        // deleted trade's serials: a write by serial alone used to reach them.
        for (qint64 serial : {edited, deleted})
            d.db().exec(QStringLiteral("INSERT INTO {CUTRNMAST} (TRN_SLNO, TRADE_DATE, EXCHANGE, CLIENTCODE, TRADESTATUS, POSTINGFLAG) "
                                       "VALUES (?, ?, 'NSE', 'C001', 'BF', 'Y')"),
                        {serial, TradesDay::kDate});
        SaveRequest r = requestOf(d.db(), dayFilter(), [&](QList<TradeLine> &lines) {
            for (TradeLine &l : lines)
                if (l.key() == edited) {
                    l.set(ColClient, QStringLiteral("C002"));
                    l.set(ColQty, QStringLiteral("-3"));
                    l.set(ColBranch, QStringLiteral("BR1"));
                }
            lines.removeIf([&](const TradeLine &l) { return l.key() == deleted; });
            lines << newLine(QStringLiteral("C003"), TradesDay::name(QStringLiteral("FUTCUR"), QStringLiteral("EURUSD")),
                             QStringLiteral("4"), QStringLiteral("1.0825"));
        });
        r.deletions << deleted;
        const SavePlan plan = planSave(d.db(), r);
        QCOMPARE(plan.updates.size(), 1);
        QCOMPARE(plan.inserts.size(), 1);
        QCOMPARE(plan.deletions.size(), 1);
        const qint64 next = d.db().nextSequence();
        const SaveResult done = applySave(d.db(), plan);
        QCOMPARE(done.updated + done.inserted + done.deleted, 3);
        const QString namesakes = QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST} WHERE TRN_SLNO IN (?, ?) AND TRADESTATUS = 'BF' "
                                                 "AND CLIENTCODE = 'C001'");
        QCOMPARE(d.db().scalar(namesakes, {edited, deleted}).toInt(), 2);
        d.db().exec(QStringLiteral("DELETE FROM {CUTRNMAST} WHERE TRADESTATUS = 'BF'"));
        QCOMPARE(row(d.db(), kept, QStringLiteral("CLIENTCODE, OPENCLOSFLAG, TRN_QTY, UNIT")), QStringLiteral("C001 CLOSE 2000 2"));
        QCOMPARE(row(d.db(), edited, QStringLiteral("CLIENTCODE, TRN_QTY, UNIT, BUYSELLIND, BRCODE, TRADEPRICE")),
                 QStringLiteral("C002 -15000 -3 2 BR1 83.1"));
        QCOMPARE(row(d.db(), deleted, QStringLiteral("CLIENTCODE")), QStringLiteral("(none)"));
        const qint64 added = d.db().scalar(QStringLiteral("SELECT TRN_SLNO FROM {CUTRNMAST} WHERE CLIENTCODE = 'C003'")).toLongLong();
        QVERIFY(added > next);
        QCOMPARE(row(d.db(), added, QStringLiteral("TRADE_DATE, EXCHANGE, SYMBOL, EXPIRYDATE, INSTRUMENT_TYPE, TRN_QTY, UNIT, "
                                                    "BUYSELLIND, BOOKTYPE, MKT_TYPE, OPENCLOSFLAG, TMID, TRADENO, ORDERNO")),
                 QStringLiteral("2026-12-15 NSE EURUSD 2026-12-29 FUTCUR 4000 4 1 RL 01 OPEN ~ 0 0"));
    }

    // Trade and order numbers are saved, shown and found by their digits
    // however long: the exchanges' 10-digit trade numbers (which the trade
    // table's 8 digits refused on the server engine) and the files' 22.
    void longNumbersAreSavedShownAndFoundWhole()
    {
        TradesDay d;
        const QStringList tradeNos = {QStringLiteral("7000123456"), QStringLiteral("1234567890123456789012")};
        SaveRequest r = requestOf(d.db(), dayFilter(), [&](QList<TradeLine> &lines) {
            for (const QString &no : tradeNos) {
                TradeLine l = newLine(QStringLiteral("C002"), TradesDay::name(QStringLiteral("FUTCUR"), QStringLiteral("USDINR")),
                                      QStringLiteral("1"), QStringLiteral("83.2"));
                l.set(ColTradeNo, QStringLiteral("00") + no);
                l.set(ColOrderNo, QStringLiteral("100000000000000000001"));
                lines << l;
            }
        });
        QCOMPARE(applySave(d.db(), planSave(d.db(), r)).inserted, 2);
        QStringList shown;
        for (const TradeLine &l : loadTrades(d.db(), dayFilter()))
            shown << l.cell(ColTradeNo) + QLatin1Char('/') + l.cell(ColOrderNo);
        QCOMPARE(shown, QStringList({tradeNos[0] + QStringLiteral("/100000000000000000001"),
                                     tradeNos[1] + QStringLiteral("/100000000000000000001")}));
        for (const QString &no : tradeNos) {
            TradeFilter f = dayFilter();
            f.search = SearchField::TradeNo;
            f.searchValue = no;
            const QList<TradeLine> found = loadTrades(d.db(), f);
            QCOMPARE(found.size(), 1);
            QCOMPARE(found.first().cell(ColTradeNo), no);
        }
    }

    // Every line the save writes is checked, whatever line the cursor is on,
    // and a fault names its line; nothing is written. Letters in a number
    // used to be saved as 0, and the day's legs took a contract of any
    // exchange.
    void lineChecks_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown client") << "client" << "NOBODY" << "Invalid Client Entered in Line:3";
        QTest::newRow("blank contract") << "contract" << "" << "Blank Contract in Line:3";
        QTest::newRow("contract of another exchange only")
            << "contract" << TradesDay::name(QStringLiteral("FUTCUR"), QStringLiteral("JPYINR")) << "Invalid Contract Entered in Line:3";
        QTest::newRow("quantity not whole lots") << "qty" << "1.5" << "Qty is not a whole number of lots in Line:3";
        QTest::newRow("price with letters") << "price" << "8O.25" << "Trade Price is not a number in Line:3";
        QTest::newRow("blank brokerage") << "brok" << "" << "Brokerage is Missing in Line:3";
        QTest::newRow("brokerage with letters") << "brok" << "x" << "Brok is not a number in Line:3";
        QTest::newRow("trade number longer than 22 digits") << "tradeno" << "12345678901234567890123" << "Trade No is too large in Line:3";
        QTest::newRow("trade number not whole") << "tradeno" << "7000123456.5" << "Trade No is not a whole number in Line:3";
    }
    void lineChecks()
    {
        QFETCH(QString, cell);
        QFETCH(QString, value);
        QFETCH(QString, message);
        TradesDay d;
        TradesDay::Trade t;
        t.exchange = QStringLiteral("BSE");
        d.leg(t);
        const TradeFilter f = dayFilter(TradeTable::DayLegs, QStringLiteral("BSE"));
        SaveRequest r = requestOf(d.db(), f, [&](QList<TradeLine> &lines) {
            lines << newLine(QStringLiteral("C002"), TradesDay::name(QStringLiteral("FUTCUR"), QStringLiteral("USDINR")),
                             QStringLiteral("1"), QStringLiteral("83.2"));
            TradeLine l = newLine(QStringLiteral("C003"), TradesDay::name(QStringLiteral("FUTCUR"), QStringLiteral("USDINR")),
                                  QStringLiteral("2"), QStringLiteral("83.3"));
            const QHash<QString, int> cols{{QStringLiteral("client"), ColClient}, {QStringLiteral("contract"), ColContract},
                                           {QStringLiteral("qty"), ColQty},       {QStringLiteral("price"), ColPrice},
                                           {QStringLiteral("brok"), ColBrok},     {QStringLiteral("tradeno"), ColTradeNo}};
            l.set(cols.value(cell), value);
            lines << l;
        });
        const QStringList before = d.snapshot();
        try {
            planSave(d.db(), r);
            QFAIL("no refusal");
        } catch (const LineRefusal &e) {
            QCOMPARE(e.text(), message);
            QCOMPARE(e.line(), 3);
        }
        QCOMPARE(d.snapshot(), before);
    }

    // A locked day is refused at the save, not only when the date box is
    // left, and so is a new trade of a client whose trades of the day are
    // posted; so is a grid loaded for another date.
    void dayRefusals_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("message");
        QTest::newRow("locked") << "locked" << "Data is Locked for this date! Contact ADMIN to Release Lock ";
        QTest::newRow("new trade of a posted client") << "posted" << "Trades Posted for this Date! Posting to be cancelled for Editing!";
        QTest::newRow("date changed after Show/Add") << "moved" << scopeChangedText();
    }
    void dayRefusals()
    {
        QFETCH(QString, what);
        QFETCH(QString, message);
        TradesDay d;
        TradesDay::Trade t;
        d.trade(t);
        SaveRequest r = requestOf(d.db(), dayFilter(), [](QList<TradeLine> &lines) { lines[0].set(ColQty, QStringLiteral("5")); });
        if (what == QLatin1String("locked"))
            d.db().exec(QStringLiteral("UPDATE {CUPARA} SET DATABLOCKDATE = ? WHERE EXCHANGE = 'NSE'"), {TradesDay::kDate});
        else if (what == QLatin1String("posted"))
            t.tradeNo = 1009, t.posted = QStringLiteral("Y"), d.trade(t),
            r.lines << newLine(QStringLiteral("C001"), TradesDay::name(QStringLiteral("FUTCUR"), QStringLiteral("USDINR")),
                               QStringLiteral("1"), QStringLiteral("83.6"));
        else
            r.scope.date = TradesDay::kDate.addDays(1);
        try {
            planSave(d.db(), r);
            QFAIL("no refusal");
        } catch (const Refusal &e) {
            QCOMPARE(e.text(), message);
        }
    }

    // With "Custodian" ticked the lines are custodial trades: they used to be
    // saved into the trade table, where their keys find other rows or none.
    void custodialLinesStayCustodial()
    {
        TradesDay d;
        TradesDay::Trade t;
        t.table = QStringLiteral("CUCTRNMAST");
        const qint64 custodial = d.trade(t);
        t.table = QStringLiteral("CUTRNMAST");
        d.trade(t); // a trade of the same number in the trade table
        const TradeFilter f = dayFilter(TradeTable::Custodial);
        SaveRequest r = requestOf(d.db(), f, [](QList<TradeLine> &lines) {
            lines[0].set(ColPrice, QStringLiteral("83.5"));
            lines << newLine(QStringLiteral("C003"), TradesDay::name(QStringLiteral("FUTCUR"), QStringLiteral("USDINR")),
                             QStringLiteral("1"), QStringLiteral("83.6"));
        });
        applySave(d.db(), planSave(d.db(), r));
        QCOMPARE(row(d.db(), custodial, QStringLiteral("TRADEPRICE"), QStringLiteral("CUCTRNMAST")), QStringLiteral("83.5"));
        QCOMPARE(d.count(QStringLiteral("SELECT COUNT(*) FROM {CUCTRNMAST}")), 2);
        QCOMPARE(d.count(QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST} WHERE TRADEPRICE = 83.1")), 1);
    }

    // A new line before the transfer becomes a leg of the exchange and day,
    // its units from the exchange's own contract, its contra trade's code the
    // clearing member's.
    void newLegOfTheDay()
    {
        TradesDay d;
        const TradeFilter f = dayFilter(TradeTable::DayLegs);
        SaveRequest r = requestOf(d.db(), f, [](QList<TradeLine> &lines) {
            TradeLine l = newLine(QStringLiteral("C001"), TradesDay::name(QStringLiteral("FUTCUR"), QStringLiteral("JPYINR")),
                                  QStringLiteral("-3"), QStringLiteral("0.5612"));
            lines << l;
        });
        r.brokerCode = QStringLiteral("BRK01");
        applySave(d.db(), planSave(d.db(), r));
        auto q = d.db().query(QStringLiteral("SELECT IMP_EXCHANGE, IMP_DATE, TRN_QTY, UNIT, BUYSELLIND, REVERSECODE, MULTIPLIER, "
                                             "IMP_FLAG, TRN_SLNO FROM {IMPORTLEGS}"));
        QVERIFY(q.next());
        QCOMPARE(q.text(0), QStringLiteral("NSE"));
        QCOMPARE(q.date(1), TradesDay::kDate);
        QCOMPARE(q.decimal(2).toString(), QStringLiteral("-300000"));
        QCOMPARE(q.decimal(3).toString(), QStringLiteral("-3"));
        QCOMPARE(q.text(4), QStringLiteral("2"));
        QCOMPARE(q.text(5), QStringLiteral("BRK01"));
        QCOMPARE(q.decimal(6).toString(), QStringLiteral("0.01"));
        QVERIFY(q.isNull(7));
        QVERIFY(!q.isNull(8));
    }

    // Another operator's change since the grid was loaded refuses the save,
    // naming the trade; nothing of the save is written.
    void rowChangedSinceLoadedIsRefused_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("brokerage changed") << "TRN_BROK = 9";
        QTest::newRow("posted") << "POSTINGFLAG = 'Y'";
        QTest::newRow("moved to another day") << "TRADE_DATE = '2026-12-16'";
    }
    void rowChangedSinceLoadedIsRefused()
    {
        QFETCH(QString, change);
        TradesDay d;
        TradesDay::Trade t;
        const qint64 first = d.trade(t);
        t.tradeNo = 1002;
        d.trade(t);
        SaveRequest r = requestOf(d.db(), dayFilter(), [](QList<TradeLine> &lines) {
            lines[0].set(ColPrice, QStringLiteral("90"));
            lines[1].set(ColPrice, QStringLiteral("91"));
        });
        const SavePlan plan = planSave(d.db(), r);
        auto other = d.testDb().openAnother();
        other->exec(QStringLiteral("UPDATE {CUTRNMAST} SET %1 WHERE TRN_SLNO = ?").arg(change), {first});
        try {
            applySave(d.db(), plan);
            QFAIL("no refusal");
        } catch (const Refusal &e) {
            QVERIFY2(e.text().startsWith(QStringLiteral("Trade No 1001 was changed by another operator")), qPrintable(e.text()));
        }
        QCOMPARE(d.count(QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST} WHERE TRADEPRICE > 84")), 0);
    }

    // Two processes save the same trade at once: one is saved, the other is
    // refused, and the first one's price stays.
    void twoOperatorsSaveOneTrade()
    {
        TradesDay d;
        TradesDay::Trade t;
        const qint64 serial = d.trade(t);
        const StartBarrier barrier(d.testDb().folder());
        QList<QProcess *> children;
        for (const char *price : {"90.5", "91.5"}) {
            auto *p = new QProcess(this);
            p->start(selfPath(), QStringList{QStringLiteral("--child"), QStringLiteral("editTrade")} + d.testDb().childArgs()
                                     + QStringList{QString::fromLatin1(price), barrier.path()});
            children << p;
        }
        QVERIFY(barrier.release(2));
        QStringList outcomes;
        for (QProcess *p : children) {
            QVERIFY(p->waitForFinished(120000));
            QCOMPARE(p->exitCode(), 0);
            outcomes << QString::fromLatin1(p->readAllStandardOutput()).trimmed();
        }
        QCOMPARE(outcomes.count(QStringLiteral("saved")), 1);
        const int saved = int(outcomes.indexOf(QStringLiteral("saved")));
        QVERIFY2(outcomes[1 - saved].startsWith(QStringLiteral("Trade No 1001 was changed by another operator")),
                 qPrintable(outcomes[1 - saved]));
        QCOMPARE(row(d.db(), serial, QStringLiteral("TRADEPRICE")), saved == 0 ? QStringLiteral("90.5") : QStringLiteral("91.5"));
    }

    // Operators who change the code of the same trades at once, each listing
    // them from another place, wait for each other: none is shown a deadlock
    // (they used to wait in a ring), and every trade ends with one code.
    void operatorsRecodingTheSameTradesNeverDeadlock()
    {
        TradesDay d;
        TradesDay::Trade t;
        for (int i = 0; i < 1500; ++i)
            t.tradeNo = 1001 + i, d.trade(t);
        for (const int operators : raceSizes()) {
            const RaceOutcome race = raceOperators(d.testDb(), QStringLiteral("recodeDay"), {QString::number(operators)}, operators);
            QVERIFY2(race.failures.isEmpty(), qPrintable(race.failures.join(QLatin1Char('\n'))));
            QCOMPARE(race.posted(), operators);
            QCOMPARE(d.count(QStringLiteral("SELECT COUNT(DISTINCT CLIENTCODE) FROM {CUTRNMAST}")), 1);
            QCOMPARE(d.count(QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST} WHERE CLIENTCODE IN ('C002', 'C003')")), 1500);
        }
    }

    // "&Update" changes the listed trades of the scope and says how many;
    // after the date box changed it is refused instead of reporting every
    // listed line as changed, and a listed trade posted meanwhile stops it
    // whole.
    void bulkCodeChange()
    {
        TradesDay d;
        TradesDay::Trade t;
        QList<qint64> keys;
        for (qint64 no : {1001, 1002, 1003})
            t.tradeNo = no, keys << d.trade(t);
        CodeChangeRequest r;
        r.scope = r.loadedFrom.emplace(TradeScope{TradeTable::Trades, QStringLiteral("NSE"), TradesDay::kDate});
        r.loginUser = QStringLiteral("ADMIN");
        r.newCode = QStringLiteral("C002");
        r.keys = keys;
        const CodeChangePlan plan = planCodeChange(d.db(), r);
        QCOMPARE(codeChangeQuestion(plan), QStringLiteral("Replace the client code of 3 listed trades with C002?"));
        QCOMPARE(applyCodeChange(d.db(), plan), 3);
        QCOMPARE(codeChangeDone(3), QStringLiteral("3 Codes Updated!"));
        QCOMPARE(d.count(QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST} WHERE CLIENTCODE = 'C002' AND BRCODE = 'BR1' "
                                        "AND RM_CODE = 'RM1' AND CLIENT_STATECD = '29' AND DEALING_STATECD = '24'")),
                 3);
        r.scope.date = TradesDay::kDate.addDays(1);
        try {
            planCodeChange(d.db(), r);
            QFAIL("no refusal");
        } catch (const Refusal &e) {
            QCOMPARE(e.text(), scopeChangedText());
        }
        r.scope = *r.loadedFrom;
        r.newCode = QStringLiteral("C003");
        const CodeChangePlan again = planCodeChange(d.db(), r);
        d.db().exec(QStringLiteral("UPDATE {CUTRNMAST} SET POSTINGFLAG = 'Y' WHERE TRN_SLNO = ?"), {keys[1]});
        try {
            applyCodeChange(d.db(), again);
            QFAIL("no refusal");
        } catch (const Refusal &e) {
            QVERIFY(e.text().startsWith(QStringLiteral("1 of the 3 listed trades are posted")));
        }
        QCOMPARE(d.count(QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST} WHERE CLIENTCODE = 'C002'")), 3);
        // A listed trade moved to another day meanwhile stops it as well.
        d.db().exec(QStringLiteral("UPDATE {CUTRNMAST} SET POSTINGFLAG = NULL, TRADE_DATE = ? WHERE TRN_SLNO = ?"),
                    {TradesDay::kDate.addDays(1), keys[1]});
        try {
            applyCodeChange(d.db(), again);
            QFAIL("no refusal");
        } catch (const Refusal &e) {
            QVERIFY(e.text().startsWith(QStringLiteral("1 of the 3 listed trades are posted")));
        }
        QCOMPARE(d.count(QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST} WHERE CLIENTCODE = 'C002'")), 3);
        r.newCode = QStringLiteral("NOBODY");
        try {
            planCodeChange(d.db(), r);
            QFAIL("no refusal");
        } catch (const Refusal &e) {
            QCOMPARE(e.text(), QStringLiteral("Client Code does not Exist!"));
        }
    }

    // A failure at any statement of a save or a bulk change leaves the tables
    // as they were (a failing statement used to leave a partial bulk change).
    void failureAtEveryStatementLeavesNothing()
    {
        TradesDay d;
        TradesDay::Trade t;
        QList<qint64> keys;
        for (qint64 no : {1001, 1002, 1003, 1004})
            t.tradeNo = no, keys << d.trade(t);
        SaveRequest r = requestOf(d.db(), dayFilter(), [](QList<TradeLine> &lines) {
            lines[0].set(ColPrice, QStringLiteral("90"));
            lines[1].set(ColClient, QStringLiteral("C002"));
            lines.removeAt(2);
            lines << newLine(QStringLiteral("C003"), TradesDay::name(QStringLiteral("FUTCUR"), QStringLiteral("USDINR")),
                             QStringLiteral("1"), QStringLiteral("83.6"));
        });
        r.deletions << keys[2];
        QVERIFY(failEveryStatement(d.db(), [&] { applySave(d.db(), planSave(d.db(), r)); }, [&] { return d.snapshot(); }) > 3);

        CodeChangeRequest c;
        c.scope = c.loadedFrom.emplace(TradeScope{TradeTable::Trades, QStringLiteral("NSE"), TradesDay::kDate});
        c.loginUser = QStringLiteral("ADMIN");
        c.newCode = QStringLiteral("C003");
        // a thousand keys a statement: one more takes a second one
        for (int i = 0; i < 1001; ++i)
            t.tradeNo = 5000 + i, c.keys << d.trade(t);
        QVERIFY(failEveryStatement(d.db(), [&] { applyCodeChange(d.db(), planCodeChange(d.db(), c)); },
                                   [&] { return d.snapshot(); })
                > 2);
        QCOMPARE(d.count(QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST} WHERE CLIENTCODE = 'C003'")), 1002);
    }
};

KOVRA_TEST(TradeSaveTest)
#include "TradeSaveTest.moc"
