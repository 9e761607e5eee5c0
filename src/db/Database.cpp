#include "db/Database.h"

#include "core/Messages.h"
#include "core/Refusal.h"
#include "db/Clock.h"
#include "db/Dialect.h"
#include "db/FileWholeNumber.h"
#include "db/SqliteFileHolder.h"

#include <QAtomicInt>
#include <QElapsedTimer>
#include <QHash>
#include <QScopeGuard>
#include <QSqlDriver>
#include <QScopedValueRollback>
#include <QThread>
#include <QRegularExpression>
#include <algorithm>
#include <atomic>
#include <stdexcept>

namespace kovra::db {

struct Database::StatementWait {
    QString monitor;        // the connection that reads the server's locks; empty until needed
    bool noMonitor = false; // it could not be opened: the waits are not told
    qint64 process = 0;     // this session's server process
    qint64 blockedMs = 0;   // how long the statement has waited for a lock so far
    QElapsedTimer sinceStep;
    bool told = false;
    std::exception_ptr failure;
    QElapsedTimer fileWait; // a company file's wait for its write lock, since its first try
    qint64 nextTell = 0;    // when the window is told of it next
    qint64 nextLook = 0;    // when its holder is looked for next
    Dialect::FileHolder fileHolder; // whom it last found holding the file
    WaitHolder holder;      // whom a statement under OwnLockWaits was last seen waiting for
};

namespace {
// Outer transactions open on every connection of the process.
std::atomic<int> g_openTransactions{0};
} // namespace


namespace {
QAtomicInt g_connectionCounter;

QString sqlPreview(const QString &sql) { return sql.size() > 400 ? sql.left(400) + QStringLiteral("...") : sql; }
} // namespace

QVariant Database::bindable(const QVariant &v, bool written)
{
    if (!v.isValid())
        return QVariant(QMetaType::fromType<QString>());
    if (v.metaType() == QMetaType::fromType<Decimal>())
        return m_dialect->bindDecimal(*this, v.value<Decimal>(), written);
    if (v.metaType() == QMetaType::fromType<WholeNumber>())
        return m_dialect->bindWhole(v.value<WholeNumber>().value);
    switch (v.typeId()) {
    case QMetaType::QString: {
        const QString *text = static_cast<const QString *>(v.constData());
        if (text->isEmpty())
            return QVariant(QMetaType::fromType<QString>());
        if (text->contains(QChar(0)))
            throw DbError(DbError::Kind::BadInput, nulText(QStringLiteral("A text value")));
        return v;
    }
    case QMetaType::Bool:
        return QVariant(v.toBool() ? 1 : 0);
    case QMetaType::QDate:
        if (!v.toDate().isValid())
            return QVariant(QMetaType::fromType<QDate>());
        return v;
    default:
        return v;
    }
}

QString Database::nulText(const QString &what)
{
    return QStringLiteral("%1 holds a NUL character (code 0), which cannot be stored").arg(what);
}

namespace {
// The layer's own look-up of a table's facts, cached per table: neither
// counted nor failed by the test switch.
template <typename Fact, typename Read>
const QHash<QString, Fact> &cachedFacts(QHash<QString, QHash<QString, Fact>> &cache, const QString &tableName, qint64 &statements,
                                         int &failAt, Read read)
{
    auto known = cache.constFind(tableName);
    if (known != cache.cend())
        return *known;
    const qint64 seen = statements;
    const int at = failAt;
    failAt = 0;
    QHash<QString, Fact> facts;
    try {
        facts = read();
    } catch (...) {
        statements = seen;
        failAt = at;
        throw;
    }
    statements = seen;
    failAt = at;
    return *cache.insert(tableName, facts);
}
} // namespace

const QHash<QString, int> &Database::textWidths(const QString &tableName)
{
    return cachedFacts(m_textWidths, tableName, m_statements, m_failAt,
                       [&] { return m_dialect->textWidths(*this, tableName); });
}

const QHash<QString, NumberDigits> &Database::numberDigits(const QString &tableName)
{
    return cachedFacts(m_numberDigits, tableName, m_statements, m_failAt,
                       [&] { return m_dialect->numberDigits(*this, tableName); });
}

std::optional<NumberDigits> Database::numberDigits(const QString &tableName, const QString &column)
{
    const QHash<QString, NumberDigits> &all = numberDigits(tableName);
    const auto found = all.constFind(column.toUpper());
    if (found == all.cend())
        return std::nullopt;
    return *found;
}

const QHash<QString, int> &Database::storedTypeIds(const QString &tableName)
{
    return cachedFacts(m_storedTypes, tableName, m_statements, m_failAt,
                       [&] { return m_dialect->storedTypeIds(*this, tableName); });
}

Database::Database(const DataSource &source, const QString &owner) : m_source(source), m_owner(owner.toUpper())
{
    m_dialect = makeDialect(source.engine);
}

std::unique_ptr<Database> Database::open(const DataSource &source, const Login &login, const QString &owner, bool createSchema)
{
    requireIdentifier(owner);
    std::unique_ptr<Database> db(new Database(source, owner));
    db->m_connectionName = QStringLiteral("kovra-%1").arg(g_connectionCounter.fetchAndAddRelaxed(1));
    db->m_db = QSqlDatabase::addDatabase(db->m_dialect->driverName(), db->m_connectionName);
    db->m_dialect->prepareConnection(db->m_db, source, login.user, login.password, createSchema);
    const QString opening = QStringLiteral("the company was not opened");
    sqlite_holder::engineRefusal(); // none of an earlier open's
    if (!db->m_db.open()) {
        if (auto entry = sqlite_holder::engineRefusal())
            throw DbError(DbError::Kind::Refused, entry->text(opening));
        const QSqlError e = db->m_db.lastError();
        DbError err = DbError::fromSql(e, QString());
        // A failed open is always a connection failure, whatever the code says.
        throw DbError(DbError::Kind::ConnectionLost, err.text(), err.nativeCode());
    }
    {
        // the engine opens what it keeps beside the file as it first reads it
        const QScopedValueRollback<QString> outcome(db->m_engineOutcome, opening);
        if (createSchema)
            for (const auto &s : db->m_dialect->createSchema(db->schemaOf(db->m_owner)))
                db->exec(s);
        db->m_dialect->onOpen(*db);
    }
    Messages::setTransactionProbe(&Database::openTransactions);
    return db;
}

Database::~Database()
{
    try {
        endPendingWrite(true);
    } catch (...) {
    }
    if (m_db.isOpen()) {
        if (m_depth > 0) {
            m_db.exec(QStringLiteral("ROLLBACK"));
            m_dialect->transactionEnded(*this);
        }
        m_dialect->onClose(*this);
        m_db.close();
    }
    if (m_depth > 0) {
        m_depth = 0;
        --g_openTransactions;
    }
    m_db = QSqlDatabase();
    if (!m_connectionName.isEmpty())
        QSqlDatabase::removeDatabase(m_connectionName);
    if (m_wait && !m_wait->monitor.isEmpty()) {
        QSqlDatabase::database(m_wait->monitor, false).close();
        QSqlDatabase::removeDatabase(m_wait->monitor);
    }
}

QString Database::schemaOf(const QString &owner) const
{
    requireIdentifier(owner);
    const QString up = owner.toUpper();
    return m_dialect->schemaOf(up, up == m_owner, m_attached.value(up));
}

QString Database::table(const QString &name) const
{
    requireIdentifier(name);
    if (!m_staged.isEmpty()) {
        const auto staged = m_staged.constFind(name.toUpper());
        if (staged != m_staged.cend())
            return *staged;
    }
    return m_dialect->qualifiedTable(schemaOf(m_owner), name);
}

void Database::stageTable(const QString &name, const QString &workTable)
{
    requireIdentifier(name);
    if (workTable.isEmpty()) {
        m_staged.remove(name.toUpper());
        return;
    }
    requireIdentifier(workTable);
    m_staged.insert(name.toUpper(), workTable);
}

QString Database::linkedTable(const QString &name, const QString &link) const
{
    requireIdentifier(name);
    return schemaOf(link) + QLatin1Char('.') + name;
}

namespace {

// {TEXT:TYPE:OLD.col}: a row value of a trigger as the audit log keeps it.
QString valueTextToken(const Dialect &dialect, const QString &spec)
{
    static const QRegularExpression form(QStringLiteral(R"(^(TEXT|INTEGER|NUMERIC|DATE|TIMESTAMP):((?:OLD|NEW)\.[A-Za-z_][A-Za-z0-9_]*)$)"));
    const auto m = form.match(spec);
    if (!m.hasMatch())
        throw DbError(DbError::Kind::BadInput, QStringLiteral("Bad value token {TEXT:%1}").arg(spec));
    static const QHash<QString, ColumnType> types{{QStringLiteral("TEXT"), ColumnType::Text},
                                                 {QStringLiteral("INTEGER"), ColumnType::Integer},
                                                 {QStringLiteral("NUMERIC"), ColumnType::Numeric},
                                                 {QStringLiteral("DATE"), ColumnType::Date},
                                                 {QStringLiteral("TIMESTAMP"), ColumnType::Timestamp}};
    return dialect.valueText(m.captured(2), types.value(m.captured(1)));
}

} // namespace

QString Database::sql(const QString &text) const
{
    QString out;
    out.reserve(text.size() + 64);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\'')) {
            // copy a quoted literal unchanged
            qsizetype j = i + 1;
            while (j < n) {
                if (text[j] == QLatin1Char('\'')) {
                    if (j + 1 < n && text[j + 1] == QLatin1Char('\'')) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            out += text.mid(i, j - i + 1);
            i = j;
            continue;
        }
        if (c != QLatin1Char('{')) {
            out += c;
            continue;
        }
        const qsizetype close = text.indexOf(QLatin1Char('}'), i);
        if (close < 0)
            throw DbError(DbError::Kind::BadInput, QStringLiteral("Unclosed { in SQL"), QString(), sqlPreview(text));
        const QString token = text.mid(i + 1, close - i - 1);
        if (token == QLatin1String("NEXTVAL")) {
            out += m_dialect->nextval(schemaOf(m_owner), QStringLiteral("SYSDBSEQUENCE"));
        } else if (token.startsWith(QLatin1String("NEXTVAL:"))) {
            const QString seq = token.mid(8);
            requireIdentifier(seq);
            out += m_dialect->nextval(schemaOf(m_owner), seq);
        } else if (token == QLatin1String("TODAY")) {
            out += m_dialect->serverDate();
        } else if (token == QLatin1String("NOW")) {
            out += m_dialect->serverTimestamp();
        } else if (token == QLatin1String("SESSION_ROLE")) {
            out += m_dialect->sessionRoleExpr();
        } else if (token == QLatin1String("CLIENT_ADDRESS")) {
            out += m_dialect->clientAddressExpr();
        } else if (token == QLatin1String("SKIP_LOCKED")) {
            out += m_dialect->skipLockedClause();
        } else if (token.startsWith(QLatin1String("STORED:"))) {
            const QString name = token.mid(7);
            requireIdentifier(name);
            out += m_dialect->qualifiedTable(schemaOf(m_owner), name);
        } else if (token.startsWith(QLatin1String("CURRVAL:"))) {
            const QString seq = token.mid(8);
            requireIdentifier(seq);
            out += m_dialect->currval(schemaOf(m_owner), seq);
        } else if (token.startsWith(QLatin1String("TEXT:"))) {
            out += valueTextToken(*m_dialect, token.mid(5));
        } else if (token.startsWith(QLatin1String("SETTING:"))) {
            const QString key = token.mid(8);
            requireIdentifier(key);
            out += m_dialect->sessionValue(key);
        } else if (token.contains(QLatin1Char('@'))) {
            const QString name = token.section(QLatin1Char('@'), 0, 0);
            out += linkedTable(name, token.section(QLatin1Char('@'), 1));
        } else {
            out += table(token);
        }
        i = close;
    }
    return out;
}

namespace window_handler {
thread_local int t_depth = 0;
}

WindowHandler::WindowHandler() { ++window_handler::t_depth; }
WindowHandler::~WindowHandler() { --window_handler::t_depth; }
bool WindowHandler::here() { return window_handler::t_depth > 0; }

void Database::refuseFromHere(const QString &sql) const
{
    if (const QSqlDriver *driver = m_db.driver(); driver && driver->thread() != QThread::currentThread())
        throw std::logic_error(QStringLiteral("A statement was sent to the connection from a thread that has not got it (a window's, "
                                              "while a run has it): %1")
                                   .arg(sqlPreview(sql))
                                   .toStdString());
    if (m_refuseInHandlers && WindowHandler::here())
        throw std::logic_error(QStringLiteral("A window's handler sent a statement on the window's thread: %1").arg(sqlPreview(sql)).toStdString());
}

void Database::count(const QString &sql)
{
    refuseFromHere(sql);
    if (m_upkeep > 0)
        return;
    ++m_statements;
    if (m_failAt > 0 && --m_failAt == 0)
        throw DbError(DbError::Kind::Injected, QStringLiteral("Injected failure"), QString(), sqlPreview(sql));
    if (m_slowMs > 0) {
        QThread::msleep(m_slowMs);
        // (a stop meanwhile ends the statement, as it ends one at work)
        refuseWhenStopped();
    }
}

void Database::moveToThread(QThread *thread)
{
    if (QSqlDriver *driver = m_db.driver())
        driver->moveToThread(thread);
    // (a connection is found by its name only on the thread its driver belongs to)
    if (m_wait && !m_wait->monitor.isEmpty())
        if (QSqlDriver *driver = QSqlDatabase::database(m_wait->monitor, false).driver())
            driver->moveToThread(thread);
}

void Database::stopWhen(std::shared_ptr<const std::atomic<bool>> stop, const RunStopped &stopped)
{
    m_stop = std::move(stop);
    m_stopped = m_stop ? std::make_unique<RunStopped>(stopped) : nullptr;
}

std::function<void()> Database::statementInterrupter() { return m_dialect->statementInterrupter(*this); }

void Database::endPendingWrite(bool abandon)
{
    if (PendingWrite *w = m_pending) {
        m_pending = nullptr;
        w->endPending(abandon);
    }
}

void Database::bindAll(QSqlQuery &q, const QVariantList &binds, const ReckonedStatement *reckoned)
{
    if (!reckoned || reckoned->sources.isEmpty()) {
        for (qsizetype i = 0; i < binds.size(); ++i)
            q.addBindValue(bindable(binds[i], reckoned && reckoned->writes.value(i)));
        return;
    }
    // the values in the order of the text's "?" (one bound twice where the statement is written so)
    for (qsizetype i = 0; i < reckoned->sources.size(); ++i)
        q.addBindValue(bindable(binds.value(reckoned->sources[i]), reckoned->writes.value(i)));
}

void Database::applyClock()
{
    // Not a statement of the caller's: it is neither counted nor failed.
    m_clockEpoch = Clock::epoch();
    const auto fixed = Clock::fixed();
    const QString value = fixed ? fixed->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
    m_sessionValues.insert(QByteArrayLiteral("CLOCK"), value.toUtf8());
    m_dialect->applyClock(*this, value);
}

QSqlQuery Database::run(const QString &text, const QVariantList &binds)
{
    refuseWhileTelling(text);
    rethrowWaitFailure();
    refuseWhenStopped();
    endPendingWrite();
    // Applied between transactions: a rolled-back transaction would take a
    // PostgreSQL session setting back with it.
    if (m_clockEpoch != Clock::epoch() && m_depth == 0)
        applyClock();
    const QString s = sql(text);
    count(s);
    return runExpanded(s, binds);
}

void Database::refuseWriteFault()
{
    if (const QString fault = m_dialect->takeWriteFault(*this); !fault.isEmpty())
        throw DbError(DbError::Kind::Other, QStringLiteral("A number reached the company file around its write rule: ") + fault);
}

QSqlQuery Database::runExpanded(const QString &statement, const QVariantList &binds)
{
    refuseWriteFault();
    const auto reckoned = m_dialect->reckoned(statement);
    if (reckoned && !reckoned->refusal.isEmpty())
        throw refused(DbError(DbError::Kind::BadInput, reckoned->refusal, QString(), sqlPreview(statement)));
    const QString &s = reckoned ? reckoned->text : statement;
    sqlite_holder::engineRefusal(); // a refusal's words belong to the statement it failed
    QSqlQuery q = m_dialect->newQuery(*this);
    q.setForwardOnly(true);
    m_dialect->prepareQuery(q);
    bool ok;
    if (binds.isEmpty()) {
        ok = q.exec(s);
    } else {
        ok = q.prepare(s);
        if (ok) {
            bindAll(q, binds, reckoned.get());
            ok = q.exec();
        }
    }
    rethrowWaitFailure();
    if (!ok) {
        // the engine's word for a statement the stop interrupted is not the operator's
        refuseWhenStopped();
        throw refused(m_dialect->refusal(DbError::fromSql(q.lastError(), sqlPreview(s)), binds));
    }
    refuseWriteFault();
    return q;
}

DbError Database::refused(DbError e)
{
    // the engine failed a statement as it opened a file it may not open: its words
    if (auto entry = sqlite_holder::engineRefusal())
        e = DbError(DbError::Kind::Refused, entry->text(m_engineOutcome), e.nativeCode(), e.sql());
    if (m_refused.size() == 20)
        m_refused.removeFirst();
    m_refused << e.text();
    return e;
}

QVariant Database::execUncounted(const QString &sql, const QVariantList &binds)
{
    refuseFromHere(sql);
    refuseWhileTelling(sql);
    endPendingWrite();
    QSqlQuery q = runExpanded(sql, binds);
    const QVariant v = q.next() ? fileWholeRead(q.value(0)) : QVariant();
    q.finish();
    return v;
}

int Database::exec(const QString &sql, const QVariantList &binds)
{
    QSqlQuery q = run(sql, binds);
    const int n = q.numRowsAffected();
    q.finish();
    return n;
}

Query Database::query(const QString &sql, const QVariantList &binds) { return Query(run(sql, binds), this); }

QVariant Database::scalar(const QString &sql, const QVariantList &binds)
{
    QSqlQuery q = run(sql, binds);
    QVariant v = q.next() ? fileWholeRead(q.value(0)) : QVariant();
    q.finish();
    return v;
}

QStringList Database::texts(const QString &sql, const QVariantList &binds)
{
    QStringList out;
    Query q = query(sql, binds);
    while (q.next())
        out << q.text(0);
    return out;
}

QVariant Database::scalarSingle(const QString &sql, const QVariantList &binds)
{
    QSqlQuery q = run(sql, binds);
    QVariant v;
    if (q.next()) {
        v = fileWholeRead(q.value(0));
        if (q.next())
            throw DbError(DbError::Kind::TooManyRows, QStringLiteral("single-row subquery returns more than one row"),
                          QString(), sqlPreview(sql));
    }
    q.finish();
    return v;
}

bool Database::exists(const QString &sql, const QVariantList &binds)
{
    // The server answers one row and stops at the first match: a query that
    // finds many rows would otherwise send them all to be thrown away.
    QSqlQuery q = run(QStringLiteral("SELECT CASE WHEN EXISTS (") + sql + QStringLiteral(") THEN 1 ELSE 0 END"), binds);
    const bool found = q.next() && q.value(0).toInt() == 1;
    q.finish();
    return found;
}

void Database::execScript(const QStringList &statements)
{
    refuseWhileTelling(statements.value(0));
    refuseWhenStopped();
    endPendingWrite();
    if (!m_dialect->runsScripts()) {
        for (const auto &s : statements)
            exec(s);
        return;
    }
    if (m_clockEpoch != Clock::epoch() && m_depth == 0)
        applyClock();
    QString script;
    for (const auto &s : statements) {
        const QString expanded = sql(s);
        count(expanded);
        script += expanded + QStringLiteral(";\n");
    }
    if (script.isEmpty())
        return;
    try {
        m_dialect->runScript(*this, script);
    } catch (const DbError &e) {
        refuseWhenStopped();
        throw refused(e);
    }
}

Database::Prepared::Prepared(Database &db, const QString &sql)
    : m_db(db), m_sql(db.sql(sql)), m_q(db.m_dialect->newQuery(db))
{
    if (const auto reckoned = db.m_dialect->reckoned(m_sql)) {
        if (!reckoned->refusal.isEmpty())
            throw db.refused(DbError(DbError::Kind::BadInput, reckoned->refusal, QString(), sqlPreview(m_sql)));
        m_sql = reckoned->text;
        m_reckoned = reckoned;
    }
    m_q.setForwardOnly(true);
    if (!m_q.prepare(m_sql))
        throw db.refused(DbError::fromSql(m_q.lastError(), sqlPreview(m_sql)));
}

int Database::Prepared::exec(const QVariantList &binds)
{
    m_db.refuseWhileTelling(m_sql);
    m_db.refuseWhenStopped();
    m_db.endPendingWrite();
    m_db.count(m_sql);
    if (!m_reckoned || m_reckoned->sources.isEmpty()) {
        for (int i = 0; i < binds.size(); ++i)
            m_q.bindValue(i, m_db.bindable(binds[i], m_reckoned && m_reckoned->writes.value(i)));
    } else {
        for (int i = 0; i < int(m_reckoned->sources.size()); ++i)
            m_q.bindValue(i, m_db.bindable(binds.value(m_reckoned->sources[i]), m_reckoned->writes.value(i)));
    }
    sqlite_holder::engineRefusal();
    const bool ok = m_q.exec();
    m_db.rethrowWaitFailure();
    if (!ok) {
        m_db.refuseWhenStopped();
        throw m_db.refused(m_db.m_dialect->refusal(DbError::fromSql(m_q.lastError(), sqlPreview(m_sql)), binds));
    }
    m_db.refuseWriteFault();
    const int n = m_q.numRowsAffected();
    m_q.finish();
    return n;
}

Database::Prepared Database::prepare(const QString &sql) { return Prepared(*this, sql); }

LeanRead::LeanRead(Database &db) : m_db(db)
{
    if (m_db.transactionDepth() > 0)
        return;
    m_db.dialect().leanRead(m_db, true);
    m_on = true;
}

LeanRead::~LeanRead()
{
    if (!m_on)
        return;
    try {
        m_db.dialect().leanRead(m_db, false);
    } catch (...) {
        // a lost connection is told by the next statement
    }
}

RoomyRead::RoomyRead(Database &db, int megabytes) : m_db(db) { m_db.dialect().readMemory(m_db, megabytes); }

RoomyRead::~RoomyRead()
{
    try {
        m_db.dialect().readMemory(m_db, 0);
    } catch (...) {
        // a lost connection is told by the next statement
    }
}

SharedScan::SharedScan(Database &db) : m_db(db) { m_db.dialect().sharedScan(m_db, true); }

SharedScan::~SharedScan()
{
    try {
        m_db.dialect().sharedScan(m_db, false);
    } catch (...) {
        // a lost connection is told by the next statement
    }
}

JoinsWithoutLoops::JoinsWithoutLoops(Database &db) : m_db(db) { m_db.dialect().setJoinsWithoutLoops(m_db, true); }

JoinsWithoutLoops::~JoinsWithoutLoops()
{
    try {
        m_db.dialect().setJoinsWithoutLoops(m_db, false);
    } catch (...) {
        // a lost connection is told by the next statement
    }
}

int Database::openTransactions() { return g_openTransactions.load(); }

void Database::lockRows(const QString &table, const QString &keyColumn, QList<qint64> keys)
{
    const QString clause = m_dialect->rowLockClause();
    if (clause.isEmpty() || keys.isEmpty())
        return;
    if (m_depth == 0)
        throw DbError(DbError::Kind::Other, QStringLiteral("Rows are locked inside a transaction"));
    requireIdentifier(keyColumn);
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    constexpr qsizetype chunk = 1000;
    for (qsizetype from = 0; from < keys.size(); from += chunk) {
        const qsizetype n = std::min(chunk, keys.size() - from);
        QVariantList binds;
        binds.reserve(n);
        for (qsizetype i = from; i < from + n; ++i)
            binds << keys.at(i);
        QStringList marks(n, QStringLiteral("?"));
        query(QStringLiteral("SELECT %1 FROM %2 WHERE %1 IN (%3) ORDER BY %1").arg(keyColumn, table, marks.join(QLatin1Char(',')))
                  + clause,
              binds);
    }
}

namespace {
thread_local WaitWatch t_waitWatch;
std::atomic<int> g_lockWait{30000};
constexpr int WaitStepMs = 250;

// What the company file is kept in, and by whom, as the waiting operator
// is told: "being written by OPER2's run (...)".
QString fileWriter(const Dialect::FileHolder &h)
{
    const QString state = h.state.isEmpty() ? QStringLiteral("being written") : h.state;
    return state + QStringLiteral(" by ") + (h.who.isEmpty() ? QStringLiteral("another operator's run") : h.who);
}

Refusal companyFileHeld(const Dialect::FileHolder &h)
{
    return Refusal(QStringLiteral("The company file is still %1: nothing was posted. Run it again when %2 has ended.")
                       .arg(fileWriter(h), h.until.isEmpty() ? QStringLiteral("that run") : h.until),
                   QString(), QStringLiteral("Validate"));
}
} // namespace

WaitWatch &threadWaitWatch() { return t_waitWatch; }
int lockWait() { return g_lockWait.load(); }
void setLockWait(int ms) { g_lockWait.store(ms); }


namespace statement_wait {

// What another session's name says of it, in the characters a message shows as they are.
QString plainName(const QString &name)
{
    QString out;
    for (const QChar c : name.left(63))
        if (c.isLetterOrNumber() || QStringLiteral(" ._:/-").contains(c))
            out += c;
    return out.trimmed();
}

struct Held {
    QString what;   // "the table CUBILL"
    QString who;    // "role ravi (process 4242, psql)"
    QString run;    // "ANITA's run", when a run of the program holds it
    QString undone; // "nothing was posted"
    QString again;  // "Run it again"
};

// `table` and `kind` what the server says is waited for, `holder` the
// session that holds it; `held`, `undone` and `again` what the connection is
// told its wait is for (WaitAbout).
Held heldOf(const QString &table, const QString &kind, const Database::WaitHolder &holder, const QString &held, const QString &undone,
            const QString &again)
{
    Held h;
    h.undone = undone;
    h.again = again;
    if (!held.isEmpty())
        h.what = held;
    else if (table.isEmpty())
        h.what = QStringLiteral("the company's data");
    else if (kind == QLatin1String("relation"))
        h.what = QStringLiteral("the table ") + plainName(table);
    else
        h.what = QStringLiteral("a row of ") + plainName(table);
    const QString app = plainName(holder.application);
    // A run of the program announces its day while it holds it; the user
    // named is the one the server signed the session in as (an owner's
    // session is taken at its word).
    const bool announces = app.startsWith(QLatin1String("kovra-day "));
    const QString user = plainName(announces ? holder.user(app.section(QLatin1Char(' '), 4)) : holder.signedIn);
    if (!user.isEmpty())
        h.run = user + QStringLiteral("'s run");
    // What the server says of the session, never what the session says of
    // itself (its application name, which it sets as it likes).
    const QString about = QStringLiteral("process %1").arg(holder.process);
    if (!h.run.isEmpty())
        h.who = QStringLiteral("%1 (role %2, %3)").arg(h.run, plainName(holder.role), about);
    else
        h.who = QStringLiteral("role %1 (%2)").arg(plainName(holder.role), about);
    return h;
}

QString gaveUpText(const Held &h)
{
    QString what = h.what;
    what[0] = what[0].toUpper();
    return QStringLiteral("%1 is still held by %2: %3. %4 when %5 has ended.")
        .arg(what, h.who, h.undone, h.again, h.run.isEmpty() ? QStringLiteral("that session") : h.run);
}

// The holder's columns of Dialect::lockWaitQuery and lockHolderQuery, from `first`.
Database::WaitHolder holderAt(const QSqlQuery &q, int first)
{
    return {q.value(first).toLongLong(), plainName(q.value(first + 1).toString()), plainName(q.value(first + 2).toString()),
            plainName(q.value(first + 3).toString()), q.value(first + 4).toBool()};
}

} // namespace statement_wait

void Database::refuseWhileTelling(const QString &sql) const
{
    if (m_telling)
        throw DbError(DbError::Kind::Busy,
                      QStringLiteral("A run of this session waits for another session's lock: nothing else runs on its connection meanwhile"),
                      QString(), sqlPreview(sql));
}

bool Database::openMonitor()
{
    StatementWait &w = *m_wait;
    if (w.noMonitor)
        return false;
    if (w.monitor.isEmpty()) {
        // The statement's own connection is busy with it: another one looks.
        w.process = m_dialect->serverProcess(*this);
        const QString name = m_connectionName + QStringLiteral("-locks");
        bool opened = false;
        {
            QSqlDatabase monitor = QSqlDatabase::cloneDatabase(m_db, name);
            opened = monitor.open();
        }
        if (!opened) {
            QSqlDatabase::removeDatabase(name);
            w.noMonitor = true;
            return false;
        }
        w.monitor = name;
    }
    return true;
}

QString Database::lockWaitedFor()
{
    using namespace statement_wait;
    StatementWait &w = *m_wait;
    const QString sql = m_dialect->lockWaitQuery(schemaOf(m_owner));
    if (sql.isEmpty() || !openMonitor())
        return QString();
    QSqlQuery q(QSqlDatabase::database(w.monitor, false));
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        return QString();
    q.addBindValue(w.process);
    if (!q.exec() || !q.next())
        return QString();
    const Held h = heldOf(q.value(5).toString(), q.value(6).toString(), holderAt(q, 0), m_waitHeld, m_waitUndone, m_waitAgain);
    return h.what + QStringLiteral(" is held by ") + h.who + QLatin1Char('\n') + gaveUpText(h);
}

void Database::noteLockHolder()
{
    using namespace statement_wait;
    StatementWait &w = *m_wait;
    const QString sql = m_dialect->lockHolderQuery(schemaOf(m_owner));
    if (sql.isEmpty() || !openMonitor())
        return;
    QSqlQuery q(QSqlDatabase::database(w.monitor, false));
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        return;
    q.addBindValue(w.process);
    // A look that finds no one (the holder ending as it looked) keeps what an earlier one saw.
    if (q.exec() && q.next())
        w.holder = holderAt(q, 0);
}

Database::WaitAbout::WaitAbout(Database &db, const QString &held, const QString &undone, const QString &again)
    : m_db(db), m_held(std::exchange(db.m_waitHeld, held)), m_undone(std::exchange(db.m_waitUndone, undone)),
      m_again(std::exchange(db.m_waitAgain, again))
{
}

Database::WaitAbout::~WaitAbout()
{
    m_db.m_waitHeld = m_held;
    m_db.m_waitUndone = m_undone;
    m_db.m_waitAgain = m_again;
}

Database::WaitHolder Database::takeLockHolder()
{
    return m_wait ? std::exchange(m_wait->holder, WaitHolder{}) : WaitHolder{};
}

bool Database::statementWaits()
{
    if (m_upkeep > 0 || m_telling)
        return true;
    if (m_ownWaits > 0) {
        if (!m_wait)
            m_wait = std::make_unique<StatementWait>();
        noteLockHolder();
        return true;
    }
    if (!m_wait)
        m_wait = std::make_unique<StatementWait>();
    StatementWait &w = *m_wait;
    qint64 step = WaitStepMs;
    if (w.sinceStep.isValid())
        step = w.sinceStep.restart();
    else
        w.sinceStep.start();
    try {
        const QString held = lockWaitedFor();
        if (held.isEmpty())
            return true; // at work, not waiting
        w.blockedMs += step;
        if (w.blockedMs >= lockWait()) {
            w.failure = std::make_exception_ptr(Refusal(held.section(QLatin1Char('\n'), 1), QString(), QStringLiteral("Validate")));
            return false;
        }
        if (const WaitWatch watch = t_waitWatch) {
            w.told = true;
            const QScopedValueRollback<bool> telling(m_telling, true);
            watch(QStringLiteral("Waiting: ") + held.section(QLatin1Char('\n'), 0, 0));
        }
        return true;
    } catch (...) {
        // the operator stopped the run meanwhile, or the window could not be told
        w.failure = std::current_exception();
        return false;
    }
}

void Database::statementWaitEnded()
{
    if (!m_wait)
        return;
    StatementWait &w = *m_wait;
    w.sinceStep.invalidate();
    w.blockedMs = 0;
    if (!std::exchange(w.told, false))
        return;
    if (const WaitWatch watch = t_waitWatch) {
        try {
            const QScopedValueRollback<bool> telling(m_telling, true);
            watch(QString());
        } catch (...) {
            if (!w.failure)
                w.failure = std::current_exception();
        }
    }
}

bool Database::companyFileWaits(int tries)
{
    if (!m_wait)
        m_wait = std::make_unique<StatementWait>();
    StatementWait &w = *m_wait;
    if (tries == 0 || !w.fileWait.isValid()) {
        w.fileWait.start();
        w.nextTell = WaitStepMs;
        w.nextLook = 0;
        w.fileHolder = {};
    }
    const qint64 bound = lockWait();
    qint64 waited = w.fileWait.elapsed();
    // The holder is looked for within what is left of the wait, a step at
    // most (a look that takes longer answers a later try, and the ways out
    // are asked meanwhile): once a step, and at each try of the wait's last
    // step, so that a wait that ends names whom it last found holding the
    // file (a holder letting go as the wait ends is no longer found, and
    // named all the same).
    if (waited < bound && (waited >= w.nextLook || bound - waited <= WaitStepMs)) {
        w.nextLook = waited + WaitStepMs;
        const Dialect::FileHolder seen = m_dialect->fileHolder(*this, int(std::min<qint64>(bound - waited, WaitStepMs)));
        if (!seen.who.isEmpty())
            w.fileHolder = seen;
        waited = w.fileWait.elapsed();
    }
    if (waited >= bound) {
        w.fileWait.invalidate();
        if (!w.failure)
            w.failure = std::make_exception_ptr(companyFileHeld(w.fileHolder));
        return false;
    }
    if (waited >= w.nextTell && m_ownWaits == 0 && !m_telling) {
        w.nextTell = waited + WaitStepMs;
        if (const WaitWatch watch = t_waitWatch) {
            w.told = true;
            try {
                const QScopedValueRollback<bool> telling(m_telling, true);
                watch(QStringLiteral("Waiting: the company file is ") + fileWriter(w.fileHolder));
            } catch (...) {
                w.fileWait.invalidate();
                w.failure = std::current_exception();
                return false;
            }
        }
    }
    QThread::msleep(ulong(std::clamp<qint64>(bound - w.fileWait.elapsed(), 0, 10)));
    return true;
}

void Database::rethrowWaitFailure()
{
    if (m_wait) {
        // the company file's wait is over, whether it got the file, gave up
        // or was stopped: the window says so
        m_wait->fileWait.invalidate();
        statementWaitEnded();
    }
    if (m_wait && m_wait->failure)
        std::rethrow_exception(std::exchange(m_wait->failure, nullptr));
}

void Database::refuseWhenStopped() const
{
    if (m_stop && m_stop->load())
        throw *m_stopped;
}

void Database::beginOuter()
{
    try {
        // A company file waits here for its write lock, told to the window
        // meanwhile (companyFileWaits).
        m_dialect->transactionStarting(*this);
        exec(m_dialect->beginStatement());
    } catch (const DbError &e) {
        if (e.kind() == DbError::Kind::Busy && m_dialect->waitsAtBegin())
            throw companyFileHeld(m_dialect->fileHolder(*this, WaitStepMs));
        throw;
    }
}

void Database::begin()
{
    if (m_depth == 0)
        beginOuter();
    else
        exec(QStringLiteral("SAVEPOINT kovra_sp%1").arg(m_depth));
    if (++m_depth == 1)
        ++g_openTransactions;
}

void Database::commit()
{
    if (m_depth <= 0)
        throw DbError(DbError::Kind::Other, QStringLiteral("No transaction to commit"));
    if (m_depth == 1) {
        exec(QStringLiteral("COMMIT"));
        // once the file is let go (a COMMIT refused leaves it to the rollback)
        m_dialect->transactionEnded(*this);
    } else
        exec(QStringLiteral("RELEASE SAVEPOINT kovra_sp%1").arg(m_depth - 1));
    if (--m_depth == 0) {
        --g_openTransactions;
        refreshLoaded();
    }
}

void Database::rollback()
{
    if (m_depth <= 0)
        return;
    endPendingWrite(true);
    const bool outer = --m_depth == 0;
    if (outer) {
        --g_openTransactions;
        m_loaded.clear();
    }
    const auto ended = qScopeGuard([this, outer] {
        if (outer)
            m_dialect->transactionEnded(*this);
    });
    // A rollback must not be refused by the failure switch of tests.
    QSqlQuery q(m_db);
    const QString s = m_depth == 0 ? QStringLiteral("ROLLBACK")
                                   : QStringLiteral("ROLLBACK TO SAVEPOINT kovra_sp%1").arg(m_depth);
    if (m_upkeep == 0)
        ++m_statements;
    if (!q.exec(s))
        throw DbError::fromSql(q.lastError(), s);
    if (m_depth > 0) {
        QSqlQuery r(m_db);
        r.exec(QStringLiteral("RELEASE SAVEPOINT kovra_sp%1").arg(m_depth));
    }
}

Transaction::~Transaction()
{
    if (!m_done) {
        try {
            m_db.rollback();
        } catch (...) {
            // the connection is gone; nothing was committed
        }
    }
}

void Transaction::commit()
{
    m_db.commit();
    m_done = true;
}

} // namespace kovra::db
