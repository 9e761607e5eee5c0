#pragma once

#include "db/TableDecl.h"

namespace kovra::db {
class Database;
}

namespace kovra::schema {

// The tables of the application shell: the users, their menu and
// client-field rights, the session and status logs, and the small tables
// that company selection reads (SBCSTAXMST, COLOR, CUPARTYMST_STATUS); and
// the schema version column of the exchange parameter table.
db::Catalogue shellCatalogue();

// The owner's upgrade: the masters' holds of an earlier release (a row for
// the keys whose hash fell on it) brought to a row of each key, the last
// key each kept keeping its saver. Returns the rows kept.
int keepMasterHoldsByKey(db::Database &db);

} // namespace kovra::schema
