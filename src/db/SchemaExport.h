#pragma once

#include <QString>
#include <QStringList>

#include <memory>

struct sqlite3;
struct sqlite3_backup;

namespace kovra::db {

class Database;

// A company's schema exported by the engine's own means: on PostgreSQL its
// dump program, started by the caller with these arguments; on SQLite an
// online backup of the company's file, copied page by page in this process
// while other sessions go on working.
bool exportsInProcess(const Database &db);

// The dump program's start: the program, its arguments (one each, never
// through a shell) and what its environment adds. The login's password is
// never an argument nor written anywhere: when the connection has one, it
// is in PGPASSWORD of the program's own environment (set on its process
// only, gone with it, killed or not); otherwise the program finds it as the
// connection did (the user's password file, the environment).
struct ExportCommand {
    QString program;
    QStringList arguments;
    QStringList environment; // KEY=VALUE pairs set on top of this process's environment, for the program alone
};

// The company's schema into `file` (PostgreSQL's custom format, restored by
// pg_restore), with the program's progress written to its error output.
ExportCommand schemaExportCommand(Database &db, const QString &file);
// Tables of the login account's own schema (not the company's) into `file`;
// `tables` as accountTables() gave them.
ExportCommand accountTablesExportCommand(Database &db, const QString &file, const QStringList &tables);
// Which of `names` the login account's own schema holds (upper case, in the
// order given); none on SQLite, where a company is its file alone.
QStringList accountTables(Database &db, const QStringList &names);

// The online backup of a SQLite company into the new file `file`.
class SqliteBackup {
public:
    SqliteBackup(Database &db, const QString &file);
    ~SqliteBackup();
    SqliteBackup(const SqliteBackup &) = delete;
    SqliteBackup &operator=(const SqliteBackup &) = delete;

    // Copies up to `pages` pages; true once the copy is complete (and the
    // file closed). Throws DbError.
    bool step(int pages);
    int remaining() const;
    int total() const;

private:
    void close();
    sqlite3 *m_source = nullptr;
    sqlite3 *m_target = nullptr;
    sqlite3_backup *m_backup = nullptr;
    QString m_file;
};

} // namespace kovra::db
