/*
 * Checks the floating-point values a watched connection is about to insert or update, and
 * remembers the first that is not the double its decimal is stored as. watchWrites hands one
 * heap-allocated record to the pre-update hook and to a dummy SQL function, and that function's
 * destructor frees the record. takeWriteFault finds the record through a process-wide map, gives
 * the fault out as text and lets the hook look again. The mutex covers the map alone, so a
 * connection must not be written to or closed on another thread during that call.
 */
#include "db/SqliteWriteGuard.h"

#include "core/Decimal.h"

#include <QHash>
#include <QMutex>

#include <sqlite3.h>

#include <cmath>
#include <cstring>

// The engine's pre-update hook, which Debian's build of the library has
// (SQLITE_ENABLE_PREUPDATE_HOOK); its header declares it only with the option.
extern "C" {
void *sqlite3_preupdate_hook(sqlite3 *, void (*)(void *, sqlite3 *, int, const char *, const char *, sqlite3_int64, sqlite3_int64),
                             void *);
int sqlite3_preupdate_count(sqlite3 *);
int sqlite3_preupdate_new(sqlite3 *, int, sqlite3_value **);
}

namespace kovra::db {

namespace {

struct Watch {
    sqlite3 *handle = nullptr;
    // While set, the fields below describe the first bad value, and onWrite looks at nothing more
    // until takeWriteFault clears it.
    bool fault = false;
    QByteArray schema, table;
    int column = -1;
    double value = 0;
};

// The watches of the open connections (a connection's lives while it is open).
struct Watches {
    QMutex lock;
    QHash<sqlite3 *, Watch *> of;
};
Watches &watches()
{
    static Watches w;
    return w;
}

// Whether the double is the one the file keeps for the decimal it stands for.
bool keptByRule(double d)
{
    if (!std::isfinite(d))
        return false;
    // An exception must not leave here, since the hook is called from the engine's C code; a
    // number Decimal refuses counts as not kept.
    try {
        return Decimal::fromDouble(d).toStoredDouble() == d;
    } catch (const std::exception &) {
        return false;
    }
}

void onWrite(void *p, sqlite3 *db, int op, const char *schema, const char *table, sqlite3_int64, sqlite3_int64)
{
    auto *w = static_cast<Watch *>(p);
    // A deleted row has no new values to read, and the sqlite_ tables are the engine's own.
    if (w->fault || op == SQLITE_DELETE || std::strncmp(table, "sqlite_", 7) == 0)
        return;
    const int n = sqlite3_preupdate_count(db);
    for (int i = 0; i < n; ++i) {
        sqlite3_value *v = nullptr;
        if (sqlite3_preupdate_new(db, i, &v) != SQLITE_OK || !v || sqlite3_value_type(v) != SQLITE_FLOAT)
            continue;
        if (const double d = sqlite3_value_double(v); !keptByRule(d)) {
            w->fault = true;
            // The names are copied into byte arrays, so they outlast the engine's pointers.
            w->schema = schema;
            w->table = table;
            w->column = i;
            w->value = d;
            return;
        }
    }
}

// Frees the watch as its connection closes (the destructor of a function the
// connection holds: the engine calls it then).
void forget(void *p)
{
    auto *w = static_cast<Watch *>(p);
    {
        Watches &all = watches();
        const QMutexLocker hold(&all.lock);
        if (all.of.value(w->handle) == w)
            all.of.remove(w->handle);
    }
    delete w;
}

void noFunction(sqlite3_context *ctx, int, sqlite3_value **) { sqlite3_result_null(ctx); }

QString columnName(sqlite3 *handle, const Watch &w)
{
    sqlite3_stmt *s = nullptr;
    // The position counted from 1 stands in when the lookup finds no name: column 2 gives "3".
    QString name = QString::number(w.column + 1);
    if (sqlite3_prepare_v2(handle, "SELECT name FROM pragma_table_info(?, ?) WHERE cid = ?", -1, &s, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(s, 1, w.table.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 2, w.schema.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(s, 3, w.column);
        if (sqlite3_step(s) == SQLITE_ROW)
            name = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 0)));
    }
    // Finalizing a null statement does nothing, so a failed prepare needs no branch of its own.
    sqlite3_finalize(s);
    return name;
}

} // namespace

bool writeGuardWanted() { return qEnvironmentVariableIsSet("KOVRA_CHECK_FILE_NUMBERS"); }

void watchWrites(sqlite3 *handle)
{
    auto *w = new Watch;
    w->handle = handle;
    if (sqlite3_create_function_v2(handle, "kovra_write_watch", 0, SQLITE_UTF8, w, noFunction, nullptr, nullptr, forget) != SQLITE_OK) {
        delete w;
        return;
    }
    {
        Watches &all = watches();
        const QMutexLocker hold(&all.lock);
        all.of.insert(handle, w);
    }
    sqlite3_preupdate_hook(handle, onWrite, w);
}

QString takeWriteFault(sqlite3 *handle)
{
    Watch *w = nullptr;
    {
        Watches &all = watches();
        const QMutexLocker hold(&all.lock);
        w = all.of.value(handle);
    }
    if (!w || !w->fault)
        return QString();
    w->fault = false;
    // Seventeen significant digits tell any two doubles apart, so the text shows even a difference
    // in the last bit.
    return QStringLiteral("%1.%2 %3").arg(QString::fromUtf8(w->table), columnName(handle, *w), QString::number(w->value, 'g', 17));
}

} // namespace kovra::db
