#include "schema/AuditTables.h"

#include "db/Clock.h"
#include "db/Database.h"
#include "db/Dialect.h"
#include "schema/Schema.h"
#include "schema/ServerAccess.h"

namespace kovra::schema {

using db::Column;
using db::ColumnType;
using db::TableDecl;
using db::TriggerDecl;

namespace audittables {

Column text(const char *name, int length) { return Column::text(QString::fromLatin1(name), length); }

// The session value that keeps the audit triggers still.
const QString kUnlogged = QStringLiteral("UNLOGGED");
// The session values of the user, machine and program the trail records.
const QString kUser = QStringLiteral("USER_NAME");
const QString kMachine = QStringLiteral("MACHINE");
const QString kProgram = QStringLiteral("PROGRAM");

// A header per changed row, numbered from LOGSERIAL.
QString header(const QString &table, const QString &action, const QString &keyRef)
{
    return QStringLiteral("INSERT INTO {MASTER_LOG} (LOG_ID, LOG_USER, LOG_IP, LOG_ACTION, LOG_DATE, LOG_TABLE_NAME, LOG_APP, "
                          "CLIENT_CODE, DB_ROLE, CLIENT_ADDR) SELECT {ROWID}, {TRAIL_USER}, "
                          "{SETTING:MACHINE}, '%1', {TRAIL_NOW}, '%2', {SETTING:PROGRAM}, %3, {SESSION_ROLE}, {CLIENT_ADDRESS} FROM {ROWS}")
        .arg(action, table, keyRef);
}

// The program's user of a row of the trail says who the session claims to
// be; these say which login of the server it was, and from where, as the
// server knows them (a server's sessions all run one program on machines
// that may bear one name).
QList<Column> trailStamps() { return {text("DB_ROLE", 63), text("CLIENT_ADDR", 64)}; }

// A detail line per column whose value differs, under its row's header.
const QString kDetail = QStringLiteral("INSERT INTO {MASTER_LOG_DETAIL} (LOG_ID, COL_NAME, OLD_VALUE, NEW_VALUE) "
                                       "SELECT {ROWID}, CHANGED.COL_NAME, CHANGED.OLD_TEXT, CHANGED.NEW_TEXT FROM {ROWS} {CHANGED}");

TableDecl masterLog()
{
    TableDecl m;
    m.name = QStringLiteral("MASTER_LOG");
    m.columns = {Column::integer(QStringLiteral("LOG_ID"), true), text("LOG_USER", 50), text("LOG_IP", 200), text("LOG_ACTION", 1),
                 Column::timestamp(QStringLiteral("LOG_DATE")), text("LOG_TABLE_NAME", 50), text("LOG_APP", 256),
                 text("CLIENT_CODE", 20)};
    m.primaryKey = {QStringLiteral("LOG_ID")};
    // The viewers read by days and the summary by client.
    m.indexes = {db::Index{QStringLiteral("MASTER_LOG_DATE"), {QStringLiteral("LOG_DATE")}, false}};
    return m;
}

} // namespace audittables

TriggerDecl auditTrigger(const TableDecl &table, const QString &keyColumn, const QString &event)
{
    TriggerDecl tr;
    tr.table = table.name;
    tr.timing = TriggerDecl::Timing::After;
    tr.events = {event};
    tr.followsColumns = true;
    // One pass over the statement's rows where the engine can (a row
    // trigger made the update of 100,000 settings rows ten times slower).
    tr.perStatement = true;
    tr.rowSerial = QStringLiteral("LOGSERIAL");
    // The updation's own changes are not the operators': they go unlogged.
    tr.quietSetting = audittables::kUnlogged;
    tr.trailUser = audittables::kUser;
    tr.ownersRights = true;
    // Names of the releases before: of row triggers, of triggers that
    // logged the updation's own changes too, of triggers that ran with the
    // rights of whoever made the change, of triggers that did not record
    // the database role, then of triggers whose function any role could
    // attach to a table of its own and so write the trail.
    if (event == QLatin1String("INSERT")) {
        tr.name = table.name + QStringLiteral("_KEPT_INS");
        tr.retired = {table.name + QStringLiteral("_LOGWR"), table.name + QStringLiteral("_LOG_INS"), table.name + QStringLiteral("_AUDIT_INS"),
                      table.name + QStringLiteral("_TRAIL_INS"), table.name + QStringLiteral("_TRAILED_INS")};
        tr.body = {audittables::header(table.name, QStringLiteral("I"), QStringLiteral("NEW.") + keyColumn)};
        return tr;
    }
    // An update logs each column whose value changed; a delete each column
    // that held a value (the new row reads as nulls).
    tr.compared = table.columns;
    const bool update = event == QLatin1String("UPDATE");
    tr.name = table.name + (update ? QStringLiteral("_KEPT_UPD") : QStringLiteral("_KEPT_DEL"));
    tr.retired = {table.name + (update ? QStringLiteral("_LOGWR_U") : QStringLiteral("_LOGWR_D")),
                  table.name + (update ? QStringLiteral("_LOG_UPD") : QStringLiteral("_LOG_DEL")),
                  table.name + (update ? QStringLiteral("_AUDIT_UPD") : QStringLiteral("_AUDIT_DEL")),
                  table.name + (update ? QStringLiteral("_TRAIL_UPD") : QStringLiteral("_TRAIL_DEL")),
                  table.name + (update ? QStringLiteral("_TRAILED_UPD") : QStringLiteral("_TRAILED_DEL"))};
    tr.body = {audittables::header(table.name, update ? QStringLiteral("U") : QStringLiteral("D"), QStringLiteral("OLD.") + keyColumn),
               audittables::kDetail};
    return tr;
}

db::Catalogue auditCatalogue(const db::Catalogue &declared)
{
    db::Catalogue c;
    c.add(db::SequenceDecl{QStringLiteral("LOGSERIAL"), 1});
    c.add(audittables::masterLog());
    TableDecl detail;
    detail.name = QStringLiteral("MASTER_LOG_DETAIL");
    detail.columns = {Column::integer(QStringLiteral("LOG_ID")), audittables::text("COL_NAME", 50), audittables::text("OLD_VALUE", 500), audittables::text("NEW_VALUE", 500)};
    detail.indexes = {db::Index{QStringLiteral("MASTER_LOG_DETAIL_ID"), {QStringLiteral("LOG_ID")}, false}};
    c.add(detail);
    // Column order as the table has always had it.
    c.add(TableDecl{QStringLiteral("USER_ACTIVITY_LOG"),
                    {Column::integer(QStringLiteral("LOG_ID")), audittables::text("LOG_USER", 50), audittables::text("LOG_IP", 200), audittables::text("LOG_APP", 256),
                     audittables::text("LOG_TOPIC", 200), Column::timestamp(QStringLiteral("LOG_DATE")), audittables::text("LOG_DESC", 500)},
                    {}, {}});
    // The session's database role and the client's address stamp the rows of
    // the trail, then those of the program's own change logs of the clients
    // and of the vouchers (trailStampColumns). The trail's rows are written
    // by the owner's triggers and routines alone; a session writes the change
    // logs itself, so the server sets their stamps on every row it adds,
    // whatever the session's INSERT gives them.
    for (const char *table : {"MASTER_LOG", "USER_ACTIVITY_LOG", "SESSION_INFO"})
        c.extend(QString::fromLatin1(table), QStringLiteral("1.12"), audittables::trailStamps());
    for (const QString &table : stampedLogs()) {
        c.extend(table, QStringLiteral("1.14"), audittables::trailStamps());
        TriggerDecl stamped;
        // (_STAMPED: a function any role could attach to a table of its own)
        stamped.name = table + QStringLiteral("_STAMPS");
        stamped.retired = {table + QStringLiteral("_STAMPED")};
        stamped.table = table;
        stamped.timing = TriggerDecl::Timing::Before;
        stamped.events = {QStringLiteral("INSERT")};
        for (const Column &col : audittables::trailStamps())
            stamped.sessionStamps << col.name;
        c.add(stamped);
    }
    // The sign-in marks the row of each password tried once it is answered.
    c.extend(QStringLiteral("USER_ACTIVITY_LOG"), QStringLiteral("1.12"), {},
             {db::Index{QStringLiteral("USER_ACTIVITY_LOG_MISSES"), {QStringLiteral("LOG_ID")}, false, QStringLiteral("LOG_TOPIC = 'LOGIN_MISS'")}});
    // ... and counts the refusals of a minute in the row of the first.
    c.extend(QStringLiteral("USER_ACTIVITY_LOG"), QStringLiteral("1.13"), {},
             {db::Index{QStringLiteral("USER_ACTIVITY_LOG_REFUSALS"), {QStringLiteral("LOG_ID")}, false, QStringLiteral("LOG_TOPIC = 'LOGIN_REFUSED'")}});
    const QList<QPair<QString, QString>> audited{{QStringLiteral("CUPARTYMST"), QStringLiteral("PAR_CODE")},
                                                {QStringLiteral("CUPARTYMST_FIXES"), QStringLiteral("PARTY_CD")}};
    for (const auto &[name, key] : audited) {
        const TableDecl *table = declared.table(name);
        if (!table)
            continue;
        for (const char *event : {"INSERT", "UPDATE", "DELETE"})
            c.add(auditTrigger(*table, key, QString::fromLatin1(event)));
    }
    return c;
}

UnloggedChanges::UnloggedChanges(db::Database &db) : m_db(db), m_before(db.sessionValue(audittables::kUnlogged))
{
    if (m_before.isEmpty())
        m_db.setSessionValue(audittables::kUnlogged, QStringLiteral("Y"));
}

UnloggedChanges::~UnloggedChanges()
{
    if (!m_before.isEmpty())
        return;
    try {
        m_db.setSessionValue(audittables::kUnlogged, QString());
    } catch (const std::exception &) {
        // A connection that is lost takes its session value with it.
    }
}

QString machineSessionValue() { return audittables::kMachine; }

QString trailStampColumns()
{
    QStringList names;
    for (const Column &c : audittables::trailStamps())
        names << c.name;
    return names.join(QStringLiteral(", "));
}

QString trailStampValues() { return QStringLiteral("{SESSION_ROLE}, {CLIENT_ADDRESS}"); }

const QStringList &stampedLogs()
{
    static const QStringList names{QStringLiteral("CUPARTYMST_LOG"), QStringLiteral("CUPARTYMST_FIXES_LOG"), QStringLiteral("VOUFILE_LOG")};
    return names;
}

void setAuditIdentity(db::Database &db, const QString &user, const QString &machine, const QString &program)
{
    // The trail's triggers write these values as they stand: each as much
    // as its column keeps (a long host name made every audited change fail).
    const auto fitted = [](const QString &value, const char *columnName) {
        return value.left(column(QStringLiteral("MASTER_LOG"), QString::fromLatin1(columnName)).length);
    };
    db.setSessionValue(audittables::kUser, fitted(user.trimmed().toUpper(), "LOG_USER"));
    db.setOperator(user.trimmed().toUpper());
    db.setSessionValue(audittables::kMachine, fitted(machine, "LOG_IP"));
    db.setSessionValue(audittables::kProgram, fitted(program, "LOG_APP"));
}

const TrailWriter &activityLogWriter()
{
    static const TrailWriter w{QStringLiteral("USER_ACTIVITY_LOG"), QStringLiteral("LOG_ID"), QStringLiteral("LOGSERIAL"),
                               QStringLiteral("LOG_USER"), QStringLiteral("LOG_DATE"), QStringLiteral("DB_ROLE"), QStringLiteral("CLIENT_ADDR"),
                               {QStringLiteral("LOG_IP"), QStringLiteral("LOG_APP"), QStringLiteral("LOG_TOPIC"), QStringLiteral("LOG_DESC")}};
    return w;
}

const TrailWriter &sessionLogWriter()
{
    static const TrailWriter w{QStringLiteral("SESSION_INFO"), QString(), QString(), QStringLiteral("USERID"), QStringLiteral("ACTION_TIME"),
                               QStringLiteral("DB_ROLE"), QStringLiteral("CLIENT_ADDR"),
                               {QStringLiteral("ACTION"), QStringLiteral("MACHINEIP"), QStringLiteral("SOFTWARE"), QStringLiteral("MACHINENAME")}};
    return w;
}

void writeTrailRow(db::Database &db, const TrailWriter &w, const QString &user, const QStringList &values)
{
    // Each text as much as its column keeps: a long machine name is
    // recorded cut, never a reason for the work it records to fail.
    const auto fitted = [&](const QString &columnName, const QString &value) {
        const int width = column(w.table, columnName).length;
        return width > 0 ? value.left(width) : value;
    };
    QVariantList binds;
    for (qsizetype i = 0; i < w.columns.size(); ++i)
        binds << fitted(w.columns[i], values.value(i));
    const QString call = server::trailCall(db, w);
    if (!call.isEmpty()) {
        db.exec(call, binds);
        return;
    }
    QStringList targets{w.userColumn, w.timeColumn, w.roleColumn, w.addressColumn},
        marks{QStringLiteral("?"), QStringLiteral("{NOW}"), QStringLiteral("{SESSION_ROLE}"), QStringLiteral("{CLIENT_ADDRESS}")};
    if (!w.serialColumn.isEmpty()) {
        targets.prepend(w.serialColumn);
        marks.prepend(QStringLiteral("{NEXTVAL:%1}").arg(w.serial));
    }
    for (const QString &c : w.columns) {
        targets << c;
        marks << QStringLiteral("?");
    }
    binds.prepend(fitted(w.userColumn, user));
    db.exec(QStringLiteral("INSERT INTO {%1} (%2) VALUES (%3)").arg(w.table, targets.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
            binds);
}

void writeActivityLog(db::Database &db, const QString &topic, const QString &description)
{
    const QString user = db.sessionValue(audittables::kUser);
    writeTrailRow(db, activityLogWriter(), user.isEmpty() ? QStringLiteral("SQL") : user,
                  {db.sessionValue(audittables::kMachine), db.sessionValue(audittables::kProgram), topic, description});
}

} // namespace kovra::schema
