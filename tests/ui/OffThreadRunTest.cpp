#include "TestDb.h"
#include "TestMain.h"

#include "db/BulkLoad.h"
#include "db/Database.h"
#include "db/RowReader.h"
#include "ui/OffThreadRun.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>
#include <QTest>

#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>

using namespace kovra;
using namespace kovra::test;

namespace offthreadruntest {

// A run's window as the test has it: what it was told, and a stop when the
// test says.
struct Window : ui::RunWindow {
    QStringList lines;
    std::function<void()> onTurn;
    bool stop = false;
    void showRun(const QString &line) override { lines << line; }
    void turn() override
    {
        if (onTurn)
            onTurn();
    }
    bool stopAsked() const override { return stop; }
};

// A statement that works far longer than any test waits.
QString endless()
{
    return TestDb::onPostgres() ? QStringLiteral("SELECT pg_sleep(600)")
                                : QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 100000000000) "
                                                 "SELECT COUNT(*) FROM c");
}

// Rows that come far longer than any test waits.
QString endlessRows()
{
    return TestDb::onPostgres() ? QStringLiteral("SELECT x FROM generate_series(1, 100000000000) AS s(x)")
                                : QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 100000000000) "
                                                 "SELECT x FROM c");
}

} // namespace offthreadruntest
using namespace offthreadruntest;

class OffThreadRunTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A stop asked from the window ends the statement at work at once, where
    // the stop used to wait for the statement's end: the run's words, not
    // the engine's, what it had written undone, and the connection back
    // with the window's thread, answering.
    void aStopEndsTheStatementAtWorkInTheRunsWords_data()
    {
        QTest::addColumn<int>("way");
        QTest::newRow("a statement's one value") << 0;
        // (the engine ends the read between two rows: the rows so far were taken)
        QTest::newRow("a result read row by row") << 1;
        QTest::newRow("rows read as they come") << 2;
        // (between two batches, or in the middle of one)
        QTest::newRow("rows loaded in batches") << 3;
    }
    void aStopEndsTheStatementAtWorkInTheRunsWords()
    {
        QFETCH(int, way);
        TestDb t;
        Window w;
        QElapsedTimer since;
        since.start();
        w.onTurn = [&] { w.stop = w.stop || (w.lines.contains(QStringLiteral("Working: the long step")) && since.elapsed() > 300); };
        try {
            ui::runOffThread(t.db(), w, QStringLiteral("The test run was stopped."), [way](db::Database &db, const ui::RunSteps &steps) {
                db::Transaction tx(db);
                db.exec(QStringLiteral("DELETE FROM {COLOR}"));
                db.exec(QStringLiteral("INSERT INTO {COLOR} (CLR, FLAG) VALUES ('&HFFFFFF', 'Y')"));
                steps.say(QStringLiteral("the long step"));
                if (way == 0) {
                    db.scalar(endless());
                } else if (way == 1) {
                    db::Query q = db.query(endlessRows());
                    while (q.next()) {
                    }
                } else if (way == 2) {
                    db::RowReader rows(db, endlessRows());
                    while (rows.next()) {
                    }
                } else {
                    db::BulkLoad load(db, QStringLiteral("COLOR"), {QStringLiteral("CLR"), QStringLiteral("FLAG")});
                    for (qint64 row = 1;; ++row) {
                        load.beginRow(row);
                        load.text(QString::number(row));
                        load.text(QStringLiteral("N"));
                    }
                }
                tx.commit();
            });
            QFAIL("the run was not stopped");
        } catch (const db::RunStopped &r) {
            QCOMPARE(r.text(), QStringLiteral("The test run was stopped."));
        }
        // (reached at all: the statement outlasts the test's own bound unless the stop ended it)
        QCOMPARE(w.lines, (QStringList{QStringLiteral("Working: the long step"), QString()}));
        QCOMPARE(t.db().transactionDepth(), 0);
        QCOMPARE(t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM {COLOR} WHERE CLR = '&HFFFFFF'")).toInt(), 0);
        // and no statement of the window's after it is refused for the stop
        QCOMPARE(t.db().exec(QStringLiteral("INSERT INTO {COLOR} (CLR, FLAG) VALUES ('&HFFFFFF', 'Y')")), 1);
    }

    // A report's read stopped as its statement handed over its rows (the
    // company file's engine hands them one at a time) failed in the engine's
    // words ("interrupted"), shown as a database error: it is the run's stop.
    void aStopAsTheRowsAreHandedOverIsTheRunsStop()
    {
        TestDb t;
        Window w;
        // (the server's rows come whole, once its statement has ended: it is stopped in its statement)
        const QString stopAt = TestDb::onPostgres() ? QStringLiteral("Working: reading the rows") : QStringLiteral("Working: 1000 rows read");
        w.onTurn = [&] { w.stop = w.stop || w.lines.contains(stopAt); };
        const QString rows = TestDb::onPostgres()
                                 ? QStringLiteral("SELECT x FROM generate_series(1, 1000) x UNION ALL SELECT 0 FROM pg_sleep(600)")
                                 : QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 100000000000) "
                                                  "SELECT x FROM c");
        try {
            ui::runOffThread(t.db(), w, QStringLiteral("The report was stopped."), [rows](db::Database &db, const ui::RunSteps &steps) {
                steps.say(QStringLiteral("reading the rows"));
                db::Query q = db.query(rows);
                for (qint64 n = 1; q.next(); ++n)
                    if (n == 1000)
                        steps.say(QStringLiteral("1000 rows read"));
            });
            QFAIL("the read was not stopped");
        } catch (const db::RunStopped &r) {
            QCOMPARE(r.text(), QStringLiteral("The report was stopped."));
        }
        // the connection back with the window's thread, answering
        QCOMPARE(t.db().scalar(QStringLiteral("SELECT 1")).toInt(), 1);
    }

    // The server hands a result over whole once its statement has ended: a
    // stop asked while the run reads it had nothing at work to end and was
    // seen only when the last row was read. The read ends at its next rows.
    void aStopWhileAWholeResultIsReadEndsTheRead()
    {
        TestDb t;
        Window w;
        const auto asked = std::make_shared<std::atomic<bool>>(false);
        // (the turn after the one that asked: the stop has reached the connection)
        w.onTurn = [&] {
            if (w.stop)
                asked->store(true);
            w.stop = w.stop || w.lines.contains(QStringLiteral("Working: reading the rows"));
        };
        const QString rows = TestDb::onPostgres() ? QStringLiteral("SELECT x FROM generate_series(1, 100000) x")
                                                  : QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 100000) SELECT x FROM c");
        const auto read = std::make_shared<std::atomic<qint64>>(0);
        try {
            ui::runOffThread(t.db(), w, QStringLiteral("The report was stopped."), [rows, asked, read](db::Database &db, const ui::RunSteps &steps) {
                db::Query q = db.query(rows);
                if (!q.next())
                    return;
                steps.say(QStringLiteral("reading the rows"));
                while (!asked->load())
                    QThread::yieldCurrentThread();
                for (qint64 n = 1; q.next(); ++n)
                    read->store(n);
            });
            QFAIL("the read went to its end");
        } catch (const db::RunStopped &r) {
            QCOMPARE(r.text(), QStringLiteral("The report was stopped."));
        }
        QVERIFY2(read->load() < 2048, qPrintable(QString::number(read->load())));
        QCOMPARE(t.db().scalar(QStringLiteral("SELECT 1")).toInt(), 1);
    }

    // The window's thread went on using the connection while a run had it
    // (a timer's read, a step's look-up): two threads on one connection.
    // Only the thread that has it is answered; the window's statement is
    // refused as a fault, and the run and the connection go on unharmed.
    void theConnectionAnswersOnlyTheThreadThatHasIt()
    {
        TestDb t;
        Window w;
        QStringList refused;
        const auto tried = std::make_shared<std::atomic<bool>>(false);
        w.onTurn = [&] {
            if (tried->load())
                return;
            try {
                t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM {COLOR}"));
                refused << QStringLiteral("answered");
            } catch (const std::logic_error &e) {
                refused << QString::fromUtf8(e.what());
            }
            tried->store(true);
        };
        const int colours = ui::runOffThread<int>(t.db(), w, QStringLiteral("The test run was stopped."), [tried](db::Database &db, const ui::RunSteps &) {
            // (at work until the window has tried)
            while (!tried->load())
                db.scalar(QStringLiteral("SELECT COUNT(*) FROM {COLOR}"));
            return db.scalar(QStringLiteral("SELECT COUNT(*) FROM {COLOR}")).toInt();
        });
        QVERIFY(colours >= 0);
        QCOMPARE(refused.size(), 1);
        QVERIFY2(refused.first().startsWith(QStringLiteral("A statement was sent to the connection from a thread that has not got it")),
                 qPrintable(refused.first()));
        // back with the window's thread, it answers there
        QVERIFY(t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM {COLOR}")).toInt() >= 0);
    }

    // A statement of the run that waits for another session tells the
    // window whom it waits for from the run's own thread (the server's locks
    // looked at from there too), and the run ends as it would have on the
    // window's thread once the other session lets go.
    void aWaitOfTheRunIsToldToItsWindow()
    {
        TestDb t;
        const std::unique_ptr<db::Database> other = t.openAnother();
        other->begin();
        other->exec(TestDb::onPostgres() ? QStringLiteral("LOCK TABLE {COLOR} IN ACCESS EXCLUSIVE MODE")
                                         : QStringLiteral("INSERT INTO {COLOR} (CLR, FLAG) VALUES ('&HC0C0C0', 'N')"));
        Window w;
        w.onTurn = [&] {
            if (!w.lines.isEmpty() && w.lines.last().startsWith(QStringLiteral("Waiting: ")) && other->transactionDepth() > 0)
                other->commit();
        };
        const int written = ui::runOffThread<int>(t.db(), w, QStringLiteral("The test run was stopped."), [](db::Database &db, const ui::RunSteps &steps) {
            steps.say(QStringLiteral("writing the colour"));
            db::Transaction tx(db);
            const int n = db.exec(QStringLiteral("UPDATE {COLOR} SET FLAG = 'N'"));
            tx.commit();
            return n;
        });
        QVERIFY(written >= 0);
        // (what the window's turns saw of the step before and after the wait)
        const QString waited = w.lines.value(w.lines.indexOf(QRegularExpression(QStringLiteral("^Waiting: .*"))));
        QVERIFY2(waited.startsWith(TestDb::onPostgres() ? QStringLiteral("Waiting: the table COLOR is held by ")
                                                        : QStringLiteral("Waiting: the company file is being written by ")),
                 qPrintable(w.lines.join(QStringLiteral(" | "))));
        for (const QString &line : w.lines.mid(0, w.lines.size() - 1))
            QVERIFY2(line == waited || line == QStringLiteral("Working: writing the colour"), qPrintable(line));
        QCOMPARE(w.lines.last(), QString());
        QCOMPARE(t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM {COLOR} WHERE FLAG = 'Y'")).toInt(), 0);
    }
};

KOVRA_TEST(OffThreadRunTest)
#include "OffThreadRunTest.moc"
