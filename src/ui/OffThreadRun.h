#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace kovra::db {
class Database;
}

namespace kovra::ui {

// What the work of a run off the window's thread tells its window: called on
// the work's thread. Once the operator has stopped the run, say() throws the
// run's refusal (db::RunStopped), so that work between statements stops too.
class RunSteps {
public:
    virtual ~RunSteps() = default;
    // The step the work is at ("Creating Index in CUBILL(BDATE)").
    virtual void say(const QString &step) const = 0;
};

// Where a run off the window's thread shows itself and takes its ways out,
// on the window's thread.
class RunWindow {
public:
    virtual ~RunWindow() = default;
    // What the run does: "Working: <step>", or "Waiting: <what>" while a
    // statement of it waits for another session; empty once it is over.
    virtual void showRun(const QString &line) = 0;
    // One turn of the window's events while the run goes: the windows
    // paint, and of what the operator does only the ways out get through
    // (WaitGate), each asking at once.
    virtual void turn() = 0;
    // A way out was answered Yes: the run is to stop.
    virtual bool stopAsked() const = 0;
};

// Runs `work` on a second thread, with the session's connection `db`, which
// goes to that thread for the run and is back when this returns; the
// window's thread turns its events through `window` meanwhile and touches the
// connection not at all (what the loop delivers sees WaitGate::active(), as
// in a run's wait). The work captures by value what it reads. Once the
// operator stops the run, the statement at work is ended at once and every
// later one throws `stopped`, as does RunSteps::say and a wait of the run, so
// that the run ends within a statement (a statement ended as it hands over
// its rows throws `stopped` too, not the engine's words). Throws what the
// work threw.
void runOffThread(db::Database &db, RunWindow &window, const QString &stopped,
                  std::function<void(db::Database &, const RunSteps &)> work);

// The same for work that reads and writes no database (a report's rows
// already read, written to a file): the session's connection stays with the
// window's thread, which touches it not at all meanwhile.
void runOffThread(RunWindow &window, const QString &stopped, std::function<void(const RunSteps &)> work);

// The same for work that gives a result.
template <class T>
T runOffThread(db::Database &db, RunWindow &window, const QString &stopped,
               std::function<T(db::Database &, const RunSteps &)> work)
{
    auto result = std::make_shared<std::optional<T>>();
    runOffThread(db, window, stopped, [result, work = std::move(work)](db::Database &d, const RunSteps &steps) {
        result->emplace(work(d, steps));
    });
    return std::move(**result);
}

// A run off the window's thread goes (between its turns too).
bool offThreadRunGoes();

} // namespace kovra::ui
