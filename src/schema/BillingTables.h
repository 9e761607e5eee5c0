#pragma once

#include "db/TableDecl.h"

namespace kovra::schema {

// What the MTM and expiry bill posting writes beside the bills: the day's
// trade summary, the day flags, the bill detail rows and the ledger columns
// of bill lines, and the scheme tables the run reads.
db::Catalogue billingCatalogue();

} // namespace kovra::schema
