#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace kovra::db {
class Database;
}

namespace kovra::test {

class TestDb;

// Operators running the same day's run at once, as real processes.
//
// Each operator is this test program started as "--child <child>" with the
// company's arguments, the path of a start line, the `extra` arguments and
// its number (from 0); once its connection is open it waits at the start
// line (StartBarrier::wait), runs and prints one line: "posted ..." or
// "refused <what the operator was told>". Any other outcome is an "error"
// line and a non-zero exit code.
struct RaceOutcome {
    QStringList lines;     // each operator's line, in the order started
    QStringList failures;  // the operators that did not end well: their output
    int posted() const { return int(lines.filter(QStringLiteral("posted")).size()); }
    // The refusals that are neither "<EX> <date> is being ... by ..." (or
    // "The company is being ... by ...") nor one of `allowed` (texts the
    // refusal begins with).
    QStringList unexpectedRefusals(const QStringList &allowed = {}) const;
};
RaceOutcome raceOperators(const TestDb &company, const QString &child, const QStringList &extra, int operators);

// An operator's side of the race (in the child): waits at the start line its
// arguments name, runs `run` and prints its one line. Returns the child's
// exit code.
int raceOperator(const QStringList &args, const std::function<void()> &run);

// How many operators race: 2 and 4 on PostgreSQL (and 32 as well with
// KOVRA_LONG_TESTS=1), 8 on SQLite.
QList<int> raceSizes();

// What the day's posting runs leave, for a race to be compared with one
// operator's run: per exchange and client the bills' count and sums, per
// account the ledger's lines and sums, the position lines, and the GST
// invoices' count and sums.
QStringList postedDay(db::Database &db);

} // namespace kovra::test
