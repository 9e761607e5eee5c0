#include "ui/OffThreadRun.h"

#include "db/Database.h"

#include <QDeadlineTimer>
#include <QScopeGuard>
#include <QThread>

#include <atomic>
#include <exception>
#include <mutex>

namespace kovra::ui {

// Named, not anonymous: the folder may be built as one unity source.
namespace off_thread_run {

// What the two threads of a run share.
struct Shared {
    std::mutex mutex;
    QString step;    // the work's last step
    QStringList said; // its steps since the window last looked (the latest few)
    bool toldWaiting = false; // the window was told of a wait not yet over
    QString waiting; // "Waiting: ..." while a statement of the run waits; empty
    bool changed = false;
    std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
    std::atomic<bool> done{false};
    std::exception_ptr error;
    QString stopped; // the run's words once stopped (read and changed on the run's thread once it goes)

    // The run's refusal once it is stopped, for a wait: "... was stopped
    // while it waited (what)." ("...: what became of it." kept at its end).
    db::RunStopped refusal(const QString &waitedFor = QString()) const
    {
        if (waitedFor.isEmpty())
            return db::RunStopped(stopped);
        const qsizetype colon = stopped.indexOf(QLatin1String(": "));
        if (colon > 0)
            return db::RunStopped(QStringLiteral("%1 while it waited (%2)%3").arg(stopped.left(colon), waitedFor, stopped.mid(colon)));
        const QString said = stopped.endsWith(QLatin1Char('.')) ? stopped.chopped(1) : stopped;
        return db::RunStopped(QStringLiteral("%1 while it waited (%2).").arg(said, waitedFor));
    }
    bool stopAsked = false; // by the operator: taken at once, or by the wait's watch
    // The operator stopped the run: true when the statement at work is to be
    // ended at once (it waits for no other session, and no stop was taken yet).
    bool stopNow()
    {
        const std::lock_guard lock(mutex);
        stopAsked = true;
        if (stop->load() || !waiting.isEmpty())
            return false;
        stop->store(true);
        return true;
    }
    // What the window says of the run since it last looked, in order: each
    // step said ("Working: <step>"), then what it waits for, if it waits.
    QStringList lines()
    {
        const std::lock_guard lock(mutex);
        changed = false;
        QStringList out;
        for (const QString &s : std::exchange(said, {}))
            out << QStringLiteral("Working: ") + s;
        if (!waiting.isEmpty())
            out << waiting;
        else if (std::exchange(toldWaiting, false) && out.isEmpty() && !step.isEmpty())
            out << QStringLiteral("Working: ") + step; // the wait is over: at work again
        toldWaiting = toldWaiting || !waiting.isEmpty();
        return out;
    }
};

// The steps kept for the window between two of its turns.
constexpr qsizetype kSaidKept = 64;

class Steps : public RunSteps {
public:
    explicit Steps(std::shared_ptr<Shared> shared) : m_shared(std::move(shared)) {}
    void say(const QString &step) const override
    {
        if (m_shared->stop->load())
            throw m_shared->refusal();
        const std::lock_guard lock(m_shared->mutex);
        m_shared->step = step;
        // (a run that says its every row is told to its window in its latest steps)
        if (m_shared->said.size() >= kSaidKept)
            m_shared->said.removeFirst();
        m_shared->said << step;
        m_shared->changed = true;
    }

private:
    std::shared_ptr<Shared> m_shared;
};

std::atomic<int> g_going{0};

// A step of the window's thread between two turns: short enough for the
// windows to paint and a key to be answered at once.
constexpr int kTurnMs = 20;

} // namespace off_thread_run

bool offThreadRunGoes() { return off_thread_run::g_going.load() > 0; }

namespace off_thread_run {

// The run, with the session's connection or (`connection` null) without one.
void run(db::Database *connection, RunWindow &window, const QString &stopped, std::function<void(db::Database *, const RunSteps &)> work)
{
    auto shared = std::make_shared<Shared>();
    shared->stopped = stopped;
    QThread *home = QThread::currentThread();
    // made here, where the connection is: it ends a statement from this thread
    const std::function<void()> interrupt = connection ? connection->statementInterrupter() : std::function<void()>([] {});
    if (connection)
        connection->stopWhen(shared->stop, shared->refusal());
    std::unique_ptr<QThread> thread(QThread::create([shared, home, connection, work = std::move(work)] {
        // A statement of the run that waits for another session tells the
        // window whom it waits for, and a stop asked meanwhile ends the wait.
        // A stop asked while it waits is taken here, on the run's thread, in
        // words that say so: at the wait's next step the wait ends; at its
        // end (the holder letting go as the operator answers) the statement
        // that waited has its way and the next one is refused.
        db::threadWaitWatch() = [shared, connection, waited = std::make_shared<QString>()](const QString &waiting) {
            const std::lock_guard lock(shared->mutex);
            shared->waiting = waiting;
            shared->changed = true;
            if (!waiting.isEmpty())
                *waited = waiting.startsWith(QLatin1String("Waiting: ")) ? waiting.mid(9) : waiting;
            if (!shared->stopAsked || shared->stop->load()) {
                if (!waiting.isEmpty() && shared->stop->load())
                    throw shared->refusal(*waited);
                return;
            }
            shared->stop->store(true);
            if (!waiting.isEmpty())
                throw shared->refusal(*waited);
            // (the run's words once stopped, from here on: its own steps' too)
            shared->stopped = shared->refusal(*waited).text();
            if (connection)
                connection->stopWhen(shared->stop, db::RunStopped(shared->stopped));
        };
        try {
            const Steps steps(shared);
            work(connection, steps);
        } catch (const db::DbError &) {
            // A statement the stop ended as it handed over its rows fails in
            // the engine's words: the run was stopped all the same.
            shared->error = shared->stop->load() ? std::make_exception_ptr(shared->refusal()) : std::current_exception();
        } catch (...) {
            shared->error = std::current_exception();
        }
        db::threadWaitWatch() = {};
        if (connection)
            connection->moveToThread(home);
        shared->done.store(true);
    }));
    if (connection)
        connection->moveToThread(thread.get());
    ++g_going;
    // However the window's loop ends, the work ends first and the connection is back.
    const auto ended = qScopeGuard([&] {
        if (!shared->done.load()) {
            shared->stop->store(true);
            interrupt();
        }
        thread->wait();
        --g_going;
        if (connection)
            connection->stopWhen({}, db::RunStopped(QString()));
    });
    thread->start();
    QString shown;
    for (;;) {
        const bool over = shared->done.load();
        bool changed = false;
        {
            const std::lock_guard lock(shared->mutex);
            changed = shared->changed;
        }
        if (changed)
            for (const QString &line : shared->lines())
                if (line != shown)
                    window.showRun(shown = line);
        if (over)
            break;
        window.turn();
        // A stop ends the statement at work at once; one that waits for
        // another session is stopped by its wait's watch (above).
        if (window.stopAsked() && shared->stopNow())
            interrupt();
        thread->wait(QDeadlineTimer(kTurnMs));
    }
    window.showRun(QString());
    if (shared->error)
        std::rethrow_exception(shared->error);
}

} // namespace off_thread_run

void runOffThread(db::Database &db, RunWindow &window, const QString &stopped,
                  std::function<void(db::Database &, const RunSteps &)> work)
{
    off_thread_run::run(&db, window, stopped, [work = std::move(work)](db::Database *d, const RunSteps &steps) { work(*d, steps); });
}

void runOffThread(RunWindow &window, const QString &stopped, std::function<void(const RunSteps &)> work)
{
    off_thread_run::run(nullptr, window, stopped, [work = std::move(work)](db::Database *, const RunSteps &steps) { work(steps); });
}

} // namespace kovra::ui
