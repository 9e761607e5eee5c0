#pragma once

#include "core/Decimal.h"
#include "core/LineReader.h"

#include <QByteArrayView>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace kovra::db {

class Database;

// A row the bulk load refused: the source line and why. The caller's
// transaction is then rolled back by the caller, so the import leaves nothing.
class BulkLoadError : public std::runtime_error {
public:
    // "Line 12: reason", or "<row>: reason" where the load names its rows.
    BulkLoadError(qint64 line, const QString &reason, const QString &row = QString());
    qint64 line() const { return m_line; }
    const QString &reason() const { return m_reason; }
    const QString &row() const { return m_row; }

private:
    qint64 m_line;
    QString m_reason;
    QString m_row;
};

// The one way a file import (or any run) writes many rows: a declared column
// layout, rows pushed as already-parsed values, written inside the caller's
// transaction (COPY on PostgreSQL, in the server's binary form where the
// columns are typed; one reused prepared statement on SQLite).
//
//   db::Transaction tx(db);
//   db::BulkLoad load(db, "CUCONTRACTS", {"EXCHANGE", "SYMBOL", "EXPIRYDATE", "MKTLOT"});
//   for (each line) {
//       load.beginRow(lineNo);           // the source line, for rejects
//       load.text(exchange);
//       load.text(symbol);
//       load.date(expiry);
//       load.number(lot);
//   }
//   load.finish();                       // throws BulkLoadError for a refused row
//   tx.commit();
//
// Values are given in the layout's order, one per column; null() leaves a
// column empty (empty text is null too, as everywhere). The table is the
// declared name (qualified by the company schema here).
//
// Rows stream out as they complete (one COPY on PostgreSQL until flush(),
// finish() or another statement); every kBatchRows rows count as one
// statement for Database::failStatement. A value the engine refuses raises
// BulkLoadError with its row's source line, at the latest from finish(). Any
// other statement run on the connection meanwhile first ends the open COPY,
// so it sees every row pushed before it. Without a transaction open, the
// load opens its own and commits it in finish().
class BulkLoad {
public:
    // Staged: on SQLite the rows gather in a session table and reach the
    // target in one INSERT ... SELECT when the load is flushed (much cheaper
    // for a table with many indexes than a statement per row); the rows, their
    // order and the errors are as without it. PostgreSQL's COPY is unchanged.
    // Grouped: on SQLite the rows are inserted a few at a time, each group by
    // one statement (cheaper for a table that keeps an AUTOINCREMENT counter
    // or indexes); a refused row is reported, with its source line, once its
    // group is written: at the latest from flush() or finish(), as COPY does.
    enum class Mode { Direct, Staged, Grouped };
    BulkLoad(Database &db, const QString &table, const QStringList &columns, Mode mode = Mode::Direct);
    ~BulkLoad();
    BulkLoad(const BulkLoad &) = delete;
    BulkLoad &operator=(const BulkLoad &) = delete;

    // What a refusal calls the row of a line ("the ledger line of client
    // C0001") in place of "Line 12", for a run whose rows are no file's lines.
    void nameRows(std::function<QString(qint64 line)> name) { m_rowName = std::move(name); }

    void beginRow(qint64 sourceLine);
    void text(QStringView value);
    void text(QByteArrayView latin1);
    void integer(qint64 value);
    void number(const Decimal &value);
    // A number as a file gave it (see core/LineReader.h), written as it is.
    void number(const FixedDecimal &value);
    void date(const QDate &value);
    void timestamp(const QDateTime &value);
    void null();
    // The value, or NULL when there is none.
    void numberOrNull(const std::optional<Decimal> &value);
    void dateOrNull(const std::optional<QDate> &value);

    // Writes what is buffered now; the load goes on.
    void flush();
    // Writes what is still buffered and ends the load; returns the rows written.
    qint64 finish();
    // Rows complete so far (written or buffered).
    qint64 rows() const;

    static constexpr int kBatchRows = 10000;

    class Engine;

private:
    // Runs one step of the load, its refusal naming the row.
    template <typename Step>
    auto named(Step step);

    std::unique_ptr<Engine> m_engine;
    std::function<QString(qint64 line)> m_rowName;
    Database *m_ownTransaction = nullptr; // the load's own transaction, when the caller had none
};

} // namespace kovra::db
