/*
 * Turns engine failures into a DbError whose kind the program can act on, and builds the wording
 * for refused numbers. A driver error of either engine goes through one chain of tests, by native
 * code and, where that does not settle it, by message text. The wording for a value past the
 * company file's limit or one that is no number holds phrases that chain searches for, so the two
 * must change together. In the other direction, a caught exception is reduced to the reason one
 * input line was refused.
 */
#include "db/DbError.h"

namespace kovra::db {

DbError::DbError(Kind kind, const QString &text, const QString &nativeCode, const QString &sql)
    : std::runtime_error(text.toStdString()), m_kind(kind), m_text(text), m_nativeCode(nativeCode), m_sql(sql)
{
}

DbError DbError::fromSql(const QSqlError &error, const QString &sql)
{
    const QString code = error.nativeErrorCode();
    // The engine's own message comes first because the phrases searched for below are its words;
    // the driver's combined text stands in when that is blank.
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.text().trimmed();
    const QString lower = text.toLower();

    // The error type only sets a starting kind. The first matching branch below replaces it, so a
    // connection-type error with code 55P03 ends as Busy; with no match the starting kind stays.
    Kind kind = Kind::Other;
    if (error.type() == QSqlError::ConnectionError)
        kind = Kind::ConnectionLost;
    // PostgreSQL SQLSTATEs
    if (code == QLatin1String("23505"))
        kind = Kind::DuplicateKey;
    else if (code == QLatin1String("21000"))
        kind = Kind::TooManyRows;
    else if (code.startsWith(QLatin1String("08")) || code == QLatin1String("57P01") || code == QLatin1String("57P03"))
        kind = Kind::ConnectionLost;
    else if (code == QLatin1String("55P03") || code == QLatin1String("40P01"))
        kind = Kind::Busy;
    else if (code == QLatin1String("22003")) {
        kind = Kind::BadInput;
        // Only the text is replaced: the engine's code still reaches the DbError as nativeCode.
        text = numberTooLarge();
    }
    // SQLite result codes (extended or primary) and texts
    else if (code == QLatin1String("2067") || code == QLatin1String("1555") || lower.contains(QLatin1String("unique constraint failed")))
        kind = Kind::DuplicateKey;
    // (15, "locking protocol": another's lock of the file's "-shm" kept the read out)
    else if (code == QLatin1String("5") || code == QLatin1String("6") || code == QLatin1String("15")
             || lower.contains(QLatin1String("database is locked")))
        kind = Kind::Busy;
    // the company file's write rule (kovra_put): a number past its column or what the file keeps
    else if (text.contains(QLatin1String(kFileLimitReached)) || lower.contains(QLatin1String("is too large a number (the column holds"))
             || lower.contains(QLatin1String("\" is no number")))
        kind = Kind::BadInput;
    else if (lower.contains(QLatin1String("server closed the connection")) || lower.contains(QLatin1String("could not connect"))
             || lower.contains(QLatin1String("connection refused")) || lower.contains(QLatin1String("no connection to the server")))
        kind = Kind::ConnectionLost;
    return DbError(kind, text, code, sql);
}

QString DbError::numberTooLarge()
{
    return QStringLiteral("a number is larger than its column holds (at most the digits the column declares): nothing was written");
}

QString DbError::beyondFileLimit(const QString &column, const QString &value, FileKeeps keeps)
{
    const QString kept = keeps == FileKeeps::WholeNumber
                             ? QStringLiteral("it keeps such a whole number from -9223372036854775807 to 9999999999999999999999")
                             : QStringLiteral("it keeps a number to fifteen significant digits and nine places");
    // This arg() call fills the places in one pass, so a "%1" inside the value is not taken for
    // another place.
    return QStringLiteral("column %1: %2 cannot be kept exactly, %3 (%4): a server company holds it")
        .arg(column, value, QLatin1String(kFileLimitReached), kept);
}

QString DbError::noNumber(const QString &column, const QString &value)
{
    return QStringLiteral("column %1: \"%2\" is no number").arg(column, value);
}

// "Number too large" comes back as "number too large", while "NUL character" keeps its capitals
// because its second letter is upper case.
std::optional<QString> lineFaultOf(const std::exception &e)
{
    QString why;
    if (const auto *d = dynamic_cast<const DbError *>(&e)) {
        // Other kinds, such as a lost connection or a busy lock, are no fault of the line, so they
        // give no reason.
        if (d->kind() != DbError::Kind::BadInput)
            return std::nullopt;
        why = d->text();
    } else if (dynamic_cast<const std::invalid_argument *>(&e) || dynamic_cast<const std::overflow_error *>(&e)
               || dynamic_cast<const std::range_error *>(&e)) {
        why = QString::fromUtf8(e.what());
    } else {
        return std::nullopt;
    }
    // Read after "Line 12 of the file: " (a word in capitals stays so).
    if (why.size() > 1 && !why.at(1).isUpper())
        why[0] = why.at(0).toLower();
    return why;
}

} // namespace kovra::db
