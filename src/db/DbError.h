#pragma once

#include <QSqlError>
#include <QString>

#include <optional>
#include <stdexcept>

namespace kovra::db {

// A failed statement, connection or transaction. `kind` says what the failure
// means in the terms the program's messages use, whatever engine raised it.
class DbError : public std::runtime_error {
public:
    enum class Kind {
        Other,
        DuplicateKey,    // a unique key refused a row
        ConnectionLost,  // no server, or the connection broke
        TooManyRows,     // a single-row look-up found more than one row
        Busy,            // another session holds the lock too long
        BadInput,        // a value or name the layer refused before running anything
        Injected,        // a failure forced by a test
        Refused,         // what stands where the engine keeps a company's files, which it may not open: the text names it
    };

    DbError(Kind kind, const QString &text, const QString &nativeCode = QString(), const QString &sql = QString());

    static DbError fromSql(const QSqlError &error, const QString &sql);
    // The words for a number larger than the column it was written to holds
    // (the server's "numeric field overflow"), which is bad input.
    static QString numberTooLarge();
    // The words for a value the server's column holds and a company file
    // cannot keep exactly (see Decimal::heldByDouble): `column` and `value`
    // as the refusal names them. Every engine's refusal of a number past the
    // company file's limit says kFileLimitReached. An amount is kept as a
    // double there; an order or trade number (a whole number of more than 18
    // digits) as a 64-bit integer or its digits (see FileWholeNumber.h).
    enum class FileKeeps { Amount, WholeNumber };
    static QString beyondFileLimit(const QString &column, const QString &value, FileKeeps keeps = FileKeeps::Amount);
    static constexpr const char *kFileLimitReached = "the company file's limit is reached";
    // The words for a value of a number column that is no number, on every
    // engine: `value` as given.
    static QString noNumber(const QString &column, const QString &value);

    Kind kind() const { return m_kind; }
    // The server ended the transaction to break a ring of sessions that
    // waited for each other's rows.
    bool isDeadlock() const { return m_nativeCode == QLatin1String("40P01"); }
    const QString &text() const { return m_text; }
    const QString &nativeCode() const { return m_nativeCode; }
    const QString &sql() const { return m_sql; }

private:
    Kind m_kind;
    QString m_text;
    QString m_nativeCode;
    QString m_sql;
};

// The reason a value of a file's line could not be taken, when `e` is such
// a fault that the reader's own checks let through: a number past what an
// amount holds (Decimal's "Not a number"/"Number too large"), a text the layer
// refuses to store (a NUL character). None for anything else. A reader's loop
// turns it into its refusal naming the line it was on.
std::optional<QString> lineFaultOf(const std::exception &e);

} // namespace kovra::db
