#include "db/ScratchKeySet.h"

#include "db/DbError.h"

#include <sqlite3.h>

namespace kovra::db {

namespace {

// The scratch file's page cache (kB, as the engine takes a negative size).
constexpr int kCacheKb = 16384;

} // namespace

struct ScratchKeySet::Store {
    sqlite3 *handle = nullptr;
    sqlite3_stmt *insert = nullptr;
    sqlite3_stmt *find = nullptr;

    ~Store()
    {
        sqlite3_finalize(insert);
        sqlite3_finalize(find);
        sqlite3_close(handle);
    }

    [[noreturn]] void fail(const char *what) const
    {
        throw DbError(DbError::Kind::Other,
                      QStringLiteral("The scratch set of keys failed (%1): %2")
                          .arg(QLatin1String(what), QString::fromUtf8(handle ? sqlite3_errmsg(handle) : "out of memory")));
    }

    void exec(const char *sql)
    {
        if (sqlite3_exec(handle, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            fail(sql);
    }

    sqlite3_stmt *prepare(const char *sql)
    {
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v3(handle, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK)
            fail(sql);
        return s;
    }

    // Runs a prepared statement with the key bound; true when it gave a row.
    bool run(sqlite3_stmt *s, QByteArrayView key) const
    {
        sqlite3_bind_blob(s, 1, key.data(), int(key.size()), SQLITE_STATIC);
        const int rc = sqlite3_step(s);
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            fail("step");
        return rc == SQLITE_ROW;
    }
};

ScratchKeySet::ScratchKeySet() : m_store(std::make_unique<Store>())
{
    Store &s = *m_store;
    // An empty name: a temporary file of the engine's own, removed when closed.
    if (sqlite3_open_v2("", &s.handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_PRIVATECACHE, nullptr) != SQLITE_OK)
        s.fail("open");
    s.exec(QStringLiteral("PRAGMA cache_size = -%1").arg(kCacheKb).toLatin1().constData());
    s.exec("PRAGMA journal_mode = OFF");
    s.exec("PRAGMA synchronous = OFF");
    s.exec("CREATE TABLE k (key BLOB PRIMARY KEY) WITHOUT ROWID");
    // One transaction for the set's life: nothing of it is ever kept.
    s.exec("BEGIN");
    s.insert = s.prepare("INSERT OR IGNORE INTO k (key) VALUES (?)");
    s.find = s.prepare("SELECT 1 FROM k WHERE key = ?");
}

ScratchKeySet::~ScratchKeySet() = default;

bool ScratchKeySet::insert(QByteArrayView key)
{
    m_store->run(m_store->insert, key);
    return sqlite3_changes(m_store->handle) == 1;
}

bool ScratchKeySet::contains(QByteArrayView key) const { return m_store->run(m_store->find, key); }

} // namespace kovra::db
