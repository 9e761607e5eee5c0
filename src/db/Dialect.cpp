/*
 * Holds the parts of the SQL layer that both engines share: the choice of engine, the row-based
 * holds on names, and the text of table, column, upsert and prefix statements. The builders only
 * return SQL, calling the engine's virtual methods for types, quoting and table options, and the
 * caller runs it. The hold methods and runScript do run statements, on the Database passed in. A
 * hold lasts as long as the transaction it was taken in, so it has to be taken inside one.
 */
#include "db/Dialect.h"

#include "db/Database.h"

#include <QCryptographicHash>
#include <QSet>
#include <QSqlError>

namespace kovra::db {

std::unique_ptr<Dialect> makeSqliteDialect();
std::unique_ptr<Dialect> makePostgresDialect();

std::unique_ptr<Dialect> makeDialect(Engine engine)
{
    return engine == Engine::Sqlite ? makeSqliteDialect() : makePostgresDialect();
}

// Packs the first eight bytes of the name's SHA-1, highest byte first: bytes 00 00 00 00 00 00 01
// 02 give 258. The result may be negative. Keys are stored in the holds table, so sessions that
// computed them differently would no longer wait for each other. Two names with the same 64 bits
// would merely share a row.
qint64 holdKeyOf(const QString &name)
{
    const QByteArray hash = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1);
    quint64 key = 0;
    for (int i = 0; i < 8; ++i)
        key = (key << 8) | quint8(hash.at(i));
    return qint64(key);
}

Dialect::LastHold Dialect::holdName(Database &db, const QString &name, const QString &user) const
{
    return holdRow(db, holdKeyOf(name), user);
}

Dialect::LastHold Dialect::holdRow(Database &db, qint64 key, const QString &user) const
{
    // The key's own row, made where there is none, taken to the end of the
    // transaction once the key's last holder's has ended (another key's
    // hold is another row): read then as that one committed it.
    db.execUncounted(db.sql(QStringLiteral("INSERT INTO {MASTER_HOLDS} (HOLD_KEY, LAST_KEY) VALUES (?, ?) "
                                           "ON CONFLICT (HOLD_KEY) DO UPDATE SET LAST_KEY = excluded.LAST_KEY")),
                     {key, key});
    LastHold last;
    // Must be read after the row is taken and before the UPDATE below, which would otherwise put
    // this session's own user in place of the last holder.
    last.user = db.execUncounted(db.sql(QStringLiteral("SELECT LAST_USER FROM {MASTER_HOLDS} WHERE HOLD_KEY = ?")), {key}).toString();
    if (!last.user.isEmpty())
        last.at = Query::toTimestamp(db.execUncounted(db.sql(QStringLiteral("SELECT LAST_AT FROM {MASTER_HOLDS} WHERE HOLD_KEY = ?")), {key}));
    // The name is cut to the column's stored width, or to 70 characters where no width is
    // reported, so that a long user name does not fail the hold.
    const int width = db.textWidths(db.table(QStringLiteral("MASTER_HOLDS"))).value(QStringLiteral("LAST_USER"), 70);
    db.execUncounted(db.sql(QStringLiteral("UPDATE {MASTER_HOLDS} SET LAST_USER = ?, LAST_AT = {NOW} WHERE HOLD_KEY = ?")),
                     {user.trimmed().toUpper().left(width), key});
    return last;
}

void Dialect::runScript(Database &db, const QString &script) const
{
    // Goes straight to the driver's handle. A failure carries only the first 400 characters of the
    // script as its SQL, which need not include the statement that was refused.
    QSqlQuery q(db.handle());
    if (!q.exec(script))
        throw DbError::fromSql(q.lastError(), script.left(400));
}

// Table keys are upper case, so the look-up converts the name first; column names keep their
// stored case and are compared without it. The pointer leads into this schema's own list and lasts
// only while that list is unchanged.
const StoredColumn *StoredSchema::column(const QString &table, const QString &name) const
{
    const auto it = tables.constFind(table.toUpper());
    if (it == tables.constEnd())
        return nullptr;
    for (const auto &c : *it)
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

QString Dialect::columnName(const QString &name) const
{
    // A name cannot be a bound value, so it is checked before it becomes part of the SQL text.
    requireIdentifier(name);
    // The words both engines refuse as a bare column name.
    static const QSet<QString> words = {
        QStringLiteral("ALL"),     QStringLiteral("AND"),    QStringLiteral("AS"),      QStringLiteral("CASE"),
        QStringLiteral("CHECK"),   QStringLiteral("COLUMN"), QStringLiteral("DEFAULT"), QStringLiteral("DISTINCT"),
        QStringLiteral("ELSE"),    QStringLiteral("END"),    QStringLiteral("FROM"),    QStringLiteral("GROUP"),
        QStringLiteral("HAVING"),  QStringLiteral("IN"),     QStringLiteral("LIMIT"),   QStringLiteral("NOT"),
        QStringLiteral("NULL"),    QStringLiteral("OFFSET"), QStringLiteral("ON"),      QStringLiteral("OR"),
        QStringLiteral("ORDER"),   QStringLiteral("SELECT"), QStringLiteral("TABLE"),   QStringLiteral("THEN"),
        QStringLiteral("TO"),      QStringLiteral("UNION"),  QStringLiteral("UNIQUE"),  QStringLiteral("WHEN"),
        QStringLiteral("WHERE"),
    };
    return words.contains(name.toUpper()) ? quotedName(name) : name;
}

QString Dialect::dropColumn(const QString &qualified, const QString &column) const
{
    return QStringLiteral("ALTER TABLE ") + qualified + QStringLiteral(" DROP COLUMN ") + columnName(column);
}

QString Dialect::columnDefinition(const Column &c) const
{
    QString def = columnName(c.name) + QLatin1Char(' ') + columnType(c);
    // A serial column is its type text alone: a declared default or NOT NULL is not written for
    // it.
    if (c.type == ColumnType::Serial)
        return def;
    if (!c.defaultSql.isEmpty())
        def += QStringLiteral(" DEFAULT ") + c.defaultSql;
    if (c.notNull)
        def += QStringLiteral(" NOT NULL");
    return def;
}

QStringList Dialect::createTable(const TableDecl &t, const QString &qualified, bool temporary) const
{
    QStringList parts;
    for (const auto &c : t.columns)
        parts << columnDefinition(c);
    // The key is written as a table constraint rather than on a column, so a key of several
    // columns works the same way: A and B give PRIMARY KEY (A, B).
    if (!t.primaryKey.isEmpty()) {
        QStringList key;
        for (const auto &k : t.primaryKey)
            key << columnName(k);
        parts << QStringLiteral("PRIMARY KEY (") + key.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    return {QStringLiteral("CREATE ") + (temporary ? QStringLiteral("TEMPORARY ") : QString()) + QStringLiteral("TABLE ")
            + qualified + QStringLiteral(" (") + parts.join(QStringLiteral(", ")) + QLatin1Char(')') + tableOptions(t)};
}

QString Dialect::addColumn(const QString &qualified, const Column &c) const
{
    // A copy is changed, so the declaration keeps its NOT NULL although the column added here
    // accepts nulls.
    Column col = c;
    // A NOT NULL column added to a filled table needs a default on both engines.
    if (col.notNull && col.defaultSql.isEmpty())
        col.notNull = false;
    return QStringLiteral("ALTER TABLE ") + qualified + QStringLiteral(" ADD COLUMN ") + columnDefinition(col);
}

// For columns A, B and key A this ends in "ON CONFLICT (A) DO UPDATE SET B = excluded.B". Values
// are bound in the order of the columns list, one for each.
QString Dialect::upsert(const QString &qualified, const QStringList &columns, const QStringList &keys) const
{
    QStringList marks, sets;
    for (const auto &c : columns) {
        requireIdentifier(c);
        marks << QStringLiteral("?");
        if (!keys.contains(c, Qt::CaseInsensitive))
            sets << c + QStringLiteral(" = excluded.") + c;
    }
    for (const auto &k : keys)
        requireIdentifier(k);
    QString sql = QStringLiteral("INSERT INTO ") + qualified + QStringLiteral(" (") + columns.join(QStringLiteral(", "))
        + QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) + QStringLiteral(") ON CONFLICT (")
        + keys.join(QStringLiteral(", ")) + QStringLiteral(") DO ");
    // When every column is a key there is nothing to set, and an empty SET list is no valid SQL,
    // so an existing row is left as it is.
    sql += sets.isEmpty() ? QStringLiteral("NOTHING") : QStringLiteral("UPDATE SET ") + sets.join(QStringLiteral(", "));
    return sql;
}

QString Dialect::prefixRange(const QString &expr, const QString &prefix, const QString &collate)
{
    auto literal = [&](QString t) -> QString { return QLatin1Char('\'') + t.replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'') + collate; };
    const QChar last = prefix.isEmpty() ? QChar() : prefix.back();
    // The range needs a last character whose successor is still printable ASCII. "~" (0x7E) is
    // excluded because the next one is a control character; an empty prefix also takes this
    // branch, its last character counting as 0.
    if (last.unicode() < 0x20 || last.unicode() >= 0x7E)
        return QStringLiteral("SUBSTR(%1, 1, %2) = %3").arg(expr, QString::number(prefix.size()), literal(prefix));
    QString next = prefix;
    // "AB" becomes "AC", giving expr >= 'AB' AND expr < 'AC'. This matches the prefix only where
    // the collation compares in byte order, and unlike SUBSTR it leaves the expression bare, so an
    // index on it can serve.
    next.back() = QChar(last.unicode() + 1);
    return QStringLiteral("(%1 >= %2 AND %1 < %3)").arg(expr, literal(prefix), literal(next));
}

} // namespace kovra::db
