#pragma once

#include <QString>

namespace kovra::db {
class Database;
}

namespace kovra::clients {

// The depository whose static code list a file holds.
enum class Depository { None, Nsdl, Cdsl };

// The table that holds a depository's codes: STATIC_CODE (NSDL) or STATIC_CODE1 (CDSL).
QString staticCodeTable(Depository depository);

// Replaces the depository's code list with the file's: one record a line,
// "field name,code,description" (further fields ignored, values exactly as
// written, no quoting); empty lines and lines whose first field is empty are
// passed over. The whole file is read first; the table changes, in one
// transaction, only when every line reads. Refuses (naming `fileField` or
// `choiceField`) an empty file name, no depository chosen, a file that
// cannot be read, and a line of fewer than three fields, a line of column
// titles or a value over 1000 characters, each with its line number and
// text. Returns the rows stored.
qint64 importStaticCodes(db::Database &db, Depository depository, const QString &path,
                         const QString &fileField = {}, const QString &choiceField = {});

} // namespace kovra::clients
