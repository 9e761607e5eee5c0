#include "db/Database.h"
#include "db/Dialect.h"
#include "db/DriverHandle.h"
#include "db/SqliteFileHolder.h"
#include "db/SqliteNumbers.h"
#include "db/SqliteSum.h"
#include "db/FileWholeNumber.h"
#include "db/SqliteWriteGuard.h"

#include "core/Decimal.h"
#include "core/WholeNumber.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>

namespace kovra::db {

namespace {

// ---- functions the portable SQL needs that SQLite lacks or does differently ----

void fnSetting(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    auto *db = static_cast<Database *>(sqlite3_user_data(ctx));
    const char *key = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    const QByteArray v = key ? db->sessionValueUtf8(key, sqlite3_value_bytes(argv[0])) : QByteArray();
    if (v.isEmpty()) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_result_text(ctx, v.constData(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
}

// The statement behind kovra_nextval(), prepared once per connection: a
// prepare per call cost more than the update itself in a run that draws a
// serial per row. Finalized before the connection closes (see onClose).
struct NextvalStatement {
    sqlite3_stmt *st = nullptr;
    void finalize()
    {
        sqlite3_finalize(st);
        st = nullptr;
    }
};

void fnNextval(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    sqlite3 *h = sqlite3_context_db_handle(ctx);
    auto *cache = static_cast<NextvalStatement *>(sqlite3_user_data(ctx));
    if (!cache->st) {
        const char *sql = "UPDATE KOVRA_SEQUENCES SET VALUE = VALUE + 1 WHERE NAME = upper(?1) RETURNING VALUE";
        if (sqlite3_prepare_v3(h, sql, -1, SQLITE_PREPARE_PERSISTENT, &cache->st, nullptr) != SQLITE_OK) {
            cache->st = nullptr;
            sqlite3_result_error(ctx, sqlite3_errmsg(h), -1);
            return;
        }
    }
    sqlite3_stmt *st = cache->st;
    sqlite3_bind_value(st, 1, argv[0]);
    int rc = sqlite3_step(st);
    const bool gotRow = rc == SQLITE_ROW;
    const sqlite3_int64 v = gotRow ? sqlite3_column_int64(st, 0) : 0;
    if (gotRow)
        rc = sqlite3_step(st);
    // The statement is left reset, so it holds no lock between calls.
    const int resetRc = sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    if (rc == SQLITE_DONE && resetRc == SQLITE_OK && gotRow)
        sqlite3_result_int64(ctx, v);
    else if (rc == SQLITE_DONE && resetRc == SQLITE_OK)
        sqlite3_result_error(ctx, "sequence does not exist", -1);
    else
        sqlite3_result_error(ctx, sqlite3_errmsg(h), -1);
}

template <bool Left>
void fnPad(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    QString s = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[0])));
    const int width = sqlite3_value_int(argv[1]);
    const QString fill = argc > 2 ? QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[2])))
                                  : QStringLiteral(" ");
    if (width <= 0) {
        sqlite3_result_text(ctx, "", 0, SQLITE_STATIC);
        return;
    }
    if (s.size() >= width) {
        s = s.left(width);
    } else if (!fill.isEmpty()) {
        QString pad;
        while (pad.size() < width - s.size())
            pad += fill;
        pad.truncate(width - s.size());
        s = Left ? pad + s : s + pad;
    }
    const QByteArray utf8 = s.toUtf8();
    sqlite3_result_text(ctx, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

// "VARCHAR(20)" -> 20; "TEXT" and other types -> 0; -1 when not text at all.
int sqliteTextLength(const QString &type)
{
    static const QRegularExpression varchar(QStringLiteral(R"(^\s*(?:VARCHAR|CHARACTER VARYING|CHAR|NVARCHAR)\s*\(\s*(\d+)\s*\)\s*$)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const auto m = varchar.match(type);
    if (m.hasMatch())
        return m.captured(1).toInt();
    return type.trimmed().compare(QLatin1String("TEXT"), Qt::CaseInsensitive) == 0 ? 0 : -1;
}

// A number column's declared digits as the file keeps them: "NUMERIC
// REAL(18,4)" -> 18 and 4 (REAL: the engine keeps a double; NUMERIC: the
// driver reads a number); nothing for "REAL" alone and for any other type.
std::optional<std::pair<int, int>> realDigits(const QString &type)
{
    static const QRegularExpression real(QStringLiteral(R"(^\s*(?:NUMERIC\s+)?REAL\s*\(\s*(\d+)\s*,\s*(\d+)\s*\)\s*$)"),
                                         QRegularExpression::CaseInsensitiveOption);
    const auto m = real.match(type);
    if (!m.hasMatch())
        return std::nullopt;
    return std::pair{m.captured(1).toInt(), m.captured(2).toInt()};
}

// A whole number of more than 18 digits (an exchange's trade or order
// number, a phone number): an integer where 64 bits hold it, its digits past
// them, as FileWholeNumber.h says; the column's check, which any SQLite
// client runs, refuses anything else.
bool longWholeNumber(const Column &c) { return c.type == ColumnType::Numeric && NumberDigits{c.length - c.scale, c.scale}.keptAsDigits(); }
int longWholeDigits(const Column &c) { return c.length - c.scale; }

// The refusal a long whole number's column of `whole` digits gives the
// first of a statement's numbers it cannot keep; nothing where none is such.
std::optional<DbError> wholeRefusalOf(const QString &column, int whole, const QVariantList &binds)
{
    for (const QVariant &b : binds) {
        if (b.isNull())
            continue;
        try {
            if (b.metaType() == QMetaType::fromType<WholeNumber>())
                fileWholeFor(b.value<WholeNumber>().value, whole, column);
            else if (b.metaType() == QMetaType::fromType<Decimal>())
                fileWholeForText(b.value<Decimal>().toString().toLatin1(), whole, column);
            else if (b.typeId() == QMetaType::LongLong || b.typeId() == QMetaType::Int)
                fileWholeFor(b.toLongLong(), whole, column);
            else if (b.typeId() == QMetaType::ULongLong)
                fileWholeFor(LongWhole(b.toULongLong()), whole, column);
            else if ((b.typeId() == QMetaType::QString || b.typeId() == QMetaType::QByteArray) && parseLongWhole(b.toString().toLatin1(), kLongWholeDigits))
                fileWholeForText(b.toString().toLatin1(), whole, column);
        } catch (const DbError &e) {
            return e;
        }
    }
    return std::nullopt;
}

// A text as a whole number: its sign and its digits without leading zeros
// (none for zero); `number` false for any other text.
struct WholeText {
    bool number = false;
    bool negative = false;
    const char *digits = nullptr;
    int length = 0;
};
WholeText wholeText(const char *p, int n)
{
    WholeText w;
    int i = 0;
    if (i < n && p[i] == '-') {
        w.negative = true;
        ++i;
    }
    if (i >= n)
        return w;
    for (int j = i; j < n; ++j)
        if (p[j] < '0' || p[j] > '9')
            return w;
    while (i < n && p[i] == '0')
        ++i;
    w.number = true;
    w.digits = p + i;
    w.length = n - i;
    w.negative = w.negative && w.length > 0;
    return w;
}

// Numbers by value; a text that is not a whole number after every number, by
// its bytes.
int compareWholeTexts(void *, int n1, const void *p1, int n2, const void *p2)
{
    const char *a = static_cast<const char *>(p1), *b = static_cast<const char *>(p2);
    const WholeText x = wholeText(a, n1), y = wholeText(b, n2);
    if (x.number != y.number)
        return x.number ? -1 : 1;
    if (!x.number) {
        const int c = std::memcmp(a, b, size_t(std::min(n1, n2)));
        return c != 0 ? c : n1 - n2;
    }
    if (x.negative != y.negative)
        return x.negative ? -1 : 1;
    int c = x.length != y.length ? x.length - y.length : std::memcmp(x.digits, y.digits, size_t(x.length));
    return x.negative ? -c : c;
}

// Before a long whole number's column takes the file's form: a value
// stored there in an earlier form (its digits, ordered by a collation of the
// program's or character by character; a double) that the file cannot keep
// stops the upgrade, naming it, before anything is changed. The integers of
// the form before are kept as they are.
void refuseWhatTheFileKeepsNot(Database &db, const QString &schema, const QString &table, const QString &column, int whole)
{
    requireIdentifier(schema);
    requireIdentifier(table);
    requireIdentifier(column);
    try {
        for (Query q = db.query(QStringLiteral("SELECT kovra_whole(%3, %4, '%5.%6') FROM %1.%2 WHERE %3 IS NOT NULL AND typeof(%3) <> 'integer'")
                                    .arg(schema, table, column)
                                    .arg(whole)
                                    .arg(table.toUpper(), column.toUpper()));
             q.next();) {
        }
    } catch (const DbError &e) {
        if (e.kind() != DbError::Kind::BadInput)
            throw;
        throw DbError(DbError::Kind::BadInput, e.text()); // the value's words alone: nothing ran
    }
}

QString sqliteQuoted(const QString &text) { return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\''); }

// The page cache (kB, as SQLite takes a negative size) and the most of the
// file mapped, for a day's runs.
constexpr int kCacheSize = -65536;
constexpr qint64 kMapSize = 1073741824;

class SqliteDialect : public Dialect {
public:
    Engine engine() const override { return Engine::Sqlite; }

    QString driverName() const override { return QStringLiteral("QSQLITE"); }

    void prepareConnection(QSqlDatabase &c, const DataSource &source, const QString &, const QString &,
                           bool create) const override
    {
        QFileInfo fi(source.path);
        if (!fi.absoluteDir().exists())
            throw DbError(DbError::Kind::ConnectionLost, QStringLiteral("The company's folder %1 does not exist").arg(fi.absolutePath()));
        if (!create && !fi.exists())
            throw DbError(DbError::Kind::ConnectionLost, QStringLiteral("The company's database %1 does not exist").arg(source.path));
        sqlite_holder::guardEngineOpens();
        if (auto refusal = sqlite_holder::companyFileToWriteRefusal(source.path))
            throw DbError(DbError::Kind::Refused, refusal->text(QStringLiteral("the company was not opened")));
        c.setDatabaseName(source.path);
        c.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=30000"));
    }

    // A company is its own file: nothing to make.
    QStringList createSchema(const QString &) const override { return {}; }

    QString schemaOf(const QString &ownerUpper, bool sessionOwner, const QString &alias) const override
    {
        if (sessionOwner)
            return QStringLiteral("main");
        return alias.isEmpty() ? ownerUpper.toLower() : alias;
    }

    QString qualifiedTable(const QString &, const QString &name) const override { return name; }

    QString attachStatement(const QString &alias) const override
    {
        requireIdentifier(alias);
        return QStringLiteral("ATTACH DATABASE ? AS ") + alias;
    }

    // The driver binds through the engine's own interface.
    QSqlQuery newQuery(Database &db) const override { return QSqlQuery(db.handle()); }
    void prepareQuery(QSqlQuery &) const override {}

    // The write lock is taken at once, so two writers wait for each other
    // instead of failing half-way.
    QString beginStatement() const override { return QStringLiteral("BEGIN IMMEDIATE"); }
    bool waitsAtBegin() const override { return true; }

    QString workTableExists() const override
    {
        return QStringLiteral("SELECT 1 FROM temp.sqlite_master WHERE type = 'table' AND upper(name) = ?");
    }
    QString workIndexSchema() const override { return QStringLiteral("temp"); }

    // A trigger may only name tables of its own schema, without a prefix.
    bool triggersQualifyTables() const override { return false; }
    bool runsScripts() const override { return false; }

    // A company file has no roles: whoever can open it may change it.
    QString otherOwnerOf(Database &, const QString &) const override { return QString(); }
    bool roleExists(Database &, const QString &) const override { return false; }
    bool memberOf(Database &, const QString &) const override { return false; }
    QString sessionRole(Database &) const override { return QString(); }
    QString analyzer(Database &, const QString &, bool &ready) const override
    {
        ready = false;
        return QString();
    }

    // The engine keeps a text whatever its length: the widths are those the
    // tables were declared with.
    QHash<QString, int> textWidths(Database &db, const QString &table) const override
    {
        static const QRegularExpression width(QStringLiteral(R"(^\s*(?:VARCHAR|CHAR|CHARACTER|CHARACTER VARYING)\s*\(\s*(\d+)\s*\))"),
                                              QRegularExpression::CaseInsensitiveOption);
        QHash<QString, int> out;
        const qsizetype dot = table.indexOf(QLatin1Char('.'));
        Query q = dot < 0 ? db.query(QStringLiteral("SELECT upper(name), type FROM pragma_table_info(?)"), {table})
                          : db.query(QStringLiteral("SELECT upper(name), type FROM pragma_table_info(?, ?)"),
                                     {table.mid(dot + 1), table.left(dot)});
        while (q.next()) {
            const auto m = width.match(q.text(1));
            if (m.hasMatch() && m.captured(1).toInt() > 0)
                out.insert(q.text(0), m.captured(1).toInt());
        }
        return out;
    }

    // NUMERIC REAL(18,4): 14 whole digits and 4 places; REAL alone: -1 and -1. A
    // long whole number's column by the digits its check names.
    QHash<QString, NumberDigits> numberDigits(Database &db, const QString &table) const override
    {
        QHash<QString, NumberDigits> out;
        const qsizetype dot = table.indexOf(QLatin1Char('.'));
        const QString bare = dot < 0 ? table : table.mid(dot + 1);
        Query q = dot < 0 ? db.query(QStringLiteral("SELECT upper(name), type FROM pragma_table_info(?)"), {table})
                          : db.query(QStringLiteral("SELECT upper(name), type FROM pragma_table_info(?, ?)"), {bare, table.left(dot)});
        QStringList integers;
        while (q.next()) {
            const QString type = q.text(1).trimmed();
            if (const auto d = realDigits(type))
                out.insert(q.text(0), {d->first - d->second, d->second});
            else if (type.compare(QLatin1String("REAL"), Qt::CaseInsensitive) == 0)
                out.insert(q.text(0), {-1, -1});
            else if (type.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0 && isIdentifier(q.text(0)))
                integers << q.text(0);
        }
        if (integers.isEmpty())
            return out;
        // a long whole number's integer is told by its check (the table's own, a work table's first)
        const QString sql = dot < 0 ? db.scalar(QStringLiteral("SELECT sql FROM temp.sqlite_master WHERE type = 'table' AND upper(name) = upper(?) "
                                                              "UNION ALL SELECT sql FROM main.sqlite_master WHERE type = 'table' AND upper(name) = upper(?)"),
                                                {bare, bare})
                                           .toString()
                                     : db.scalar(QStringLiteral("SELECT sql FROM %1.sqlite_master WHERE type = 'table' AND upper(name) = upper(?)").arg(table.left(dot)),
                                                 {bare})
                                           .toString();
        for (const QString &c : integers)
            if (const int whole = fileWholeDigitsOf(fileWholeDeclared(sql, c), c); whole > 0)
                out.insert(c, NumberDigits{whole, 0});
        return out;
    }

    StoredSchema readSchema(Database &db, const QString &schema) const override
    {
        requireIdentifier(schema);
        StoredSchema out;
        // (the table's text only where an integer's check may be told)
        auto q = db.query(QStringLiteral("SELECT m.name, p.name, p.type, p.\"notnull\", p.dflt_value, p.pk, "
                                         "CASE WHEN upper(p.type) = 'INTEGER' THEN m.sql END "
                                         "FROM %1.sqlite_master m, pragma_table_info(m.name, ?) p "
                                         "WHERE m.type = 'table' ORDER BY m.name, p.cid").arg(schema),
                          {schema});
        while (q.next()) {
            StoredColumn c;
            c.name = q.text(1);
            c.type = q.text(2);
            // A long whole number's column is told by its check, which stays with it.
            if (const QString whole = fileWholeDeclared(q.text(6), c.name); !whole.isEmpty())
                c.type = whole;
            c.notNull = q.integer(3) != 0;
            c.defaultSql = q.text(4);
            c.keyPosition = static_cast<int>(q.integer(5));
            out.tables[q.text(0).toUpper()].append(c);
        }
        auto o = db.query(QStringLiteral("SELECT type, name FROM %1.sqlite_master WHERE type IN ('index', 'trigger', 'view')").arg(schema));
        while (o.next()) {
            const QString type = o.text(0), name = o.text(1).toUpper();
            (type == QLatin1String("index") ? out.indexes : type == QLatin1String("trigger") ? out.triggers : out.views).insert(name);
        }
        if (out.hasTable(QStringLiteral("KOVRA_SEQUENCES"))) {
            auto s = db.query(QStringLiteral("SELECT NAME FROM %1.KOVRA_SEQUENCES").arg(schema));
            while (s.next())
                out.sequences.insert(s.text(0).toUpper());
        }
        return out;
    }

    // BEGIN IMMEDIATE holds the file's write lock already.
    bool lockSchema(Database &, const QString &) const override { return false; }

    // The transaction holds the file's write lock: the record beside the
    // file names its run to the operators who wait (see SqliteFileHolder),
    // and, from before the transaction may hold the file until after it no
    // longer does, the user the connection works for.
    void announceFileHolder(Database &db, const QString &user, const QString &doing, const QString &since) const override
    {
        if (db.transactionDepth() > 0)
            writeRecord(db, {user, doing, since});
    }
    FileHolder fileHolder(Database &db, int withinMs) const override { return sqlite_holder::holderOf(db.source().path, withinMs); }
    void attached(Database &db, const QString &alias) const override
    {
        sqlite_holder::waitReadsWith(sqliteHandle(db), alias.toUtf8().constData(), waitToRead, &db);
    }
    // A read of the company's files kept out by another's lock waits as a write does.
    static bool waitToRead(void *connection) { return static_cast<Database *>(connection)->companyFileWaits(1); }
    void transactionStarting(Database &db) const override
    {
        const sqlite_holder::Announced &recorded = m_record.announced();
        if (!db.operatorName().isEmpty() && (m_record.isEmpty() || recorded.user != db.operatorName() || !recorded.doing.isEmpty()))
            writeRecord(db, {db.operatorName(), QString(), QString()});
    }
    void transactionEnded(Database &db) const override
    {
        if (m_record.isEmpty() || m_record.announced().doing.isEmpty())
            return; // none, or the user's alone, which stands
        if (db.operatorName().isEmpty())
            m_record.withdraw();
        else
            writeRecord(db, {db.operatorName(), QString(), QString()});
    }

    // Numbers are REAL here, of the digits and places declared with them
    // (NUMERIC REAL(18,4)), which the engine does not enforce and the write rule
    // reads (SqliteReckoning.h): a number column of an earlier release,
    // declared REAL alone, takes them; wider digits or places widen them.
    // Text keeps a declared width that the engine does not enforce, widened
    // all the same so that the dictionary tells the truth.
    // The declared digits of a number column the file keeps as a double,
    // widened to what `want` declares.
    QString widerNumber(const StoredColumn &have, const Column &want) const
    {
        const int precision = want.length > 0 ? want.length : 18;
        const auto had = realDigits(have.type);
        if (!had)
            return have.type.trimmed().compare(QLatin1String("REAL"), Qt::CaseInsensitive) == 0 ? columnType(want) : QString();
        const int places = std::max(want.scale, had->second);
        const int whole = std::max(precision - want.scale, had->first - had->second);
        if (places == had->second && whole + places == had->first)
            return QString();
        Column c = want;
        c.length = whole + places;
        c.scale = places;
        return columnType(c);
    }

    QString widerType(const StoredColumn &have, const Column &want) const override
    {
        // A long whole number held as a double before, as its digits (in
        // the order of a collation of the program's, or character by
        // character), as a 64-bit integer alone, or of fewer digits: in the
        // file's form from now on.
        if (longWholeNumber(want))
            return fileWholeDigitsOf(have.type, want.name) >= longWholeDigits(want) ? QString() : columnType(want);
        if (want.type == ColumnType::Numeric)
            return widerNumber(have, want);
        if (want.type != ColumnType::Text)
            return QString();
        const int length = sqliteTextLength(have.type);
        if (length <= 0)
            return QString();
        if (want.length == 0 || want.length > length)
            return columnType(want);
        return QString();
    }

    // SQLite cannot change a column: the table is built anew beside the old
    // one, the rows copied, the old one dropped and the new one renamed; its
    // indexes and triggers are made again from their stored text. The new
    // table is described from the dictionary (columns, types, defaults, NOT
    // NULL, the primary key and its AUTOINCREMENT counter): the program
    // declares no other table constraint.
    QStringList changeTable(Database &db, const QString &schema, const QString &table, const QList<StoredColumn> &have,
                            const QList<Column> &added, const QList<ColumnChange> &changes) const override
    {
        requireIdentifier(schema);
        requireIdentifier(table);
        // A surrogate key cannot be added by ALTER TABLE: the table is built anew.
        const bool addsKey = std::any_of(added.begin(), added.end(), [](const Column &c) { return c.type == ColumnType::Serial; });
        if (changes.isEmpty() && !addsKey) {
            QStringList out;
            for (const auto &c : added)
                out << addColumn(schema + QLatin1Char('.') + table, c);
            return out;
        }
        const QString tableSql = db.scalar(QStringLiteral("SELECT sql FROM %1.sqlite_master WHERE type = 'table' AND upper(name) = ?").arg(schema),
                                           {table.toUpper()}).toString();
        const bool autoIncrement = tableSql.contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive);
        QStringList keep;
        {
            auto q = db.query(QStringLiteral("SELECT sql FROM %1.sqlite_master WHERE type IN ('index', 'trigger') "
                                             "AND upper(tbl_name) = ? AND sql IS NOT NULL ORDER BY type").arg(schema),
                              {table.toUpper()});
            while (q.next())
                keep << q.text(0);
        }
        QStringList defs, names, key;
        bool integerKey = false;
        QList<StoredColumn> byKey;
        for (const auto &c : have)
            if (c.keyPosition > 0)
                byKey << c;
        std::sort(byKey.begin(), byKey.end(), [](const StoredColumn &a, const StoredColumn &b) { return a.keyPosition < b.keyPosition; });
        for (const auto &c : byKey)
            key << columnName(c.name);
        if (byKey.size() == 1 && byKey.first().type.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0)
            integerKey = true;
        QStringList copied; // the copy's value of each column, in the order of `names`
        for (const auto &c : have) {
            const QString name = columnName(c.name);
            QString type = c.type, def = c.defaultSql;
            QString value = name;
            for (const auto &ch : changes) {
                if (ch.declared.name.compare(c.name, Qt::CaseInsensitive) != 0)
                    continue;
                if (!ch.widerType.isEmpty())
                    type = ch.widerType;
                // A whole number kept in an earlier form takes the file's;
                // one the file cannot keep stops the upgrade, naming it,
                // before anything is changed.
                if (longWholeNumber(ch.declared) && !ch.widerType.isEmpty()) {
                    const int whole = longWholeDigits(ch.declared);
                    refuseWhatTheFileKeepsNot(db, schema, table, c.name, whole);
                    value = QStringLiteral("kovra_whole(%1, %2, '%3.%4')").arg(name).arg(whole).arg(table.toUpper(), c.name.toUpper());
                }
                if (ch.setDefault)
                    def = ch.declared.defaultSql;
            }
            QString d = name + QLatin1Char(' ') + type;
            if (integerKey && c.keyPosition == 1)
                d += autoIncrement ? QStringLiteral(" PRIMARY KEY AUTOINCREMENT") : QStringLiteral(" PRIMARY KEY");
            if (!def.isEmpty())
                d += QStringLiteral(" DEFAULT ") + def;
            if (c.notNull && !(integerKey && c.keyPosition == 1))
                d += QStringLiteral(" NOT NULL");
            defs << d;
            names << name;
            copied << value;
        }
        for (const auto &c : added) {
            Column col = c;
            if (col.notNull && col.defaultSql.isEmpty())
                col.notNull = false;
            defs << columnDefinition(col);
        }
        if (!integerKey && !key.isEmpty())
            defs << QStringLiteral("PRIMARY KEY (") + key.join(QStringLiteral(", ")) + QLatin1Char(')');

        const QString fresh = QStringLiteral("KOVRA_REBUILD_") + table;
        const QString columns = names.join(QStringLiteral(", "));
        // The rows keep their row numbers where the table has no key column of its own.
        const QString copyColumns = integerKey ? columns : QStringLiteral("rowid, ") + columns;
        const QString copyValues = (integerKey ? QString() : QStringLiteral("rowid, ")) + copied.join(QStringLiteral(", "));
        QStringList out{
            // The rename leaves the text of views and other tables' triggers alone:
            // they name the table, which the new one becomes.
            QStringLiteral("PRAGMA legacy_alter_table = ON"),
            QStringLiteral("CREATE TABLE %1.%2 (%3)").arg(schema, fresh, defs.join(QStringLiteral(", "))),
            QStringLiteral("INSERT INTO %1.%2 (%3) SELECT %4 FROM %1.%5").arg(schema, fresh, copyColumns, copyValues, table),
        };
        if (autoIncrement) {
            const QVariant seq = db.scalar(QStringLiteral("SELECT seq FROM %1.sqlite_sequence WHERE upper(name) = ?").arg(schema), {table.toUpper()});
            out << QStringLiteral("DROP TABLE %1.%2").arg(schema, table)
                << QStringLiteral("ALTER TABLE %1.%2 RENAME TO %3").arg(schema, fresh, table);
            if (!seq.isNull())
                out << QStringLiteral("UPDATE %1.sqlite_sequence SET seq = max(seq, %2) WHERE name = %3")
                           .arg(schema).arg(seq.toLongLong()).arg(sqliteQuoted(table));
        } else {
            out << QStringLiteral("DROP TABLE %1.%2").arg(schema, table)
                << QStringLiteral("ALTER TABLE %1.%2 RENAME TO %3").arg(schema, fresh, table);
        }
        out += keep;
        out << QStringLiteral("PRAGMA legacy_alter_table = OFF");
        return out;
    }

    QString quotedName(const QString &name) const override { return QLatin1Char('"') + name + QLatin1Char('"'); }

    QString columnType(const Column &c) const override
    {
        switch (c.type) {
        case ColumnType::Text: return c.length > 0 ? QStringLiteral("VARCHAR(%1)").arg(c.length) : QStringLiteral("TEXT");
        case ColumnType::Integer: return QStringLiteral("INTEGER");
        case ColumnType::Numeric:
            return longWholeNumber(c) ? fileWholeColumnType(c.name, longWholeDigits(c))
                                      : QStringLiteral("NUMERIC REAL(%1,%2)").arg(c.length > 0 ? c.length : 18).arg(c.scale);
        case ColumnType::Date: return QStringLiteral("TEXT");
        case ColumnType::Timestamp: return QStringLiteral("TEXT");
        case ColumnType::Blob: return QStringLiteral("BLOB");
        case ColumnType::Serial: return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
        }
        return QStringLiteral("TEXT");
    }

    QString createIndex(const Index &i, const QString &schema, const QString &qualifiedTable) const override
    {
        requireIdentifier(i.name);
        QStringList columns;
        for (const auto &c : i.columns)
            columns << columnName(c);
        QString bareTable = qualifiedTable.mid(qualifiedTable.lastIndexOf(QLatin1Char('.')) + 1);
        return QStringLiteral("CREATE ") + (i.unique ? QStringLiteral("UNIQUE ") : QString()) + QStringLiteral("INDEX ")
            + schema + QLatin1Char('.') + i.name + QStringLiteral(" ON ") + bareTable + QStringLiteral(" (")
            + columns.join(QStringLiteral(", ")) + QLatin1Char(')')
            + (i.where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + i.where);
    }

    QString dropIndex(const QString &schema, const QString &name) const override
    {
        requireIdentifier(schema);
        requireIdentifier(name);
        return QStringLiteral("DROP INDEX IF EXISTS ") + schema + QLatin1Char('.') + name;
    }

    // Pages are always packed full; an update rewrites its row where it stands.
    QString setFillFactor(const QString &, int) const override { return QString(); }

    QString reindexTable(const QString &qualified) const override { return QStringLiteral("REINDEX ") + qualified; }
    QString analyzeTable(const QString &qualified) const override { return QStringLiteral("ANALYZE ") + qualified; }

    QStringList createSequence(const QString &schema, const SequenceDecl &s) const override
    {
        requireIdentifier(s.name);
        return {QStringLiteral("CREATE TABLE IF NOT EXISTS %1.KOVRA_SEQUENCES (NAME TEXT PRIMARY KEY, VALUE INTEGER NOT NULL)").arg(schema),
                QStringLiteral("INSERT INTO %1.KOVRA_SEQUENCES (NAME, VALUE) VALUES ('%2', %3) ON CONFLICT (NAME) DO NOTHING")
                    .arg(schema, s.name.toUpper())
                    .arg(s.start - 1)};
    }

    // No statement triggers here: the body runs per row, on that row alone,
    // so FROM {ROWS} reads nothing. The first statement draws the row's
    // number by an UPDATE of the sequence's row of its own (kovra_nextval
    // runs a statement of its own per call, which cost a third of the
    // trigger), and every statement reads it back. A select FROM {ROWS} {CHANGED}
    // becomes one select per compared column, joined by UNION ALL: a join
    // with the changed columns as a subquery cost the trigger half as much
    // again.
    QString rowTokens(const QString &schema, const TriggerDecl &t, int index, const QString &statement) const override
    {
        QString out = statement;
        static const QLatin1String changedRows(" FROM {ROWS} {CHANGED}");
        const qsizetype from = out.indexOf(changedRows);
        if (from >= 0) {
            const qsizetype select = out.lastIndexOf(QLatin1String("SELECT "), from);
            if (select < 0 || from + changedRows.size() != out.size())
                throw DbError(DbError::Kind::BadInput, QStringLiteral("{CHANGED} ends a SELECT: %1").arg(t.name));
            const QString list = out.mid(select, from - select);
            QStringList each;
            for (const Column &c : t.compared) {
                requireIdentifier(c.name);
                QString branch = list;
                branch.replace(QLatin1String("CHANGED.COL_NAME"), QLatin1Char('\'') + c.name + QLatin1Char('\''));
                branch.replace(QLatin1String("CHANGED.OLD_TEXT"), valueText(QStringLiteral("OLD.") + c.name, c.type));
                branch.replace(QLatin1String("CHANGED.NEW_TEXT"), valueText(QStringLiteral("NEW.") + c.name, c.type));
                each << branch + QStringLiteral(" WHERE OLD.%1 IS NOT NEW.%1").arg(c.name);
            }
            if (each.isEmpty())
                each << list + QStringLiteral(" WHERE 0");
            out = out.left(select) + each.join(QStringLiteral(" UNION ALL "));
        }
        out.replace(QLatin1String(" FROM {ROWS}"), QString());
        // One user, the file's: the trail records what the session says.
        if (!t.trailUser.isEmpty()) {
            requireIdentifier(t.trailUser);
            out.replace(QLatin1String("{TRAIL_USER}"), QStringLiteral("COALESCE({SETTING:%1}, 'SQL')").arg(t.trailUser));
        }
        out.replace(QLatin1String("{TRAIL_NOW}"), QLatin1String("{NOW}"));
        if (out.contains(QLatin1String("{ROWID}"))) {
            requireIdentifier(t.rowSerial);
            out.replace(QLatin1String("{ROWID}"), currval(schema, t.rowSerial));
            if (index == 0)
                out = QStringLiteral("UPDATE KOVRA_SEQUENCES SET VALUE = VALUE + 1 WHERE NAME = '%1'; ").arg(t.rowSerial.toUpper()) + out;
        }
        return out;
    }

    QStringList createTrigger(const QString &schema, const TriggerDecl &t, const QString &qualifiedTable,
                              const QStringList &body, const QString &when) const override
    {
        // One trigger per event here: the first keeps the declared name.
        QStringList out;
        const QString bareTable = qualifiedTable.mid(qualifiedTable.lastIndexOf(QLatin1Char('.')) + 1);
        // The transaction holds the file: a table past its bound loses its
        // oldest rows as each row comes, the new one (whose order is written
        // after it) and those without an order staying. Its count is read
        // off the table's pages, its oldest off the index of its order.
        if (t.keepRows > 0) {
            const QString rows = QStringLiteral("(SELECT COUNT(*) FROM %1)").arg(bareTable);
            return {QStringLiteral("CREATE TRIGGER %1.%2 AFTER INSERT ON %3 FOR EACH ROW WHEN %4 > %5 BEGIN "
                                   "DELETE FROM %3 WHERE %6 IN (SELECT %6 FROM %3 WHERE %7 IS NOT NULL AND %6 <> NEW.%6 ORDER BY %8 "
                                   "LIMIT %4 - %5); END")
                        .arg(schema, t.name, bareTable, rows)
                        .arg(t.keepRows)
                        .arg(t.keepBy.last(), t.keepBy.first(), t.keepBy.join(QStringLiteral(", ")))};
        }
        // As on the server engines, the row that does not exist for an event
        // (OLD on insert, NEW on delete) reads as nulls.
        static const QRegularExpression oldRef(QStringLiteral(R"(\bOLD\.[A-Za-z_][A-Za-z0-9_]*)"), QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression newRef(QStringLiteral(R"(\bNEW\.[A-Za-z_][A-Za-z0-9_]*)"), QRegularExpression::CaseInsensitiveOption);
        for (int i = 0; i < t.events.size(); ++i) {
            const QString event = t.events[i].toUpper();
            auto adapt = [&](QString text) {
                if (event == QLatin1String("INSERT"))
                    text.replace(oldRef, QStringLiteral("NULL"));
                else if (event == QLatin1String("DELETE"))
                    text.replace(newRef, QStringLiteral("NULL"));
                return text;
            };
            const QString name = i == 0 ? t.name : t.name + QLatin1Char('_') + t.events[i].left(1);
            QString sql = QStringLiteral("CREATE TRIGGER ") + schema + QLatin1Char('.') + name
                + (t.timing == TriggerDecl::Timing::Before ? QStringLiteral(" BEFORE ") : QStringLiteral(" AFTER "))
                + t.events[i] + QStringLiteral(" ON ") + bareTable + QStringLiteral(" FOR EACH ROW");
            if (!when.isEmpty())
                sql += QStringLiteral(" WHEN ") + adapt(when);
            sql += QStringLiteral(" BEGIN ");
            for (const auto &s : body)
                sql += adapt(s) + QStringLiteral("; ");
            sql += QStringLiteral("END");
            out << sql;
        }
        return out;
    }

    QStringList dropTrigger(const QString &schema, const TriggerDecl &t, const QString &) const override
    {
        requireIdentifier(t.name);
        QStringList out;
        for (int i = 0; i < t.events.size(); ++i)
            out << QStringLiteral("DROP TRIGGER IF EXISTS ") + schema + QLatin1Char('.')
                    + (i == 0 ? t.name : t.name + QLatin1Char('_') + t.events[i].left(1));
        return out;
    }

    QString createView(const QString &qualified, const QString &select) const override
    {
        return QStringLiteral("CREATE VIEW ") + qualified + QStringLiteral(" AS ") + select;
    }

    QString nextval(const QString &, const QString &sequence) const override
    {
        return QStringLiteral("kovra_nextval('%1')").arg(sequence.toUpper());
    }
    // Unqualified, as kovra_nextval writes it: a trigger body may name no schema.
    QString currval(const QString &, const QString &sequence) const override
    {
        return QStringLiteral("(SELECT VALUE FROM KOVRA_SEQUENCES WHERE NAME = '%1')").arg(sequence.toUpper());
    }
    QString valueText(const QString &expr, ColumnType type) const override
    {
        switch (type) {
        case ColumnType::Date:
        case ColumnType::Timestamp:
            return QStringLiteral("strftime('%d-%m-%Y %H:%M:%S', %1)").arg(expr);
        case ColumnType::Numeric:
            return QStringLiteral("kovra_numtext(%1)").arg(expr);
        case ColumnType::Blob:
            return QStringLiteral("hex(%1)").arg(expr);
        case ColumnType::Integer:
        case ColumnType::Serial:
        case ColumnType::Text:
            break;
        }
        return QStringLiteral("CAST(%1 AS TEXT)").arg(expr);
    }
    // kovra_setting('CLOCK') is the clock fixed by tests (see Clock).
    QString serverDate() const override
    {
        return QStringLiteral("COALESCE(date(kovra_setting('CLOCK')), date('now', 'localtime'))");
    }
    QString serverTimestamp() const override
    {
        return QStringLiteral("COALESCE(kovra_setting('CLOCK'), datetime('now', 'localtime'))");
    }
    QString sessionValue(const QString &key) const override { return QStringLiteral("kovra_setting('%1')").arg(key); }
    QString addDays(const QString &d, const QString &n) const override
    {
        return QStringLiteral("date(%1, (%2) || ' days')").arg(d, n);
    }
    QString daysBetween(const QString &later, const QString &earlier) const override
    {
        return QStringLiteral("CAST(round(julianday(%1) - julianday(%2)) AS INTEGER)").arg(later, earlier);
    }
    QString dateParam() const override { return QStringLiteral("?"); }
    QString numericParam() const override { return QStringLiteral("CAST(? AS REAL)"); }
    // SQLite compares by storage class where neither side has a column's
    // type to convert by (COALESCE(x, 0) = ?): there a bound text is never
    // equal to any number. So a Decimal binds as a number: a whole number of
    // 64 bits as an integer, exact and never through a double; any other as
    // the REAL that a REAL column stores for its text (Decimal::toStoredDouble).
    // One the file cannot keep exactly goes to the write rule as its exact
    // digits, which refuses it in words; elsewhere it is the double nearest.
    QVariant bindDecimal(Database &, const Decimal &v, bool written) const override
    {
        if (const auto whole = v.scaled(0))
            return QVariant(qint64(*whole));
        if (written && !v.heldByDouble())
            return v.toVariant();
        // a whole number past 64 bits as a long whole number's column keeps it
        if (v.places() == 0)
            if (const auto kept = FileWhole::of(parseLongWhole(v.toString().toLatin1(), kLongWholeDigits).value_or(0)); kept && !kept->isInteger())
                return kept->bindable();
        return QVariant(v.toStoredDouble());
    }
    QVariant bindWhole(LongWhole v) const override
    {
        const auto kept = FileWhole::of(v);
        return kept ? kept->bindable() : QVariant(longWholeText(v));
    }
    std::shared_ptr<const ReckonedStatement> reckoned(const QString &sql) const override
    {
        return m_reckoner ? m_reckoner->statement(sql) : nullptr;
    }
    bool nullsSortFirst() const override { return true; }
    QString keptApart() const override { return QStringLiteral(" LIMIT -1 OFFSET 0"); }

    // A range of texts: binary order makes it the same test, and an index on
    // the column can serve it.
    QString startsWith(const QString &expr, const QString &prefix) const override
    {
        return prefixRange(expr, prefix, QString());
    }
    // SUM adds amounts exactly here (see SqliteSum.cpp).
    QString sumOfAmounts(const QString &expr) const override { return QStringLiteral("SUM(%1)").arg(expr); }
    QString amountsAdded(const QStringList &terms) const override
    {
        return QStringLiteral("kovra_plus(%1)").arg(terms.join(QStringLiteral(", ")));
    }
    QString amountTakenAway(const QString &term) const override { return QStringLiteral("kovra_minus(%1)").arg(term); }
    QString amountsMultiplied(const QStringList &factors) const override
    {
        return QStringLiteral("kovra_times(%1)").arg(factors.join(QStringLiteral(", ")));
    }
    QString amountDivided(const QString &dividend, const QString &divisor) const override
    {
        return QStringLiteral("kovra_divided(%1, %2)").arg(dividend, divisor);
    }

    // An attached file takes what its user may write.
    Lookup mayMakeTablesIn(const QString &schema) const override
    {
        return {QStringLiteral("SELECT 1 FROM pragma_database_list WHERE name = ?"), {schema}};
    }
    Lookup tableExists(const QString &schema, const QString &name) const override
    {
        return {QStringLiteral("SELECT 1 FROM %1.sqlite_master WHERE type = 'table' AND name = ?").arg(schema), {name}};
    }
    Lookup columnExists(const QString &schema, const QString &table, const QString &column) const override
    {
        // pragma_table_info finds the table whatever its case; ask the catalogue for the exact name first.
        return {QStringLiteral("SELECT 1 FROM %1.sqlite_master m, pragma_table_info(m.name, ?) p "
                               "WHERE m.type = 'table' AND upper(m.name) = ? AND upper(p.name) = ?").arg(schema),
                {schema, table, column}};
    }
    Lookup indexExists(const QString &schema, const QString &name) const override
    {
        return {QStringLiteral("SELECT 1 FROM %1.sqlite_master WHERE type = 'index' AND name = ?").arg(schema), {name}};
    }
    Lookup triggerExists(const QString &schema, const QString &name) const override
    {
        return {QStringLiteral("SELECT 1 FROM %1.sqlite_master WHERE type = 'trigger' AND name = ?").arg(schema), {name}};
    }
    Lookup viewExists(const QString &schema, const QString &name) const override
    {
        return {QStringLiteral("SELECT 1 FROM %1.sqlite_master WHERE type = 'view' AND name = ?").arg(schema), {name}};
    }
    Lookup indexColumns(const QString &schema, const QString &table) const override
    {
        return {QStringLiteral("SELECT upper(l.name), upper(c.name), c.seqno + 1 FROM %1.sqlite_master m, "
                               "pragma_index_list(m.name, ?) l, pragma_index_info(l.name, ?) c "
                               "WHERE m.type = 'table' AND upper(m.name) = ? ORDER BY 1, 3").arg(schema),
                {schema, schema, table}};
    }
    Lookup procedureExists(const QString &, const QString &) const override
    {
        // Procedures are C++ here; the engine has none.
        return {QStringLiteral("SELECT 1 WHERE 1 = 0"), {}};
    }
    bool sequenceExists(Database &db, const QString &schema, const QString &name) const override
    {
        if (!db.exists(QStringLiteral("SELECT 1 FROM %1.sqlite_master WHERE type = 'table' AND name = 'KOVRA_SEQUENCES'").arg(schema)))
            return false;
        return db.exists(QStringLiteral("SELECT 1 FROM %1.KOVRA_SEQUENCES WHERE NAME = ?").arg(schema), {name.toUpper()});
    }

    // The check of a long whole number's column, which refused a value
    // that reached it around the write rule, names the column; the value is
    // named from the statement's own, where one of them is it.
    DbError refusal(DbError e, const QVariantList &binds) const override
    {
        static const QRegularExpression check(QStringLiteral("CHECK constraint failed: ([A-Z0-9_$]+)"));
        const auto m = check.match(e.text());
        const auto column = m.hasMatch() ? fileWholeCheckOf(m.captured(1)) : std::nullopt;
        if (!column)
            return e;
        if (const auto refused = wholeRefusalOf(column->first, column->second, binds))
            return DbError(DbError::Kind::BadInput, refused->text(), e.nativeCode(), e.sql());
        return DbError(DbError::Kind::BadInput,
                       QStringLiteral("column %1: a value is no whole number of at most %2 digits").arg(column->first).arg(column->second),
                       e.nativeCode(), e.sql());
    }

    void onOpen(Database &db) const override
    {
        sqlite3 *handle = sqliteHandle(db);
        const int flags = SQLITE_UTF8;
        sqlite3_create_function_v2(handle, "kovra_setting", 1, flags, &db, fnSetting, nullptr, nullptr, nullptr);
        m_nextval = new NextvalStatement;
        sqlite3_create_function_v2(handle, "kovra_nextval", 1, flags, m_nextval, fnNextval, nullptr, nullptr,
                                   [](void *p) { delete static_cast<NextvalStatement *>(p); });
        for (int n : {2, 3}) {
            sqlite3_create_function_v2(handle, "lpad", n, flags | SQLITE_DETERMINISTIC, nullptr, fnPad<true>, nullptr, nullptr, nullptr);
            sqlite3_create_function_v2(handle, "rpad", n, flags | SQLITE_DETERMINISTIC, nullptr, fnPad<false>, nullptr, nullptr, nullptr);
        }
        addNumberFunctions(handle);
        addExactSum(handle);
        m_reckoner = std::make_unique<Reckoner>(handle);
        addWholeNumberCollation(handle);
        addFileWholeFunctions(handle);
        if (writeGuardWanted()) {
            watchWrites(handle);
            m_watched = true;
        }
        // Another connection writing the file is waited for in steps, the
        // window told (in place of the driver's plain timeout).
        sqlite3_busy_handler(
            handle, [](void *connection, int tries) { return static_cast<Database *>(connection)->companyFileWaits(tries) ? 1 : 0; },
            &db);
        // and so is another that keeps its reads out, which the engine tries
        // again by itself (see SqliteFileHolder)
        sqlite_holder::waitReadsWith(handle, "main", waitToRead, &db);

        db.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
        db.exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
        // Temporary tables and sorts in temporary files once past their cache:
        // held in memory, a sort keeps every row it sorts, however many. Set
        // before anything makes the temporary store, which the setting empties.
        db.exec(QStringLiteral("PRAGMA temp_store = FILE"));
        // A day's run reads, sorts and stages far more than the 2 MB SQLite
        // keeps by default; the work tables get as much.
        leanRead(db, false);
        db.exec(QStringLiteral("PRAGMA temp.cache_size = %1").arg(kCacheSize));
        // LIKE is case-sensitive on the server engines.
        db.exec(QStringLiteral("PRAGMA case_sensitive_like = ON"));
        // The engine opens its log's index as it first reads: read once here,
        // so that what it refuses to open beside the file is refused at the
        // opening, in the refusal's words. Not a statement of the caller's.
        const char *firstRead = "SELECT 1 FROM sqlite_master LIMIT 1";
        if (sqlite3_exec(handle, firstRead, nullptr, nullptr, nullptr) != SQLITE_OK) {
            db.rethrowWaitFailure();
            if (auto entry = sqlite_holder::engineRefusal())
                throw DbError(DbError::Kind::Refused, entry->text(QStringLiteral("the company was not opened")));
            throw sqliteError(handle, QString::fromLatin1(firstRead));
        }
    }

    // A report's read: a sort past 2 MB goes to a temporary file, and pages
    // read are not kept mapped, so its memory stays the same however many
    // rows it reads.
    std::function<void()> statementInterrupter(Database &db) const override
    {
        // sqlite3_interrupt may be called from any thread while the
        // connection is open.
        sqlite3 *handle = sqliteHandle(db);
        return [handle] { sqlite3_interrupt(handle); };
    }

    // Not statements of the caller's: neither counted nor failed by tests.
    void leanRead(Database &db, bool lean) const override
    {
        const QByteArray sql = QStringLiteral("PRAGMA cache_size = %1; PRAGMA mmap_size = %2")
                                   .arg(lean ? -2048 : kCacheSize)
                                   .arg(lean ? 0 : kMapSize)
                                   .toLatin1();
        sqlite3 *handle = sqliteHandle(db);
        if (sqlite3_exec(handle, sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            throw DbError(DbError::Kind::Other, QString::fromUtf8(sqlite3_errmsg(handle)), QString(), QString::fromLatin1(sql));
    }

    StoredStretch storedStretch(Database &db, const QString &table, const QString &where, const QVariantList &binds) const override
    {
        db::Query q = db.query(QStringLiteral("SELECT COUNT(*), MIN(rowid), MAX(rowid) FROM {%1} WHERE (%2)").arg(table, where), binds);
        if (!q.next())
            return {};
        const qint64 rows = q.integer(0), first = q.integer(1), last = q.integer(2);
        // Scanned in order, a stretch of up to twice the rows it holds still
        // reads far fewer pages than a look-up of each row through the index.
        if (rows < 1 || last - first + 1 > 2 * rows)
            return {};
        return {QStringLiteral(" NOT INDEXED"), QStringLiteral("rowid BETWEEN %1 AND %2").arg(first).arg(last)};
    }

    void onClose(Database &) const override
    {
        m_record.withdraw();
        m_reckoner.reset();
        // A statement left unfinalized would keep the connection from closing.
        if (m_nextval)
            m_nextval->finalize();
    }

    void applyClock(Database &, const QString &) const override
    {
        // kovra_setting('CLOCK') reads the Database's own map.
    }

    void setSessionValue(Database &, const QString &, const QString &) const override
    {
        // kovra_setting() reads the Database's own map.
    }

    qint64 nextSequence(Database &db, const QString &schema, const QString &sequence) const override
    {
        const QString sql = QStringLiteral("UPDATE %1.KOVRA_SEQUENCES SET VALUE = VALUE + 1 WHERE NAME = ? RETURNING VALUE").arg(schema);
        const bool own = db.transactionDepth() == 0;
        if (own)
            db.begin();
        try {
            QVariant v = db.scalar(sql, {sequence.toUpper()});
            if (v.isNull())
                throw DbError(DbError::Kind::Other, QStringLiteral("The sequence %1 does not exist").arg(sequence));
            if (own)
                db.commit();
            return v.toLongLong();
        } catch (...) {
            if (own)
                db.rollback();
            throw;
        }
    }

    QString takeWriteFault(Database &db) const override { return m_watched ? db::takeWriteFault(sqliteHandle(db)) : QString(); }

private:
    mutable bool m_watched = false;
    // The connection's statements as the file runs them (SqliteReckoning.h).
    mutable std::unique_ptr<Reckoner> m_reckoner;
    mutable NextvalStatement *m_nextval = nullptr; // owned by the connection's function
    // The connection's part of the record beside the file: the user's while
    // the connection works for one, the run's while its transaction lasts.
    mutable sqlite_holder::FileRecord m_record;
    void writeRecord(Database &db, const sqlite_holder::Announced &what) const { m_record.write(db.source().path, what); }
};

} // namespace

void addWholeNumberCollation(sqlite3 *handle)
{
    if (sqlite3_create_collation_v2(handle, kWholeNumberCollation, SQLITE_UTF8, nullptr, compareWholeTexts, nullptr) != SQLITE_OK)
        throw DbError(DbError::Kind::ConnectionLost, QString::fromUtf8(sqlite3_errmsg(handle)));
}

std::unique_ptr<Dialect> makeSqliteDialect() { return std::make_unique<SqliteDialect>(); }

} // namespace kovra::db
