#pragma once

#include "core/Decimal.h"

#include <QByteArrayView>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>

namespace kovra::db {

class Database;

// A row the bulk load refused: the source line and why. The caller's
// transaction is then rolled back by the caller, so the import leaves nothing.
class BulkLoadError : public std::runtime_error {
public:
    BulkLoadError(qint64 line, const QString &reason);
    qint64 line() const { return m_line; }
    const QString &reason() const { return m_reason; }

private:
    qint64 m_line;
    QString m_reason;
};

// The one way a file import (or any run) writes many rows: a declared column
// layout, rows pushed as already-parsed values, written inside the caller's
// transaction (COPY on PostgreSQL, one reused prepared statement on SQLite).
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
class BulkLoad {
public:
    BulkLoad(Database &db, const QString &table, const QStringList &columns);
    ~BulkLoad();
    BulkLoad(const BulkLoad &) = delete;
    BulkLoad &operator=(const BulkLoad &) = delete;

    void beginRow(qint64 sourceLine);
    void text(QStringView value);
    void text(QByteArrayView latin1);
    void integer(qint64 value);
    void number(const Decimal &value);
    void date(const QDate &value);
    void timestamp(const QDateTime &value);
    void null();

    // Writes what is still buffered and ends the load; returns the rows written.
    qint64 finish();
    qint64 rows() const;

    class Engine;

private:
    std::unique_ptr<Engine> m_engine;
};

} // namespace kovra::db
