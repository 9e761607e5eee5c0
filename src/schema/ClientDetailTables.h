#pragma once

#include "db/TableDecl.h"

namespace kovra::schema {

// A client's further particulars: KYC proofs and depository ids, the nominee
// and guardian, dated remarks and their series, the depositories' static code
// lists, and the rest of the new-account defaults.
db::Catalogue clientDetailCatalogue();

} // namespace kovra::schema
