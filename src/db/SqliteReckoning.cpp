#include "db/SqliteReckoning.h"

#include "db/ReckonCheck.h"
#include "db/ReckonEmit.h"
#include "db/ReckonKinds.h"
#include "db/SqliteWriteGuard.h"

#include "core/PlainFile.h"

#include <QCoreApplication>
#include <QHash>
#include <QMutex>

#include <sqlite3.h>

#include <unistd.h>

namespace kovra::db {

using namespace reckon;

namespace {

// The tables of a connection as it finds them: a bare name in the temporary
// tables first, then in the file's own, then in the attached files' in the
// order they were attached; each table's columns as the file declares them.
class ConnectionCatalog : public Catalog {
public:
    explicit ConnectionCatalog(sqlite3 *handle) : m_handle(handle) {}

    const TableKinds *table(const QString &schema, const QString &name) override
    {
        const QString key = schema.toUpper() + QLatin1Char('.') + name.toUpper();
        if (const auto found = m_tables.constFind(key); found != m_tables.cend())
            return &*found;
        const QStringList where = schema.isEmpty() ? schemas() : QStringList{schema};
        for (const QString &s : where) {
            TableKinds t;
            if (!read(s, name, t))
                continue;
            return &*m_tables.insert(key, std::move(t));
        }
        return nullptr;
    }

    void forget() { m_tables.clear(); }

private:
    sqlite3 *m_handle;
    QHash<QString, TableKinds> m_tables;

    QStringList schemas() const
    {
        QStringList out{QStringLiteral("temp"), QStringLiteral("main")};
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v2(m_handle, "SELECT name FROM pragma_database_list ORDER BY seq", -1, &s, nullptr) == SQLITE_OK)
            while (sqlite3_step(s) == SQLITE_ROW) {
                const QString n = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 0)));
                if (n != QLatin1String("main") && n != QLatin1String("temp"))
                    out << n;
            }
        sqlite3_finalize(s);
        return out;
    }

    bool read(const QString &schema, const QString &name, TableKinds &out) const
    {
        sqlite3_stmt *s = nullptr;
        const QByteArray sql = QStringLiteral("SELECT p.name, p.type, m.name FROM \"%1\".sqlite_master m, pragma_table_info(m.name, ?1) p "
                                              "WHERE m.type IN ('table', 'view') AND upper(m.name) = ?2 ORDER BY p.cid")
                                   .arg(QString(schema).replace(QLatin1Char('"'), QLatin1String("\"\"")))
                                   .toUtf8();
        if (sqlite3_prepare_v2(m_handle, sql.constData(), int(sql.size()), &s, nullptr) != SQLITE_OK) {
            sqlite3_finalize(s);
            return false;
        }
        const QByteArray schemaText = schema.toUtf8(), upper = name.toUpper().toUtf8();
        sqlite3_bind_text(s, 1, schemaText.constData(), int(schemaText.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(s, 2, upper.constData(), int(upper.size()), SQLITE_TRANSIENT);
        bool any = false;
        while (sqlite3_step(s) == SQLITE_ROW) {
            any = true;
            const auto text = [&](int i) { return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, i))); };
            out.columns.push_back(columnKind(text(0), text(1)));
            out.name = text(2).toUpper();
        }
        sqlite3_finalize(s);
        out.schema = schema.toUpper();
        return any;
    }
};

// Whether the engine takes every statement of the text (prepared, not run).
bool engineTakes(sqlite3 *handle, const QString &sql)
{
    const QByteArray text = sql.toUtf8();
    const char *next = text.constData();
    while (next && *next) {
        sqlite3_stmt *s = nullptr;
        const int rc = sqlite3_prepare_v2(handle, next, -1, &s, &next);
        sqlite3_finalize(s);
        if (rc != SQLITE_OK)
            return false;
    }
    return true;
}

// KOVRA_RECKON_TRACE: every statement written once more, as it was and as
// it is run, added to that file (a file of this process's).
void trace(const QString &sql, const ReckonedStatement &out)
{
    static const QByteArray path = qgetenv("KOVRA_RECKON_TRACE");
    if (path.isEmpty())
        return;
    static QMutex lock;
    const QMutexLocker hold(&lock);
    const QString file = QString::fromLocal8Bit(path) + QLatin1Char('.') + QString::number(QCoreApplication::applicationPid());
    const PlainOpen f = openPlainFile(file, FileUse::Append, FileRules{0600});
    if (!f)
        return;
    QString line = sql;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    QString rewritten = out.text;
    rewritten.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QByteArray bytes = (line + QStringLiteral("\n\t") + rewritten + QLatin1Char('\n')).toUtf8();
    [[maybe_unused]] const ssize_t n = ::write(f.fd, bytes.constData(), size_t(bytes.size()));
    ::close(f.fd);
}

constexpr int kKept = 5000;

} // namespace

struct Reckoner::State {
    sqlite3 *handle;
    ConnectionCatalog catalog;
    QMutex lock;
    QHash<QString, std::shared_ptr<const ReckonedStatement>> statements;

    explicit State(sqlite3 *h) : handle(h), catalog(h) {}

    // The statement written once more; `keep`: whether it may be kept for the connection.
    ReckonedStatement write(const QString &sql, bool &keep)
    {
        keep = true;
        Tree tree;
        QString error;
        if (!parse(sql, tree, error)) {
            keep = false;
            ReckonedStatement out{sql, {}, {}, {}};
            // what the engine refuses is refused in its own words
            if (engineTakes(handle, sql))
                out.refusal = QStringLiteral("The company file cannot reckon this statement exactly (%1): %2").arg(error, sql.left(200));
            return out;
        }
        bool plain = true;
        for (const int s : tree.statements)
            plain = plain && tree.nodes[size_t(s)].type == N::Other;
        Analysis analysis;
        analyze(tree, catalog, analysis);
        if (analysis.schemaChange) {
            // what the connection knows of its tables is read again after it
            catalog.forget();
            statements.clear();
            keep = false;
        }
        keep = keep && !analysis.unknownTable;
        if (plain)
            return {sql, {}, {}, {}};
        Emitted e;
        emit(tree, analysis, e);
        if (!e.refusal.isEmpty()) {
            keep = false;
            return {sql, {}, {}, QStringLiteral("The company file cannot reckon this statement exactly: ") + e.refusal};
        }
        // where the writes are watched (the tests), each statement is read
        // back too: the statement as written but for the file's functions
        if (writeGuardWanted())
            if (const QString why = unfaithful(sql, e.text); !why.isEmpty())
                return {sql, {}, {}, QStringLiteral("The company file wrote a statement other than it was given: ") + why};
        return {e.text, e.sources, e.writes, {}};
    }
};

Reckoner::Reckoner(sqlite3 *handle) : m(std::make_unique<State>(handle)) {}

Reckoner::~Reckoner() = default;

std::shared_ptr<const ReckonedStatement> Reckoner::statement(const QString &sql)
{
    const QMutexLocker hold(&m->lock);
    if (const auto found = m->statements.constFind(sql); found != m->statements.cend())
        return *found;
    bool keep = true;
    auto made = std::make_shared<const ReckonedStatement>(m->write(sql, keep));
    trace(sql, *made);
    if (keep) {
        if (m->statements.size() >= kKept)
            m->statements.clear();
        m->statements.insert(sql, made);
    }
    return made;
}

ReckonedStatement Reckoner::reckon(const QString &sql)
{
    const QMutexLocker hold(&m->lock);
    bool keep = true;
    return m->write(sql, keep);
}

} // namespace kovra::db
