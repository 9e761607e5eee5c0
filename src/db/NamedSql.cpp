/*
 * Rewrites SQL with named values into positional SQL in one left-to-right scan, then hands the
 * text and its values to Database. Each runner expands afresh on every call, so values set in
 * between take effect, and a missing name throws before the database is reached.
 */
#include "db/NamedSql.h"

#include "db/DbError.h"

namespace kovra::db {

std::pair<QString, QVariantList> NamedSql::expand(const QString &text) const
{
    QString out;
    out.reserve(text.size());
    QVariantList binds;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        // A doubled quote, as in 'it''s', is read as two literals back to back, which copies it
        // unchanged; an unclosed literal runs to the end of the text.
        if (c == QLatin1Char('\'')) {
            qsizetype j = i + 1;
            while (j < n && text[j] != QLatin1Char('\''))
                ++j;
            out += text.mid(i, j - i + 1);
            i = j;
            continue;
        }
        // A colon before a digit, as in 12:30, is copied as it is.
        if (c == QLatin1Char(':') && i + 1 < n && (text[i + 1].isLetter() || text[i + 1] == QLatin1Char('_'))) {
            qsizetype j = i + 1;
            while (j < n && (text[j].isLetterOrNumber() || text[j] == QLatin1Char('_')))
                ++j;
            const QString name = text.mid(i + 1, j - i - 1);
            const auto it = m_values.constFind(name);
            if (it == m_values.constEnd())
                throw DbError(DbError::Kind::BadInput, QStringLiteral("No value for :%1").arg(name));
            out += QLatin1Char('?');
            // Added once per occurrence to match the marks: a = :x OR b = :x yields two marks and
            // two values.
            binds << *it;
            // The loop's ++i then lands on the first character after the name.
            i = j - 1;
            continue;
        }
        out += c;
    }
    return {out, binds};
}

int NamedSql::exec(Database &db, const QString &text) const
{
    const auto [sql, binds] = expand(text);
    return db.exec(sql, binds);
}

Query NamedSql::query(Database &db, const QString &text) const
{
    const auto [sql, binds] = expand(text);
    return db.query(sql, binds);
}

bool NamedSql::exists(Database &db, const QString &text) const
{
    const auto [sql, binds] = expand(text);
    return db.exists(sql, binds);
}

QVariant NamedSql::scalar(Database &db, const QString &text) const
{
    const auto [sql, binds] = expand(text);
    return db.scalar(sql, binds);
}

void requireSingle(Database &db, const NamedSql &values, const QString &duplicateQuery, const QString &what)
{
    if (values.exists(db, duplicateQuery))
        throw DbError(DbError::Kind::TooManyRows,
                          QStringLiteral("single-row subquery returns more than one row: %1").arg(what));
}

} // namespace kovra::db
