#include "db/SqliteReckoning.h"

#include "db/FileWholeNumber.h"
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

#include <optional>
#include <unordered_map>

namespace kovra::db {

using namespace reckon;

namespace {

// The tables of a connection as it finds them: a bare name in the temporary
// tables first, then in the file's own, then in the attached files' in the
// order they were attached; each table's columns as the file declares them.
class ConnectionCatalog : public Catalog {
public:
    explicit ConnectionCatalog(sqlite3 *handle) : m_handle(handle) {}
    ~ConnectionCatalog() override
    {
        sqlite3_finalize(m_columns);
        for (auto &[schema, s] : m_tableTexts)
            sqlite3_finalize(s);
    }
    ConnectionCatalog(const ConnectionCatalog &) = delete;
    ConnectionCatalog &operator=(const ConnectionCatalog &) = delete;

    const TableKinds *table(const QString &schema, const QString &name) override { return shared(schema, name).get(); }

    // The same, kept as long as it is held (a table read once more after
    // the connection changes its tables is another).
    std::shared_ptr<const TableKinds> shared(const QString &schema, const QString &name)
    {
        const QString key = schema.toUpper() + QLatin1Char('.') + name.toUpper();
        if (const auto found = m_tables.find(key); found != m_tables.end())
            return found->second;
        if (schema.isEmpty() && m_schemas.isEmpty())
            m_schemas = schemas();
        for (const QString &s : schema.isEmpty() ? m_schemas : QStringList{schema}) {
            auto t = std::make_shared<TableKinds>();
            if (!read(s, name, *t))
                continue;
            return m_tables.emplace(key, std::move(t)).first->second;
        }
        return nullptr;
    }

    void forget()
    {
        m_tables.clear();
        m_schemas.clear();
        for (auto &[schema, s] : m_tableTexts)
            sqlite3_finalize(s);
        m_tableTexts.clear();
    }

private:
    sqlite3 *m_handle;
    std::unordered_map<QString, std::shared_ptr<const TableKinds>> m_tables;
    QStringList m_schemas;
    // the columns of one table, kept prepared for the connection's life
    sqlite3_stmt *m_columns = nullptr;
    // a table's text in each schema, likewise
    std::unordered_map<QString, sqlite3_stmt *> m_tableTexts;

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

    bool read(const QString &schema, const QString &name, TableKinds &out)
    {
        if (!m_columns && sqlite3_prepare_v2(m_handle, "SELECT name, type FROM pragma_table_info(?1, ?2)", -1, &m_columns, nullptr) != SQLITE_OK) {
            sqlite3_finalize(m_columns);
            m_columns = nullptr;
            return false;
        }
        const QByteArray nameText = name.toUtf8(), schemaText = schema.toUtf8();
        sqlite3_bind_text(m_columns, 1, nameText.constData(), int(nameText.size()), SQLITE_STATIC);
        sqlite3_bind_text(m_columns, 2, schemaText.constData(), int(schemaText.size()), SQLITE_STATIC);
        bool any = false;
        std::vector<size_t> integers;
        while (sqlite3_step(m_columns) == SQLITE_ROW) {
            any = true;
            const auto text = [&](int i) { return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(m_columns, i))); };
            out.columns.push_back(columnKind(text(0), text(1)));
            if (text(1).compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0)
                integers.push_back(out.columns.size() - 1);
        }
        sqlite3_reset(m_columns);
        sqlite3_clear_bindings(m_columns);
        out.name = name.toUpper();
        out.schema = schema.toUpper();
        if (!integers.empty())
            readLongWholes(schema, name, integers, out);
        return any;
    }

    // A long whole number's column (FileWholeNumber.h) is an INTEGER the
    // table's text declares with its check.
    void readLongWholes(const QString &schema, const QString &name, const std::vector<size_t> &integers, TableKinds &out)
    {
        sqlite3_stmt *&s = m_tableTexts[schema.toLower()];
        if (!s) {
            QString quoted = schema;
            quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
            const QByteArray sql = QStringLiteral("SELECT sql FROM \"%1\".sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE").arg(quoted).toUtf8();
            if (sqlite3_prepare_v2(m_handle, sql.constData(), -1, &s, nullptr) != SQLITE_OK) {
                sqlite3_finalize(s);
                s = nullptr;
                return;
            }
        }
        QString text;
        const QByteArray nameText = name.toUtf8();
        sqlite3_bind_text(s, 1, nameText.constData(), int(nameText.size()), SQLITE_STATIC);
        if (sqlite3_step(s) == SQLITE_ROW)
            text = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 0)));
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        for (const size_t i : integers)
            out.columns[i].longWhole = fileWholeDigitsOf(fileWholeDeclared(text, out.columns[i].name), out.columns[i].name);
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

// The tables a statement was written by: each name it asked the catalog
// for, and what the connection found (nothing, or the table as it was).
struct Asked {
    QString schema, name;
    std::shared_ptr<const TableKinds> found;
};

class RecordingCatalog : public Catalog {
public:
    explicit RecordingCatalog(ConnectionCatalog &inner) : m_inner(inner) {}

    const TableKinds *table(const QString &schema, const QString &name) override
    {
        asked.push_back({schema, name, m_inner.shared(schema, name)});
        return asked.back().found.get();
    }

    std::vector<Asked> asked;

private:
    ConnectionCatalog &m_inner;
};

// What the writing reads of a column: the same for both.
bool sameColumn(const ColumnKind &a, const ColumnKind &b)
{
    return a.name == b.name && a.declared == b.declared && a.type.kind == b.type.kind && a.type.scale == b.type.scale
           && a.type.places == b.type.places && a.type.digits == b.type.digits && a.real == b.real && a.places == b.places
           && a.whole == b.whole && a.longWhole == b.longWhole;
}

bool sameTable(const TableKinds *a, const TableKinds *b)
{
    if (a == b)
        return true;
    if (!a || !b || a->schema != b->schema || a->name != b->name || a->columns.size() != b->columns.size())
        return false;
    for (size_t i = 0; i < a->columns.size(); ++i)
        if (!sameColumn(a->columns[i], b->columns[i]))
            return false;
    return true;
}

// A statement as written for one connection, with the tables it was written by.
struct Written {
    std::shared_ptr<const ReckonedStatement> made;
    std::vector<Asked> by;
};

constexpr int kKept = 5000;

// The statements written for the process's connections: another connection
// (to the same file or another) takes one as it is where each table it was
// written by is the same for it, without writing it again.
class ProcessStatements {
public:
    std::shared_ptr<const ReckonedStatement> find(const QString &sql, ConnectionCatalog &catalog)
    {
        std::vector<Asked> by;
        std::shared_ptr<const ReckonedStatement> made;
        {
            const QMutexLocker hold(&m_lock);
            const auto found = m_written.constFind(sql);
            if (found == m_written.cend())
                return nullptr;
            by = found->by;
            made = found->made;
        }
        for (const Asked &a : by)
            if (!sameTable(catalog.shared(a.schema, a.name).get(), a.found.get()))
                return nullptr;
        return made;
    }

    void keep(const QString &sql, const Written &w)
    {
        const QMutexLocker hold(&m_lock);
        if (m_written.size() >= kKept)
            m_written.clear();
        m_written.insert(sql, w);
    }

private:
    QMutex m_lock;
    QHash<QString, Written> m_written;
};

ProcessStatements &processStatements()
{
    static ProcessStatements kept;
    return kept;
}

} // namespace

struct Reckoner::State {
    sqlite3 *handle;
    ConnectionCatalog catalog;
    QMutex lock;
    QHash<QString, std::shared_ptr<const ReckonedStatement>> statements;

    explicit State(sqlite3 *h) : handle(h), catalog(h) {}

    // The statement written once more; `by`: the tables it was written by,
    // where it may be kept (for the connection and the process).
    ReckonedStatement write(const QString &sql, std::optional<std::vector<Asked>> &by)
    {
        by.reset();
        Tree tree;
        QString error;
        if (!parse(sql, tree, error)) {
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
        RecordingCatalog recorded(catalog);
        analyze(tree, recorded, analysis);
        if (analysis.schemaChange) {
            // what the connection knows of its tables is read again after it
            catalog.forget();
            statements.clear();
        } else if (!analysis.unknownTable) {
            by = std::move(recorded.asked);
        }
        if (plain)
            return {sql, {}, {}, {}};
        Emitted e;
        emit(tree, analysis, e);
        if (!e.refusal.isEmpty()) {
            by.reset();
            return {sql, {}, {}, QStringLiteral("The company file cannot reckon this statement exactly: ") + e.refusal};
        }
        // where the writes are watched (the tests), each statement is read
        // back too: the statement as written but for the file's functions
        if (writeGuardWanted())
            if (const QString why = unfaithful(sql, e.text); !why.isEmpty())
                return {sql, {}, {}, QStringLiteral("The company file wrote a statement other than it was given: ") + why};
        return {e.text, e.sources, e.writes, {}};
    }

    void keep(const QString &sql, const std::shared_ptr<const ReckonedStatement> &made)
    {
        if (statements.size() >= kKept)
            statements.clear();
        statements.insert(sql, made);
    }
};

Reckoner::Reckoner(sqlite3 *handle) : m(std::make_unique<State>(handle)) {}

Reckoner::~Reckoner() = default;

std::shared_ptr<const ReckonedStatement> Reckoner::statement(const QString &sql)
{
    const QMutexLocker hold(&m->lock);
    if (const auto found = m->statements.constFind(sql); found != m->statements.cend())
        return *found;
    if (auto made = processStatements().find(sql, m->catalog)) {
        m->keep(sql, made);
        return made;
    }
    std::optional<std::vector<Asked>> by;
    auto made = std::make_shared<const ReckonedStatement>(m->write(sql, by));
    trace(sql, *made);
    if (by) {
        m->keep(sql, made);
        processStatements().keep(sql, {made, std::move(*by)});
    }
    return made;
}

ReckonedStatement Reckoner::reckon(const QString &sql)
{
    const QMutexLocker hold(&m->lock);
    std::optional<std::vector<Asked>> by;
    return m->write(sql, by);
}

} // namespace kovra::db
