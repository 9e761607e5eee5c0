#pragma once

#include <QString>

namespace kovra {

// The folder of dblist.dbl, db.ini, report and batch files and run logs:
// $KOVRA_HOME when set, else the folder of the executable.
QString programFolder();
// A file of the program folder.
QString programFile(const QString &name);

// The operator's own documents folder (the login's own, also where several
// operators share the program folder): where exports and notes are proposed,
// so that two operators never write over each other's files.
QString documentsFolder();

} // namespace kovra
