#pragma once

#include "db/TableDecl.h"

namespace kovra::schema {

// What the administrator's utilities keep: the query builder's saved queries.
db::Catalogue utilityCatalogue();

} // namespace kovra::schema
