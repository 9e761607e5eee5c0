#include "ui/FormKit.h"

#include "common/DayLock.h"
#include "common/ShowError.h"
#include "core/Messages.h"
#include "core/Refusal.h"
#include "db/Database.h"
#include "ui/WaitGate.h"

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

#include <optional>
#include <stdexcept>
#include <utility>

// The kit's runs: a handler guarded, a run's wait for its day, and the
// questions of closing a window while its choices or typed work would be lost.
namespace kovra::ui {

// Named, not anonymous: the folder may be built as one unity source.
namespace form_kit_runs {

// The kits whose handler is running (a run under way, waiting perhaps).
int g_running = 0;
// What is done once no kit's run goes.
QList<std::pair<QPointer<QObject>, std::function<void()>>> g_onceNoRun;

// A kit's run has ended: once it was the last, what waited for that is done.
void runEnded()
{
    if (g_running > 0)
        return;
    for (const auto &[context, what] : std::exchange(g_onceNoRun, {}))
        if (context)
            what();
}

// Does `what` once no kit's run goes (nor waits), `context` still there.
void afterRuns(QObject *context, std::function<void()> what)
{
    auto *poll = new QTimer(context);
    poll->setInterval(100);
    QObject::connect(poll, &QTimer::timeout, context, [poll, what = std::move(what)] {
        if (g_running > 0 || WaitGate::active())
            return;
        poll->stop();
        poll->deleteLater();
        what();
    });
    poll->start();
}

} // namespace form_kit_runs

RunGoing::RunGoing() { ++form_kit_runs::g_running; }

RunGoing::~RunGoing()
{
    --form_kit_runs::g_running;
    form_kit_runs::runEnded();
}

void FormKit::onceNoRunGoes(QObject *context, std::function<void()> what)
{
    form_kit_runs::g_onceNoRun.append({QPointer<QObject>(context), std::move(what)});
}

bool FormKit::guarded(const std::function<void()> &handler)
{
    // A handler of a window whose run is not the one waiting (a timer's:
    // what the operator does reaches no other window meanwhile) does not
    // start: it would reach the waiting run's open transaction, and a box it
    // showed would hold the run. Its timer comes again.
    if (m_running == 0 && WaitGate::active())
        return false;
    // Nor does one of the window whose run works off its thread (its own
    // timer's): the connection is the run's until it ends.
    if (m_offThread)
        return false;
    const bool outermost = m_running == 0;
    if (outermost)
        ++form_kit_runs::g_running;
    const auto counted = qScopeGuard([outermost] {
        if (!outermost)
            return;
        --form_kit_runs::g_running;
        form_kit_runs::runEnded();
    });
    // The handler may delete the form, and the kit with it.
    QPointer<FormKit> self(this);
    // A run that waits for a day another operator holds says so in the
    // window, which paints meanwhile.
    std::optional<ScopedDayWaitWatch> dayWait;
    if (m_running == 0)
        dayWait.emplace([self](const QString &waiting) {
            if (self)
                self->showDayWait(waiting);
        });
    ++m_running;
    const auto done = qScopeGuard([&] {
        if (self && --m_running == 0)
            runEnded();
    });
    // (what the handler sends on this thread is the window's own: see runOffThread)
    const db::WindowHandler onWindowsThread;
    try {
        handler();
        return true;
    } catch (const Refusal &r) {
        if (self)
            refuse(r);
        else
            r.show();
    } catch (const std::exception &e) {
        ShowError(e);
    }
    return false;
}

void FormKit::runEnded()
{
    // a question about stopping the run is moot now
    withdrawStopQuestion();
    m_stopWait = false;
    m_stopKept = false;
    m_workingOn.clear();
    // The operator closed the window while its run waited or worked, and
    // stopped it: the window closes without another question, unless it
    // holds typed work the question did not speak of.
    if (std::exchange(m_closeAfterRun, false))
        QTimer::singleShot(0, m_form, [self = QPointer<FormKit>(this)] {
            if (!self)
                return;
            if (self->m_holdsOnly)
                self->m_dirty = false;
            self->m_form->close();
        });
}

void FormKit::runUsingChoices(const std::function<void()> &handler)
{
    // A run or a report that went through has used the window's choices:
    // closing it loses nothing of them now.
    const QPointer<FormKit> self(this);
    if (guarded(handler) && self && m_holdsOnly == Holds::Criteria)
        m_dirty = false;
}

void FormKit::withdrawStopQuestion()
{
    m_stopAskedOfWait = false;
    const Messages::Withdraw withdraw = std::exchange(m_withdrawStop, {});
    if (!withdraw)
        return;
    withdraw();
    // (what the way out asked for besides the stop is its asker's again)
    if (const std::function<void()> withdrawn = std::exchange(m_stopWithdrawn, {}))
        withdrawn();
}

void FormKit::holdButtons(bool showLine)
{
    // While the run waits or works no button of the window may start
    // anything; its way out stays open, and asks.
    if (!m_buttonsHeld) {
        m_buttonsHeld = true;
        m_focusBeforeHold = m_form->focusWidget();
        for (QPushButton *b : std::as_const(m_buttons))
            if (b->isEnabled() && !m_exitButtons.contains(b)) {
                b->setEnabled(false);
                m_heldByWait << b;
            }
        m_focusAfterHold = m_form->focusWidget();
    }
    if (showLine)
        m_dayWait->show();
}

void FormKit::releaseButtons()
{
    m_dayWait->hide();
    m_dayWait->clear();
    m_buttonsHeld = false;
    for (const QPointer<QPushButton> &b : std::exchange(m_heldByWait, {}))
        if (b)
            b->setEnabled(true);
    // The keyboard where the operator left it (the button that started the
    // run, say), unless it went elsewhere meanwhile.
    const QPointer<QWidget> before = std::exchange(m_focusBeforeHold, nullptr), after = std::exchange(m_focusAfterHold, nullptr);
    if (before && before != after && m_form->focusWidget() == after && before->isEnabled())
        before->setFocus(Qt::OtherFocusReason);
}

void FormKit::showDayWait(const QString &waiting)
{
    if (!m_dayWait || m_offThread)
        return;
    if (waiting.isEmpty()) {
        // the wait is over: a question about stopping it is moot
        withdrawStopQuestion();
        m_stopWait = false;
        m_waitingFor.clear();
        m_dayWait->hide();
        // What the operator gave in the wait's last moment is answered (a way
        // out) or dropped now, not run once the run has ended.
        WaitGate::processEvents(nullptr, {});
        releaseButtons();
        return;
    }
    holdButtons();
    m_dayWait->setText(waiting);
    m_waitingFor = waiting.startsWith(QLatin1String("Waiting: ")) ? waiting.mid(9) : waiting;
    // The windows paint and the clocks go on; of what the operator does only
    // the ways out get through (see WaitGate), so that nothing else reaches
    // the run's open transaction meanwhile.
    WaitGate::processEvents(m_form, m_exitButtons);
    if (std::exchange(m_stopWait, false))
        throw Refusal(QStringLiteral("The run was stopped while it waited (%1): nothing was posted.").arg(m_waitingFor),
                      QString(), QStringLiteral("Validate"));
}

// The window of a run off its thread: the kit's line and buttons, and the
// ways out of the window, which ask (eventFilter, askToStopWait).
class FormKit::OffThreadWindow : public RunWindow {
public:
    OffThreadWindow(FormKit &kit, std::function<void(const QString &)> step) : m_kit(kit), m_step(std::move(step)) {}
    void showRun(const QString &line) override
    {
        const bool waiting = line.startsWith(QLatin1String("Waiting: "));
        // A question asked about a wait goes with the wait; one about the
        // run's work stands until the run ends.
        if (!waiting && m_kit.m_stopAskedOfWait)
            m_kit.withdrawStopQuestion();
        if (line.isEmpty()) {
            // (the stage is over; what the run did last is its line until the next)
            m_kit.m_waitingFor.clear();
            return;
        }
        m_kit.holdButtons();
        m_kit.m_dayWait->setText(line);
        m_kit.m_waitingFor = waiting ? line.mid(9) : QString();
        m_kit.m_workingOn = waiting ? m_kit.m_workingOn : line;
        if (!waiting && m_step)
            m_step(line.mid(9));
    }
    // Esc anywhere in the run's window (a toolbar of the main window that
    // holds it, the focus left there, included) asks as the window's Esc does.
    void turn() override
    {
        WaitGate::processEvents(m_kit.m_form, m_kit.m_exitButtons, [kit = QPointer<FormKit>(&m_kit)] {
            if (kit)
                kit->escape();
        });
    }
    bool stopAsked() const override { return m_kit.m_stopWait; }

private:
    FormKit &m_kit;
    std::function<void(const QString &)> m_step;
};

void FormKit::runOffThread(db::Database &db, const QString &stopped, std::function<void(db::Database &, const RunSteps &)> work,
                           std::function<void(const QString &step)> step)
{
    runOff(&db, stopped, [work = std::move(work)](db::Database *d, const RunSteps &steps) { work(*d, steps); }, std::move(step));
}

void FormKit::runOffThread(const QString &stopped, std::function<void(const RunSteps &)> work, std::function<void(const QString &step)> step)
{
    runOff(nullptr, stopped, [work = std::move(work)](db::Database *, const RunSteps &steps) { work(steps); }, std::move(step));
}

void FormKit::runOff(db::Database *db, const QString &stopped, std::function<void(db::Database *, const RunSteps &)> work,
                     std::function<void(const QString &step)> step)
{
    if (m_offThread || !m_dayWait)
        throw std::logic_error("A form's run off its thread starts in a built form, one at a time");
    // A stop the operator asked for as a stage of the run finished anyway,
    // or between two, holds for the stages after it.
    if (m_stopKept || m_stopWait)
        throw db::RunStopped(stopped);
    // Called outside a handler of the form (a test, another window's), the
    // run goes as a handler's: an exit waits for it, and a stop closes the window.
    std::optional<RunGoing> going;
    if (m_running == 0)
        going.emplace();
    ++m_running;
    m_offThread = true;
    QApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    // no button of the window starts anything from the run's first moment;
    // its line shows once the run says what it does
    holdButtons(false);
    // The form may go (its frame closed by a logout) only once the run is over.
    const auto over = qScopeGuard([this] {
        QApplication::restoreOverrideCursor();
        // A question about stopping the run stands until the run (the
        // handler) ends, between its stages too; a Yes given as a stage
        // ended, or between two, stops what follows.
        m_stopKept = m_stopKept || m_stopWait;
        m_waitingFor.clear();
        m_offThread = false;
        releaseButtons();
        if (--m_running == 0)
            runEnded();
    });
    OffThreadWindow window(*this, std::move(step));
    if (db)
        ui::runOffThread(*db, window, stopped, [work = std::move(work)](db::Database &d, const RunSteps &steps) { work(&d, steps); });
    else
        ui::runOffThread(window, stopped, [work = std::move(work)](const RunSteps &steps) { work(nullptr, steps); });
}

FormKit *FormKit::of(QWidget *form) { return form ? form->findChild<FormKit *>(QString(), Qt::FindDirectChildrenOnly) : nullptr; }

RunStages FormKit::stages(db::Database &db, const QString &stopped, std::function<void(const QString &step)> step)
{
    return [self = QPointer<FormKit>(this), &db, stopped, step = std::move(step)](const StageWork &work) {
        if (!self)
            throw db::RunStopped(stopped);
        self->runOffThread(db, stopped, [work](db::Database &d, const RunSteps &steps) {
            work(d, [&steps](const QString &said) {
                if (!said.isEmpty())
                    steps.say(said);
            });
        }, step);
    };
}

bool FormKit::askToStopWait(const QString &question, std::function<void()> stopped, std::function<void()> withdrawn)
{
    if (!isWaiting() && !isWorking())
        return false;
    if (m_withdrawStop)
        return true; // asked already
    const QPointer<FormKit> self(this);
    m_stopAskedOfWait = isWaiting();
    m_stopWithdrawn = std::move(withdrawn);
    // Set before the answer: a recorder answers at once.
    m_withdrawStop = [] {};
    const Messages::Withdraw withdraw = Messages::current().askMeanwhile(question, QStringLiteral("Exit"),
                                                                         [self, stopped = std::move(stopped)](bool yes) {
        if (!self)
            return;
        self->m_withdrawStop = {};
        self->m_stopWithdrawn = {};
        self->m_stopAskedOfWait = false;
        if (!yes || !self->isRunning())
            return;
        self->m_stopWait = true;
        if (stopped)
            stopped();
    });
    if (m_withdrawStop)
        m_withdrawStop = withdraw;
    return true;
}

bool FormKit::closeRefused()
{
    if (!holdsUnsavedWork())
        return false;
    if (!WaitGate::active())
        return !Messages::current().ask(QStringLiteral("Discard the changes?"), QStringLiteral("Confirm"));
    // Another window's run waits, its transaction open (the window system
    // closes this one meanwhile): asked without holding the run; Yes closes
    // the window once no run goes.
    if (std::exchange(m_discardAsked, true))
        return true;
    const QPointer<FormKit> self(this);
    Messages::current().askMeanwhile(QStringLiteral("Discard the changes?"), QStringLiteral("Confirm"), [self](bool yes) {
        if (!self)
            return;
        self->m_discardAsked = false;
        if (!yes)
            return;
        self->markClean();
        form_kit_runs::afterRuns(self->m_form, [form = QPointer<QWidget>(self->m_form)] {
            if (form)
                form->close();
        });
    });
    return true;
}

} // namespace kovra::ui
