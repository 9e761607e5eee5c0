#pragma once

#include "db/TableDecl.h"

namespace kovra::schema {

// The commodity deliveries: the delivery table with its obligation,
// allocation and hand-entered rows, the stock register's delivery columns,
// the consolidated delivery rows, the warehouse and depository masters, and
// what the delivery postings read of contracts, exchanges and the ledger.
db::Catalogue deliveryCatalogue();

} // namespace kovra::schema
