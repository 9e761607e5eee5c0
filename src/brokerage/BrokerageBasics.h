#pragma once

#include "core/Decimal.h"
#include "core/LineReader.h"
#include "db/Database.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QVariant>

#include <optional>

namespace kovra::brokerage {

// What the brokerage engines share: the codes of the trade and slab tables,
// the client's brokerage settings, exact numbers read from either engine, and
// the SQL pieces of the set-based statements.

// Generated position rows that the import and recalculation engines skip and
// the closing-row engine prices ("BF" brought forward, "CF" carried forward,
// "CL" closing, "EX" exercise, "AS" assignment).
inline const QString kNormalTradeSql = QStringLiteral("TRADESTATUS NOT IN ('BF', 'CF', 'CL', 'EX', 'AS')");
inline const QString kCommonOwner = QStringLiteral("COMMON");
inline const QString kAllTypes = QStringLiteral("AllTyp");
inline const QString kValueBasis = QStringLiteral("Value");
// The open end of a slab period.
inline QDate openSlabEnd() { return QDate(2050, 12, 31); }
// Places of the per-unit brokerage column: an unrounded minimum is kept to
// these places, so that both engines store the same value.
inline constexpr int kRatePlaces = 9;

// A number as the database handed it back, exactly: decimal text as written,
// exponent text ("2.5e-06", as the embedded engine prints small values) too;
// null is nullopt. Numbers read through CAST(col AS TEXT) keep every digit the
// column holds on both engines.
std::optional<Decimal> exactNumber(const QVariant &v);
Decimal exactDecimal(const QVariant &v); // null reads as 0
// SQL that reads a numeric column as exact text.
QString exactSql(const QString &column);

// The contract multiplier of a trade: empty (or 0) reads as 1.
Decimal effectiveMultiplier(const std::optional<Decimal> &multiplier);

// A client's brokerage settings on one exchange (CUPARTYMST_FIXES).
struct ClientBrokerage {
    bool found = false;      // the settings row exists
    QString method;          // BROKERAGEMETHOD as stored (empty when empty)
    std::optional<int> decimals; // BROKUPTODECIMAL; nullopt when empty or not a digit
    // The decimals as the import, recalculation and closing-row engines take
    // them: 2 without a row, else BROKUPTODECIMAL when above 2, else 2.
    int atLeastTwo() const { return found && decimals && *decimals > 2 ? *decimals : 2; }
    // The decimals as the slab-group engines take them: BROKUPTODECIMAL, 2 when empty.
    int asStored() const { return decimals.value_or(2); }
};
ClientBrokerage readClientBrokerage(db::Database &db, const QString &client, const QString &exchange);

// "{TABLE}" for a trade table named by a caller; refuses anything that is not
// a plain identifier.
QString tradeTableSql(const QString &table);

// SQL that rounds an expression half away from zero to fixed places. The
// value is scaled before the database's ROUND so that the embedded engine,
// which computes in binary, rounds on the decimal digits that matter.
QString roundSql(const QString &expr, int places);
// The same for an expression of plain columns (it is written out more than
// once): a value that already has no more places is taken as it is, which
// spares the embedded engine its exact rounding on most rows.
QString roundColumnsSql(const QString &expr, int places);
// The same with the power of ten in a column or expression (10^places).
QString roundByScaleSql(const QString &expr, const QString &scale);
// 10^places as a SQL literal.
QString powerOfTenSql(int places);

// NULL-safe equality for matching rows on values read before: "(col = ? OR
// (col IS NULL AND ? = 1))" with binds (value, 1 when null).
QString sameValueSql(const QString &column);
void bindSameValue(QVariantList &binds, const QVariant &value);

// The distinct value combinations of some columns over a set of rows: the
// row-by-row engines price each combination once and write it to every row
// that carries it (rows need no address for that).
struct DistinctRows {
    QStringList columns;
    QList<QVariantList> raw;    // values as stored, to match the rows again
    QList<QVariantList> exact;  // the same as exact text (numbers keep every digit)
    int size() const { return int(raw.size()); }
};
DistinctRows distinctRows(db::Database &db, const QString &tableSql, const QString &where, const QVariantList &binds,
                          const QStringList &columns);
// " AND <each column NULL-safe equal to the row's value>" and its binds.
QString matchRowSql(const QStringList &columns);
void bindMatchRow(QVariantList &binds, const QVariantList &raw);

// The refusals of a recalculation's request: no exchange, a missing or
// inverted range of dates (focusing the form's boxes Combo1, Text1, Text2).
void refuseRecalcRange(const QString &exchange, const QDate &from, const QDate &to);
// The refusals of an exchange without parameters and of a day locked for the user.
void refuseUnsetOrLockedDay(db::Database &db, const QString &exchange, const QDate &from, const QString &user);

// The trades a recalculation works on: the normal, unposted trades of one
// exchange and range of trade dates, of one client and symbol when given.
struct RecalcScope {
    QString exchange;
    QDate from, to;
    QString client; // empty: every client
    QString symbol; // empty: every symbol
    // The days written so that no index on the trade date is used: for a
    // read of most of the table, which then goes through it in its own order.
    bool throughTable = false;
    // The condition on a trade alias (e.g. "t"), with named values :SX, :SF,
    // :ST, :SC, :SS (see values()).
    QString whereSql(const QString &alias) const;
    QHash<QString, QVariant> values() const;
};

// Expands named values ":NAME" of a statement into "?" and appends their binds
// in the order they occur, so a value used several times is bound each time.
// Names are upper-case letters, digits and "_"; text in quotes is left alone.
// A Decimal value is bound as a number usable in arithmetic on both engines.
QString bindNamed(db::Database &db, const QString &sql, const QHash<QString, QVariant> &values, QVariantList &binds);

} // namespace kovra::brokerage
