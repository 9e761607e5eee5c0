#pragma once

#include "db/TableDecl.h"

namespace kovra::schema {

// The FIFO profit and loss: the classified copy of the trades one Proceed run
// leaves (its columns typed as the trade table's, taken from `declared`), the
// run that wrote it, and the dated rates of the intraday jobbing charges.
db::Catalogue fifoCatalogue(const db::Catalogue &declared);

} // namespace kovra::schema
