#pragma once

#include <QList>

namespace kovra::db {
class Database;
}

namespace kovra::margin {

// `n` numbers of the company sequence (SYSDBSEQUENCE), drawn in one
// statement, in the order drawn. Inside the caller's transaction.
QList<qint64> drawSerials(db::Database &db, qsizetype n);

} // namespace kovra::margin
