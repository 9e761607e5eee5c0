#include "TestDb.h"
#include "TestMain.h"

#include "core/Decimal.h"
#include "core/Refusal.h"
#include "db/Query.h"
#include "fifo/FifoFlagging.h"

#include <QTest>

using namespace kovra;

namespace flaggingtest {

const QDate kFrom(2026, 3, 2);

struct T {
    int serial;
    int day;            // days after the period's first day; below 0 before it
    const char *time;   // "" untimed
    int qty;
    const char *status = "11";
    const char *option = "FX";
};

void addTrades(db::Database &db, const QList<T> &trades, const char *strike = "0")
{
    db.exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME) VALUES ('C001', 'FIRST')"));
    for (const T &t : trades)
        db.exec(QStringLiteral("INSERT INTO {CUTRNMAST} (TRN_SLNO, TRADE_DATE, TRADE_TIME, TRADESTATUS, CLIENTCODE, SECURITYNAME, "
                               "INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, OPTIONTYPE, STRIKEPRICE, TRN_QTY, TRADEPRICE, NETPRICE, EXCHANGE, "
                               "MULTIPLIER, USERID) VALUES (?, ?, ?, ?, 'C001', 'FUTCURUSDINR', 'FUTCUR', 'USDINR', ?, ?, ?, ?, 83, 83, "
                               "'NSE', 1000, 'DEALER')"),
                {t.serial, kFrom.addDays(t.day), QString::fromLatin1(t.time), QString::fromLatin1(t.status), QDate(2026, 3, 27),
                 QString::fromLatin1(t.option), strike ? QVariant(Decimal::fromString(QString::fromLatin1(strike)).toVariant()) : QVariant(),
                 Decimal(t.qty).toVariant()});
}

// The work table's rows in their order: the trade's serial ("new" for a
// delivery copy, "bf" for a brought-forward row), the day, the quantity, the
// flag.
QStringList work(db::Database &db)
{
    QStringList out;
    db::Query q = db.query(QStringLiteral("SELECT TRN_SLNO, TRADE_DATE, TRN_QTY, JDFLAG1, USERID, TRADEPRICE FROM DAV_CLIENTJDP ORDER BY ROW_NO"));
    while (q.next()) {
        const QString serial = q.isNull(0) ? QStringLiteral("bf@") + q.decimal(5).toString()
                               : q.integer(0) < 1000 ? (q.isNull(4) ? QStringLiteral("new") : QStringLiteral("user?"))
                                                     : q.text(0);
        out << QStringLiteral("%1 d%2 %3 %4").arg(serial).arg(kFrom.daysTo(q.date(1))).arg(q.decimal(2).toString(), q.text(3));
    }
    return out;
}

fifo::FlagRequest request(fifo::FifoMode mode)
{
    fifo::FlagRequest r;
    r.client = QStringLiteral("C001");
    r.dateFrom = kFrom;
    r.dateTo = kFrom.addDays(4);
    r.closeDatePrev = kFrom.addDays(-3);
    r.mode = mode;
    return r;
}

} // namespace flaggingtest

using namespace flaggingtest;
using fifo::FifoMode;

class FlaggingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void flags_data()
    {
        QTest::addColumn<QList<T>>("trades");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("expected");
        const int period = int(FifoMode::Period), byDay = int(FifoMode::DayThenPeriod);
        QTest::newRow("the crossing purchase is split") << QList<T>{{1001, 0, "09:15", 10}, {1002, 0, "10:00", -15}, {1003, 0, "11:00", 10}}
                                                        << period
                                                        << QStringList{"1001 d0 10 NN", "1002 d0 -15 NN", "1003 d0 5 NN", "new d0 5 DL"};
        QTest::newRow("equal totals over the period") << QList<T>{{1001, 0, "09:15", 10}, {1002, 1, "10:00", -4}, {1003, 2, "", -6}}
                                                      << period << QStringList{"1001 d0 10 NN", "1002 d1 -4 NN", "1003 d2 -6 NN"};
        QTest::newRow("one side only") << QList<T>{{1001, 0, "09:15", 10}, {1002, 1, "10:00", 5}} << period
                                       << QStringList{"1001 d0 10 DL", "1002 d1 5 DL"};
        QTest::newRow("a total met exactly") << QList<T>{{1001, 0, "09:00", 4}, {1002, 0, "09:30", 6}, {1003, 0, "10:00", 5}, {1004, 0, "11:00", -10}}
                                             << period << QStringList{"1001 d0 4 NN", "1002 d0 6 NN", "1003 d0 5 DL", "1004 d0 -10 NN"};
        QTest::newRow("an untimed trade comes last in its date") << QList<T>{{1001, 0, "", 10}, {1002, 0, "14:00", 10}, {1003, 0, "15:00", -10}}
                                                                 << period << QStringList{"1001 d0 10 DL", "1002 d0 10 NN", "1003 d0 -10 NN"};
        QTest::newRow("by day: each date one side, then the period")
            << QList<T>{{1001, 0, "10:00", 10}, {1002, 1, "10:00", -10}, {1003, 2, "10:00", 5}} << byDay
            << QStringList{"1001 d0 10 NN", "1002 d1 -10 NN", "1003 d2 5 DL"};
        QTest::newRow("by day: a date's own match stands")
            << QList<T>{{1001, 0, "10:00", 10}, {1002, 1, "09:00", -5}, {1003, 1, "10:00", 5}} << byDay
            << QStringList{"1001 d0 10 DL", "1002 d1 -5 NN", "1003 d1 5 NN"};
        QTest::newRow("by day: a date's delivery copy split again over the period")
            << QList<T>{{1001, 0, "09:00", 10}, {1002, 0, "10:00", -4}, {1003, 1, "10:00", -3}} << byDay
            << QStringList{"1001 d0 4 NN", "1002 d0 -4 NN", "1003 d1 -3 NN", "new d0 3 NN", "new d0 3 DL"};
        QTest::newRow("over the period the same trades match first in")
            << QList<T>{{1001, 0, "10:00", 10}, {1002, 1, "09:00", -5}, {1003, 1, "10:00", 5}} << period
            << QStringList{"1001 d0 5 NN", "1002 d1 -5 NN", "1003 d1 5 DL", "new d0 5 DL"};
        QTest::newRow("a carried position sold in full") << QList<T>{{1001, -5, "10:00", 10}, {1002, 1, "10:00", -10}} << period
                                                         << QStringList{"1002 d1 -10 NN", "bf@80 d0 10 NN"};
        QTest::newRow("a row of quantity 0 leaves the work table once the contract is matched")
            << QList<T>{{1001, 0, "09:15", 10}, {1002, 0, "09:30", 0}, {1003, 0, "10:00", -4}} << period
            << QStringList{"1001 d0 4 NN", "1003 d0 -4 NN", "new d0 6 DL"};
        QTest::newRow("by day: a row of quantity 0 leaves the work table")
            << QList<T>{{1001, 0, "09:15", 10}, {1002, 1, "09:30", 0}, {1003, 1, "10:00", -4}} << byDay
            << QStringList{"1001 d0 4 NN", "1003 d1 -4 NN", "new d0 6 DL"};
        QTest::newRow("a contract that nets to nothing keeps its row of quantity 0 as jobbing")
            << QList<T>{{1001, 0, "09:15", 10}, {1002, 0, "09:30", 0}, {1003, 0, "10:00", -10}} << period
            << QStringList{"1001 d0 10 NN", "1002 d0 0 NN", "1003 d0 -10 NN"};
        QTest::newRow("brought forward, carried and untraded rows are not loaded")
            << QList<T>{{1001, 0, "10:00", 10}, {1002, 0, "10:00", -10, "BF"}, {1003, 0, "10:00", -10, "CF"}, {1004, 0, "10:00", -10, ""}}
            << period << QStringList{"1001 d0 10 DL"};
    }

    // The flags of a client's contract, and a second flagging of the same
    // rows changes nothing.
    void flags()
    {
        QFETCH(QList<T>, trades);
        QFETCH(int, mode);
        QFETCH(QStringList, expected);
        test::TestDb t;
        addTrades(t.db(), trades);
        t->exec(QStringLiteral("INSERT INTO {CUDAILYPRICE} (WDATE, EXCHANGE, CONTNAME, STRIKEPRICE, OPTIONTYPE, CLOSPRICE) "
                               "VALUES (?, 'NSE', 'FUTCURUSDINR', 0, 'FX', 80)"),
                {kFrom.addDays(-3)});
        fifo::runFifoFlagging(t.db(), request(FifoMode(mode)));
        QCOMPARE(work(t.db()), expected);
        fifo::reflagFifoWork(t.db(), FifoMode(mode));
        QCOMPARE(work(t.db()), expected);
    }

    // Rows without a strike or option type are a group like any other; a
    // contract carried in without a closing price comes in at 0, and its
    // untimed row is walked after the day's timed trades.
    void emptyStrikeAndNoClose()
    {
        test::TestDb t;
        addTrades(t.db(), {{1001, -2, "10:00", 3, "11", ""}, {1002, 0, "10:00", 10, "11", ""}, {1003, 0, "11:00", -4, "11", ""}}, nullptr);
        const fifo::FlagResult r = fifo::runFifoFlagging(t.db(), request(FifoMode::Period));
        QCOMPARE(work(t.db()), (QStringList{"1002 d0 4 NN", "1003 d0 -4 NN", "bf@0 d0 3 DL", "new d0 6 DL"}));
        QCOMPARE(r.tradeRows, 2);
        QCOMPARE(r.bfRows, 1);
        QCOMPARE(r.splits, 1);
        QCOMPARE(r.unflagged, 0);
    }

    // A period without dates, and a contract priced twice on the day it is
    // carried from: refused, the work table left as it was.
    void refusals()
    {
        test::TestDb t;
        addTrades(t.db(), {{1001, -2, "10:00", 3}, {1002, 0, "10:00", 10}});
        fifo::runFifoFlagging(t.db(), request(FifoMode::Period));
        const QStringList before = work(t.db());
        fifo::FlagRequest noDates = request(FifoMode::Period);
        noDates.dateTo = QDate();
        try {
            fifo::runFifoFlagging(t.db(), noDates);
            QFAIL("a period without its last day was taken");
        } catch (const Refusal &e) {
            QCOMPARE(e.text(), fifo::DateRangeText);
        }
        for (int i = 0; i < 2; ++i)
            t->exec(QStringLiteral("INSERT INTO {CUDAILYPRICE} (WDATE, EXCHANGE, CONTNAME, STRIKEPRICE, OPTIONTYPE, CLOSPRICE) "
                                   "VALUES (?, 'NSE', 'FUTCURUSDINR', 0, 'FX', ?)"),
                    {kFrom.addDays(-3), 80 + i});
        try {
            fifo::runFifoFlagging(t.db(), request(FifoMode::Period));
            QFAIL("a contract priced twice was carried in");
        } catch (const Refusal &e) {
            QVERIFY2(e.text().contains(QStringLiteral("FUTCURUSDINR")), qPrintable(e.text()));
        }
        QCOMPARE(work(t.db()), before);
    }
};

KOVRA_TEST(FlaggingTest)
#include "FlaggingTest.moc"
