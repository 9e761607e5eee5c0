/*
 * Prepares a company's export in one of two ways: on PostgreSQL it builds a pg_dump command for
 * the caller to start, on SQLite it copies the file within this process. exportsInProcess() tells
 * the caller which way applies. The two command builders choose what to dump and share
 * dumpCommand() for the connection's part. A SqliteBackup opens its target when constructed, and
 * the caller then repeats step() until it returns true.
 */
#include "db/SchemaExport.h"

#include "db/Database.h"
#include "db/DriverHandle.h"


#include <sqlite3.h>

namespace kovra::db {

namespace schemaexport_detail {

ExportCommand dumpCommand(Database &db, const QString &file, const QStringList &selection)
{
    const DataSource &s = db.source();
    ExportCommand c;
    c.program = QStringLiteral("pg_dump");
    // With --no-password pg_dump fails where it would otherwise stop and prompt.
    c.arguments << QStringLiteral("--format=custom") << QStringLiteral("--verbose") << QStringLiteral("--no-password")
                << (QStringLiteral("--file=") + file);
    c.arguments << selection;
    if (!s.host.isEmpty())
        c.arguments << (QStringLiteral("--host=") + s.host);
    // A port of 0 or less adds no argument and leaves pg_dump to its own default.
    if (s.port > 0)
        c.arguments << (QStringLiteral("--port=") + QString::number(s.port));
    const QString user = db.handle().userName();
    if (!user.isEmpty())
        c.arguments << (QStringLiteral("--username=") + user);
    c.arguments << (QStringLiteral("--dbname=") + s.database);
    // A file would outlive a killed run: the password goes in the
    // program's environment, which no other user can read and which ends
    // with its process.
    const QString password = db.handle().password();
    if (!password.isEmpty())
        c.environment << (QStringLiteral("PGPASSWORD=") + password);
    return c;
}

} // namespace schemaexport_detail
using namespace schemaexport_detail;

bool exportsInProcess(const Database &db) { return db.engine() == Engine::Sqlite; }

ExportCommand schemaExportCommand(Database &db, const QString &file)
{
    const QString schema = db.schemaOf(db.owner());
    // pg_dump reads --schema as a pattern, in which a * would select other schemas too, so the
    // name is checked before it goes in.
    requireIdentifier(schema);
    return dumpCommand(db, file, {QStringLiteral("--schema=") + schema});
}

ExportCommand accountTablesExportCommand(Database &db, const QString &file, const QStringList &tables)
{
    QStringList selection;
    const QString schema = db.scalar(QStringLiteral("SELECT current_user")).toString();
    requireIdentifier(schema);
    for (const QString &t : tables) {
        requireIdentifier(t);
        // For the login kovra, ORDERS becomes --table=kovra.orders: accountTables() gives upper
        // case, PostgreSQL stores unquoted names in lower case.
        selection << (QStringLiteral("--table=") + schema + QLatin1Char('.') + t.toLower());
    }
    return dumpCommand(db, file, selection);
}

QStringList accountTables(Database &db, const QStringList &names)
{
    if (db.engine() != Engine::Postgres)
        return {};
    QStringList out;
    for (const QString &n : names)
        if (db.exists(QStringLiteral("SELECT 1 FROM pg_catalog.pg_tables WHERE schemaname = current_user AND upper(tablename) = ?"),
                      {n.toUpper()}))
            out << n.toUpper();
    return out;
}

// m_source stays the connection of `db`, which must outlive the backup; close() releases only the
// target and the backup.
SqliteBackup::SqliteBackup(Database &db, const QString &file) : m_source(sqliteHandle(db)), m_file(file)
{
    const QByteArray name = file.toUtf8();
    if (sqlite3_open_v2(name.constData(), &m_target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        // The error is taken while m_target is still open. close() is called by hand because a
        // constructor that throws runs no destructor.
        const DbError e = sqliteError(m_target, file);
        close();
        throw e;
    }
    m_backup = sqlite3_backup_init(m_target, "main", m_source, "main");
    if (!m_backup) {
        const DbError e = sqliteError(m_target, file);
        close();
        throw e;
    }
}

SqliteBackup::~SqliteBackup() { close(); }

void SqliteBackup::close()
{
    if (m_backup)
        sqlite3_backup_finish(m_backup);
    m_backup = nullptr;
    if (m_target)
        sqlite3_close(m_target);
    m_target = nullptr;
}

bool SqliteBackup::step(int pages)
{
    if (!m_backup)
        return true;
    const int rc = sqlite3_backup_step(m_backup, pages);
    if (rc == SQLITE_DONE) {
        // m_backup is cleared right after the finish, so that close() cannot finish it a second
        // time.
        const int finished = sqlite3_backup_finish(m_backup);
        m_backup = nullptr;
        if (finished != SQLITE_OK) {
            const DbError e = sqliteError(m_target, m_file);
            close();
            throw e;
        }
        // The copy is a file of its own: no write-ahead log beside it.
        sqlite3_exec(m_target, "PRAGMA journal_mode = DELETE", nullptr, nullptr, nullptr);
        close();
        return true;
    }
    // Busy and locked are no failures: step() returns false and the caller tries the same pages
    // again later.
    if (rc != SQLITE_OK && rc != SQLITE_BUSY && rc != SQLITE_LOCKED) {
        const DbError e = sqliteError(m_target, m_file);
        close();
        throw e;
    }
    return false;
}

// Both counts date from the last step: 250 remaining of 1000 means 750 pages copied. Both are 0
// once the backup is finished, so a percentage must allow for a total of 0.
int SqliteBackup::remaining() const { return m_backup ? sqlite3_backup_remaining(m_backup) : 0; }
int SqliteBackup::total() const { return m_backup ? sqlite3_backup_pagecount(m_backup) : 0; }

} // namespace kovra::db
