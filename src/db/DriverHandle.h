#pragma once

// For the engine-specific code of src/db: the engine's own connection under
// the Qt driver, and the embedded engine's errors as database errors.

#include "db/Database.h"
#include "db/DbError.h"

#include <QSqlDriver>
#include <QSqlError>
#include <sqlite3.h>

namespace kovra::db {

// The engine's own connection under the driver (the type as the driver names it).
template <typename T>
T driverHandle(Database &db, const char *typeName, const char *otherName = "")
{
    const QVariant h = db.handle().driver()->handle();
    if (!h.isValid() || (qstrcmp(h.typeName(), typeName) != 0 && qstrcmp(h.typeName(), otherName) != 0))
        throw DbError(DbError::Kind::ConnectionLost, QStringLiteral("The database driver gave no %1 handle")
                                                         .arg(QLatin1String(typeName)));
    return *static_cast<const T *>(h.constData());
}

inline sqlite3 *sqliteHandle(Database &db) { return driverHandle<sqlite3 *>(db, "sqlite3*"); }

// The collation an earlier version ordered a company file's long whole
// numbers by, kept as their digits (by value: "9" before "10"). The file's
// form of them needs none now (FileWholeNumber.h); every connection still
// has it, so that a file of that version is read and upgraded.
inline constexpr char kWholeNumberCollation[] = "KOVRA_WHOLE";
void addWholeNumberCollation(sqlite3 *handle);

// The connection's last error, for `statement`; taken before the statement is
// reset or finalized.
inline DbError sqliteError(sqlite3 *handle, const QString &statement)
{
    return DbError::fromSql(QSqlError(QString(), QString::fromUtf8(sqlite3_errmsg(handle)), QSqlError::StatementError,
                                      QString::number(sqlite3_extended_errcode(handle))),
                            statement);
}

} // namespace kovra::db
