#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <array>

namespace kovra::db {
class Database;
}

namespace kovra::app {

// The application users' ids (USERFILE, not null), sorted.
QStringList listUserIds(db::Database &db);

// Main menus of CUMNUFILE (type '1', not "&Exit") as "A-Master".
QStringList listMainMenus(db::Database &db);
// The menu id of a main-menu item: the text before the first hyphen.
QString menuIdOf(const QString &mainMenuItem);

// One grid row of the menu-rights editor.
struct RightsRow {
    QString menuId;
    QString menuName; // without "&"
    std::array<bool, 5> rights{}; // full lock, view, add, edit, delete
    QString menuType;
    QString sectype() const;
};
std::array<bool, 5> rightsFromSectype(const QString &sectype);

// The rows of one user under one main menu, the main menu's own row first.
QList<RightsRow> loadRights(db::Database &db, const QString &userId, const QString &menuId);
// Writes the rows' rights for this user only, in one transaction.
void saveRights(db::Database &db, const QString &userId, const QList<RightsRow> &rows);
// Copies the rights of every menu name of one user onto the other's rows of
// the same name, in one transaction. A target without rights rows gets them
// first, as the user's first login makes them; no other row is created.
// Refuses, saying why, a copy that would change no row: from a user without
// rights, onto one that is no user, or onto one with none of the source's
// entries.
void copyRights(db::Database &db, const QString &fromUser, const QString &toUser);
// One menu item for every user: the full lock set (other rights kept), or the given rights.
void lockForAllUsers(db::Database &db, const QString &menuId, const QString &menuType);
void saveForAllUsers(db::Database &db, const QString &menuId, const QString &menuType, const QString &sectype);

// The tree view of the same rights: each main menu with its items, in the
// order of the rights grid (ids unique within the user's rows).
struct RightsMenu {
    RightsRow main;
    QList<RightsRow> items;
};
QList<RightsMenu> loadRightsTree(db::Database &db, const QString &userId);

// The tree view's three boxes over the five rights: "Edit/ Del/ Add" is
// add, edit and delete together, "View/ Print" the view right, "Full Lock"
// the lock.
enum class RightsBox { EditDelAdd, ViewPrint, FullLock };
// Whether a box shows ticked ("Edit/ Del/ Add" only with all three rights).
bool rightsBoxTicked(const std::array<bool, 5> &rights, RightsBox box);
// The rights after the operator sets a box: the lock clears every other
// right; on a locked entry the other boxes stay clear; otherwise only the
// rights of the box set change.
std::array<bool, 5> setRightsBox(std::array<bool, 5> rights, RightsBox box, bool ticked);

// Only the administrator (user record "00") edits menu rights.
void requireRightsAdministrator(const QString &userRecordId);

// Client-master field rights (CLNTSEC): "T" may change, "F" may not.
constexpr int ClientFieldCount = 10;
const QStringList &clientFieldColumns(); // ITAXNO ... PHNOS
const QStringList &clientFieldLabels();  // "ITAXNO" ... "STAMPDUTY" ... "PHNOS"
// The user's flags (a null flag counts as allowed); without a row all allowed,
// or none under `closedByDefault`.
std::array<bool, ClientFieldCount> loadClientFields(db::Database &db, const QString &userId, bool closedByDefault);
// Replaces the user's rows by one, in one transaction.
void saveClientFields(db::Database &db, const QString &userId, const std::array<bool, ClientFieldCount> &flags);
// Copies the source user's row to one user, or to every other user for "ALL"
// (rows of ids no longer in USERFILE go), in one transaction. Copying a user
// onto himself changes nothing.
void copyClientFields(db::Database &db, const QString &fromUser, const QString &toUser);

} // namespace kovra::app
