#include "SameDayRace.h"
#include "TestDb.h"
#include "TestMain.h"

#include "common/DayLock.h"
#include "core/Messages.h"
#include "db/Database.h"
#include "ui/FilePickers.h"
#include "ui/FormKit.h"
#include "ui/FormRegistry.h"
#include "ui/MessageBoxes.h"
#include "ui/ReportProgress.h"
#include "ui/WaitGate.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QMessageBox>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <optional>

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

// Another session keeping the bills' table from being read too.
int lockTheBillsWhole(const QStringList &args)
{
    return holdOperator(args, [](db::Database &db) { db.exec(QStringLiteral("LOCK TABLE {CUBILL} IN ACCESS EXCLUSIVE MODE")); });
}

// A report's window: "Show(F8)" reads the bills with a progress window.
struct ReadBills : QWidget {
    ui::FormKit kit{this, QStringLiteral("Bill Register")};
    db::Database &db;
    int rows = 0;
    bool progressShown = false; // once the rows came
    explicit ReadBills(db::Database &company) : db(company)
    {
        kit.button({QStringLiteral("Command1"), QStringLiteral("Show(F8)"), QKeySequence(Qt::Key_F8), [this] {
                        ui::ReportProgress progress(this, QStringLiteral("Collecting data..."));
                        const report::Progress told = progress.callback();
                        db::Query q = db.query(QStringLiteral("SELECT BILLNO FROM {CUBILL}"));
                        while (q.next()) {
                            told(++rows, 0);
                            progressShown = findChild<QProgressDialog *>()->isVisible();
                        }
                    }});
        kit.button(ui::Button::exit(QStringLiteral("Command2")));
        kit.build();
    }
};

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
KOVRA_CHILD(lockTheBillsWhole, lockTheBillsWhole)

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
        // The day's wait, ended once the window has been looked at enough:
        // by the holder letting go, or by the wait made as short as one of its
        // steps (it gives up after the next, naming the holder it sees), so
        // that a slow machine looks as often.
        SetDayLockWait(30000);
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
        bool generateEnabled = false, ending = false;
        QTimer look;
        look.setInterval(100);
        connect(&look, &QTimer::timeout, [&] {
            if (waiting->isVisible()) {
                seen << waiting->text();
                generateEnabled = generateEnabled || generate->isEnabled();
                QTest::keyClick(&w, Qt::Key_F9);
                w.update(); // as a progress bar asks
            }
            if (!ending && seen.size() >= 5 && paints.count >= 4) {
                ending = true;
                if (letGo)
                    oper2.letGo();
                else
                    SetDayLockWait(250);
            }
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

    // What another window starts while a run waits. Its timer's handler
    // ran inside the waiting run's open transaction, a box it showed holding
    // the run under a question the run did not ask; closed with its changes
    // typed, it asked "Discard the changes?" in a modal box and closed inside
    // the wait. The handler waits for the wait now; the question stops
    // nothing, and Yes closes the window once the run has ended.
    void anotherWindowStartsNothingWhileARunWaits_data()
    {
        QTest::addColumn<bool>("closing");
        QTest::newRow("its timer's handler") << false;
        QTest::newRow("closing it, its changes typed") << true;
    }
    void anotherWindowStartsNothingWhileARunWaits()
    {
        QFETCH(bool, closing);
        TestDb t;
        HoldingOperator oper2(t, QStringLiteral("billTheDay"));
        QVERIFY2(oper2.holds(), qPrintable(oper2.output()));
        ScopedRecorder rec;
        BillRun w(t.db());
        w.show();
        QPointer<ClearBills> other = new ClearBills(t.db());
        other->setAttribute(Qt::WA_DeleteOnClose);
        other->show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto *waiting = w.findChild<QLabel *>(QStringLiteral("DayWait"));
        int handled = 0, handledWhileWaiting = 0, steps = 0;
        bool closedWhileWaiting = false;
        QTimer otherTimer;
        otherTimer.setInterval(50);
        connect(&otherTimer, &QTimer::timeout, [&] {
            if (other)
                other->kit.guarded([&] {
                    ++handled;
                    handledWhileWaiting += waiting->isVisible();
                });
        });
        QTimer look;
        look.setInterval(100);
        connect(&look, &QTimer::timeout, [&] {
            if (!waiting->isVisible())
                return;
            closedWhileWaiting = closedWhileWaiting || !other;
            if (++steps == 2) {
                if (closing) {
                    other->kit.markDirty();
                    other->close();
                } else {
                    otherTimer.start();
                }
            }
            if (steps == 6)
                oper2.letGo();
        });
        look.start();
        w.findChild<QPushButton *>(QStringLiteral("Command1"))->click();
        look.stop();

        QCOMPARE(w.posted, 1);
        QVERIFY(rec.shownInsideTransaction().isEmpty());
        if (closing) {
            QVERIFY(!closedWhileWaiting);
            QCOMPARE(rec.texts(), QStringList{QStringLiteral("Discard the changes?")});
            QVERIFY(rec.shown.first().meanwhile);
            QTRY_VERIFY2(!other, "the window did not close once the run had ended");
        } else {
            QCOMPARE(handledWhileWaiting, 0);
            QTRY_VERIFY(handled > 0);
            delete other;
        }
        QVERIFY2(oper2.ended(), qPrintable(oper2.output()));
    }

    // A run that lets its windows paint in its middle (its progress told,
    // its transaction open) let every timer of the program run meanwhile: a
    // handler of another window started its own work on the run's
    // connection, and a message a timer showed held the run under a box it
    // did not ask. Now nothing starts meanwhile and a message holds nothing.
    void aRunThatPaintsInItsMiddleStartsNothingElse_data()
    {
        QTest::addColumn<bool>("message");
        QTest::newRow("another window's timer handler") << false;
        QTest::newRow("a message a timer shows") << true;
    }
    void aRunThatPaintsInItsMiddleStartsNothingElse()
    {
        QFETCH(bool, message);
        TestDb t;
        std::optional<ScopedRecorder> rec;
        if (!message)
            rec.emplace();
        ClearBills w(t.db()), other(t.db());
        w.show();
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        ui::MessageBoxes boxes;
        if (message)
            Messages::install(&boxes);
        const auto uninstall = qScopeGuard([message] {
            if (message)
                Messages::install(nullptr);
        });
        int handledMeanwhile = 0, shownMeanwhile = 0, paints = 0, ticks = 0;
        bool running = false;
        QTimer timer;
        timer.setInterval(20);
        connect(&timer, &QTimer::timeout, [&] {
            if (!running)
                return;
            ++ticks;
            if (message) {
                boxes.show(QStringLiteral("Told meanwhile"), QString(), Messages::Icon::Information);
                ++shownMeanwhile; // returns at once: the run goes on
            } else {
                other.kit.guarded([&] { ++handledMeanwhile; });
            }
        });
        timer.start();
        const bool ran = w.kit.guarded([&] {
            db::Transaction tx(t.db());
            running = true;
            // painting until the other window's timer has come three times
            while (ticks < 3) {
                ui::WaitGate::processEvents(nullptr, {});
                ++paints;
            }
            running = false;
            tx.commit();
        });
        timer.stop();
        QVERIFY(ran);
        QVERIFY(paints > 0);
        QCOMPARE(handledMeanwhile, 0);
        if (message) {
            QVERIFY(shownMeanwhile > 0);
            for (QWidget *top : QApplication::topLevelWidgets())
                if (auto *box = qobject_cast<QMessageBox *>(top))
                    box->close();
        }
        // once the run has ended, the other window's handler runs
        QVERIFY(other.kit.guarded([&] { ++handledMeanwhile; }));
        QCOMPARE(handledMeanwhile, 1);
    }

    // A box opened while a run waits (by a handler the wait lets run). A
    // message was a modal box the wait's filter kept every click from: it
    // never closed, nor did the run under it. A message holds nothing now and
    // takes the click that closes it; a modal box, a window or a file picker
    // opened meanwhile all the same takes its clicks, and is said to hold the run.
    void aBoxOpenedWhileARunWaitsTakesItsClicks_data()
    {
        QTest::addColumn<QString>("box");
        QTest::newRow("a message") << "message";
        QTest::newRow("a question") << "question";
        QTest::newRow("a modal window") << "window";
        QTest::newRow("a file picker") << "picker";
    }
    void aBoxOpenedWhileARunWaitsTakesItsClicks()
    {
        QFETCH(QString, box);
        const bool message = box == QLatin1String("message");
        const QRegularExpression holds(QStringLiteral("^A modal window opened while a run waits holds the run: "));
        if (message)
            QTest::failOnWarning(holds);
        else
            QTest::ignoreMessage(QtWarningMsg, holds);
        QWidget run; // the window of the run that waits
        run.show();
        QVERIFY(QTest::qWaitForWindowExposed(&run));
        ui::MessageBoxes boxes;
        Messages::install(&boxes);
        const auto uninstall = qScopeGuard([] { Messages::install(nullptr); });
        bool returned = false, answered = false, rescued = false;
        QTimer::singleShot(0, [&] {
            if (message) {
                boxes.show(QStringLiteral("Told meanwhile"), QString(), Messages::Icon::Information);
            } else if (box == QLatin1String("question")) {
                answered = boxes.ask(QStringLiteral("Asked meanwhile?"), QString());
            } else if (box == QLatin1String("window")) {
                QDialog d(&run);
                auto *ok = new QPushButton(QStringLiteral("OK"), &d);
                ok->setObjectName(QStringLiteral("ok"));
                connect(ok, &QPushButton::clicked, &d, &QDialog::accept);
                answered = ui::runModal(d) == QDialog::Accepted;
            } else {
                answered = ui::pickFileToOpen(&run, QStringLiteral("Pick"), QDir::tempPath(), QString()).isEmpty();
            }
            returned = true;
        });
        // The operator's click on the box's button once it shows; a box still
        // shown a few looks after its click took none, and is closed, so that
        // the test ends (looks, not seconds: a slow machine looks less often).
        QTimer operatorClicks;
        operatorClicks.setInterval(100);
        QAbstractButton *clicked = nullptr;
        int looksShown = 0, looksSinceClick = 0;
        connect(&operatorClicks, &QTimer::timeout, [&] {
            QWidget *shown = QApplication::activeModalWidget();
            for (QWidget *w : QApplication::topLevelWidgets())
                if (!shown && qobject_cast<QMessageBox *>(w) && w->isVisible())
                    shown = w;
            if (!shown)
                return;
            if (++looksShown > 30 || (clicked && ++looksSinceClick > 5)) {
                rescued = true;
                if (auto *d = qobject_cast<QDialog *>(shown))
                    d->done(QDialog::Rejected);
                return;
            }
            QAbstractButton *b = nullptr;
            if (auto *m = qobject_cast<QMessageBox *>(shown))
                b = m->button(message ? QMessageBox::Ok : QMessageBox::Yes);
            else if (auto *buttons = shown->findChild<QDialogButtonBox *>())
                b = buttons->button(QDialogButtonBox::Cancel);
            else
                b = shown->findChild<QPushButton *>(QStringLiteral("ok"));
            if (b && b != clicked && b->isVisible()) {
                clicked = b;
                QTest::mouseClick(b, Qt::LeftButton);
            }
        });
        operatorClicks.start();
        // the run's wait, in steps, until the box is gone
        while (!rescued && (!returned || QApplication::activeModalWidget() || clicked == nullptr))
            ui::WaitGate::processEvents(&run, {});
        operatorClicks.stop();
        QVERIFY2(!rescued, "the box took no click");
        QVERIFY(returned);
        if (!message)
            QVERIFY(answered);
        const auto boxShown = [] {
            const QList<QWidget *> tops = QApplication::topLevelWidgets();
            return std::any_of(tops.cbegin(), tops.cend(), [](QWidget *w) { return qobject_cast<QMessageBox *>(w) && w->isVisible(); });
        };
        QTRY_VERIFY(!boxShown());
    }

    // A message told while a question asked meanwhile was in front was shown
    // over that question's box, and went with it, unread, once the question
    // was withdrawn (the wait over).
    void aMessageToldOverAQuestionAskedMeanwhileOutlivesIt()
    {
        QWidget run;
        run.show();
        QVERIFY(QTest::qWaitForWindowExposed(&run));
        ui::MessageBoxes boxes;
        Messages::install(&boxes);
        const auto uninstall = qScopeGuard([] { Messages::install(nullptr); });
        const Messages::Withdraw withdraw = boxes.askMeanwhile(QStringLiteral("Stop it?"), QString(), [](bool) {});
        QTRY_VERIFY(qobject_cast<QMessageBox *>(QApplication::activeWindow()));
        QTimer::singleShot(0, [&] { boxes.show(QStringLiteral("Told meanwhile"), QString(), Messages::Icon::Information); });
        ui::WaitGate::processEvents(&run, {});
        withdraw();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QStringList shown;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *b = qobject_cast<QMessageBox *>(w); b && b->isVisible())
                shown << b->text();
        QCOMPARE(shown, QStringList{QStringLiteral("Told meanwhile")});
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<QMessageBox *>(w))
                w->close();
    }

    // A report's progress window came up half a second into its read, also
    // while the read waited for a table another session held: modal to the
    // main window, it kept Esc, the Exit button and the main window's ways
    // out from the waiting window, and its own Cancel got through nothing,
    // until the wait gave up. It comes once the rows do.
    void aProgressWindowStaysAwayWhileItsReadWaits()
    {
        if (!TestDb::onPostgres())
            QSKIP("a company file's tables are locked only with the file, whose wait is the day's");
        TestDb t;
        t->exec(QStringLiteral("INSERT INTO {CUBILL} (BILLNO, CLIENTID) VALUES ('B1', 'C1')"));
        HoldingOperator other(t, QStringLiteral("lockTheBillsWhole"));
        QVERIFY2(other.holds(), qPrintable(other.output()));
        ScopedRecorder rec;
        ReadBills w(t.db());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto *waiting = w.findChild<QLabel *>(QStringLiteral("DayWait"));
        const auto progressShown = [&w] {
            const QList<QProgressDialog *> dialogs = w.findChildren<QProgressDialog *>();
            return std::any_of(dialogs.cbegin(), dialogs.cend(), [](QProgressDialog *d) { return d->isVisible(); });
        };
        int steps = 0;
        bool shownWhileWaiting = false;
        QTimer look;
        look.setInterval(100);
        connect(&look, &QTimer::timeout, [&] {
            if (!waiting->isVisible())
                return;
            shownWhileWaiting = shownWhileWaiting || progressShown();
            if (++steps == 12)
                other.letGo();
        });
        look.start();
        w.findChild<QPushButton *>(QStringLiteral("Command1"))->click();
        look.stop();
        QVERIFY(steps >= 12);
        QVERIFY(!shownWhileWaiting);
        QCOMPARE(w.rows, 1);
        QVERIFY(w.progressShown);
        QVERIFY(rec.texts().isEmpty());
        QVERIFY2(other.ended(), qPrintable(other.output()));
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
        // (given up once looked at enough: the wait made short, see above)
        SetDayLockWait(30000);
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
        bool ending = false;
        QTimer look;
        look.setInterval(100);
        connect(&look, &QTimer::timeout, [&] {
            if (!w || !waiting->isVisible())
                return;
            seen << waiting->text();
            w->update();
            if (seen.size() == 3 && (end == QLatin1String("stop") || end == QLatin1String("wait on")))
                QTest::keyClick(w->findChild<QPushButton *>(QStringLiteral("Command1")), Qt::Key_Escape);
            if (!ending && seen.size() >= 6 && paints.count >= 2) {
                ending = true;
                if (end == QLatin1String("give up"))
                    SetDayLockWait(250);
                else
                    other.letGo();
            }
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
