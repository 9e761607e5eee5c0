#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace kovra::db {
class Database;
}

namespace kovra {

// What a stage of a run says it does while it works ("checking NSE 16-06-2025").
using StageSay = std::function<void(const QString &step)>;
// The reads and writes of one stage of a run. It captures by value what it
// reads: a window's run works it on a thread of its own.
using StageWork = std::function<void(db::Database &db, const StageSay &say)>;
// How the stages of a run go, one at a time, each ended before the call
// returns (throwing what the stage threw). A window hands them to its kit,
// which works each off the window's thread (FormKit::stages); the run asks
// its own questions between them, on the caller's thread, with the
// connection back there and no transaction open.
using RunStages = std::function<void(const StageWork &work)>;

// The stages worked here, on the caller's thread, each step told to `say`.
inline RunStages stagesHere(db::Database &db, StageSay say = {})
{
    return [&db, say = std::move(say)](const StageWork &work) {
        work(db, say ? say : StageSay([](const QString &) {}));
    };
}

// A stage that gives a result.
template <class T>
T inStage(const RunStages &stages, std::function<T(db::Database &db, const StageSay &say)> work)
{
    auto result = std::make_shared<std::optional<T>>();
    stages([result, work = std::move(work)](db::Database &db, const StageSay &say) { result->emplace(work(db, say)); });
    return std::move(**result);
}

} // namespace kovra
