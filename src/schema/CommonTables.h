#pragma once

#include "db/TableDecl.h"

namespace kovra::schema {

// The tables and columns the shared procedures read and write: the ledger,
// vouchers and their log, number counters, the masters they look up, the
// parameter and user columns of the data locks and the mail settings.
// Owning subsystems declare their further columns beside these.
db::Catalogue commonCatalogue();
// What the common procedures add to tables declared elsewhere (the ledger index).
db::Catalogue commonAdditions();

} // namespace kovra::schema
