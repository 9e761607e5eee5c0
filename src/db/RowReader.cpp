#include "db/RowReader.h"

#include "db/CapturedRows.h"
#include "db/Clock.h"
#include "db/Database.h"
#include "db/DbError.h"
#include "db/Dialect.h"
#include "db/DriverHandle.h"
#include "db/FileWholeNumber.h"
#include "db/PostgresStatement.h"

#include "core/LineReader.h"

#include "db/PostgresWait.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <optional>
#include <cstring>
#include <vector>

namespace kovra::db {

class RowReader::Engine {
public:
    virtual ~Engine() = default;
    virtual bool next() = 0;
    virtual int columnCount() const = 0;
    virtual bool isNull(int i) const = 0;
    virtual qint64 integer(int i) const = 0;
    virtual QByteArrayView text(int i) const = 0;
    virtual QByteArrayView number(int i) const = 0;
    virtual QDate date(int i) const = 0;
    virtual bool fixedPoint(int, qint64 &, int &) const { return false; }
    virtual bool binaryDouble(int, double &) const { return false; }
    virtual QString name(int i) const = 0;
    // From the number's text; engines with typed values do better.
    virtual int sign(int i) const { return signOfNumberText(number(i)); }
};

namespace {

QByteArrayView trimmed(QByteArrayView v)
{
    while (!v.isEmpty() && (v.front() == ' ' || v.front() == '\t' || v.front() == '\n' || v.front() == '\r'))
        v = v.sliced(1);
    while (!v.isEmpty() && (v.back() == ' ' || v.back() == '\t' || v.back() == '\n' || v.back() == '\r'))
        v.chop(1);
    return v;
}

// "yyyy-mm-dd" at the start of the text; invalid otherwise.
QDate isoDate(QByteArrayView v)
{
    if (v.size() >= 10 && v[4] == '-' && v[7] == '-') {
        int parts[3] = {0, 0, 0};
        const int starts[3] = {0, 5, 8}, lengths[3] = {4, 2, 2};
        for (int p = 0; p < 3; ++p)
            for (int k = 0; k < lengths[p]; ++k) {
                const char c = v[starts[p] + k];
                if (c < '0' || c > '9')
                    return Query::toDate(QVariant(QString::fromUtf8(v)));
                parts[p] = parts[p] * 10 + (c - '0');
            }
        return QDate(parts[0], parts[1], parts[2]);
    }
    return Query::toDate(QVariant(QString::fromUtf8(v)));
}

// One column's scratch text (a number written out).
struct Scratch {
    char b[Decimal::kFixedTextRoom];
};

// A double as the decimal it stands for, in plain digits.
QByteArrayView doubleText(double d, Scratch &s) { return QByteArrayView(s.b, db::doubleText(d, s.b)); }

QByteArrayView integerText(qint64 v, Scratch &s)
{
    const auto r = std::to_chars(s.b, s.b + sizeof s.b, v);
    return QByteArrayView(s.b, r.ptr - s.b);
}

// SQLite: the statement prepared and stepped through the C interface. Values
// are bound as the Qt driver binds them.
class SqliteReader final : public RowReader::Engine {
public:
    SqliteReader(Database &db, const QString &written, const QVariantList &binds)
    {
        const auto reckoned = db.dialect().reckoned(written);
        if (reckoned && !reckoned->refusal.isEmpty())
            throw DbError(DbError::Kind::BadInput, reckoned->refusal, QString(), written.left(400));
        m_sql = reckoned ? reckoned->text : written;
        const QString &statement = m_sql;
        m_handle = sqliteHandle(db);
        const QByteArray sql = statement.toUtf8();
        if (sqlite3_prepare_v2(m_handle, sql.constData(), int(sql.size()), &m_stmt, nullptr) != SQLITE_OK) {
            sqlite3_finalize(m_stmt);
            m_stmt = nullptr;
            fail();
        }
        const bool arranged = reckoned && !reckoned->sources.isEmpty();
        const qsizetype places = arranged ? reckoned->sources.size() : binds.size();
        if (sqlite3_bind_parameter_count(m_stmt) != places || (arranged && !std::all_of(reckoned->sources.cbegin(), reckoned->sources.cend(),
                                                                                          [&](int s) { return s < binds.size(); })))
            throw DbError(DbError::Kind::Other, QStringLiteral("Parameter count mismatch"), QString(), statement.left(400));
        for (int i = 0; i < int(places); ++i)
            bind(i + 1, db.bindable(binds[arranged ? reckoned->sources[i] : i], reckoned && reckoned->writes.value(i)));
        m_columns = sqlite3_column_count(m_stmt);
        m_scratch.resize(size_t(m_columns));
        m_values.assign(size_t(m_columns), nullptr);
    }
    ~SqliteReader() override { sqlite3_finalize(m_stmt); }

    bool next() override
    {
        if (m_done)
            return false;
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW) {
            std::fill(m_values.begin(), m_values.end(), nullptr);
            return true;
        }
        m_done = true;
        std::fill(m_values.begin(), m_values.end(), nullptr);
        if (rc != SQLITE_DONE)
            fail();
        return false;
    }
    int columnCount() const override { return m_columns; }
    bool isNull(int i) const override { return sqlite3_value_type(value(i)) == SQLITE_NULL; }
    qint64 integer(int i) const override
    {
        switch (sqlite3_value_type(value(i))) {
        case SQLITE_NULL: return 0;
        case SQLITE_INTEGER: return sqlite3_value_int64(value(i));
        case SQLITE_FLOAT: return qRound64(sqlite3_value_double(value(i)));
        default: return Query::toInteger(QVariant(QString::fromUtf8(text(i))));
        }
    }
    QByteArrayView text(int i) const override
    {
        sqlite3_value *v = value(i);
        const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(v));
        if (!p)
            return QByteArrayView();
        const QByteArrayView t(p, sqlite3_value_bytes(v));
        // a long whole number kept as its digits: their text
        return sqlite3_value_type(v) == SQLITE_BLOB ? fileWholeShown(t) : t;
    }
    QByteArrayView number(int i) const override
    {
        switch (sqlite3_value_type(value(i))) {
        case SQLITE_NULL: return {};
        case SQLITE_INTEGER: return integerText(sqlite3_value_int64(value(i)), m_scratch[size_t(i)]);
        case SQLITE_FLOAT: return doubleText(sqlite3_value_double(value(i)), m_scratch[size_t(i)]);
        default: return trimmed(text(i));
        }
    }
    bool fixedPoint(int i, qint64 &units, int &places) const override
    {
        switch (sqlite3_value_type(value(i))) {
        case SQLITE_INTEGER:
            units = sqlite3_value_int64(value(i));
            places = 0;
            return true;
        case SQLITE_FLOAT: return fixedPointOfDouble(sqlite3_value_double(value(i)), units, places);
        default: return false;
        }
    }
    QString name(int i) const override { return QString::fromUtf8(sqlite3_column_name(m_stmt, i)); }
    bool binaryDouble(int i, double &v) const override
    {
        if (sqlite3_value_type(value(i)) != SQLITE_FLOAT)
            return false;
        v = sqlite3_value_double(value(i));
        return true;
    }
    int sign(int i) const override
    {
        switch (sqlite3_value_type(value(i))) {
        case SQLITE_NULL: return 0;
        case SQLITE_INTEGER: {
            const qint64 v = sqlite3_value_int64(value(i));
            return v < 0 ? -1 : v > 0 ? 1 : 0;
        }
        case SQLITE_FLOAT: {
            const double v = sqlite3_value_double(value(i));
            return v < 0 ? -1 : v > 0 ? 1 : 0;
        }
        default: return Engine::sign(i);
        }
    }
    QDate date(int i) const override
    {
        if (sqlite3_value_type(value(i)) == SQLITE_NULL)
            return QDate();
        return isoDate(text(i));
    }

private:
    [[noreturn]] void fail() const { throw sqliteError(m_handle, m_sql.left(400)); }

    // The row's value of column i, taken from the statement once per row: the
    // statement's own column calls each take the connection's lock and check
    // for a failed allocation, and a long read asks for each value two or
    // three times. The value stays the statement's, as the column calls
    // leave it, until the next step; one connection is never used by two
    // threads at once.
    sqlite3_value *value(int i) const
    {
        if (i < 0 || i >= m_columns)
            return sqlite3_column_value(m_stmt, i);
        sqlite3_value *&v = m_values[size_t(i)];
        if (!v)
            v = sqlite3_column_value(m_stmt, i);
        return v;
    }

    void bind(int slot, const QVariant &v)
    {
        int rc;
        if (v.isNull()) {
            rc = sqlite3_bind_null(m_stmt, slot);
        } else {
            switch (v.typeId()) {
            case QMetaType::QByteArray: {
                const QByteArray b = v.toByteArray();
                rc = sqlite3_bind_blob(m_stmt, slot, b.constData(), int(b.size()), SQLITE_TRANSIENT);
                break;
            }
            case QMetaType::Int:
            case QMetaType::Bool:
            case QMetaType::UInt:
            case QMetaType::LongLong:
                rc = sqlite3_bind_int64(m_stmt, slot, v.toLongLong());
                break;
            case QMetaType::Double:
                rc = sqlite3_bind_double(m_stmt, slot, v.toDouble());
                break;
            case QMetaType::QDateTime:
                rc = bindText(slot, v.toDateTime().toString(Qt::ISODateWithMs));
                break;
            case QMetaType::QTime:
                rc = bindText(slot, v.toTime().toString(QStringLiteral("hh:mm:ss.zzz")));
                break;
            default:
                rc = bindText(slot, v.toString());
                break;
            }
        }
        if (rc != SQLITE_OK)
            fail();
    }
    int bindText(int slot, const QString &s)
    {
        const QByteArray u = s.toUtf8();
        return sqlite3_bind_text(m_stmt, slot, u.constData(), int(u.size()), SQLITE_TRANSIENT);
    }

    QString m_sql;
    sqlite3 *m_handle = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
    int m_columns = 0;
    bool m_done = false;
    mutable std::vector<Scratch> m_scratch;
    mutable std::vector<sqlite3_value *> m_values;
};

// A query: a SELECT, or a read of named parts (WITH ... SELECT).
bool isQuery(const QString &statement)
{
    const QString t = statement.trimmed();
    if (t.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive))
        return true;
    return t.startsWith(QLatin1String("WITH"), Qt::CaseInsensitive) && !t.contains(QLatin1String("UPDATE "), Qt::CaseInsensitive)
           && !t.contains(QLatin1String("DELETE "), Qt::CaseInsensitive) && !t.contains(QLatin1String("INSERT "), Qt::CaseInsensitive);
}

// The names of the readers' cursors, one a reader.
QAtomicInteger<quint64> g_cursors;

// A query, or a change that returns its rows (UPDATE ... RETURNING): both
// can be read as COPY's rows.
bool copied(const QString &statement)
{
    if (isQuery(statement))
        return true;
    const QString t = statement.trimmed();
    if (t.startsWith(QLatin1String("WITH"), Qt::CaseInsensitive))
        return false;
    const bool change = t.startsWith(QLatin1String("UPDATE"), Qt::CaseInsensitive)
                        || t.startsWith(QLatin1String("DELETE"), Qt::CaseInsensitive)
                        || t.startsWith(QLatin1String("INSERT"), Qt::CaseInsensitive);
    return change && t.contains(QLatin1String(" RETURNING "), Qt::CaseInsensitive);
}

// PostgreSQL: the statement sent through the connection's own interface and
// its rows taken one at a time as they come, each value as the server's text.
// A query (SELECT), or a change returning its rows, comes as COPY's text
// rows: one buffer a row, split here, where the row-at-a-time result makes a
// result object per row with the columns' descriptions copied into each. Its column types come first from
// the statement prepared and described (the same statement with the bound
// values as parameters, typed as they are there); the COPY carries the
// values written into its text as quoted literals, which the server types
// as it types the parameters. Any other statement is sent with its values
// bound and read a row at a time.
// Until the last row is taken the reader holds the connection: any other
// statement first has the rest of the rows read into memory. A query read
// while the caller runs other statements, inside a transaction, instead
// comes through a cursor, a batch of rows at a time, and never holds the
// connection between batches.
class PostgresReader final : public RowReader::Engine, private Database::PendingWrite {
public:
    PostgresReader(Database &db, const QString &statement, const QVariantList &binds, RowReader::Meanwhile meanwhile)
        : m_db(db), m_conn(driverHandle<PGconn *>(db, "PGconn*", "pg_conn*")), m_sql(statement)
    {
        const size_t n = size_t(binds.size());
        QVariantList bindable;
        bindable.reserve(binds.size());
        for (const QVariant &b : binds)
            bindable << m_db.bindable(b);
        PostgresParameters params(bindable);
        std::vector<QByteArray> &values = params.values;
        std::vector<const char *> &pointers = params.pointers;
        std::vector<int> &lengths = params.lengths, &formats = params.formats;
        // A query read while other statements run goes through a cursor of
        // the transaction; a cursor outlives no transaction.
        m_cursor = meanwhile == RowReader::Meanwhile::Statements && db.transactionDepth() > 0 && isQuery(statement);
        m_copy = !m_cursor && copied(statement);
        // "?" markers outside quoted text become $1, $2, ... and, for the
        // COPY, the values as literals.
        QByteArray numbered, literal;
        {
            const QByteArray utf8 = statement.toUtf8();
            numbered.reserve(utf8.size() + 16);
            if (m_copy)
                literal.reserve(utf8.size() + 64);
            bool quoted = false;
            size_t marker = 0;
            for (const char c : utf8) {
                if (c == '?' && !quoted) {
                    ++marker;
                    numbered += '$' + QByteArray::number(qulonglong(marker));
                    if (m_copy && marker <= n)
                        literal += literalOf(pointers[marker - 1] ? &values[marker - 1] : nullptr, formats[marker - 1] == 1);
                    continue;
                }
                if (c == '\'')
                    quoted = !quoted;
                numbered += c;
                if (m_copy)
                    literal += c;
            }
            if (marker != n)
                throw DbError(DbError::Kind::Other, QStringLiteral("Parameter count mismatch"), QString(), statement.left(400));
        }
        // The rest of a result still being read on the connection is dropped,
        // as when the driver runs another statement.
        while (PGresult *pending = PQgetResult(m_conn))
            PQclear(pending);
        if (m_cursor) {
            m_cursorName = "kovra_rows_" + QByteArray::number(g_cursors.fetchAndAddRelaxed(1));
            // planned to read every row, as the other reads are, not for the
            // first rows soonest
            PGresult *planned = PQexec(m_conn, "SELECT set_config('cursor_tuple_fraction', '1', true)");
            failOn(planned, PGRES_TUPLES_OK);
            PQclear(planned);
            const QByteArray declare = "DECLARE " + m_cursorName + " NO SCROLL CURSOR FOR " + numbered;
            PGresult *declared =
                execParamsAwaiting(m_db, m_conn, declare.constData(), int(n), pointers.data(), lengths.data(), formats.data());
            failOn(declared, PGRES_COMMAND_OK);
            PQclear(declared);
            m_cursorOpen = true;
            fetchBatch();
            m_columns = PQnfields(m_next);
            for (int i = 0; i < m_columns; ++i) {
                m_types.push_back(PQftype(m_next, i));
                m_names.push_back(QString::fromUtf8(PQfname(m_next, i)));
            }
        } else if (m_copy) {
            PGresult *prepared = PQprepare(m_conn, "", numbered.constData(), int(n), nullptr);
            failOn(prepared, PGRES_COMMAND_OK);
            PQclear(prepared);
            PGresult *described = PQdescribePrepared(m_conn, "");
            failOn(described, PGRES_COMMAND_OK);
            m_columns = PQnfields(described);
            for (int i = 0; i < m_columns; ++i) {
                m_types.push_back(PQftype(described, i));
                m_names.push_back(QString::fromUtf8(PQfname(described, i)));
            }
            PQclear(described);
            while (!literal.isEmpty() && (literal.back() == ';' || std::isspace(static_cast<unsigned char>(literal.back()))))
                literal.chop(1);
            const QByteArray copy = "COPY (" + literal + ") TO STDOUT";
            if (!PQsendQuery(m_conn, copy.constData()))
                throw connectionError();
            PGresult *started = awaitResult(m_db, m_conn);
            if (!started || PQresultStatus(started) != PGRES_COPY_OUT) {
                m_busy = true; // what is left of the statement is read in failOn
                failOn(started, PGRES_COPY_OUT);
            }
            PQclear(started);
            m_busy = true;
            m_values.resize(size_t(m_columns));
            m_lengths.resize(size_t(m_columns));
            m_nulls.resize(size_t(m_columns));
            m_nextLine = takeLine();
        } else {
            if (!PQsendQueryParams(m_conn, numbered.constData(), int(n), nullptr, pointers.data(), lengths.data(), formats.data(), 0))
                throw connectionError();
            m_busy = true;
            PQsetSingleRowMode(m_conn);
            // The first row (or the error) comes before the reader is handed out.
            m_next = take();
            if (m_next) {
                m_columns = PQnfields(m_next);
                for (int i = 0; i < m_columns; ++i) {
                    m_types.push_back(PQftype(m_next, i));
                    m_names.push_back(QString::fromUtf8(PQfname(m_next, i)));
                }
            }
        }
        m_scratch.resize(size_t(m_columns));
        m_texts.resize(size_t(m_columns));
        if (m_busy)
            m_db.setPendingWrite(this);
    }
    ~PostgresReader() override
    {
        // An open cursor is closed where the connection is free (else it
        // ends with its transaction).
        if (m_cursorOpen && !m_db.pendingWrite())
            PQclear(PQexec(m_conn, QByteArray("CLOSE " + m_cursorName).constData()));
        PQclear(m_row);
        PQclear(m_next);
        for (PGresult *r : m_queue)
            PQclear(r);
        PQfreemem(m_line.data);
        PQfreemem(m_nextLine.data);
        for (const Line &l : m_lines)
            PQfreemem(l.data);
        if (m_db.pendingWrite() == this)
            m_db.setPendingWrite(nullptr);
        // The connection is free for the next statement once the rest is read.
        if (m_busy && m_copy) {
            char *line = nullptr;
            while (PQgetCopyData(m_conn, &line, 0) > 0) {
                PQfreemem(line);
                line = nullptr;
            }
        }
        if (m_busy)
            while (PGresult *r = PQgetResult(m_conn))
                PQclear(r);
    }

    bool next() override
    {
        if (m_copy)
            return nextLine();
        if (m_cursor)
            return nextOfBatch();
        PQclear(m_row);
        m_row = m_next;
        m_next = nullptr;
        if (!m_row) {
            throwPendingError();
            return false;
        }
        if (!m_queue.empty()) {
            m_next = m_queue.front();
            m_queue.pop_front();
        } else if (m_busy) {
            m_next = take();
        }
        return true;
    }
    int columnCount() const override { return m_columns; }
    bool isNull(int i) const override { return m_copy ? m_nulls[size_t(i)] != 0 : PQgetisnull(m_row, m_at, i); }
    qint64 integer(int i) const override
    {
        if (isNull(i))
            return 0;
        switch (m_types[size_t(i)]) {
        case kBool: return raw(i) == "t" ? 1 : 0;
        case kInt2:
        case kInt4:
        case kInt8: {
            qint64 v = 0;
            const QByteArrayView t = raw(i);
            std::from_chars(t.data(), t.data() + t.size(), v);
            return v;
        }
        case kFloat4:
        case kFloat8: return qRound64(std::strtod(value(i), nullptr));
        default: return Query::toInteger(QVariant(QString::fromUtf8(raw(i))));
        }
    }
    QByteArrayView text(int i) const override
    {
        if (isNull(i))
            return {};
        switch (m_types[size_t(i)]) {
        case kBool: return raw(i) == "t" ? QByteArrayView("true") : QByteArrayView("false");
        case kFloat4:
        case kFloat8: return keep(i, QString::number(std::strtod(value(i), nullptr), 'g', QLocale::FloatingPointShortest));
        case kTimestamp: {
            QString t = QString::fromLatin1(raw(i));
            t.replace(u' ', u'T');
            return keep(i, QDateTime::fromString(t, Qt::ISODateWithMs).toString(Qt::ISODateWithMs));
        }
        default: return raw(i);
        }
    }
    QByteArrayView number(int i) const override
    {
        if (isNull(i))
            return {};
        switch (m_types[size_t(i)]) {
        case kBool: return raw(i) == "t" ? QByteArrayView("1") : QByteArrayView("0");
        case kFloat4:
        case kFloat8: return doubleText(std::strtod(value(i), nullptr), m_scratch[size_t(i)]);
        default: return trimmed(raw(i));
        }
    }
    QDate date(int i) const override { return isNull(i) ? QDate() : isoDate(raw(i)); }
    QString name(int i) const override { return m_names.value(i); }
    bool binaryDouble(int i, double &v) const override
    {
        if (isNull(i) || (m_types[size_t(i)] != kFloat4 && m_types[size_t(i)] != kFloat8))
            return false;
        v = std::strtod(value(i), nullptr);
        return true;
    }

private:
    enum : Oid { kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kFloat4 = 700, kFloat8 = 701, kTimestamp = 1114 };

    // One row of the COPY: the server's line, owned until the next row.
    struct Line {
        char *data = nullptr;
        int size = 0;
    };

    // A bound value as a literal of the statement, quoted by the client
    // library for this connection: text the server types from where it
    // stands, as it types a parameter; bytes in hex.
    QByteArray literalOf(const QByteArray *v, bool bytes) const
    {
        if (!v)
            return QByteArrayLiteral("NULL");
        const QByteArray text = bytes ? QByteArrayLiteral("\\x") + v->toHex() : *v;
        char *quoted = PQescapeLiteral(m_conn, text.constData(), size_t(text.size()));
        if (!quoted)
            throw connectionError();
        QByteArray out(quoted);
        PQfreemem(quoted);
        return out;
    }

    // The value's text, ended by a zero byte.
    const char *value(int i) const { return m_copy ? m_values[size_t(i)] : PQgetvalue(m_row, m_at, i); }
    QByteArrayView raw(int i) const
    {
        return m_copy ? QByteArrayView(m_values[size_t(i)], m_lengths[size_t(i)])
                      : QByteArrayView(PQgetvalue(m_row, m_at, i), PQgetlength(m_row, m_at, i));
    }
    QByteArrayView keep(int i, const QString &s) const
    {
        m_texts[size_t(i)] = s.toUtf8();
        return m_texts[size_t(i)];
    }

    DbError connectionError() const
    {
        return DbError::fromSql(QSqlError(QString(), QString::fromUtf8(PQerrorMessage(m_conn)).trimmed(), QSqlError::StatementError),
                                m_sql.left(400));
    }
    DbError errorOf(const PGresult *r) const
    {
        if (!r)
            return connectionError();
        const char *state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
        return DbError::fromSql(QSqlError(QString(), QString::fromUtf8(PQresultErrorMessage(r)).trimmed(), QSqlError::StatementError,
                                          QString::fromLatin1(state ? state : "")),
                                m_sql.left(400));
    }
    // Throws the statement's error unless `r` has `wanted`; the connection
    // is left free.
    void failOn(PGresult *r, ExecStatusType wanted)
    {
        if (r && PQresultStatus(r) == wanted)
            return;
        const DbError e = errorOf(r);
        PQclear(r);
        while (PGresult *more = PQgetResult(m_conn))
            PQclear(more);
        m_busy = false;
        m_db.rethrowWaitFailure();
        throw e;
    }
    void throwPendingError()
    {
        // an error met while the rest was read for another statement
        if (m_error) {
            const DbError e = *m_error;
            m_error.reset();
            throw e;
        }
    }

    // The next row from the connection; null at the end, when the
    // connection is free again. A failed statement throws then.
    PGresult *take()
    {
        PGresult *r = awaitResult(m_db, m_conn);
        if (r && PQresultStatus(r) == PGRES_SINGLE_TUPLE)
            return r;
        finished();
        std::optional<DbError> error;
        if (r && PQresultStatus(r) != PGRES_TUPLES_OK && PQresultStatus(r) != PGRES_COMMAND_OK)
            error = errorOf(r);
        else if (r && m_columns == 0)
            m_columns = PQnfields(r);
        PQclear(r);
        while (PGresult *more = PQgetResult(m_conn))
            PQclear(more);
        m_db.rethrowWaitFailure();
        if (error)
            throw *error;
        return nullptr;
    }
    // The cursor's next rows into m_next; it is closed after its last.
    void fetchBatch()
    {
        // what another statement left holding the connection ends first
        if (Database::PendingWrite *w = m_db.pendingWrite()) {
            m_db.setPendingWrite(nullptr);
            w->endPending(false);
        }
        const QByteArray fetch = "FETCH FORWARD " + QByteArray::number(kCursorBatch) + " FROM " + m_cursorName;
        PGresult *r = PQexec(m_conn, fetch.constData());
        failOn(r, PGRES_TUPLES_OK);
        m_next = r;
        if (PQntuples(r) < kCursorBatch) {
            PQclear(PQexec(m_conn, QByteArray("CLOSE " + m_cursorName).constData()));
            m_cursorOpen = false;
        }
    }
    bool nextOfBatch()
    {
        if (m_row && m_at + 1 < PQntuples(m_row)) {
            ++m_at;
            return true;
        }
        PQclear(m_row);
        m_row = m_next;
        m_next = nullptr;
        m_at = 0;
        if (!m_row || PQntuples(m_row) == 0)
            return false;
        if (m_cursorOpen)
            fetchBatch();
        return true;
    }

    // The same for the COPY's lines: none at the end.
    Line takeLine()
    {
        Line l;
        l.size = PQgetCopyData(m_conn, &l.data, 0);
        if (l.size > 0)
            return l;
        finished();
        PGresult *r = l.size == -1 ? PQgetResult(m_conn) : nullptr;
        std::optional<DbError> error;
        if (!r || PQresultStatus(r) != PGRES_COMMAND_OK)
            error = errorOf(r);
        PQclear(r);
        while (PGresult *more = PQgetResult(m_conn))
            PQclear(more);
        if (error)
            throw *error;
        return {};
    }
    void finished()
    {
        m_busy = false;
        if (m_db.pendingWrite() == this)
            m_db.setPendingWrite(nullptr);
    }

    bool nextLine()
    {
        PQfreemem(m_line.data);
        m_line = m_nextLine;
        m_nextLine = {};
        if (!m_line.data) {
            throwPendingError();
            return false;
        }
        if (!m_lines.empty()) {
            m_nextLine = m_lines.front();
            m_lines.pop_front();
        } else if (m_busy) {
            m_nextLine = takeLine();
        }
        split(m_line);
        return true;
    }
    // The line's fields (tab between, a line feed at the end, \N for null,
    // a backslash before an escaped character), each unescaped in place and
    // ended by a zero byte.
    void split(const Line &l)
    {
        char *p = l.data;
        char *const end = l.data + l.size;
        for (int i = 0; i < m_columns; ++i) {
            char *const start = p;
            char *w = p;
            bool escaped = false;
            while (p < end && *p != '\t' && *p != '\n') {
                if (*p == '\\' && p + 1 < end) {
                    escaped = true;
                    ++p;
                    switch (*p) {
                    case 'b': *w++ = '\b'; break;
                    case 'f': *w++ = '\f'; break;
                    case 'n': *w++ = '\n'; break;
                    case 'r': *w++ = '\r'; break;
                    case 't': *w++ = '\t'; break;
                    case 'v': *w++ = '\v'; break;
                    case 'N': *w++ = 'N'; break;
                    default: *w++ = *p; break;
                    }
                    ++p;
                } else {
                    *w++ = *p++;
                }
            }
            const bool null = escaped && p - start == 2 && start[1] == 'N';
            if (p < end)
                ++p;
            *w = '\0';
            m_nulls[size_t(i)] = null;
            m_values[size_t(i)] = null ? w : start;
            m_lengths[size_t(i)] = null ? 0 : int(w - start);
        }
    }

    // Another statement is about to run: the rest of the rows are read now.
    void endPending(bool) override
    {
        try {
            if (m_copy) {
                while (m_busy)
                    if (const Line l = takeLine(); l.data)
                        m_lines.push_back(l);
            } else {
                while (m_busy)
                    if (PGresult *r = take())
                        m_queue.push_back(r);
            }
        } catch (const DbError &e) {
            m_error = e;
        }
    }

    Database &m_db;
    PGconn *m_conn;
    QString m_sql;
    bool m_copy = false;
    // A cursor's rows come in batches: m_row the batch read, m_at its row,
    // m_next the batch after it.
    static constexpr int kCursorBatch = 10000;
    bool m_cursor = false, m_cursorOpen = false;
    QByteArray m_cursorName;
    int m_at = 0;
    PGresult *m_row = nullptr, *m_next = nullptr;
    std::deque<PGresult *> m_queue;
    Line m_line, m_nextLine;
    std::deque<Line> m_lines;
    std::vector<const char *> m_values;
    std::vector<int> m_lengths;
    std::vector<char> m_nulls;
    std::vector<Oid> m_types;
    QStringList m_names;
    std::optional<DbError> m_error;
    bool m_busy = false;
    int m_columns = 0;
    mutable std::vector<QByteArray> m_texts;
    mutable std::vector<Scratch> m_scratch;
};

// Any other engine: the generic query, its values handed out as above.
class QueryReader final : public RowReader::Engine {
public:
    QueryReader(Database &db, const QString &sql, const QVariantList &binds) : m_q(db.query(sql, binds))
    {
        m_columns = m_q.columnCount();
        m_texts.resize(size_t(m_columns));
        m_scratch.resize(size_t(m_columns));
    }
    bool next() override { return m_q.next(); }
    int columnCount() const override { return m_columns; }
    bool isNull(int i) const override { return m_q.isNull(i); }
    qint64 integer(int i) const override { return Query::toInteger(m_q.value(i)); }
    QByteArrayView text(int i) const override
    {
        const QVariant v = m_q.value(i);
        if (v.isNull())
            return {};
        m_texts[size_t(i)] = v.toString().toUtf8();
        return m_texts[size_t(i)];
    }
    QByteArrayView number(int i) const override
    {
        const QVariant v = m_q.value(i);
        if (v.isNull())
            return {};
        switch (v.typeId()) {
        case QMetaType::Double: return doubleText(v.toDouble(), m_scratch[size_t(i)]);
        case QMetaType::LongLong:
        case QMetaType::Int:
        case QMetaType::ULongLong: return integerText(v.toLongLong(), m_scratch[size_t(i)]);
        default:
            m_texts[size_t(i)] = v.toString().toUtf8();
            return trimmed(m_texts[size_t(i)]);
        }
    }
    QDate date(int i) const override { return Query::toDate(m_q.value(i)); }
    QString name(int i) const override { return m_q.record().fieldName(i); }
    bool binaryDouble(int i, double &v) const override
    {
        const QVariant value = m_q.value(i);
        if (value.isNull() || (value.typeId() != QMetaType::Double && value.typeId() != QMetaType::Float))
            return false;
        v = value.toDouble();
        return true;
    }

private:
    mutable Query m_q;
    int m_columns = 0;
    mutable std::vector<QByteArray> m_texts;
    mutable std::vector<Scratch> m_scratch;
};

} // namespace

RowReader::RowReader(Database &db, const QString &sql, const QVariantList &binds, Meanwhile meanwhile) : m_db(&db)
{
    if (db.engine() != kovra::db::Engine::Sqlite && db.engine() != kovra::db::Engine::Postgres) {
        m_engine = std::make_unique<QueryReader>(db, sql, binds);
        return;
    }
    // What every statement of the connection goes through first.
    db.refuseWhenStopped();
    db.endPendingWrite();
    if (db.m_clockEpoch != Clock::epoch() && db.m_depth == 0)
        db.applyClock();
    const QString expanded = db.sql(sql);
    db.count(expanded);
    try {
        if (db.engine() == kovra::db::Engine::Postgres)
            m_engine = std::make_unique<PostgresReader>(db, expanded, binds, meanwhile);
        else
            m_engine = std::make_unique<SqliteReader>(db, expanded, binds);
    } catch (const DbError &) {
        // the engine's word for a statement the stop interrupted is not the operator's
        db.refuseWhenStopped();
        throw;
    }
}

RowReader::~RowReader() = default;

bool RowReader::next()
{
    try {
        return m_engine->next();
    } catch (const DbError &) {
        m_db->refuseWhenStopped();
        throw;
    }
}
int RowReader::columnCount() const { return m_engine->columnCount(); }
QString RowReader::columnName(int i) const { return m_engine->name(i); }
bool RowReader::isNull(int i) const { return m_engine->isNull(i); }
qint64 RowReader::integer(int i) const { return m_engine->integer(i); }
QByteArrayView RowReader::text(int i) const { return m_engine->text(i); }
QByteArrayView RowReader::number(int i) const { return m_engine->number(i); }
QDate RowReader::date(int i) const { return m_engine->date(i); }
bool RowReader::fixedPoint(int i, qint64 &units, int &places) const { return m_engine->fixedPoint(i, units, places); }
bool RowReader::binaryDouble(int i, double &v) const { return m_engine->binaryDouble(i, v); }

std::optional<Decimal> RowReader::decimal(int i) const { return decimalOf(*this, i); }
int RowReader::sign(int i) const { return m_engine->sign(i); }

} // namespace kovra::db
