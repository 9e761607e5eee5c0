#pragma once

#include "db/TableDecl.h"

namespace kovra::schema {

// The exchange parameters (the columns the parameters form reads and writes),
// the contracts, the symbols, the holidays, and the columns of the trade,
// price, bill and position tables that an expiry change rewrites.
db::Catalogue contractCatalogue();

// The parameter table as the parameters form guards it when it opens.
db::TableDecl exchangeParameterTable();
db::TableDecl contractTable();
db::TableDecl instrumentTable();
db::TableDecl holidayTable();

} // namespace kovra::schema
