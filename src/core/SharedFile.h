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
// The text names the file, the reason and the owner or mode (and what
// stands there, whose it is and who may remove it, when it is no file);
// empty when there is no such way, and for a file that does not exist. A
// link is followed: the link and its target are each looked at in their
// folder.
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

// The system account of the installation's owner: the owner of the program
// folder, who makes and upgrades the companies there and keeps its settings
// file, company list and shared folders (docs/SERVER.md). Root when the
// folder cannot be looked at.
unsigned installationOwner();

// Whether what belongs to `owner` is the operator's (`me`) to trust: their
// own, root's or the installation owner's (`installation`).
bool trustedOwner(unsigned owner, unsigned me, unsigned installation);

// Whether a file of `fileOwner` that the operator `me` takes from a folder
// of `folderOwner` (as resolved through links) may have been written or put
// there by another user: either is neither the operator's own, nor root's,
// nor the installation owner's (`installation`). The owner of a folder may
// remove or replace any file in it, the sticky bit notwithstanding.
bool writtenByAnotherUser(unsigned fileOwner, unsigned me, unsigned folderOwner, unsigned installation);

// What an import's question adds for a file that writtenByAnotherUser()
// says another user may have written or put where it lies (its folder
// resolved through links), for the program's user: "The file is not yours:
// it was written by anita at 16-06-2025 19:36:55." for a file of another's;
// for a file in a folder of another's, "The file lies in /home/anita/in, a
// folder of anita's, who may have put it there: it was written by kovra at
// 16-06-2025 19:36:55."; empty otherwise, and for a file that cannot be
// looked at.
QString anotherWriterOf(const QString &path);

// Why the clients' documents are not written in `folder` (as resolved
// through links; the part of it that exists), named `what` in the text ("the
// upload folder"): it, or a folder above it, belongs to another user than
// the operator, root and the installation's owner, who may remove or replace
// any document put there. The text names the folder, its owner and the mend;
// empty when every folder of the path is the operator's, root's or the
// installation owner's.
QString untrustedFolderProblem(const QString &what, const QString &folder);

// The login of the user `uid`, or its number when the system has no name
// for it.
QString userName(unsigned uid);

} // namespace kovra
