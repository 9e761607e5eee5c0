#pragma once

#include "db/TableDecl.h"

#include <QStringList>

namespace kovra::db {

class Database;
struct StoredSchema;

// The guarded upgrade: creates in the company schema whatever the dictionary
// says is missing from the catalogue (sequences, tables, columns, indexes,
// views, triggers), widens a column narrower than declared and sets a default
// a column lacks; it never narrows or drops anything. The dictionary is read
// in a few statements, and the whole change runs in one transaction (one
// call to the server where the engine allows), so a refused statement leaves
// the schema as it was. Running it twice changes nothing the second time.
// A catalogue that declares something twice is refused (DbError) before any
// statement. Returns the statements it ran. The program calls it only
// through schema::upgrade.
QStringList ensureSchema(Database &db, const Catalogue &catalogue);
// The same inside the caller's transaction, which holds the schema's lock
// (Dialect::lockSchema) and has read `stored` since it took it: the
// dictionary is not read again.
QStringList ensureSchema(Database &db, const Catalogue &catalogue, const StoredSchema &stored);

// A session whose database role may not change the schema (an operator's
// role, on a server) upgrades nothing: with nothing missing it returns at
// once, else it refuses (kovra::Refusal), naming the owner who must upgrade
// (requireTablesOwner).

// What only the owner of the company's tables may do, refused to a session
// of another database role (an operator's, on a server) before it starts:
// "<what>, which only their owner, the database role kovra, can <verb>." and
// on the next line `then`, what to do. Nothing on a company file and for the
// owner's own session.
void requireTablesOwner(Database &db, const QString &what, const QString &verb, const QString &then);

// The same for one table (tests that make a table of their own).
QStringList ensureTable(Database &db, const TableDecl &table);

} // namespace kovra::db
