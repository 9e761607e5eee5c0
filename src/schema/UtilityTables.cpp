#include "schema/UtilityTables.h"

namespace kovra::schema {

db::Catalogue utilityCatalogue()
{
    using db::Column;
    db::Catalogue c;
    // The query builder's saved queries, one per name (the name as typed).
    db::TableDecl q;
    q.name = QStringLiteral("QUERYTABLE");
    q.columns = {Column::text(QStringLiteral("NAME"), 50, true), Column::text(QStringLiteral("QUERY"), 0)};
    q.primaryKey = {QStringLiteral("NAME")};
    c.add(q);
    return c;
}

} // namespace kovra::schema
