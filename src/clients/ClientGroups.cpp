/*
 * Reads and rewrites named client groups held in ACGROUP, where a group is nothing more than its
 * rows of group name and client code. The two readers run one query per call. Saving first checks
 * the whole list against itself and against the client master, and then opens the transaction that
 * deletes the old rows and bulk loads the new ones, so a refused list leaves the stored group as
 * it was.
 */
#include "clients/ClientGroups.h"

#include "common/MasterHold.h"
#include "core/Refusal.h"
#include "db/BulkLoad.h"
#include "db/Database.h"

#include <QSet>

namespace kovra::clients {

QList<QStringList> groupMembers(db::Database &db, const QString &group)
{
    QList<QStringList> rows;
    // The inner join leaves out stored members whose code the client master lacks, and DISTINCT
    // folds a client stored twice into one row.
    auto q = db.query(QStringLiteral("SELECT DISTINCT P.PAR_CODE, P.PAR_NAME FROM {CUPARTYMST} P JOIN {ACGROUP} G ON G.CLIENTCD = P.PAR_CODE "
                                     "WHERE G.GROUPID = ? ORDER BY P.PAR_CODE"),
                      {group});
    while (q.next())
        rows.append({q.text(0), q.text(1)});
    return rows;
}

QStringList groupNames(db::Database &db, const QString &prefix)
{
    QStringList names;
    // The prefix is compared through SUBSTR and not LIKE, so a % or _ in it stands for itself.
    auto q = prefix.isEmpty()
        ? db.query(QStringLiteral("SELECT DISTINCT GROUPID FROM {ACGROUP} WHERE GROUPID IS NOT NULL ORDER BY GROUPID"))
        : db.query(QStringLiteral("SELECT DISTINCT GROUPID FROM {ACGROUP} WHERE SUBSTR(GROUPID, 1, ?) = ? ORDER BY GROUPID"),
                   {int(prefix.size()), prefix});
    while (q.next())
        names << q.text(0);
    return names;
}

int saveGroup(db::Database &db, const QString &groupName, const QStringList &codes, const QString &field)
{
    const QString group = groupName.trimmed();
    if (group.isEmpty())
        return 0;
    QStringList members;
    QSet<QString> seen;
    for (const QString &raw : codes) {
        const QString code = raw.trimmed();
        if (code.isEmpty())
            continue;
        // Codes are compared after trimming and with case: "A1" and " A1 " clash, "A1" and "a1" do
        // not.
        if (seen.contains(code))
            throw Refusal(QStringLiteral("The client %1 is listed twice in the group.").arg(code), field);
        seen.insert(code);
        members << code;
    }
    // The codes the client master lacks, looked up a few hundred at a time.
    QSet<QString> known;
    // 1,200 members take three queries, of 500, 500 and 200 codes; an empty list takes none.
    for (qsizetype at = 0; at < members.size(); at += 500) {
        const QStringList part = members.mid(at, 500);
        QStringList marks;
        QVariantList values;
        for (const QString &code : part)
            marks << QStringLiteral("?"), values << code;
        auto q = db.query(QStringLiteral("SELECT PAR_CODE FROM {CUPARTYMST} WHERE PAR_CODE IN (%1)").arg(marks.join(QLatin1Char(','))), values);
        while (q.next())
            known.insert(q.text(0));
    }
    for (const QString &code : members)
        if (!known.contains(code))
            throw Refusal(QStringLiteral("Invalid Client Code! %1 is not in the client master.").arg(code), field);
    db::Transaction tx(db);
    HoldMaster(db, QStringLiteral("ACGROUP"), {group});
    // With no members left after the skipping, this delete is the whole save and the group ceases
    // to exist.
    db.exec(QStringLiteral("DELETE FROM {ACGROUP} WHERE GROUPID = ?"), {group});
    db::BulkLoad load(db, QStringLiteral("ACGROUP"), {QStringLiteral("GROUPID"), QStringLiteral("CLIENTCD")});
    qint64 n = 0;
    for (const QString &code : members) {
        load.beginRow(++n);
        load.text(group);
        load.text(code);
    }
    load.finish();
    tx.commit();
    return int(members.size());
}

} // namespace kovra::clients
