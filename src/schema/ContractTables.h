#pragma once

#include "db/TableDecl.h"

namespace kovra::schema {

// The exchange parameter table, the contracts, the instruments, the
// holidays, and the trade, stock, position and scrip tables with the columns
// that an expiry change rewrites.
db::Catalogue contractCatalogue();

} // namespace kovra::schema
