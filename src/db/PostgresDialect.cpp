#include "db/Database.h"
#include "db/Dialect.h"
#include "db/DriverHandle.h"
#include "db/PostgresStatement.h"
#include "db/PostgresWait.h"

#include <QCryptographicHash>
#include <QRegularExpression>

#include <libpq-fe.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace kovra::db {

namespace {

// The owner's routines that hold a master's key (a row of the schema's
// table of the masters' holds, which only its owner may lock) or the upgrade
// for another role (schema/ServerLocks.cpp makes them).
// Every function the schema makes names the system's first and a
// session's own last (pg_temp, where a session may make a type or a table
// of any name, which the caller's search_path looks in first), whoever calls
// it; one with the owner's rights fixes its time zone too.
const QString kOwnNames = QStringLiteral("SET search_path = pg_catalog, pg_temp ");
const QString kOwnersRights = QStringLiteral("SECURITY DEFINER SET search_path = pg_catalog, pg_temp SET TimeZone FROM CURRENT ");
const char *const kHoldMasterRoutine = "kovra_hold_master";
const char *const kHoldUpgradeRoutine = "kovra_hold_upgrade";

// A stored type as the server writes it (format_type): its kind and widths.
struct PgType {
    enum Kind { Text, Numeric, SmallInt, Int, BigInt, Other } kind = Other;
    int length = 0;     // Text: 0 unlimited; Numeric: precision, 0 unconstrained
    int scale = 0;
};

PgType pgType(const QString &type)
{
    static const QRegularExpression withWidth(QStringLiteral(R"(^([a-z ]+)(?:\((\d+)(?:,(\d+))?\))?$)"));
    const auto m = withWidth.match(type.trimmed().toLower());
    PgType t;
    if (!m.hasMatch())
        return t;
    const QString base = m.captured(1).trimmed();
    if (base == QLatin1String("character varying") || base == QLatin1String("text") || base == QLatin1String("character")) {
        t.kind = PgType::Text;
        t.length = base == QLatin1String("text") ? 0 : m.captured(2).toInt();
    } else if (base == QLatin1String("numeric")) {
        t.kind = PgType::Numeric;
        t.length = m.captured(2).toInt();
        t.scale = m.captured(3).toInt();
    } else if (base == QLatin1String("smallint")) {
        t.kind = PgType::SmallInt;
    } else if (base == QLatin1String("integer")) {
        t.kind = PgType::Int;
    } else if (base == QLatin1String("bigint")) {
        t.kind = PgType::BigInt;
    }
    return t;
}

// Whole digits a whole-number type holds in full.
int pgWholeDigits(PgType::Kind k) { return k == PgType::SmallInt ? 4 : k == PgType::Int ? 9 : 18; }

// Whether the session's own login is the schema's owner (or may act as
// it): what such a session says of itself the trail may take as it is.
QString ownersSessionOf(const QString &schema)
{
    return QStringLiteral("pg_catalog.pg_has_role(session_user, (SELECT n.nspowner FROM pg_catalog.pg_namespace n WHERE n.nspname = '%1'), "
                          "'USAGE')")
        .arg(schema);
}

class PostgresDialect : public Dialect {
public:
    Engine engine() const override { return Engine::Postgres; }

    QString driverName() const override { return QStringLiteral("QPSQL"); }

    void prepareConnection(QSqlDatabase &c, const DataSource &source, const QString &user, const QString &password,
                           bool) const override
    {
        c.setHostName(source.host);
        if (source.port > 0)
            c.setPort(source.port);
        c.setDatabaseName(source.database);
        c.setUserName(user);
        c.setPassword(password);
        c.setConnectOptions(QStringLiteral("connect_timeout=10"));
    }

    QStringList createSchema(const QString &schema) const override
    {
        requireIdentifier(schema);
        // Quiet before the first statement: the server's notice of a schema
        // there already reached the terminal of the owner's command again.
        return {QStringLiteral("SET client_min_messages = warning"), QStringLiteral("CREATE SCHEMA IF NOT EXISTS ") + schema};
    }

    // A schema per owner, its name in lower case.
    QString schemaOf(const QString &ownerUpper, bool, const QString &) const override { return ownerUpper.toLower(); }

    QString qualifiedTable(const QString &schema, const QString &name) const override
    {
        return schema + QLatin1Char('.') + name;
    }

    // Every owner's schema is reachable on the one connection.
    QString attachStatement(const QString &) const override { return QString(); }

    // The driver would write the values into the statement's text (see PostgresStatement.h).
    QSqlQuery newQuery(Database &db) const override { return QSqlQuery(newPostgresStatement(db)); }
    void prepareQuery(QSqlQuery &q) const override { q.setNumericalPrecisionPolicy(QSql::HighPrecision); }

    QString beginStatement() const override { return QStringLiteral("BEGIN"); }

    QString workTableExists() const override
    {
        return QStringLiteral("SELECT 1 FROM pg_catalog.pg_tables WHERE schemaname = pg_my_temp_schema()::regnamespace::text "
                              "AND upper(tablename) = ?");
    }
    // A temporary table's indexes stand beside it, in the session's own schema.
    QString workIndexSchema() const override { return QStringLiteral("pg_temp"); }
    // New storage rather than the old rows left dead: a session that runs
    // the same work again neither scans, indexes nor plans around them
    // (nothing vacuums a session's own tables).
    QString emptyWorkTable(const QString &name) const override { return QStringLiteral("TRUNCATE ") + name; }

    bool triggersQualifyTables() const override { return true; }
    bool runsScripts() const override { return true; }
    // Straight to the server: the driver reports the first statement's result
    // only, so a statement refused later in the call went unseen and the
    // transaction around it ended rolled back as if committed.
    void runScript(Database &db, const QString &script) const override
    {
        PGconn *conn = driverHandle<PGconn *>(db, "PGconn*", "pg_conn*");
        // (PQexec first drops the rest of a result the driver is still reading.)
        PGresult *r = execAwaiting(db, conn, script.toUtf8().constData());
        const ExecStatusType status = PQresultStatus(r);
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
            PQclear(r);
            db.rethrowWaitFailure();
            return;
        }
        // Both texts are copied before the result is freed: they live in it.
        const char *field = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
        const QString state = QString::fromLatin1(field ? field : "");
        const QString text = QString::fromUtf8(r ? PQresultErrorMessage(r) : PQerrorMessage(conn)).trimmed();
        PQclear(r);
        db.rethrowWaitFailure();
        throw DbError::fromSql(QSqlError(QString(), text, QSqlError::StatementError, state), script.left(400));
    }

    StoredSchema readSchema(Database &db, const QString &schema) const override
    {
        StoredSchema out;
        auto q = db.query(QStringLiteral(
            "SELECT c.relname, a.attname, format_type(a.atttypid, a.atttypmod), pg_get_expr(d.adbin, d.adrelid), "
            "a.attnotnull, COALESCE(array_position(k.conkey, a.attnum), 0) "
            "FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
            "JOIN pg_catalog.pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped "
            "LEFT JOIN pg_catalog.pg_attrdef d ON d.adrelid = c.oid AND d.adnum = a.attnum "
            "LEFT JOIN pg_catalog.pg_constraint k ON k.conrelid = c.oid AND k.contype = 'p' "
            "WHERE n.nspname = ? AND c.relkind IN ('r', 'p') ORDER BY c.relname, a.attnum"),
            {schema});
        while (q.next()) {
            StoredColumn c;
            c.name = q.text(1).toUpper();
            c.type = q.text(2);
            c.defaultSql = q.text(3);
            c.notNull = q.value(4).toBool();
            c.keyPosition = static_cast<int>(q.integer(5));
            out.tables[q.text(0).toUpper()].append(c);
        }
        auto o = db.query(QStringLiteral(
            "SELECT 'i', indexname FROM pg_catalog.pg_indexes WHERE schemaname = ? "
            "UNION ALL SELECT 'v', viewname FROM pg_catalog.pg_views WHERE schemaname = ? "
            "UNION ALL SELECT 's', sequencename FROM pg_catalog.pg_sequences WHERE schemaname = ? "
            "UNION ALL SELECT 't', t.tgname FROM pg_catalog.pg_trigger t JOIN pg_catalog.pg_class c ON c.oid = t.tgrelid "
            "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = ? AND NOT t.tgisinternal "
            "UNION ALL SELECT 'u', t.tgname FROM pg_catalog.pg_trigger t JOIN pg_catalog.pg_class c ON c.oid = t.tgrelid "
            "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace JOIN pg_catalog.pg_proc p ON p.oid = t.tgfoid "
            "WHERE n.nspname = ? AND NOT t.tgisinternal AND NOT COALESCE(p.proconfig @> ARRAY['search_path=pg_catalog, pg_temp'], false) "
            "UNION ALL SELECT 'f', c.relname || '=' || f.option_value FROM pg_catalog.pg_class c "
            "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace, pg_catalog.pg_options_to_table(c.reloptions) f "
            "WHERE n.nspname = ? AND c.relkind IN ('r', 'p') AND f.option_name = 'fillfactor'"),
            {schema, schema, schema, schema, schema, schema});
        while (o.next()) {
            const QString kind = o.text(0), name = o.text(1).toUpper();
            if (kind == QLatin1String("f")) {
                const qsizetype at = name.lastIndexOf(QLatin1Char('='));
                out.fillFactors.insert(name.left(at), name.mid(at + 1).toInt());
                continue;
            }
            (kind == QLatin1String("i") ? out.indexes : kind == QLatin1String("v") ? out.views
                                         : kind == QLatin1String("s") ? out.sequences : kind == QLatin1String("u") ? out.staleTriggers
                                                                                                     : out.triggers).insert(name);
        }
        return out;
    }

    // The upgrade's hold is the schema's own lock, which its comment takes
    // (kept as it is) to the end of the transaction: only the schema's owner
    // may take it, and nothing else the program does asks for it.
    QString upgradeHoldStatement(const QString &schema) const override
    {
        requireIdentifier(schema);
        return QStringLiteral("EXECUTE format('COMMENT ON SCHEMA %I IS %L', '%1', "
                              "pg_catalog.obj_description(pg_catalog.to_regnamespace('%1'), 'pg_namespace'))")
            .arg(schema);
    }

    bool lockSchema(Database &db, const QString &schema) const override
    {
        const Database::WaitAbout holding(db, QStringLiteral("the company's upgrade"), QStringLiteral("nothing was changed"));
        if (db.mayChangeSchema()) {
            db.execUncounted(QStringLiteral("DO $kovra$ BEGIN %1; END $kovra$").arg(upgradeHoldStatement(schema)));
            return true;
        }
        // Another role's session (seeding the company's rows) holds it
        // through the owner's routine, where the owner made it; without one
        // the company is older than this program, and its upgrade is
        // refused to this role.
        const QString routine = QStringLiteral("%1.%2()").arg(schema, QLatin1String(kHoldUpgradeRoutine));
        if (!db.execUncounted(QStringLiteral("SELECT to_regprocedure(?) IS NOT NULL"), {routine}).toBool())
            return false;
        db.execUncounted(QStringLiteral("SELECT ") + routine);
        return true;
    }

    QString otherOwnerOf(Database &db, const QString &schema) const override
    {
        return db.scalar(QStringLiteral("SELECT CASE WHEN pg_has_role(current_user, n.nspowner, 'USAGE') THEN NULL "
                                        "ELSE pg_get_userbyid(n.nspowner) END FROM pg_catalog.pg_namespace n WHERE n.nspname = ?"),
                         {schema})
            .toString();
    }

    bool roleExists(Database &db, const QString &role) const override
    {
        return db.exists(QStringLiteral("SELECT 1 FROM pg_catalog.pg_roles WHERE rolname = ?"), {role});
    }

    bool memberOf(Database &db, const QString &role) const override
    {
        return db.exists(QStringLiteral("SELECT 1 FROM pg_catalog.pg_roles WHERE rolname = ? AND pg_has_role(current_user, oid, 'USAGE')"),
                         {role});
    }

    QString sessionRole(Database &db) const override { return db.scalar(QStringLiteral("SELECT current_user")).toString(); }

    bool keepsRoles() const override { return true; }
    QString ownersSession(const QString &schema) const override { return ownersSessionOf(schema); }

    QString quietSettingUnset(const QString &schema, const QString &key) const override
    {
        return QStringLiteral("(%1 IS NULL OR NOT %2)").arg(sessionValue(key), ownersSessionOf(schema));
    }

    QString analyzer(Database &db, const QString &schema, bool &ready) const override
    {
        requireIdentifier(schema);
        ready = db.exists(QStringLiteral("SELECT 1 WHERE has_function_privilege(to_regprocedure(?), 'EXECUTE')"),
                          {QString(schema + QStringLiteral(".kovra_analyze(text)"))});
        return QStringLiteral("SELECT %1.kovra_analyze(?)").arg(schema);
    }

    QHash<QString, int> textWidths(Database &db, const QString &table) const override
    {
        QHash<QString, int> out;
        // character varying (1043) and character (1042) keep their length + 4 as the type modifier.
        Query q = db.query(QStringLiteral("SELECT upper(a.attname), a.atttypmod - 4 FROM pg_catalog.pg_attribute a "
                                          "WHERE a.attrelid = to_regclass(?) AND a.attnum > 0 AND NOT a.attisdropped "
                                          "AND a.atttypid IN (1042, 1043) AND a.atttypmod > 4"),
                           {table});
        while (q.next())
            out.insert(q.text(0), int(q.integer(1)));
        return out;
    }

    // numeric (1700) keeps (precision << 16 | places) + 4 as its type modifier.
    QHash<QString, NumberDigits> numberDigits(Database &db, const QString &table) const override
    {
        QHash<QString, NumberDigits> out;
        Query q = db.query(QStringLiteral("SELECT upper(a.attname), ((a.atttypmod - 4) >> 16) & 65535, (a.atttypmod - 4) & 65535 "
                                          "FROM pg_catalog.pg_attribute a WHERE a.attrelid = to_regclass(?) AND a.attnum > 0 "
                                          "AND NOT a.attisdropped AND a.atttypid = 1700 AND a.atttypmod > 4"),
                           {table});
        while (q.next())
            out.insert(q.text(0), {int(q.integer(1) - q.integer(2)), int(q.integer(2))});
        return out;
    }

    QHash<QString, int> storedTypeIds(Database &db, const QString &table) const override
    {
        QHash<QString, int> out;
        Query q = db.query(QStringLiteral("SELECT upper(a.attname), a.atttypid FROM pg_catalog.pg_attribute a "
                                          "WHERE a.attrelid = to_regclass(?) AND a.attnum > 0 AND NOT a.attisdropped"),
                           {table});
        while (q.next())
            out.insert(q.text(0), int(q.integer(1)));
        return out;
    }

    QString widerType(const StoredColumn &have, const Column &want) const override
    {
        const PgType t = pgType(have.type);
        switch (want.type) {
        case ColumnType::Text:
            if (t.kind == PgType::Text && t.length > 0 && (want.length == 0 || want.length > t.length))
                return columnType(want);
            return QString();
        case ColumnType::Integer:
            if (t.kind == PgType::SmallInt || t.kind == PgType::Int
                || (t.kind == PgType::Numeric && t.length > 0 && t.scale == 0 && t.length <= 18))
                return columnType(want);
            return QString();
        case ColumnType::Numeric: {
            const int precision = want.length > 0 ? want.length : 18;
            if (t.kind == PgType::Numeric && t.length > 0) {
                const int places = std::max(want.scale, t.scale);
                const int whole = std::max(precision - want.scale, t.length - t.scale);
                if (places == t.scale && whole + places == t.length)
                    return QString();
                Column c = want;
                c.length = whole + places;
                c.scale = places;
                return columnType(c);
            }
            if ((t.kind == PgType::SmallInt || t.kind == PgType::Int || t.kind == PgType::BigInt)
                && precision - want.scale > pgWholeDigits(t.kind))
                return columnType(want);
            return QString();
        }
        // A day without its time of day: the time is kept from now on.
        case ColumnType::Timestamp:
            return have.type.trimmed().compare(QLatin1String("date"), Qt::CaseInsensitive) == 0 ? columnType(want) : QString();
        default:
            return QString();
        }
    }

    QStringList changeTable(Database &, const QString &schema, const QString &table, const QList<StoredColumn> &,
                            const QList<Column> &added, const QList<ColumnChange> &changes) const override
    {
        const QString qualified = qualifiedTable(schema, table);
        QStringList out;
        for (const auto &c : added)
            out << addColumn(qualified, c);
        QStringList actions;
        for (const auto &ch : changes) {
            if (!ch.widerType.isEmpty())
                actions << QStringLiteral("ALTER COLUMN %1 TYPE %2").arg(columnName(ch.declared.name), ch.widerType);
            if (ch.setDefault)
                actions << QStringLiteral("ALTER COLUMN %1 SET DEFAULT %2").arg(columnName(ch.declared.name), ch.declared.defaultSql);
        }
        if (!actions.isEmpty())
            out << QStringLiteral("ALTER TABLE ") + qualified + QLatin1Char(' ') + actions.join(QStringLiteral(", "));
        return out;
    }

    // Bare names are kept in lower case.
    QString quotedName(const QString &name) const override { return QLatin1Char('"') + name.toLower() + QLatin1Char('"'); }

    QString columnType(const Column &c) const override
    {
        switch (c.type) {
        // Byte order, as on the embedded engine, whatever locale the server was created with.
        case ColumnType::Text:
            return (c.length > 0 ? QStringLiteral("VARCHAR(%1)").arg(c.length) : QStringLiteral("TEXT")) + QStringLiteral(" COLLATE \"C\"");
        case ColumnType::Integer: return QStringLiteral("BIGINT");
        case ColumnType::Numeric:
            return QStringLiteral("NUMERIC(%1,%2)").arg(c.length > 0 ? c.length : 18).arg(c.scale);
        case ColumnType::Date: return QStringLiteral("DATE");
        case ColumnType::Timestamp: return QStringLiteral("TIMESTAMP");
        case ColumnType::Blob: return QStringLiteral("BYTEA");
        case ColumnType::Serial: return QStringLiteral("BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
        }
        return QStringLiteral("TEXT");
    }

    QString createIndex(const Index &i, const QString &, const QString &qualifiedTable) const override
    {
        requireIdentifier(i.name);
        QStringList columns;
        for (const auto &c : i.columns)
            columns << columnName(c);
        return QStringLiteral("CREATE ") + (i.unique ? QStringLiteral("UNIQUE ") : QString()) + QStringLiteral("INDEX ")
            + i.name + QStringLiteral(" ON ") + qualifiedTable + QStringLiteral(" (") + columns.join(QStringLiteral(", "))
            + QLatin1Char(')') + (i.where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + i.where);
    }

    QString dropIndex(const QString &schema, const QString &name) const override
    {
        requireIdentifier(name);
        return QStringLiteral("DROP INDEX IF EXISTS ") + schema + QLatin1Char('.') + name;
    }

    QString setFillFactor(const QString &qualified, int fillFactor) const override
    {
        return fillFactor == 0 ? QStringLiteral("ALTER TABLE %1 RESET (fillfactor)").arg(qualified)
                               : QStringLiteral("ALTER TABLE %1 SET (fillfactor = %2)").arg(qualified).arg(fillFactor);
    }

    QString reindexTable(const QString &qualified) const override { return QStringLiteral("REINDEX TABLE ") + qualified; }
    QString analyzeTable(const QString &qualified) const override { return QStringLiteral("ANALYZE ") + qualified; }

    QString tableOptions(const TableDecl &t) const override
    {
        return t.fillFactor == 0 ? QString() : QStringLiteral(" WITH (fillfactor = %1)").arg(t.fillFactor);
    }

    QStringList createSequence(const QString &schema, const SequenceDecl &s) const override
    {
        requireIdentifier(s.name);
        return {QStringLiteral("CREATE SEQUENCE IF NOT EXISTS %1.%2 START WITH %3").arg(schema, s.name).arg(s.start)};
    }

    // A per-statement trigger reads the statement's rows from its transition
    // tables kovra_old and kovra_new. Both hold the rows in the order the
    // statement changed them, an UPDATE's old and new row at the same place,
    // so a row's place pairs them (a key may change in the same statement;
    // the tables have no column that cannot) and picks its number from
    // kovra_ids, drawn in that order. A statement reads only the side it
    // names: a header of an UPDATE needs no pairing at all.
    QString rowTokens(const QString &, const TriggerDecl &t, int, const QString &statement) const override
    {
        const QString event = t.events.value(0).toUpper();
        const bool hasOld = event != QLatin1String("INSERT"), hasNew = event != QLatin1String("DELETE");
        static const QRegularExpression oldRef(QStringLiteral(R"(\bOLD\.)"), QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression newRef(QStringLiteral(R"(\bNEW\.)"), QRegularExpression::CaseInsensitiveOption);
        const bool compares = statement.contains(QLatin1String("{CHANGED}"));
        const bool readsOld = hasOld && (compares || statement.contains(oldRef));
        const bool readsNew = hasNew && (compares || statement.contains(newRef));
        QString out = statement;
        const QString oldRows = QStringLiteral("(SELECT row_number() OVER () AS kovra_rn, * FROM kovra_old) AS kovra_o");
        const QString newRows = QStringLiteral("(SELECT row_number() OVER () AS kovra_rn, * FROM kovra_new) AS kovra_n");
        out.replace(QLatin1String("{ROWS}"), readsOld && readsNew ? oldRows + QStringLiteral(" JOIN ") + newRows + QStringLiteral(" USING (kovra_rn)")
                                             : readsOld || (hasOld && !readsNew) ? oldRows : newRows);
        out.replace(QLatin1String("{ROWID}"), QLatin1String("kovra_ids[kovra_rn]"));
        // The trail's user and time, worked out once for the statement (createStatementTrigger).
        out.replace(QLatin1String("{TRAIL_USER}"), QLatin1String("kovra_user"));
        out.replace(QLatin1String("{TRAIL_NOW}"), QLatin1String("kovra_now"));
        // A session value and the clock are read once for the statement, not per row.
        static const QRegularExpression onceEach(QStringLiteral(R"((\{(?:SETTING:[A-Za-z_][A-Za-z0-9_]*|NOW)\}))"));
        out.replace(onceEach, QStringLiteral("(SELECT \\1)"));
        if (out.contains(QLatin1String("{CHANGED}"))) {
            // One pass over each row: the numbers of the columns that differ,
            // then their names and texts for those alone.
            QStringList names, differ, oldText, newText;
            for (qsizetype i = 0; i < t.compared.size(); ++i) {
                const Column &c = t.compared[i];
                requireIdentifier(c.name);
                const QString o = QStringLiteral("OLD.") + c.name, n = QStringLiteral("NEW.") + c.name;
                names << QLatin1Char('\'') + c.name + QLatin1Char('\'');
                const QString differs = hasOld && hasNew ? QString(o + QStringLiteral(" IS DISTINCT FROM ") + n)
                                                         : QString((hasOld ? o : n) + QStringLiteral(" IS NOT NULL"));
                differ << QStringLiteral("CASE WHEN %1 THEN %2 END").arg(differs).arg(i + 1);
                oldText << QStringLiteral("WHEN %1 THEN %2").arg(i + 1).arg(hasOld ? valueText(o, c.type) : QStringLiteral("NULL"));
                newText << QStringLiteral("WHEN %1 THEN %2").arg(i + 1).arg(hasNew ? valueText(n, c.type) : QStringLiteral("NULL"));
            }
            QString changed = QStringLiteral("CROSS JOIN LATERAL (SELECT CAST(NULL AS pg_catalog.text) AS COL_NAME, CAST(NULL AS pg_catalog.text) AS OLD_TEXT, "
                                             "CAST(NULL AS pg_catalog.text) AS NEW_TEXT WHERE false) AS CHANGED");
            if (!names.isEmpty())
                changed = QStringLiteral("CROSS JOIN LATERAL (SELECT (ARRAY[%1])[kovra_k] AS COL_NAME, CAST(CASE kovra_k %2 END AS pg_catalog.text) AS OLD_TEXT, "
                                         "CAST(CASE kovra_k %3 END AS pg_catalog.text) AS NEW_TEXT "
                                         "FROM unnest(array_remove(ARRAY[%4], NULL)) AS kovra_k) AS CHANGED")
                              .arg(names.join(QStringLiteral(", ")), oldText.join(QLatin1Char(' ')), newText.join(QLatin1Char(' ')),
                                   differ.join(QStringLiteral(", ")));
            out.replace(QLatin1String("{CHANGED}"), changed);
        }
        return out;
    }

    // A trigger function reads which trigger runs it from the server (the
    // table's own identity, when, what and how often), and goes on only as
    // the one it was made for: a role that attached it to a table of its own,
    // or fired it for another event, is refused before it reads or writes.
    QString ownTriggerOnly(const QString &qualifiedTable, TriggerDecl::Timing timing, const QStringList &events,
                           bool perRow) const override
    {
        QStringList ops;
        for (const QString &e : events) {
            requireIdentifier(e);
            ops << QLatin1Char('\'') + e.toUpper() + QLatin1Char('\'');
        }
        const QString when = timing == TriggerDecl::Timing::Before ? QStringLiteral("BEFORE") : QStringLiteral("AFTER");
        const QString level = perRow ? QStringLiteral("ROW") : QStringLiteral("STATEMENT");
        return QStringLiteral("IF TG_RELID IS DISTINCT FROM to_regclass('%1') OR TG_WHEN <> '%2' OR TG_OP NOT IN (%3) OR TG_LEVEL <> '%4' THEN "
                              "RAISE EXCEPTION 'this function is the trigger of %1 alone (%2 %5 FOR EACH %4): it runs for nothing else, "
                              "not for % % on %.%', TG_WHEN, TG_OP, TG_TABLE_SCHEMA, TG_TABLE_NAME USING ERRCODE = 'insufficient_privilege'; "
                              "END IF; ")
            .arg(qualifiedTable, when, ops.join(QStringLiteral(", ")), level, events.join(QStringLiteral(" OR ")).toUpper());
    }

    // Only the server runs a trigger's function, as the trigger made for it:
    // no role but the owner's may make another trigger of it.
    static QString runByNoRole(const QString &fn)
    {
        return QStringLiteral("REVOKE ALL ON FUNCTION %1() FROM PUBLIC").arg(fn);
    }

    // `when` holds no row's values here: a condition of the session alone.
    QStringList createStatementTrigger(const QString &schema, const TriggerDecl &t, const QString &qualifiedTable,
                                       QStringList body, const QString &when) const
    {
        const QString event = t.events.value(0).toUpper();
        const bool hasOld = event != QLatin1String("INSERT"), hasNew = event != QLatin1String("DELETE");
        static const QRegularExpression oldRef(QStringLiteral(R"(\bOLD\.(?=[A-Za-z_]))"), QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression newRef(QStringLiteral(R"(\bNEW\.(?=[A-Za-z_]))"), QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression oldCol(QStringLiteral(R"(\bOLD\.[A-Za-z_][A-Za-z0-9_]*)"), QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression newCol(QStringLiteral(R"(\bNEW\.[A-Za-z_][A-Za-z0-9_]*)"), QRegularExpression::CaseInsensitiveOption);
        for (QString &s : body) {
            if (hasOld)
                s.replace(oldRef, QStringLiteral("kovra_o."));
            else
                s.replace(oldCol, QStringLiteral("NULL"));
            if (hasNew)
                s.replace(newRef, QStringLiteral("kovra_n."));
            else
                s.replace(newCol, QStringLiteral("NULL"));
        }
        const QString fn = schema + QLatin1Char('.') + t.name + QStringLiteral("_fn");
        // An UPDATE's old and new rows are paired by a hash of their places
        // held in memory: sorting both sides for a merge spilled to disk.
        // No JIT, whatever the caller's session allows: the planner cannot
        // count the rows of a transition table and, guessing millions,
        // compiled the statements for longer than they then ran (another
        // tool's update of 100,000 rows took twice as long).
        // A trigger that writes the trail runs with the owner's rights, its
        // names and time zone fixed: the groups may not write the trail
        // themselves. Only the owner's own sessions say whom and when it
        // records; any other is recorded as the user it signed in as (the
        // owner's sign-in, if the company has it) at the server's time.
        QString f = QStringLiteral("CREATE OR REPLACE FUNCTION ") + fn + QStringLiteral("() RETURNS trigger LANGUAGE plpgsql SET jit = off ")
            + (hasOld && hasNew ? QStringLiteral("SET enable_mergejoin = off SET work_mem = '64MB' ") : QString())
            + (t.ownersRights || !t.trailUser.isEmpty() ? kOwnersRights : kOwnNames)
            + QStringLiteral("AS $kovra$ DECLARE kovra_ids pg_catalog.int8[]; kovra_user pg_catalog.text; kovra_now pg_catalog.timestamp(0); BEGIN ")
            + ownTriggerOnly(qualifiedTable, TriggerDecl::Timing::After, {event}, false);
        if (!when.isEmpty())
            f += QStringLiteral("IF NOT (") + when + QStringLiteral(") THEN RETURN NULL; END IF; ");
        if (!t.trailUser.isEmpty())
            f += QStringLiteral("IF %1 THEN kovra_user := COALESCE(%2, 'SQL'); kovra_now := %3; "
                                "ELSE kovra_now := LOCALTIMESTAMP(0); "
                                "IF to_regprocedure('%4.kovra_signed_in()') IS NOT NULL THEN EXECUTE 'SELECT %4.kovra_signed_in()' INTO kovra_user; END IF; "
                                "kovra_user := COALESCE(kovra_user, 'SQL'); END IF; ")
                     .arg(ownersSessionOf(schema), sessionValue(t.trailUser), serverTimestamp(), schema);
        if (!t.rowSerial.isEmpty())
            f += QStringLiteral("kovra_ids := ARRAY(SELECT %1 FROM %2); ")
                     .arg(nextval(schema, t.rowSerial), hasOld ? QStringLiteral("kovra_old") : QStringLiteral("kovra_new"));
        f += QStringLiteral("IF EXISTS (SELECT 1 FROM %1) THEN ").arg(hasOld ? QStringLiteral("kovra_old") : QStringLiteral("kovra_new"));
        for (const auto &s : body)
            f += s + QStringLiteral("; ");
        f += QStringLiteral("END IF; RETURN NULL; END $kovra$");
        QString referencing;
        if (hasOld)
            referencing += QStringLiteral(" OLD TABLE AS kovra_old");
        if (hasNew)
            referencing += QStringLiteral(" NEW TABLE AS kovra_new");
        const QString trg = QStringLiteral("CREATE TRIGGER ") + t.name + QStringLiteral(" AFTER ") + event + QStringLiteral(" ON ")
            + qualifiedTable + QStringLiteral(" REFERENCING") + referencing + QStringLiteral(" FOR EACH STATEMENT EXECUTE FUNCTION ") + fn
            + QStringLiteral("()");
        return {f, runByNoRole(fn), trg};
    }

    // The rows past a table's bound go once per transaction that added
    // rows, as it commits: its first new row queues the trigger (its WHEN,
    // which the server asks as the row is added, counts the transaction's
    // new rows in a setting of its own and is true for the first alone), and
    // the trigger reads its bound's last row off the index of its order (the
    // bound's rows, whatever the table holds) and removes what lies before
    // it, at most as many rows as the transaction added and the bound again
    // (so that a table another's commit left over its bound comes back to
    // it), in one statement. Commits at once remove no more than their own
    // new rows make too many: each keeps every row its own bound's last row
    // comes before, and passes by the rows another holds.
    QStringList createKeptTrigger(const QString &schema, const TriggerDecl &t, const QString &qualifiedTable) const
    {
        const QString fn = schema + QLatin1Char('.') + t.name + QStringLiteral("_fn");
        const QString counted = QStringLiteral("kovra.") + t.name.toLower();
        const QString key = t.keepBy.last();
        QStringList vars, declared, descending;
        for (qsizetype i = 0; i < t.keepBy.size(); ++i) {
            vars << QStringLiteral("kovra_%1").arg(i + 1);
            declared << QStringLiteral("kovra_%1 %2.%3%TYPE;").arg(i + 1).arg(qualifiedTable, t.keepBy[i]);
            descending << t.keepBy[i] + QStringLiteral(" DESC");
        }
        const QString order = t.keepBy.join(QStringLiteral(", "));
        const QString f =
            QStringLiteral("CREATE OR REPLACE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql %2AS $kovra$ "
                           "DECLARE kovra_added pg_catalog.text := pg_catalog.current_setting('%3', true); %4 BEGIN %5"
                           "PERFORM pg_catalog.set_config('%3', '', true); "
                           "SELECT %6 INTO %7 FROM %8 ORDER BY %9 OFFSET %10 LIMIT 1; "
                           "IF FOUND THEN DELETE FROM %8 WHERE %11 IN (SELECT %11 FROM %8 WHERE (%6) < (%7) ORDER BY %6 "
                           "LIMIT %12 + CASE WHEN kovra_added ~ '^[0-9]{1,9}$' THEN CAST(kovra_added AS pg_catalog.int8) ELSE 1 END "
                           "FOR UPDATE SKIP LOCKED); END IF; RETURN NULL; END $kovra$")
                .arg(fn, t.ownersRights ? kOwnersRights : kOwnNames, counted, declared.join(QLatin1Char(' ')),
                     ownTriggerOnly(qualifiedTable, TriggerDecl::Timing::After, t.events, true), order, vars.join(QStringLiteral(", ")),
                     qualifiedTable, descending.join(QStringLiteral(", ")))
                .arg(t.keepRows - 1)
                .arg(key)
                .arg(t.keepRows);
        const QString trg =
            QStringLiteral("CREATE CONSTRAINT TRIGGER %1 AFTER INSERT ON %2 DEFERRABLE INITIALLY DEFERRED FOR EACH ROW "
                           "WHEN (pg_catalog.set_config('%3', CAST(COALESCE(CAST(NULLIF(pg_catalog.current_setting('%3', true), '') AS pg_catalog.int8), 0) "
                           "+ 1 AS pg_catalog.text), true) = '1') EXECUTE FUNCTION %4()")
                .arg(t.name, qualifiedTable, counted, fn);
        return {f, runByNoRole(fn), trg};
    }

    QStringList createTrigger(const QString &schema, const TriggerDecl &t, const QString &qualifiedTable,
                              const QStringList &body, const QString &when) const override
    {
        if (t.keepRows > 0)
            return createKeptTrigger(schema, t, qualifiedTable);
        if (t.perStatement)
            return createStatementTrigger(schema, t, qualifiedTable, body, when);
        const QString fn = schema + QLatin1Char('.') + t.name + QStringLiteral("_fn");
        if (!t.sessionStamps.isEmpty()) {
            // The server's word alone: the columns take what it knows of the
            // session whoever writes the row and whatever the statement says
            // (no name in it is one a session may make: pg_temp is never
            // looked in for functions). A row that says so already, as the
            // program's own do, is stored as it is without a call.
            const QString role = t.sessionStamps.value(0), address = t.sessionStamps.value(1);
            return {QStringLiteral("CREATE OR REPLACE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql %7AS $kovra$ BEGIN %6"
                                   "NEW.%2 := %3; NEW.%4 := %5; RETURN NEW; END $kovra$")
                        .arg(fn, role, sessionRoleExpr(), address, clientAddressExpr(),
                             ownTriggerOnly(qualifiedTable, TriggerDecl::Timing::Before, {QStringLiteral("INSERT")}, true), kOwnNames),
                    runByNoRole(fn),
                    QStringLiteral("CREATE TRIGGER %1 BEFORE INSERT ON %2 FOR EACH ROW "
                                   "WHEN (NEW.%4 IS DISTINCT FROM %5 OR NEW.%6 IS DISTINCT FROM %7) EXECUTE FUNCTION %3()")
                        .arg(t.name, qualifiedTable, fn, role, sessionRoleExpr(), address, clientAddressExpr())};
        }
        // One that runs as its transaction commits is a constraint trigger,
        // deferred; one with the owner's rights names the system's first.
        QString f = QStringLiteral("CREATE OR REPLACE FUNCTION ") + fn + QStringLiteral("() RETURNS trigger LANGUAGE plpgsql ")
            + (t.ownersRights ? kOwnersRights : kOwnNames)
            + QStringLiteral("AS $kovra$ BEGIN ") + ownTriggerOnly(qualifiedTable, t.timing, t.events, true);
        if (!when.isEmpty())
            f += QStringLiteral("IF ") + when + QStringLiteral(" THEN ");
        for (const auto &s : body)
            f += s + QStringLiteral("; ");
        if (!when.isEmpty())
            f += QStringLiteral("END IF; ");
        f += QStringLiteral("IF TG_OP = 'DELETE' THEN RETURN OLD; END IF; RETURN NEW; END $kovra$");
        const QString trg = (t.atCommit ? QStringLiteral("CREATE CONSTRAINT TRIGGER ") : QStringLiteral("CREATE TRIGGER ")) + t.name
            + (t.timing == TriggerDecl::Timing::Before ? QStringLiteral(" BEFORE ") : QStringLiteral(" AFTER "))
            + t.events.join(QStringLiteral(" OR ")) + QStringLiteral(" ON ") + qualifiedTable
            + (t.atCommit ? QStringLiteral(" DEFERRABLE INITIALLY DEFERRED") : QString())
            + QStringLiteral(" FOR EACH ROW EXECUTE FUNCTION ") + fn + QStringLiteral("()");
        return {f, runByNoRole(fn), trg};
    }

    QStringList dropTrigger(const QString &schema, const TriggerDecl &t, const QString &qualifiedTable) const override
    {
        requireIdentifier(t.name);
        return {QStringLiteral("DROP TRIGGER IF EXISTS ") + t.name + QStringLiteral(" ON ") + qualifiedTable,
                QStringLiteral("DROP FUNCTION IF EXISTS ") + schema + QLatin1Char('.') + t.name + QStringLiteral("_fn()")};
    }

    QString createView(const QString &qualified, const QString &select) const override
    {
        return QStringLiteral("CREATE OR REPLACE VIEW ") + qualified + QStringLiteral(" AS ") + select;
    }

    QString nextval(const QString &schema, const QString &sequence) const override
    {
        return QStringLiteral("nextval('%1.%2')").arg(schema, sequence.toLower());
    }
    QString currval(const QString &schema, const QString &sequence) const override
    {
        return QStringLiteral("currval('%1.%2')").arg(schema, sequence.toLower());
    }
    QString valueText(const QString &expr, ColumnType type) const override
    {
        switch (type) {
        case ColumnType::Date:
        case ColumnType::Timestamp:
            return QStringLiteral("to_char(%1, 'DD-MM-YYYY HH24:MI:SS')").arg(expr);
        case ColumnType::Numeric:
            return QStringLiteral("CAST(trim_scale(%1) AS pg_catalog.text)").arg(expr);
        case ColumnType::Blob:
            return QStringLiteral("encode(%1, 'hex')").arg(expr);
        case ColumnType::Integer:
        case ColumnType::Serial:
            return QStringLiteral("CAST(%1 AS pg_catalog.text)").arg(expr);
        case ColumnType::Text:
            break;
        }
        return QStringLiteral("CAST(%1 AS pg_catalog.text)").arg(expr);
    }
    // kovra.clock is the clock fixed by tests (see Clock).
    QString serverDate() const override { return QStringLiteral("CAST(%1 AS DATE)").arg(serverTimestamp()); }
    QString serverTimestamp() const override
    {
        return QStringLiteral("COALESCE(CAST(NULLIF(current_setting('kovra.clock', true), '') AS TIMESTAMP(0)), "
                              "LOCALTIMESTAMP(0))");
    }
    QString sessionValue(const QString &key) const override
    {
        return QStringLiteral("NULLIF(current_setting('kovra.%1', true), '')").arg(key);
    }
    // The login role, which a routine run with its owner's rights leaves as
    // it is; a connection through the server's own socket has no address.
    QString sessionRoleExpr() const override { return QStringLiteral("CAST(session_user AS pg_catalog.text)"); }
    QString clientAddressExpr() const override { return QStringLiteral("COALESCE(host(inet_client_addr()), 'local')"); }
    QString addDays(const QString &d, const QString &n) const override
    {
        return QStringLiteral("(CAST(%1 AS DATE) + CAST(%2 AS INTEGER))").arg(d, n);
    }
    QString daysBetween(const QString &later, const QString &earlier) const override
    {
        return QStringLiteral("(CAST(%1 AS DATE) - CAST(%2 AS DATE))").arg(later, earlier);
    }
    QString dateParam() const override { return QStringLiteral("CAST(? AS DATE)"); }
    QString numericParam() const override { return QStringLiteral("CAST(? AS NUMERIC)"); }
    // Exact text: the server gives the parameter the type its place asks
    // for (numeric beside a numeric column or expression), digit for digit.
    QVariant bindDecimal(Database &, const Decimal &v, bool) const override { return v.toVariant(); }
    bool nullsSortFirst() const override { return false; }
    bool streamsReturnedRows() const override { return true; }
    QString keptApart() const override { return QStringLiteral(" OFFSET 0"); }

    // A range of texts in byte order: cheaper per row than cutting the text.
    QString startsWith(const QString &expr, const QString &prefix) const override
    {
        return prefixRange(expr, prefix, QStringLiteral(" COLLATE \"C\""));
    }
    // Whole ten-thousandths summed as integers: a small fixed state per group
    // instead of a growing decimal one, and the result at four places as the
    // decimal sum gives it.
    QString amountsAdded(const QStringList &terms) const override
    {
        return QStringLiteral("(%1)").arg(terms.join(QStringLiteral(" + ")));
    }
    QString amountTakenAway(const QString &term) const override { return QStringLiteral("(-(%1))").arg(term); }
    QString amountsMultiplied(const QStringList &factors) const override
    {
        return QStringLiteral("(%1)").arg(factors.join(QStringLiteral(" * ")));
    }
    QString amountDivided(const QString &dividend, const QString &divisor) const override
    {
        return QStringLiteral("((%1) / NULLIF(%2, 0))").arg(dividend, divisor);
    }
    QString sumOfAmounts(const QString &expr) const override
    {
        return QStringLiteral("(SUM(CAST((%1) * 10000 AS BIGINT)) * 0.0001)").arg(expr);
    }

    // Names are stored in lower case here and in upper case on the original
    // server; comparing upper(stored) with the given name keeps "as given".
    Lookup tableExists(const QString &schema, const QString &name) const override
    {
        return {QStringLiteral("SELECT 1 FROM pg_catalog.pg_tables WHERE schemaname = ? AND upper(tablename) = ?"), {schema, name}};
    }
    Lookup columnExists(const QString &schema, const QString &table, const QString &column) const override
    {
        return {QStringLiteral("SELECT 1 FROM information_schema.columns WHERE table_schema = ? AND upper(table_name) = ? "
                               "AND upper(column_name) = ?"),
                {schema, table, column}};
    }
    Lookup mayMakeTablesIn(const QString &schema) const override
    {
        return {QStringLiteral("SELECT 1 FROM pg_catalog.pg_namespace WHERE nspname = ? AND has_schema_privilege(oid, 'CREATE')"), {schema}};
    }
    Lookup indexExists(const QString &schema, const QString &name) const override
    {
        return {QStringLiteral("SELECT 1 FROM pg_catalog.pg_indexes WHERE schemaname = ? AND upper(indexname) = ?"), {schema, name}};
    }
    Lookup triggerExists(const QString &schema, const QString &name) const override
    {
        return {QStringLiteral("SELECT 1 FROM pg_catalog.pg_trigger t JOIN pg_catalog.pg_class c ON c.oid = t.tgrelid "
                               "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                               "WHERE n.nspname = ? AND upper(t.tgname) = ? AND NOT t.tgisinternal"),
                {schema, name}};
    }
    Lookup viewExists(const QString &schema, const QString &name) const override
    {
        return {QStringLiteral("SELECT 1 FROM pg_catalog.pg_views WHERE schemaname = ? AND upper(viewname) = ?"), {schema, name}};
    }
    Lookup indexColumns(const QString &schema, const QString &table) const override
    {
        return {QStringLiteral("SELECT upper(i.relname), upper(a.attname), k.n FROM pg_catalog.pg_index x "
                               "JOIN pg_catalog.pg_class t ON t.oid = x.indrelid "
                               "JOIN pg_catalog.pg_namespace s ON s.oid = t.relnamespace "
                               "JOIN pg_catalog.pg_class i ON i.oid = x.indexrelid "
                               "CROSS JOIN LATERAL unnest(x.indkey) WITH ORDINALITY AS k(attnum, n) "
                               "LEFT JOIN pg_catalog.pg_attribute a ON a.attrelid = t.oid AND a.attnum = k.attnum "
                               "WHERE s.nspname = ? AND upper(t.relname) = ? ORDER BY 1, 3"),
                {schema, table}};
    }
    Lookup procedureExists(const QString &schema, const QString &name) const override
    {
        return {QStringLiteral("SELECT 1 FROM pg_catalog.pg_proc p JOIN pg_catalog.pg_namespace n ON n.oid = p.pronamespace "
                               "WHERE n.nspname = ? AND upper(p.proname) = ? AND p.prokind = 'p'"),
                {schema, name}};
    }
    bool sequenceExists(Database &db, const QString &schema, const QString &name) const override
    {
        return db.exists(QStringLiteral("SELECT 1 FROM pg_catalog.pg_sequences WHERE schemaname = ? AND upper(sequencename) = ?"),
                         {schema, name.toUpper()});
    }

    void onOpen(Database &db) const override
    {
        db.exec(QStringLiteral("SET client_min_messages = warning"));
        db.exec(QStringLiteral("SET search_path TO %1, public").arg(db.schemaOf(db.owner())));
        db.exec(QStringLiteral("SET datestyle TO ISO, DMY"));
        // Compiling plans costs more than it saves on the program's queries
        // (half the time of a ledger of a million rows).
        db.exec(QStringLiteral("SET jit = off"));
        // A run stages a day's legs and its brokerage in work tables of the
        // session: past the 8 MB a session keeps of them by default, every
        // page is written out and read back at each pass over them. Set
        // before the session's first work table, and taken only as used.
        db.exec(QStringLiteral("SET temp_buffers = '256MB'"));
    }

    // A sort or grouping past work_mem goes to disk; a read that groups a
    // whole day's trades is given room enough to stay in memory.
    void readMemory(Database &db, int megabytes) const override
    {
        const bool local = db.transactionDepth() > 0;
        if (megabytes <= 0 && local)
            return; // it ends with the transaction
        // Back to the connection's own: the value it started with.
        const QString sql = megabytes > 0 ? QStringLiteral("SELECT set_config('work_mem', '%1MB', %2)")
                                                .arg(megabytes)
                                                .arg(local ? QStringLiteral("true") : QStringLiteral("false"))
                                          : QStringLiteral("SELECT set_config('work_mem', reset_val, false) FROM pg_settings "
                                                           "WHERE name = 'work_mem'");
        db.execUncounted(sql);
    }

    // The planner's default costs keep a scan of a million trades that
    // feeds one in-memory grouping on a single process: passing its rows
    // up is rated dearer than the workers save. Rated as cheap as it is.
    void sharedScan(Database &db, bool on) const override
    {
        const bool local = db.transactionDepth() > 0;
        if (!on && local)
            return; // it ends with the transaction
        for (const auto &[name, value] : {std::pair{"parallel_setup_cost", "10"}, std::pair{"parallel_tuple_cost", "0.01"}}) {
            const QString sql = on ? QStringLiteral("SELECT set_config('%1', '%2', %3)")
                                         .arg(QLatin1String(name), QLatin1String(value),
                                              local ? QStringLiteral("true") : QStringLiteral("false"))
                                   : QStringLiteral("SELECT set_config('%1', reset_val, false) FROM pg_settings WHERE name = '%1'")
                                         .arg(QLatin1String(name));
            db.execUncounted(sql);
        }
    }

    void setJoinsWithoutLoops(Database &db, bool on) const override
    {
        const bool local = db.transactionDepth() > 0;
        if (!on && local)
            return; // it ends with the transaction
        for (const char *name : {"enable_nestloop", "enable_mergejoin"})
            db.execUncounted(on ? QStringLiteral("SELECT set_config('%1', 'off', %2)")
                                      .arg(QLatin1String(name), local ? QStringLiteral("true") : QStringLiteral("false"))
                                : QStringLiteral("SELECT set_config('%1', reset_val, false) FROM pg_settings WHERE name = '%1'")
                                      .arg(QLatin1String(name)));
    }

    // The figures ANALYZE left in the catalogue beside the table's size now
    // and the rows changed since, as the server's own upkeep counts them (the
    // threshold is its default one). The size tells at once of a load this
    // session has not yet reported to the counters.
    QString rowLockClause() const override { return QStringLiteral(" FOR UPDATE"); }
    QString skipLockedClause() const override { return QStringLiteral(" FOR UPDATE SKIP LOCKED"); }

    void setLockWait(Database &db, int ms) const override
    {
        const QString sql = ms > 0 ? QStringLiteral("SELECT set_config('lock_timeout', '%1ms', true)").arg(ms)
                                   : QStringLiteral("SET LOCAL lock_timeout TO DEFAULT");
        db.execUncounted(sql);
    }

    void setSessionLockWait(Database &db, int ms) const override
    {
        db.execUncounted(QStringLiteral("SELECT set_config('lock_timeout', ?, false)"), {QString(QString::number(ms) + QStringLiteral("ms"))});
    }

    // Which session holds a lock is told to every role (the locks and the
    // sessions' roles); what it runs, only to its own.
    QList<LockHolder> lockHolders(Database &db, const QString &schema) const override
    {
        QList<LockHolder> out;
        Query q = db.query(QStringLiteral("SELECT a.usename, l.pid, string_agg(DISTINCT upper(c.relname), ', ' ORDER BY upper(c.relname)) "
                                          "FROM pg_catalog.pg_locks l JOIN pg_catalog.pg_class c ON c.oid = l.relation "
                                          "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace AND n.nspname = ? "
                                          "JOIN pg_catalog.pg_stat_activity a ON a.pid = l.pid "
                                          "WHERE l.granted AND l.pid <> pg_backend_pid() "
                                          "AND c.relkind IN ('r', 'p') GROUP BY a.usename, l.pid ORDER BY l.pid"),
                           {schema});
        while (q.next())
            out << LockHolder{q.text(0), q.integer(1), q.text(2).split(QStringLiteral(", "))};
        // The upgrade's hold (lockSchema): the schema's own lock in the mode its comment takes.
        Query u = db.query(QStringLiteral("SELECT a.usename, l.pid FROM pg_catalog.pg_locks l JOIN pg_catalog.pg_stat_activity a ON a.pid = l.pid "
                                          "WHERE l.locktype = 'object' AND l.granted AND l.pid <> pg_backend_pid() "
                                          "AND l.classid = CAST('pg_catalog.pg_namespace' AS regclass) AND l.objid = to_regnamespace(?) "
                                          "AND l.mode = 'ShareUpdateExclusiveLock' "
                                          "AND l.database = (SELECT oid FROM pg_catalog.pg_database WHERE datname = current_database()) "
                                          "ORDER BY l.pid"),
                           {schema});
        while (u.next())
            out << LockHolder{u.text(0), u.integer(1), {}, true};
        return out;
    }

    // The sessions that hold what the session of the bound process waits
    // for: those it waits for directly, and past a row's lock (which
    // another session ahead of it in the row's line holds while it waits for
    // the row's writer itself) the writer; never further along a line of
    // waits (the writer may itself wait for another, which holds what the
    // writer waits for, not what this session does).
    static QString holdersOf()
    {
        return QStringLiteral(
            "WITH RECURSIVE line(pid, depth, past) AS (SELECT CAST(? AS integer), 0, true "
            "UNION ALL SELECT b.pid, l.depth + 1, EXISTS (SELECT 1 FROM pg_catalog.pg_locks x WHERE x.pid = l.pid AND NOT x.granted "
            "AND x.locktype = 'tuple') FROM line l CROSS JOIN LATERAL unnest(pg_catalog.pg_blocking_pids(l.pid)) AS b(pid) "
            "WHERE l.past AND l.depth < 8), "
            "holder AS (SELECT DISTINCT pid FROM line WHERE depth > 0 AND NOT past) ");
    }
    // A holder's columns after its process, role and application name: the
    // program's user the owner's sign-in routine signed that session in as
    // (its row of SIGNED_IN, while the session's own table of the sign-in
    // lives; empty for none), and whether its role may act as the owner.
    static QString holderColumns(const QString &schema)
    {
        requireIdentifier(schema);
        return QStringLiteral(
                   "b.pid, b.usename, COALESCE(b.application_name, ''), "
                   "COALESCE((SELECT s.USERID FROM %1.signed_in s JOIN pg_catalog.pg_class sc ON CAST(sc.oid AS bigint) = s.SESSION_TABLE "
                   "AND sc.relpersistence = 't' WHERE s.PROCESS = b.pid ORDER BY s.SIGNED_AT DESC LIMIT 1), ''), "
                   "COALESCE(pg_catalog.pg_has_role(b.usesysid, (SELECT n.nspowner FROM pg_catalog.pg_namespace n WHERE n.nspname = '%1'), "
                   "'USAGE'), false)")
            .arg(schema);
    }
    // The one named of several: one that waits for nothing itself (a holder
    // rather than a session ahead in the line), then the lowest process.
    static QString holderOrder()
    {
        return QStringLiteral("ORDER BY EXISTS (SELECT 1 FROM pg_catalog.pg_locks x WHERE x.pid = b.pid AND NOT x.granted), b.pid LIMIT 1");
    }

    QString lockWaitQuery(const QString &schema) const override
    {
        // A wait for a row is a wait for the writer's transaction, beside
        // the row's own lock on its table, which the waiter holds already.
        return holdersOf()
            + QStringLiteral("SELECT %1, COALESCE(upper(c.relname), ''), w.locktype "
                             "FROM pg_catalog.pg_locks w "
                             "LEFT JOIN pg_catalog.pg_locks t ON t.pid = w.pid AND t.locktype = 'tuple' AND t.granted "
                             "LEFT JOIN pg_catalog.pg_class c ON c.oid = COALESCE(w.relation, t.relation) "
                             "CROSS JOIN holder h JOIN pg_catalog.pg_stat_activity b ON b.pid = h.pid "
                             "WHERE w.pid = (SELECT pid FROM line WHERE depth = 0) AND NOT w.granted ")
                  .arg(holderColumns(schema))
            + holderOrder();
    }

    QString lockHolderQuery(const QString &schema) const override
    {
        return holdersOf()
            + QStringLiteral("SELECT %1 FROM holder h JOIN pg_catalog.pg_stat_activity b ON b.pid = h.pid ").arg(holderColumns(schema))
            + holderOrder();
    }

    qint64 serverProcess(Database &db) const override { return PQbackendPID(driverHandle<PGconn *>(db, "PGconn*", "pg_conn*")); }

    std::function<void()> statementInterrupter(Database &db) const override
    {
        // Made here, on the connection's own thread; PQcancel may then be
        // called from any thread.
        std::shared_ptr<PGcancel> cancel(PQgetCancel(driverHandle<PGconn *>(db, "PGconn*", "pg_conn*")), &PQfreeCancel);
        return [cancel] {
            if (!cancel)
                return;
            char error[256];
            PQcancel(cancel.get(), error, int(sizeof error));
        };
    }

    // The session's application name, which every session may read, says
    // what its run holds until the transaction ends (it is set locally); a
    // waiter reads it of the session it waits for, and believes the user it
    // names only of a session of the owner's (SIGNED_IN names the others').
    void announceHolder(Database &db, const QString &tag, const QString &holder) const override
    {
        db.execUncounted(QStringLiteral("SELECT set_config('application_name', ?, true)"),
                         {QString(tag + QLatin1Char(' ') + holder).left(63)});
    }

    // The row of the name's key (its hash): the owner's sessions take it
    // themselves, the other roles' through the owner's routine, which keeps
    // the user the server signed the session in as.
    LastHold holdName(Database &db, const QString &name, const QString &user) const override
    {
        const qint64 key = holdKeyOf(name);
        const QString schema = db.schemaOf(db.owner());
        const Database::WaitAbout holding(db, QStringLiteral("the record being saved"), QStringLiteral("nothing was saved"));
        if (db.mayChangeSchema())
            return holdRow(db, key, user);
        const QString last = db.execUncounted(QStringLiteral("SELECT h.kovra_last_user || '|' || to_char(h.kovra_last_at, 'YYYY-MM-DD HH24:MI:SS') "
                                                             "FROM %1.%2(?) h")
                                                  .arg(schema, QLatin1String(kHoldMasterRoutine)),
                                              {key})
                                 .toString();
        if (last.isEmpty())
            return {};
        return {last.section(QLatin1Char('|'), 0, 0),
                QDateTime::fromString(last.section(QLatin1Char('|'), 1), QStringLiteral("yyyy-MM-dd HH:mm:ss"))};
    }

    bool statisticsStale(Database &db, const QString &qualified) const override
    {
        Query q = db.query(QStringLiteral("SELECT c.reltuples, c.relpages, pg_relation_size(c.oid) / "
                                          "current_setting('block_size')::bigint, pg_stat_get_mod_since_analyze(c.oid) "
                                          "FROM pg_class c WHERE c.oid = CAST(? AS regclass)"),
                           {qualified});
        if (!q.next())
            return true;
        const double rows = q.value(0).toDouble();
        const qint64 measuredPages = q.integer(1);
        const qint64 pages = q.integer(2);
        const qint64 changed = q.integer(3);
        if (rows < 0 || (measuredPages == 0 && pages > 0))
            return true;
        if (double(changed) > 50 + 0.1 * rows)
            return true;
        return qAbs(pages - measuredPages) > 1 + measuredPages / 10;
    }

    void reportSessionCounts(Database &db) const override
    {
        // Flushed as the session goes idle after this statement.
        db.execUncounted(QStringLiteral("SELECT pg_stat_force_next_flush()"));
    }

    void applyClock(Database &db, const QString &fixed) const override
    {
        db.execUncounted(QStringLiteral("SELECT set_config('kovra.clock', COALESCE(CAST(? AS TEXT), ''), false)"), {fixed});
    }

    void setSessionValue(Database &db, const QString &key, const QString &value) const override
    {
        requireIdentifier(key);
        db.scalar(QStringLiteral("SELECT set_config(?, COALESCE(CAST(? AS TEXT), ''), false)"), {QVariant(QStringLiteral("kovra.") + key), QVariant(value)});
    }

    qint64 nextSequence(Database &db, const QString &schema, const QString &sequence) const override
    {
        return db.scalar(QStringLiteral("SELECT ") + nextval(schema, sequence)).toLongLong();
    }
};

} // namespace

std::unique_ptr<Dialect> makePostgresDialect() { return std::make_unique<PostgresDialect>(); }

} // namespace kovra::db
