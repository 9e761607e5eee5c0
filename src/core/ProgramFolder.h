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
// another's, or one that others may write: the text names the folder, whose
// it is and the mend (who may move it aside, and how).
QString ownFolder(const QString &folder);
// The folders of the program folder that every operator's runs write in:
// the trade import's reject lists and the penalty letters. In a program
// folder shared through a group no operator makes them, for a folder of
// theirs would let them remove or replace the others' files: the owner's
// command does (makeSharedRunFolders), and a run uses one only when it
// belongs to root or the program folder's owner (foreignFolderProblem). A
// run's folders of a day go in the operator's own folder (ownFolder).
inline const QString RejectListFolder = QStringLiteral("rejects");
inline const QString PenaltyLetterFolder = QStringLiteral("CURPENALTY");

// `path` made, or found, as a folder of the installation's, by its owner's
// command: in a folder shared through a group (set-group, the group may
// write) the group's and sticky (3770), so that every operator adds files
// and none replaces another's. Throws DocumentError when a folder of that
// name belongs to another user than root and the one running the command,
// naming it, its owner and the mend, or when it cannot be made.
void makeOwnersFolder(const QString &path);
// makeOwnersFolder() for each folder the runs share, and in each the folder
// of the company `company` (companyFolderName; none when empty), which
// keeps its files apart from another company's, when `folder` is shared
// through a group; nothing otherwise (the runs make them as they need them).
void makeSharedRunFolders(const QString &folder, const QString &company);

// ownFolder(programFolder()): where the print batches run, and a file of it.
QString workFolder();
QString workFile(const QString &name);

// The operator's own documents folder (the login's own, also where several
// operators share the program folder), so that two operators never write over
// each other's files.
QString documentsFolder();

// The name of a company's own folder, in the documents folder and in the
// operator's work folder, so that the documents of two companies never meet:
// the company's name as the company list gives it, a character that cannot
// be part of a folder's name ("/", "\\", a control character, a leading dot,
// "..") written as "_"; `owner` (the company's schema owner) when the name
// has nothing left.
QString companyFolderName(const QString &listedName, const QString &owner);

// `folder`/`company`: the company's own folder in `folder`; `folder` itself
// when no company is named (a tool that opens no company).
QString companyFolder(const QString &folder, const QString &company);

// Where every window proposes the files it writes for the operator (exports,
// the UCC files, the HTML notes, workbooks, reports' text files): the setting
// ExportFolder (the company's section, named by `settings`, the first three
// letters of its name, else [general], or KOVRA_EXPORTFOLDER) as it stands,
// else the company's own folder (`company`, companyFolderName) in the
// operator's documents folder.
QString exportFolder(const QString &settings, const QString &company);

// Where the runs put the folders of a day and the clients' files they make
// without proposing a place (bills, statements, net positions, letters, the
// copies made for mailing): the company's own folder (`company`,
// companyFolderName) in workFolder(), made on first use as the documents'
// folders are (makeDocumentFolder). Throws DocumentError as they do.
QString companyWorkFolder(const QString &company);

} // namespace kovra
