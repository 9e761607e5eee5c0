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

// Gives the user a row for every entry of the menu that lacks one (ids "A",
// "A01", "A02"...; existing rows are never changed). Runs in the caller's
// transaction when there is one.
void SyncMenuRights(db::Database &db, const QList<MenuEntry> &entries, const QString &loginUser,
                    const QString &userRecordId);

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
