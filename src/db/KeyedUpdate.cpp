#include "db/KeyedUpdate.h"

#include "db/BulkLoad.h"
#include "db/Database.h"
#include "db/DbError.h"
#include "db/DriverHandle.h"
#include "db/FileWholeNumber.h"
#include "db/SqliteNumbers.h"

#include "core/LineReader.h"

#include <QScopeGuard>

#include <sqlite3.h>

#include <string>
#include <vector>

namespace kovra::db {

class KeyedUpdate::Engine {
public:
    virtual ~Engine() = default;
    virtual void beginRow(qint64 key) = 0;
    virtual void text(QStringView value) = 0;
    virtual void number(const Decimal &value) = 0;
    virtual void number(QByteArrayView exactText) = 0;
    virtual void null() = 0;
    virtual qint64 finish() = 0;
};

namespace {

// SQLite: "UPDATE t SET a = ?, b = ? WHERE key = ?" prepared once, each row
// bound straight through the C API and stepped when complete.
class SqliteRows final : public KeyedUpdate::Engine {
public:
    SqliteRows(Database &db, const QString &table, const QString &keyColumn, const QStringList &columns, KeyedUpdate::Key key)
        : m_db(db), m_columns(int(columns.size())), m_scratch(size_t(columns.size()))
    {
        m_handle = sqliteHandle(db);
        QStringList set;
        for (const QString &c : columns) {
            set << c + QStringLiteral(" = ?");
            m_kept.push_back(db.numberDigits(db.table(table), c));
            m_names << c.toUpper();
        }
        m_statement = db.sql(QStringLiteral("UPDATE {%1} SET %2 WHERE %3 = ?")
                                 .arg(table, set.join(QStringLiteral(", ")),
                                      key == KeyedUpdate::Key::RowId ? QStringLiteral("rowid") : keyColumn));
        const QByteArray sql = m_statement.toUtf8();
        if (sqlite3_prepare_v3(m_handle, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &m_stmt, nullptr) != SQLITE_OK) {
            const DbError e = sqliteError(m_handle, m_statement);
            sqlite3_finalize(m_stmt);
            m_stmt = nullptr;
            throw e;
        }
    }
    ~SqliteRows() override { sqlite3_finalize(m_stmt); }

    void beginRow(qint64 key) override
    {
        if (m_rows % KeyedUpdate::kBatchRows == 0)
            m_db.countStatement(m_statement);
        ++m_rows;
        m_slot = 0;
        sqlite3_bind_int64(m_stmt, m_columns + 1, key);
    }
    void text(QStringView v) override
    {
        if (v.isEmpty())
            return null();
        if (const auto &d = m_kept[size_t(m_slot)]; d && d->keptAsDigits())
            return whole(fileWholeForText(QByteArrayView(v.toLatin1()), d->whole, m_names.at(m_slot)));
        std::string &s = m_scratch[size_t(m_slot)];
        // Plain ASCII (codes, flags) is copied as it is; anything else converted.
        s.resize(size_t(v.size()));
        for (qsizetype i = 0; i < v.size(); ++i) {
            const char16_t c = v[i].unicode();
            if (c >= 0x80) {
                s = v.toUtf8().toStdString();
                break;
            }
            s[size_t(i)] = char(c);
        }
        sqlite3_bind_text(m_stmt, m_slot + 1, s.data(), int(s.size()), SQLITE_STATIC);
        filled();
    }
    // A number as the file keeps it, by the write rule of its column.
    void number(const Decimal &v) override
    {
        const auto &d = m_kept[size_t(m_slot)];
        if (d && d->keptAsDigits())
            return whole(fileWholeForText(QByteArrayView(v.toString().toLatin1()), d->whole, m_names.at(m_slot)));
        // (a whole number of a column that keeps no double, a key or a count, as it is)
        const bool doubles = d && !d->keptAsDigits();
        const Decimal kept = !doubles && v.scaled(0) ? v : keptByFile(v, doubles ? d->places : -1, doubles ? d->whole : -1, m_names.at(m_slot));
        if (const auto w = kept.scaled(0))
            sqlite3_bind_int64(m_stmt, m_slot + 1, *w);
        else
            sqlite3_bind_double(m_stmt, m_slot + 1, kept.toStoredDouble());
        filled();
    }
    void number(QByteArrayView v) override
    {
        const auto d = parseDecimal(v);
        if (!d)
            throw DbError(DbError::Kind::BadInput, QStringLiteral("column %1: %2 is no number").arg(m_names.at(m_slot), QString::fromLatin1(v)));
        number(*d);
    }
    void null() override
    {
        sqlite3_bind_null(m_stmt, m_slot + 1);
        filled();
    }
    qint64 finish() override { return m_written; }

private:
    // A long whole number in the file's form.
    void whole(const FileWhole &w)
    {
        if (w.isInteger()) {
            sqlite3_bind_int64(m_stmt, m_slot + 1, w.integer());
        } else {
            std::string &s = m_scratch[size_t(m_slot)];
            s.assign(w.digits().data(), size_t(w.digits().size()));
            sqlite3_bind_blob(m_stmt, m_slot + 1, s.data(), int(s.size()), SQLITE_STATIC);
        }
        filled();
    }
    void filled()
    {
        if (++m_slot < m_columns)
            return;
        const int rc = sqlite3_step(m_stmt);
        if (rc != SQLITE_DONE) {
            const DbError e = sqliteError(m_handle, m_statement);
            sqlite3_reset(m_stmt);
            throw e;
        }
        m_written += sqlite3_changes(m_handle);
        sqlite3_reset(m_stmt);
    }

    Database &m_db;
    sqlite3 *m_handle = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
    QString m_statement;
    int m_columns;
    std::vector<std::optional<NumberDigits>> m_kept; // each column's declared digits
    QStringList m_names;
    int m_slot = 0;
    qint64 m_rows = 0;
    qint64 m_written = 0;
    std::vector<std::string> m_scratch;
};

// PostgreSQL: the rows are bulk-loaded into the work table, then one UPDATE
// joins it on the key. A company's work table lends its columns to a twin of
// this session made for the transaction (temporary: nothing logged, dropped
// at commit), so the rows go through neither the log nor another session's
// way, and the twin is emptied by TRUNCATE, which waits for no other run. A
// work table the session stages already is its own: loaded as it is.
class LoadThenJoin final : public KeyedUpdate::Engine {
public:
    LoadThenJoin(Database &db, const QString &table, const QString &keyColumn, const QStringList &columns, const QString &workTable)
        : m_db(db), m_work(workTable), m_ownTwin(db.stagedTable(workTable).isEmpty())
    {
        // Outside a transaction, one of its own holds the twin until the update ends.
        if (db.transactionDepth() == 0) {
            db.begin();
            m_ownTransaction = true;
        }
        try {
            prepare(table, keyColumn, columns);
        } catch (...) {
            abandon();
            throw;
        }
    }
    ~LoadThenJoin() override
    {
        m_load.reset();
        abandon();
    }
    // The work rows' table made ready and empty, the joined UPDATE and the load.
    void prepare(const QString &table, const QString &keyColumn, const QStringList &columns)
    {
        Database &db = m_db;
        const QString &workTable = m_work;
        if (m_ownTwin) {
            m_twin = QStringLiteral("KEYED_") + workTable.toUpper();
            db.exec(QStringLiteral("CREATE TEMPORARY TABLE IF NOT EXISTS %1 (LIKE {%2}) ON COMMIT DROP").arg(m_twin, workTable));
            db.exec(QStringLiteral("TRUNCATE %1").arg(m_twin));
        } else {
            db.exec(QStringLiteral("DELETE FROM {%1}").arg(workTable));
        }
        QStringList set;
        for (const QString &c : columns)
            set << QStringLiteral("%1 = w.%1").arg(c);
        m_update = QStringLiteral("UPDATE {%1} AS t SET %2 FROM %3 w WHERE t.%4 = w.ROW_ID")
                       .arg(table, set.join(QStringLiteral(", ")),
                            m_ownTwin ? m_twin : QStringLiteral("{%1}").arg(workTable), keyColumn);
        const QStringList loaded = QStringList{QStringLiteral("ROW_ID")} + columns;
        if (!m_ownTwin) {
            m_load = std::make_unique<BulkLoad>(db, workTable, loaded);
            return;
        }
        // The load names the twin while it is made.
        db.stageTable(workTable, m_twin);
        const auto unstage = qScopeGuard([&] { db.stageTable(workTable, QString()); });
        m_load = std::make_unique<BulkLoad>(db, workTable, loaded);
    }
    void beginRow(qint64 key) override
    {
        loading([&] {
            m_load->beginRow(++m_rows);
            m_load->integer(key);
        });
    }
    void text(QStringView v) override { loading([&] { m_load->text(v); }); }
    void number(const Decimal &v) override { loading([&] { m_load->number(v); }); }
    void number(QByteArrayView v) override { loading([&] { m_load->text(v); }); }
    void null() override { loading([&] { m_load->null(); }); }
    qint64 finish() override
    {
        loading([&] { m_load->finish(); });
        m_load.reset();
        if (m_ownTwin)
            m_db.refreshWorkTableStatistics(m_twin);
        else
            m_db.refreshStatistics(m_work);
        const qint64 written = m_db.exec(m_update);
        // The twin goes at commit; until then a later update of the transaction empties it.
        if (!m_ownTwin)
            m_db.exec(QStringLiteral("DELETE FROM {%1}").arg(m_work));
        if (m_ownTransaction) {
            m_db.commit();
            m_ownTransaction = false;
        }
        return written;
    }

private:
    // A value the work rows' load refuses (past its column), in the words
    // the engine of single statements gives it: the load's own count of rows
    // is no line of the caller's.
    template <typename Step>
    void loading(Step step)
    {
        try {
            step();
        } catch (const BulkLoadError &e) {
            throw DbError(DbError::Kind::BadInput, e.reason());
        }
    }
    void abandon()
    {
        if (!m_ownTransaction)
            return;
        m_ownTransaction = false;
        try {
            m_db.rollback();
        } catch (...) {
        }
    }

    Database &m_db;
    QString m_work;
    bool m_ownTwin;
    bool m_ownTransaction = false;
    QString m_twin;
    QString m_update;
    std::unique_ptr<BulkLoad> m_load;
    qint64 m_rows = 0;
};

} // namespace

KeyedUpdate::KeyedUpdate(Database &db, const QString &table, const QString &keyColumn, const QStringList &columns,
                         const QString &workTable, Key key)
{
    if (loadsWorkTable(db))
        m_engine = std::make_unique<LoadThenJoin>(db, table, keyColumn, columns, workTable);
    else
        m_engine = std::make_unique<SqliteRows>(db, table, keyColumn, columns, key);
}

bool KeyedUpdate::loadsWorkTable(Database &db) { return db.engine() == kovra::db::Engine::Postgres; }

// PostgreSQL's row ids change as rows are written: there the key column.
QString KeyedUpdate::rowKeySql(Database &db, const QString &alias, const QString &keyColumn)
{
    return alias + u'.' + (db.engine() == kovra::db::Engine::Postgres ? keyColumn : QStringLiteral("rowid"));
}

KeyedUpdate::~KeyedUpdate() = default;

void KeyedUpdate::beginRow(qint64 key) { m_engine->beginRow(key); }
void KeyedUpdate::text(QStringView value) { m_engine->text(value); }
void KeyedUpdate::number(const Decimal &value) { m_engine->number(value); }
void KeyedUpdate::number(QByteArrayView exactText) { m_engine->number(exactText); }
void KeyedUpdate::null() { m_engine->null(); }
qint64 KeyedUpdate::finish() { return m_engine->finish(); }

} // namespace kovra::db
