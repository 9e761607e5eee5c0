#include "db/SchemaRunner.h"

#include "db/Database.h"
#include "db/Dialect.h"
#include "db/Dictionary.h"

#include <QRegularExpression>

namespace kovra::db {

namespace {

void run(Database &db, const QStringList &statements, QStringList &ran)
{
    for (const auto &s : statements) {
        db.exec(s);
        ran << s;
    }
}

// Declared names are upper case, as the dictionary compares them.
void requireStoredName(const QString &name)
{
    requireIdentifier(name);
    if (name != name.toUpper())
        throw DbError(DbError::Kind::BadInput, QStringLiteral("Declared names are upper case: %1").arg(name));
}

void ensureTableInto(Database &db, const TableDecl &t, QStringList &ran)
{
    requireStoredName(t.name);
    for (const auto &i : t.indexes)
        requireStoredName(i.name);
    const Dialect &d = db.dialect();
    const QString qualified = db.table(t.name);
    const QString schema = db.schemaOf(db.owner());
    if (!TableExists(db, t.name)) {
        run(db, d.createTable(t, qualified, false), ran);
    } else {
        for (const auto &c : t.columns)
            if (!ColumnExists(db, t.name, c.name))
                run(db, {d.addColumn(qualified, c)}, ran);
    }
    for (const auto &i : t.indexes)
        if (!IndexExists(db, i.name, db.owner()))
            run(db, {d.createIndex(i, schema, qualified)}, ran);
}

// Tables inside trigger bodies stay unqualified where the engine requires it.
QString expandTriggerText(Database &db, const QString &text)
{
    if (db.engine() == Engine::Postgres)
        return db.sql(text);
    QString t = text;
    // SQLite: a trigger may only name tables of its own schema, without a prefix.
    // {NOW}, {TODAY} and {NEXTVAL} are expressions, not tables.
    static const QRegularExpression tableToken(
        QStringLiteral(R"(\{(?!(?:NOW|TODAY|NEXTVAL)\})([A-Za-z_][A-Za-z0-9_$]*)\})"));
    t.replace(tableToken, QStringLiteral("\\1"));
    return db.sql(t);
}

} // namespace

QStringList ensureTable(Database &db, const TableDecl &table)
{
    QStringList ran;
    ensureTableInto(db, table, ran);
    return ran;
}

QStringList ensureSchema(Database &db, const Catalogue &declared)
{
    const Catalogue catalogue = declared.additions.isEmpty() ? declared : declared.resolved();
    QStringList ran;
    const Dialect &d = db.dialect();
    const QString schema = db.schemaOf(db.owner());
    for (const auto &s : catalogue.sequences)
        if (!SequenceExists(db, s.name))
            run(db, d.createSequence(schema, s), ran);
    for (const auto &t : catalogue.tables)
        ensureTableInto(db, t, ran);
    for (const auto &v : catalogue.views) {
        requireStoredName(v.name);
        if (!ViewExists(db, v.name))
            run(db, {d.createView(db.table(v.name), db.sql(v.select))}, ran);
    }
    for (const auto &t : catalogue.triggers) {
        requireStoredName(t.name);
        requireStoredName(t.table);
        if (TriggerExists(db, t.name))
            continue;
        QStringList body;
        for (const auto &s : t.body)
            body << expandTriggerText(db, s);
        run(db, d.createTrigger(schema, t, db.table(t.table), body, expandTriggerText(db, t.when)), ran);
    }
    return ran;
}

} // namespace kovra::db
