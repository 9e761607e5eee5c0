#pragma once

#include <QList>
#include <QString>

namespace kovra::db {
class Database;
}

namespace kovra::masters {

// The main groups a user may post vouchers to, or whose opening balances
// the user may change: one row per user and granted main group.
enum class GroupRight { VoucherEntry, OpeningBalance };

struct GroupGrant {
    qint64 number = 0;
    QString description;
    bool granted = false;
};

// Every main group, by number, marked when the user holds it.
QList<GroupGrant> groupGrants(db::Database &db, GroupRight right, const QString &userId);

// Replaces the user's grants by the main groups `numbers`, in one
// transaction. Refused for an empty or unknown user and when the granting
// user is not the administrator (record id "00"). Returns the groups granted.
int saveGroupGrants(db::Database &db, GroupRight right, const QString &userId, const QList<qint64> &numbers,
                    const QString &grantorRecordId);

} // namespace kovra::masters
