#pragma once

// What every benchmark shares: a fresh company on each engine the run can
// reach, and ratios against a baseline measured in the same process run.
//
//   void BM_Import(benchmark::State &state, db::Engine engine) { ... }
//   void BM_Copy(benchmark::State &state, db::Engine engine) { ... }
//
//   int main(int argc, char **argv)
//   {
//       QCoreApplication app(argc, argv);
//       for (db::Engine e : bench::engines()) {
//           bench::add("Import", e, BM_Import)->Iterations(3);
//           bench::add("Copy", e, BM_Copy)->Iterations(3);
//           bench::ratio("import / COPY", bench::name("Import", e), bench::name("Copy", e), 1.5);
//       }
//       return bench::run(argc, argv);
//   }
//
// PostgreSQL is reached when the PG* variables name a server, as
// scripts/with-postgres sets them: scripts/with-postgres build-bench/bench/bench_x.
// scripts/bench builds every benchmark and runs each on both engines, listing
// the lines of bench::step (each ratio prints one too).

#include "db/Database.h"
#include "db/SchemaRunner.h"
#include "db/TableDecl.h"
#include "schema/Schema.h"
#include "schema/TradeTables.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kovra::bench {

// A whole-number size from the environment; the fallback when unset or not positive.
inline int envInt(const char *name, int fallback)
{
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok && v > 0 ? v : fallback;
}

// A company of its own for a benchmark that builds its day: a schema of this
// process on the PostgreSQL server when KOVRA_TEST_DB=postgres, else a SQLite
// file in dir.
inline std::unique_ptr<db::Database> openCompany(QTemporaryDir &dir, const QString &ownerSuffix = QString())
{
    db::DataSource source;
    QString owner = QStringLiteral("KOVRA");
    if (qEnvironmentVariable("KOVRA_TEST_DB") == QLatin1String("postgres")) {
        source.engine = db::Engine::Postgres;
        source.host = qEnvironmentVariable("PGHOST");
        source.port = qEnvironmentVariableIntValue("PGPORT");
        source.database = qEnvironmentVariable("PGDATABASE", QStringLiteral("kovra_test"));
        owner = QStringLiteral("BENCH%1").arg(QCoreApplication::applicationPid()) + ownerSuffix;
        source.schema = owner.toLower();
        return db::Database::open(source, {qEnvironmentVariable("PGUSER"), qEnvironmentVariable("PGPASSWORD")}, owner, true);
    }
    source.path = dir.filePath(QStringLiteral("bench.db"));
    return db::Database::open(source, {}, owner, true);
}

// The time since `t` started, in milliseconds and their fractions: a step of
// a small day takes less than a millisecond, which whole milliseconds count
// as nothing (a floor of none measures no ratio).
inline double msSince(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

inline bool postgresReachable() { return !qEnvironmentVariableIsEmpty("PGHOST") || qEnvironmentVariable("KOVRA_TEST_DB") == u"postgres"; }

inline const char *engineName(db::Engine e) { return e == db::Engine::Postgres ? "postgres" : "sqlite"; }

// KOVRA_BENCH_ENGINE=sqlite or postgres keeps a run to that engine (as
// scripts/bench runs each engine in a process of its own); unset, both.
inline bool wanted(db::Engine e)
{
    const QString only = qEnvironmentVariable("KOVRA_BENCH_ENGINE");
    return only.isEmpty() || only == QLatin1String(engineName(e));
}

inline std::vector<db::Engine> engines()
{
    std::vector<db::Engine> out;
    if (wanted(db::Engine::Sqlite))
        out.push_back(db::Engine::Sqlite);
    if (postgresReachable() && wanted(db::Engine::Postgres))
        out.push_back(db::Engine::Postgres);
    return out;
}

// A run left out on purpose (an engine the process does not reach or was not
// asked for): Google Benchmark has only its error to leave a run out with,
// and scripts/bench counts every error but these, which begin "skipped: ".
inline void skip(benchmark::State &state, const char *why)
{
    state.SkipWithError((std::string("skipped: ") + why).c_str());
}

// The engine of a process that runs on one: PostgreSQL when KOVRA_TEST_DB=postgres.
inline db::Engine processEngine()
{
    return qEnvironmentVariable("KOVRA_TEST_DB") == QLatin1String("postgres") ? db::Engine::Postgres : db::Engine::Sqlite;
}

// The line every benchmark prints for each step it measures against its
// floor (the least work the step must do, measured in the same run), the
// same whatever else the benchmark prints, so that scripts/bench lists every
// step of every benchmark alike:
//   step: postgres | bill run | 5120.4 ms | floor 1830.2 ms | 2.80x
inline void step(db::Engine e, const std::string &what, double value, double floor, const char *unit = "ms")
{
    std::printf("step: %s | %s | %.1f %s | floor %.1f %s | %.2fx\n", engineName(e), what.c_str(), value, unit, floor, unit,
                floor > 0 ? value / floor : 0.0);
    std::fflush(stdout);
}

// ------------------------------------------------------------------ rounds
//
// One timing of a heavy step moves with the machine's minute (a cache, a
// checkpoint, another program's build): a step is timed beside its floor in
// rounds, the step then its floor in each, and judged on the median of the
// rounds' ratios, with their spread beside it.
//
//   bench::Rounds r;
//   for (int i = 0; i < bench::rounds(); ++i)
//       r.add(timeTheStep(), timeItsFloor());
//   bench::step(engine, "the step / its floor", r);
//     step: sqlite | the step / its floor | 5120.4 ms | floor 4830.2 ms | 1.06x | spread 1.02-1.11x of 3

// How many rounds: KOVRA_BENCH_RUNS, three by default.
inline int rounds() { return envInt("KOVRA_BENCH_RUNS", 3); }

// The smallest, the middle and the largest of a run's values.
struct Spread {
    double min = 0, median = 0, max = 0;
};

inline Spread spreadOf(std::vector<double> v)
{
    if (v.empty())
        return {};
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return {v.front(), n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2, v.back()};
}

// A step's times and its floor's, a pair per round.
struct Rounds {
    std::vector<double> step, floor;

    void add(double stepTime, double floorTime)
    {
        step.push_back(stepTime);
        floor.push_back(floorTime);
    }
    size_t count() const { return std::min(step.size(), floor.size()); }
    // Each round's step over its own floor.
    std::vector<double> ratios() const
    {
        std::vector<double> out;
        for (size_t i = 0; i < count(); ++i)
            out.push_back(floor[i] > 0 ? step[i] / floor[i] : 0.0);
        return out;
    }
    Spread ratio() const { return spreadOf(ratios()); }
};

// Runs the registered benchmarks in rounds (rounds()), every benchmark once
// a round, in turn; after each round `afterRound` takes the round's times
// (those the benchmarks left) into its Rounds. For a benchmark whose steps
// and floors are benchmarks of their own, after benchmark::Initialize.
inline void runRounds(const std::function<void()> &afterRound)
{
    // One reporter for every round: the library's own default one does not
    // outlive its first run.
    benchmark::ConsoleReporter reporter;
    for (int round = 0; round < rounds(); ++round) {
        benchmark::RunSpecifiedBenchmarks(&reporter);
        afterRound();
    }
}

// The step's line from its rounds: the median step and floor, the median of
// the rounds' ratios and their spread (the least and the most).
inline void step(db::Engine e, const std::string &what, const Rounds &r, const char *unit = "ms")
{
    const Spread x = r.ratio();
    std::printf("step: %s | %s | %.1f %s | floor %.1f %s | %.2fx | spread %.2f-%.2fx of %d\n", engineName(e), what.c_str(),
                spreadOf(r.step).median, unit, spreadOf(r.floor).median, unit, x.median, x.min, x.max, int(r.count()));
    std::fflush(stdout);
}

inline std::string name(const std::string &base, db::Engine e) { return base + "/" + engineName(e); }

// The named tables as the program declares them (additions folded in), with
// every sequence of the program: a table's rows may draw their serial from
// one of their own (the activity log's LOGSERIAL), which a run writing them
// needs as much as the table.
inline db::Catalogue declared(const QStringList &tables)
{
    static const db::Catalogue full = schema::fullCatalogue();
    db::Catalogue c;
    for (const db::SequenceDecl &s : full.sequences)
        c.add(s);
    for (const QString &t : tables)
        if (const db::TableDecl *d = full.table(t))
            c.add(*d);
    return c;
}

// The import legs' table under another name, standing alone: it holds its
// columns whole, so it copies no table the company may lack.
inline db::TableDecl legsTableNamed(const QString &name)
{
    db::TableDecl t = schema::importLegsTable();
    t.name = name;
    t.copyOf.clear();
    t.ownColumns.clear();
    return t;
}

// A fresh, empty company with the given catalogue: a SQLite file of a
// temporary folder, or a schema of its own on the server (dropped at the end).
class Company {
public:
    Company(db::Engine engine, const db::Catalogue &catalogue)
    {
        db::DataSource source;
        source.engine = engine;
        QString owner = QStringLiteral("KOVRA");
        if (engine == db::Engine::Postgres) {
            source.host = qEnvironmentVariable("PGHOST");
            source.port = qEnvironmentVariableIntValue("PGPORT");
            source.database = qEnvironmentVariable("PGDATABASE", QStringLiteral("kovra_test"));
            owner = QStringLiteral("B_") + QUuid::createUuid().toString(QUuid::Id128).left(16).toUpper();
        } else {
            source.path = m_dir.filePath(QStringLiteral("company.db"));
        }
        m_owner = owner;
        m_db = db::Database::open(source, {qEnvironmentVariable("PGUSER"), qEnvironmentVariable("PGPASSWORD")}, owner,
                                  true);
        db::ensureSchema(*m_db, catalogue);
    }
    // Another process's company, named by its location(): opened as it stands
    // and left in place at the end.
    Company(db::Engine engine, const QString &location) : m_owned(false)
    {
        db::DataSource source;
        source.engine = engine;
        QString owner = QStringLiteral("KOVRA");
        if (engine == db::Engine::Postgres) {
            source.host = qEnvironmentVariable("PGHOST");
            source.port = qEnvironmentVariableIntValue("PGPORT");
            source.database = qEnvironmentVariable("PGDATABASE", QStringLiteral("kovra_test"));
            owner = location;
        } else {
            source.path = location;
        }
        m_owner = owner;
        m_db = db::Database::open(source, {qEnvironmentVariable("PGUSER"), qEnvironmentVariable("PGPASSWORD")}, owner);
    }
    ~Company()
    {
        if (m_owned && m_db && m_db->engine() == db::Engine::Postgres) {
            try {
                while (m_db->transactionDepth() > 0)
                    m_db->rollback();
                m_db->exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(m_owner.toLower()));
            } catch (...) {
            }
        }
        m_db.reset();
    }
    db::Database &db() { return *m_db; }
    QString folder() const { return m_dir.path(); }
    // What another process opens the company by: the SQLite file, or the
    // schema owner on the server.
    QString location() const { return m_db->engine() == db::Engine::Postgres ? m_owner : m_db->source().path; }

private:
    bool m_owned = true;
    QTemporaryDir m_dir;
    QString m_owner;
    std::unique_ptr<db::Database> m_db;
};

// ------------------------------------------------------------------ ratios

struct Ratio {
    std::string label;
    std::string measured, baseline;
    double target;
    std::string counter; // empty: the real time per iteration; else this counter of both runs
    std::string missedNote = {}; // printed under the ratio when it misses its target
};

inline std::vector<Ratio> &ratios()
{
    static std::vector<Ratio> r;
    return r;
}

// Prints measured / baseline after the runs, against the target.
inline void ratio(const std::string &label, const std::string &measured, const std::string &baseline, double target,
                  const std::string &counter = {})
{
    ratios().push_back({label, measured, baseline, target, counter});
}

// A ratio that prints why it misses its target when it does.
inline void ratioWithNote(const std::string &label, const std::string &measured, const std::string &baseline, double target,
                          const std::string &missedNote)
{
    ratios().push_back({label, measured, baseline, target, {}, missedNote});
}

inline benchmark::internal::Benchmark *add(const std::string &base, db::Engine e,
                                           void (*fn)(benchmark::State &, db::Engine))
{
    return benchmark::RegisterBenchmark(name(base, e).c_str(), [fn, e](benchmark::State &s) { fn(s, e); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

// A benchmark run `iterations` at a time: in a process with ratios, once a
// round (see run()).
inline benchmark::internal::Benchmark *repeated(benchmark::internal::Benchmark *b, int iterations = 1)
{
    return b->Iterations(iterations);
}

inline benchmark::internal::Benchmark *add(const std::string &base, void (*fn)(benchmark::State &))
{
    return benchmark::RegisterBenchmark(base.c_str(), fn)->Unit(benchmark::kMillisecond)->UseRealTime();
}

// The console output, and every run's time and counters kept for the ratios
// (each repetition of a benchmark is kept: the ratios use their min and median).
class Recorder : public benchmark::ConsoleReporter {
public:
    struct Result {
        double realTime = 0; // per iteration, in the run's unit
        std::map<std::string, double> counters;
    };
    std::map<std::string, std::vector<Result>> results;

    void ReportRuns(const std::vector<Run> &reports) override
    {
        for (const Run &r : reports) {
            if (r.run_type != Run::RT_Iteration || r.error_occurred)
                continue;
            Result res;
            res.realTime = r.GetAdjustedRealTime();
            for (const auto &c : r.counters)
                res.counters[c.first] = c.second.value;
            results[r.run_name.function_name].push_back(res);
        }
        ConsoleReporter::ReportRuns(reports);
    }
};

// Runs the registered benchmarks, then prints each ratio; returns 0. A
// process with ratios runs them in rounds (rounds()): every benchmark once a
// round, in turn, so that a ratio's two sides are timed alternately; each
// ratio is judged on the median of the rounds' ratios, its spread beside it.
inline int run(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    Recorder recorder;
    const int n = ratios().empty() ? 1 : rounds();
    for (int round = 0; round < n; ++round)
        benchmark::RunSpecifiedBenchmarks(&recorder);
    benchmark::Shutdown();
    if (ratios().empty())
        return 0;
    // A ratio's rounds: its two sides' values, a pair per round.
    const auto roundsOf = [&recorder](const Ratio &r, Rounds &out) {
        const auto m = recorder.results.find(r.measured), b = recorder.results.find(r.baseline);
        if (m == recorder.results.end() || b == recorder.results.end())
            return false;
        const auto value = [&r](const Recorder::Result &run) {
            const auto c = r.counter.empty() ? run.counters.end() : run.counters.find(r.counter);
            return r.counter.empty() ? run.realTime : c == run.counters.end() ? 0 : c->second;
        };
        for (size_t i = 0; i < std::min(m->second.size(), b->second.size()); ++i)
            out.add(value(m->second[i]), value(b->second[i]));
        return out.count() > 0;
    };
    std::printf("\n%-58s %10s %10s %8s %13s %8s\n", "ratio (median of the rounds)", "measured", "baseline", "ratio", "spread",
                "target");
    for (const Ratio &r : ratios()) {
        Rounds rounds;
        if (!roundsOf(r, rounds)) {
            std::printf("%-58s (not run)\n", r.label.c_str());
            continue;
        }
        const Spread x = rounds.ratio();
        std::printf("%-58s %10.1f %10.1f %7.2fx %6.2f-%5.2fx %7.2fx %s\n", r.label.c_str(), spreadOf(rounds.step).median,
                    spreadOf(rounds.floor).median, x.median, x.min, x.max, r.target, x.median <= r.target ? "met" : "MISSED");
        if (x.median > r.target && !r.missedNote.empty())
            std::printf("    %s\n", r.missedNote.c_str());
    }
    std::printf("\n");
    for (const Ratio &r : ratios()) {
        Rounds rounds;
        if (!roundsOf(r, rounds))
            continue;
        // the engine is the measured benchmark's last name part, where it has one
        const auto ends = [&r](const char *tail) {
            const std::string t = std::string("/") + tail;
            return r.measured.size() >= t.size() && r.measured.compare(r.measured.size() - t.size(), t.size(), t) == 0;
        };
        const db::Engine e = ends("postgres") ? db::Engine::Postgres : ends("sqlite") ? db::Engine::Sqlite : processEngine();
        step(e, r.label, rounds, r.counter.empty() ? "ms" : r.counter.c_str());
    }
    return 0;
}

} // namespace kovra::bench
