#pragma once

#include "db/TableDecl.h"

namespace kovra::schema {

// The tax and charge masters the bill calculators read (TAXMASTER, STAXMST,
// TAX_DETAIL, STAMP_MASTER), the bill and its log, the scrip-wise summary, the
// STT records, and the columns the calculators need of the trade, client and
// stamp-file tables.
db::Catalogue chargeCatalogue();

} // namespace kovra::schema
