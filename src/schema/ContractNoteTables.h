#pragma once

#include "db/TableDecl.h"

namespace kovra::schema {

// Contract notes: the contract numbers of ordinary and custodial notes, the
// custodial charges the custodian notes print, the STT records and the print
// parameters of the contract note report, and the columns of neighbouring
// tables that the notes read.
db::Catalogue contractNoteCatalogue();

} // namespace kovra::schema
