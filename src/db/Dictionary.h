#pragma once

#include <QString>

namespace kovra::db {

class Database;

// Does the company schema hold this object? Names are compared as the
// dictionary stores them (upper case): a table or trigger name given in lower
// case is not found; column names are upper-cased first.
bool TableExists(Database &db, const QString &table);
bool ColumnExists(Database &db, const QString &table, const QString &column);
// The same check under the default schema owner (setting DefaultSchemaOwner)
// and under the SYSTEM schema.
bool ColumnExistsDefaultOwner(Database &db, const QString &table, const QString &column);
bool ColumnExistsSystem(Database &db, const QString &table, const QString &column);
bool TriggerExists(Database &db, const QString &trigger);
// `owner` is compared as given: the stored owner is upper case.
bool IndexExists(Database &db, const QString &index, const QString &owner);
bool ProcedureExists(Database &db, const QString &procedure);
bool ViewExists(Database &db, const QString &view);
bool SequenceExists(Database &db, const QString &sequence);

// The owner a company falls back to (setting DefaultSchemaOwner, else KOVRA).
QString defaultSchemaOwner();

} // namespace kovra::db
