#pragma once

#include "db/TableDecl.h"

namespace kovra::schema {

// The tables the shared procedures read and write: the ledger, vouchers and
// their log, number counters, the branch and state masters, bills, daily
// prices and the mail settings. Subsystems that need more of them add
// columns (Catalogue::extend).
db::Catalogue commonCatalogue();
// What the common procedures add to tables declared elsewhere (the ledger index).
db::Catalogue commonAdditions();

} // namespace kovra::schema
