#pragma once

#include "app/MenuTree.h"

#include <QSet>
#include <QString>

namespace kovra::db {
class Database;
}

namespace kovra::app {

// Per-user menu rights in CUMNUFILE: a five-character string per caption,
// "1"/"0" for full lock, view, add, edit and delete.
QString defaultRights(const QString &userRecordId); // "01111" for the administrator ("00"), else "10000"

// The rights id of each entry, in the entries' order: a main menu its letter
// ("A"), an entry under it the letter and its place among the rules' own
// entries of that menu ("A01", "A02"...; separators and the submenu's entries
// count); an added entry takes the places after the last of them, in menu
// order. An id never names two captions.
QStringList menuIdsOf(const QList<MenuEntry> &entries);

// Gives the user a row for every entry of the menu that lacks one, with the
// entry's id (existing rows are never changed). Runs in the caller's
// transaction when there is one.
void SyncMenuRights(db::Database &db, const QList<MenuEntry> &entries, const QString &loginUser,
                    const QString &userRecordId);

// At company selection: moves each rights row of a caption of the menu to
// that caption's id (rows an earlier version made carry the ids it gave), and
// a caption the menu no longer has off an id another caption owns now, to
// the first free place of its menu. In one transaction; gives how many
// captions moved (0 once done).
int mapMenuRightIds(db::Database &db, const QList<MenuEntry> &entries = menuEntries());

// True when a rights string opens its entry: not fully locked and with view.
bool rightsAllowView(const QString &sectype);

struct AppliedRights {
    QSet<QString> disabledEntries; // control names
    QSet<int> disabledButtons;     // toolbar positions, 1..8
};
// What the user's rights close: each entry whose row is locked or lacks view,
// and for each such entry the first toolbar button whose caption or tool tip
// equals the entry's caption.
AppliedRights ApplyMenuRights(db::Database &db, const QList<MenuEntry> &entries, const QString &loginUser);

// The full-lock position of one caption for the user: true/false when a row is
// found; `locked` keeps its value otherwise. Returns whether a row was found.
bool LoadMenuRights(db::Database &db, const QString &caption, const QString &loginUser, bool &locked);

} // namespace kovra::app
