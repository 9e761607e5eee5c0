#pragma once

#include "db/TableDecl.h"

namespace kovra::schema {

// The client registration (UCC) files: the NSE files' day counter, the other
// exchanges' batch records, and the client master's columns those files read.
db::Catalogue exportCatalogue();

} // namespace kovra::schema
