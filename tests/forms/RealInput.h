#pragma once

#include "../billing/BillingFixture.h"
#include "ShellFixture.h"

#include "ui/MessageBoxes.h"

#include <QElapsedTimer>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <optional>

class QMdiSubWindow;

// The program's windows under a real X server, driven by the input a person
// gives: key presses and clicks that the X server sends (xdotool), which
// reach the windows the way an operator's do, through the window system and
// the top-level window, not handed to a widget. The parent starts its own
// server and runs the windows in a child of its own on it.
namespace kovra::test::realinput {

// --- in the child, on the X server ---------------------------------------

bool xdo(const QStringList &args);
void clickAt(const QPoint &global);
void click(const QWidget *w);
// A key as xdotool names it ("Escape", "alt+m").
void press(const char *key);
// The close button of a window's frame in the work area.
QPoint closeButtonOf(QMdiSubWindow *frame);
// The message boxes on the screen.
QList<QMessageBox *> boxesShown();
QMessageBox *boxSaying(const QString &start);

// Steps the test takes as the windows come, each tried every tenth of a
// second until it is done: the windows' own loops (a run's wait, a box's)
// keep the steps going, so a step never waits for them.
class Script : public QObject {
public:
    using Step = std::function<bool()>;
    void add(const QString &name, Step step) { m_steps.append({name, std::move(step)}); }
    void start();
    bool done() const { return m_at >= m_steps.size() || !m_failed.isEmpty(); }
    QString failed() const { return m_failed; }

private:
    void tick();
    QList<QPair<QString, Step>> m_steps;
    int m_at = 0;
    QString m_failed;
    QTimer m_timer;
    QElapsedTimer m_stepTime;
    bool m_ticking = false;
};

// A step that closes the box or window `find` gives as an operator does:
// once it is on the screen a moment, `act` (a click, a key), again if the
// first did not take; done when it has gone. `seen` is told it when it shows.
Script::Step closedWhenShown(std::function<QWidget *()> find, std::function<void(QWidget *)> act,
                             std::function<void(QWidget *)> seen = {});
// A step that answers the box saying `start` with a click on its `button`
// (closedWhenShown). `text` is what it said.
Script::Step answer(const QString &start, QMessageBox::StandardButton button, QString *text);

// Every message box that comes while it lives: what each said, whether two
// stood on the screen over one another (a box under another can be neither
// read nor answered), and the buttons the operator clicked on each.
class BoxWatch : public QObject {
public:
    BoxWatch();
    ~BoxWatch() override;
    QStringList shown;   // each box's text, the first time it shows
    QStringList stacked; // "A | B": B came while A stood under it
    // The button clicked on the box saying `start`: NoButton when none was.
    QMessageBox::StandardButton clickedOn(const QString &start) const;
    // The button clicked on the last box shown that says one of `starts`:
    // NoButton when it went unanswered; nothing when no such box came.
    std::optional<QMessageBox::StandardButton> lastAnswerTo(const QStringList &starts) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<QPointer<QMessageBox>> m_seen;
    QList<QPair<QString, QMessageBox::StandardButton>> m_clicked;
    QList<QPair<QString, QMessageBox::StandardButton>> m_answers; // each box as it came, and what it was answered
};

// A step that chooses the main window's menu item `item` with clicks: its
// top menu, then the item; done once the menu has closed.
Script::Step menuItemChosen(app::Main &m, const QString &item);

// The small day of the bills' tests as a company the program logs into:
// its administrator ADMIN and a company list in a program folder of its own.
struct LoggedCompany {
    SmallDay day;
    QTemporaryDir home;
    QByteArray oldHome = qgetenv("KOVRA_HOME");
    LoggedCompany();
    ~LoggedCompany();
    int bills();
};

// The program's own message boxes, on the screen, for as long as it lasts.
struct OnScreenBoxes : ui::MessageBoxes {
    OnScreenBoxes() { Messages::install(this); }
    ~OnScreenBoxes() override { Messages::install(nullptr); }
};

// The main window on the real screen, logged into the company as ADMIN
// through the driver, active: false when it is not.
bool showLoggedIn(app::Main &m, Driver &d);

// The test functions of `Child`, run as a child program named `name`.
template <class Child>
int runChildTests(const char *name, const QStringList &args)
{
    Child child;
    return QTest::qExec(&child, QStringList{QString::fromLatin1(name)} + args);
}

// --- in the parent ----------------------------------------------------------

// What a child run under an X server of its own said: `skipped` names what
// was missing to run it (xdotool, Xvfb); else `passed` says whether it
// ended well with `results` passed and none failed, and `told` is what it
// said but its passed rows and the platform's notes.
struct ChildUnderX {
    QString skipped;
    bool passed = false;
    QByteArray told;
};
ChildUnderX runUnderX(const QStringList &childArgs, int results);
// The test function's verdict on that child: skipped, passed or failed with
// what it said.
void expectUnderX(const QStringList &childArgs, int results);

} // namespace kovra::test::realinput
