/*
 * Answers whether an object is in a schema: the connection's dialect writes the lookup for a
 * schema and a name, and found runs it through Database::exists. The schema comes from schemaOf,
 * given the connection's own owner or another one.
 */
#include "db/Dictionary.h"

#include "core/Settings.h"
#include "db/Database.h"
#include "db/Dialect.h"

namespace kovra::db {

namespace {

bool found(Database &db, const Dialect::Lookup &l) { return db.exists(l.sql, l.binds); }

// True for "KOVRA", false for "Kovra" and for a text isIdentifier refuses.
bool ownerIsStoredForm(const QString &owner) { return isIdentifier(owner) && owner == owner.toUpper(); }

// Upper-cases the table as well as the column, unlike TableExists, which hands its name on as
// given.
bool columnUnder(Database &db, const QString &owner, const QString &table, const QString &column)
{
    return found(db, db.dialect().columnExists(db.schemaOf(owner), table.toUpper(), column.toUpper()));
}

} // namespace

QString defaultSchemaOwner() { return Settings::value(QStringLiteral("DefaultSchemaOwner"), QString(), QStringLiteral("KOVRA")).toUpper(); }

bool TableExists(Database &db, const QString &table)
{
    return found(db, db.dialect().tableExists(db.schemaOf(db.owner()), table));
}

bool ColumnExists(Database &db, const QString &table, const QString &column)
{
    return columnUnder(db, db.owner(), table, column);
}

bool ColumnExistsDefaultOwner(Database &db, const QString &table, const QString &column)
{
    return columnUnder(db, defaultSchemaOwner(), table, column);
}

bool ColumnExistsSystem(Database &db, const QString &table, const QString &column)
{
    return columnUnder(db, QStringLiteral("SYSTEM"), table, column);
}

bool TriggerExists(Database &db, const QString &trigger)
{
    return found(db, db.dialect().triggerExists(db.schemaOf(db.owner()), trigger));
}

bool IndexExists(Database &db, const QString &index, const QString &owner)
{
    // An owner not in stored form is answered here as no match, before schemaOf or the database is
    // asked.
    if (!ownerIsStoredForm(owner))
        return false;
    return found(db, db.dialect().indexExists(db.schemaOf(owner), index));
}

bool ProcedureExists(Database &db, const QString &procedure)
{
    return found(db, db.dialect().procedureExists(db.schemaOf(db.owner()), procedure));
}

bool ViewExists(Database &db, const QString &view)
{
    return found(db, db.dialect().viewExists(db.schemaOf(db.owner()), view));
}

bool SequenceExists(Database &db, const QString &sequence)
{
    // The dialect gets the connection and gives the answer itself; the other checks get a Lookup
    // for found to run.
    return db.dialect().sequenceExists(db, db.schemaOf(db.owner()), sequence);
}

} // namespace kovra::db
