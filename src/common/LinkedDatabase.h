#pragma once

#include "db/Database.h"

#include <QString>

namespace kovra {

// On SQLite a link name is a database file of the program folder
// (<link>.db); attach it under that name when it exists. A server reaches the
// linked schema directly, so this does nothing there, nor inside a
// transaction, where SQLite cannot attach.
void attachLinkFile(db::Database &db, const QString &link);

// Does the linked database (the schema, or attached file, that the link name
// maps to) have this column? Table and column are matched whatever their case;
// the owner as given, so an owner in lower case finds nothing.
bool ColumnExistsAtLink(db::Database &db, const QString &table, const QString &column, const QString &link,
                        const QString &owner);

// The linked back office's NEWBILLSYS flag (first row of its PARA): "N" when
// the column is missing, the table empty or the value empty. A link that is
// not a plain name, or that cannot be read, throws DbError.
QString GetNewBillSys(db::Database &db, const QString &link, const QString &owner);

} // namespace kovra
