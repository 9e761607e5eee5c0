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

// A run that waits for a day another operator holds says so in its window,
// with whom it waits for, and the window paints meanwhile (it stood still,
// its Generate button enabled, until the day came or was refused). A run
// that waits in vain says so in a message that stays (the text went and
// nothing else came), and a way out of the window taken while it waits asks
// and stops the run (Esc did nothing until the wait had ended).
class DayWaitTest : public QObject {
    Q_OBJECT

    // What the window says while its run waits, on this engine: a SQLite
    // company waits for its file's write lock, whose holder it cannot name.
    static QString waitingText()
    {
        return TestDb::onPostgres() ? QStringLiteral("Waiting: NSE 16-06-2025 is being billed by OPER2")
                                    : QStringLiteral("Waiting: the company file is being written by another operator's run");
    }
    static QRegularExpression gaveUpText()
    {
        return QRegularExpression(TestDb::onPostgres()
                                      ? QStringLiteral("^NSE 16-06-2025 is still being billed by OPER2 \\(since \\d\\d:\\d\\d:\\d\\d\\): "
                                                       "nothing was posted\\. Run it again when OPER2's run has ended\\.$")
                                      : QStringLiteral("^The company file is still being written by another operator's run: nothing "
                                                       "was posted\\. Run it again when that run has ended\\.$"));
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
            QCOMPARE(text, waitingText());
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
            QVERIFY2(gaveUpText().match(rec.last()).hasMatch(), qPrintable(rec.last()));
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
        QVERIFY2(rec.shown.first().text.startsWith(QStringLiteral("Bill Generation is waiting: ") + waitingText().mid(9)
                                                   + QStringLiteral(".\nStop its run and close the window?")),
                 qPrintable(rec.shown.first().text));
        QVERIFY(rec.shownInsideTransaction().isEmpty());
        if (stop) {
            QCOMPARE(rec.texts().size(), 2);
            QCOMPARE(rec.last(), QStringLiteral("The run was stopped while it waited (%1): nothing was posted.").arg(waitingText().mid(9)));
            QVERIFY(!w); // closed once its run had ended
        } else {
            QCOMPARE(rec.texts().size(), 1);
            QVERIFY(w);
            QCOMPARE(w->posted, 1);
            delete w;
        }
        QVERIFY2(oper2.ended(), qPrintable(oper2.output()));
    }
};

KOVRA_TEST(DayWaitTest)
#include "DayWaitTest.moc"
