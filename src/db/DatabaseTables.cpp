#include "db/Database.h"

#include "core/DateText.h"
#include "db/Clock.h"
#include "db/Dialect.h"
#include "db/SqliteFileHolder.h"
#include "db/TableDecl.h"

#include <QScopeGuard>
#include <QScopedValueRollback>

// A connection's upkeep beside its statements: sequences, the server's
// figures of its tables, work tables, the session's values and the other
// companies a statement reads.
namespace kovra::db {

qint64 Database::nextSequence(const QString &name)
{
    requireIdentifier(name);
    return m_dialect->nextSequence(*this, schemaOf(m_owner), name);
}

QPair<qint64, qint64> Database::nextSequenceSpan(qint64 n, const QString &name)
{
    requireIdentifier(name);
    if (n <= 0)
        return {0, -1};
    if (engine() == Engine::Sqlite) {
        const QVariant last = scalar(QStringLiteral("UPDATE %1.KOVRA_SEQUENCES SET VALUE = VALUE + ? WHERE NAME = ? RETURNING VALUE")
                                         .arg(schemaOf(m_owner)),
                                     {n, name.toUpper()});
        if (last.isNull())
            throw DbError(DbError::Kind::Other, QStringLiteral("The sequence %1 does not exist").arg(name));
        return {last.toLongLong() - n + 1, last.toLongLong()};
    }
    auto q = query(QStringLiteral("SELECT MIN(S.V), MAX(S.V), COUNT(*) FROM (SELECT {NEXTVAL:%1} AS V FROM generate_series(1, ?) AS N(I)) S")
                       .arg(name),
                   {n});
    if (!q.next() || q.integer(2) != n)
        throw DbError(DbError::Kind::Other, QStringLiteral("The sequence %1 gave fewer numbers than asked for").arg(name));
    return {q.integer(0), q.integer(1)};
}

QList<qint64> Database::nextSequences(qint64 n, const QString &name)
{
    requireIdentifier(name);
    QList<qint64> out;
    if (n <= 0)
        return out;
    out.reserve(n);
    if (engine() == Engine::Sqlite) {
        // One writer at a time: one update reserves the whole block.
        const auto [first, last] = nextSequenceSpan(n, name);
        for (qint64 v = first; v <= last; ++v)
            out.append(v);
        return out;
    }
    // PostgreSQL: the numbers of a server-side series, drawn in its order.
    auto q = query(QStringLiteral("SELECT {NEXTVAL:%1} FROM generate_series(1, ?) AS N(I)").arg(name), {n});
    while (q.next())
        out.append(q.integer(0));
    if (out.size() != n)
        throw DbError(DbError::Kind::Other, QStringLiteral("The sequence %1 gave fewer numbers than asked for").arg(name));
    return out;
}

void Database::refreshStatistics(const QString &tableName)
{
    if (engine() != Engine::Postgres)
        return;
    const QString qualified = table(tableName);
    if (m_depth == 0)
        reportSessionCounts();
    if (m_staged.contains(tableName.toUpper()) || mayChangeSchema()) {
        exec(QStringLiteral("ANALYZE ") + qualified);
        return;
    }
    // An operator's role may not analyze the company's tables; the owner's
    // function does, where the owner's upgrade made it (else the server's
    // own upkeep measures them in its time).
    if (!m_analyzerChecked) {
        m_analyzer = m_dialect->analyzer(*this, schemaOf(m_owner), m_analyzerReady);
        m_analyzerChecked = true;
    }
    if (m_analyzerReady)
        scalar(m_analyzer, {tableName});
}

void Database::reportSessionCounts()
{
    // Only the figures' freshness rides on it: a refusal costs a second
    // refresh at most, never the run.
    try {
        m_dialect->reportSessionCounts(*this);
    } catch (const DbError &) {
    }
}

bool Database::mayChangeSchema()
{
    if (!m_mayChangeSchema) {
        // A fact of the session (a master's hold asks it), not a statement of the caller's.
        ++m_upkeep;
        const auto done = qScopeGuard([this] { --m_upkeep; });
        m_mayChangeSchema = m_dialect->otherOwnerOf(*this, schemaOf(m_owner)).isEmpty();
    }
    return *m_mayChangeSchema;
}

void Database::refreshStatisticsIfChanged(const QString &tableName)
{
    if (dialect().statisticsStale(*this, table(tableName)))
        refreshStatistics(tableName);
}

void Database::noteLoaded(const QString &tableName, qint64 rows)
{
    if (engine() != Engine::Postgres || rows <= 0)
        return;
    m_loaded[tableName.toUpper()] += rows;
    if (m_depth == 0)
        refreshLoaded();
}

void Database::refreshLoaded()
{
    // Below this a plan on no figures costs little.
    constexpr qint64 kManyRows = 1000;
    QHash<QString, qint64> loaded;
    loaded.swap(m_loaded);
    QStringList tables;
    for (auto it = loaded.cbegin(); it != loaded.cend(); ++it)
        if (it.value() >= kManyRows)
            tables << it.key();
    tables.sort();
    refreshStaleStatistics(tables);
}

void Database::refreshStaleStatistics(const QStringList &tables)
{
    if (engine() != Engine::Postgres || m_depth > 0)
        return;
    // The server's upkeep, not the run's work: neither counted nor failed
    // by the test switch.
    ++m_upkeep;
    const auto done = qScopeGuard([this] { --m_upkeep; });
    if (!tables.isEmpty())
        reportSessionCounts();
    for (const QString &t : tables) {
        // A table another session is measuring (inside its own transaction)
        // is passed by after a short wait; no failure here stops the run or
        // undoes what one wrote.
        try {
            Transaction tx(*this);
            m_dialect->setLockWait(*this, 2000);
            refreshStatisticsIfChanged(t);
            tx.commit();
        } catch (const DbError &) {
        }
    }
}

void Database::refreshWorkTableStatistics(const QString &name)
{
    requireIdentifier(name);
    if (engine() == Engine::Postgres)
        exec(QStringLiteral("ANALYZE ") + name);
}

QDate Database::serverDate() { return Clock::today(*this); }

QDate Database::toDbDate(const QString &text)
{
    const auto d = DateText::parse(text);
    if (!d)
        throw DbError(DbError::Kind::BadInput,
                      text.isEmpty() ? QStringLiteral("No date given") : QStringLiteral("Not a valid date: \"%1\"").arg(text));
    return *d;
}

void Database::setSessionValue(const QString &key, const QString &value)
{
    requireIdentifier(key);
    m_sessionValues.insert(key.toUtf8(), value.toUtf8());
    m_dialect->setSessionValue(*this, key, value);
}

void Database::createWorkTable(const TableDecl &decl, WorkIndexes indexes)
{
    if (m_depth > 0)
        throw DbError(DbError::Kind::Other,
                      QStringLiteral("Work table %1 must be created before the transaction begins").arg(decl.name));
    requireIdentifier(decl.name);
    noteDeclaredNumbers(decl);
    m_textWidths.remove(decl.name);
    m_storedTypes.remove(decl.name);
    m_numberDigits.remove(decl.name);
    if (exists(m_dialect->workTableExists(), {decl.name.toUpper()})) {
        // Dropped before the rows go, so that emptying has no index to keep.
        if (indexes == WorkIndexes::AfterFill)
            for (const auto &i : decl.indexes)
                exec(m_dialect->dropIndex(m_dialect->workIndexSchema(), i.name));
        exec(m_dialect->emptyWorkTable(decl.name));
        return;
    }
    for (const auto &s : m_dialect->createTable(decl, decl.name, true))
        exec(s);
    if (indexes == WorkIndexes::WithTable)
        indexWorkTable(decl);
}

void Database::indexWorkTable(const TableDecl &decl)
{
    requireIdentifier(decl.name);
    for (const auto &i : decl.indexes)
        exec(m_dialect->createIndex(i, m_dialect->workIndexSchema(), decl.name));
}

void Database::attachOwner(const QString &owner, const QString &sqliteFile)
{
    requireIdentifier(owner);
    const QString up = owner.toUpper();
    const QString alias = up.toLower();
    const QString sql = m_dialect->attachStatement(alias);
    if (sql.isEmpty() || m_attached.contains(up))
        return;
    const QString unread = QStringLiteral("its company's tables are not read");
    if (auto refusal = sqlite_holder::companyFileRefusal(sqliteFile))
        throw DbError(DbError::Kind::BadInput, refusal->text(unread));
    const QScopedValueRollback<QString> outcome(m_engineOutcome, unread);
    exec(sql, {sqliteFile});
    m_attached.insert(up, alias);
    m_dialect->attached(*this, alias);
}

} // namespace kovra::db
