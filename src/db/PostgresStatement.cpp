/*
 * Runs SQL on PostgreSQL through libpq for Qt's query classes, reading rows one by one instead of
 * storing the whole result. run() sends the statement and takes its first result; fetchNext()
 * takes the later ones through take(), which empties the rows read ahead before it turns to the
 * connection. While rows are still due, the statement is registered with the Database, so that
 * endPending() can pull them into memory and free the connection for another statement. cleanup()
 * ends the stream and frees the held results, and comes before each new run.
 */
#include "db/PostgresStatement.h"

#include "db/Database.h"
#include "db/PostgresWait.h"

#include <QAtomicInt>
#include <QDateTime>
#include <QLocale>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QSqlResult>

#include <libpq-fe.h>

#include <deque>

namespace kovra::db {

// Turns the bound values into the parallel arrays libpq takes. The pointers lead into the buffers
// of `values`, so the object has to live, with `values` unchanged, until the send call has
// returned.
PostgresParameters::PostgresParameters(const QVariantList &bindable)
{
    const size_t n = size_t(bindable.size());
    values.resize(n);
    pointers.assign(n, nullptr);
    lengths.assign(n, 0);
    formats.assign(n, 0);
    for (size_t k = 0; k < n; ++k) {
        const QVariant &v = bindable[qsizetype(k)];
        // A null value keeps its null pointer, which libpq sends as SQL NULL.
        if (v.isNull())
            continue;
        switch (v.typeId()) {
        // Raw bytes go in binary format (1), so zero bytes need no escaping; the other types go as
        // text (0).
        case QMetaType::QByteArray: values[k] = v.toByteArray(); formats[k] = 1; break;
        case QMetaType::QDate: values[k] = v.toDate().toString(Qt::ISODate).toLatin1(); break;
        case QMetaType::QDateTime: values[k] = v.toDateTime().toString(Qt::ISODateWithMs).toLatin1(); break;
        case QMetaType::QTime: values[k] = v.toTime().toString(QStringLiteral("hh:mm:ss.zzz")).toLatin1(); break;
        case QMetaType::Double:
        case QMetaType::Float:
            // The shortest text that reads back as the same double: 0.1 goes as "0.1". A float is
            // widened first, so 0.1f goes as "0.10000000149011612".
            values[k] = QByteArray::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
            break;
        default: values[k] = v.toString().toUtf8(); break;
        }
        pointers[k] = values[k].constData();
        // libpq heeds the length only for binary values; text ones end at the zero byte that
        // QByteArray keeps after its data.
        lengths[k] = int(values[k].size());
    }
}

// Rewrites each ? outside quotes as $1, $2 and so on, and leaves their number in `count`: "a = ?
// AND b = '?' AND c = ?" becomes "a = $1 AND b = '?' AND c = $2" with count 2. Going byte by byte
// is sound in UTF-8, where no part of a multi-byte character equals an ASCII sign.
QByteArray numberedParameters(const QString &sql, int &count)
{
    const QByteArray utf8 = sql.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() + 16);
    char quote = 0;
    count = 0;
    for (const char c : utf8) {
        if (quote) {
            // A doubled quote inside a literal closes it and opens it again at the next byte, so
            // the state comes out right without a case of its own.
            if (c == quote)
                quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '?') {
            out += '$' + QByteArray::number(++count);
            continue;
        }
        out += c;
    }
    return out;
}

namespace {

// PostgreSQL's fixed type numbers for its built-in types, as PQftype returns them.
enum : Oid {
    kBool = 16,
    kBytea = 17,
    kInt8 = 20,
    kInt2 = 21,
    kInt4 = 23,
    kOid = 26,
    kFloat4 = 700,
    kFloat8 = 701,
    kDate = 1082,
    kTime = 1083,
    kTimestamp = 1114,
    kTimestampTz = 1184,
    kNumeric = 1700,
};

// The type a column is described as, the driver's own choice for each (a
// numeric as a double, though its values come as their exact text).
QMetaType metaTypeOf(Oid type)
{
    switch (type) {
    case kBool: return QMetaType::fromType<bool>();
    case kInt8: return QMetaType::fromType<qlonglong>();
    case kInt2:
    case kInt4:
    case kOid: return QMetaType::fromType<int>();
    case kFloat4:
    case kFloat8:
    case kNumeric: return QMetaType::fromType<double>();
    case kDate: return QMetaType::fromType<QDate>();
    case kTime: return QMetaType::fromType<QTime>();
    case kTimestamp:
    case kTimestampTz: return QMetaType::fromType<QDateTime>();
    case kBytea: return QMetaType::fromType<QByteArray>();
    // Types not listed, such as text or uuid, are read as the text the server sends.
    default: return QMetaType::fromType<QString>();
    }
}

// Shared by all statements, so two of them on one connection can't pick the same name; atomic
// since statements may be made on different threads.
QAtomicInt g_statementNames;

class PostgresStatement final : public QSqlResult, private Database::PendingWrite {
public:
    explicit PostgresStatement(Database &db) : QSqlResult(db.handle().driver()), m_db(&db) { setForwardOnly(true); }
    ~PostgresStatement() override
    {
        // Ends the stream first: forgetPrepared() sends its command only when the connection is
        // idle.
        cleanup();
        forgetPrepared();
    }

protected:
    bool reset(const QString &query) override
    {
        m_sql = query;
        m_numbered = query.toUtf8();
        // With no markers counted, run() sends this text without ever preparing it by name.
        m_markers = 0;
        m_runs = 0;
        return run({});
    }

    // Only stores the text; nothing reaches the server, so a mistake in the SQL shows up at
    // exec().
    bool prepare(const QString &query) override
    {
        cleanup();
        forgetPrepared();
        m_sql = query;
        m_numbered = numberedParameters(query, m_markers);
        m_runs = 0;
        return true;
    }

    bool exec() override { return run(boundValues()); }

    bool fetch(int i) override
    {
        // Rows can't be revisited. On row 2, fetch(5) reads three rows on, fetch(2) succeeds
        // without reading and fetch(1) fails.
        if (!isActive() || i < at())
            return false;
        while (at() < i)
            if (!fetchNext())
                return false;
        return true;
    }

    bool fetchFirst() override
    {
        if (!isActive() || !isSelect())
            return false;
        if (at() == 0)
            return true;
        // run() has already taken the first row, so it only remains to step onto it. Without m_row
        // the result was empty.
        if (at() != QSql::BeforeFirstRow || !m_row)
            return false;
        setAt(0);
        return true;
    }

    bool fetchNext() override
    {
        if (!isActive() || !isSelect())
            return false;
        if (at() == QSql::BeforeFirstRow)
            return fetchFirst();
        if (at() == QSql::AfterLastRow)
            return false;
        PGresult *next = take();
        if (next && PQresultStatus(next) == PGRES_SINGLE_TUPLE) {
            // Done before m_row is replaced, or the old row would leak.
            dropRow();
            m_row = next;
            setAt(at() + 1);
            return true;
        }
        dropRow();
        if (next && PQresultStatus(next) != PGRES_TUPLES_OK) {
            setLastError(errorOf(next));
            PQclear(next);
        } else if (next) {
            // The stream closes with a result that has no rows but carries the command's row
            // count.
            keepEnd(next);
        }
        return false;
    }

    bool fetchLast() override
    {
        if (!isActive())
            return false;
        // Reads to the end, which brings in the closing result and frees the connection. No row is
        // current afterwards, hence false.
        while (fetchNext()) {
        }
        return false;
    }

    QVariant data(int i) override
    {
        if (!m_row || i < 0 || i >= PQnfields(m_row))
            return QVariant();
        const QMetaType type = metaTypeOf(PQftype(m_row, i));
        // A null keeps the column's type, so callers can still tell what it would have held.
        if (PQgetisnull(m_row, 0, i))
            return QVariant(type, nullptr);
        const char *val = PQgetvalue(m_row, 0, i);
        const int length = PQgetlength(m_row, 0, i);
        if (PQftype(m_row, i) == kNumeric)
            return QString::fromLatin1(val, length); // every digit, as the program reads amounts
        switch (type.id()) {
        case QMetaType::Bool: return QVariant(val[0] == 't');
        case QMetaType::LongLong: return QByteArray::fromRawData(val, length).toLongLong();
        case QMetaType::Int: return QByteArray::fromRawData(val, length).toInt();
        case QMetaType::Double: {
            const QByteArray t = QByteArray::fromRawData(val, length);
            // The server spells these values as words, so they are matched before the number is
            // parsed.
            if (t == "NaN")
                return qQNaN();
            if (t == "Infinity" || t == "-Infinity")
                return t.startsWith('-') ? -qInf() : qInf();
            return t.toDouble();
        }
        case QMetaType::QDate: return QDate::fromString(QString::fromLatin1(val, length), Qt::ISODate);
        case QMetaType::QTime: return QTime::fromString(QString::fromLatin1(val, length), Qt::ISODateWithMs);
        case QMetaType::QDateTime: {
            QString t = QString::fromLatin1(val, length);
            // The server puts a space where the ISO form has a T: "2024-05-01 12:30:00" becomes
            // "2024-05-01T12:30:00".
            t.replace(u' ', u'T');
            return QDateTime::fromString(t, Qt::ISODateWithMs);
        }
        case QMetaType::QByteArray: {
            size_t n = 0;
            // Results come as text, so bytes arrive escaped: \x4142 yields the two bytes "AB".
            // libpq allocates the buffer, which is copied and then released with PQfreemem.
            unsigned char *bytes = PQunescapeBytea(reinterpret_cast<const unsigned char *>(val), &n);
            const QByteArray out(reinterpret_cast<const char *>(bytes), qsizetype(n));
            PQfreemem(bytes);
            return out;
        }
        default: return QString::fromUtf8(val, length);
        }
    }

    bool isNull(int i) override { return !m_row || PQgetisnull(m_row, 0, i); }

    // Rows are streamed, so their number isn't known in advance.
    int size() override { return -1; }

    int numRowsAffected() override
    {
        // The closing result has the count: "UPDATE 3" gives 3, and a command without a count
        // gives an empty string, read as 0. With no result at all the answer is -1.
        const PGresult *r = m_end ? m_end : m_row;
        return r ? QByteArray(PQcmdTuples(const_cast<PGresult *>(r))).toInt() : -1;
    }

    QSqlRecord record() const override
    {
        QSqlRecord out;
        // Taken from the first result rather than the current row, so the columns stay known
        // before the first fetch and after the last.
        const PGresult *r = m_described;
        if (!isActive() || !isSelect() || !r)
            return out;
        for (int i = 0; i < PQnfields(r); ++i) {
            QSqlField f(QString::fromUtf8(PQfname(r, i)), metaTypeOf(PQftype(r, i)));
            out.append(f);
        }
        return out;
    }

    // Frees the results but keeps the prepared name, so the statement can be executed again.
    void detachFromResultSet() override { cleanup(); }

private:
    PGconn *connection() const
    {
        const QSqlDriver *d = driver();
        if (!d || !d->isOpen())
            return nullptr;
        const QVariant h = d->handle();
        // The cast below is valid only if the variant really holds a PGconn pointer; its type name
        // may be that of the typedef or of the struct.
        if (!h.isValid() || (qstrcmp(h.typeName(), "PGconn*") != 0 && qstrcmp(h.typeName(), "pg_conn*") != 0))
            return nullptr;
        return *static_cast<PGconn *const *>(h.constData());
    }

    // Without a result the message comes from the connection, as when sending fails. An SQLSTATE,
    // where there is one, is appended as in "(23505)" and also becomes the error's native code.
    QSqlError errorOf(const PGresult *r) const
    {
        PGconn *c = connection();
        QString text = QString::fromUtf8(r ? PQresultErrorMessage(r) : c ? PQerrorMessage(c) : "no connection to the server");
        const char *state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
        const QString code = QString::fromLatin1(state ? state : "");
        if (!code.isEmpty())
            text += QStringLiteral("(%1)").arg(code);
        const bool lost = !c || PQstatus(c) == CONNECTION_BAD;
        return QSqlError(QStringLiteral("Unable to run the statement"), text,
                         lost ? QSqlError::ConnectionError : QSqlError::StatementError, code);
    }

    // Sends the statement with `binds` and takes its first result.
    bool run(const QVariantList &binds)
    {
        cleanup();
        PGconn *c = connection();
        if (!c) {
            setLastError(errorOf(nullptr));
            return false;
        }
        // Held while the statement's results are read: the connection
        // outlives them (the Database ends them before it closes).
        m_conn = c;
        const PostgresParameters p(binds);
        ++m_runs;
        int sent;
        // The first run goes in one round trip; a name is made only once a statement with markers
        // is repeated. Over three runs, the first sends the text, the second prepares and
        // executes, and the third only executes.
        if (m_runs == 1 || m_markers == 0) {
            sent = PQsendQueryParams(c, m_numbered.constData(), p.count(), nullptr, p.pointers.data(), p.lengths.data(),
                                     p.formats.data(), 0);
        } else {
            if (m_name.isEmpty()) {
                const QByteArray name = "kovra_st" + QByteArray::number(g_statementNames.fetchAndAddRelaxed(1) + 1);
                PGresult *made = PQprepare(c, name.constData(), m_numbered.constData(), 0, nullptr);
                const bool ok = PQresultStatus(made) == PGRES_COMMAND_OK;
                if (!ok) {
                    setLastError(errorOf(made));
                    PQclear(made);
                    // m_name is still empty here, so the next run tries to prepare again.
                    return false;
                }
                PQclear(made);
                m_name = name;
            }
            sent = PQsendQueryPrepared(c, m_name.constData(), p.count(), p.pointers.data(), p.lengths.data(),
                                       p.formats.data(), 0);
        }
        if (!sent) {
            setLastError(errorOf(nullptr));
            return false;
        }
        m_busy = true;
        // libpq accepts this only straight after the send, before any result is taken.
        PQsetSingleRowMode(c);
        PGresult *first = take();
        switch (first ? PQresultStatus(first) : PGRES_FATAL_ERROR) {
        case PGRES_SINGLE_TUPLE:
            // Both pointers share one result; dropRow() leaves it alone and cleanup() frees it
            // through m_described.
            m_row = m_described = first;
            setSelect(true);
            break;
        case PGRES_TUPLES_OK:
            // A query without rows: its one result both describes the columns and closes the
            // stream.
            m_described = first;
            keepEnd(first);
            setSelect(true);
            break;
        case PGRES_COMMAND_OK:
            keepEnd(first);
            setSelect(false);
            break;
        default:
            setLastError(errorOf(first));
            PQclear(first);
            finishStream();
            return false;
        }
        // Reachable when the first result also ended the stream. The error is copied before
        // cleanup() frees m_late.
        if (m_late) {
            setLastError(errorOf(m_late));
            cleanup();
            return false;
        }
        setActive(true);
        // Still busy only if rows are due; a finished statement has nothing for the Database to
        // end.
        if (m_busy)
            m_db->setPendingWrite(this);
        return true;
    }

    // The next result of the statement: one read ahead for another
    // statement, else from the connection; null once the statement is done.
    PGresult *take()
    {
        if (!m_queue.empty()) {
            PGresult *r = m_queue.front();
            m_queue.pop_front();
            return r;
        }
        return fromConnection();
    }

    PGresult *fromConnection()
    {
        if (!m_busy)
            return nullptr;
        PGresult *r = m_db ? awaitResult(*m_db, m_conn) : PQgetResult(m_conn);
        // Any result but a single row is the statement's last of its own, so the stream is drained
        // at once.
        if (!r || PQresultStatus(r) != PGRES_SINGLE_TUPLE)
            finishStream();
        return r;
    }

    // The connection is free once every result of the statement is read.
    void finishStream()
    {
        if (!m_busy)
            return;
        // Cleared before the drain, so later calls don't touch the connection for this statement
        // again.
        m_busy = false;
        // An error after the statement's own result (its commit refused by a
        // deferred trigger, outside a transaction) is the statement's.
        while (PGresult *more = PQgetResult(m_conn)) {
            if (!m_late && PQresultStatus(more) == PGRES_FATAL_ERROR)
                m_late = more;
            else
                PQclear(more);
        }
        // Another statement may hold the slot by now, and its entry must stay.
        if (m_db && m_db->pendingWrite() == this)
            m_db->setPendingWrite(nullptr);
    }

    // Another statement is about to run: the rest of the rows are read now.
    void endPending(bool) override
    {
        // The closing result or an error is queued behind the rows, so fetchNext() meets it in the
        // same order as it would have from the connection.
        while (m_busy)
            if (PGresult *r = fromConnection())
                m_queue.push_back(r);
    }

    void keepEnd(PGresult *r)
    {
        if (m_end && m_end != m_described)
            PQclear(m_end);
        m_end = r;
    }

    void dropRow()
    {
        // The first row is also m_described, which record() still needs.
        if (m_row && m_row != m_described)
            PQclear(m_row);
        m_row = nullptr;
    }

    void cleanup()
    {
        finishStream();
        for (PGresult *r : m_queue)
            PQclear(r);
        m_queue.clear();
        dropRow();
        if (m_end && m_end != m_described)
            PQclear(m_end);
        m_end = nullptr;
        // Freed last, since the checks above compare against it to avoid freeing a shared result
        // twice. PQclear ignores null.
        PQclear(m_described);
        m_described = nullptr;
        PQclear(m_late);
        m_late = nullptr;
        setAt(QSql::BeforeFirstRow);
        setActive(false);
    }

    // The server's copy of a statement prepared by name goes with it, when
    // the connection is free for a statement; else it stays to the end of
    // the session.
    void forgetPrepared()
    {
        if (m_name.isEmpty())
            return;
        PGconn *c = connection();
        // While another statement streams, the connection is active, and PQexec would discard that
        // statement's remaining rows. A name left on the server does no harm, as the counter moves
        // on to new ones.
        if (c && PQstatus(c) == CONNECTION_OK && PQtransactionStatus(c) != PQTRANS_ACTIVE)
            PQclear(PQexec(c, QByteArray("DEALLOCATE " + m_name).constData()));
        m_name.clear();
    }

    Database *m_db;
    PGconn *m_conn = nullptr;
    QString m_sql;
    QByteArray m_numbered;
    int m_markers = 0;
    // Runs since the text was last set; decides when run() turns to a named statement.
    int m_runs = 0;
    QByteArray m_name;
    // True from a successful send until the stream has been drained.
    bool m_busy = false;
    PGresult *m_described = nullptr; // the first result: the columns' names and types
    PGresult *m_row = nullptr;       // the current row
    PGresult *m_end = nullptr;       // the closing result: the rows changed
    PGresult *m_late = nullptr;      // an error that followed the statement's result
    std::deque<PGresult *> m_queue;  // rows read ahead for another statement
};

} // namespace

QSqlResult *newPostgresStatement(Database &db) { return new PostgresStatement(db); }

} // namespace kovra::db
