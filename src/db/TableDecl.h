#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace kovra::db {

// Portable column types; each engine's DDL is generated from these.
enum class ColumnType {
    Text,      // VARCHAR(length) / TEXT
    Integer,   // 64-bit whole number
    Numeric,   // NUMERIC(precision, scale) / REAL: amounts, rates, quantities
    Date,      // DATE / ISO text
    Timestamp, // TIMESTAMP / ISO text
    Blob,      // BYTEA / BLOB
    Serial,    // surrogate key: identity / INTEGER PRIMARY KEY AUTOINCREMENT
};

struct Column {
    QString name;
    ColumnType type = ColumnType::Text;
    int length = 0;       // Text: maximum characters (0: unlimited); Numeric: precision
    int scale = 0;        // Numeric: places
    bool notNull = false;
    QString defaultSql;   // a portable literal or expression, e.g. "0", "'N'"

    static Column text(const QString &name, int length, bool notNull = false, const QString &def = QString())
    { return {name, ColumnType::Text, length, 0, notNull, def}; }
    static Column integer(const QString &name, bool notNull = false, const QString &def = QString())
    { return {name, ColumnType::Integer, 0, 0, notNull, def}; }
    static Column numeric(const QString &name, int precision = 18, int scale = 4, const QString &def = QString())
    { return {name, ColumnType::Numeric, precision, scale, false, def}; }
    static Column date(const QString &name, bool notNull = false)
    { return {name, ColumnType::Date, 0, 0, notNull, QString()}; }
    static Column timestamp(const QString &name) { return {name, ColumnType::Timestamp, 0, 0, false, QString()}; }
    static Column blob(const QString &name) { return {name, ColumnType::Blob, 0, 0, false, QString()}; }
    static Column serial(const QString &name) { return {name, ColumnType::Serial, 0, 0, true, QString()}; }
};

struct Index {
    QString name;
    QStringList columns;
    bool unique = false;
    // A partial index: the rows it holds, as a portable condition on the
    // table's columns (a constant of the program, never outside input).
    // SQLite uses such an index only where a query states the same
    // condition word for word.
    QString where = QString();
};

struct TableDecl {
    QString name;
    QList<Column> columns;
    QStringList primaryKey;  // empty: none (or the Serial column)
    QList<Index> indexes;
    // PostgreSQL: how full a page is packed when rows are written (10-100;
    // 0: the engine's own). The room left lets an update of columns that no
    // index holds stay on its page, touching no index.
    int fillFactor = 0;
    // Indexes that earlier releases made on the table and that the upgrade
    // drops where it finds them (an index whose form changes takes a new name
    // and retires the old one).
    QStringList retiredIndexes = {};
    // Columns that earlier releases gave the table and that it no longer
    // has: the upgrade drops them where it finds them.
    QStringList retiredColumns = {};
    // The table whose columns this one copies (a twin, a log, a work copy):
    // a column both hold is declared once, by the source. The copy may leave
    // out a key, a default or NOT NULL, and holds a column otherwise only
    // where it names the column among its own.
    QString copyOf = QString();
    QStringList ownColumns = {};

    const Column *column(const QString &name) const;
};

// A view: its SELECT in portable SQL, tables written as {NAME} (see Database::sql).
struct ViewDecl {
    QString name;
    QString select;
};

// A row trigger. The body is a list of portable statements that may use NEW.col
// and OLD.col, {NAME} for tables, {SETTING:key} for a session value
// (see Database::setSessionValue), {CURRVAL:SEQ} for the sequence's value
// last drawn and {TEXT:TYPE:OLD.col} for a value as text (Dialect::valueText;
// TYPE one of TEXT, INTEGER, NUMERIC, DATE, TIMESTAMP). `when` is an optional condition.
struct TriggerDecl {
    enum class Timing { Before, After };
    QString name;
    QString table;
    Timing timing = Timing::After;
    QStringList events;   // "INSERT", "UPDATE", "DELETE"
    QString when;
    QStringList body;
    // The body is written from the table's columns: the upgrade makes the
    // trigger again whenever it adds columns to the table.
    bool followsColumns = false;

    // Per statement: one event, no `when`. Where the engine has statement
    // triggers (PostgreSQL) the body runs once over all the rows a statement
    // changed, else (SQLite) once per row. Its statements read the rows as
    // FROM {ROWS}: OLD.col and NEW.col of each (nulls for the row the event
    // lacks), {ROWID}, a number drawn from the sequence `rowSerial` once per
    // row in the order the statement changed the rows (the same number in
    // every statement; the first statement must read it), and
    // FROM {ROWS} {CHANGED}: one row per column of `compared` whose OLD and
    // NEW values differ (null-safe), as CHANGED.COL_NAME and the two values
    // as text (Dialect::valueText) CHANGED.OLD_TEXT and CHANGED.NEW_TEXT.
    bool perStatement = false;
    QString rowSerial;
    QList<Column> compared;
    // Names earlier releases gave this trigger (one event each): the upgrade
    // drops them where it finds them.
    QStringList retired = {};
    // A session value (Database::setSessionValue) that keeps the trigger
    // still for that session alone while it is set, where the session may
    // (Dialect::quietSettingUnset); empty: none.
    QString quietSetting = {};
    // Per statement: set, the body writes the audit trail, which the
    // company's groups may not write themselves, so it runs with the owner's
    // rights where the engine keeps roles. {TRAIL_USER} and {TRAIL_NOW} in it
    // are the user and the time the trail records: in the owner's sessions
    // and on a company file the session's own (this session value, "SQL"
    // when unset, and the one clock), in any other the user the session
    // signed in as ("SQL" when none) and the server's clock.
    QString trailUser = {};
    // Runs with the owner's rights where the engine keeps roles (set or not,
    // so does a trigger of `trailUser`): what it writes, no group may write
    // itself. Its names are the system's first and its time zone fixed.
    bool ownersRights = false;
    // A row trigger after its event that runs as its transaction commits,
    // where the engine holds rows one by one: what it changes of other rows
    // it holds for the commit's moment alone, never for the rest of the
    // transaction. At once where the transaction holds the whole company.
    bool atCommit = false;
    // Set: the trigger stamps each row an INSERT adds with the session's
    // database role and the client's address as the server knows them
    // ({SESSION_ROLE}, {CLIENT_ADDRESS}), whatever the statement gave them:
    // these two columns, in that order, before the row is stored (events
    // "INSERT", no body). Only an engine that keeps roles knows them and
    // makes such a trigger (Dialect::makesTrigger); a company file keeps the
    // statement's values, which are its own.
    QStringList sessionStamps = {};
    // Set (a trigger after INSERT at commit, with no body or condition of
    // its own): the table keeps no more than `keepRows` rows, the latest by
    // `keepBy` (columns in ascending order, the last one the table's key; a
    // row without the first counts and stays, as the latest); the older go
    // as a transaction that added rows commits (at once where the
    // transaction holds the whole company), in one statement whose work grows
    // with the bound and what that transaction added, never with the rows
    // another added, passing by those another transaction holds.
    qint64 keepRows = 0;
    QStringList keepBy = {};
};

struct SequenceDecl {
    QString name;
    qint64 start = 1;
};

// Columns (and indexes) that a later part of the program adds to a table
// declared elsewhere, tagged with the version that brought them. A table is
// declared once; everything added later is one of these, never a second
// declaration.
struct TableAddition {
    QString table;
    QString version;   // e.g. "1.1": the release that brought the columns
    QList<Column> columns;
    QList<Index> indexes;
    int fillFactor = 0;         // 0: as the table's declaration says
    QStringList retiredIndexes = {};
};

// Everything a part of the program needs in the company schema.
struct Catalogue {
    QList<TableDecl> tables;
    QList<ViewDecl> views;
    QList<TriggerDecl> triggers;
    QList<SequenceDecl> sequences;

    Catalogue &add(const TableDecl &t) { tables.append(t); return *this; }
    Catalogue &add(const ViewDecl &v) { views.append(v); return *this; }
    Catalogue &add(const TriggerDecl &t) { triggers.append(t); return *this; }
    Catalogue &add(const SequenceDecl &s) { sequences.append(s); return *this; }
    Catalogue &add(const TableAddition &a) { additions.append(a); return *this; }
    Catalogue &extend(const QString &table, const QString &version, const QList<Column> &columns,
                      const QList<Index> &indexes = {})
    { return add(TableAddition{table, version, columns, indexes, 0, {}}); }
    Catalogue &merge(const Catalogue &other);
    const TableDecl *table(const QString &name) const;

    // What is declared twice or in conflict: a table, view, trigger or
    // sequence declared twice, an addition to a table nobody declares, a
    // column or index declared twice, a copy that declares a column of its
    // source otherwise. Empty when the catalogue is sound.
    QStringList problems() const;
    // Every addition folded into its table; throws DbError (BadInput) naming
    // each problem.
    Catalogue resolved() const;

    QList<TableAddition> additions;
};

// The digits a number column may hold, as NUMERIC(precision, scale) declares
// them: `whole` before the point (precision less scale), `places` after it.
struct NumberDigits {
    int whole = 0;
    int places = 0;
    // A whole number of more than 18 digits (an exchange's trade or order
    // number): a double keeps no such value exactly, so the company file
    // keeps it as a 64-bit integer or its digits (FileWholeNumber.h), the
    // server as its digits.
    bool keptAsDigits() const { return places == 0 && whole > 18; }
};

// The numbers' digits of every table declared to this process (each table
// that ensureSchema, ensureTable or Database::createWorkTable is given). The
// write rule never rests on them: every connection reads each table's
// digits from the engine's dictionary (Database::numberDigits), a company
// file's number columns declared with them (NUMERIC REAL(18,4)); only the
// digits of a long whole number's column, which a company file keeps as an
// integer by a check of its own, are told from here where declared, for a
// refusal's words. A table declared again takes its latest declaration.
void noteDeclaredNumbers(const TableDecl &table);
// The declared digits of a number column (table and column in any case);
// nothing for a column declared no number, or of a table not declared here.
std::optional<NumberDigits> declaredNumber(const QString &table, const QString &column);
// The columns of a table declared here, in their order (upper case).
std::optional<QStringList> declaredColumns(const QString &table);

} // namespace kovra::db
