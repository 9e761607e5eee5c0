#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

namespace kovra {
struct Session;
}
namespace kovra::db {
class Database;
}

namespace kovra::clients {

// The defaults a new client account starts from (the one row of ACFIXES):
// each column's value as text, and the row's version when it was read
// (-1: the table has no row yet).
struct AccountFixes {
    QMap<QString, QString> values; // by column
    qint64 version = -1;
};

// The columns the defaults are kept in, and the values each offers.
const QStringList &accountFixColumns();
QStringList accountFixChoices(const QString &column);

AccountFixes accountFixes(db::Database &db);

// Whether the signed-in user may change the defaults: the administrator, or
// a user whose rights on "Account Fixes" give edit and no full lock.
bool mayChangeAccountFixes(db::Database &db, const Session &session);

// Writes the values (only the known columns) when the row still has the
// version it was read with (an empty value is stored as null). Refuses a
// user without the right, a value not offered for its column, and a row changed by someone else since it was
// read (nothing written; read it again).
void saveAccountFixes(db::Database &db, const Session &session, const AccountFixes &fixes);

} // namespace kovra::clients
