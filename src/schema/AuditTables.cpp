#include "schema/AuditTables.h"

#include "db/Clock.h"
#include "db/Database.h"

namespace kovra::schema {

using db::Column;
using db::ColumnType;
using db::TableDecl;
using db::TriggerDecl;

namespace audittables {

Column text(const char *name, int length) { return Column::text(QString::fromLatin1(name), length); }

QString typeWord(ColumnType type)
{
    switch (type) {
    case ColumnType::Integer:
    case ColumnType::Serial:
        return QStringLiteral("INTEGER");
    case ColumnType::Numeric:
        return QStringLiteral("NUMERIC");
    case ColumnType::Date:
        return QStringLiteral("DATE");
    case ColumnType::Timestamp:
        return QStringLiteral("TIMESTAMP");
    case ColumnType::Text:
    case ColumnType::Blob:
        break;
    }
    return QStringLiteral("TEXT");
}

QString valueOf(const Column &c, const char *row)
{
    return QStringLiteral("{TEXT:%1:%2.%3}").arg(typeWord(c.type), QLatin1String(row), c.name);
}

QString header(const QString &table, const QString &action, const QString &keyRef)
{
    return QStringLiteral("INSERT INTO {MASTER_LOG} (LOG_ID, LOG_USER, LOG_IP, LOG_ACTION, LOG_DATE, LOG_TABLE_NAME, LOG_APP, "
                          "CLIENT_CODE) VALUES ({NEXTVAL:LOGSERIAL}, COALESCE({SETTING:USER_NAME}, 'SQL'), "
                          "{SETTING:MACHINE}, '%1', {NOW}, '%2', {SETTING:PROGRAM}, %3)")
        .arg(action, table, keyRef);
}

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
    QStringList rows;
    if (event == QLatin1String("INSERT")) {
        tr.name = table.name + QStringLiteral("_LOGWR");
        tr.body = {audittables::header(table.name, QStringLiteral("I"), QStringLiteral("NEW.") + keyColumn)};
        return tr;
    }
    if (event == QLatin1String("UPDATE")) {
        tr.name = table.name + QStringLiteral("_LOGWR_U");
        // A column is turned into text only when its value changed: the
        // comparison of the values themselves is the cheap test, null-safe.
        for (const auto &c : table.columns)
            rows << QStringLiteral("SELECT {CURRVAL:LOGSERIAL}, '%1', %2, %3 WHERE OLD.%1 IS DISTINCT FROM NEW.%1")
                        .arg(c.name, audittables::valueOf(c, "OLD"), audittables::valueOf(c, "NEW"));
        tr.body = {audittables::header(table.name, QStringLiteral("U"), QStringLiteral("OLD.") + keyColumn),
                   QStringLiteral("INSERT INTO {MASTER_LOG_DETAIL} (LOG_ID, COL_NAME, OLD_VALUE, NEW_VALUE) ")
                       + rows.join(QStringLiteral(" UNION ALL "))};
        return tr;
    }
    tr.name = table.name + QStringLiteral("_LOGWR_D");
    for (const auto &c : table.columns)
        rows << QStringLiteral("SELECT {CURRVAL:LOGSERIAL}, '%1', %2, NULL WHERE OLD.%1 IS NOT NULL").arg(c.name, audittables::valueOf(c, "OLD"));
    tr.body = {audittables::header(table.name, QStringLiteral("D"), QStringLiteral("OLD.") + keyColumn),
               QStringLiteral("INSERT INTO {MASTER_LOG_DETAIL} (LOG_ID, COL_NAME, OLD_VALUE, NEW_VALUE) ")
                   + rows.join(QStringLiteral(" UNION ALL "))};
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

void setAuditIdentity(db::Database &db, const QString &user, const QString &machine, const QString &program)
{
    db.setSessionValue(QStringLiteral("USER_NAME"), user.trimmed().toUpper());
    db.setSessionValue(QStringLiteral("MACHINE"), machine);
    db.setSessionValue(QStringLiteral("PROGRAM"), program);
}

void writeActivityLog(db::Database &db, const QString &topic, const QString &description)
{
    db.exec(QStringLiteral("INSERT INTO {USER_ACTIVITY_LOG} (LOG_ID, LOG_USER, LOG_IP, LOG_APP, LOG_TOPIC, LOG_DATE, LOG_DESC) "
                           "VALUES ({NEXTVAL:LOGSERIAL}, COALESCE({SETTING:USER_NAME}, 'SQL'), {SETTING:MACHINE}, "
                           "{SETTING:PROGRAM}, ?, ?, ?)"),
            {topic, db::Clock::now(db), description});
}

} // namespace kovra::schema
