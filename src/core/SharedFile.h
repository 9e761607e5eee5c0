#pragma once

#include <QString>

namespace kovra {

// Why a file that every operator's program reads (the settings file, the
// company list) could be changed by another than its owner and root: the
// file may be written by its group or by everyone, or its folder lets
// another remove it and put another in its place (the folder belongs to
// someone else, or its group or everyone may write there without the sticky
// bit). The text names the file, the reason and the mode; empty when there
// is no such way, and for a file that does not exist. A link is followed,
// and the folders of the link and of its target are both looked at.
QString sharedFileProblem(const QString &path);

} // namespace kovra
