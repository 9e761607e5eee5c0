/*
 * Writes numbers worked out by the program or by a statement, and turns an engine's refusal into
 * one that names the row and column. insertSelected() and updateSelected() first try the write as
 * a single statement. Only when the engine reports bad input do they read the rows again and pass
 * each number through checkWorkedOut() until one throws. keptInColumn() holds the rule itself:
 * what a column keeps of a value, and when it refuses.
 */
#include "db/SelectedWrite.h"

#include "db/Database.h"
#include "db/DbError.h"
#include "db/SqliteNumbers.h"
#include "db/TableDecl.h"

#include <optional>

namespace kovra::db {

namespace {

// A number a statement worked out for `column`, read back from row `i` of
// `q`: taken as keptInColumnOf takes it; one past what a Decimal holds is
// past any column.
void checkWorkedOut(Database &db, const QString &table, const QString &column, const Query &q, int i, const QString &rowName)
{
    Decimal v;
    try {
        v = q.decimal(i);
    } catch (const std::exception &) {
        const std::optional<NumberDigits> d = declaredNumber(table, column);
        // No Decimal exists for this value, so the message quotes the row's text, with 0 for
        // digits that are not declared.
        throw DbError(DbError::Kind::BadInput,
                      rowName + QStringLiteral(": ") + beyondColumnText(column.toUpper(), q.text(i), d ? d->whole : 0, d ? d->places : 0));
    }
    // The kept value is not used: the call matters only for its throw.
    keptInColumnOf(db, table, column, v, rowName);
}

} // namespace

Decimal keptInColumn(Database &db, const QString &table, const QString &column, const Decimal &v)
{
    const std::optional<NumberDigits> d = db.numberDigits(db.table(table), column);
    const QString name = column.toUpper();
    if (db.engine() == Engine::Sqlite) {
        // (a whole number of a column that keeps no double, a key or a count, as it is)
        const bool doubles = d && !d->keptAsDigits();
        if (!doubles && v.scaled(0))
            return v;
        // -1 stands for digits not declared. A column NUMERIC REAL(18,4) passes 4 places and 14
        // whole digits.
        return keptByFile(v, doubles ? d->places : -1, doubles ? d->whole : -1, name);
    }
    if (!d)
        return v;
    Decimal kept = v;
    try {
        // Half away from zero: with 2 places 1.005 becomes 1.01 and -1.005 becomes -1.01. A column
        // with at least Decimal::kPlaces places needs no rounding.
        if (d->places < Decimal::kPlaces)
            kept = v.roundHalfAway(d->places);
    } catch (const std::exception &) {
        throw DbError(DbError::Kind::BadInput, beyondColumnText(name, v.toString(), d->whole, d->places));
    }
    // Checked after rounding, which can add a digit: with 3 whole digits and 2 places, 999.995
    // becomes 1000.00 and is refused.
    if (kept.wholeDigits() > d->whole)
        throw DbError(DbError::Kind::BadInput, beyondColumnText(name, kept.toString(), d->whole, d->places));
    return kept;
}

qint64 insertSelected(Database &db, const QString &table, const QStringList &columns, const QString &select,
                      const QVariantList &binds, const std::function<QString(const Query &row)> &rowName)
{
    // Kept outside the block below, so that `write` is rolled back by its destructor before the
    // rows are read again.
    std::optional<DbError> refused;
    {
        Transaction write(db);
        try {
            const qint64 n = db.exec(QStringLiteral("INSERT INTO {%1} (%2) %3").arg(table, columns.join(QStringLiteral(", ")), select), binds);
            write.commit();
            return n;
        } catch (const DbError &e) {
            // Any other failure, such as a lost connection, is no matter of a row's value and goes
            // straight to the caller.
            if (e.kind() != DbError::Kind::BadInput)
                throw;
            refused = e;
        }
    }
    // Positions of the columns with declared digits; they serve for the select's rows too, so the
    // select must give its values in the order of `columns`.
    QList<int> numbers;
    for (int i = 0; i < columns.size(); ++i)
        if (db.numberDigits(db.table(table), columns.at(i)))
            numbers << i;
    for (Query q = db.query(select, binds); q.next();)
        for (const int i : std::as_const(numbers)) {
            if (q.isNull(i))
                continue;
            checkWorkedOut(db, table, columns.at(i), q, i, rowName(q));
        }
    // Each number passed the check, so the engine's own error is thrown.
    throw *refused;
}

qint64 updateSelected(Database &db, const QString &table, const QString &from, const QList<SetTo> &sets, const QString &where,
                      const QVariantList &binds, const std::function<QString(const Query &row)> &rowName)
{
    QStringList assigned, values;
    for (const SetTo &s : sets) {
        assigned << s.column + QStringLiteral(" = ") + s.expression;
        // The same expressions again, for the SELECT that reads the rows after a refusal. `from`
        // stands before them in the UPDATE but after them in that SELECT, so binds in both would
        // change order.
        values << s.expression;
    }
    std::optional<DbError> refused;
    {
        Transaction write(db);
        try {
            const qint64 n = db.exec(QStringLiteral("UPDATE {%1}%2 SET %3 WHERE %4").arg(table, from, assigned.join(QStringLiteral(", ")), where),
                                     binds);
            write.commit();
            return n;
        } catch (const DbError &e) {
            if (e.kind() != DbError::Kind::BadInput)
                throw;
            refused = e;
        }
    }
    // (the set's values after the table's columns: the binds in the statement's order)
    Query q = db.query(QStringLiteral("SELECT *, %3 FROM {%1}%2 WHERE %4").arg(table, from, values.join(QStringLiteral(", ")), where), binds);
    while (q.next()) {
        // Counted from the end, because * gives an unknown number of columns: with 14 columns and
        // 2 sets, the worked-out values are at 12 and 13.
        const int first = q.columnCount() - int(sets.size());
        for (int i = 0; i < sets.size(); ++i)
            if (!q.isNull(first + i) && declaredNumber(table, sets.at(i).column))
                checkWorkedOut(db, table, sets.at(i).column, q, first + i, rowName(q));
    }
    throw *refused;
}

Decimal keptInColumnOf(Database &db, const QString &table, const QString &column, const Decimal &v, const QString &rowName)
{
    try {
        return keptInColumn(db, table, column, v);
    } catch (const DbError &e) {
        // Only the text of the first error is carried over, behind the row's name; the kind is bad
        // input whatever it was before.
        throw DbError(DbError::Kind::BadInput, rowName + QStringLiteral(": ") + e.text());
    }
}

} // namespace kovra::db
