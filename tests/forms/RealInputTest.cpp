#include "../billing/BillingFixture.h"
#include "SameDayRace.h"
#include "ShellFixture.h"
#include "TestMain.h"

#include "app/PasswordHash.h"
#include "common/DayLock.h"
#include "app/forms/DbList.h"
#include "app/forms/Main.h"
#include "core/Messages.h"
#include "ui/FormKit.h"
#include "ui/MessageBoxes.h"
#include "ui/WorkArea.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QWindow>

#include <algorithm>
#include <functional>
#include <thread>
#include <csignal>
#include <sys/prctl.h>
#include <memory>

using namespace kovra;
using namespace kovra::test;

// The program's windows under a real X server, driven by the input a person
// gives: key presses and clicks that the X server sends (xdotool), which
// reach the windows the way an operator's do, through the window system and
// the top-level window, not handed to a widget. The parent starts its own
// server and runs the windows in a child of its own on it.
namespace realinputtest {

// --- in the child, on the X server ---------------------------------------

bool xdo(const QStringList &args) { return QProcess::execute(QStringLiteral("xdotool"), args) == 0; }

void clickAt(const QPoint &global)
{
    xdo({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(global.x()), QString::number(global.y()),
         QStringLiteral("click"), QStringLiteral("1")});
}

void click(const QWidget *w) { clickAt(w->mapToGlobal(w->rect().center())); }

void press(const char *key) { xdo({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QString::fromLatin1(key)}); }

// The close button of a window's frame in the work area.
QPoint closeButtonOf(QMdiSubWindow *frame)
{
    QStyleOptionTitleBar opt;
    opt.initFrom(frame);
    opt.subControls = QStyle::SC_All;
    opt.titleBarFlags = frame->windowFlags();
    opt.titleBarState = int(frame->windowState());
    opt.text = frame->windowTitle();
    opt.rect = QRect(0, 0, frame->width(), frame->style()->pixelMetric(QStyle::PM_TitleBarHeight, &opt, frame));
    const QRect r = frame->style()->subControlRect(QStyle::CC_TitleBar, &opt, QStyle::SC_TitleBarCloseButton, frame);
    return frame->mapToGlobal(r.center());
}

// The message boxes on the screen.
QList<QMessageBox *> boxesShown()
{
    QList<QMessageBox *> out;
    const QList<QWidget *> tops = QApplication::topLevelWidgets();
    for (QWidget *w : tops)
        if (auto *b = qobject_cast<QMessageBox *>(w); b && b->isVisible())
            out << b;
    return out;
}

QMessageBox *boxSaying(const QString &start)
{
    const QList<QMessageBox *> boxes = boxesShown();
    for (QMessageBox *b : boxes)
        if (b->text().startsWith(start))
            return b;
    return nullptr;
}

// Steps the test takes as the windows come, each tried every tenth of a
// second until it is done: the windows' own loops (a run's wait, a box's)
// keep the steps going, so a step never waits for them.
class Script : public QObject {
public:
    using Step = std::function<bool()>;
    void add(const QString &name, Step step) { m_steps.append({name, std::move(step)}); }
    void start()
    {
        m_stepTime.start();
        connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
        m_timer.start(100);
    }
    bool done() const { return m_at >= m_steps.size() || !m_failed.isEmpty(); }
    QString failed() const { return m_failed; }

private:
    void tick()
    {
        // Failed, the script closes every box that comes, so that the loops
        // under them end and the failure is told.
        if (!m_failed.isEmpty()) {
            for (QMessageBox *b : boxesShown())
                b->done(QMessageBox::No);
            return;
        }
        if (done() || m_ticking)
            return;
        m_ticking = true;
        if (m_steps[m_at].second()) {
            ++m_at;
            m_stepTime.restart();
        } else if (m_stepTime.elapsed() > 40000) {
            m_failed = QStringLiteral("no \"%1\" within 40 s").arg(m_steps[m_at].first);
            qWarning("%s", qPrintable(m_failed));
        }
        m_ticking = false;
        if (m_at >= m_steps.size())
            m_timer.stop();
    }
    QList<QPair<QString, Step>> m_steps;
    int m_at = 0;
    QString m_failed;
    QTimer m_timer;
    QElapsedTimer m_stepTime;
    bool m_ticking = false;
};

// A step that answers the box saying `start` as an operator does: once the
// box is on the screen a moment, a click on its `button` (again if the first
// did not take); done when the box has gone. `text` is what it said.
Script::Step answer(const QString &start, QMessageBox::StandardButton button, QString *text)
{
    struct State {
        QPointer<QMessageBox> box;
        bool seen = false;
        QElapsedTimer shown, clicked;
    };
    auto state = std::make_shared<State>();
    return [start, button, text, state] {
        if (!state->seen) {
            QMessageBox *b = boxSaying(start);
            if (!b || !b->windowHandle() || !b->windowHandle()->isExposed())
                return false;
            state->box = b;
            state->seen = true;
            *text = b->text();
            state->shown.start();
            return false;
        }
        if (!state->box || !state->box->isVisible())
            return true;
        if (state->shown.elapsed() < 300 || (state->clicked.isValid() && state->clicked.elapsed() < 1500))
            return false;
        QAbstractButton *b = state->box->button(button);
        click(b ? b : state->box->buttons().value(0));
        state->clicked.start();
        return false;
    };
}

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

// The small day of the bills' tests as a company the program logs into:
// its administrator ADMIN and a company list in a program folder of its own.
struct LoggedCompany {
    SmallDay day;
    QTemporaryDir home;
    QByteArray oldHome = qgetenv("KOVRA_HOME");
    LoggedCompany()
    {
        qputenv("KOVRA_HOME", home.path().toUtf8());
        if (TestDb::onPostgres())
            qputenv("KOVRA_DBACCOUNTUSER2", qgetenv("PGUSER"));
        db::Database &db = day.db();
        db.exec(QStringLiteral("UPDATE {CUPARA} SET DEFAULTEXCHANGE = 'NSE', FOVERSION = 80"));
        db.exec(QStringLiteral("INSERT INTO {USERFILE} (USERID, USERNAME, PASSWRD1, RECORDID, RECORDID1, MULTILOGIN) "
                               "VALUES ('ADMIN', 'ADMIN NAME', ?, '00', '00', 'Y')"),
                {app::hashPassword(QStringLiteral("ADMIN1A"))});
        QFile list(home.filePath(QStringLiteral("dblist.dbl")));
        if (list.open(QIODevice::WriteOnly | QIODevice::Text))
            QTextStream(&list) << "Kovra Test Broking|"
                               << (TestDb::onPostgres() ? QStringLiteral("postgres:///") + day.t.source().database : day.t.source().path)
                               << '|' << day.t.owner() << '\n';
    }
    ~LoggedCompany()
    {
        qputenv("KOVRA_HOME", oldHome);
        qunsetenv("KOVRA_DBACCOUNTUSER2");
    }
    int bills() { return day.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {CUBILL}")).toInt(); }
};

// The program's own message boxes, on the screen, for as long as it lasts.
struct OnScreenBoxes : ui::MessageBoxes {
    OnScreenBoxes() { Messages::install(this); }
    ~OnScreenBoxes() override { Messages::install(nullptr); }
};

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
    m.setMachine(testMachine());
    m.startUp();
    m.resize(1200, 900);
    m.show();
    if (!QTest::qWaitForWindowExposed(&m))
        return nullptr;
    m.activateWindow();
    if (!QTest::qWaitForWindowActive(&m) || d.logins != 1)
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
        bool waitedOn = false;
        QElapsedTimer since;
        Script s;
        s.add(QStringLiteral("Proceed clicked"), [&] {
            click(frame->findChild<QPushButton *>(QStringLiteral("Command4")));
            return true;
        });
        s.add(QStringLiteral("the run waits"), [&] { return waiting && waiting->isVisible(); });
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
                if (!boxesShown().isEmpty() || !waiting || !waiting->isVisible())
                    return true;
                waitedOn = since.elapsed() > 1000;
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
    // takes the day.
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
        Script s;
        s.add(QStringLiteral("Proceed clicked"), [&] {
            click(frame->findChild<QPushButton *>(QStringLiteral("Command4")));
            return true;
        });
        QString waitedFor;
        s.add(QStringLiteral("the run waits"), [&] {
            waitedFor = waiting ? waiting->text() : QString();
            return waiting && waiting->isVisible();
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
        atTheEnd.counts = [&] { return kit && kit->isRunning() && waiting && !waiting->isVisible() && !QApplication::activeModalWidget(); };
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
            QVERIFY2(asked.contains(QStringLiteral("Bill Posting ( MTM+Expiry ) is still running.\nYes: you are logged out once it has finished. "
                                                   "No: you stay logged in.")),
                     qPrintable(all));
        QCOMPARE(c.bills() > 0, yes && told(QStringLiteral("BILL POSTED")));
        if (leaving && yes && atTheEnd.count > 0) {
            QTRY_VERIFY2(m.programEnded(), "the operator was not logged out once the run had ended");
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
};

// --- in the parent ----------------------------------------------------------

// An X server of the test's own: Xvfb on the first free display.
class XServer {
public:
    XServer()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            return;
        m_server.setProgram(xvfb);
        m_server.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                               QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        m_server.setProcessChannelMode(QProcess::SeparateChannels);
        // the server goes with the test, even one cut off by its time limit
        m_server.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_server.start();
        if (!m_server.waitForStarted(10000))
            return;
        QByteArray said;
        QDeadlineTimer deadline(30000);
        while (!said.contains('\n') && !deadline.hasExpired() && m_server.state() == QProcess::Running) {
            m_server.waitForReadyRead(500);
            said += m_server.readAllStandardOutput();
        }
        bool ok = false;
        const int display = said.trimmed().toInt(&ok);
        if (ok)
            m_display = QStringLiteral(":%1").arg(display);
    }
    ~XServer()
    {
        if (m_server.state() == QProcess::NotRunning)
            return;
        m_server.terminate();
        if (!m_server.waitForFinished(10000)) {
            m_server.kill();
            m_server.waitForFinished();
        }
    }
    QString display() const { return m_display; }

private:
    QProcess m_server;
    QString m_display;
};

int realInput(const QStringList &args)
{
    RealInputChild child;
    return QTest::qExec(&child, QStringList{QStringLiteral("realInput")} + args);
}

} // namespace realinputtest
using namespace realinputtest;

KOVRA_CHILD(realInput, realInput)
KOVRA_CHILD(billTheDayElsewhere, billTheDay)
KOVRA_CHILD(lockTheBillsElsewhere, lockTheBills)
KOVRA_CHILD(lockTheCompanyElsewhere, lockTheCompany)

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
    }
    void theWindowsAnswerRealInputWhileARunWaits()
    {
        QFETCH(QString, function);
        QFETCH(int, results);
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QSKIP("xdotool is not installed (scripts/setup installs it)");
        XServer x;
        if (x.display().isEmpty())
            QSKIP("no X server could be started (Xvfb, which scripts/setup installs)");
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), x.display());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("XAUTHORITY"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(selfPath(), {QStringLiteral("--child"), QStringLiteral("realInput"), function});
        QVERIFY(child.waitForStarted());
        // within the test function's own limit (five minutes, or what
        // QTEST_FUNCTION_TIMEOUT gives a slower build), so that a child that
        // hangs is stopped and what it did is shown
        const int limit = qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT") ? qEnvironmentVariableIntValue("QTEST_FUNCTION_TIMEOUT") : 300000;
        const bool finished = child.waitForFinished(std::max(limit - 30000, 60000));
        if (!finished) {
            child.kill();
            child.waitForFinished();
        }
        const QString output = QString::fromLocal8Bit(child.readAll());
        // what the child says but its passed rows and the platform's notes,
        // which would crowd a failure out of the message
        QStringList said = output.split(QLatin1Char('\n'));
        said.removeIf([](const QString &line) {
            return line.startsWith(QLatin1String("PASS ")) || line.contains(QLatin1String("propagateSizeHints"))
                || line.contains(QLatin1String("XDG_RUNTIME_DIR"));
        });
        const QByteArray told = said.join(QLatin1Char('\n')).toLocal8Bit();
        QVERIFY2(finished, told.constData());
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, told.constData());
        QVERIFY2(output.contains(QStringLiteral("Totals: %1 passed, 0 failed").arg(results)), told.constData());
    }
};

KOVRA_TEST(RealInputTest)
#include "RealInputTest.moc"
