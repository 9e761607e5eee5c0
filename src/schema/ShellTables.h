#pragma once

#include "db/TableDecl.h"

namespace kovra::schema {

// The tables of the application shell: the users, their menu and
// client-field rights, the session and status logs, and the small tables
// that company selection reads (SBCSTAXMST, COLOR, CUPARTYMST_STATUS); and
// the schema version column of the exchange parameter table.
db::Catalogue shellCatalogue();

} // namespace kovra::schema
