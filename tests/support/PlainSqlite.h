#pragma once

#include <QString>
#include <QStringList>

namespace kovra::test {

// A company file as the standard SQLite shell, or any other SQLite client,
// opens it: a connection without the program's functions and collations.
// Runs `sql` (statements separated by ";") and returns each row of the last
// one, its columns joined by a blank; `error` gets the engine's words when a
// statement is refused (and the rows stop there).
QStringList plainSqlite(const QString &path, const QString &sql, QString *error = nullptr);

// The standard SQLite shell (`sqlite3`, which the set-up installs) run on a
// company file: each of `commands` (a statement or a dot-command) an
// argument of its own, as a user types them. Returns the lines it printed
// (columns joined by "|"); `error` gets what it wrote to its error output,
// or why it did not run.
QStringList sqliteShell(const QString &path, const QStringList &commands, QString *error = nullptr);

} // namespace kovra::test
