#pragma once

#include "db/TableDecl.h"

namespace kovra::schema {

// The brokerage slabs and their change log, the brokerage columns of the
// trade table, and the scheme and trading-member tables the brokerage runs read.
db::Catalogue brokerageCatalogue();

} // namespace kovra::schema
