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
    // The company's logo: at most one row, the picture file's bytes as read.
    db::TableDecl logo;
    logo.name = QStringLiteral("LOGO");
    logo.columns = {Column::blob(QStringLiteral("LOGO"))};
    c.add(logo);
    return c;
}

} // namespace kovra::schema
