#pragma once

#include "db/TableDecl.h"

namespace kovra::schema {

// The market's end-of-day facts: closing prices (contract-wise, symbol-wise,
// the two fair-price sets), reference rates, the clearing position files, and
// the columns of the trade table that position matching and the merger read.
db::Catalogue marketCatalogue();

} // namespace kovra::schema
