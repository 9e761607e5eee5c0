#include "FifoFixture.h"
#include "TestMain.h"

#include "fifo/FifoMatch.h"

#include <algorithm>

using namespace kovra;
using namespace kovra::fifo;
using namespace kovra::test;

namespace {

const QDate kDay1(2025, 6, 16);

// "1 09:15 10; 1 - -3": the day (1 or 2), the time ("-" for none) and the
// quantity of each lot, in serial order.
QList<Lot> lotsOf(const QString &spec)
{
    QList<Lot> lots;
    qint64 serial = 100;
    for (const QString &part : spec.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList f = part.trimmed().split(QLatin1Char(' '));
        Lot l;
        l.date = kDay1.addDays(f.at(0).toInt() - 1);
        l.time = f.at(1) == QLatin1String("-") ? QString() : f.at(1);
        l.serial = ++serial;
        l.qty = Decimal::fromString(f.at(2));
        lots << l;
    }
    return lots;
}

QString lotText(const QDate &date, const QString &time, const Decimal &qty, const QString &flag, bool copy)
{
    return QStringLiteral("%1 %2 %3 %4%5")
        .arg(date.toString(QStringLiteral("dd-MM")), time.isEmpty() ? QStringLiteral("-") : time, qty.toString(),
             flag.isEmpty() ? QStringLiteral("--") : flag, copy ? QStringLiteral(" copy") : QString());
}

void cases()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("lots");
    QTest::addColumn<QStringList>("expected");
    const int p = int(FifoMode::Period), d = int(FifoMode::DayThenPeriod);
    // 14 bought, 8 sold: the sells jobbing, the first buy split at 8.
    QTest::newRow("buys 10 and 4 against sells 3 and 5")
        << p << "1 09:15 10; 1 11:00 4; 1 10:00 -3; 1 12:00 -5"
        << QStringList{"16-06 09:15 8 NN", "16-06 10:00 -3 NN", "16-06 11:00 4 DL", "16-06 12:00 -5 NN", "16-06 - 2 DL copy"};
    // a split on the sell side keeps its sign
    QTest::newRow("sells 2 and 6 against buys 5")
        << p << "1 09:00 -2; 1 10:00 -6; 1 09:30 5"
        << QStringList{"16-06 09:00 -2 NN", "16-06 09:30 5 NN", "16-06 10:00 -3 NN", "16-06 - -3 DL copy"};
    // the per-day pass splits the buy, the period pass splits its copy again
    QTest::newRow("FIFO-2: a buy of 5, a sell of 2, next day a sell of 1")
        << d << "1 09:00 5; 1 10:00 -2; 2 09:00 -1"
        << QStringList{"16-06 09:00 2 NN", "16-06 10:00 -2 NN", "16-06 - 1 NN copy", "16-06 - 2 DL copy", "17-06 09:00 -1 NN"};
    QTest::newRow("FIFO-1: the same trades over the period")
        << p << "1 09:00 5; 1 10:00 -2; 2 09:00 -1"
        << QStringList{"16-06 09:00 3 NN", "16-06 10:00 -2 NN", "16-06 - 2 DL copy", "17-06 09:00 -1 NN"};
    QTest::newRow("equal totals: all jobbing, whatever the order")
        << p << "2 09:00 5; 1 10:00 -2; 1 11:00 -3"
        << QStringList{"16-06 10:00 -2 NN", "16-06 11:00 -3 NN", "17-06 09:00 5 NN"};
    QTest::newRow("one side: all delivery, a quantity of 0 too")
        << d << "1 09:00 3; 2 09:00 4; 2 10:00 0"
        << QStringList{"16-06 09:00 3 DL", "17-06 09:00 4 DL", "17-06 10:00 0 DL"};
    // the total met exactly at a row: nothing split, the rest delivery
    QTest::newRow("target met on a row")
        << p << "1 09:00 3; 1 10:00 5; 1 11:00 2; 1 12:00 -8"
        << QStringList{"16-06 09:00 3 NN", "16-06 10:00 5 NN", "16-06 11:00 2 DL", "16-06 12:00 -8 NN"};
    // unequal totals leave a quantity of 0 unflagged
    QTest::newRow("a quantity of 0 between unequal sides")
        << p << "1 09:00 4; 1 10:00 0; 1 11:00 -1"
        << QStringList{"16-06 09:00 1 NN", "16-06 10:00 0 --", "16-06 11:00 -1 NN", "16-06 - 3 DL copy"};
    // equal date and time go by serial; a row without a time after those with one
    QTest::newRow("equal times by serial, an empty time last")
        << p << "1 - 4; 1 10:00 2; 1 10:00 3; 1 11:00 -4"
        << QStringList{"16-06 10:00 2 NN", "16-06 10:00 2 NN", "16-06 11:00 -4 NN", "16-06 - 4 DL", "16-06 - 1 DL copy"};
    // FIFO-2 without anything left open at the period: the day pass stands
    QTest::newRow("FIFO-2: each day squared")
        << d << "1 09:00 5; 1 10:00 -5; 2 09:00 -2; 2 10:00 1; 2 11:00 2"
        << QStringList{"16-06 09:00 5 NN", "16-06 10:00 -5 NN", "17-06 09:00 -2 NN", "17-06 10:00 1 NN", "17-06 11:00 1 NN", "17-06 - 1 DL copy"};
}

} // namespace

class MatchTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The matching engine alone, on lots.
    void engineMatchesFirstInFirstOut_data() { cases(); }
    void engineMatchesFirstInFirstOut()
    {
        QFETCH(int, mode);
        QFETCH(QString, lots);
        QFETCH(QStringList, expected);
        QList<Lot> l = lotsOf(lots);
        classifyPosition(l, FifoMode(mode));
        std::stable_sort(l.begin(), l.end(), firstIn);
        QStringList got;
        Decimal bought, sold;
        for (const Lot &x : l)
            got << lotText(x.date, x.time, x.qty, x.flag, x.isCopy());
        QCOMPARE(got, expected);
        // every side keeps its quantity
        Decimal before, after;
        for (const Lot &x : lotsOf(lots))
            before += x.qty;
        for (const Lot &x : l)
            after += x.qty;
        QCOMPARE(after, before);
    }

    // The same cases through Proceed: trades of one client and contract in
    // the work table as the matching leaves them.
    void proceedMatchesFirstInFirstOut_data() { cases(); }
    void proceedMatchesFirstInFirstOut()
    {
        QFETCH(int, mode);
        QFETCH(QString, lots);
        QFETCH(QStringList, expected);
        FifoCompany c;
        for (const Lot &l : lotsOf(lots)) {
            FifoCompany::Trade t;
            t.date = l.date;
            t.time = l.time;
            t.qty = l.qty.toString();
            c.trade(t);
        }
        const ProceedResult r = c.proceed(FifoCompany::request(c.d1, c.d2, FifoMode(mode)));
        QStringList got;
        for (const QString &row : c.workRows())
            got << row.section(QLatin1Char(' '), 2);
        QCOMPARE(got, expected);
        QCOMPARE(r.rows(), qint64(expected.size()));
        QCOMPARE(r.positions, 1);
    }

    // A second run on the same trades leaves the same table, and nothing of
    // the run before it.
    void secondRunIsIdentical()
    {
        FifoCompany c;
        for (const auto &[client, time, qty] : {std::tuple{"A001", "09:15", "10"}, {"A001", "10:00", "-3"}, {"B002", "09:00", "-2"},
                                                {"B002", "09:30", "5"}, {"A001", "11:00", "4"}}) {
            FifoCompany::Trade t;
            t.client = QString::fromLatin1(client);
            t.time = QString::fromLatin1(time);
            t.qty = QString::fromLatin1(qty);
            c.trade(t);
        }
        const ProceedRequest r = FifoCompany::request(c.d1, c.d1);
        const ProceedResult first = c.proceed(r);
        const QStringList before = c.workRows();
        const ProceedResult second = c.proceed(r);
        QCOMPARE(c.workRows(), before);
        QVERIFY(second.runNo > first.runNo);
        QCOMPARE(c.count(QStringLiteral("{CUTRN_JDFLAG1} WHERE RUN_NO <> ?"), {second.runNo}), 0);
        QCOMPARE(c.t->scalar(QStringLiteral("SELECT RUN_NO FROM {CUFIFORUN}")).toLongLong(), second.runNo);
        // a delivery copy draws a new serial every run
        QCOMPARE(c.count(QStringLiteral("{CUTRN_JDFLAG1} J WHERE NOT EXISTS (SELECT 1 FROM {CUTRNMAST} T WHERE T.TRN_SLNO = J.TRN_SLNO)")), 2);
    }
};

KOVRA_TEST(MatchTest)
#include "MatchTest.moc"
