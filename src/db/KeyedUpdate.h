#pragma once

#include "core/Decimal.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <memory>

namespace kovra::db {

class Database;

// New values for many existing rows of a table, each row found by a whole-
// number key column that is unique, written inside the caller's transaction
// in the way the engine does fastest: on SQLite one prepared UPDATE stepped
// per row; on PostgreSQL the rows go by COPY into the work table and one
// joined UPDATE writes them all. A work table the session stages is loaded as
// it is; a company's table (declared in the catalogue) only gives its columns
// to a temporary twin of this session, dropped at commit.
//
//   // the work table: a key column "ROW_ID" (bigint) and the value columns,
//   // named as in the table
//   db::KeyedUpdate up(db, "CUTRNMAST", "TRN_SLNO", {"BROKROUND", "TRN_BROK"}, "MY_WORK");
//   for (each row) {
//       up.beginRow(serial);
//       up.number(brokRound);
//       up.number(trnBrok);
//   }
//   const qint64 written = up.finish();
//
// Values are given in the columns' order, one per column; null() empties a
// column (empty text is null too). Every kBatchRows rows count as a statement
// for Database::failStatement.
class KeyedUpdate {
public:
    // How a row is found: by the key column's value, or by the key
    // rowKeySql read with the row (the row's own id where the engine keeps
    // one, which is found without the key column's index).
    enum class Key { Column, RowId };

    KeyedUpdate(Database &db, const QString &table, const QString &keyColumn, const QStringList &columns,
                const QString &workTable, Key key = Key::Column);

    // Whether the rows go through the work table: where they do not, each
    // row is written by a statement of its own and no work table is needed.
    static bool loadsWorkTable(Database &db);
    // What a reader selects (alias.column) to give beginRow for Key::RowId.
    static QString rowKeySql(Database &db, const QString &alias, const QString &keyColumn);
    ~KeyedUpdate();
    KeyedUpdate(const KeyedUpdate &) = delete;
    KeyedUpdate &operator=(const KeyedUpdate &) = delete;

    void beginRow(qint64 key);
    void text(QStringView value);
    void number(const Decimal &value);
    // A number as its exact decimal text ("-12.5"), written as it is.
    void number(QByteArrayView exactText);
    void null();

    // Writes every row given; returns the rows of the table written.
    qint64 finish();

    static constexpr int kBatchRows = 10000;

    class Engine;

private:
    std::unique_ptr<Engine> m_engine;
};

} // namespace kovra::db
