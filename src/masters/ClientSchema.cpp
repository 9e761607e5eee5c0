/*
 * Compares six client tables in turn with the catalogue and gathers the statements run; a name in
 * the list must exist in that catalogue, whose lookup is dereferenced directly.
 */
#include "masters/ClientSchema.h"

#include "db/SchemaRunner.h"
#include "schema/ClientTables.h"

namespace kovra::masters::ClientSchema {

QStringList ensure(db::Database &db)
{
    const db::Catalogue catalogue = schema::clientCatalogue();
    QStringList statements;
    for (const char *name : {"CUPARTYMST_FIXES", "CUPARTYMST", "CUPARTYMST_LOG", "ACFIXES", "CUPARTYMST_FIXES_LOG", "BANKDETAILS"})
        statements += db::ensureTable(db, *catalogue.table(QString::fromLatin1(name)));
    return statements;
}

} // namespace kovra::masters::ClientSchema
