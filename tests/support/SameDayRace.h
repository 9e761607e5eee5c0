#pragma once

#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <memory>

class QProcess;
class QTemporaryDir;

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
    // (a refusal's "nothing was posted" is no posting)
    int posted() const
    {
        return int(std::count_if(lines.begin(), lines.end(), [](const QString &l) {
            return l == QLatin1String("posted") || l.startsWith(QLatin1String("posted "));
        }));
    }
    // The refusals that are neither "<EX> <date> is being ... by ..." (or
    // "The company is being ... by ..."), nor a run overtaken by another
    // that is named ("<EX> <date> was ... by ... since the question: nothing
    // was posted."), nor one of `allowed` (texts the refusal begins with).
    QStringList unexpectedRefusals(const QStringList &allowed = {}) const;
    // The number of the one operator whose run posted (in the order
    // started); -1 when none did or more than one.
    int poster() const;
    // The refusals, other than those of a held or overtaken day, that do
    // not name `who` as the operator whose posting stands ("by <who> on ...").
    QStringList refusalsNotNaming(const QString &who) const;
};
RaceOutcome raceOperators(const TestDb &company, const QString &child, const QStringList &extra, int operators);

// An operator's side of the race (in the child): waits at the start line its
// arguments name, runs `run` and prints its one line. Returns the child's
// exit code.
int raceOperator(const QStringList &args, const std::function<void()> &run);

// Another operator holding what a test's own run will wait for: this test
// program started as "--child <child>" with the company's arguments, a
// folder for the two signals and the `extra` arguments. The child
// (holdOperator) takes its hold in a transaction, says so, and keeps it
// until the test lets it go; then it commits and ends.
class HoldingOperator {
public:
    HoldingOperator(const TestDb &company, const QString &child, const QStringList &extra = {});
    // The same as the user `uid` of the group `gid` (as runChildAs runs it),
    // on the company that `company` names (TestDb::childArgs), with its
    // signals in `folder`, which that user may write in.
    HoldingOperator(const QStringList &company, const QString &folder, unsigned uid, unsigned gid, const QString &child,
                    const QStringList &extra = {});
    ~HoldingOperator(); // lets go, and waits for the child to end
    HoldingOperator(const HoldingOperator &) = delete;
    HoldingOperator &operator=(const HoldingOperator &) = delete;
    // Waits until the child holds; false when it ended or did not hold in time.
    bool holds(int timeoutMs = 60000) const;
    qint64 process() const;
    // Kills the child where it stands, as a run killed in its work.
    void kill();
    void letGo() const;
    // Lets go and waits for the child: true when it committed and ended well.
    bool ended(int timeoutMs = 60000);
    // What the child printed (its errors, when it did not end well).
    QString output() const { return m_output; }

private:
    std::unique_ptr<QProcess> m_process;
    std::unique_ptr<QTemporaryDir> m_own; // the other user's own folder
    QString m_folder;
    QString m_output;
};

// The holding operator's side (in the child): opens the company its
// arguments name, begins a transaction, runs `take`, says it holds, waits to
// be let go (running `meanwhile` between its looks) and commits. Returns the
// child's exit code.
int holdOperator(const QStringList &args, const std::function<void(db::Database &)> &take,
                 const std::function<void(db::Database &)> &meanwhile = {});
// The same for a child that holds something of its own instead (a lock of
// a file): `take` (false: it could not), then says it holds and waits to be
// let go.
int holdUntilLetGo(const QStringList &args, const std::function<bool()> &take);
// A child holding bytes of the company file's "-shm" with a lock of its
// process (args[3] "posix") or of its open file ("ofd"): args[5] bytes from
// args[4] (the readers' 123 to 127, the opening's 128), of the company's own
// file or of args[6], whose "-shm" it makes where nobody has it yet; as any
// login that may write the "-shm" may. A program registers it as its child.
int holdIndexBytes(const QStringList &args);

// How many operators race: 2 and 4 on PostgreSQL (and 32 as well with
// KOVRA_LONG_TESTS=1), 8 on SQLite.
QList<int> raceSizes();

// What the day's posting runs leave, for a race to be compared with one
// operator's run: per exchange and client the bills' count and sums, per
// account the ledger's lines and sums, the position lines, and the GST
// invoices' count and sums.
QStringList postedDay(db::Database &db);

} // namespace kovra::test
