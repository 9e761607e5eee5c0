#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace kovra::db {
class Database;
}

namespace kovra::clients {

// A named list of clients (ACGROUP); a group lives while it has members.

// The members of `group` that the client master knows: (code, name), by code.
QList<QStringList> groupMembers(db::Database &db, const QString &group);
// The group names that begin with `prefix`, in order.
QStringList groupNames(db::Database &db, const QString &prefix = {});
// Replaces the members of `group` by `codes` (empty codes skipped) in one
// transaction. Refuses before it writes, naming the code, a code given twice
// or one the client master lacks (the objectName of the box to focus is
// `field`). An empty group name saves nothing. Returns the members stored.
int saveGroup(db::Database &db, const QString &group, const QStringList &codes, const QString &field = {});

} // namespace kovra::clients
