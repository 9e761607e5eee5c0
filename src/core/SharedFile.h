#pragma once

#include <QString>

namespace kovra {

// Why a file that every operator's program reads or runs (the settings
// file, the company list, a print batch) could be another's than the
// installation's: the file may be written by its group or by everyone; it
// belongs to another user than root and its folder's owner (in a folder the
// group shares, any operator may put a file under a name that is not yet
// taken); or its folder lets another remove it and put another in its place
// (the folder belongs to someone else, or its group or everyone may write
// there without the sticky bit). The text names the file, the reason and the
// mode or owner; empty when there is no such way, and for a file that does
// not exist. A link is followed, and the folders of the link and of its
// target are both looked at.
QString sharedFileProblem(const QString &path);

// The login of the user `uid`, or its number when the system has no name
// for it.
QString userName(unsigned uid);

} // namespace kovra
