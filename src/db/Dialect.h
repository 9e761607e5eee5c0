#pragma once

#include "db/DataSource.h"
#include "db/SqliteReckoning.h"
#include "db/TableDecl.h"

#include "core/WholeNumber.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>

namespace kovra {
class Decimal;
}

namespace kovra::db {

class Database;

// The rows a company's table of the masters' holds keeps, at most, beside
// those held by transactions under way: a row of each key, those of the
// keys held longest ago going first, so that the table grows no further
// whatever keys are held, and a key keeps who held it last until that many
// others were held since.
inline constexpr qint64 kMasterHoldRows = 4096;
// The 64 bits of a hold's name: its key, the row it is held on.
qint64 holdKeyOf(const QString &name);

// What the dictionary holds for one column of a stored table, in the engine's
// own terms.
struct StoredColumn {
    QString name;        // as stored
    QString type;        // the engine's type text: "VARCHAR(20)", "character varying(20)", "numeric(18,4)"
    QString defaultSql;  // empty: no default
    bool notNull = false;
    int keyPosition = 0; // place in the primary key from 1; 0: not a key column
};

// A company schema as its dictionary describes it, read in a few statements.
// Names are kept upper case, as declarations write them.
struct StoredSchema {
    QHash<QString, QList<StoredColumn>> tables;
    QSet<QString> indexes, triggers, views, sequences;
    QHash<QString, int> fillFactors; // tables packed other than the engine's default
    // Triggers an earlier release made whose function runs with the
    // caller's names (search_path): the upgrade makes them again.
    QSet<QString> staleTriggers;

    bool hasTable(const QString &name) const { return tables.contains(name.toUpper()); }
    const StoredColumn *column(const QString &table, const QString &name) const;
};

// What the upgrade changes in a column that exists: a wider type, or the
// default it lacks.
struct ColumnChange {
    Column declared;
    QString widerType;   // the engine's type to widen to; empty: the type stays
    bool setDefault = false;
};

// What differs between the engines. Nothing outside this folder asks which
// engine it runs on; callers ask the dialect for the piece of SQL instead.
class Dialect {
public:
    virtual ~Dialect() = default;
    virtual Engine engine() const = 0;

    // --- the connection and its names ---
    virtual QString driverName() const = 0;
    // Sets up the connection before it opens; throws DbError (ConnectionLost)
    // when the company's store cannot be there.
    virtual void prepareConnection(QSqlDatabase &c, const DataSource &source, const QString &user,
                                   const QString &password, bool create) const = 0;
    // What makes the owner's schema when it is missing (nothing where a
    // company is its own file).
    virtual QStringList createSchema(const QString &schema) const = 0;
    // The engine's name of the schema that holds an owner's tables; `alias`
    // is the name of the owner's attached file, if any.
    virtual QString schemaOf(const QString &ownerUpper, bool sessionOwner, const QString &alias) const = 0;
    // A table of the session's own schema as SQL names it.
    virtual QString qualifiedTable(const QString &schema, const QString &name) const = 0;
    // Makes another owner's store reachable under `alias`: the statement, with
    // the file as its one bound value; empty when there is nothing to attach.
    virtual QString attachStatement(const QString &alias) const = 0;
    // A query of the connection, before its statement: the driver's own, or
    // one that binds the values where the driver would not.
    virtual QSqlQuery newQuery(Database &db) const = 0;
    virtual void prepareQuery(QSqlQuery &q) const = 0;
    // The statement that opens the outer transaction.
    virtual QString beginStatement() const = 0;
    // That statement waits for the company's one write lock (SQLite).
    virtual bool waitsAtBegin() const { return false; }
    // Whether a work table of this session exists, and where its indexes go.
    virtual QString workTableExists() const = 0;   // one bound value: the upper-case name
    virtual QString workIndexSchema() const = 0;
    // Empties a work table of this session for its next use, its indexes
    // kept (outside a transaction).
    virtual QString emptyWorkTable(const QString &name) const { return QStringLiteral("DELETE FROM ") + name; }
    // Whether a trigger body names tables with their schema.
    virtual bool triggersQualifyTables() const = 0;
    // Whether one call may carry several statements separated by ";".
    virtual bool runsScripts() const = 0;
    // Runs such a call (statements expanded, each ended by ";"); a statement
    // refused anywhere in it fails the call.
    virtual void runScript(Database &db, const QString &script) const;

    // --- DDL from declarations ---
    // A name quoted as the engine keeps it beside the names written bare.
    virtual QString quotedName(const QString &name) const = 0;
    virtual QString columnType(const Column &c) const = 0;
    // A column's name as a statement writes it: quoted where it is a word
    // of SQL (an older release's SHAREMST.LIMIT), else as declared.
    QString columnName(const QString &name) const;
    QString columnDefinition(const Column &c) const;
    // Drops a column the table has.
    QString dropColumn(const QString &qualified, const QString &column) const;
    virtual QStringList createTable(const TableDecl &t, const QString &qualified, bool temporary) const;
    virtual QString addColumn(const QString &qualified, const Column &c) const;
    virtual QString createIndex(const Index &i, const QString &schema, const QString &qualifiedTable) const = 0;
    // Drops an index of the schema that may not be there.
    virtual QString dropIndex(const QString &schema, const QString &name) const = 0;
    // What packs a stored table's pages `fillFactor` per cent full from now
    // on (0: the engine's default); empty where the engine has no such setting.
    virtual QString setFillFactor(const QString &qualified, int fillFactor) const = 0;
    // Builds every index of a stored table again from its rows, in place (a
    // failure leaves the indexes as they were), and takes the planner's
    // figures of a table over all its rows.
    virtual QString reindexTable(const QString &qualified) const = 0;
    virtual QString analyzeTable(const QString &qualified) const = 0;
    // What the CREATE TABLE statement adds after its columns for the table's
    // storage options.
    virtual QString tableOptions(const TableDecl &) const { return QString(); }
    virtual QStringList createSequence(const QString &schema, const SequenceDecl &s) const = 0;
    // A body statement of a per-statement trigger (TriggerDecl::perStatement)
    // with its row tokens {ROWS}, {ROWID} and {CHANGED} written out for this
    // engine; OLD.col and NEW.col stay for createTrigger. `index` is the
    // statement's place in the body.
    virtual QString rowTokens(const QString &schema, const TriggerDecl &t, int index, const QString &statement) const = 0;
    // Body statements arrive already expanded ({NAME} and {SETTING:key} replaced).
    virtual QStringList createTrigger(const QString &schema, const TriggerDecl &t, const QString &qualifiedTable,
                                      const QStringList &body, const QString &when) const = 0;
    // Removes what createTrigger made for `t` (nothing when it is absent).
    virtual QStringList dropTrigger(const QString &schema, const TriggerDecl &t, const QString &qualifiedTable) const = 0;
    virtual QString createView(const QString &qualified, const QString &select) const = 0;

    // --- the guarded upgrade ---
    virtual StoredSchema readSchema(Database &db, const QString &schema) const = 0;
    // The engine type to widen `have` to so that it holds what `want`
    // declares; empty when it already does (or when the engine keeps no width
    // there). Never narrower in any respect.
    virtual QString widerType(const StoredColumn &have, const Column &want) const = 0;
    // The statements that add `added` to an existing table and apply `changes`
    // to its columns, keeping its rows, indexes and triggers.
    virtual QStringList changeTable(Database &db, const QString &schema, const QString &table,
                                    const QList<StoredColumn> &have, const QList<Column> &added,
                                    const QList<ColumnChange> &changes) const = 0;

    // The declared widths of a stored table's text columns (upper-case
    // names): the characters each holds, for the columns that have a limit.
    // `table` as SQL names it (qualified, or a work table of the session).
    virtual QHash<QString, int> textWidths(Database &db, const QString &table) const = 0;
    // The declared digits of a stored table's number columns (upper-case
    // names), as the engine's dictionary keeps them: the write rule of every
    // session, from its opening, whatever it ran before. A company file's
    // number column declared without digits (REAL alone) has whole and
    // places -1: it keeps doubles, of no places to round to.
    virtual QHash<QString, NumberDigits> numberDigits(Database &db, const QString &table) const = 0;
    // The engine's own type of each stored column (upper-case names), where
    // it has one a client may write in the engine's binary form; empty where
    // it has none (SQLite).
    virtual QHash<QString, int> storedTypeIds(Database &, const QString &) const { return {}; }

    // --- expressions ---
    virtual QString nextval(const QString &schema, const QString &sequence) const = 0;
    // The value this session last drew from the sequence (inside a trigger too).
    virtual QString currval(const QString &schema, const QString &sequence) const = 0;
    // A column's value as the text the audit log keeps: dates and times as
    // "dd-mm-yyyy HH:MM:SS" (24-hour), numbers as their exact decimal text
    // without trailing zeros, text as it is; null stays null.
    virtual QString valueText(const QString &expr, ColumnType type) const = 0;
    virtual QString serverDate() const = 0;
    // The server's date and time of day, to the second.
    virtual QString serverTimestamp() const = 0;
    virtual QString sessionValue(const QString &key) const = 0;
    // The session's database role and the client's address as the server
    // knows them (null where the engine keeps no roles); SQL text names
    // them {SESSION_ROLE} and {CLIENT_ADDRESS}.
    virtual QString sessionRoleExpr() const { return QStringLiteral("NULL"); }
    virtual QString clientAddressExpr() const { return QStringLiteral("NULL"); }
    // date + n days, whole days between two dates, a bound date parameter
    virtual QString addDays(const QString &dateExpr, const QString &daysExpr) const = 0;
    virtual QString daysBetween(const QString &later, const QString &earlier) const = 0;
    virtual QString dateParam() const = 0;
    // A bound parameter used as a number in arithmetic.
    virtual QString numericParam() const = 0;
    // A Decimal as a bound value that the engine compares as a number
    // wherever it stands, keeping every digit the engine can hold there.
    // `written`: the value is written to a number column, which takes its
    // exact digits through the write rule (see SqliteReckoning.h).
    virtual QVariant bindDecimal(Database &db, const Decimal &v, bool written = false) const = 0;
    // A WholeNumber as a bound value that compares with a long whole
    // number's column, and is written to one, as the number it is: here its
    // digits, which the server's numeric takes exactly.
    virtual QVariant bindWhole(LongWhole v) const { return QVariant(longWholeText(v)); }
    // The statement as the engine runs it, and which of its parameters are
    // written to number columns; nothing where it runs as it is written.
    virtual std::shared_ptr<const ReckonedStatement> reckoned(const QString &) const { return nullptr; }
    // Whether an ascending ORDER BY or GROUP BY puts nulls before values.
    virtual bool nullsSortFirst() const = 0;
    // Whether the rows a change returns (UPDATE ... RETURNING) come as the
    // change makes them, so that a change read costs little more than the
    // change alone. SQLite makes the whole change first and keeps every row
    // it returns until then: there the rows read, then changed, cost less.
    virtual bool streamsReturnedRows() const { return false; }
    // Whether the text `expr` begins with the constant `prefix`, compared
    // character by character (byte order), whatever the column's collation.
    virtual QString startsWith(const QString &expr, const QString &prefix) const = 0;
    // Ends a subquery of a FROM so that the engine keeps it apart from the
    // query around it: each of its columns is then computed once a row,
    // however often the outer query names it (merged, an expression column
    // would be computed again at every mention).
    virtual QString keptApart() const = 0;
    // SUM(expr) for amounts of at most four decimal places (the money
    // columns): the same value, null when every value is, in the cheapest
    // exact form the engine has.
    virtual QString sumOfAmounts(const QString &expr) const = 0;
    // Amounts (sums among them) added up, and one taken away, exactly: a
    // company file works out its + and - in doubles, a few of their last
    // bits off the decimal result, and a sum of more digits than a double
    // holds loses them there. Null as the operators give it.
    virtual QString amountsAdded(const QStringList &terms) const = 0;
    virtual QString amountTakenAway(const QString &term) const = 0;
    // Amounts, prices and quantities multiplied exactly (to 18 places), and
    // an amount divided (to 18 places, half away from zero; null for a zero
    // or null divisor).
    virtual QString amountsMultiplied(const QStringList &factors) const = 0;
    virtual QString amountDivided(const QString &dividend, const QString &divisor) const = 0;
    // INSERT ... ON CONFLICT (keys) DO UPDATE: one statement that inserts or
    // updates a row, with one "?" per column in `columns`.
    QString upsert(const QString &qualified, const QStringList &columns, const QStringList &keys) const;

    // --- dictionary look-ups: SQL and binds answering "is there a row" ---
    struct Lookup {
        QString sql;
        QVariantList binds;
    };
    virtual Lookup tableExists(const QString &schema, const QString &name) const = 0;
    virtual Lookup columnExists(const QString &schema, const QString &table, const QString &column) const = 0;
    virtual Lookup indexExists(const QString &schema, const QString &name) const = 0;
    virtual Lookup triggerExists(const QString &schema, const QString &name) const = 0;
    virtual Lookup viewExists(const QString &schema, const QString &name) const = 0;
    virtual Lookup procedureExists(const QString &schema, const QString &name) const = 0;
    // Whether the schema is there and the session's role may make tables in it.
    virtual Lookup mayMakeTablesIn(const QString &schema) const = 0;
    // The indexes of a table and their columns, one row each: index name,
    // column name, place of the column in the index from 1 (ordered by index
    // name and place); a primary key's or unique constraint's index included.
    virtual Lookup indexColumns(const QString &schema, const QString &table) const = 0;
    virtual bool sequenceExists(Database &db, const QString &schema, const QString &name) const = 0;
    // The role that owns a schema, when the session's role may not change
    // the schema (it neither is that role nor has its rights); empty where
    // it may, and where the engine keeps no roles.
    virtual QString otherOwnerOf(Database &db, const QString &schema) const = 0;
    // Whether the server has a role of that name (never, where the engine keeps none).
    virtual bool roleExists(Database &db, const QString &role) const = 0;
    // Whether the session's role is a member of `role`, with its rights
    // (never where the engine keeps no roles, nor for a role the server lacks).
    virtual bool memberOf(Database &db, const QString &role) const = 0;
    // The session's own database role; empty where the engine keeps none.
    virtual QString sessionRole(Database &db) const = 0;
    // Whether the engine keeps roles: a server whose company's groups the
    // owner gives their part (schema::grantGroups), and whose sessions sign
    // in through the owner's routines. A company file keeps none.
    virtual bool keepsRoles() const { return false; }
    // Whether the engine makes the trigger `t` at all: one of session
    // stamps (TriggerDecl::sessionStamps) only where it keeps roles.
    bool makesTrigger(const TriggerDecl &t) const { return t.sessionStamps.isEmpty() || keepsRoles(); }
    // Whether the session's own login is the schema's owner (or may act as
    // it): what such a session says of itself the trail may take as it is.
    // True where the engine keeps no roles.
    virtual QString ownersSession(const QString & /*schema*/) const { return QStringLiteral("1 = 1"); }
    // The condition under which a trigger of the schema runs that the
    // session value `key` would keep still: the value unset, or set by a
    // session that may not keep the trail still (any other than the
    // owner's, where the engine keeps roles).
    virtual QString quietSettingUnset(const QString & /*schema*/, const QString &key) const
    {
        return sessionValue(key) + QStringLiteral(" IS NULL");
    }
    // The owner's function that analyzes a table of the schema for a role
    // that may not (one bound value: the table's name); empty where the
    // engine keeps no figures. `ready` tells whether the schema has it.
    virtual QString analyzer(Database &db, const QString &schema, bool &ready) const = 0;
    // Inside the upgrade's transaction: waits until no other session upgrades
    // the same schema, and holds it until the transaction ends (nothing where
    // the transaction's write lock does so). Only the schema's owner can hold
    // it: another role's session holds it through the owner's routine
    // (upgradeHoldStatement), where the owner made it, and so only inside a
    // transaction of its own. Not a statement of the caller's. False where
    // it holds nothing: what the transaction read before still stands.
    virtual bool lockSchema(Database &db, const QString &schema) const = 0;
    // The statement, in the server's procedural language, that holds the
    // schema's upgrade (lockSchema) for the rest of the transaction, as the
    // owner's sessions take it and as the owner's routine takes it for the
    // other roles; empty where the engine keeps no roles.
    virtual QString upgradeHoldStatement(const QString & /*schema*/) const { return QString(); }
    // The first statements of a function of the owner's that the engine runs
    // as the trigger of `qualifiedTable` (before or after `events`, for each
    // row or for each statement): it refuses to run as any other, so that a
    // role that attaches it to a table of its own writes nothing through it.
    // Empty where a trigger is no function of its own.
    virtual QString ownTriggerOnly(const QString & /*qualifiedTable*/, TriggerDecl::Timing, const QStringList & /*events*/,
                                   bool /*perRow*/) const
    {
        return QString();
    }

    // Work done right after the connection opens (pragmas, search path, functions).
    // A statement's refusal by the engine, in the program's words where it
    // has some (`binds`: the statement's values, one of which they may name).
    virtual DbError refusal(DbError e, const QVariantList & /*binds*/) const { return e; }

    virtual void onOpen(Database &db) const = 0;
    // What the connection wrote around the company file's write rule since
    // the last call, where its writes are watched (SqliteWriteGuard.h).
    virtual QString takeWriteFault(Database &) const { return QString(); }
    // Work done right before the connection closes.
    virtual void onClose(Database &) const {}
    // Settings for a long read of many rows outside a transaction (`lean`),
    // and back to the connection's own after it.
    virtual void leanRead(Database &, bool /*lean*/) const {}
    // Working memory for the sorts and groupings of one large read:
    // `megabytes` from now on (to the end of the open transaction, if there
    // is one), or the connection's own again for 0. Nothing where the engine
    // sizes its own. Not a statement of the caller's.
    virtual void readMemory(Database &, int /*megabytes*/) const {}
    // While on, a read that scans most of a large table ahead of a grouping
    // has the scan shared among the server's workers, even where the server
    // would rate handing the rows on above what sharing saves. Nothing where
    // the engine has no workers. Not a statement of the caller's.
    virtual void sharedScan(Database &, bool /*on*/) const {}
    // While on, the joins of one read are made by hashing, never by a loop
    // over one side for each row of the other nor by a merge that reads one
    // side again for each row of the other (a merge on a key that all rows
    // share, the exchange, with the rest of the join left to a filter): for
    // a read whose groupings the planner cannot size (it then takes a grouped
    // result of many rows for one). Nothing where the engine has no such
    // choice. Not a statement of the caller's.
    virtual void setJoinsWithoutLoops(Database &, bool /*on*/) const {}
    // A read or update of the rows of `table` that `where` (with `binds`)
    // selects through an index, narrowed instead to the stretch of the
    // table's storage that holds them, when they lie close together there (a
    // day's trades loaded at once): the engine then reads them in the order
    // stored rather than finding each through the index. `tableSuffix` goes
    // right after the table's name and `condition` joins the statement's own
    // (which still selects the rows); both empty where the engine keeps no
    // such order or where the rows lie too far apart for it to pay. Costs
    // one read of the index.
    struct StoredStretch {
        QString tableSuffix;
        QString condition;
    };
    virtual StoredStretch storedStretch(Database &, const QString & /*table*/, const QString & /*where*/,
                                        const QVariantList & /*binds*/) const
    {
        return {};
    }
    // Whether the planner's figures for a table (qualified) no longer describe
    // it: never taken, or the table grown, shrunk or changed by more than
    // about a tenth of its rows since they were. False where the engine keeps
    // none to refresh.
    virtual bool statisticsStale(Database &, const QString & /*qualified*/) const { return false; }
    // Outside a transaction: hands the server this session's own counts of
    // rows written, which it otherwise keeps back for up to a second and
    // would add, after a refresh, to the rows changed since it.
    virtual void reportSessionCounts(Database &) const {}
    // Inside a transaction: the next statements wait at most `ms` for rows
    // another session holds, then fail with DbError Busy; 0 gives back the
    // connection's own wait. Nothing where every wait is the connection's
    // busy timeout. Not a statement of the caller's.
    virtual void setLockWait(Database &, int /*ms*/) const {}
    // The same for every later statement of the session, in a transaction
    // or not (0: the server's own wait again).
    virtual void setSessionLockWait(Database &, int /*ms*/) const {}
    // The other sessions that hold a lock on a table of `schema` now (in a
    // transaction of theirs), or the hold of its upgrade (lockSchema, also
    // held in a transaction): each one's database role, process and the
    // tables (upper case), or `upgradeLock`, by process; empty where none
    // does or the engine cannot tell.
    struct LockHolder {
        QString role;
        qint64 process = 0;
        QStringList tables;
        bool upgradeLock = false;
    };
    virtual QList<LockHolder> lockHolders(Database &, const QString & /*schema*/) const { return {}; }
    // Whom a statement of the session with process `pid` waits for now, as
    // another session of the server reads it: one row of the holder's
    // process, role, application name, the program's user the owner's
    // sign-in routine signed it in as (empty for none) and whether its role
    // may act as the owner of `schema`, then the table waited for (upper
    // case, empty for none) and the kind of lock; no row while it waits for
    // no lock. The holder is the session that holds what it waits for (past
    // the sessions ahead of it in a row's line, the row's writer), not one
    // further along a line of waits. Empty where the engine cannot tell (one
    // bound value: the process).
    virtual QString lockWaitQuery(const QString & /*schema*/) const { return QString(); }
    // The same without the table and the kind of lock (one row of the
    // holder's first five columns; one bound value: the waiting process).
    virtual QString lockHolderQuery(const QString & /*schema*/) const { return QString(); }
    // The server's process of this session (0 where there is none).
    virtual qint64 serverProcess(Database &) const { return 0; }
    // What ends the statement the connection has at work, from any thread,
    // while the connection stays open (Database::statementInterrupter).
    virtual std::function<void()> statementInterrupter(Database &) const { return [] {}; }
    // What a SELECT ends with to lock the rows it reads for the rest of the
    // transaction, in the order it reads them; empty where the transaction's
    // write lock holds every row already.
    virtual QString rowLockClause() const { return QString(); }
    // What a SELECT ends with ({SKIP_LOCKED} in SQL) to lock the rows it
    // reads, passing over those another transaction holds; empty where the
    // transaction's write lock holds every row already.
    virtual QString skipLockedClause() const { return QString(); }
    // Inside a transaction that holds the lock named `tag`: tells other
    // sessions, until the transaction ends, that `holder` holds it, in the
    // session's application name (which any session may set: a waiter names
    // the session it really waits for, Database::takeLockHolder, and takes
    // the announcement from it). Nothing where no other session could ask
    // (one writer at a time). Not a statement of the caller's.
    virtual void announceHolder(Database &, const QString & /*tag*/, const QString & /*holder*/) const {}
    // Where a transaction holds the whole company (a company file's write
    // lock): inside one, tells the connections that wait for the company,
    // until the transaction ends, that `user`'s run holds it doing what
    // `doing` says ("NSE 16-06-2025 is being billed") since `since`
    // (hh:mm:ss). Nothing elsewhere (announceHolder names a day's holder).
    virtual void announceFileHolder(Database &, const QString & /*user*/, const QString & /*doing*/, const QString & /*since*/) const {}
    // Who holds the company, as a connection that waits for it tells its
    // operator: `who` ("OPER2's run (NSE 16-06-2025 is being billed, since
    // 10:55:49)", "process 4242 (sqlite3) of login kiran") and `until`, whose
    // end to wait for ("OPER2's run", "that session"); both empty when none
    // does, the engine cannot tell, or it was not told within `withinMs`;
    // and what its lock keeps the company in: empty while it is "being
    // written" (the writer's lock), "kept from its readers" or "kept from
    // being opened" (a lock of the bytes a read or an opening needs).
    struct FileHolder {
        QString who, until;
        QString state;
    };
    virtual FileHolder fileHolder(Database &, int /*withinMs*/) const { return {}; }
    // Another owner's company, attached as `alias` (Database::attachOwner),
    // is waited for as the company's own is.
    virtual void attached(Database &, const QString & /*alias*/) const {}
    // The connection's outer transaction is about to begin (before its
    // BEGIN, which may wait for the company's write lock), and has ended
    // (after its COMMIT or ROLLBACK): where a transaction holds the company
    // whole, the connections that wait for it are told the user this one
    // works for (Database::operatorName) from before it may hold the company
    // until after it no longer does, and what it announced
    // (announceFileHolder) is withdrawn once it ended.
    virtual void transactionStarting(Database &) const {}
    virtual void transactionEnded(Database &) const {}
    // Inside a transaction: holds `name` until the transaction ends, waiting
    // while another session holds the same name (never for another name's
    // hold): the name's own row of the schema's table of holds (made where
    // there is none), which no other role may lock but through the owner's
    // routine, and so only inside a transaction of its own. Where the
    // transaction's write lock holds everything already (one writer at a
    // time), the row is only written. The row keeps `user` (of another
    // role's session: the user the server signed it in as, else its role)
    // and the time, as the transaction commits them; returns the user and
    // time it kept of the name's last hold, empty when it kept none (the
    // name not held since kMasterHoldRows others were). Not a statement of
    // the caller's.
    struct LastHold {
        QString user;
        QDateTime at;
    };
    virtual LastHold holdName(Database &db, const QString &name, const QString &user) const;
    // Makes the server's date and time expressions answer the fixed clock
    // ("yyyy-MM-dd HH:mm:ss"), or the real one for an empty value. Runs no
    // statement of the caller's (it is neither counted nor failed by tests).
    virtual void applyClock(Database &db, const QString &fixed) const = 0;
    // Called when a session value changes.
    virtual void setSessionValue(Database &db, const QString &key, const QString &value) const = 0;
    virtual qint64 nextSequence(Database &db, const QString &schema, const QString &sequence) const = 0;

protected:
    // holdName's row of `key` (64 bits of the name's hash) taken, read and
    // written by the session itself.
    LastHold holdRow(Database &db, qint64 key, const QString &user) const;
    // expr >= prefix AND expr < the prefix with its last character the next
    // one, both constants followed by `collate`; the first characters
    // compared for a prefix that ends in no plain ASCII character.
    static QString prefixRange(const QString &expr, const QString &prefix, const QString &collate);
};

std::unique_ptr<Dialect> makeDialect(Engine engine);

} // namespace kovra::db
