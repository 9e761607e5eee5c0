/*
 * Reads, checks, writes and deletes one row at a time of whatever table a MasterTable describes,
 * building the SQL from its column lists. A save turns the typed text into bind values first and
 * opens its transaction afterwards, so a refused value leaves the database untouched. Key binds
 * follow the order of t.keys and column binds that of t.columns; the statements pair their
 * question marks by that order alone. Table and column names go into the SQL as text, so a
 * MasterTable must be built from fixed names, not from typed input.
 */
#include "masters/MasterRows.h"

#include "common/MasterHold.h"
#include "core/DateText.h"
#include "core/Decimal.h"
#include "core/Refusal.h"
#include "db/Database.h"
#include "schema/Schema.h"

#include <QRegularExpression>
#include <QSqlRecord>

namespace kovra::masters {

using db::Database;

// A comma must be followed by two or three digits: "1,00,000.50" gives 100000.50, while "1,2" and
// "1234,567" give nothing. A sign is not accepted. Empty text passes the shape, since its second
// half is all optional, and is left to Decimal::parse.
std::optional<Decimal> groupedNumber(const QString &typed)
{
    const QString text = typed.trimmed();
    // Grouping commas are taken in the Indian and the western manner alike.
    static const QRegularExpression shape(QStringLiteral("^(\\d{1,3}(,\\d{2,3})*(\\.\\d*)?|\\d*(\\.\\d*)?)$"));
    if (!shape.match(text).hasMatch())
        return std::nullopt;
    return Decimal::parse(QString(text).remove(QLatin1Char(',')));
}

namespace {

// One test per key, in key order: for sub-branches "MAINCODE = ? AND SUBCODE = ?". Binds must come
// from keyBinds or MasterWrite::keys, which keep the same order.
QString where(const MasterTable &t)
{
    QStringList parts;
    for (const auto &k : t.keys)
        parts << k + QStringLiteral(" = ?");
    return parts.join(QStringLiteral(" AND "));
}

// Trims but does not check: a key absent from `values` yields empty text here, not a refusal.
QVariantList keyBinds(const MasterTable &t, const QMap<QString, QString> &values)
{
    QVariantList binds;
    for (const auto &k : t.keys)
        binds << values.value(k).trimmed();
    return binds;
}

// The value a column is written with: NULL for empty text, a Decimal or a
// date for those columns, else the text.
QVariant bound(const MasterTable &t, const QString &column, const QString &typed)
{
    const QString text = typed.trimmed();
    // Blank text leaves before the number and date checks, so an empty number or date box is
    // stored as NULL instead of being refused.
    if (text.isEmpty())
        return QVariant();
    if (t.numbers.contains(column)) {
        const auto n = groupedNumber(text);
        if (!n)
            throw Refusal(QStringLiteral("%1: \"%2\" is not a number").arg(column, text), column);
        return QVariant::fromValue(*n);
    }
    if (t.dates.contains(column)) {
        const auto d = DateText::parse(text);
        if (!d)
            throw Refusal(QStringLiteral("%1: \"%2\" is not a date (dd-mm-yyyy)").arg(column, text), column);
        return *d;
    }
    // Reached by plain text columns only, as numbers and dates have returned above. A length of 0
    // or less means no limit is applied.
    const int length = schema::column(t.table, column).length;
    if (length > 0 && text.size() > length)
        throw Refusal(QStringLiteral("%1 may have at most %2 characters").arg(column).arg(length), column);
    return text;
}

} // namespace

QMap<QString, QString> loadMasterRow(Database &db, const MasterTable &t, const QMap<QString, QString> &values)
{
    QMap<QString, QString> out;
    const QStringList all = t.keys + t.columns;
    auto q = db.query(QStringLiteral("SELECT %1 FROM {%2} WHERE %3").arg(all.join(QStringLiteral(", ")), t.table, where(t)),
                      keyBinds(t, values));
    if (!q.next())
        return out;
    // `all` is also the select list, so index i names both the column and its place in the result.
    // A row that is found has an entry for every column, which is how callers tell it from no row.
    for (int i = 0; i < all.size(); ++i) {
        const QString &c = all.at(i);
        const QVariant v = q.value(i);
        if (v.isNull() || v.toString().isEmpty())
            out.insert(c, QString());
        else if (t.numbers.contains(c))
            out.insert(c, Decimal::fromVariant(v).toString());
        else if (t.dates.contains(c))
            out.insert(c, DateText::format(q.date(i)));
        else
            out.insert(c, v.toString());
    }
    return out;
}

// Keys are checked before the other columns and the first failure throws, so the operator hears of
// one box at a time.
MasterWrite checkMasterRow(const MasterTable &t, const QMap<QString, QString> &values)
{
    MasterWrite w;
    for (int i = 0; i < t.keys.size(); ++i) {
        const QString &k = t.keys.at(i);
        if (values.value(k).trimmed().isEmpty())
            throw Refusal(QStringLiteral("%1 is Missing").arg(t.keyCaptions.value(i)), k);
        w.keys << bound(t, k, values.value(k));
    }
    for (const auto &c : t.columns)
        w.binds << bound(t, c, values.value(c));
    return w;
}

RowSaved writeMasterRow(Database &db, const MasterTable &t, const MasterWrite &w)
{
    HoldMaster(db, t.table, w.keys);
    const bool known = db.exists(QStringLiteral("SELECT 1 FROM {%1} WHERE %2").arg(t.table, where(t)), w.keys);
    if (known) {
        QStringList sets;
        for (const auto &c : t.columns)
            sets << c + QStringLiteral(" = ?");
        // The SET marks stand before the WHERE marks, so the keys are bound last; the INSERT below
        // lists the keys first and binds them first.
        db.exec(QStringLiteral("UPDATE {%1} SET %2 WHERE %3").arg(t.table, sets.join(QStringLiteral(", ")), where(t)), w.binds + w.keys);
    } else {
        const QStringList all = t.keys + t.columns;
        db.exec(QStringLiteral("INSERT INTO {%1} (%2) VALUES (%3)")
                    .arg(t.table, all.join(QStringLiteral(", ")), QStringList(all.size(), QStringLiteral("?")).join(QStringLiteral(", "))),
                w.keys + w.binds);
    }
    return known ? RowSaved::Updated : RowSaved::Inserted;
}

RowSaved saveMasterRow(Database &db, const MasterTable &t, const QMap<QString, QString> &values)
{
    // Must stay ahead of the transaction, so that nothing is open when a value is refused.
    const MasterWrite w = checkMasterRow(t, values);
    db::Transaction tx(db);
    const RowSaved saved = writeMasterRow(db, t, w);
    tx.commit();
    return saved;
}

void refuseWhileUsed(Database &db, const QString &what, const QString &code, const QList<CodeUse> &uses,
                     const QVariantList &binds, const QString &field)
{
    QStringList counted;
    for (const auto &u : uses) {
        // Every count receives the same binds, so each countSql needs one mark per key, in key
        // order.
        const qint64 n = db.scalar(u.countSql, binds).toLongLong();
        if (n > 0)
            counted << QStringLiteral("%1 %2").arg(n).arg(u.label);
    }
    if (counted.isEmpty())
        return;
    // The last part is taken off to be joined with "and": 3, 1 and 2 uses read "3 client(s), 1
    // branch(es) and 2 sub-branch(es)"; a single kind stands alone.
    const QString last = counted.takeLast();
    const QString list = counted.isEmpty() ? last : counted.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
    throw Refusal(QStringLiteral("The %1 \"%2\" is used by %3; it cannot be deleted").arg(what, code, list), field);
}

void deleteMasterRow(Database &db, const MasterTable &t, const QMap<QString, QString> &values, const QList<CodeUse> &uses)
{
    const QVariantList keys = keyBinds(t, values);
    // The last key is the row's own code, as with SUBCODE after MAINCODE; t.keys must not be
    // empty.
    const QString code = keys.last().toString();
    if (!db.exists(QStringLiteral("SELECT 1 FROM {%1} WHERE %2").arg(t.table, where(t)), keys))
        throw Refusal(QStringLiteral("The %1 Code \"%2\" is not on file; nothing is deleted").arg(t.what, code), t.keys.last());
    refuseWhileUsed(db, t.what, code, uses, keys, t.keys.last());
    db::Transaction tx(db);
    db.exec(QStringLiteral("DELETE FROM {%1} WHERE %2").arg(t.table, where(t)), keys);
    tx.commit();
}

QList<QStringList> textRows(db::Database &db, const QString &sql, const QVariantList &binds)
{
    QList<QStringList> out;
    auto q = db.query(sql, binds);
    const int columns = q.record().count();
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < columns; ++i)
            row << (q.value(i).isNull() ? QString() : q.text(i));
        out << row;
    }
    return out;
}

} // namespace kovra::masters
