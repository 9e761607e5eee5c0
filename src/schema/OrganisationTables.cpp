/*
 * Declares the organisation tables and carries values from a renamed column into the column that
 * replaced it. The two halves depend on each other: the copy writes to a column the catalogue must
 * declare, so runUpgrade calls it after ensureSchema, inside the same transaction.
 */
#include "schema/OrganisationTables.h"

#include "db/Database.h"
#include "db/Dictionary.h"

namespace kovra::schema {

using db::Column;
using db::TableDecl;

namespace organisationtables {

Column orgText(const char *name, int length) { return Column::text(QString::fromLatin1(name), length); }

struct Renamed {
    const char *table, *from, *to;
    int length; // of `to`
};
// The length has to match the width declared for the new column below, here RMDESC at 50; change
// both together.
const Renamed kRenamed[] = {{"RMMASTER", "RMNAME", "RMDESC", 50}};

} // namespace organisationtables

using organisationtables::kRenamed;
using organisationtables::orgText;

db::Catalogue organisationCatalogue()
{
    db::Catalogue c;
    c.add(TableDecl{QStringLiteral("REGIONMASTER"), {orgText("REGIONCODE", 10), orgText("REGIONDESC", 50), orgText("ZONE", 10)}, {}, {}});
    c.add(TableDecl{QStringLiteral("RMMASTER"),
                    {orgText("RMCODE", 10), orgText("RMDESC", 50), orgText("MOBILENO", 15), orgText("EMAILNO", 100), Column::date(QStringLiteral("JOINDATE")),
                     Column::numeric(QStringLiteral("SALARY"), 14, 2), orgText("PERTARGET", 14), Column::date(QStringLiteral("CLOSEDATE")),
                     orgText("RMDESIG", 50), orgText("RMDEP", 50), orgText("DEPART", 25), orgText("ADD1", 25), orgText("ADD2", 25), orgText("RMCITY", 15),
                     orgText("RMSTATE", 15), orgText("RMPIN", 9), orgText("ZONE", 15), orgText("BRANCH", 10), orgText("LOCATION", 100), orgText("TEAM_LEADER", 50),
                     orgText("DESIGNATION", 100), Column::numeric(QStringLiteral("OTHER_INCOME"), 8, 0)},
                    {}, {}});
    c.add(TableDecl{QStringLiteral("BANKMASTER"),
                    {orgText("BANKCODE", 6), orgText("BANKNAME", 50), orgText("MICR", 16), orgText("ADD1", 150), orgText("ADD2", 150), orgText("ADD3", 150),
                     orgText("CITY", 50), orgText("PINCODE", 50), orgText("IFSCCODE", 16)},
                    {}, {}});
    // The default is SQL text, so the quotes around N belong to the string.
    c.extend(QStringLiteral("BRANCHMST_SUB"), QStringLiteral("1.6"),
             {Column::text(QStringLiteral("DIRECT_CLIENT"), 1, false, QStringLiteral("'N'"))});
    return c;
}

int carryRenamedColumns(db::Database &db)
{
    int copied = 0;
    for (const auto &r : kRenamed) {
        const QString table = QString::fromLatin1(r.table);
        // A company whose table never had the old column is skipped, as the UPDATE would name a
        // column that does not exist and fail the whole upgrade.
        if (!db::ColumnExists(db, table, QString::fromLatin1(r.from)))
            continue;
        // Every upgrade runs this, and the IS NULL test keeps a repeat from overwriting a value
        // already copied or entered since. SUBSTR cuts to the new width: a 60-character RMNAME
        // leaves its first 50 characters in RMDESC.
        copied += db.exec(QStringLiteral("UPDATE {%1} SET %2 = SUBSTR(%3, 1, %4) WHERE %2 IS NULL AND %3 IS NOT NULL")
                              .arg(table, QString::fromLatin1(r.to), QString::fromLatin1(r.from))
                              .arg(r.length));
    }
    return copied;
}

} // namespace kovra::schema
