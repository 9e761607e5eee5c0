/*
 * Brings a stored schema up to a declared catalogue by comparing the two and running only the
 * statements that are missing. ensureSchemaFrom() drives it: it checks the declarations, has
 * planFor() list the statements, and stops there when the list is empty. Otherwise it makes sure
 * that the session may change the tables, takes the schema's lock, plans again and runs the list
 * in one transaction. The differences between engines stay behind Dialect, which supplies the text
 * of nearly every statement.
 */
#include "db/SchemaRunner.h"

#include "db/Database.h"
#include "db/Dialect.h"

#include "core/Counted.h"
#include "core/Refusal.h"

#include <QRegularExpression>

namespace kovra::db {

namespace {

// Declared names are upper case, as the dictionary compares them.
void requireStoredName(const QString &name)
{
    requireIdentifier(name);
    if (name != name.toUpper())
        throw DbError(DbError::Kind::BadInput, QStringLiteral("Declared names are upper case: %1").arg(name));
}

// Runs over the whole catalogue before any plan is made, so a bad declaration is refused with
// nothing executed. Besides the names it refuses combinations of trigger options that exclude each
// other.
void checkNames(const Catalogue &c)
{
    for (const auto &t : c.tables) {
        requireStoredName(t.name);
        for (const auto &i : t.indexes)
            requireStoredName(i.name);
        for (const auto &i : t.retiredIndexes)
            requireStoredName(i);
        for (const auto &c : t.retiredColumns)
            requireStoredName(c);
    }
    for (const auto &v : c.views)
        requireStoredName(v.name);
    for (const auto &t : c.triggers) {
        requireStoredName(t.name);
        requireStoredName(t.table);
        for (const auto &r : t.retired)
            requireStoredName(r);
        if (t.perStatement && (t.events.size() != 1 || !t.when.isEmpty()))
            throw DbError(DbError::Kind::BadInput, QStringLiteral("A per-statement trigger has one event and no condition: %1").arg(t.name));
        if (!t.sessionStamps.isEmpty()
            && (t.sessionStamps.size() != 2 || t.events != QStringList{QStringLiteral("INSERT")} || t.perStatement || !t.body.isEmpty()))
            throw DbError(DbError::Kind::BadInput,
                          QStringLiteral("A trigger of session stamps sets two columns of each row an INSERT adds, and nothing else: %1").arg(t.name));
        for (const auto &c : t.sessionStamps)
            requireStoredName(c);
        if (t.atCommit && (t.perStatement || t.timing != TriggerDecl::Timing::After || !t.sessionStamps.isEmpty()))
            throw DbError(DbError::Kind::BadInput, QStringLiteral("A trigger run at commit is a row trigger after its event: %1").arg(t.name));
        if (!t.rowSerial.isEmpty())
            requireStoredName(t.rowSerial);
        if (t.keepRows > 0
            && (t.keepBy.isEmpty() || !t.atCommit || t.events != QStringList{QStringLiteral("INSERT")} || !t.body.isEmpty() || !t.when.isEmpty()))
            throw DbError(DbError::Kind::BadInput,
                          QStringLiteral("A trigger that keeps a table's latest rows runs at the commit of an INSERT, and does nothing else: %1").arg(t.name));
        for (const auto &c : t.keepBy)
            requireStoredName(c);
    }
}

// Tables inside trigger bodies stay unqualified where the engine requires it.
QString expandTriggerText(Database &db, const QString &text)
{
    // Where the engine takes qualified names in a trigger, db.sql() alone expands the tokens.
    if (db.dialect().triggersQualifyTables())
        return db.sql(text);
    QString t = text;
    // {NOW}, {TODAY}, {NEXTVAL}, {SESSION_ROLE}, {CLIENT_ADDRESS} and
    // {SKIP_LOCKED} are expressions and clauses, not tables.
    static const QRegularExpression tableToken(
        QStringLiteral(R"(\{(?!(?:NOW|TODAY|NEXTVAL|SESSION_ROLE|CLIENT_ADDRESS|SKIP_LOCKED)\})([A-Za-z_][A-Za-z0-9_$]*)\})"));
    // Only the braces go: "INSERT INTO {LOG} VALUES ({NOW})" becomes "INSERT INTO LOG VALUES
    // ({NOW})", and db.sql() then expands {NOW}. A token with a colon, such as {SETTING:X}, does
    // not match and also waits for db.sql().
    t.replace(tableToken, QStringLiteral("\\1"));
    return db.sql(t);
}

// What one declared table needs in a schema that holds it already.
struct TablePlan {
    QList<Column> added;
    QList<ColumnChange> changes;
    // True only when a column's type changes; a new default alone leaves the views as they are.
    bool widens = false;
};

// Sorts each declared column into one to add, one to change or one to leave. Stored columns that
// the declaration lacks are not looked at here; planFor() handles the retired ones.
TablePlan planTable(const Dialect &d, const TableDecl &t, const StoredSchema &stored)
{
    TablePlan p;
    for (const auto &c : t.columns) {
        const StoredColumn *have = stored.column(t.name, c.name);
        if (!have) {
            p.added << c;
            continue;
        }
        ColumnChange ch{c, d.widerType(*have, c), false};
        // Only a missing default is set: a stored default that differs from the declared one
        // stays.
        ch.setDefault = c.type != ColumnType::Serial && !c.defaultSql.isEmpty() && have->defaultSql.isEmpty();
        if (!ch.widerType.isEmpty() || ch.setDefault) {
            p.widens = p.widens || !ch.widerType.isEmpty();
            p.changes << ch;
        }
    }
    return p;
}

// Returns the statements that lead from `stored` to the catalogue, or an empty list when nothing
// is missing. It executes none of them itself, so it can be called once without the lock and again
// under it.
QStringList planFor(Database &db, const Catalogue &catalogue, const StoredSchema &stored)
{
    const Dialect &d = db.dialect();
    const QString schema = db.schemaOf(db.owner());
    QStringList sequences, viewDrops, tables, views, triggers;
    for (const auto &s : catalogue.sequences)
        if (!stored.sequences.contains(s.name.toUpper()))
            sequences += d.createSequence(schema, s);
    // One flag for all tables: a single widened or dropped column has every declared view that is
    // stored dropped and made again, whichever table it reads.
    bool widens = false;
    // Upper-case names of the tables whose set of columns changes, by addition or by removal;
    // triggers with followsColumns on them are made again below.
    QSet<QString> gainsColumns;
    for (const auto &t : catalogue.tables) {
        const QString qualified = db.table(t.name);
        if (!stored.hasTable(t.name)) {
            tables += d.createTable(t, qualified, false);
        } else {
            const TablePlan p = planTable(d, t, stored);
            widens = widens || p.widens;
            if (!p.added.isEmpty())
                gainsColumns.insert(t.name.toUpper());
            if (!p.added.isEmpty() || !p.changes.isEmpty())
                tables += d.changeTable(db, schema, t.name, stored.tables.value(t.name.toUpper()), p.added, p.changes);
            // Rows written from now on are packed as declared; the pages
            // already full stay so until their rows move.
            if (stored.fillFactors.value(t.name.toUpper()) != t.fillFactor) {
                const QString set = d.setFillFactor(qualified, t.fillFactor);
                if (!set.isEmpty())
                    tables << set;
            }
            // After the table's change, which makes its stored indexes again.
            for (const auto &r : t.retiredIndexes)
                if (stored.indexes.contains(r.toUpper()))
                    tables << d.dropIndex(schema, r);
            // A column the table no longer has goes, the views over it made
            // again around the change and the triggers that follow its
            // columns with them.
            for (const auto &r : t.retiredColumns)
                if (stored.column(t.name, r)) {
                    tables << d.dropColumn(qualified, r);
                    widens = true;
                    gainsColumns.insert(t.name.toUpper());
                }
        }
        // Runs for new and stored tables alike, after the table's own statements. Indexes are
        // compared by name only, so a changed definition under the same name goes unnoticed.
        for (const auto &i : t.indexes)
            if (!stored.indexes.contains(i.name.toUpper()))
                tables << d.createIndex(i, schema, qualified);
    }
    for (const auto &v : catalogue.views) {
        // Views too are compared by name: a changed select reaches the schema only when the view
        // is missing or made again.
        const bool present = stored.views.contains(v.name.toUpper());
        // A view over a column whose type changes is made again around the change.
        if (present && widens)
            viewDrops << QStringLiteral("DROP VIEW ") + db.table(v.name);
        if (!present || widens)
            views << d.createView(db.table(v.name), db.sql(v.select));
    }
    for (const auto &t : catalogue.triggers) {
        if (!d.makesTrigger(t))
            continue;
        // What an earlier release made in this trigger's place goes first,
        // so that no change is handled twice.
        for (const auto &r : t.retired)
            if (stored.triggers.contains(r.toUpper())) {
                TriggerDecl old;
                old.name = r;
                old.table = t.table;
                old.events = {t.events.value(0)};
                triggers += d.dropTrigger(schema, old, db.table(t.table));
            }
        if (stored.triggers.contains(t.name.toUpper())) {
            // A stored trigger stays unless it is stale, or follows its table's columns and those
            // have changed. Otherwise it is dropped here and created again below.
            if (!stored.staleTriggers.contains(t.name.toUpper()) && (!t.followsColumns || !gainsColumns.contains(t.table.toUpper())))
                continue;
            triggers += d.dropTrigger(schema, t, db.table(t.table));
        }
        QStringList body;
        // rowTokens() must come first: expandTriggerText() would strip the braces of a token such
        // as {ROWS}, and what rowTokens() puts in may hold tokens, such as {NOW}, that still need
        // expanding.
        for (qsizetype i = 0; i < t.body.size(); ++i)
            body << expandTriggerText(db, t.perStatement ? d.rowTokens(schema, t, static_cast<int>(i), t.body[i]) : t.body[i]);
        QString when = expandTriggerText(db, t.when);
        if (!t.quietSetting.isEmpty()) {
            requireStoredName(t.quietSetting);
            const QString still = d.quietSettingUnset(schema, t.quietSetting);
            // The parentheses keep a condition with OR whole: "A OR B" becomes "(A OR B) AND
            // still", where AND would otherwise bind to B alone.
            when = when.isEmpty() ? still : QStringLiteral("(%1) AND %2").arg(when, still);
        }
        triggers += d.createTrigger(schema, t, db.table(t.table), body, when);
    }
    // The order matters: old views go before the columns under them change, new views come after
    // the tables they read, and triggers come last, when the tables they name exist.
    return sequences + viewDrops + tables + views + triggers;
}

} // namespace

void requireTablesOwner(Database &db, const QString &what, const QString &verb, const QString &then)
{
    // An empty answer means that no other role owns the tables, and the call passes; on SQLite it
    // is empty for every session.
    const QString owner = db.dialect().otherOwnerOf(db, db.schemaOf(db.owner()));
    if (!owner.isEmpty())
        throw Refusal(QStringLiteral("%1, which only their owner, the database role %2, can %3.\n%4").arg(what, owner, verb, then));
}

QStringList ensureTable(Database &db, const TableDecl &table)
{
    // A catalogue of this one table, so views, triggers and sequences of the schema are neither
    // checked nor changed.
    Catalogue c;
    c.add(table);
    return ensureSchema(db, c);
}

namespace {

// A null `locked` means that nobody holds the lock yet: the schema is read here, then locked and
// read again. Otherwise the caller holds the lock and its reading is used as it stands.
QStringList ensureSchemaFrom(Database &db, const Catalogue &declared, const StoredSchema *locked)
{
    const Catalogue catalogue = declared.resolved();
    checkNames(catalogue);
    // Done before the early return below, so the declared numbers are noted even when the schema
    // needs no change.
    for (const TableDecl &t : catalogue.tables)
        noteDeclaredNumbers(t);
    const Dialect &d = db.dialect();
    const QString schema = db.schemaOf(db.owner());
    // Nothing missing: a few reads of the dictionary and no transaction.
    const QStringList missing = planFor(db, catalogue, locked ? *locked : d.readSchema(db, schema));
    if (missing.isEmpty())
        return {};
    // Asked only once something is missing, so a session without the right can still open a
    // company that is up to date.
    requireTablesOwner(db,
                       QStringLiteral("The company's tables (schema %1) need an upgrade for this version of the program (%2)")
                           .arg(db.owner(), counted(missing.size(), QStringLiteral("change"))),
                       QStringLiteral("make"),
                       QStringLiteral("Ask the owner to run the program's --create-company command for the company again, then choose the company."));
    // All or nothing: a refused statement leaves the schema as it was. Another
    // session may be upgrading the same company at this moment: the plan is
    // made again once this one holds the schema.
    Transaction tx(db);
    QStringList plan = missing;
    if (!locked) {
        d.lockSchema(db, schema);
        // The new plan replaces the first and may be empty, when another session made the same
        // changes in between. The caller then gets an empty list, as nothing was run for it.
        plan = planFor(db, catalogue, d.readSchema(db, schema));
    }
    db.execScript(plan);
    tx.commit();
    // The plan may have widened text columns, so widths remembered from before no longer hold.
    db.forgetTextWidths();
    return plan;
}

} // namespace

QStringList ensureSchema(Database &db, const Catalogue &declared) { return ensureSchemaFrom(db, declared, nullptr); }

QStringList ensureSchema(Database &db, const Catalogue &declared, const StoredSchema &stored)
{
    return ensureSchemaFrom(db, declared, &stored);
}

} // namespace kovra::db
