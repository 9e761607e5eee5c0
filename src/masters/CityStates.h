#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace kovra::db {
class Database;
}

namespace kovra::masters {

// Replaces the city/state code list by a comma-separated file (a header line,
// then state, city and code per line; later fields ignored; apostrophes
// dropped from the city). The whole file is read and checked before the list
// is touched; the first blank line ends the file. One transaction. Returns the rows
// imported. A refusal names the file's line at fault.
int importCityStates(db::Database &db, const QString &path);

// The list's rows (city, state, code) in file order, narrowed to those whose
// state, city or code begins with `prefix` (in capitals).
QList<QStringList> cityStateRows(db::Database &db, const QString &prefix);

} // namespace kovra::masters
