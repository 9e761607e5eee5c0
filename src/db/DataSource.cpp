/*
 * Turns a company's data source text into its parts and back, and holds names meant for SQL text
 * to plain identifiers.
 */
#include "db/DataSource.h"

#include "db/DbError.h"

#include <QDir>
#include <QUrl>

namespace kovra::db {

std::optional<DataSource> DataSource::parse(const QString &text, const QString &baseFolder)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    DataSource ds;
    if (t.startsWith(QLatin1String("postgres://")) || t.startsWith(QLatin1String("postgresql://"))) {
        QUrl url(t);
        if (!url.isValid())
            return std::nullopt;
        ds.engine = Engine::Postgres;
        ds.host = url.host();
        ds.port = url.port(0);
        // The path starts with a slash: "/books" gives "books". An empty name or a further slash
        // is refused below.
        ds.database = url.path().mid(1);
        if (ds.database.isEmpty() || ds.database.contains(QLatin1Char('/')))
            return std::nullopt;
        return ds;
    }
    ds.engine = Engine::Sqlite;
    // cleanPath() also resolves ".." parts, so "data/../a.db" in folder "/k" becomes "/k/a.db".
    ds.path = QDir::isAbsolutePath(t) ? QDir::cleanPath(t) : QDir::cleanPath(QDir(baseFolder).filePath(t));
    return ds;
}

QString DataSource::toText() const
{
    if (engine == Engine::Sqlite)
        return path;
    // Port 0 stands for none given and is left out, so parse() reads the same parts back.
    return QStringLiteral("postgres://") + host + (port ? QLatin1Char(':') + QString::number(port) : QString())
        + QLatin1Char('/') + database;
}

bool isIdentifier(QStringView name)
{
    // PostgreSQL by default cuts names at 63 bytes; with ASCII characters only, each is one byte.
    if (name.isEmpty() || name.size() > 63)
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        const bool letter = (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || c == QLatin1Char('_');
        const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        // Digits and "$" may not come first: "a1$" passes, "1a" does not.
        if (!(letter || (i > 0 && (digit || c == QLatin1Char('$')))))
            return false;
    }
    return true;
}

void requireIdentifier(QStringView name)
{
    if (!isIdentifier(name))
        throw DbError(DbError::Kind::BadInput, QStringLiteral("Not a valid name: \"%1\"").arg(name.toString()));
}

} // namespace kovra::db
