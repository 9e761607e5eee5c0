#pragma once

#include "core/Decimal.h"

#include <QByteArrayView>
#include <QDate>
#include <QString>
#include <QVariantList>

#include <memory>
#include <optional>

namespace kovra::db {

class Database;

// A result read row by row without a QVariant per value: for the long reads
// of a run (hundreds of thousands of rows). On SQLite the statement is stepped
// through the engine's own interface; elsewhere the values come through the
// generic query and are handed out in the same forms.
//
//   db::RowReader r(db, "SELECT TRN_SLNO, CLIENTCODE, TRADEPRICE FROM {CUTRNMAST} WHERE TRADE_DATE = ?", {day});
//   while (r.next()) {
//       const qint64 serial = r.integer(0);
//       const QByteArrayView client = r.text(1);   // UTF-8, valid until next()
//       const QByteArrayView price = r.number(2);  // "74.2426", empty for null
//   }
//
// SQL and bound values as for Database::query ({TABLE}, "?", empty text binds
// as null); it counts as one statement for Database::failStatement. A change
// that returns its rows (UPDATE ... RETURNING) is read the same way: once
// next() has been called, the change is made whole, whether or not every row
// is taken.
class RowReader {
public:
    // What runs on the connection while the rows are read. Statements: the
    // caller runs others between rows (a run writing as it reads). Inside a
    // transaction on PostgreSQL the rows of a query then come through a
    // cursor a batch at a time; otherwise a statement run before the last
    // row first has the rest of the rows read into memory.
    enum class Meanwhile { Nothing, Statements };

    RowReader(Database &db, const QString &sql, const QVariantList &binds = {}, Meanwhile meanwhile = Meanwhile::Nothing);
    ~RowReader();
    RowReader(const RowReader &) = delete;
    RowReader &operator=(const RowReader &) = delete;

    // Throws DbError when the engine fails part way, RunStopped when a stop
    // of the run ended it (Database::stopWhen).
    bool next();
    int columnCount() const;
    // A column's name as the engine gives it (PostgreSQL in lower case).
    QString columnName(int i) const;

    bool isNull(int i) const;
    // Null reads as 0; a fraction is rounded.
    qint64 integer(int i) const;
    // The value as UTF-8 text; empty for null. Valid until the next row.
    QByteArrayView text(int i) const;
    QString string(int i) const { return QString::fromUtf8(text(i)); }
    // A number as decimal text: a whole number's digits, a binary double as
    // the decimal it stands for (Decimal::fromDouble) in plain digits, never
    // exponent form, exact text as the engine holds it (trimmed). Empty for
    // null. Valid until the next row.
    QByteArrayView number(int i) const;
    // The number() of a column without its text: units / 10^places, with
    // the fewest places (0 to 18) that give exactly the value number() would
    // give. False where that cannot be had cheaply (null, a text value, more
    // than 18 digits): read number().
    bool fixedPoint(int i, qint64 &units, int &places) const;
    // A number exactly as the engine holds it, through fixedPoint() where it
    // can and number()'s text otherwise (read from its bytes where it has at
    // most 18 digits, exponent form too); nothing for null.
    std::optional<Decimal> decimal(int i) const;
    // The value where the engine holds it as a binary double (SQLite's REAL,
    // PostgreSQL's float4 and float8), as the generic query hands it out;
    // false otherwise (null, whole numbers, exact decimals, text).
    bool binaryDouble(int i, double &v) const;
    // The sign of a number: -1, 0 or 1; 0 for null.
    int sign(int i) const;
    // A date value (text starting "yyyy-mm-dd", or a date); invalid for null.
    QDate date(int i) const;

    class Engine;

private:
    const Database *m_db;
    std::unique_ptr<Engine> m_engine;
};

} // namespace kovra::db
