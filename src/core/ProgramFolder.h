#pragma once

#include <QString>

namespace kovra {

// The folder of dblist.dbl, db.ini, report and batch files and run logs:
// $KOVRA_HOME when set, else the folder of the executable.
QString programFolder();
// A file of the program folder.
QString programFile(const QString &name);

// The operator's own documents folder (the login's own, also where several
// operators share the program folder), so that two operators never write over
// each other's files.
QString documentsFolder();

// Where every window proposes the files it writes for the operator (exports,
// the UCC files, the HTML notes, workbooks, reports' text files): the setting
// ExportFolder (the company's section, named by its first three letters, else
// [general], or KOVRA_EXPORTFOLDER), else the operator's documents folder.
QString exportFolder(const QString &company);

} // namespace kovra
