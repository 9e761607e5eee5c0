#pragma once

#include "db/TableDecl.h"

#include <QStringList>

namespace kovra::db {
class Database;
}

namespace kovra::schema {

// The common sequence of serials and control numbers.
db::Catalogue foundationCatalogue();

// Every table, view, trigger and sequence the program declares so far.
db::Catalogue fullCatalogue();

// The declaration of one column of the full catalogue (its length, digits and
// places, for the boxes that edit it); throws when no one declares it.
const db::Column &column(const QString &table, const QString &column);

// Brings a company schema up to the full catalogue; returns the statements run.
QStringList upgrade(db::Database &db);

} // namespace kovra::schema
