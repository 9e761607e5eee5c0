#pragma once

#include "db/TableDecl.h"

#include <QStringList>

namespace kovra::db {

class Database;

// The guarded upgrade: creates in the company schema whatever the dictionary
// says is missing from the catalogue (sequences, tables, columns, indexes,
// views, triggers) and nothing else. Running it twice changes nothing the
// second time. Returns the statements it ran.
QStringList ensureSchema(Database &db, const Catalogue &catalogue);

// The same for one table (a form that owns a table guards it before use).
QStringList ensureTable(Database &db, const TableDecl &table);

} // namespace kovra::db
