#pragma once

#include <QStringList>

namespace kovra::db {
class Database;
}

namespace kovra::masters::ClientSchema {

// Adds to the client tables whatever columns (or tables) the company schema
// lacks, as the client form needs them; nothing when all are there. Returns the
// statements run.
QStringList ensure(db::Database &db);

} // namespace kovra::masters::ClientSchema
