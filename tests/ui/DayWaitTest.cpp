#include "SameDayRace.h"
#include "TestDb.h"
#include "TestMain.h"

#include "common/DayLock.h"
#include "core/Messages.h"
#include "db/Database.h"
#include "ui/FormKit.h"

#include <QApplication>
#include <QRegularExpression>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace kovra;
using namespace kovra::test;

namespace daywaittest {

const QDate kDay{2025, 6, 16};

// OPER2 billing NSE's day in another process.
int billTheDay(const QStringList &args)
{
    return holdOperator(args, [](db::Database &db) { LockDay(db, DayRun::Bills, QStringLiteral("NSE"), kDay, QStringLiteral("OPER2")); });
}

// Another session keeping the bills' table locked (as psql, a report or a
// backup may), in another process.
int lockTheBills(const QStringList &args)
{
    return holdOperator(args, [](db::Database &db) { db.exec(QStringLiteral("LOCK TABLE {CUBILL} IN SHARE MODE")); });
}

// A run's window whose "Clear(F9)" empties the bills' table.
struct ClearBills : QWidget {
    ui::FormKit kit{this, QStringLiteral("Bill Clearing")};
    db::Database &db;
    int cleared = 0;
    explicit ClearBills(db::Database &company) : db(company)
    {
        kit.button({QStringLiteral("Command1"), QStringLiteral("Clear(F9)"), QKeySequence(Qt::Key_F9), [this] {
                        db::Transaction tx(db);
                        db.exec(QStringLiteral("DELETE FROM {CUBILL}"));
                        tx.commit();
                        ++cleared;
                    }});
        kit.button({QStringLiteral("Command2"), QStringLiteral("Exit(Esc)"), {}, [this] { close(); }});
        kit.build();
    }
};

// A run's window: "Generate(F9)" bills NSE's day as OPER1.
struct BillRun : QWidget {
    ui::FormKit kit{this, QStringLiteral("Bill Generation")};
    db::Database &db;
    int posted = 0;
    explicit BillRun(db::Database &company) : db(company)
    {
        kit.field(ui::Field::date(QStringLiteral("Text1"), QStringLiteral("Date")));
        kit.button({QStringLiteral("Command1"), QStringLiteral("Generate(F9)"), QKeySequence(Qt::Key_F9), [this] {
                        db::Transaction tx(db);
                        LockDay(db, DayRun::Bills, QStringLiteral("NSE"), kDay, QStringLiteral("OPER1"));
                        tx.commit();
                        ++posted;
                    }});
        kit.button(ui::Button::exit(QStringLiteral("Command2")));
        kit.build();
    }
};

// Counts what a widget paints.
struct Paints : QObject {
    int count = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

} // namespace daywaittest
using namespace daywaittest;

KOVRA_CHILD(billTheDay, billTheDay)
KOVRA_CHILD(lockTheBills, lockTheBills)

// A run that waits for a day another operator holds says so in its window,
// with whom it waits for, and the window paints meanwhile (it stood still,
// its Generate button enabled, until the day came or was refused). A run
// that waits in vain says so in a message that stays (the text went and
// nothing else came), and a way out of the window taken while it waits asks
// and stops the run (Esc did nothing until the wait had ended).
class DayWaitTest : public QObject {
    Q_OBJECT

    // What the window says while its run waits, on this engine, the day's
    // holder being the session `holder` ("role ..., process ..."): a SQLite
    // company waits for its file's write lock, and names the run that holds
    // it (the clock of every test process stands at 10:30).
    static QString waitingText(const QString &holder)
    {
        return TestDb::onPostgres() ? QStringLiteral("Waiting: NSE 16-06-2025 is being billed by OPER2 (%1)").arg(holder)
                                    : QStringLiteral("Waiting: the company file is being written by OPER2's run (NSE 16-06-2025 is being billed, since 10:30:00)");
    }
    static QRegularExpression gaveUpText(const QString &holder)
    {
        return QRegularExpression(TestDb::onPostgres()
                                      ? QStringLiteral("^NSE 16-06-2025 is still being billed by OPER2 \\(%1, since \\d\\d:\\d\\d:\\d\\d\\): "
                                                       "nothing was posted\\. Run it again when OPER2's run has ended\\.$")
                                            .arg(QRegularExpression::escape(holder))
                                      : QStringLiteral("^The company file is still being written by OPER2's run \\(NSE 16-06-2025 is being "
                                                       "billed, since \\d\\d:\\d\\d:\\d\\d\\): nothing was posted\\. Run it again "
                                                       "when OPER2's run has ended\\.$"));
    }

private Q_SLOTS:
    void cleanup() { SetDayLockWait(30000); }

    void aWaitingRunSaysForWhomAndPaints_data()
    {
        QTest::addColumn<bool>("letGo");
        QTest::newRow("the holder ends while the run waits") << true;
        QTest::newRow("the holder keeps the day past the wait") << false;
    }
    void aWaitingRunSaysForWhomAndPaints()
    {
        QFETCH(bool, letGo);
        TestDb t;
        HoldingOperator oper2(t, QStringLiteral("billTheDay"));
        QVERIFY2(oper2.holds(), qPrintable(oper2.output()));
        const QString holder = dayHolderSession(t.db());
        SetDayLockWait(letGo ? 30000 : 1500);
        ScopedRecorder rec;
        BillRun w(t.db());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto *waiting = w.findChild<QLabel *>(QStringLiteral("DayWait"));
        auto *generate = w.findChild<QPushButton *>(QStringLiteral("Command1"));
        QVERIFY(waiting && waiting->isHidden());
        Paints paints;
        w.installEventFilter(&paints);

        // What the window shows while the run waits, looked at every 100 ms;
        // what the operator presses meanwhile (F9 again) starts nothing.
        QStringList seen;
        bool generateEnabled = false;
        QTimer look;
        look.setInterval(100);
        connect(&look, &QTimer::timeout, [&] {
            if (waiting->isVisible()) {
                seen << waiting->text();
                generateEnabled = generateEnabled || generate->isEnabled();
                QTest::keyClick(&w, Qt::Key_F9);
                w.update(); // as a progress bar asks
            }
            if (letGo && seen.size() == 5)
                oper2.letGo();
        });
        look.start();
        paints.count = 0;
        generate->click();
        look.stop();

        QVERIFY2(seen.size() >= 5, qPrintable(QString::number(seen.size())));
        for (const QString &text : std::as_const(seen))
            QCOMPARE(text, waitingText(holder));
        QVERIFY2(paints.count >= 4, qPrintable(QString::number(paints.count)));
        QVERIFY(!generateEnabled);
        // the wait over, the window is as it was
        QVERIFY(waiting->isHidden());
        QVERIFY(generate->isEnabled());
        if (letGo) {
            QCOMPARE(w.posted, 1);
            QVERIFY(rec.texts().isEmpty());
        } else {
            QCOMPARE(w.posted, 0);
            QCOMPARE(rec.texts().size(), 1);
            QVERIFY2(gaveUpText(holder).match(rec.last()).hasMatch(), qPrintable(rec.last()));
        }
        QVERIFY2(oper2.ended(), qPrintable(oper2.output()));
        if (TestDb::onPostgres())
            QCOMPARE(t->scalar(QStringLiteral("SELECT LASTUSER FROM {DAYLOCK} WHERE RUN = 'BILLS'")).toString(),
                     letGo ? QStringLiteral("OPER1") : QStringLiteral("OPER2"));
    }

    // Esc, the Exit button and the frame's close button of a waiting window
    // ask whether to stop its run; Yes stops it at once (nothing posted, and
    // said so) and the window closes; No lets it wait on.
    void aWayOutOfAWaitingWindowAsksAndStopsTheRun_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("stop");
        QTest::newRow("Esc, stopped") << "esc" << true;
        QTest::newRow("the Exit button, stopped") << "exit" << true;
        QTest::newRow("closing the window, stopped") << "close" << true;
        QTest::newRow("Esc, waiting on") << "esc" << false;
    }
    void aWayOutOfAWaitingWindowAsksAndStopsTheRun()
    {
        QFETCH(QString, way);
        QFETCH(bool, stop);
        TestDb t;
        HoldingOperator oper2(t, QStringLiteral("billTheDay"));
        QVERIFY2(oper2.holds(), qPrintable(oper2.output()));
        const QString holder = dayHolderSession(t.db());
        ScopedRecorder rec;
        rec.answers << stop;
        QPointer<BillRun> w = new BillRun(t.db());
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        auto *waiting = w->findChild<QLabel *>(QStringLiteral("DayWait"));
        int steps = 0;
        QTimer look;
        look.setInterval(100);
        connect(&look, &QTimer::timeout, [&] {
            if (!w || !waiting->isVisible())
                return;
            if (++steps == 3) {
                if (way == QLatin1String("esc"))
                    QTest::keyClick(w->findChild<QPushButton *>(QStringLiteral("Command1")), Qt::Key_Escape);
                else if (way == QLatin1String("exit"))
                    QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("Command2")), Qt::LeftButton);
                else
                    w->close();
            }
            if (steps == 10)
                oper2.letGo();
        });
        look.start();
        w->findChild<QPushButton *>(QStringLiteral("Command1"))->click();
        look.stop();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        QVERIFY2(rec.shown.size() >= 1 && rec.shown.first().question, qPrintable(rec.texts().join(QLatin1Char('|'))));
        QVERIFY2(rec.shown.first().text.startsWith(QStringLiteral("Bill Generation is waiting: ") + waitingText(holder).mid(9)
                                                   + QStringLiteral(".\nStop its run and close the window?")),
                 qPrintable(rec.shown.first().text));
        QVERIFY(rec.shownInsideTransaction().isEmpty());
        if (stop) {
            QCOMPARE(rec.texts().size(), 2);
            QCOMPARE(rec.last(), QStringLiteral("The run was stopped while it waited (%1): nothing was posted.").arg(waitingText(holder).mid(9)));
            QVERIFY(!w); // closed once its run had ended
        } else {
            QCOMPARE(rec.texts().size(), 1);
            QVERIFY(w);
            QCOMPARE(w->posted, 1);
            delete w;
        }
        QVERIFY2(oper2.ended(), qPrintable(oper2.output()));
    }

    // A statement that waited for a table another session kept locked
    // (LOCK TABLE from psql) stood still as one statement for as long as the
    // lock was held: no word of whom it waited for, no limit, no repaint, and
    // nothing said when it ended; what the operator did meanwhile ran after
    // it. It waits as a day's wait does: told in the window with the
    // holder's role and process, the window answering meanwhile, its ways
    // out asking; given up after the day's wait, naming the holder, nothing
    // of it written.
    void aStatementWaitingForAnotherSessionsLockIsToldAndBounded_data()
    {
        QTest::addColumn<QString>("end");
        QTest::newRow("the holder ends while it waits") << "let go";
        QTest::newRow("the holder keeps it past the wait") << "give up";
        QTest::newRow("the operator stops it") << "stop";
        QTest::newRow("the operator lets it wait on") << "wait on";
    }
    void aStatementWaitingForAnotherSessionsLockIsToldAndBounded()
    {
        QFETCH(QString, end);
        if (!TestDb::onPostgres())
            QSKIP("a company file's tables are locked only with the file, whose wait is the day's");
        TestDb t;
        t->exec(QStringLiteral("INSERT INTO {CUBILL} (BILLNO, CLIENTID) VALUES ('B1', 'C1')"));
        HoldingOperator other(t, QStringLiteral("lockTheBills"));
        QVERIFY2(other.holds(), qPrintable(other.output()));
        SetDayLockWait(end == QLatin1String("give up") ? 1500 : 30000);
        ScopedRecorder rec;
        rec.answers << (end == QLatin1String("stop"));
        QPointer<ClearBills> w = new ClearBills(t.db());
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        auto *waiting = w->findChild<QLabel *>(QStringLiteral("DayWait"));
        Paints paints;
        w->installEventFilter(&paints);
        QStringList seen;
        QTimer look;
        look.setInterval(100);
        connect(&look, &QTimer::timeout, [&] {
            if (!w || !waiting->isVisible())
                return;
            seen << waiting->text();
            w->update();
            if (seen.size() == 3 && (end == QLatin1String("stop") || end == QLatin1String("wait on")))
                QTest::keyClick(w->findChild<QPushButton *>(QStringLiteral("Command1")), Qt::Key_Escape);
            if (seen.size() == 6 && end != QLatin1String("give up"))
                other.letGo();
        });
        look.start();
        w->findChild<QPushButton *>(QStringLiteral("Command1"))->click();
        look.stop();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        const QRegularExpression told(QStringLiteral("^Waiting: the table CUBILL is held by role \\S+ \\(process \\d+(, [^)]*)?\\)$"));
        QVERIFY2(seen.size() >= 3, qPrintable(QString::number(seen.size())));
        for (const QString &text : std::as_const(seen))
            QVERIFY2(told.match(text).hasMatch(), qPrintable(text));
        QVERIFY2(paints.count >= 2, qPrintable(QString::number(paints.count)));
        QVERIFY(rec.shownInsideTransaction().isEmpty());
        const int bills = t->scalar(QStringLiteral("SELECT COUNT(*) FROM {CUBILL}")).toInt();
        if (end == QLatin1String("give up")) {
            QCOMPARE(rec.texts().size(), 1);
            QVERIFY2(QRegularExpression(QStringLiteral("^The table CUBILL is still held by role \\S+ \\(process \\d+(, [^)]*)?\\): "
                                                       "nothing was posted\\. Run it again when that session has ended\\.$"))
                         .match(rec.last())
                         .hasMatch(),
                     qPrintable(rec.last()));
            QCOMPARE(w->cleared, 0);
        } else if (end == QLatin1String("stop")) {
            QCOMPARE(rec.texts().size(), 2);
            QVERIFY2(rec.shown.first().text.startsWith(QStringLiteral("Bill Clearing is waiting: ") + seen.first().mid(9)),
                     qPrintable(rec.shown.first().text));
            QCOMPARE(rec.last(), QStringLiteral("The run was stopped while it waited (%1): nothing was posted.").arg(seen.first().mid(9)));
            QVERIFY(!w);
        } else {
            QCOMPARE(rec.texts().size(), end == QLatin1String("wait on") ? 1 : 0);
            QVERIFY(waiting->isHidden());
            QCOMPARE(w->cleared, 1);
        }
        QCOMPARE(bills, end == QLatin1String("give up") || end == QLatin1String("stop") ? 1 : 0);
        QVERIFY2(other.ended(), qPrintable(other.output()));
        delete w;
    }
};

KOVRA_TEST(DayWaitTest)
#include "DayWaitTest.moc"
