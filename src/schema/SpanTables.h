#pragma once

#include "db/TableDecl.h"

namespace kovra::schema {

// The exchanges' risk parameters (one set per exchange and business date, in
// the company's own schema) and the exposure margin percentages.
db::Catalogue spanCatalogue();

} // namespace kovra::schema
