// The bulk load on SQLite: one statement prepared once, values bound through
// the C API. Direct, staged and grouped loads insert the same rows in the same
// order, refuse the same values and name the first row refused by its source
// line.
#include "db/BulkLoadEngine.h"

#include "db/Dialect.h"
#include "db/DriverHandle.h"

#include <sqlite3.h>

#include <string>
#include <vector>

namespace kovra::db::bulkload_detail {

namespace {

// One statement prepared once; values bound straight through the C API and
// each row stepped as soon as it is complete. Staged, the rows are stepped
// into a session table of untyped columns (values kept as bound, so the
// target's column types convert them exactly as a direct insert would) and
// copied to the target in one statement when the load is flushed or another
// statement runs. Grouped, the values of a few rows are held and the rows
// inserted together by one statement of that many rows (what each statement
// costs besides its rows, such as an AUTOINCREMENT counter's update, is paid
// once a group); the rows held are inserted when the load is flushed or
// another statement runs, and a group refused is inserted again row by row,
// so that the first row refused names its source line.
class SqliteEngine final : public BulkLoad::Engine {
public:
    SqliteEngine(Database &db, const QString &table, const QStringList &columns, bool staged, bool grouped)
        : Engine(db, table, columns), m_handle(sqliteHandle(db)), m_scratch(size_t(columns.size())),
          m_staged(staged)
    {
        QString marks;
        for (int i = 0; i < columns.size(); ++i)
            marks += i ? QStringLiteral(", ?") : QStringLiteral("?");
        m_statement = db.sql(QStringLiteral("INSERT INTO {%1} (%2) VALUES (%3)")
                                 .arg(table, columns.join(QStringLiteral(", ")), marks));
        if (!m_staged) {
            m_stmt = prepareOrThrow(m_statement);
            if (grouped && columns.size() <= kGroupValues / 2) {
                m_group = kGroupValues / int(columns.size());
                if (m_group > kGroupRows)
                    m_group = kGroupRows;
                QStringList rows;
                for (int r = 0; r < m_group; ++r)
                    rows << QStringLiteral("(%1)").arg(marks);
                m_multi = prepareOrThrow(db.sql(QStringLiteral("INSERT INTO {%1} (%2) VALUES %3")
                                                    .arg(table, columns.join(QStringLiteral(", ")), rows.join(QStringLiteral(", ")))));
                m_scratch.resize(size_t(m_group) * size_t(columns.size()));
                m_cells.resize(m_scratch.size());
                m_lines.resize(size_t(m_group));
            }
            return;
        }
        const QString stage = QStringLiteral("temp.KOVRA_STAGE_%1_%2")
                                  .arg(table.toUpper())
                                  .arg(qHash(columns.join(QLatin1Char(',')).toUpper()), 0, 16);
        QStringList plain, defs;
        for (int i = 0; i < columns.size(); ++i)
            plain << QStringLiteral("C%1").arg(i);
        defs = plain;
        defs << QStringLiteral("SOURCE_LINE");
        run(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS %1 (%2)").arg(stage, defs.join(QStringLiteral(", "))));
        run(QStringLiteral("DELETE FROM %1").arg(stage));
        m_stmt = prepareOrThrow(QStringLiteral("INSERT INTO %1 VALUES (%2, ?)").arg(stage, marks));
        m_copy = prepareOrThrow(db.sql(QStringLiteral("INSERT INTO {%1} (%2) SELECT %3 FROM %4 ORDER BY rowid")
                                           .arg(table, columns.join(QStringLiteral(", ")), plain.join(QStringLiteral(", ")), stage)));
        m_replay = prepareOrThrow(QStringLiteral("SELECT %1, SOURCE_LINE FROM %2 ORDER BY rowid").arg(plain.join(QStringLiteral(", ")), stage));
        m_direct = prepareOrThrow(m_statement);
        m_clear = prepareOrThrow(QStringLiteral("DELETE FROM %1").arg(stage));
    }
    ~SqliteEngine() override
    {
        if (m_staged || m_group) {
            try {
                abandonBatch();
            } catch (...) {
            }
        }
        for (sqlite3_stmt *st : {m_stmt, m_copy, m_replay, m_direct, m_clear, m_multi})
            sqlite3_finalize(st);
    }

    void text(QStringView v) override
    {
        const int c = slot();
        if (v.isEmpty()) {
            bindNull(c);
        } else {
            std::string &s = scratch(c);
            textAsUtf8(v, s);
            bindScratch(c);
        }
        filled();
    }
    void latin1(QByteArrayView v) override
    {
        const int c = slot();
        if (v.isEmpty()) {
            bindNull(c);
        } else {
            std::string &s = scratch(c);
            latin1AsUtf8(v, s);
            bindScratch(c);
        }
        filled();
    }
    void integer(qint64 v) override
    {
        bindInteger(slot(), v);
        filled();
    }
    void digits(QByteArrayView twentyTwo) override
    {
        const int c = slot();
        std::string &s = scratch(c);
        s.assign(twentyTwo.data(), size_t(twentyTwo.size()));
        bindScratchBlob(c);
        filled();
    }
    // Numbers go as their exact text, as every other statement binds them;
    // the column's affinity makes them numbers.
    void number(const Decimal &v) override
    {
        const int c = slot();
        std::string &s = scratch(c);
        s.resize(48);
        s.resize(size_t(writeNumber(v, s.data())));
        bindScratch(c);
        filled();
    }
    void number(const FixedDecimal &v) override
    {
        const int c = slot();
        if (v.scale == 0) {
            bindInteger(c, v.units);
        } else {
            std::string &s = scratch(c);
            s.resize(24);
            s.resize(size_t(v.write(s.data())));
            bindScratch(c);
        }
        filled();
    }
    void date(const QDate &v) override
    {
        const int c = slot();
        if (!v.isValid()) {
            bindNull(c);
        } else {
            std::string &s = scratch(c);
            s.resize(10);
            if (writeIsoDate(v, s.data()) == 0)
                s = v.toString(Qt::ISODate).toStdString();
            bindScratch(c);
        }
        filled();
    }
    void timestamp(const QDateTime &v) override
    {
        const int c = slot();
        if (!v.isValid()) {
            bindNull(c);
        } else {
            scratch(c) = timestampText(v).toStdString();
            bindScratch(c);
        }
        filled();
    }
    void null() override
    {
        bindNull(slot());
        filled();
    }

private:
    // A group's statement holds at most this many values, of at most this many rows.
    static constexpr int kGroupValues = 1024;
    static constexpr int kGroupRows = 16;
    // A held value: the row's text stays in its scratch string.
    struct Cell {
        enum class Kind : unsigned char { Null, Integer, Text, Blob } kind = Kind::Null;
        qint64 integer = 0;
    };
    // The place of column c of the row being given: of the statement, or of
    // the rows held.
    size_t place(int c) const { return size_t(m_held) * size_t(m_width) + size_t(c); }
    std::string &scratch(int c) { return m_scratch[place(c)]; }
    void bindScratch(int c)
    {
        if (m_group) {
            m_cells[place(c)].kind = Cell::Kind::Text;
            return;
        }
        const std::string &s = m_scratch[size_t(c)];
        sqlite3_bind_text(m_stmt, c + 1, s.data(), int(s.size()), SQLITE_STATIC);
    }
    void bindScratchBlob(int c)
    {
        if (m_group) {
            m_cells[place(c)].kind = Cell::Kind::Blob;
            return;
        }
        const std::string &s = m_scratch[size_t(c)];
        sqlite3_bind_blob(m_stmt, c + 1, s.data(), int(s.size()), SQLITE_STATIC);
    }
    void bindNull(int c)
    {
        if (m_group)
            m_cells[place(c)].kind = Cell::Kind::Null;
        else
            sqlite3_bind_null(m_stmt, c + 1);
    }
    void bindInteger(int c, qint64 v)
    {
        if (m_group)
            m_cells[place(c)] = {Cell::Kind::Integer, v};
        else
            sqlite3_bind_int64(m_stmt, c + 1, v);
    }
    // Binds held row r as the row of st whose first value is parameter `first`.
    void bindHeld(sqlite3_stmt *st, int r, int first)
    {
        const size_t base = size_t(r) * size_t(m_width);
        for (int c = 0; c < m_width; ++c) {
            const Cell &cell = m_cells[base + size_t(c)];
            switch (cell.kind) {
            case Cell::Kind::Null: sqlite3_bind_null(st, first + c); break;
            case Cell::Kind::Integer: sqlite3_bind_int64(st, first + c, cell.integer); break;
            case Cell::Kind::Text: {
                const std::string &s = m_scratch[base + size_t(c)];
                sqlite3_bind_text(st, first + c, s.data(), int(s.size()), SQLITE_STATIC);
                break;
            }
            case Cell::Kind::Blob: {
                const std::string &s = m_scratch[base + size_t(c)];
                sqlite3_bind_blob(st, first + c, s.data(), int(s.size()), SQLITE_STATIC);
                break;
            }
            }
        }
    }
    // The rows held go to the table: a whole group in one statement, the
    // rest (or a group refused) one by one.
    void writeHeld()
    {
        const int held = m_held;
        m_held = 0;
        // A row half given when another statement runs keeps its values, as
        // the first row of the next group.
        const auto keepHalfRow = [&] {
            if (!m_open || held == 0)
                return;
            const size_t from = size_t(held) * size_t(m_width);
            for (int c = 0; c < m_col; ++c) {
                m_cells[size_t(c)] = m_cells[from + size_t(c)];
                std::swap(m_scratch[size_t(c)], m_scratch[from + size_t(c)]);
            }
        };
        if (held == m_group) {
            for (int r = 0; r < held; ++r)
                bindHeld(m_multi, r, r * m_width + 1);
            const int rc = sqlite3_step(m_multi);
            sqlite3_reset(m_multi);
            if (rc == SQLITE_DONE) {
                keepHalfRow();
                return;
            }
        }
        for (int r = 0; r < held; ++r) {
            bindHeld(m_stmt, r, 1);
            insertBound(m_lines[size_t(r)]);
        }
        keepHalfRow();
    }
    // The one-row statement stepped with the values bound; a row refused
    // names its source line.
    void insertBound(qint64 line)
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_DONE) {
            sqlite3_reset(m_stmt);
            return;
        }
        const DbError why = m_db.dialect().refusal(sqliteError(m_handle, m_statement), {});
        sqlite3_reset(m_stmt);
        throw BulkLoadError(line, why.text());
    }

    sqlite3_stmt *prepareOrThrow(const QString &sql)
    {
        const QByteArray text = sql.toUtf8();
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v3(m_handle, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK) {
            const DbError e = sqliteError(m_handle, m_statement);
            sqlite3_finalize(st);
            throw e;
        }
        return st;
    }
    // A statement of the load's own, run through the engine's interface.
    void run(const QString &sql)
    {
        sqlite3_stmt *st = prepareOrThrow(sql);
        const int rc = sqlite3_step(st);
        if (rc != SQLITE_DONE) {
            const DbError e = sqliteError(m_handle, m_statement);
            sqlite3_finalize(st);
            throw e;
        }
        sqlite3_finalize(st);
    }
    void step(sqlite3_stmt *st)
    {
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_DONE || rc == SQLITE_ROW) {
            sqlite3_reset(st);
            return;
        }
        const DbError e = sqliteError(m_handle, m_statement);
        sqlite3_reset(st);
        throw e;
    }

    void startBatch() override
    {
        if (!m_staged && !m_group)
            return;
        // Another load's rows still pending on the connection are written first.
        if (Database::PendingWrite *other = m_db.pendingWrite()) {
            m_db.setPendingWrite(nullptr);
            other->endPending(false);
        }
        m_db.setPendingWrite(this);
    }
    void writeRow() override
    {
        if (m_group) {
            m_lines[size_t(m_held)] = m_line;
            if (++m_held == m_group)
                writeHeld();
            return;
        }
        if (m_staged)
            sqlite3_bind_int64(m_stmt, m_width + 1, m_line);
        insertBound(m_line);
    }
    void sendBatch() override
    {
        if (m_group) {
            if (m_db.pendingWrite() == this)
                m_db.setPendingWrite(nullptr);
            writeHeld();
            return;
        }
        if (!m_staged)
            return;
        if (m_db.pendingWrite() == this)
            m_db.setPendingWrite(nullptr);
        const int rc = sqlite3_step(m_copy);
        sqlite3_reset(m_copy);
        if (rc != SQLITE_DONE)
            replay(); // the statement took nothing back: the rows again one by one, for the line refused
        step(m_clear);
    }
    // The staged rows inserted one by one, as a direct load would: the first
    // one refused names its source line.
    void replay()
    {
        struct Reset {
            sqlite3_stmt *st;
            ~Reset() { sqlite3_reset(st); }
        } resetReplay{m_replay};
        while (sqlite3_step(m_replay) == SQLITE_ROW) {
            for (int i = 0; i < m_width; ++i)
                sqlite3_bind_value(m_direct, i + 1, sqlite3_column_value(m_replay, i));
            const qint64 line = sqlite3_column_int64(m_replay, m_width);
            const int rc = sqlite3_step(m_direct);
            if (rc == SQLITE_DONE) {
                sqlite3_reset(m_direct);
                continue;
            }
            const QString why = QString::fromUtf8(sqlite3_errmsg(m_handle));
            sqlite3_reset(m_direct);
            sqlite3_reset(m_replay);
            step(m_clear);
            throw BulkLoadError(line, why);
        }
    }
    void dropBatch() override
    {
        if (m_group) {
            if (m_db.pendingWrite() == this)
                m_db.setPendingWrite(nullptr);
            m_held = 0;
            return;
        }
        if (!m_staged)
            return;
        if (m_db.pendingWrite() == this)
            m_db.setPendingWrite(nullptr);
        step(m_clear);
    }

    sqlite3 *m_handle;
    sqlite3_stmt *m_stmt = nullptr;
    std::vector<std::string> m_scratch; // each column's bound text, kept until its row is stepped
    bool m_staged;
    sqlite3_stmt *m_copy = nullptr, *m_replay = nullptr, *m_direct = nullptr, *m_clear = nullptr;
    int m_group = 0;                 // grouped: the rows of a group's statement
    sqlite3_stmt *m_multi = nullptr; // the group's statement
    std::vector<Cell> m_cells;       // the values of the rows held (their texts in m_scratch)
    std::vector<qint64> m_lines;     // the source lines of the rows held
    int m_held = 0;
};

} // namespace

std::unique_ptr<BulkLoad::Engine> makeSqliteEngine(Database &db, const QString &table, const QStringList &columns, bool staged,
                                                   bool grouped)
{
    return std::make_unique<SqliteEngine>(db, table, columns, staged, grouped);
}

} // namespace kovra::db::bulkload_detail
