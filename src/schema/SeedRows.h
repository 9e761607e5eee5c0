#pragma once

#include <QList>
#include <QStringList>
#include <QVariantList>

namespace kovra::db {
class Database;
}

namespace kovra::schema {

// A row every company holds from its set-up on: inserted by the upgrade when
// no row has these values in these columns (an operator's later changes to
// other columns stay).
struct SeedRow {
    QString table;
    QStringList columns;
    QVariantList values;
};

// The seed rows of every part, in the order they are inserted.
const QList<SeedRow> &seedRows();

// Inserts the seed rows a company lacks; returns how many it inserted.
int seed(db::Database &db);
// How many seed rows the company lacks (changes nothing).
int missingSeedRows(db::Database &db);

} // namespace kovra::schema
