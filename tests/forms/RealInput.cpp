/*
 * Starts a private X server, runs the test program again as a child on it, and gives that child
 * the means to click, press keys and follow the windows that come. The parent goes from
 * expectUnderX() to runUnderX(), which keeps an XServer alive around the child and judges it by
 * its exit and its totals line. In the child a Script polls its steps from a timer while the
 * windows' own loops run, and the steps built here keep their progress in shared state between
 * polls. BoxWatch listens beside them through an event filter on the application.
 */
#include "RealInput.h"

#include "app/PasswordHash.h"
#include "app/forms/Main.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QFile>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTest>
#include <QTextStream>
#include <QWindow>

#include <csignal>
#include <memory>
#include <sys/prctl.h>

namespace kovra::test::realinput {

namespace {

// An X server of the test's own: Xvfb on the first free display.
class XServer {
public:
    // Whatever fails on the way (no Xvfb, no start, no number told), the display stays empty, and
    // that is what runUnderX() tests for.
    XServer()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            return;
        m_server.setProgram(xvfb);
        // With -displayfd 1 the server picks a free display itself and writes its number to
        // standard output once it is ready, so reading the number also waits for the server.
        m_server.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                               QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        // Kept apart from standard error, whose messages would otherwise mix with the number.
        m_server.setProcessChannelMode(QProcess::SeparateChannels);
        // the server goes with the test, even one cut off by its time limit
        m_server.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_server.start();
        if (!m_server.waitForStarted(10000))
            return;
        QByteArray said;
        QDeadlineTimer deadline(30000);
        // The number may come in pieces: "1" and then "2\n" is display 12, so reading goes on to
        // the newline, the deadline or the server's end.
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
        // Also the case when Xvfb was not found or did not start.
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


} // namespace

// Blocks until xdotool has ended, so this process handles the input after the call returns, once
// its event loop runs again. False also when xdotool could not be started.
bool xdo(const QStringList &args) { return QProcess::execute(QStringLiteral("xdotool"), args) == 0; }

void clickAt(const QPoint &global)
{
    // --sync holds the click back until the pointer has moved; otherwise it could land at the old
    // place.
    xdo({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(global.x()), QString::number(global.y()),
         QStringLiteral("click"), QStringLiteral("1")});
}

// The X server gives the click to whatever window is on top at that point, so the widget's centre
// must be uncovered.
void click(const QWidget *w) { clickAt(w->mapToGlobal(w->rect().center())); }

void press(const char *key) { xdo({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QString::fromLatin1(key)}); }

// The button is no widget that could be looked up. The style is asked where it would draw it in a
// title bar of the frame's width, flags and state, and that place is mapped to the screen.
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

QList<QMessageBox *> boxesShown()
{
    QList<QMessageBox *> out;
    const QList<QWidget *> tops = QApplication::topLevelWidgets();
    for (QWidget *w : tops)
        if (auto *b = qobject_cast<QMessageBox *>(w); b && b->isVisible())
            out << b;
    return out;
}

// An empty `start` matches any box, which is how a step takes the first one found whatever it
// says.
QMessageBox *boxSaying(const QString &start)
{
    const QList<QMessageBox *> boxes = boxesShown();
    for (QMessageBox *b : boxes)
        if (b->text().startsWith(start))
            return b;
    return nullptr;
}

// Polled, with the state shared by all copies of the step. A box seen at 0 ms gets `act` at the
// first poll from 300 ms on, and again about 1500 ms later if it is still visible.
Script::Step closedWhenShown(std::function<QWidget *()> find, std::function<void(QWidget *)> act, std::function<void(QWidget *)> seen)
{
    struct State {
        QPointer<QWidget> box;
        bool seen = false;
        QElapsedTimer shown, acted;
    };
    auto state = std::make_shared<State>();
    return [find = std::move(find), act = std::move(act), seen = std::move(seen), state] {
        if (!state->seen) {
            QWidget *b = find();
            // A widget can be visible to Qt before its window is exposed on the X server, and a
            // click sent then could miss it.
            if (!b || !b->isVisible() || !b->window()->windowHandle() || !b->window()->windowHandle()->isExposed())
                return false;
            // Held through a QPointer, as the box may be deleted between two polls; a null pointer
            // then counts as closed.
            state->box = b;
            state->seen = true;
            if (seen)
                seen(b);
            state->shown.start();
            return false;
        }
        // (a box of its runner's own is gone with it)
        if (!state->box || !state->box->isVisible())
            return true;
        if (state->shown.elapsed() < 300 || (state->acted.isValid() && state->acted.elapsed() < 1500))
            return false;
        act(state->box);
        state->acted.start();
        return false;
    };
}

// Goes through three states over the polls: click the top menu, click the item once its popup is
// up, then wait until no popup is left. The step keeps a reference to `m`, which must outlive it.
Script::Step menuItemChosen(app::Main &m, const QString &item)
{
    auto clicked = std::make_shared<QElapsedTimer>();
    auto chosen = std::make_shared<bool>(false);
    return [&m, item, clicked, chosen] {
        QAction *action = m.menuAction(item);
        auto *popup = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (*chosen)
            return !popup;
        if (popup && popup->actions().contains(action) && popup->isVisible()) {
            clickAt(popup->mapToGlobal(popup->actionGeometry(action).center()));
            *chosen = true;
            return false;
        }
        // Another popup, or a click under 1500 ms old, is given time first: a second click on the
        // top menu could close what the first one opened.
        if (popup || (clicked->isValid() && clicked->elapsed() < 1500))
            return false;
        for (QAction *top : m.menuBar()->actions())
            if (top->menu() && top->menu()->actions().contains(action))
                clickAt(m.menuBar()->mapToGlobal(m.menuBar()->actionGeometry(top).center()));
        clicked->start();
        return false;
    };
}

// `text` is filled when the box shows, not when it closes, so it must point to a string that lives
// as long as the script.
Script::Step answer(const QString &start, QMessageBox::StandardButton button, QString *text)
{
    return closedWhenShown([start] { return boxSaying(start); },
                           [button](QWidget *w) {
                               auto *box = static_cast<QMessageBox *>(w);
                               QAbstractButton *b = box->button(button);
                               // A box without the wanted button is closed with its first one, so
                               // that the step can still end.
                               click(b ? b : box->buttons().value(0));
                           },
                           [text](QWidget *w) { *text = static_cast<QMessageBox *>(w)->text(); });
}

void Script::start()
{
    m_stepTime.start();
    connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
    m_timer.start(100);
}

// Tries the current step once per timer beat. A step that succeeds makes way for the next one on a
// later beat, so the event loop runs between two steps.
void Script::tick()
{
    // Failed, the script closes every box and dialog that comes, so that
    // the loops under them end and the failure is told.
    if (!m_failed.isEmpty()) {
        for (QMessageBox *b : boxesShown())
            b->done(QMessageBox::No);
        // Searches all widgets, not just the top-level ones, because a dialog shown inside a frame
        // of the work area is a child widget.
        for (QWidget *w : QApplication::allWidgets())
            if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible() && !qobject_cast<QMessageBox *>(d))
                d->reject();
        return;
    }
    // A step may run an event loop itself, in which the timer fires again; the flag keeps the step
    // from being entered a second time.
    if (done() || m_ticking)
        return;
    m_ticking = true;
    if (m_steps[m_at].second()) {
        ++m_at;
        // The 40 seconds count for each step alone: one that took 39 leaves the next its full
        // time.
        m_stepTime.restart();
    } else if (m_stepTime.elapsed() > 40000) {
        m_failed = QStringLiteral("no \"%1\" within 40 s").arg(m_steps[m_at].first);
        qWarning("%s", qPrintable(m_failed));
    }
    m_ticking = false;
    // Reached by success alone. After a failure the timer runs on, since the closing of boxes
    // above depends on it.
    if (m_at >= m_steps.size())
        m_timer.stop();
}

LoggedCompany::LoggedCompany()
{
    // `oldHome` was read by its member initialiser before this body runs, so it holds the value
    // from before the change.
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

LoggedCompany::~LoggedCompany()
{
    qputenv("KOVRA_HOME", oldHome);
    qunsetenv("KOVRA_DBACCOUNTUSER2");
}

int LoggedCompany::bills() { return day.t->scalar(QStringLiteral("SELECT COUNT(*) FROM {CUBILL}")).toInt(); }


BoxWatch::BoxWatch() { qApp->installEventFilter(this); }

BoxWatch::~BoxWatch() { qApp->removeEventFilter(this); }

// Returns false on each path, so it watches the events without holding any back.
bool BoxWatch::eventFilter(QObject *watched, QEvent *event)
{
    auto *box = qobject_cast<QMessageBox *>(watched);
    if (!box || event->type() != QEvent::Show)
        return false;
    m_seen.removeAll(nullptr);
    // A box hidden and shown again is noted once; the overlap check below still runs for each
    // showing.
    if (!m_seen.contains(box)) {
        m_seen << box;
        shown << box->text();
        // The index stays right for the later click because entries are appended to m_answers and
        // not removed.
        const qsizetype at = m_answers.size();
        // NoButton stands until a click replaces it, which tells a box that went unanswered from
        // one that was answered.
        m_answers.append({box->text(), QMessageBox::NoButton});
        connect(box, &QMessageBox::buttonClicked, this, [this, box, at](QAbstractButton *b) {
            m_clicked.append({box->text(), box->standardButton(b)});
            m_answers[at].second = box->standardButton(b);
        });
    }
    for (QMessageBox *other : boxesShown())
        if (other != box && other->frameGeometry().intersects(box->frameGeometry()))
            stacked << other->text() + QStringLiteral(" | ") + box->text();
    return false;
}

// Takes the earliest matching click, while lastAnswerTo() searches from the newest box back.
QMessageBox::StandardButton BoxWatch::clickedOn(const QString &start) const
{
    for (const auto &[text, button] : m_clicked)
        if (text.startsWith(start))
            return button;
    return QMessageBox::NoButton;
}

// The order of the boxes decides, not that of `starts`: if the first was answered Yes and a later
// match closed without a click, the result is NoButton, not Yes.
std::optional<QMessageBox::StandardButton> BoxWatch::lastAnswerTo(const QStringList &starts) const
{
    for (qsizetype i = m_answers.size() - 1; i >= 0; --i)
        for (const QString &start : starts)
            if (m_answers[i].first.startsWith(start))
                return m_answers[i].second;
    return std::nullopt;
}

// The driver must be installed before the call, as startUp() logs in through it. Waiting until the
// window is active matters for key presses, which go to the window that has the focus.
bool showLoggedIn(app::Main &m, Driver &d)
{
    m.setMachine(testMachine());
    m.startUp();
    m.resize(1200, 900);
    m.show();
    if (!QTest::qWaitForWindowExposed(&m))
        return false;
    m.activateWindow();
    return QTest::qWaitForWindowActive(&m) && d.logins == 1;
}

ChildUnderX runUnderX(const QStringList &childArgs, int results)
{
    ChildUnderX run;
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
        run.skipped = QStringLiteral("xdotool is not installed (scripts/setup installs it)");
        return run;
    }
    // Declared before the child process, so it is destroyed after it: the server outlives its
    // client on each return.
    XServer x;
    if (x.display().isEmpty()) {
        run.skipped = QStringLiteral("no X server could be started (Xvfb, which scripts/setup installs)");
        return run;
    }
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), x.display());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // It would name the access file of the surrounding session's server, not of this one.
    env.remove(QStringLiteral("XAUTHORITY"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(selfPath(), QStringList{QStringLiteral("--child")} + childArgs);
    if (!child.waitForStarted()) {
        run.told = "the child did not start";
        return run;
    }
    // within the test function's own limit (five minutes, or what
    // QTEST_FUNCTION_TIMEOUT gives a slower build), so that a child that
    // hangs is stopped and what it did is shown
    const int limit = qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT") ? qEnvironmentVariableIntValue("QTEST_FUNCTION_TIMEOUT") : 300000;
    // The default of 300000 ms gives the child 270000, leaving 30 seconds to stop it and report;
    // the wait is at least 60000.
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
    run.told = (finished ? QString() : QStringLiteral("(stopped: it did not end in time)\n")).toLocal8Bit() + said.join(QLatin1Char('\n')).toLocal8Bit();
    // The count is checked besides the exit code, so a child that ran fewer rows than expected
    // fails too. Three data rows with the start and end functions make "Totals: 5 passed, 0
    // failed".
    run.passed = finished && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0
                 && output.contains(QStringLiteral("Totals: %1 passed, 0 failed").arg(results));
    return run;
}

// QSKIP and QVERIFY2 return from this function, not from its caller, so a test should have nothing
// after the call that relies on the child having passed.
void expectUnderX(const QStringList &childArgs, int results)
{
    const ChildUnderX run = runUnderX(childArgs, results);
    if (!run.skipped.isEmpty())
        QSKIP(qPrintable(run.skipped));
    QVERIFY2(run.passed, run.told.constData());
}

} // namespace kovra::test::realinput
