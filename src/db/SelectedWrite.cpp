#include "db/SelectedWrite.h"

#include "db/Database.h"
#include "db/DbError.h"
#include "db/SqliteNumbers.h"
#include "db/TableDecl.h"

namespace kovra::db {

Decimal keptInColumn(Database &db, const QString &table, const QString &column, const Decimal &v)
{
    const std::optional<NumberDigits> d = db.numberDigits(db.table(table), column);
    const QString name = column.toUpper();
    if (db.engine() == Engine::Sqlite) {
        // (a whole number of a column that keeps no double, a key or a count, as it is)
        const bool doubles = d && !d->keptAsDigits();
        if (!doubles && v.scaled(0))
            return v;
        return keptByFile(v, doubles ? d->places : -1, doubles ? d->whole : -1, name);
    }
    if (!d)
        return v;
    Decimal kept = v;
    try {
        if (d->places < Decimal::kPlaces)
            kept = v.roundHalfAway(d->places);
    } catch (const std::exception &) {
        throw DbError(DbError::Kind::BadInput, beyondColumnText(name, v.toString(), d->whole, d->places));
    }
    if (kept.wholeDigits() > d->whole)
        throw DbError(DbError::Kind::BadInput, beyondColumnText(name, kept.toString(), d->whole, d->places));
    return kept;
}

qint64 insertSelected(Database &db, const QString &table, const QStringList &columns, const QString &select,
                      const QVariantList &binds, const std::function<QString(const Query &row)> &rowName)
{
    std::optional<DbError> refused;
    {
        Transaction write(db);
        try {
            const qint64 n = db.exec(QStringLiteral("INSERT INTO {%1} (%2) %3").arg(table, columns.join(QStringLiteral(", ")), select), binds);
            write.commit();
            return n;
        } catch (const DbError &e) {
            if (e.kind() != DbError::Kind::BadInput)
                throw;
            refused = e;
        }
    }
    QList<int> numbers;
    for (int i = 0; i < columns.size(); ++i)
        if (db.numberDigits(db.table(table), columns.at(i)))
            numbers << i;
    for (Query q = db.query(select, binds); q.next();)
        for (const int i : std::as_const(numbers)) {
            if (q.isNull(i))
                continue;
            try {
                keptInColumn(db, table, columns.at(i), q.decimal(i));
            } catch (const DbError &e) {
                throw DbError(DbError::Kind::BadInput, rowName(q) + QStringLiteral(": ") + e.text());
            }
        }
    throw *refused;
}

} // namespace kovra::db
