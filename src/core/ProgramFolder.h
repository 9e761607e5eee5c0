#pragma once

#include <QString>

namespace kovra {

// The folder of dblist.dbl, db.ini, report and batch files and run logs:
// $KOVRA_HOME when set, else the folder of the executable.
QString programFolder();
// A file of the program folder.
QString programFile(const QString &name);

} // namespace kovra
