/*
 * Reaches a database file from outside the program's own connection, either through the SQLite
 * library in this process or through the `sqlite3` shell as a child process. Both ways give back
 * text, one entry a row or printed line, and put the words of a failure in `error`, which is
 * emptied when there was none.
 */
#include "PlainSqlite.h"

#include <QFile>
#include <QProcess>

#include <sqlite3.h>

namespace kovra::test {

QStringList plainSqlite(const QString &path, const QString &sql, QString *error)
{
    QStringList rows;
    QString failed;
    sqlite3 *c = nullptr;
    // Without the create flag a missing file is an error rather than a new, empty database.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &c, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        failed = QString::fromUtf8(sqlite3_errmsg(c));
    } else {
        sqlite3_busy_timeout(c, 30000);
        const QByteArray text = sql.toUtf8();
        const char *next = text.constData();
        while (failed.isEmpty() && next && *next) {
            sqlite3_stmt *st = nullptr;
            if (sqlite3_prepare_v2(c, next, -1, &st, &next) != SQLITE_OK) {
                failed = QString::fromUtf8(sqlite3_errmsg(c));
                break;
            }
            if (!st)
                continue; // blanks after the last ";"
            // Only the last statement's rows stay: `SELECT 1; SELECT 2, 3` gives the one row "2
            // 3". A statement refused by prepare does not get here, so the rows of the one before
            // it remain.
            rows.clear();
            int rc = SQLITE_ROW;
            while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
                QStringList columns;
                for (int i = 0; i < sqlite3_column_count(st); ++i)
                    columns << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i)));
                rows << columns.join(QLatin1Char(' '));
            }
            if (rc != SQLITE_DONE)
                failed = QString::fromUtf8(sqlite3_errmsg(c));
            sqlite3_finalize(st);
        }
    }
    sqlite3_close(c);
    if (error)
        *error = failed;
    return rows;
}

QStringList sqliteShell(const QString &path, const QStringList &commands, QString *error)
{
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), QStringList{QStringLiteral("-batch"), path} + commands);
    // With its input closed the shell cannot sit waiting for more commands.
    shell.closeWriteChannel();
    QString failed;
    if (!shell.waitForStarted(60000))
        failed = QStringLiteral("the shell did not start: ") + shell.errorString();
    else if (!shell.waitForFinished(300000))
        failed = QStringLiteral("the shell did not end");
    if (failed.isEmpty())
        failed = QString::fromUtf8(shell.readAllStandardError()).trimmed();
    if (error)
        *error = failed;
    const QString out = QString::fromUtf8(shell.readAllStandardOutput());
    return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace kovra::test
