#pragma once

#include <QString>

namespace kovra {

// The folder of kovra.conf, dblist.dbl, db.ini, the layouts and the print
// batches: $KOVRA_HOME when set, else the folder of the executable.
QString programFolder();
// A file of the program folder.
QString programFile(const QString &name);

// True when `folder` belongs to the operator's login, or is missing: a file
// the operator makes there is theirs to keep (in a folder of another, such as
// a shared program folder, it is no file of the installation's).
bool isOwnFolder(const QString &folder);

// Where a run puts a file that would lie directly in `folder` under a name of
// the program's own (the print file report.txt, a window's export of a fixed
// name, a run log, a client's file made for a mail run): `folder` itself when
// it belongs to the operator's login (or is missing); in a folder of another
// user, such as a program folder shared through a group, whose sticky bit
// lets no operator replace a file of another, the operator's own folder in
// it, named by the login and made on first use for the operator alone
// (0700). Throws DocumentError when that folder cannot be made, or is a link,
// another's, or one that others may write.
QString ownFolder(const QString &folder);
// ownFolder(programFolder()): where the print batches run, and a file of it.
QString workFolder();
QString workFile(const QString &name);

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
