#pragma once

#include <QSet>
#include <QString>

namespace kovra::db {
class Database;
}

namespace kovra::masters {

// What the signed-in user may change on the client form, by control name.
struct ClientFieldRights {
    QSet<QString> disabled;
    QSet<QString> hidden;
    bool openingBalanceEditable = true; // "Opening Balance" read-only when false
};

// Whether the user may add/edit and delete clients, and open the brokerage master.
struct ClientMenuRights {
    bool save = true;
    bool remove = true;
    bool brokerageMaster = true;
};

namespace ClientRights {

// The field rights of `user` (from CLNTSEC). A user without a rights row gets
// the seven protected fields closed when the company setting
// CloseClientFieldsByDefault is on; refused contact fields are hidden instead of
// disabled under HideRefusedClientContactFields. A protected field stays
// protected whatever it holds. `accountGroup` decides whether the opening
// balance may be edited (OPBALUSERFILE).
ClientFieldRights fieldRights(db::Database &db, const QString &user, const QString &company, const QString &accountGroup);

// The menu rights of the "Client Master" and "Bank Master" items (CUMNUFILE).
ClientMenuRights menuRights(db::Database &db, const QString &user);

} // namespace ClientRights

} // namespace kovra::masters
