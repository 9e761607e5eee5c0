#pragma once

#include "db/TableDecl.h"

namespace kovra::schema {

// The interest on clients' balances: the runs of the interest window and the
// rows each run leaves for its reports and its posting (daily debits and
// credits, daily and running balances, one row per client and day with its
// interest and taxes), all keyed by the run.
db::Catalogue interestCatalogue();

} // namespace kovra::schema
