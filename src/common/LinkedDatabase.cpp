/*
 * Reads a linked back office through its link name, looking up an optional column first so that a
 * database without it gives a default and not a failed statement.
 */
#include "common/LinkedDatabase.h"

#include "core/ProgramFolder.h"
#include "db/Dialect.h"

#include <QFileInfo>

namespace kovra {

void attachLinkFile(db::Database &db, const QString &link)
{
    if (db.engine() != db::Engine::Sqlite || db.transactionDepth() > 0)
        return;
    // The file name is lower case but the link keeps its own: "ACC" attaches acc.db as ACC.
    const QString file = programFile(link.toLower() + QStringLiteral(".db"));
    if (QFileInfo::exists(file))
        db.attachOwner(link, file);
}

bool ColumnExistsAtLink(db::Database &db, const QString &table, const QString &column, const QString &link,
                        const QString &owner)
{
    // A malformed link throws here, while a malformed owner just gives false.
    db::requireIdentifier(link);
    // Owners are stored in upper case.
    if (!db::isIdentifier(owner) || owner != owner.toUpper())
        return false;
    const auto lookup = db.dialect().columnExists(db.schemaOf(link), table.toUpper(), column.toUpper());
    return db.exists(lookup.sql, lookup.binds);
}

QString GetNewBillSys(db::Database &db, const QString &link, const QString &owner)
{
    if (!ColumnExistsAtLink(db, QStringLiteral("PARA"), QStringLiteral("NEWBILLSYS"), link, owner))
        return QStringLiteral("N");
    auto q = db.query(QStringLiteral("SELECT COALESCE(NEWBILLSYS, 'N') FROM {PARA@%1}").arg(link));
    return q.next() ? q.text(0) : QStringLiteral("N");
}

} // namespace kovra
