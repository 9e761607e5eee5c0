#pragma once

#include <QDate>
#include <QDateTime>

#include <optional>

namespace kovra::db {

class Database;

// The one clock of the program: every stamp written to a table (change logs,
// status rows, entry times, log rows) is the server's date and time, read
// through here or through {NOW} and {TODAY} in SQL. Tests fix it for the
// whole process, so no test reads the real date and none fails at midnight;
// SQL, triggers included, sees the fixed time too.
class Clock {
public:
    // The server's date and time, to the second (or the fixed time).
    static QDateTime now(Database &db);
    static QDate today(Database &db);
    // The time of day a clock panel shows: the server's (or the fixed) time;
    // while no connection can answer, the server's last answer carried on by
    // a monotonic timer; an invalid time before the server ever answered.
    // Never a stamp.
    static QTime panelTime(Database *db);

    // Tests: fixes the clock for every connection of the process; an invalid
    // value gives the server's clock back.
    static void setFixed(const QDateTime &at);
    static std::optional<QDateTime> fixed();
    // Changes each time the clock is set, so that connections apply it once.
    static quint64 epoch();
};

// Fixes the clock for a scope and restores the previous setting.
class ScopedClock {
public:
    explicit ScopedClock(const QDateTime &at);
    ~ScopedClock();
    ScopedClock(const ScopedClock &) = delete;
    ScopedClock &operator=(const ScopedClock &) = delete;

private:
    std::optional<QDateTime> m_previous;
};

} // namespace kovra::db
