#pragma once

#include "core/Refusal.h"
#include "db/DataSource.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "db/SqliteReckoning.h"
#include "db/TableDecl.h"

#include <QHash>
#include <QPair>
#include <QSqlDatabase>
#include <QVariantList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QThread;

namespace kovra::db {

class Dialect;
struct TableDecl;

// The refusal of a run its operator stopped (Database::stopWhen): what the
// run left undone, in the run's own words.
class RunStopped : public Refusal {
public:
    using Refusal::Refusal;
};

// What a run's window is told while the run waits for a lock another session
// holds (a day's hold, a SQLite company's write lock): the text, then an
// empty text once the wait ends. One per thread (see ScopedDayWaitWatch).
using WaitWatch = std::function<void(const QString &waiting)>;
WaitWatch &threadWaitWatch();
// How long a run waits for a lock another session holds before it is
// refused, in milliseconds (30 seconds); tests shorten it.
int lockWait();
void setLockWait(int ms);

// While it lives, this thread works a handler of a window (a button's, a
// key's, a box left: ui::FormKit::guarded), whose reads and writes of a
// day's rows belong off the window's thread (ui::runOffThread). A test may
// have a connection refuse every statement sent meanwhile
// (Database::refuseInWindowHandlers).
class WindowHandler {
public:
    WindowHandler();
    ~WindowHandler();
    WindowHandler(const WindowHandler &) = delete;
    WindowHandler &operator=(const WindowHandler &) = delete;
    // This thread works a window's handler now.
    static bool here();
};

// The one connection of a session, on SQLite or PostgreSQL.
//
// SQL is written once. Tables are written as {NAME} and expanded to the
// company's qualified name; {NAME@LINK} names a table of a linked schema;
// {NEXTVAL} (or {NEXTVAL:SEQ}) draws the common sequence inline; {TODAY} is
// the server's date and {NOW} its date and time; {SESSION_ROLE} and
// {CLIENT_ADDRESS} the session's database role and the client's address as
// the server knows them (null on a company file); {SKIP_LOCKED} ends a
// SELECT that locks the rows it reads but those another transaction holds
// (Dialect::skipLockedClause); {STORED:NAME} is the
// company's table itself while its rows are staged (see stageTable). Values are always bound ("?"): empty text binds as NULL,
// as Oracle stores it; a Decimal binds as a number on both engines (see bindable()); a QDate as a date.
class Database {
public:
    struct Login {
        QString user;
        QString password;
    };

    // Opens the connection; throws DbError (ConnectionLost for a refused or
    // missing server). `owner` is the company's schema owner: on PostgreSQL the
    // schema that holds its tables (created when missing when `createSchema`).
    static std::unique_ptr<Database> open(const DataSource &source, const Login &login, const QString &owner,
                                          bool createSchema = false);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    Engine engine() const { return m_source.engine; }
    const Dialect &dialect() const { return *m_dialect; }
    const DataSource &source() const { return m_source; }
    // The schema owner in upper case (Main.user).
    const QString &owner() const { return m_owner; }
    // The engine's name of the schema that holds an owner's tables:
    // PostgreSQL: the owner in lower case; SQLite: "main" for the session's
    // owner, else the attached file of that owner.
    QString schemaOf(const QString &owner) const;
    QString table(const QString &name) const;
    QString linkedTable(const QString &name, const QString &link) const;
    // Expands the {…} forms described above; text in quotes is left alone.
    QString sql(const QString &text) const;

    // Runs a statement; returns the rows it changed.
    int exec(const QString &sql, const QVariantList &binds = {});
    Query query(const QString &sql, const QVariantList &binds = {});
    // First column of the first row; a null QVariant when there is no row.
    QVariant scalar(const QString &sql, const QVariantList &binds = {});
    // As scalar(), but a second row is an error (TooManyRows): a look-up that
    // must find one row at most.
    QVariant scalarSingle(const QString &sql, const QVariantList &binds = {});
    // The first column of every row, as text, in the statement's order.
    QStringList texts(const QString &sql, const QVariantList &binds = {});
    bool exists(const QString &sql, const QVariantList &binds = {});
    // Runs statements without bound values in order, in as few calls to the
    // server as the engine allows (each still counts as one statement).
    void execScript(const QStringList &statements);

    // A statement prepared once and run many times (bulk inserts).
    class Prepared {
    public:
        int exec(const QVariantList &binds);
    private:
        friend class Database;
        Prepared(Database &db, const QString &sql);
        Database &m_db;
        QString m_sql;
        std::shared_ptr<const ReckonedStatement> m_reckoned; // how the file runs it (SqliteReckoning.h)
        QSqlQuery m_q;
    };
    Prepared prepare(const QString &sql);

    // Transactions nest: the outer one is the database transaction, inner ones
    // are savepoints. Prefer the RAII Transaction class.
    void begin();
    void commit();
    void rollback();
    int transactionDepth() const { return m_depth; }
    // Transactions open on every connection of this process.
    static int openTransactions();

    // Inside a transaction: locks the rows of `table` ({NAME} form) whose
    // `keyColumn` is one of `keys`, in the order of the keys, until the
    // transaction ends. Runs and saves that change the same rows take them
    // this way first, so that they wait for each other in one order rather
    // than in a ring. Nothing where the transaction's write lock holds every
    // row already.
    void lockRows(const QString &table, const QString &keyColumn, QList<qint64> keys);

    // The next value of a sequence of the company schema (SYSDBSEQUENCE by default).
    qint64 nextSequence(const QString &name = QStringLiteral("SYSDBSEQUENCE"));
    // The next n values of that sequence, in the order they were drawn, in one
    // statement. Inside a transaction on SQLite they are consecutive.
    QList<qint64> nextSequences(qint64 n, const QString &name = QStringLiteral("SYSDBSEQUENCE"));
    // The same n values, told by their lowest and highest only (the block is
    // one run when they lie n - 1 apart): nothing is sent for each value.
    QPair<qint64, qint64> nextSequenceSpan(qint64 n, const QString &name = QStringLiteral("SYSDBSEQUENCE"));
    // Brings the planner's figures for a table up to date after a large load
    // (PostgreSQL plans by them; nothing to do on SQLite), also for a role
    // that does not own the table (see Dialect::analyzer).
    void refreshStatistics(const QString &table);
    // Whether this session's role may change the company's schema (its
    // owner's, on a server), asked once per connection.
    bool mayChangeSchema();
    // The same, only when the table changed enough since its figures were
    // last taken (or never were): a table the server's own upkeep or an
    // earlier step already measured costs one look-up.
    void refreshStatisticsIfChanged(const QString &table);
    // Before a run reads tables that a load may just have filled, outside
    // any transaction: each table's figures brought up to date where stale
    // (refreshStatisticsIfChanged), in a short transaction of its own that
    // passes a table another session is measuring by. Never fails the run;
    // nothing inside a transaction or on SQLite.
    void refreshStaleStatistics(const QStringList &tables);
    // Many rows written into a table (a bulk load, a day's trades copied in):
    // once the transaction that wrote them commits (at once outside one),
    // the planner's figures of the table are brought up to date where they
    // are stale, so that the next run reading it, of this session or
    // another, plans on what it holds. A table nobody measured, just loaded,
    // was planned as if nearly empty. Nothing on SQLite.
    void noteLoaded(const QString &table, qint64 rows);
    // Today's date as the server sees it (through the one clock, see Clock).
    QDate serverDate();
    // The database's conversion of "dd-mm-yyyy" text: throws for an empty or impossible date.
    QDate toDbDate(const QString &text);

    // Values of this session that triggers read ({SETTING:key}).
    void setSessionValue(const QString &key, const QString &value);
    QString sessionValue(const QString &key) const { return QString::fromUtf8(m_sessionValues.value(key.toUtf8())); }
    // The same as UTF-8, looked up by the key's UTF-8 bytes: for the engine's
    // own functions, which read a setting for every row a trigger logs.
    QByteArray sessionValueUtf8(const char *key, qsizetype size) const
    {
        return m_sessionValues.value(QByteArray::fromRawData(key, size));
    }

    // A work table of this session only (temporary), emptied when it exists.
    // Created before a run's transaction begins: throws inside a transaction.
    // AfterFill leaves it without its indexes (dropped when it exists) until
    // indexWorkTable builds them once the rows are in: one build over the
    // whole table costs less than keeping them up row by row. A work table is
    // made the same way every time.
    enum class WorkIndexes { WithTable, AfterFill };
    void createWorkTable(const TableDecl &decl, WorkIndexes indexes = WorkIndexes::WithTable);
    // Builds the indexes of a work table made with AfterFill (inside or
    // outside the transaction); a unique one throws for a key twice.
    void indexWorkTable(const TableDecl &decl);
    // The planner's figures for a work table once it is filled: a temporary
    // table has none until asked for them (PostgreSQL; nothing to do on SQLite).
    void refreshWorkTableStatistics(const QString &name);

    // While a run stages the rows it writes to a table in a work table of
    // this session, {NAME} and table(NAME) name the work table, so that the
    // run's statements read and write the staged rows alone; {STORED:NAME}
    // still names the table. An empty work table name ends the staging.
    void stageTable(const QString &name, const QString &workTable);
    QString stagedTable(const QString &name) const { return m_staged.value(name.toUpper()); }

    // Makes another owner's schema reachable: a PostgreSQL schema (nothing to
    // do) or, on SQLite, a file attached under the owner's name.
    void attachOwner(const QString &owner, const QString &sqliteFile);

    // Test switch: the n-th statement from now (1 = the next) fails with
    // DbError(Injected); 0 turns it off.
    void failStatement(int n) { m_failAt = n; }
    // Test switch: every statement from now on takes `ms` longer, on
    // whichever thread runs it, as on a machine under a heavy load; 0 turns
    // it off.
    void slowStatements(int ms) { m_slowMs = ms; }
    // Test switch: a statement of this connection sent by a window's handler
    // on its own thread (WindowHandler) throws std::logic_error, naming it,
    // so that a run whose work goes around ui::runOffThread is caught.
    void refuseInWindowHandlers(bool on) { m_refuseInHandlers = on; }
    // Statements run on this connection so far.
    qint64 statementCount() const { return m_statements; }
    // Work sent to the engine past QSqlQuery (a batch of a bulk load) counts
    // as a statement too, and the test switch fails it like any other.
    void countStatement(const QString &what) { count(what); }

    // The errors of the statements the engine refused on this connection
    // (the last 20, the latest last; not the failures the test switch
    // makes): a statement the program sends where it may fail is a fault.
    const QStringList &refusedStatements() const { return m_refused; }

    QSqlDatabase &handle() { return m_db; }
    // A statement that is not the caller's (a session setting, a look-up
    // of the server's state): run as any other, its values bound, but
    // neither counted nor failed by the test switch. Returns the first value
    // of its first row (null without one).
    QVariant execUncounted(const QString &sql, const QVariantList &binds = {});

    // A value as it is bound to a statement of this connection: empty text
    // -> NULL, bool -> 0/1, an invalid date -> NULL, and a Decimal as the
    // dialect binds it, so that it compares as a number wherever it stands:
    // beside a column, an expression (COALESCE(x, 0) = ?) or another bound
    // value. SQLite would otherwise hold the text '0' unequal to the number 0.
    // A text holding a NUL character is refused here (DbError BadInput), on
    // both engines: no text column can hold it.
    QVariant bindable(const QVariant &v, bool written = false);

    // The widths of a table's text columns as stored (see
    // Dialect::textWidths), read once per table and connection; `table` as
    // SQL names it. Forgotten when the guarded upgrade or a work table
    // changes a table.
    const QHash<QString, int> &textWidths(const QString &table);
    void forgetTextWidths()
    {
        m_textWidths.clear();
        m_storedTypes.clear();
        m_numberDigits.clear();
    }
    // The declared digits of a table's number columns (see
    // Dialect::numberDigits), read and forgotten as the widths are; and of
    // one column, nothing where it is no number column of declared digits.
    const QHash<QString, NumberDigits> &numberDigits(const QString &table);
    std::optional<NumberDigits> numberDigits(const QString &table, const QString &column);
    // The stored types of a table's columns (see Dialect::storedTypeIds),
    // read and forgotten as the widths are.
    const QHash<QString, int> &storedTypeIds(const QString &table);
    // "<what> holds a NUL character ...": the one wording of that refusal.
    static QString nulText(const QString &what);

    // A statement of this connection that has waited a step (a quarter of a
    // second) or more for the server tells the connection so at every step.
    // When it waits for a lock another session holds, the window of the run
    // is told whom it waits for (see threadWaitWatch) and answers meanwhile;
    // once it has waited as long as a day's wait (lockWait), or the operator
    // stopped the run, the answer is false: the statement is cancelled, and
    // rethrowWaitFailure throws what the wait came to (a refusal naming the
    // holder, the operator's stop). statementWaitEnded follows the last step.
    bool statementWaits();
    void statementWaitEnded();
    // Throws what a statement's wait came to, once the statement has ended;
    // nothing when it came to nothing.
    void rethrowWaitFailure();
    // The engine's busy handler of a company file: another connection
    // writes the file, and a statement of this one has tried `tries` times
    // to lock it. Waits a moment and returns true to try again; false once
    // it has waited as long as a day's wait, or the operator stopped the run
    // (told to the window at every step, as statementWaits tells).
    bool companyFileWaits(int tries);

    // While it lives, the connection's statements wait for locks as the
    // caller sets (a day's hold, taken in steps of its own): neither told
    // nor ended by the connection, only looked at (takeLockHolder), the
    // first time after a tenth of a second.
    class OwnLockWaits {
    public:
        explicit OwnLockWaits(Database &db) : m_db(db) { ++m_db.m_ownWaits; }
        ~OwnLockWaits()
        {
            if (--m_db.m_ownWaits == 0)
                m_db.m_ownWaitBound = 0;
        }
        OwnLockWaits(const OwnLockWaits &) = delete;
        OwnLockWaits &operator=(const OwnLockWaits &) = delete;

    private:
        Database &m_db;
    };
    bool ownsLockWaits() const { return m_ownWaits > 0; }
    // The session a statement under OwnLockWaits waited for, the last time
    // it was looked at (the one that holds what it waits for, Dialect::
    // lockHolderQuery): its server process, database role and application
    // name, in the characters a message shows as they are, and the
    // program's user the server signed it in as. Taken once; no process
    // when no statement waited since, or not long enough to be seen, or the
    // engine cannot tell.
    struct WaitHolder {
        qint64 process = 0;
        QString role;
        QString application;
        QString signedIn;           // the user the owner's sign-in routine signed that session in as; empty for none
        bool ownersSession = false; // its role may act as the company's owner, and may say of itself what it likes
        // Whether what the session's application name says of its run may
        // be believed: it was signed in by the server, or its role is the
        // owner's (which could write any record itself).
        bool believed() const { return !signedIn.isEmpty() || ownersSession; }
        // The program's user that session works for, `announced` being what
        // its application name says: the one the server signed in, else an
        // owner's session's own word; empty when neither.
        QString user(const QString &announced) const { return !signedIn.isEmpty() ? signedIn : ownersSession ? announced : QString(); }
    };
    WaitHolder takeLockHolder();
    // How long a statement under OwnLockWaits may wait at most this time (a
    // step of the caller's), so that it looks at whom it waits for within
    // that time, however short; 0: a step of its own.
    void setOwnWaitBound(int ms) { m_ownWaitBound = ms; }
    int ownWaitBound() const { return m_ownWaits > 0 ? m_ownWaitBound : 0; }

    // While it lives, a statement of the connection that waits for a lock
    // waits for `held` ("the record being saved", a master's hold,
    // Dialect::holdName; "the company's upgrade", lockSchema), whatever the
    // server says the lock is (empty: as the server says it, "the table
    // CUBILL"); and when it gives up, what became of the work is `undone`
    // ("nothing was saved") and what to do "<again> when that session has
    // ended".
    class WaitAbout {
    public:
        WaitAbout(Database &db, const QString &held, const QString &undone, const QString &again = QStringLiteral("Run it again"));
        ~WaitAbout();
        WaitAbout(const WaitAbout &) = delete;
        WaitAbout &operator=(const WaitAbout &) = delete;

    private:
        Database &m_db;
        QString m_held, m_undone, m_again; // the connection's before
    };

    // The connection goes with a run to another thread for a while (a run
    // off the window's thread, ui/OffThreadRun.h): called on the thread that
    // has it, it hands the connection, and the one that looks at the
    // server's locks for it, to `thread`, which hands them back the same way
    // before it ends. Only the thread that has the connection uses it: a
    // statement sent from another (the window's, while a run has the
    // connection) throws std::logic_error.
    void moveToThread(QThread *thread);

    // A run the operator may stop from another thread (the window's, while
    // the run works on its own): once `stop` is set, the statement at work
    // ends (see statementInterrupter) and it, and every statement after it
    // but a rollback, throws `stopped` in place of what the engine said. An
    // empty `stop` ends that.
    void stopWhen(std::shared_ptr<const std::atomic<bool>> stop, const RunStopped &stopped);
    // Ends the statement the connection has at work, called from any thread
    // while the connection is open; nothing when none is at work. Made on
    // the thread that has the connection.
    std::function<void()> statementInterrupter();

    // The program's user this connection works for (the one it logged in
    // as), which a company file's waiting connections are told for as long
    // as a transaction of this one holds the file; empty until known.
    void setOperator(const QString &user) { m_operator = user; }
    const QString &operatorName() const { return m_operator; }

    // Writing that holds the connection (an open COPY of a bulk load) is
    // ended before any other statement runs on it, and abandoned by a rollback.
    class PendingWrite {
    public:
        virtual ~PendingWrite() = default;
        virtual void endPending(bool abandon) = 0;
    };
    void setPendingWrite(PendingWrite *w) { m_pending = w; }
    PendingWrite *pendingWrite() const { return m_pending; }

private:
    friend class RowReader;
    friend class Query;
    friend class BulkLoad;
    Database(const DataSource &source, const QString &owner);
    QSqlQuery run(const QString &sql, const QVariantList &binds);
    QSqlQuery runExpanded(const QString &expandedSql, const QVariantList &binds);
    void count(const QString &sql);
    void applyClock();
    void bindAll(QSqlQuery &q, const QVariantList &binds, const ReckonedStatement *reckoned = nullptr);
    // Throws where a number reached the company file around its write rule (watched in tests).
    void refuseWriteFault();
    void endPendingWrite(bool abandon = false);
    DbError refused(DbError e);
    void refreshLoaded();
    // The outer transaction's start, waiting for a SQLite company's write lock
    // in steps while a window is told.
    void beginOuter();
    // Hands the server this session's counts of rows written (Dialect::reportSessionCounts).
    void reportSessionCounts();

    DataSource m_source;
    QString m_owner;
    QString m_connectionName;
    QSqlDatabase m_db;
    std::unique_ptr<Dialect> m_dialect;
    QHash<QByteArray, QByteArray> m_sessionValues; // key -> value, as UTF-8
    QHash<QString, QString> m_attached; // owner (upper) -> alias
    QHash<QString, QString> m_staged;   // table (upper) -> work table
    QHash<QString, QHash<QString, int>> m_textWidths; // table as SQL names it -> column -> width
    QHash<QString, QHash<QString, int>> m_storedTypes; // table as SQL names it -> column -> engine's type
    QHash<QString, QHash<QString, NumberDigits>> m_numberDigits; // table as SQL names it -> column -> declared digits
    QStringList m_refused;
    // What became of a statement the engine failed as it opened a file it may not open.
    QString m_engineOutcome = QStringLiteral("nothing was read or written");
    int m_depth = 0;
    quint64 m_clockEpoch = 0;
    int m_failAt = 0;
    int m_slowMs = 0;
    bool m_refuseInHandlers = false;
    // Refuses a statement of a thread that has not the connection, or of a
    // window's handler while the test switch says so.
    void refuseFromHere(const QString &sql) const;
    std::shared_ptr<const std::atomic<bool>> m_stop;
    std::unique_ptr<RunStopped> m_stopped;
    qint64 m_statements = 0;
    PendingWrite *m_pending = nullptr;
    std::optional<bool> m_mayChangeSchema;
    bool m_analyzerChecked = false, m_analyzerReady = false;
    QString m_analyzer;
    QHash<QString, qint64> m_loaded; // table -> rows loaded in the open transaction
    int m_upkeep = 0; // inside the statistics' upkeep: statements neither counted nor failed
    // A statement's wait for another session's lock (see statementWaits).
    struct StatementWait;
    std::unique_ptr<StatementWait> m_wait;
    int m_ownWaits = 0;
    int m_ownWaitBound = 0;
    // What a wait is told to be for, and what its refusal says (WaitAbout).
    QString m_waitHeld, m_waitUndone = QStringLiteral("nothing was posted"), m_waitAgain = QStringLiteral("Run it again");
    QString m_operator;
    bool m_telling = false; // the window is being told of a wait: no statement may run meanwhile
    void refuseWhileTelling(const QString &sql) const;
    // A statement of a run its operator stopped (stopWhen): the run's refusal.
    void refuseWhenStopped() const;
    QString lockWaitedFor();
    bool openMonitor();
    void noteLockHolder();
};

// Runs `work`, which opens and ends a transaction of its own, once more when
// the server ended that transaction for a deadlock: the operator never sees
// a deadlock that a second try gets past. Outside any transaction only (a
// savepoint cannot be tried again alone).
template <class Work>
auto onceMoreAfterDeadlock(Database &db, Work &&work) -> decltype(work())
{
    if (db.transactionDepth() == 0) {
        try {
            return work();
        } catch (const DbError &e) {
            if (!e.isDeadlock() || db.transactionDepth() != 0)
                throw;
        }
    }
    return work();
}

// One unit of work: commit() makes it durable; leaving the scope without it rolls back.
class Transaction {
public:
    explicit Transaction(Database &db) : m_db(db) { m_db.begin(); }
    ~Transaction();
    void commit();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

private:
    Database &m_db;
    bool m_done = false;
};

// While it lives, a long read of many rows outside a transaction (a
// report's) keeps little of the table in the program's memory: on SQLite a
// small page cache, so that a sort past it goes to a temporary file, and no
// mapped file. Where the server sorts and the rows come one at a time it
// changes nothing.
class LeanRead {
public:
    explicit LeanRead(Database &db);
    ~LeanRead();
    LeanRead(const LeanRead &) = delete;
    LeanRead &operator=(const LeanRead &) = delete;

private:
    Database &m_db;
    bool m_on = false;
};

// While it lives, the sorts and groupings of a large read get `megabytes`
// of working memory where the server would otherwise spill them to disk.
// Inside a transaction the setting ends with it at the latest.
class RoomyRead {
public:
    RoomyRead(Database &db, int megabytes);
    ~RoomyRead();
    RoomyRead(const RoomyRead &) = delete;
    RoomyRead &operator=(const RoomyRead &) = delete;

private:
    Database &m_db;
};

// While it lives, a read that scans most of a large table ahead of a
// grouping has the scan shared among the server's workers where it has them.
// Inside a transaction the setting ends with it at the latest.
class SharedScan {
public:
    explicit SharedScan(Database &db);
    ~SharedScan();
    SharedScan(const SharedScan &) = delete;
    SharedScan &operator=(const SharedScan &) = delete;

private:
    Database &m_db;
};

// While it lives, the joins of a read that groups before it joins are made
// by hashing where the server would loop over a grouped result it takes for
// a row or two, or merge it with a small table read again for each of its
// rows. Inside a transaction the setting ends with it at the latest.
class JoinsWithoutLoops {
public:
    explicit JoinsWithoutLoops(Database &db);
    ~JoinsWithoutLoops();
    JoinsWithoutLoops(const JoinsWithoutLoops &) = delete;
    JoinsWithoutLoops &operator=(const JoinsWithoutLoops &) = delete;

private:
    Database &m_db;
};

} // namespace kovra::db
