#pragma once

#include "core/Decimal.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

namespace kovra::db {

class Database;
class Query;

// The value `column` of `table` keeps of `v` on this engine: rounded half
// away from zero to the places the column declares, as the server stores
// it. Throws DbError (bad input) in the words of a write past the column's
// digits, alike on every engine, or, on a company file, past what the file
// keeps exactly (DbError::beyondFileLimit).
Decimal keptInColumn(Database &db, const QString &table, const QString &column, const Decimal &v);

// "INSERT INTO {table} (columns) <select>": rows whose numbers a statement
// works out, written in a savepoint of the caller's transaction. Where the
// engine refuses a value, the savepoint is rolled back, the select's rows
// are read again (its columns in the order of `columns`) and each number is
// taken by keptInColumn: the refusal names the first row refused, as DbError
// (bad input) "<rowName(row)>: <the write's words>". A refusal no row
// accounts for stays as the engine gave it. Returns the rows written.
qint64 insertSelected(Database &db, const QString &table, const QStringList &columns, const QString &select,
                      const QVariantList &binds, const std::function<QString(const Query &row)> &rowName);

// "UPDATE {table}<from> SET column = expression, ... WHERE <where>": numbers
// a statement works out for rows of the table, written in a savepoint as
// insertSelected writes them. Where the engine refuses a value, the rows are
// read again ("SELECT *, expression, ... FROM {table}<from> WHERE <where>",
// the table's columns by name) and each worked-out number taken by
// keptInColumn: the refusal names the first row refused, as DbError (bad
// input) "<rowName(row)>: <the write's words>". `from` follows the table's
// name in both (an alias, an index named). Returns the rows written.
struct SetTo {
    QString column;
    QString expression;
};
qint64 updateSelected(Database &db, const QString &table, const QString &from, const QList<SetTo> &sets, const QString &where,
                      const QVariantList &binds, const std::function<QString(const Query &row)> &rowName);

// A number the program worked out, before it is written to `column` of
// `table`: what the column keeps of it (keptInColumn), or DbError (bad
// input) "<rowName>: <the write's words>".
Decimal keptInColumnOf(Database &db, const QString &table, const QString &column, const Decimal &v, const QString &rowName);

} // namespace kovra::db
