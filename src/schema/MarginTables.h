#pragma once

#include "db/TableDecl.h"

namespace kovra::schema {

// The client margin records of the margin files (the main table and its
// companions of one layout), the peak margin records, and the columns the
// margin postings and the posting parameters add to their neighbours' tables.
db::Catalogue marginCatalogue();

// The columns of the client margin table, which every companion table shares.
QList<db::Column> clientMarginColumns();

} // namespace kovra::schema
