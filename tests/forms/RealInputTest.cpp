#include "RealInput.h"
#include "SameDayRace.h"
#include "TestMain.h"

#include "common/DayLock.h"
#include "app/forms/DbList.h"
#include "app/forms/LoginForm.h"
#include "app/forms/Main.h"
#include "core/Messages.h"
#include "ui/FormKit.h"
#include "ui/WorkArea.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QWindow>

#include <algorithm>
#include <functional>
#include <thread>
#include <memory>

using namespace kovra;
using namespace kovra::test;

// Runs that wait for what another operator holds, driven as an operator
// drives them under a real X server (RealInput.h).
namespace realinputtest {

using namespace kovra::test::realinput;

// A step that answers every box as it comes, as an operator does: the modal
// box first (the others wait behind it), a question with Yes or No as `yes`
// says, a message with OK; each clicked once it has been on the screen a
// moment, again if the click did not take. `asked` gets what each said. Done
// once no box stands and `ended` says the run is over.
Script::Step answerAll(bool yes, QStringList *asked, std::function<bool()> ended)
{
    struct State {
        QPointer<QMessageBox> box;
        QElapsedTimer shown, clicked;
        QList<QPointer<QMessageBox>> seen;
    };
    auto state = std::make_shared<State>();
    const auto take = [asked, state](QMessageBox *box) {
        state->box = box;
        state->clicked.invalidate();
        state->shown.start();
        if (!state->seen.contains(box)) {
            state->seen << box;
            *asked << box->text();
        }
    };
    return [yes, ended = std::move(ended), state, take] {
        // A modal box that comes in front of the box being answered (the
        // run's own question over an exit's question asked meanwhile) keeps
        // every click from it: answered first, as the operator would.
        auto *modal = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (modal && modal != state->box && modal->isVisible() && modal->windowHandle() && modal->windowHandle()->isExposed()) {
            take(modal);
            return false;
        }
        if (state->box && state->box->isVisible()) {
            if (state->shown.elapsed() < 300 || (state->clicked.isValid() && state->clicked.elapsed() < 1500))
                return false;
            QAbstractButton *b = state->box->button(yes ? QMessageBox::Yes : QMessageBox::No);
            if (!b)
                b = state->box->button(QMessageBox::Ok);
            click(b ? b : state->box->buttons().value(0));
            state->clicked.start();
            return false;
        }
        state->box = nullptr;
        state->clicked.invalidate();
        QMessageBox *next = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!next || !next->isVisible())
            next = boxesShown().value(0);
        if (!next)
            return ended();
        if (!next->windowHandle() || !next->windowHandle()->isExposed())
            return false;
        take(next);
        return false;
    };
}

// Another operator billing NSE's day, in a process of its own.
int billTheDay(const QStringList &args)
{
    return holdOperator(args, [](db::Database &db) {
        LockDay(db, DayRun::Bills, QStringLiteral("NSE"), QDate(2025, 6, 16), QStringLiteral("OPER2"));
    });
}

// Another session keeping the bills' table from being written (as psql, a
// report or a backup may), in a process of its own.
int lockTheBills(const QStringList &args)
{
    return holdOperator(args, [](db::Database &db) { db.exec(QStringLiteral("LOCK TABLE {CUBILL} IN SHARE MODE")); });
}

// Another session keeping the company's parameters locked (as an operator
// may with psql's LOCK TABLE), in a process of its own.
int lockTheCompany(const QStringList &args)
{
    return holdOperator(args, [](db::Database &db) { db.exec(QStringLiteral("LOCK TABLE {CUPARA} IN ACCESS EXCLUSIVE MODE")); });
}

// Another session keeping the users' table from being read (as the owner's
// psql may) or, on a company file, written: what the login needs, in a
// process of its own.
int lockTheUsers(const QStringList &args)
{
    return holdOperator(args, [](db::Database &db) {
        db.exec(TestDb::onPostgres() ? QStringLiteral("LOCK TABLE {USERFILE} IN ACCESS EXCLUSIVE MODE")
                                     : QStringLiteral("UPDATE {USERFILE} SET USERNAME = USERNAME"));
    });
}

// Counts what a widget paints.
struct Paints : QObject {
    int count = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        count += e->type() == QEvent::Paint;
        return false;
    }
};

// Counts the presses the window system delivers while `counts` says so.
struct Presses : QObject {
    std::function<bool()> counts;
    int count = 0;
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (e->type() == QEvent::MouseButtonPress && qobject_cast<QWindow *>(watched) && counts())
            ++count;
        return false;
    }
};

// The main window on the real screen, logged into the company as ADMIN, with
// Bill Posting open in it: its frame (null when it did not open).
QMdiSubWindow *openBillPosting(app::Main &m, Driver &d)
{
    if (!showLoggedIn(m, d))
        return nullptr;
    d.leaveCompanyList = true; // a logout ends the program
    m.openMenuItem(QStringLiteral("poscar"));
    QMdiSubWindow *frame = nullptr;
    for (QMdiSubWindow *f : m.findChildren<QMdiSubWindow *>())
        if (f->findChild<QPushButton *>(QStringLiteral("Command4")) && f->isVisible())
            frame = f;
    QTest::qWait(200);
    return frame;
}

class RealInputChild : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A row whose program ended asked the application to quit, which every
    // later box's loop would obey at once: the application's loop takes the
    // request and forgets it.
    void cleanup()
    {
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
    }

    // Bill Posting waits for NSE's day, which another operator's run holds
    // (a company file: the file). Each way out is taken as an operator takes
    // it, and asks at once; Yes stops the run, says that nothing was posted
    // and takes the way out; No lets the run wait on and post. Before, a key
    // or click the window system sent while a run waited was swallowed at
    // the top-level window, and an Exit button with a handler of its own
    // was greyed: nothing asked, nothing happened until the wait ended.
    void aWayOutOfAWaitAsksAndDoesWhatIsAnswered_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("stop");
        QTest::newRow("Esc, stopped") << "esc" << true;
        QTest::newRow("Esc, waiting on") << "esc" << false;
        QTest::newRow("the Exit button, stopped") << "exit" << true;
        QTest::newRow("the frame's close button, stopped") << "close" << true;
        QTest::newRow("LOG OUT, stopped") << "logout" << true;
        QTest::newRow("LOG OUT, waiting on") << "logout" << false;
        QTest::newRow("the main menu's Exit (a logout), stopped") << "mainexit" << true;
    }
    void aWayOutOfAWaitAsksAndDoesWhatIsAnswered()
    {
        QFETCH(QString, way);
        QFETCH(bool, stop);
        LoggedCompany c;
        OnScreenBoxes boxes;
        Driver d;
        auto driver = d.install();
        app::Main m;
        QMdiSubWindow *frame = openBillPosting(m, d);
        QVERIFY(frame);
        QPointer<QMdiSubWindow> framed(frame);
        // another operator's run holds the day once ADMIN is in (a company
        // file's login writes)
        HoldingOperator other(c.day.t, QStringLiteral("billTheDayElsewhere"));
        QVERIFY2(other.holds(), qPrintable(other.output()));
        const QString holder = dayHolderSession(c.day.db());

        // (the window goes once a way out is taken)
        const QPointer<QLabel> waiting = frame->findChild<QLabel *>(QStringLiteral("DayWait"));
        QVERIFY(waiting);
        QString asked, told;
        bool waitedOn = false, keyboardBack = false;
        QElapsedTimer since;
        Script s;
        s.add(QStringLiteral("Proceed clicked"), [&] {
            click(frame->findChild<QPushButton *>(QStringLiteral("Command4")));
            return true;
        });
        s.add(QStringLiteral("the run waits"), [&] { return waiting && waiting->isVisible() && waiting->text().startsWith(QStringLiteral("Waiting: ")); });
        s.add(QStringLiteral("the way out taken"), [&] {
            if (way == QLatin1String("esc"))
                press("Escape");
            else if (way == QLatin1String("exit"))
                click(frame->findChild<QPushButton *>(QStringLiteral("Command2")));
            else if (way == QLatin1String("close"))
                clickAt(closeButtonOf(frame));
            else if (way == QLatin1String("logout"))
                click(m.findChild<QToolBar *>(QStringLiteral("Toolbar1"))->widgetForAction(m.toolbarButton(8)));
            else
                clickAt(m.menuBar()->mapToGlobal(m.menuBar()->actionGeometry(m.findChild<QAction *>(QStringLiteral("exit"))).center()));
            return true;
        });
        s.add(QStringLiteral("the question answered"), answer(QString(), stop ? QMessageBox::Yes : QMessageBox::No, &asked));
        if (stop) {
            // the run stopped at the answer: the day may go at once, the run
            // posts nothing, and a logout that follows writes its row
            s.add(QStringLiteral("the holder let go"), [&] {
                other.letGo();
                return true;
            });
            s.add(QStringLiteral("the stop told and read"), answer(QStringLiteral("The run was stopped while it waited"), QMessageBox::Ok, &told));
        } else {
            s.add(QStringLiteral("waiting on a second, nothing else asked"), [&] {
                if (!since.isValid())
                    since.start();
                if (!boxesShown().isEmpty() || !waiting || !waiting->isVisible() || !waiting->text().startsWith(QStringLiteral("Waiting: ")))
                    return true;
                waitedOn = since.elapsed() > 1000;
                // the question asked meanwhile, answered, gave the keyboard back
                keyboardBack = QGuiApplication::focusWindow() == m.windowHandle() && framed
                               && framed->isAncestorOf(QApplication::focusWidget());
                return waitedOn;
            });
            s.add(QStringLiteral("the holder let go"), [&] {
                other.letGo();
                return true;
            });
            // the run goes on: its bills are posted and the day asked about
            s.add(QStringLiteral("the run's own question"), answer(QString(), QMessageBox::No, &told));
            s.add(QStringLiteral("the run ended"), [&] {
                if (QMessageBox *b = boxesShown().value(0)) {
                    QAbstractButton *no = b->button(QMessageBox::No);
                    click(no ? no : b->buttons().value(0));
                    QTest::qSleep(500);
                    return false;
                }
                return framed && framed->findChild<QPushButton *>(QStringLiteral("Command4"))->isEnabled() && waiting && !waiting->isVisible();
            });
        }
        s.start();
        QVERIFY(QTest::qWaitFor([&] { return s.done(); }, 180000));
        QString onScreen;
        for (QMessageBox *b : boxesShown())
            onScreen += QStringLiteral(" | box: ") + b->text();
        if (waiting && waiting->isVisible())
            onScreen += QStringLiteral(" | the window: ") + waiting->text();
        QVERIFY2(s.failed().isEmpty(),
                 qPrintable(s.failed() + QStringLiteral(" | asked: ") + asked + QStringLiteral(" | told: ") + told + onScreen));
        QVERIFY2(other.ended(), qPrintable(other.output()));

        const QString held = TestDb::onPostgres() ? QStringLiteral("NSE 16-06-2025 is being billed by OPER2 (%1)").arg(holder)
                                                  : QStringLiteral("the company file is being written by OPER2's run (NSE 16-06-2025 "
                                                                   "is being billed, since 10:30:00)");
        const bool leaving = way == QLatin1String("logout") || way == QLatin1String("mainexit");
        if (leaving)
            QCOMPARE(asked, QStringLiteral("A run of %1 is waiting: %2.\nStop it and %3? Yes: nothing of it is posted and %4. No: it goes "
                                           "on waiting.")
                                .arg(QStringLiteral("Bill Posting ( MTM+Expiry )"), held, QStringLiteral("log out"),
                                     QStringLiteral("you are logged out")));
        else
            QVERIFY2(asked.startsWith(QStringLiteral("Bill Posting ( MTM+Expiry ) is waiting: %1.\nStop its run and close the window?").arg(held)),
                     qPrintable(asked));
        if (stop) {
            QCOMPARE(told, QStringLiteral("The run was stopped while it waited (%1): nothing was posted.").arg(held));
            QCOMPARE(c.bills(), 0);
            if (leaving)
                QTRY_VERIFY2(m.programEnded(), "the operator was not logged out");
            else
                QTRY_VERIFY2(!framed, "the window did not close");
        } else {
            QVERIFY2(waitedOn, "the run did not wait on");
            QVERIFY2(keyboardBack, "the keyboard was not back in the waiting window");
            QVERIFY2(!told.isEmpty(), "the run did not go on");
            QVERIFY(framed);
            QVERIFY(!m.programEnded());
        }
    }

    // A way out pressed again and again (20 times a second) across
    // the end of a wait. LOG OUT or Exit taken in the wait's last moment
    // reached the main window's "... is still running" question, a modal box
    // the wait's input filter kept every click and key from: the run stood
    // still under it, its transaction and the day held, until the program
    // was killed. Now every box that comes takes the clicks that answer it
    // (Yes in one row, No in the other), the run goes on and tells its
    // outcome, no transaction is left open and the other operator's next run
    // takes the day. The run's own question came over the "still running"
    // one, centred on the same window (14 of 14 tries), which stayed up
    // after the run had ended: no box lies under another now, and the
    // question goes with the run when it ends unanswered. Gone so, it took
    // the LOG OUT with it (the question stood a tenth of a second between
    // the run's question and its result): the LOG OUT is taken once the run
    // has ended.
    void aWayOutPressedAsTheWaitEndsFreezesNothing_data()
    {
        QTest::addColumn<QString>("holder");
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("yes");
        QList<QPair<QString, QString>> waits; // the holding child, the wait's name
        if (TestDb::onPostgres())
            waits = {{QStringLiteral("billTheDayElsewhere"), QStringLiteral("the day's wait")},
                     {QStringLiteral("lockTheBillsElsewhere"), QStringLiteral("a table's wait")}};
        else
            waits = {{QStringLiteral("billTheDayElsewhere"), QStringLiteral("the company file's wait")}};
        const QList<QPair<QString, QString>> ways = {{QStringLiteral("logout"), QStringLiteral("LOG OUT")},
                                                     {QStringLiteral("mainexit"), QStringLiteral("the main menu's Exit")},
                                                     {QStringLiteral("exit"), QStringLiteral("the Exit button")}};
        // (the Exit button's clicks asked nothing once the wait had ended:
        // its rows answer only the run's own questions)
        for (const auto &[holder, wait] : waits)
            for (const auto &[way, name] : ways)
                for (const bool yes : {true, false})
                    if (yes || way != QLatin1String("exit"))
                        QTest::newRow(qPrintable(QStringLiteral("%1 as %2 ends, answered %3").arg(name, wait, yes ? QStringLiteral("Yes") : QStringLiteral("No"))))
                            << holder << way << yes;
    }
    void aWayOutPressedAsTheWaitEndsFreezesNothing()
    {
        QFETCH(QString, holder);
        QFETCH(QString, way);
        QFETCH(bool, yes);
        LoggedCompany c;
        OnScreenBoxes boxes;
        Driver d;
        auto driver = d.install();
        app::Main m;
        QMdiSubWindow *frame = openBillPosting(m, d);
        QVERIFY(frame);
        const QPointer<QMdiSubWindow> framed(frame);
        // to the right: the boxes come in the middle, over what is clicked otherwise
        frame->move(660, 0);
        QTest::qWait(100);
        const QPointer<ui::FormKit> kit(frame->findChild<ui::FormKit *>());
        QVERIFY(kit);
        const qint64 session = TestDb::onPostgres() ? m.session().db().scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong() : 0;
        HoldingOperator other(c.day.t, holder);
        QVERIFY2(other.holds(), qPrintable(other.output()));

        QWidget *target = way == QLatin1String("exit") ? static_cast<QWidget *>(frame->findChild<QPushButton *>(QStringLiteral("Command2")))
                                                       : m.findChild<QToolBar *>(QStringLiteral("Toolbar1"))->widgetForAction(m.toolbarButton(8));
        QPoint at = target->mapToGlobal(target->rect().center());
        if (way == QLatin1String("mainexit"))
            at = m.menuBar()->mapToGlobal(m.menuBar()->actionGeometry(m.findChild<QAction *>(QStringLiteral("exit"))).center());
        const QPointer<QLabel> waiting = frame->findChild<QLabel *>(QStringLiteral("DayWait"));
        QVERIFY(waiting);
        QProcess clicker;
        QElapsedTimer clicking;
        std::thread letGo;
        const auto joined = qScopeGuard([&] {
            if (letGo.joinable())
                letGo.join();
        });
        QStringList asked;
        BoxWatch watch;
        const QString stillRunning = QStringLiteral("Bill Posting ( MTM+Expiry ) is still running.\nYes: you are logged out once it has "
                                                    "finished. No: you stay logged in.");
        // A question about a run that has ended, standing: told at once.
        QString stale;
        QTimer looking;
        connect(&looking, &QTimer::timeout, [&] {
            if (QMessageBox *b = boxSaying(stillRunning); b && stale.isEmpty() && kit && !kit->isRunning())
                stale = QStringLiteral("the question stood after the run had ended");
        });
        looking.start(20);
        Script s;
        s.add(QStringLiteral("Proceed clicked"), [&] {
            click(frame->findChild<QPushButton *>(QStringLiteral("Command4")));
            return true;
        });
        QString waitedFor;
        s.add(QStringLiteral("the run waits"), [&] {
            waitedFor = waiting ? waiting->text() : QString();
            return waiting && waiting->isVisible() && waiting->text().startsWith(QStringLiteral("Waiting: "));
        });
        s.add(QStringLiteral("the clicks begun"), [&] {
            clicker.start(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()),
                                                      QString::number(at.y()), QStringLiteral("click"), QStringLiteral("--repeat"),
                                                      QStringLiteral("40"), QStringLiteral("--delay"), QStringLiteral("50"), QStringLiteral("1")});
            clicking.start();
            return true;
        });
        // (this step runs between two steps of the wait, a quarter of a
        // second apart: the holder lets go most of the next one later, so
        // that clicks come between the wait's last step and its end)
        s.add(QStringLiteral("the holder let go as the clicks go on"), [&] {
            if (clicking.elapsed() < 1000)
                return false;
            letGo = std::thread([&other] {
                QThread::msleep(200);
                other.letGo();
            });
            return true;
        });
        s.add(QStringLiteral("the clicks ended"), [&] { return clicker.state() == QProcess::NotRunning; });
        s.add(QStringLiteral("every box answered and the run ended"),
              answerAll(yes, &asked, [&] { return m.programEnded() || (kit && !kit->isRunning()); }));
        // The clicks that come once the wait is over, before the run's own
        // box (which keeps them from the main window): the edge itself. A
        // busy machine may deliver none there, and then the row shows only
        // that the clicks of the wait asked and were withdrawn.
        Presses atTheEnd;
        atTheEnd.counts = [&] {
            return kit && kit->isRunning() && waiting && !(waiting->isVisible() && waiting->text().startsWith(QStringLiteral("Waiting: ")))
                   && !QApplication::activeModalWidget();
        };
        qApp->installEventFilter(&atTheEnd);
        const auto counted = qScopeGuard([&] { qApp->removeEventFilter(&atTheEnd); });
        s.start();
        QVERIFY(QTest::qWaitFor([&] { return s.done(); }, 180000));
        QVERIFY2(s.failed().isEmpty(), qPrintable(s.failed() + QStringLiteral(" | asked: ") + asked.join(QStringLiteral(" | "))));
        QVERIFY2(other.ended(), qPrintable(other.output()));
        if (atTheEnd.count == 0)
            qWarning("no click came between the wait's end and the run's own box (asked: %s)", qPrintable(asked.join(QStringLiteral(" | "))));
        const QString kind = holder == QLatin1String("lockTheBillsElsewhere") ? QStringLiteral("Waiting: the table CUBILL is held by ")
                             : TestDb::onPostgres()                          ? QStringLiteral("Waiting: NSE 16-06-2025 is being billed by OPER2")
                                                                             : QStringLiteral("Waiting: the company file is being written by ");
        QVERIFY2(waitedFor.startsWith(kind), qPrintable(waitedFor));

        // The run went on past its wait and told its outcome: its day's
        // question, or (the other operator having billed the day since the
        // run's checks) that it posted nothing.
        const QString all = asked.join(QStringLiteral(" | "));
        const auto told = [&asked](const QString &start) {
            return std::any_of(asked.begin(), asked.end(), [&start](const QString &a) { return a.startsWith(start); });
        };
        QVERIFY2(told(QStringLiteral("BILL POSTED")) || told(QStringLiteral("NSE 16-06-2025 was billed by OPER2 on 16-06-2025 at ")),
                 qPrintable(all));
        const bool leaving = way != QLatin1String("exit");
        if (leaving && atTheEnd.count > 0)
            QVERIFY2(watch.shown.contains(stillRunning), qPrintable(watch.shown.join(QStringLiteral(" | "))));
        QVERIFY2(watch.stacked.isEmpty(), qPrintable(watch.stacked.join(QStringLiteral(" || "))));
        QVERIFY2(stale.isEmpty(), qPrintable(stale));
        QVERIFY(!boxSaying(stillRunning));
        QCOMPARE(c.bills() > 0, yes && told(QStringLiteral("BILL POSTED")));
        // The last question about leaving is what the operator last asked
        // for: logged out once the run had ended unless it was answered No.
        // Unanswered, it went with the wait or the run, and the LOG OUT
        // pressed then did nothing: it is taken once the run has ended.
        const std::optional<QMessageBox::StandardButton> last =
            watch.lastAnswerTo({stillRunning, QStringLiteral("A run of Bill Posting ( MTM+Expiry ) is waiting")});
        if (leaving && last && *last != QMessageBox::No) {
            QTRY_VERIFY2(m.programEnded(), qPrintable(QStringLiteral("the operator was not logged out once the run had ended: ")
                                                      + watch.shown.join(QStringLiteral(" | "))));
        } else {
            QTest::qWait(500);
            QVERIFY(!m.programEnded());
            QVERIFY(framed);
        }
        if (TestDb::onPostgres())
            QCOMPARE(c.day.t->scalar(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE pid = ? AND state LIKE 'idle in transaction%'"),
                                     {session})
                         .toInt(),
                     0);
        HoldingOperator next(c.day.t, QStringLiteral("billTheDayElsewhere"));
        QVERIFY2(next.holds(20000), qPrintable(next.output()));
        QVERIFY2(next.ended(), qPrintable(next.output()));
    }

    // A wait met as the company opens, before the main window is the
    // company's: the company list stood still, unpainted, until the holder
    // ended or the wait gave up after its 30 seconds, and nothing could be
    // done meanwhile. It is told in the list, which paints, and its ways out
    // ask at once as a run's do: Yes stops the opening (and so the program,
    // as leaving the list does), No waits on and logs in once the company is free.
    void aWaitAsTheCompanyOpensIsToldAndCanBeLeft_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("stop");
        QTest::newRow("Esc, stopped") << "esc" << true;
        QTest::newRow("the frame's close button, stopped") << "close" << true;
        QTest::newRow("the Exit button, waiting on") << "exit" << false;
    }
    void aWaitAsTheCompanyOpensIsToldAndCanBeLeft()
    {
        QFETCH(QString, way);
        QFETCH(bool, stop);
        LoggedCompany c;
        OnScreenBoxes boxes;
        HoldingOperator other(c.day.t, TestDb::onPostgres() ? QStringLiteral("lockTheCompanyElsewhere") : QStringLiteral("billTheDayElsewhere"));
        QVERIFY2(other.holds(), qPrintable(other.output()));
        // the list as the operator has it; the login filled in once it comes
        Driver d;
        QPointer<app::DbList> list;
        ui::ScopedModalRunner runner([&](QDialog &dialog) {
            if (auto *l = qobject_cast<app::DbList *>(&dialog)) {
                list = l;
                return dialog.exec();
            }
            return d.run(dialog);
        });
        app::Main m;
        m.setMachine(testMachine());
        m.resize(1200, 900);
        m.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m));
        QPointer<QLabel> waiting;
        Paints paints;
        QString waitedFor, asked, told;
        QElapsedTimer since;
        Script s;
        s.add(QStringLiteral("the company list shown"), [&] {
            if (!list || !list->isVisible() || !list->window()->windowHandle()->isExposed())
                return false;
            waiting = list->findChild<QLabel *>(QStringLiteral("DayWait"));
            list->installEventFilter(&paints);
            return true;
        });
        s.add(QStringLiteral("the company chosen"), [&] {
            const QRect cell = list->Grid1->visualRect(list->Grid1->model()->index(0, 1));
            clickAt(list->Grid1->viewport()->mapToGlobal(cell.center()));
            return true;
        });
        s.add(QStringLiteral("the opening waits a moment, told"), [&] {
            if (!waiting || !waiting->isVisible())
                return false;
            if (!since.isValid()) {
                since.start();
                paints.count = 0;
                waitedFor = waiting->text();
            }
            list->update(); // as a progress bar asks
            return since.elapsed() > 1000;
        });
        s.add(QStringLiteral("the way out taken"), [&] {
            if (way == QLatin1String("esc"))
                press("Escape");
            else if (way == QLatin1String("exit"))
                click(list->Command1);
            else
                clickAt(closeButtonOf(ui::frameOf(list)));
            return true;
        });
        s.add(QStringLiteral("the question answered"), answer(QString(), stop ? QMessageBox::Yes : QMessageBox::No, &asked));
        if (stop) {
            s.add(QStringLiteral("the stop told and read"), answer(QStringLiteral("The run was stopped while it waited"), QMessageBox::Ok, &told));
        } else {
            s.add(QStringLiteral("the holder let go"), [&] {
                other.letGo();
                return true;
            });
            s.add(QStringLiteral("logged in"), [&] { return d.loginClosed; });
        }
        s.start();
        m.startUp();
        QVERIFY(QTest::qWaitFor([&] { return s.done(); }, 120000));
        QVERIFY2(s.failed().isEmpty(), qPrintable(s.failed() + QStringLiteral(" | asked: ") + asked + QStringLiteral(" | told: ") + told));
        QVERIFY2(other.ended(), qPrintable(other.output()));

        QVERIFY2(waitedFor.startsWith(TestDb::onPostgres() ? QStringLiteral("Waiting: the table CUPARA is held by role ")
                                                           : QStringLiteral("Waiting: the company file is being written by ")),
                 qPrintable(waitedFor));
        QVERIFY2(paints.count >= 2, qPrintable(QString::number(paints.count)));
        const QString held = waitedFor.mid(9);
        QVERIFY2(asked.startsWith(QStringLiteral("Financial Year Selection is waiting: %1.\nStop its run and close the window?").arg(held)),
                 qPrintable(asked));
        if (stop) {
            QCOMPARE(told, QStringLiteral("The run was stopped while it waited (%1): nothing was posted.").arg(held));
            QTRY_VERIFY2(m.programEnded(), "the program did not end with the list");
            QVERIFY(!m.session().con3);
        } else {
            QCOMPARE(d.logins, 1);
            QVERIFY(!m.programEnded());
            QVERIFY(m.session().con3);
        }
    }

    // A login held up by another session past its wait (the owner's LOCK
    // TABLE of a table the sign-in reads or writes, the company file
    // written) showed the server's raw error and the program ended. The
    // wait is told in the login window, gives up in words, and the window
    // stays: once the holder has ended, LOGIN logs in.
    void aLoginHeldPastItsWaitSaysSoAndTakesLoginAgain()
    {
        LoggedCompany c;
        OnScreenBoxes boxes;
        db::setLockWait(3000);
        const auto restore = qScopeGuard([] { db::setLockWait(30000); });
        QPointer<app::DbList> list;
        QPointer<app::login> form;
        int result = -1;
        ui::ScopedModalRunner runner([&](QDialog &dialog) {
            if (auto *l = qobject_cast<app::DbList *>(&dialog))
                list = l;
            form = qobject_cast<app::login *>(&dialog);
            const int r = dialog.exec();
            if (form)
                result = r;
            return r;
        });
        app::Main m;
        m.setMachine(testMachine());
        m.resize(1200, 900);
        m.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m));
        std::unique_ptr<HoldingOperator> other;
        QString waitedFor, told;
        Script s;
        s.add(QStringLiteral("the company list shown"),
              [&] { return list && list->isVisible() && list->window()->windowHandle()->isExposed(); });
        s.add(QStringLiteral("the company chosen"), [&] {
            const QRect cell = list->Grid1->visualRect(list->Grid1->model()->index(0, 1));
            clickAt(list->Grid1->viewport()->mapToGlobal(cell.center()));
            return true;
        });
        s.add(QStringLiteral("the login shown, the users held"), [&] {
            if (!form || !form->isVisible() || !form->window()->windowHandle()->isExposed())
                return false;
            other = std::make_unique<HoldingOperator>(c.day.t, QStringLiteral("lockTheUsersElsewhere"));
            const bool held = other->holds(20000);
            if (!held)
                qWarning("holder: %s", qPrintable(other->output()));
            return held;
        });
        s.add(QStringLiteral("the user and password typed, LOGIN clicked"), [&] {
            click(form->Text1);
            xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("admin")});
            click(form->Text2);
            xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("admin1a")});
            click(form->Command2);
            return true;
        });
        s.add(QStringLiteral("the wait told"), [&] {
            const auto *waiting = form->findChild<QLabel *>(QStringLiteral("DayWait"));
            if (!waiting || !waiting->isVisible())
                return false;
            waitedFor = waiting->text();
            if (const QString pictures = qEnvironmentVariable("KOVRA_FORM_PICTURES"); !pictures.isEmpty())
                m.grab().save(QDir(pictures).filePath(QStringLiteral("login_waiting_for_a_table.png")));
            return true;
        });
        s.add(QStringLiteral("the refusal read"),
              answer(TestDb::onPostgres() ? QStringLiteral("The table USERFILE is still held by ") : QStringLiteral("The company file is still being written by "),
                     QMessageBox::Ok, &told));
        s.add(QStringLiteral("the login still open, the holder let go"), [&] {
            if (!form || !form->isVisible())
                return true; // told below
            return other->ended();
        });
        s.add(QStringLiteral("LOGIN again"), [&] {
            if (form && form->isVisible())
                click(form->Command2);
            return true;
        });
        s.add(QStringLiteral("logged in"), [&] { return !form || !form->isVisible(); });
        s.start();
        m.startUp();
        QVERIFY(QTest::qWaitFor([&] { return s.done(); }, 120000));
        QVERIFY2(s.failed().isEmpty(), qPrintable(s.failed() + QStringLiteral(" | waited: ") + waitedFor + QStringLiteral(" | told: ") + told));
        QVERIFY2(waitedFor.startsWith(TestDb::onPostgres() ? QStringLiteral("Waiting: the table USERFILE is held by role ")
                                                           : QStringLiteral("Waiting: the company file is being written by ")),
                 qPrintable(waitedFor));
        QVERIFY2(!told.contains(QLatin1String("ERROR")), qPrintable(told));
        QCOMPARE(result, int(QDialog::Accepted));
        QCOMPARE(m.session().LoginUser, QStringLiteral("ADMIN"));
        QVERIFY(!m.programEnded());
    }
};

int realInput(const QStringList &args) { return runChildTests<RealInputChild>("realInput", args); }

} // namespace realinputtest
using namespace realinputtest;

KOVRA_CHILD(realInput, realInput)
KOVRA_CHILD(billTheDayElsewhere, billTheDay)
KOVRA_CHILD(lockTheBillsElsewhere, lockTheBills)
KOVRA_CHILD(lockTheCompanyElsewhere, lockTheCompany)
KOVRA_CHILD(lockTheUsersElsewhere, lockTheUsers)

class RealInputTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The windows as an operator uses them, under an X server of the test's
    // own with real key presses and clicks: each row one test function of
    // the child, which gives so many results (its rows, and its start and end).
    void theWindowsAnswerRealInputWhileARunWaits_data()
    {
        QTest::addColumn<QString>("function");
        QTest::addColumn<int>("results");
        QTest::newRow("in the middle of a wait") << "aWayOutOfAWaitAsksAndDoesWhatIsAnswered" << 9;
        QTest::newRow("as the wait ends") << "aWayOutPressedAsTheWaitEndsFreezesNothing" << (TestDb::onPostgres() ? 12 : 7);
        QTest::newRow("as the company opens") << "aWaitAsTheCompanyOpensIsToldAndCanBeLeft" << 5;
        QTest::newRow("as the login waits") << "aLoginHeldPastItsWaitSaysSoAndTakesLoginAgain" << 3;
    }
    void theWindowsAnswerRealInputWhileARunWaits()
    {
        QFETCH(QString, function);
        QFETCH(int, results);
        realinput::expectUnderX({QStringLiteral("realInput"), function}, results);
    }
};

KOVRA_TEST(RealInputTest)
#include "RealInputTest.moc"
