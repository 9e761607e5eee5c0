#include "db/Clock.h"

#include "db/Database.h"
#include "db/Dialect.h"

#include <QElapsedTimer>

#include <atomic>
#include <exception>
#include <mutex>

namespace kovra::db {

namespace {
std::mutex g_mutex;
std::optional<QDateTime> g_fixed;
std::atomic<quint64> g_epoch{1};

// The last time of day the server gave the panel, and a monotonic timer from
// then, so the panel keeps running through a lost connection.
QTime g_panelLast;
QElapsedTimer g_panelSince;
} // namespace

QDateTime Clock::now(Database &db)
{
    if (auto f = fixed())
        return *f;
    return Query::toTimestamp(db.scalar(QStringLiteral("SELECT ") + db.dialect().serverTimestamp()));
}

QDate Clock::today(Database &db)
{
    if (auto f = fixed())
        return f->date();
    return Query::toDate(db.scalar(QStringLiteral("SELECT ") + db.dialect().serverDate()));
}

void Clock::setFixed(const QDateTime &at)
{
    std::lock_guard lock(g_mutex);
    if (at.isValid()) {
        // Stamps are to the second, as the server's clock gives them.
        QDateTime t = at;
        t.setTime(QTime(at.time().hour(), at.time().minute(), at.time().second()));
        g_fixed = t;
    } else {
        g_fixed.reset();
    }
    ++g_epoch;
}

std::optional<QDateTime> Clock::fixed()
{
    std::lock_guard lock(g_mutex);
    return g_fixed;
}

quint64 Clock::epoch() { return g_epoch.load(); }

ScopedClock::ScopedClock(const QDateTime &at) : m_previous(Clock::fixed()) { Clock::setFixed(at); }
ScopedClock::~ScopedClock() { Clock::setFixed(m_previous.value_or(QDateTime())); }

QTime Clock::panelTime(Database *db)
{
    if (const auto at = fixed())
        return at->time();
    if (db) {
        try {
            const QTime t = now(*db).time();
            std::lock_guard lock(g_mutex);
            g_panelLast = t;
            g_panelSince.start();
            return t;
        } catch (const std::exception &) {
        }
    }
    std::lock_guard lock(g_mutex);
    if (!g_panelLast.isValid())
        return QTime();
    return g_panelLast.addMSecs(static_cast<int>(g_panelSince.elapsed() % (24LL * 3600 * 1000)));
}

} // namespace kovra::db
