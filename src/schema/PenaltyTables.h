#pragma once

#include "db/TableDecl.h"

namespace kovra::schema {

// The exchanges' shortfall penalties passed on to clients: the penalty rows
// the letters are built from, and the log of client codes corrected on them.
db::Catalogue penaltyCatalogue();

} // namespace kovra::schema
