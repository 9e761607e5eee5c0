#include "db/ReadOnlyQuery.h"

#include "db/FileWholeNumber.h"

#include "db/Database.h"
#include "db/DriverHandle.h"
#include "db/SqliteFileHolder.h"
#include "db/SqliteNumbers.h"
#include "db/SqliteReckoning.h"
#include "db/SqliteSum.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <libpq-fe.h>
#include <sqlite3.h>

namespace kovra::db {

namespace readonly_detail {

const QString kSeveral = QStringLiteral("more than one statement");
const QString kWrites = QStringLiteral("a statement that changes data");

// --- SQLite: a connection of its own, opened read-only ---

struct SqliteReads {
    QList<ReadSource> sources;
    QSet<QString> seen;
    bool refused = false; // an action other than reading
};

int authorize(void *data, int action, const char *a, const char *, const char *dbName, const char *)
{
    auto *reads = static_cast<SqliteReads *>(data);
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_FUNCTION:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    case SQLITE_READ: {
        const QString table = QString::fromUtf8(a).toUpper();
        const QString schema = QString::fromUtf8(dbName);
        const bool own = (schema == QLatin1String("main") || schema.isEmpty()) && !table.startsWith(QLatin1String("SQLITE_"));
        const QString key = (own ? QStringLiteral("1") : QStringLiteral("0")) + table;
        if (!reads->seen.contains(key)) {
            reads->seen.insert(key);
            reads->sources.append({own, table});
        }
        return SQLITE_OK;
    }
    default:
        reads->refused = true;
        return SQLITE_DENY;
    }
}

QVariant sqliteValue(sqlite3_stmt *s, int i)
{
    switch (sqlite3_column_type(s, i)) {
    case SQLITE_NULL:
        return QVariant();
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(s, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(s, i));
    default:
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, i)), sqlite3_column_bytes(s, i));
    }
}

// The engine's error, or its refusal of a file it may not open, in the refusal's words.
DbError readError(Database &db, sqlite3 *c, const QString &statement)
{
    db.rethrowWaitFailure();
    if (auto entry = sqlite_holder::engineRefusal())
        return DbError(DbError::Kind::Refused, entry->text(QStringLiteral("the query was not run")), QString(), statement);
    return sqliteError(c, statement);
}

ReadOnlyResult runOnSqlite(Database &db, const QString &statement, const std::function<void(const QList<ReadSource> &)> &allowed)
{
    sqlite3 *c = nullptr;
    if (auto refusal = sqlite_holder::companyFileRefusal(db.source().path))
        throw DbError(DbError::Kind::BadInput, refusal->text(QStringLiteral("the query was not run")), QString(), statement);
    const QByteArray file = db.source().path.toUtf8();
    sqlite_holder::engineRefusal();
    if (sqlite3_open_v2(file.constData(), &c, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        const DbError e = readError(db, c, statement);
        sqlite3_close(c);
        throw e;
    }
    sqlite3_busy_timeout(c, 5000);
    // a read kept out by another's lock on the file's "-shm" waits as the company's own connection does
    sqlite_holder::waitReadsWith(c, "main", [](void *connection) { return static_cast<Database *>(connection)->companyFileWaits(1); }, &db);
    struct Closer {
        sqlite3 *c;
        sqlite3_stmt *s = nullptr;
        ~Closer()
        {
            sqlite3_finalize(s);
            sqlite3_close(c);
        }
    } closer{c};
    addWholeNumberCollation(c);
    // The company file's numbers as the program's own connection has them.
    addNumberFunctions(c);
    addExactSum(c);
    addFileWholeFunctions(c);
    // reckoned as the program's own statements are (SqliteReckoning.h), by
    // what the file declares of its tables (read before the reads are watched)
    const ReckonedStatement reckoned = Reckoner(c).reckon(statement);
    if (!reckoned.refusal.isEmpty())
        throw DbError(DbError::Kind::BadInput, reckoned.refusal, QString(), statement);
    SqliteReads reads;
    sqlite3_set_authorizer(c, authorize, &reads);
    const QByteArray text = reckoned.text.toUtf8();
    const char *tail = nullptr;
    const int rc = sqlite3_prepare_v2(c, text.constData(), int(text.size()), &closer.s, &tail);
    if (reads.refused)
        throw NotAQuery(kWrites);
    if (rc != SQLITE_OK)
        throw readError(db, c, statement);
    if (!closer.s)
        throw NotAQuery(kWrites);
    if (tail && !QByteArray(tail).trimmed().isEmpty())
        throw NotAQuery(kSeveral);
    if (!sqlite3_stmt_readonly(closer.s))
        throw NotAQuery(kWrites);
    allowed(reads.sources);

    ReadOnlyResult out;
    const int n = sqlite3_column_count(closer.s);
    for (int i = 0; i < n; ++i)
        out.headings << QString::fromUtf8(sqlite3_column_name(closer.s, i));
    for (;;) {
        const int step = sqlite3_step(closer.s);
        if (step == SQLITE_DONE)
            break;
        if (step != SQLITE_ROW)
            throw readError(db, c, statement);
        QVariantList row;
        row.reserve(n);
        for (int i = 0; i < n; ++i)
            row << sqliteValue(closer.s, i);
        out.rows << row;
    }
    db.rethrowWaitFailure(); // a wait of the read is over: its window is told
    if (reads.refused)
        throw NotAQuery(kWrites);
    return out;
}

// --- PostgreSQL: a READ ONLY transaction on the session's connection ---

const char *const kStatement = "kovra_typed_query";

struct PgResult {
    PGresult *r;
    explicit PgResult(PGresult *res) : r(res) {}
    ~PgResult() { PQclear(r); }
    PgResult(const PgResult &) = delete;
    PgResult &operator=(const PgResult &) = delete;
};

[[noreturn]] void pgFail(PGconn *c, const PGresult *r, const QString &statement)
{
    const QString state = QString::fromLatin1(r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr);
    const QString text = QString::fromUtf8(r ? PQresultErrorMessage(r) : PQerrorMessage(c)).trimmed();
    // read_only_sql_transaction: the statement or a function it calls writes.
    if (state == QLatin1String("25006"))
        throw NotAQuery(kWrites);
    if (text.contains(QLatin1String("cannot insert multiple commands into a prepared statement")))
        throw NotAQuery(kSeveral);
    throw DbError::fromSql(QSqlError(QString(), text, QSqlError::StatementError, state), statement);
}

void collectPlan(const QJsonObject &node, const QString &ownSchema, QList<ReadSource> &out, QSet<QString> &seen, bool &writes)
{
    if (node.value(QLatin1String("Node Type")).toString() == QLatin1String("ModifyTable"))
        writes = true;
    const QString relation = node.value(QLatin1String("Relation Name")).toString();
    if (!relation.isEmpty()) {
        const QString schema = node.value(QLatin1String("Schema")).toString();
        const bool own = schema == ownSchema;
        const QString key = (own ? QStringLiteral("1") : QStringLiteral("0")) + relation.toUpper();
        if (!seen.contains(key)) {
            seen.insert(key);
            out.append({own, relation.toUpper()});
        }
    }
    for (const QJsonValue child : node.value(QLatin1String("Plans")).toArray())
        collectPlan(child.toObject(), ownSchema, out, seen, writes);
}

// The scans of each user table this session has counted and not yet
// reported: counted before and after the run, the difference is what the
// run read (the counts of earlier statements may still be pending too).
QHash<QString, qint64> pgScans(PGconn *c, const QString &statement)
{
    PgResult scanned(PQexec(c, "SELECT schemaname, relname, COALESCE(seq_scan, 0) + COALESCE(idx_scan, 0) "
                               "FROM pg_catalog.pg_stat_xact_user_tables"));
    if (PQresultStatus(scanned.r) != PGRES_TUPLES_OK)
        pgFail(c, scanned.r, statement);
    QHash<QString, qint64> out;
    for (int row = 0; row < PQntuples(scanned.r); ++row)
        out.insert(QString::fromUtf8(PQgetvalue(scanned.r, row, 0)) + QLatin1Char('.') + QString::fromUtf8(PQgetvalue(scanned.r, row, 1)),
                   QByteArray(PQgetvalue(scanned.r, row, 2)).toLongLong());
    return out;
}

QVariant pgValue(const PGresult *r, int row, int col)
{
    if (PQgetisnull(r, row, col))
        return QVariant();
    return QString::fromUtf8(PQgetvalue(r, row, col), PQgetlength(r, row, col));
}

ReadOnlyResult runOnPostgres(Database &db, const QString &statement, const std::function<void(const QList<ReadSource> &)> &allowed)
{
    if (db.transactionDepth() > 0)
        throw DbError(DbError::Kind::BadInput, QStringLiteral("A typed query runs outside any transaction"));
    // Nothing else of the program's may be pending on the connection.
    db.scalar(QStringLiteral("SELECT 1"));
    PGconn *c = driverHandle<PGconn *>(db, "PGconn*", "pg_conn*");
    const QByteArray text = statement.toUtf8();
    {
        // The extended protocol takes one statement only.
        PgResult prepared(PQprepare(c, kStatement, text.constData(), 0, nullptr));
        if (PQresultStatus(prepared.r) != PGRES_COMMAND_OK)
            pgFail(c, prepared.r, statement);
    }
    // Prepared statements outlive transactions: dropped once the read-only
    // transaction below has ended, however it ended.
    struct Deallocate {
        PGconn *c;
        ~Deallocate() { PQclear(PQexec(c, "DEALLOCATE kovra_typed_query")); }
    } deallocate{c};
    Transaction t(db);
    db.exec(QStringLiteral("SET TRANSACTION READ ONLY"));
    const QString own = db.schemaOf(db.owner());
    QList<ReadSource> sources;
    QSet<QString> seen;
    {
        PgResult plan(PQexec(c, "EXPLAIN (VERBOSE, FORMAT JSON) EXECUTE kovra_typed_query"));
        if (PQresultStatus(plan.r) != PGRES_TUPLES_OK)
            pgFail(c, plan.r, statement);
        bool writes = false;
        const QJsonArray plans = QJsonDocument::fromJson(QByteArray(PQgetvalue(plan.r, 0, 0))).array();
        for (const QJsonValue p : plans)
            collectPlan(p.toObject().value(QLatin1String("Plan")).toObject(), own, sources, seen, writes);
        if (writes)
            throw NotAQuery(kWrites);
    }
    allowed(sources);

    const QHash<QString, qint64> scansBefore = pgScans(c, statement);
    ReadOnlyResult out;
    {
        PgResult rows(PQexecPrepared(c, kStatement, 0, nullptr, nullptr, nullptr, 0));
        if (PQresultStatus(rows.r) != PGRES_TUPLES_OK)
            pgFail(c, rows.r, statement);
        const int n = PQnfields(rows.r);
        for (int i = 0; i < n; ++i)
            out.headings << QString::fromUtf8(PQfname(rows.r, i));
        const int count = PQntuples(rows.r);
        for (int row = 0; row < count; ++row) {
            QVariantList values;
            values.reserve(n);
            for (int i = 0; i < n; ++i)
                values << pgValue(rows.r, row, i);
            out.rows << values;
        }
    }
    // What the run actually read, functions that run text of their own
    // included: a table the plan did not show is refused all the same.
    QList<ReadSource> read;
    const QHash<QString, qint64> scansAfter = pgScans(c, statement);
    for (auto it = scansAfter.cbegin(); it != scansAfter.cend(); ++it)
        if (it.value() > scansBefore.value(it.key()))
            read.append({it.key().section(QLatin1Char('.'), 0, 0) == own, it.key().section(QLatin1Char('.'), 1).toUpper()});
    allowed(read);
    return out; // the transaction rolls back: nothing stays
}

} // namespace readonly_detail

ReadOnlyResult runReadOnly(Database &db, const QString &statement, const std::function<void(const QList<ReadSource> &)> &allowed)
{
    if (db.engine() == Engine::Postgres)
        return readonly_detail::runOnPostgres(db, statement, allowed);
    return readonly_detail::runOnSqlite(db, statement, allowed);
}

} // namespace kovra::db
