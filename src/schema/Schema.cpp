#include "schema/Schema.h"

#include "schema/ClientTables.h"
#include "schema/CommonTables.h"
#include "schema/ContractTables.h"

#include "db/Database.h"
#include "db/SchemaRunner.h"
#include "schema/ShellTables.h"

namespace kovra::schema {

db::Catalogue foundationCatalogue()
{
    db::Catalogue c;
    c.add(db::SequenceDecl{QStringLiteral("SYSDBSEQUENCE"), 1});
    return c;
}

db::Catalogue fullCatalogue()
{
    db::Catalogue c = foundationCatalogue();
    // Each part of the program merges its own declarations here.
    c.merge(contractCatalogue());
    c.merge(shellCatalogue());
    c.merge(clientCatalogue());
    c.merge(commonCatalogue());
    return c.foldedLeniently();
}

QStringList upgrade(db::Database &db) { return db::ensureSchema(db, fullCatalogue()); }

} // namespace kovra::schema
