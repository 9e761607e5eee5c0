/*
 * Looks up declared columns and tables, keeps a process-wide register of number columns, and
 * checks and folds a catalogue of declarations. noteDeclaredNumbers fills the register, and
 * declaredNumber and declaredColumns read it under a shared lock, finding only tables noted
 * before. A Catalogue is gathered by merge, judged by problems, and turned by resolved into one
 * whose additions are folded into their tables. Folding comes only after problems has found
 * nothing, so it can rely on every addition naming a declared table.
 */
#include "db/TableDecl.h"

#include "db/DbError.h"

#include <QHash>
#include <QSet>

#include <mutex>
#include <shared_mutex>

namespace kovra::db {

// Case does not matter here, unlike in Catalogue::table. The pointer leads into `columns` and
// holds only while that list is unchanged.
const Column *TableDecl::column(const QString &n) const
{
    for (const auto &c : columns)
        if (c.name.compare(n, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

namespace {

// Both maps are written under one lock and have an entry for each noted table, even one without
// number columns, whose inner map is then empty.
struct DeclaredNumbers {
    std::shared_mutex lock;
    QHash<QString, QHash<QString, NumberDigits>> tables; // table -> column -> digits, upper case
    QHash<QString, QStringList> order;                   // table -> its columns in order, upper case
};

DeclaredNumbers &declaredNumbers()
{
    // Built on first use, which the language makes safe between threads and independent of the
    // order in which other statics are set up.
    static DeclaredNumbers d;
    return d;
}

} // namespace

// Takes only the columns in the table it is given, so those of an addition count only once folded
// in. Noting a table again replaces its entry.
void noteDeclaredNumbers(const TableDecl &table)
{
    QHash<QString, NumberDigits> columns;
    QStringList order;
    for (const Column &c : table.columns) {
        order << c.name.toUpper();
        // The first figure is the digits left before the point. Length 12 with scale 2 gives 10
        // and 2; with no length, 18 is taken, so scale 2 gives 16 and 2.
        if (c.type == ColumnType::Numeric)
            columns.insert(c.name.toUpper(), {(c.length > 0 ? c.length : 18) - c.scale, c.scale});
    }
    DeclaredNumbers &d = declaredNumbers();
    const std::unique_lock hold(d.lock);
    d.tables.insert(table.name.toUpper(), std::move(columns));
    d.order.insert(table.name.toUpper(), std::move(order));
}

// Empty both for a table not noted and for a column that is not a number; declaredColumns tells
// the two apart. The digits are returned by value, so they stay good after the lock is released.
std::optional<NumberDigits> declaredNumber(const QString &table, const QString &column)
{
    DeclaredNumbers &d = declaredNumbers();
    const std::shared_lock hold(d.lock);
    const auto t = d.tables.constFind(table.toUpper());
    if (t == d.tables.cend())
        return std::nullopt;
    const auto c = t->constFind(column.toUpper());
    if (c == t->cend())
        return std::nullopt;
    return *c;
}

std::optional<QStringList> declaredColumns(const QString &table)
{
    DeclaredNumbers &d = declaredNumbers();
    const std::shared_lock hold(d.lock);
    const auto t = d.order.constFind(table.toUpper());
    if (t == d.order.cend())
        return std::nullopt;
    return *t;
}

// Appends without looking for clashes, which are left to problems. The order of merging is the
// order in which resolved later adds columns.
Catalogue &Catalogue::merge(const Catalogue &other)
{
    tables += other.tables;
    views += other.views;
    triggers += other.triggers;
    sequences += other.sequences;
    additions += other.additions;
    return *this;
}

const TableDecl *Catalogue::table(const QString &name) const
{
    for (const auto &t : tables)
        if (t.name == name)
            return &t;
    return nullptr;
}

namespace {

template <class T>
void findTwice(const QList<T> &items, const char *kind, QStringList &out)
{
    // A name is reported at each repeat, so one declared three times gives two lines. Names
    // differing only in case pass as different.
    QSet<QString> seen;
    for (const auto &i : items) {
        if (seen.contains(i.name))
            out << QStringLiteral("%1 %2 is declared twice").arg(QLatin1String(kind), i.name);
        seen.insert(i.name);
    }
}

// Besides wording the messages, this text is what alike compares, so two types given the same
// words here would count as the same in a copy.
QString typeText(const Column &c)
{
    switch (c.type) {
    case ColumnType::Text: return c.length > 0 ? QStringLiteral("text of %1").arg(c.length) : QStringLiteral("text");
    case ColumnType::Integer:
    case ColumnType::Serial: return QStringLiteral("a whole number");
    case ColumnType::Numeric: return QStringLiteral("a number of %1 digits and %2 places").arg(c.length).arg(c.scale);
    case ColumnType::Date: return QStringLiteral("a date");
    case ColumnType::Timestamp: return QStringLiteral("a time stamp");
    case ColumnType::Blob: return QStringLiteral("bytes");
    }
    return QString();
}

// The same type, length and places: a copy drops keys (a serial becomes a
// whole number), defaults and NOT NULL.
bool alike(const Column &a, const Column &b) { return typeText(a) == typeText(b); }

} // namespace

// Gathers all it finds instead of stopping at the first; an empty list means the catalogue can be
// folded. The checks on retired names come last because they need the full sets of index names and
// added columns.
QStringList Catalogue::problems() const
{
    QStringList out;
    findTwice(tables, "table", out);
    findTwice(views, "view", out);
    findTwice(triggers, "trigger", out);
    findTwice(sequences, "sequence", out);

    // One set serves all tables and additions, so an index name may be used once in the whole
    // catalogue, not once per table.
    QSet<QString> indexNames;
    auto seeIndex = [&](const QString &table, const Index &i) {
        if (indexNames.contains(i.name))
            out << QStringLiteral("index %1 (table %2) is declared twice").arg(i.name, table);
        indexNames.insert(i.name);
    };
    for (const auto &t : tables) {
        QSet<QString> cols;
        for (const auto &c : t.columns) {
            const QString key = c.name.toUpper();
            if (cols.contains(key))
                out << QStringLiteral("column %1.%2 is declared twice").arg(t.name, c.name);
            cols.insert(key);
        }
        for (const auto &i : t.indexes)
            seeIndex(t.name, i);
    }
    // Table to the columns that additions have brought so far, in upper case. It catches two
    // additions bringing the same column, which the table's own list would not show.
    QHash<QString, QSet<QString>> added;
    for (const auto &a : additions) {
        const TableDecl *t = table(a.table);
        if (!t) {
            out << QStringLiteral("columns added (version %1) to %2, which no one declares").arg(a.version, a.table);
            continue;
        }
        for (const auto &c : a.columns) {
            const QString key = c.name.toUpper();
            if (t->column(c.name) || added[a.table].contains(key))
                out << QStringLiteral("column %1.%2 (version %3) is declared twice").arg(a.table, c.name, a.version);
            added[a.table].insert(key);
        }
        for (const auto &i : a.indexes)
            seeIndex(a.table, i);
        // Zero means no fill factor is given. Equal values in table and addition pass; 80 against
        // 90 is reported.
        if (a.fillFactor != 0 && t->fillFactor != 0 && a.fillFactor != t->fillFactor)
            out << QStringLiteral("the fill factor of %1 is declared twice").arg(a.table);
    }
    // A copy holds the columns it shares with its source as the source
    // declares them, additions included.
    const auto folded = [&](const TableDecl &t) {
        // A copy of the list is extended, so the declaration itself stays as it is while the
        // catalogue is being checked.
        QList<Column> columns = t.columns;
        for (const auto &a : additions)
            if (a.table == t.name)
                columns += a.columns;
        return columns;
    };
    for (const auto &t : tables) {
        if (t.copyOf.isEmpty())
            continue;
        const TableDecl *source = table(t.copyOf);
        if (!source) {
            out << QStringLiteral("table %1 copies %2, which no one declares").arg(t.name, t.copyOf);
            continue;
        }
        const QList<Column> sourceColumns = folded(*source);
        for (const auto &c : folded(t)) {
            // Columns the copy lists as its own may differ from the source's. A column the source
            // lacks is not reported either, as the loop below finds no match.
            if (t.ownColumns.contains(c.name, Qt::CaseInsensitive))
                continue;
            for (const auto &s : sourceColumns) {
                if (s.name.compare(c.name, Qt::CaseInsensitive) != 0)
                    continue;
                // For example, text of 30 against text of 40 is reported, while a whole number
                // against the source's serial passes.
                if (!alike(c, s))
                    out << QStringLiteral("column %1.%2 is declared twice: as %3 there and as %4 in %5, which %1 copies")
                               .arg(t.name, c.name, typeText(c), typeText(s), source->name);
                break;
            }
        }
    }
    // Additions are compared with each other here, since the check above sets them only against
    // the table: 80 from one and 90 from another clash even where the table gives none.
    QHash<QString, int> fill;
    for (const auto &a : additions) {
        if (a.fillFactor == 0)
            continue;
        if (fill.contains(a.table) && fill.value(a.table) != a.fillFactor)
            out << QStringLiteral("the fill factor of %1 is declared twice").arg(a.table);
        fill.insert(a.table, a.fillFactor);
    }
    for (const auto &t : tables) {
        if (t.fillFactor != 0 && (t.fillFactor < 10 || t.fillFactor > 100))
            out << QStringLiteral("the fill factor of %1 is outside 10 to 100").arg(t.name);
        for (const auto &r : t.retiredIndexes)
            if (indexNames.contains(r))
                out << QStringLiteral("index %1 (table %2) is both declared and retired").arg(r, t.name);
        for (const auto &r : t.retiredColumns)
            if (t.column(r) || added.value(t.name).contains(r.toUpper()))
                out << QStringLiteral("column %1.%2 is both declared and retired").arg(t.name, r);
    }
    for (const auto &a : additions) {
        if (a.fillFactor != 0 && (a.fillFactor < 10 || a.fillFactor > 100))
            out << QStringLiteral("the fill factor of %1 is outside 10 to 100").arg(a.table);
        for (const auto &r : a.retiredIndexes)
            if (indexNames.contains(r))
                out << QStringLiteral("index %1 (table %2) is both declared and retired").arg(r, a.table);
    }
    return out;
}

// Throws DbError with all the problems joined in one message, and otherwise returns a folded copy,
// leaving this catalogue unchanged.
Catalogue Catalogue::resolved() const
{
    const QStringList p = problems();
    if (!p.isEmpty())
        throw DbError(DbError::Kind::BadInput, QStringLiteral("The table catalogue is not sound: ") + p.join(QStringLiteral("; ")));
    Catalogue out = *this;
    // Emptied in the copy only, as the loop reads this catalogue's list. Resolving the result
    // again therefore adds nothing twice.
    out.additions.clear();
    for (const auto &a : additions) {
        for (auto &t : out.tables) {
            if (t.name != a.table)
                continue;
            // Added columns follow the table's own, in the order the additions stand in the list;
            // their version numbers are not used for sorting.
            t.columns += a.columns;
            t.indexes += a.indexes;
            t.retiredIndexes += a.retiredIndexes;
            // Zero must not wipe out a value already set. Differing values were refused above, so
            // the order of the additions cannot change the outcome.
            if (a.fillFactor != 0)
                t.fillFactor = a.fillFactor;
        }
    }
    return out;
}

} // namespace kovra::db
