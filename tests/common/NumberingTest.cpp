/*
 * Tests the counters for bills, vouchers and GST invoices: when each one restarts, and that no
 * number is given out twice. A draw belongs to the caller's transaction, so a number is used up
 * only once that transaction commits. The last test starts this same program twice as a child
 * process, each child running drawNumbers against the parent's database. The parent then collects
 * the printed numbers and looks for repeats.
 */
#include "CommonFixture.h"
#include "TestMain.h"

#include "core/Refusal.h"

#include "common/Numbering.h"

#include <QProcess>
#include <QTest>
#include <QTextStream>

using namespace kovra;
using namespace kovra::test;

namespace {

// Draws numbers of every kind, each in a transaction of its own as a posting
// would, and prints them as "kind number".
int drawNumbers(const QStringList &args)
{
    auto db = TestDb::openFromArgs(args);
    // The count and the barrier's path are read by position, so they must follow the database
    // arguments in the order in which the parent test appends them.
    const int n = args.value(2).toInt();
    // Waiting here, with the database already open, lets the children begin drawing together. Exit
    // code 3 makes a failed wait visible to the parent, which expects 0.
    if (!StartBarrier::wait(args.value(3)))
        return 3;
    QTextStream out(stdout);
    const QDate day(2024, 4, 15);
    for (int i = 0; i < n; ++i) {
        // One transaction for each round, not one around the loop, gives the two processes the
        // chance to interleave their draws.
        db::Transaction tx(*db);
        const qint64 bill = NextBillNo(*db, QStringLiteral("JV"), day);
        const QString voucher = NextVoucherNo(*db, QStringLiteral("JVMAIN"), day);
        const qint64 gst = NextGstBillNo(*db, QStringLiteral("PND"), QStringLiteral("27"), day);
        tx.commit();
        // Printed after the commit, so the parent sees only numbers that were really used up.
        out << "bill " << bill << "\nvoucher " << voucher << "\ngst " << gst << '\n';
    }
    return 0;
}

} // namespace

// The parent starts the child by this name after --child, so the two have to match.
KOVRA_CHILD(drawNumbers, drawNumbers)

class NumberingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void dayCountersRestartPerTypeAndDate()
    {
        TestDb t;
        prepareCommon(t);
        auto &db = t.db();
        const QDate d1(2024, 4, 1), d2(2024, 4, 2);
        // Type and date together pick the counter: BPV goes 1, 2 on the first day while JV starts
        // at 1, and BPV starts at 1 again on the second day.
        QCOMPARE(NextBillNo(db, QStringLiteral("BPV"), d1), qint64(1));
        QCOMPARE(NextBillNo(db, QStringLiteral("BPV"), d1), qint64(2));
        QCOMPARE(NextBillNo(db, QStringLiteral("JV"), d1), qint64(1));
        QCOMPARE(NextBillNo(db, QStringLiteral("BPV"), d2), qint64(1));
        // a counter row without a number gives 1 and is set to 1
        t->exec(QStringLiteral("INSERT INTO {BILLNOFILE} (BILLDATE, BILLTYPE, LASTNO) VALUES (?, 'CRV', NULL)"), {d2});
        QCOMPARE(NextBillNo(db, QStringLiteral("CRV"), d2), qint64(1));
        QCOMPARE(t->scalar(QStringLiteral("SELECT LASTNO FROM {BILLNOFILE} WHERE BILLTYPE = 'CRV'")).toInt(), 1);
        // One row for each type and day: BPV on two days, JV and CRV on one. The second BPV draw
        // of the first day reused its row.
        QCOMPARE(t->scalar(QStringLiteral("SELECT COUNT(*) FROM {BILLNOFILE}")).toInt(), 4);
        // a type the counter cannot hold is refused on every engine
        QVERIFY_THROWS_EXCEPTION(Refusal, NextBillNo(db, QStringLiteral("JVSERIES123"), d1));
    }

    void drawRollsBackWithTheCallersWork()
    {
        TestDb t;
        prepareCommon(t);
        const QDate d(2024, 4, 1);
        {
            // Left without a commit, so the end of the block rolls the draw back and the number 1
            // is given out again below.
            db::Transaction tx(t.db());
            QCOMPARE(NextBillNo(t.db(), QStringLiteral("JV"), d), qint64(1));
        }
        QCOMPARE(NextBillNo(t.db(), QStringLiteral("JV"), d), qint64(1));
    }

    void seriesCounters()
    {
        TestDb t;
        prepareCommon(t);
        auto &db = t.db();
        // A series is addressed by its voucher type followed by its name, as in JVMAIN. MONTHLY is
        // null, N and n here, to cover the missing, the exact and the lower-case value.
        t->exec(QStringLiteral("INSERT INTO {VOU_SERIES} (SERIES, VOUTYPE, MONTHLY) VALUES ('MAIN', 'JV', NULL), "
                               "('RUN', 'BPV', 'N'), ('LOW', 'BRV', 'n')"));
        QCOMPARE(IsMonthlySeries(db, QStringLiteral("JVMAIN")), QStringLiteral("Y"));
        QCOMPARE(IsMonthlySeries(db, QStringLiteral("BPVRUN")), QStringLiteral("N"));
        QCOMPARE(IsMonthlySeries(db, QStringLiteral("JVNOSUCH")), QStringLiteral("Y"));

        // monthly: April shares one counter, May starts again
        QCOMPARE(NextVoucherNo(db, QStringLiteral("JVMAIN"), QDate(2024, 4, 5)), QStringLiteral("0000001"));
        QCOMPARE(NextVoucherNo(db, QStringLiteral("JVMAIN"), QDate(2024, 4, 28)), QStringLiteral("0000002"));
        QCOMPARE(NextVoucherNo(db, QStringLiteral("JVMAIN"), QDate(2024, 5, 2)), QStringLiteral("0000001"));
        // without restart: one counter through months and years
        QCOMPARE(NextVoucherNo(db, QStringLiteral("BPVRUN"), QDate(2024, 4, 5)), QStringLiteral("0000001"));
        QCOMPARE(NextVoucherNo(db, QStringLiteral("BPVRUN"), QDate(2025, 6, 1)), QStringLiteral("0000002"));
        // only upper-case "N" runs on; an unknown series is monthly
        QCOMPARE(NextVoucherNo(db, QStringLiteral("BRVLOW"), QDate(2024, 4, 5)), QStringLiteral("0000001"));
        QCOMPARE(NextVoucherNo(db, QStringLiteral("BRVLOW"), QDate(2024, 5, 5)), QStringLiteral("0000001"));
        // more than seven digits keep all of them
        t->exec(QStringLiteral("UPDATE {BILLNOFILE} SET LASTNO = 9999999 WHERE BILLTYPE = 'BPVRUN'"));
        // 9999999 + 1 has eight digits: seven is the least width, filled with zeros, and not a
        // limit.
        QCOMPARE(NextVoucherNo(db, QStringLiteral("BPVRUN"), QDate(2025, 6, 1)), QStringLiteral("10000000"));
    }

    void gstSerialsPerMonthStateAndPrefix()
    {
        TestDb t;
        prepareCommon(t);
        auto &db = t.db();
        const QDate apr(2024, 4, 10);
        // Drawn before the ledger has any invoice, this leaves the counter at 1, behind the 7
        // inserted next.
        QCOMPARE(NextGstBillNo(db, QStringLiteral("PND"), QStringLiteral("27"), apr), qint64(1));
        // invoices already in the ledger: the next serial is above the highest of the same month, state and prefix
        t->exec(QStringLiteral("INSERT INTO {PARTYTRN} (PARTY_CD, WDATE, DEALING_STATECD, GSTBILLNO, GSTNO) VALUES "
                               "('C1', ?, '27', 'PND/27/7', 7), ('C1', ?, '24', 'PND/24/40', 40), "
                               "('C1', ?, '27', 'PED/27/50', 50), ('C1', ?, '27', 'PND/27/60', 60)"),
                {QDate(2024, 4, 2), QDate(2024, 4, 2), QDate(2024, 4, 2), QDate(2024, 5, 2)});
        // The highest April serial for PND and state 27 is 7, hence 8. The 40 of state 24, the 50
        // of PED and the 60 dated in May belong to other series.
        QCOMPARE(NextGstBillNo(db, QStringLiteral("PND"), QStringLiteral("27"), apr), qint64(8));
        // The ledger still ends at 7, so this 9 comes from the counter, which the draw before
        // moved up to 8.
        QCOMPARE(NextGstBillNo(db, QStringLiteral("PND"), QStringLiteral("27"), apr), qint64(9));
        QCOMPARE(NextGstBillNo(db, QStringLiteral("PND"), QStringLiteral("29"), apr), qint64(1));
        QCOMPARE(NextGstBillNo(db, QStringLiteral("PED"), QStringLiteral("27"), apr), qint64(51));
        // May has the invoice numbered 60, so the last day of that month goes on with 61; June has
        // none and starts at 1.
        QCOMPARE(NextGstBillNo(db, QStringLiteral("PND"), QStringLiteral("27"), QDate(2024, 5, 31)), qint64(61));
        QCOMPARE(NextGstBillNo(db, QStringLiteral("PND"), QStringLiteral("27"), QDate(2024, 6, 1)), qint64(1));
        // A serial without a prefix is refused rather than counted in a series of its own.
        QVERIFY_THROWS_EXCEPTION(Refusal, NextGstBillNo(db, QString(), QStringLiteral("27"), apr));
    }

    // Two operators posting at once never receive the same number.
    void numbersAreUniqueAcrossProcesses()
    {
        TestDb t;
        prepareCommon(t);
        const int perProcess = 60;
        const StartBarrier barrier(t.folder());
        QList<QProcess *> children;
        for (int i = 0; i < 2; ++i) {
            auto *p = new QProcess(this);
            p->start(selfPath(), QStringList{QStringLiteral("--child"), QStringLiteral("drawNumbers")} + t.childArgs()
                                     + QStringList{QString::number(perProcess), barrier.path()});
            children << p;
        }
        // The children wait for this release before they draw, so that they run side by side
        // rather than one after the other.
        QVERIFY(barrier.release(children.size()));
        QHash<QString, QSet<QString>> seen;
        for (auto *p : children) {
            QVERIFY(p->waitForFinished(180000));
            QVERIFY2(p->exitCode() == 0, p->readAllStandardError().constData());
            const auto lines = QString::fromLatin1(p->readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            // Each round prints three lines, so 60 rounds give 180. Without this check a lost line
            // would look like a repeated number in the sets below.
            QCOMPARE(lines.size(), 3 * perProcess);
            for (const auto &l : lines)
                seen[l.section(QLatin1Char(' '), 0, 0)].insert(l.section(QLatin1Char(' '), 1));
        }
        // Two children with 60 draws each make 120 different numbers of each kind; a number given
        // out twice would shrink its set.
        for (const char *kind : {"bill", "voucher", "gst"})
            QCOMPARE(seen.value(QString::fromLatin1(kind)).size(), 2 * perProcess);
        // The counter starts at 1 in the fresh database, so 120 draws without a gap end at
        // 0000120.
        QVERIFY(seen.value(QStringLiteral("voucher")).contains(QStringLiteral("0000120")));
    }
};

KOVRA_TEST(NumberingTest)
#include "NumberingTest.moc"
