/*
 * Reads and replaces the main groups granted to a user, one table for each of the two rights.
 * groupGrants lists the main groups of GROUPMAST and marks those the user holds; saveGroupGrants
 * uses the same list to turn the chosen numbers into groups, then deletes the user's rows and
 * inserts the new ones in one transaction. User ids are compared without regard to case.
 */
#include "masters/GroupRights.h"

#include "common/MasterHold.h"
#include "core/Refusal.h"
#include "db/Database.h"
#include "schema/Access.h"
#include "schema/AuditTables.h"

#include <QSet>

namespace kovra::masters {

using db::Database;

namespace {
QString tableOf(GroupRight right)
{
    return right == GroupRight::VoucherEntry ? QStringLiteral("VOUUSERFILE") : QStringLiteral("OPBALUSERFILE");
}
} // namespace

QList<GroupGrant> groupGrants(Database &db, GroupRight right, const QString &userId)
{
    // Grants are matched by description, since the voucher-entry rows are written without a group
    // number. A stored description that no main group bears any more does not appear in the
    // result.
    QSet<QString> held;
    auto h = db.query(QStringLiteral("SELECT GROUPDES FROM {%1} WHERE UPPER(USERID) = UPPER(?)").arg(tableOf(right)), {userId});
    while (h.next())
        held.insert(h.text(0));
    QList<GroupGrant> out;
    auto q = db.query(QStringLiteral("SELECT DISTINCT GROUPCD, GROUPDES FROM {GROUPMAST} WHERE SUBGROUP IS NULL "
                                     "AND GROUPDES IS NOT NULL ORDER BY GROUPCD, GROUPDES"));
    while (q.next())
        out.append({q.integer(0), q.text(1), held.contains(q.text(1))});
    return out;
}

int saveGroupGrants(Database &db, GroupRight right, const QString &userId, const QList<qint64> &numbers,
                    const QString &grantorRecordId)
{
    if (userId.isEmpty())
        throw Refusal(QStringLiteral("Userid cannot be Blank!"));
    if (grantorRecordId != QLatin1String("00"))
        throw Refusal(QStringLiteral("Only the administrator may grant group rights"));
    schema::requireRightsKeeper(db);
    if (!db.exists(QStringLiteral("SELECT 1 FROM {USERFILE} WHERE UPPER(USERID) = UPPER(?)"), {userId}))
        throw Refusal(QStringLiteral("The user \"%1\" does not exist; save the user first").arg(userId));
    QList<GroupGrant> grants;
    // Looping over the groups, not over the numbers, drops unknown numbers and repeats: 3, 3 and
    // 99, where only 3 is a main group with one description, give one grant.
    for (const auto &g : groupGrants(db, right, userId)) {
        if (numbers.contains(g.number))
            grants.append(g);
    }
    const QString table = tableOf(right);
    db::Transaction tx(db);
    // The key is upper-cased like the comparisons below, so "abc" and "ABC" ask for the same hold.
    HoldMaster(db, table, {userId.toUpper()});
    // All earlier grants of this right go first, so an empty selection leaves the user with none.
    db.exec(QStringLiteral("DELETE FROM {%1} WHERE UPPER(USERID) = UPPER(?)").arg(table), {userId});
    for (const auto &g : grants) {
        if (right == GroupRight::VoucherEntry)
            db.exec(QStringLiteral("INSERT INTO {VOUUSERFILE} (USERID, GROUPDES) VALUES (?, ?)"), {userId, g.description});
        else
            db.exec(QStringLiteral("INSERT INTO {OPBALUSERFILE} (USERID, GROUPCODE, GROUPDES) VALUES (?, ?, ?)"),
                    {userId, QString::number(g.number), g.description});
    }
    schema::writeActivityLog(db, QStringLiteral("RIGHTS_CHANGED"),
                             QStringLiteral("%1 groups of %2 saved (%3 groups)")
                                 .arg(right == GroupRight::VoucherEntry ? QStringLiteral("Voucher-entry") : QStringLiteral("Opening-balance"),
                                      userId.toUpper())
                                 .arg(grants.size()));
    tx.commit();
    return int(grants.size());
}

} // namespace kovra::masters
