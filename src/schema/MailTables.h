#pragma once

#include "db/TableDecl.h"

namespace kovra::schema {

// The document mailing: the mail settings beyond the outgoing server, the
// signing log, the upload log of collected documents and the bounce log.
db::Catalogue mailCatalogue();

} // namespace kovra::schema
