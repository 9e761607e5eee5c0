/*
 * Covers the expiries traded within a window of days, the open positions at a date, and the
 * summaries of a day's order tables. The cotrade helpers insert trades, and small wrappers turn
 * returned rows into strings in the order they came, so the expected lists check sorting as well
 * as content. The order tests create the day's table themselves, because its name carries the date
 * and a day without its table is refused. Refusals are turned into text by a helper and compared
 * with the expected message.
 */
#include "PositionsFixture.h"
#include "TestMain.h"

#include "core/Refusal.h"
#include "positions/ExpiryList.h"
#include "positions/OpenPosition.h"
#include "positions/OrderTrade.h"

using namespace kovra;
using namespace kovra::positions;
using namespace kovra::test;

namespace {

// Inserts a trade of quantity 1 with status 11 on NSE, for tests where quantities do not matter.
// The contract name is symbol plus expiry, such as GOLD240531, so two expiries of a symbol are two
// contracts. A call with five arguments picks this overload because qty has no default in the
// other; giving it one would make such calls ambiguous.
void cotrade(PositionDay &day, const char *client, const char *symbol, const QDate &expiry, const QDate &on)
{
    // Static, so the numbering runs on across calls and tests. This overload starts at 501 and the
    // other at 901, which keeps their numbers apart for up to 400 rows added here.
    static int slno = 500;
    day.t->exec(QStringLiteral("INSERT INTO {COTRNMAST} (TRN_SLNO, TRADE_DATE, TRADESTATUS, CLIENTCODE, EXCHANGE, SYMBOL, "
                               "EXPIRYDATE, SECURITYNAME, MULTIPLIER, TRN_QTY, NETPRICE) VALUES (?, ?, '11', ?, 'NSE', ?, ?, ?, 1, 1, 1)"),
                {++slno, on, QString::fromLatin1(client), QString::fromLatin1(symbol), expiry,
                 QString(QString::fromLatin1(symbol) + expiry.toString(QStringLiteral("yyMMdd")))});
}

// Takes a signed quantity, minus for a sale, and allows another exchange or trade status. The
// contract name is the bare symbol whatever the expiry, unlike in the shorter form.
void cotrade(PositionDay &day, const char *client, const char *symbol, const QDate &expiry, const QDate &on, const char *qty,
             const char *exchange = "NSE", const char *status = "11")
{
    static int slno = 900;
    day.t->exec(QStringLiteral("INSERT INTO {COTRNMAST} (TRN_SLNO, TRADE_DATE, TRADESTATUS, CLIENTCODE, EXCHANGE, SYMBOL, "
                               "EXPIRYDATE, SECURITYNAME, MULTIPLIER, TRN_QTY, NETPRICE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1, ?, 1)"),
                {++slno, on, QString::fromLatin1(status), QString::fromLatin1(client), QString::fromLatin1(exchange),
                 QString::fromLatin1(symbol), expiry, QString::fromLatin1(symbol), PositionDay::num(qty)});
}

// "client exchange symbol expiry qty" per row.
QStringList openRows(PositionDay &day, const OpenPositionArgs &a)
{
    QStringList out;
    for (const OpenPositionRow &r : openPosition(day.db(), a))
        out << QStringList{r.client, r.exchange, r.symbol, r.expiry.toString(QStringLiteral("dd-MM-yyyy")), r.qty.toString()}
                   .join(QLatin1Char(' '));
    return out;
}

// Shows just symbol and expiry, so a contract that was wrongly listed once per client or per trade
// would appear as a repeated string.
QStringList expiries(PositionDay &day, const QDate &from, int days)
{
    QStringList out;
    for (const ExpiryRow &r : expiryList(day.db(), ExpiryListArgs{QStringLiteral("NSE"), from, days}))
        out << r.symbol + QLatin1Char(' ') + r.expiry.toString(QStringLiteral("dd-MM-yyyy"));
    return out;
}

// Returns the refusal's text, or a fixed phrase when nothing was thrown, so a failed comparison
// shows what came instead. Exceptions of other types pass through to the caller.
QString refusal(const std::function<void()> &run)
{
    try {
        run();
    } catch (const Refusal &r) {
        return r.text();
    }
    return QStringLiteral("not refused");
}

} // namespace

class DayListsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The end is the start plus calendar days, then moved forward past weekends and holidays.
    // Friday 26-04-2024 plus 1 is a Saturday; the move passes Sunday and the holiday on Monday
    // 29-04 and stops at Tuesday 30-04.
    void expiryWindowEndsOnAWorkingDay_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<int>("days");
        QTest::addColumn<QDate>("end");
        QTest::newRow("Monday + 5 lands on Saturday: the next Monday") << QDate(2024, 4, 15) << 5 << QDate(2024, 4, 22);
        QTest::newRow("Friday + 1: Monday") << QDate(2024, 4, 12) << 1 << QDate(2024, 4, 15);
        QTest::newRow("a holiday Monday moves on to Tuesday") << QDate(2024, 4, 26) << 1 << QDate(2024, 4, 30);
        QTest::newRow("a working day stays") << QDate(2024, 4, 15) << 2 << QDate(2024, 4, 17);
    }
    void expiryWindowEndsOnAWorkingDay()
    {
        QFETCH(QDate, from);
        QFETCH(int, days);
        QFETCH(QDate, end);
        PositionDay day;
        // The holiday is stored for the same exchange as the one asked for. It is there in all
        // four cases but changes just the one that reaches 29-04-2024.
        day.t->exec(QStringLiteral("INSERT INTO {HOLIDAY} (HDATE, EXCHANGE) VALUES (?, 'NSE')"), {QDate(2024, 4, 29)});
        QCOMPARE(expiryWindowEnd(day.db(), ExpiryListArgs{QStringLiteral("NSE"), from, days}), end);
    }

    void expiryListKeepsTheWindowAndLeavesOutTheClearingMember()
    {
        PositionDay day;   // NSE's clearing member is CM01
        // The window tests the trade date and not the expiry: from 15-04-2024 it runs to Monday
        // 22-04-2024, and the contract expiring on 31-05-2024 is still listed.
        const QDate apr(2024, 4, 26), may(2024, 5, 31);
        cotrade(day, "C001", "GOLD", may, QDate(2024, 4, 15));    // the first day counts
        cotrade(day, "C002", "GOLD", may, QDate(2024, 4, 20));    // a Saturday inside the window
        cotrade(day, "C001", "GOLD", apr, QDate(2024, 4, 22));    // the last day counts
        cotrade(day, "C001", "ZINC", apr, QDate(2024, 4, 23));    // after the window
        cotrade(day, "C001", "LEAD", apr, QDate(2024, 4, 12));    // before it
        cotrade(day, "CM01", "COPPER", apr, QDate(2024, 4, 16));  // the clearing member's own
        // Two clients trade the May GOLD contract on different days and it is listed once. The
        // April expiry comes first although it was traded last.
        QCOMPARE(expiries(day, QDate(2024, 4, 15), 5),
                 (QStringList{QStringLiteral("GOLD 26-04-2024"), QStringLiteral("GOLD 31-05-2024")}));
        // With no clearing member set there is nobody to leave out, so COPPER appears. In SQL a
        // comparison with NULL is never true, and a plain unequal test would empty the whole list
        // here.
        day.t->exec(QStringLiteral("UPDATE {CUPARA} SET COMCMID = NULL WHERE EXCHANGE = 'NSE'"));
        QCOMPARE(expiries(day, QDate(2024, 4, 15), 5),
                 (QStringList{QStringLiteral("COPPER 26-04-2024"), QStringLiteral("GOLD 26-04-2024"),
                              QStringLiteral("GOLD 31-05-2024")}));
        QCOMPARE(refusal([&] { expiries(day, QDate(), 5); }), QStringLiteral("Invalid Date"));
        QCOMPARE(refusal([&] { expiryList(day.db(), ExpiryListArgs{QStringLiteral("BSE"), QDate(2024, 4, 15), 5}); }),
                 QStringLiteral("The exchange \"BSE\" has no parameters."));
    }

    void openPositionPerExchangeClientAndContract()
    {
        PositionDay day;   // clearing members CM01 (NSE) and CM02 (MCX)
        // Quantities are summed per exchange, client and contract up to and including this date:
        // C001 on NSE has 10 - 4 = 6 and C002 has -10 + 4 = -6. A sum of 0 drops the row, as for
        // C003.
        const QDate on(2024, 4, 15), apr(2024, 4, 26), before(2024, 4, 12);
        cotrade(day, "C001", "GOLD", apr, before, "10");
        cotrade(day, "C001", "GOLD", apr, QDate(2024, 4, 14), "-4");
        cotrade(day, "C001", "GOLD", apr, before, "3", "MCX");         // another exchange: its own row
        cotrade(day, "C001", "GOLD", apr, QDate(2024, 4, 16), "100");  // after the date
        cotrade(day, "C001", "GOLD", apr, before, "50", "NSE", "BF");  // generated rows never count
        cotrade(day, "C002", "GOLD", apr, before, "-10");
        cotrade(day, "C002", "GOLD", apr, on, "4");
        cotrade(day, "C003", "ZINC", apr, before, "10");
        cotrade(day, "C003", "ZINC", apr, on, "-10");                  // flat
        // The expiry boundary is the date itself: a contract expiring on it is still open, one
        // that expired the day before is not.
        cotrade(day, "C001", "LEAD", QDate(2024, 4, 14), before, "5"); // expired before the date
        cotrade(day, "C001", "SILVER", on, before, "2");               // expiring on the date
        cotrade(day, "CM01", "GOLD", apr, before, "7");                // a clearing member
        cotrade(day, "X9", "GOLD", apr, before, "1");                  // no client master row

        OpenPositionArgs a;
        a.onDate = on;
        QCOMPARE(openRows(day, a), (QStringList{QStringLiteral("C001 MCX GOLD 26-04-2024 3"),
                                                QStringLiteral("C001 NSE GOLD 26-04-2024 6"),
                                                QStringLiteral("C001 NSE SILVER 15-04-2024 2"),
                                                QStringLiteral("C002 NSE GOLD 26-04-2024 -6")}));
        // The same four rows come back in another order: symbol first, then client, so the SILVER
        // of C001 moves behind the GOLD of C002.
        a.symbolWise = true;
        QCOMPARE(openRows(day, a), (QStringList{QStringLiteral("C001 MCX GOLD 26-04-2024 3"),
                                                QStringLiteral("C001 NSE GOLD 26-04-2024 6"),
                                                QStringLiteral("C002 NSE GOLD 26-04-2024 -6"),
                                                QStringLiteral("C001 NSE SILVER 15-04-2024 2")}));
        a.symbolWise = false;
        a.exchange = QStringLiteral("MCX");
        // Including clearing members adds nothing on MCX, since the CM01 trade is on NSE, where it
        // then shows with its 7.
        a.includeClearingMembers = true;
        QCOMPARE(openRows(day, a), QStringList{QStringLiteral("C001 MCX GOLD 26-04-2024 3")});
        a.exchange = QStringLiteral("NSE");
        QVERIFY(openRows(day, a).contains(QStringLiteral("CM01 NSE GOLD 26-04-2024 7")));
        a.client = QStringLiteral("C002");
        QCOMPARE(openRows(day, a).size(), 1);
        // The argument object is reused, so filters stay on from step to step. Without clearing
        // the client here, C002 and SILVER together would match nothing.
        a.client.clear();
        a.symbol = QStringLiteral("SILVER");
        QCOMPARE(openRows(day, a).size(), 1);
        // A client code that does not exist is refused, not answered with an empty list.
        a.client = QStringLiteral("X999");
        QCOMPARE(refusal([&] { openPosition(day.db(), a); }), QStringLiteral("Invalid Client Code!"));
    }

    void orderSummaryByPercentage()
    {
        PositionDay day;
        const QDate d(2024, 4, 15);
        // The name ends in the date as ddMMyyyy, and the CREATE TABLE below has to spell the same
        // name for the day to be found.
        QCOMPARE(orderDayTable(d, OrderTradeView::Default), QStringLiteral("CUORD_15042024"));
        // This has to run before the table is created, since a missing table is what marks the day
        // as not imported.
        QCOMPARE(refusal([&] { orderTradeView(day.db(), d, OrderTradeView::Default, Decimal()); }),
                 QStringLiteral("Order File Not Imported"));
        day.t->exec(QStringLiteral("CREATE TABLE {CUORD_15042024} (USERID VARCHAR(20), ORDNO NUMERIC(12), TRDNO NUMERIC(12), "
                                   "TRADEPER NUMERIC(18,4), CTCL VARCHAR(20))"));
        // The pairs deduce their types by value, so the string literals decay to pointers and all
        // three have one type in spite of their different lengths, as a braced list needs.
        for (const auto &[user, per] : {std::pair{"U1", "33.333"}, std::pair{"U2", "12.5"}, std::pair{"U3", "12.4999"}})
            day.t->exec(QStringLiteral("INSERT INTO {CUORD_15042024} (USERID, ORDNO, TRDNO, TRADEPER, CTCL) VALUES (?, 30, 10, ?, 'T1')"),
                        {QString::fromLatin1(user), PositionDay::num(per)});
        // A threshold of -1 lets all three rows through. The percentage shown is the stored
        // TRADEPER at two decimals and is not worked out again: U2 has the same ORDNO and TRDNO as
        // U1 but shows 12.50.
        const OrderTradeGrid all = orderTradeView(day.db(), d, OrderTradeView::Default, Decimal(-1));
        QCOMPARE(all.rows.size(), 3);
        QCOMPARE(all.rows[0], (QStringList{QStringLiteral("U1"), QStringLiteral("30"), QStringLiteral("10"),
                                           QStringLiteral("33.33"), QStringLiteral("T1")}));
        // The limit is inclusive and is applied to the stored value before rounding: 12.5 stays,
        // while 12.4999 goes although it would also print as 12.50.
        const OrderTradeGrid atLeast = orderTradeView(day.db(), d, OrderTradeView::Query1, Decimal::fromString(u"12.5"));
        QCOMPARE(atLeast.headings.first(), QStringLiteral("CTCL"));
        QCOMPARE(atLeast.rows.size(), 2);
        QCOMPARE(atLeast.rows[1], (QStringList{QStringLiteral("T1"), QStringLiteral("U2"), QStringLiteral("30"),
                                               QStringLiteral("10"), QStringLiteral("12.50")}));
        // the trail of the day is another table, not imported
        QCOMPARE(refusal([&] { orderTradeView(day.db(), d, OrderTradeView::Query2, Decimal()); }),
                 QStringLiteral("Order File Not Imported"));
    }

    // Each modification is compared with the one before it in the same order. In order 1001 the
    // first has nothing before it and counts as DUP_N, the repeated 80.5 as DUP_Y, and the change
    // to 80.6 as DUP_N.
    void modificationsCompareWithinEachOrder()
    {
        PositionDay day;
        const QDate d(2024, 4, 16);
        day.t->exec(QStringLiteral("CREATE TABLE {CUORDTR_16042024} (USRID VARCHAR(20), ON_STOP_IND VARCHAR(1), ORDNO VARCHAR(20), "
                                   "SYMB VARCHAR(20), EXPDATE DATE, STK NUMERIC(18,4), OPTTYPE VARCHAR(2), LIMIT_RT NUMERIC(18,4), "
                                   "ORD_MOD_TIME VARCHAR(20), CTCL VARCHAR(20), ACTIVE_TYPE VARCHAR(10))"));
        // A null limit is stored as SQL NULL, and the columns not named stay NULL too. The times
        // are zero-padded, so they sort correctly as text.
        auto row = [&](const char *user, const char *order, const char *limit, const char *time, const char *type = "OMOD") {
            day.t->exec(QStringLiteral("INSERT INTO {CUORDTR_16042024} (USRID, ORDNO, LIMIT_RT, ORD_MOD_TIME, CTCL, ACTIVE_TYPE) "
                                       "VALUES (?, ?, ?, ?, 'T1', ?)"),
                        {QString::fromLatin1(user), QString::fromLatin1(order),
                         limit ? PositionDay::num(limit) : QVariant(), QString::fromLatin1(time), QString::fromLatin1(type)});
        };
        // U1: one order modified at the same price, then at another: DUP_Y 1, DUP_N 2
        row("U1", "1001", "80.5", "09:01");
        row("U1", "1001", "80.5", "09:02");
        row("U1", "1001", "80.6", "09:03");
        // U2: a new order at the price the order before it ended on: not a repeat (it was before)
        row("U2", "1002", "80.6", "09:04");
        row("U2", "1002", nullptr, "09:05");      // no limit price: DUP_N
        row("U2", "1002", "80.6", "09:06", "NEW"); // not a modification
        // The 50 passed as percentage drops neither user; this table has no percentage column. For
        // U2 the first row and the one without a price make the 2, and the NEW row is in neither
        // count.
        const OrderTradeGrid g = orderTradeView(day.db(), d, OrderTradeView::Query2, Decimal(50));
        QCOMPARE(g.headings.size(), 4);
        QCOMPARE(g.rows, (QList<QStringList>{{QStringLiteral("U1"), QStringLiteral("T1"), QStringLiteral("1"), QStringLiteral("2")},
                                             {QStringLiteral("U2"), QStringLiteral("T1"), QStringLiteral("0"), QStringLiteral("2")}}));
    }
};

KOVRA_TEST(DayListsTest)
#include "DayListsTest.moc"
