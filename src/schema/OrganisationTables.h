#pragma once

#include "db/TableDecl.h"

namespace kovra::db {
class Database;
}

namespace kovra::schema {

// The firm's organisation masters: regions, RMs (relationship managers and
// team leaders), the bank branches' master, and the columns the sub-branch
// master adds to its table.
db::Catalogue organisationCatalogue();

// Data that an earlier release kept under another column name is copied to
// the column that holds it now, where that one is still empty (the RM's name,
// once RMNAME, is RMDESC). Run by the upgrade after the columns exist; the
// old column is left in place. Returns the rows copied.
int carryRenamedColumns(db::Database &db);

} // namespace kovra::schema
