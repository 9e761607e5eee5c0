#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantList>

#include <vector>

class QSqlResult;

namespace kovra::db {

class Database;

// A statement of a PostgreSQL connection whose values reach the server as
// parameters of the client library's extended protocol, never as text of the
// statement.
//
// Qt's driver prepares a statement with SQL's PREPARE and runs it with an
// EXECUTE whose text holds every bound value as a literal it formats and
// escapes itself (the way it worked before the client library could bind);
// a value is then statement text to the server, a NUL byte cuts the
// statement where it stands, and each run costs a PREPARE, an EXECUTE and a
// DEALLOCATE. The connection stays the driver's: it opens and closes it and
// runs the plain statements (transactions, scripts); every statement of the
// Database goes through a result of this kind instead, wrapped in a
// QSqlQuery, so that callers keep one path on both engines.
//
// Run once, a statement is sent with its values (PQsendQueryParams); run
// again through the same query (a Database::Prepared) it is prepared once on
// the server under a name of its own and run by that name. Rows come one at
// a time as they arrive (single-row mode), as they came before; another
// statement run on the connection meanwhile first reads the rest of them
// into memory, so neither loses rows.
QSqlResult *newPostgresStatement(Database &db);

// Values as the client library takes them: text in the server's input form
// (a QByteArray as bytes, in binary form), a null pointer for null.
struct PostgresParameters {
    explicit PostgresParameters(const QVariantList &bindable);
    int count() const { return int(pointers.size()); }
    std::vector<QByteArray> values;
    std::vector<const char *> pointers;
    std::vector<int> lengths, formats;
};

// A "?" marker outside quoted text becomes $1, $2, ...; `count` is set to
// the markers found.
QByteArray numberedParameters(const QString &sql, int &count);

} // namespace kovra::db
