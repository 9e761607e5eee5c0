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
    QString waiting; // "Waiting: ..." while a statement of the run waits; empty
    bool changed = false;
    std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
    std::atomic<bool> done{false};
    std::exception_ptr error;
    QString stopped;

    // The run's refusal once it is stopped, for a wait: "... was stopped while it waited (what)."
    db::RunStopped refusal(const QString &waitedFor = QString()) const
    {
        if (waitedFor.isEmpty())
            return db::RunStopped(stopped);
        const QString said = stopped.endsWith(QLatin1Char('.')) ? stopped.chopped(1) : stopped;
        return db::RunStopped(QStringLiteral("%1 while it waited (%2).").arg(said, waitedFor));
    }
    // What the window says of the run; empty until the work has said its first step.
    QString line()
    {
        const std::lock_guard lock(mutex);
        changed = false;
        if (!waiting.isEmpty())
            return waiting;
        return step.isEmpty() ? QString() : QStringLiteral("Working: ") + step;
    }
};

class Steps : public RunSteps {
public:
    explicit Steps(std::shared_ptr<Shared> shared) : m_shared(std::move(shared)) {}
    void say(const QString &step) const override
    {
        if (m_shared->stop->load())
            throw m_shared->refusal();
        const std::lock_guard lock(m_shared->mutex);
        m_shared->step = step;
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

void runOffThread(db::Database &db, RunWindow &window, const QString &stopped,
                  std::function<void(db::Database &, const RunSteps &)> work)
{
    using namespace off_thread_run;
    auto shared = std::make_shared<Shared>();
    shared->stopped = stopped;
    QThread *home = QThread::currentThread();
    // made here, where the connection is: it ends a statement from this thread
    const std::function<void()> interrupt = db.statementInterrupter();
    db.stopWhen(shared->stop, shared->refusal());
    db::Database *connection = &db;
    std::unique_ptr<QThread> thread(QThread::create([shared, home, connection, work = std::move(work)] {
        // A statement of the run that waits for another session tells the
        // window whom it waits for, and a stop asked meanwhile ends the wait.
        db::threadWaitWatch() = [shared](const QString &waiting) {
            {
                const std::lock_guard lock(shared->mutex);
                shared->waiting = waiting;
                shared->changed = true;
            }
            if (!waiting.isEmpty() && shared->stop->load())
                throw shared->refusal(waiting.startsWith(QLatin1String("Waiting: ")) ? waiting.mid(9) : waiting);
        };
        try {
            const Steps steps(shared);
            work(*connection, steps);
        } catch (...) {
            shared->error = std::current_exception();
        }
        db::threadWaitWatch() = {};
        connection->moveToThread(home);
        shared->done.store(true);
    }));
    db.moveToThread(thread.get());
    ++g_going;
    // However the window's loop ends, the work ends first and the connection is back.
    const auto ended = qScopeGuard([&] {
        if (!shared->done.load()) {
            shared->stop->store(true);
            interrupt();
        }
        thread->wait();
        --g_going;
        db.stopWhen({}, db::RunStopped(QString()));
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
        if (changed && !over) {
            const QString line = shared->line();
            if (!line.isEmpty() && line != shown)
                window.showRun(shown = line);
        }
        if (over)
            break;
        window.turn();
        if (window.stopAsked() && !shared->stop->exchange(true))
            interrupt();
        thread->wait(QDeadlineTimer(kTurnMs));
    }
    window.showRun(QString());
    if (shared->error)
        std::rethrow_exception(shared->error);
}

} // namespace kovra::ui
