#pragma once

#include <QString>

namespace kovra {

// Why a file that every operator's program reads or runs (the settings
// file, the company list, a print batch) may not be the installation's: it
// belongs to another user than root and its folder's owner (in a folder the
// group shares, any operator may put a file under a name not yet taken,
// which the sticky bit does not stop); it may be written by its group or by
// everyone; or its folder lets others remove it and put another in its
// place (its group or everyone may write there without the sticky bit).
// The text names the file, the reason and the owner or mode; empty when
// there is no such way, and for a file that does not exist. A link is
// followed: the link and its target are each looked at in their folder.
QString sharedFileProblem(const QString &path);

// Why a file put in `folder` would not stay its writer's: the folder lets its
// group or every user write in it without the sticky bit, so that any of
// them may remove or rename the file and put another under its name. The
// text names `file`, the folder, who may, its mode and the mend (chmod +t);
// empty for a sticky folder, one only its owner writes, or none.
QString unstickyFolderProblem(const QString &file, const QString &folder);

// Who besides the operator, root and a folder's owner could remove or
// replace the files the operator puts in `folder` (a folder that exists):
// it, or a folder above it, lies in a folder that others may write and
// belongs to another user (the owner of a folder may remove or replace
// anything in it, its sticky bit notwithstanding, and in a folder that
// others may write anyone may have made it first). The text names the
// folder, its owner and the mend; empty when there is no such folder, and
// always for root.
QString foreignFolderProblem(const QString &folder);

// Who may remove or replace what is put in a folder owned by `folderOwner`
// besides the one who put it: "root", or "root or <login>, the owner of
// `folder`".
QString folderKeepers(unsigned folderOwner, const QString &folder);

// Whether a file of `fileOwner` that the operator `me` takes from a folder
// of `folderOwner` was put there by another user: not the operator's own,
// nor root's, nor the folder's owner's (the installation's files).
bool writtenByAnotherUser(unsigned fileOwner, unsigned me, unsigned folderOwner);

// "written by anita at 16-06-2025 19:36:55": whose file `path` is and when it
// was last written, when writtenByAnotherUser() says another user put it in
// its folder for the program's user; empty otherwise, and for a file that
// cannot be looked at.
QString anotherWriterOf(const QString &path);

// The login of the user `uid`, or its number when the system has no name
// for it.
QString userName(unsigned uid);

} // namespace kovra
