#pragma once

#include "db/TableDecl.h"

namespace kovra::schema {

// The tables of the application shell: the exchange parameter table CUPARA,
// the users, their menu and client-field rights, the session and status logs,
// and the small tables that company selection adds (SBCSTAXMST, COLOR,
// CUPARTYMST_STATUS).
db::Catalogue shellCatalogue();

// One table of shellCatalogue() by name (throws std::out_of_range when unknown).
const db::TableDecl &shellTable(const QString &name);

} // namespace kovra::schema
