#include "TestDb.h"
#include "TestMain.h"


#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTest>

using namespace kovra;

// Every function the owner makes in a company's schema, as a role of its
// groups could use it in psql: called, or attached as a trigger to a table
// of its own and fired. The list is the server's own, so a function added
// later is tried too.
namespace ownersfunctionstest {

constexpr auto kSkip = "the owner's functions and the groups' roles need PostgreSQL and a test role that may make roles (scripts/with-postgres)";

// What a statement came to: empty when it ran, else the server's words.
QString outcome(db::Database &db, const QString &sql)
{
    try {
        db.exec(sql);
    } catch (const db::DbError &e) {
        return e.text().isEmpty() ? QStringLiteral("refused") : e.text();
    }
    return QString();
}

// The same in a transaction of its own whose triggers all fire at their
// statement: what one that would run at the commit says is told too.
QString fired(db::Database &db, const QString &sql)
{
    try {
        db::Transaction tx(db);
        db.exec(QStringLiteral("SET CONSTRAINTS ALL IMMEDIATE"));
        db.exec(sql);
        tx.commit();
    } catch (const db::DbError &e) {
        return e.text().isEmpty() ? QStringLiteral("refused") : e.text();
    }
    return QString();
}

// A value of each argument type the routines take, as a caller would give it.
QString sample(const QString &type)
{
    if (type == QLatin1String("text"))
        return QStringLiteral("CAST('ADMIN' AS text)");
    if (type == QLatin1String("integer"))
        return QStringLiteral("CAST(50 AS integer)");
    if (type == QLatin1String("bigint"))
        return QStringLiteral("CAST(42 AS bigint)");
    return QStringLiteral("CAST(NULL AS %1)").arg(type);
}

struct Function {
    qint64 oid = 0;
    QString name;      // schema.name
    QStringList args;  // argument types
    bool trigger = false;
};

// The rows of each table of the schema the role may not write whole (add,
// change and remove), as JSON objects.
QHash<QString, QSet<QString>> rowsOutOfReach(db::Database &owner, const QString &schema, const QString &role)
{
    QHash<QString, QSet<QString>> out;
    const QStringList tables =
        owner.texts(QStringLiteral("SELECT c.relname FROM pg_class c WHERE c.relnamespace = to_regnamespace(?) AND c.relkind = 'r' "
                                   "AND NOT (has_table_privilege(?, c.oid, 'INSERT') AND has_table_privilege(?, c.oid, 'UPDATE') "
                                   "AND has_table_privilege(?, c.oid, 'DELETE')) ORDER BY 1"),
                    {schema, role, role, role});
    for (const QString &t : tables) {
        const QStringList rows = owner.texts(QStringLiteral("SELECT CAST(to_jsonb(r) AS text) FROM %1.%2 r").arg(schema, t));
        out.insert(t.toUpper(), QSet<QString>(rows.begin(), rows.end()));
    }
    return out;
}

// The columns of a table of the schema as a table of the role's own declares them.
QString columnsOf(db::Database &owner, const QString &table)
{
    return owner.texts(QStringLiteral("SELECT quote_ident(a.attname) || ' ' || format_type(a.atttypid, a.atttypmod) FROM pg_attribute a "
                                      "WHERE a.attrelid = CAST(? AS regclass) AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum"),
                       {table})
        .join(QStringLiteral(", "));
}

} // namespace ownersfunctionstest

class OwnersFunctionsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // An operator's role attached the client master's trail function
    // (run with the owner's rights, executable by every role) to a
    // temporary table of its own and, updating that table, wrote the trail
    // rows of a change of C0004's name that was never made. Now a trigger's
    // function is run by the server alone, as the trigger it was made for:
    // no group's role may attach one, and one attached elsewhere (the
    // owner's own session may) refuses to run. Every routine a role is
    // given writes only what its path writes, each row bearing that role.
    void noOwnersFunctionWritesWhatItsCallerMayNot_data()
    {
        QTest::addColumn<int>("member");
        QTest::newRow("an operator's role") << int(test::TestDb::Member::Operator);
        QTest::newRow("an administrator's role") << int(test::TestDb::Member::Administrator);
        QTest::newRow("the owner's own session") << -1;
    }
    void noOwnersFunctionWritesWhatItsCallerMayNot()
    {
        QFETCH(int, member);
        if (!test::TestDb::onPostgres())
            QSKIP(ownersfunctionstest::kSkip);
        test::TestDb t;
        // (the groups made, and given their part, whoever calls)
        auto caller = t.openAsMember(member < 0 ? test::TestDb::Member::Operator : test::TestDb::Member(member));
        if (!caller)
            QSKIP(ownersfunctionstest::kSkip);
        if (member < 0)
            caller = t.openAnother();
        const QString schema = t->schemaOf(t.owner());
        const QString role = caller->scalar(QStringLiteral("SELECT current_user")).toString();
        const auto trail = [&] {
            return t->scalar(QStringLiteral("SELECT (SELECT COUNT(*) FROM {MASTER_LOG}) + (SELECT COUNT(*) FROM {MASTER_LOG_DETAIL})")).toLongLong();
        };
        const qint64 trailBefore = trail();
        const QHash<QString, QSet<QString>> before = ownersfunctionstest::rowsOutOfReach(t.db(), schema, role);

        QList<ownersfunctionstest::Function> functions;
        auto f = t->query(QStringLiteral("SELECT CAST(p.oid AS bigint), p.proname, array_to_string(CAST(p.proargtypes AS regtype[]), ','), "
                                         "p.prorettype = CAST('pg_catalog.trigger' AS regtype) FROM pg_proc p "
                                         "WHERE p.pronamespace = to_regnamespace(?) ORDER BY p.proname, 3"),
                          {schema});
        while (f.next())
            functions << ownersfunctionstest::Function{f.integer(0), schema + QLatin1Char('.') + f.text(1), f.text(2).split(QLatin1Char(','), Qt::SkipEmptyParts),
                                  f.value(3).toBool()};
        QVERIFY(functions.size() > 10);

        int probes = 0, attached = 0;
        for (const ownersfunctionstest::Function &fn : std::as_const(functions)) {
            if (!fn.trigger) {
                QStringList values;
                for (const QString &type : fn.args)
                    values << ownersfunctionstest::sample(type);
                ownersfunctionstest::outcome(*caller, QStringLiteral("SELECT %1(%2)").arg(fn.name, values.join(QStringLiteral(", "))));
                continue;
            }
            // As its trigger is declared, and in the other ways a trigger
            // may run it, each on a table of the caller's own with the
            // columns of the company's table and a row, fired by each event.
            auto d = t->query(QStringLiteral("SELECT n.nspname || '.' || c.relname, pg_get_triggerdef(g.oid) FROM pg_trigger g "
                                             "JOIN pg_class c ON c.oid = g.tgrelid JOIN pg_namespace n ON n.oid = c.relnamespace "
                                             "WHERE g.tgfoid = CAST(? AS oid) ORDER BY g.tgname"),
                              {fn.oid});
            QString table;
            QStringList ways;
            while (d.next()) {
                table = d.text(0);
                const QString def = d.text(1);
                ways << def.left(def.indexOf(QLatin1String(" EXECUTE FUNCTION "))).replace(QStringLiteral(" ON %1 ").arg(table), QStringLiteral(" ON @PROBE@ "))
                            + QStringLiteral(" EXECUTE FUNCTION %1()").arg(fn.name);
            }
            QVERIFY2(!table.isEmpty(), qPrintable(fn.name + QStringLiteral(" is no company trigger's")));
            for (const char *how : {"BEFORE INSERT OR UPDATE OR DELETE ON @PROBE@ FOR EACH ROW", "AFTER INSERT OR UPDATE OR DELETE ON @PROBE@ FOR EACH ROW",
                                    "AFTER INSERT OR UPDATE OR DELETE ON @PROBE@ FOR EACH STATEMENT"})
                ways << QStringLiteral("CREATE TRIGGER kovra_probe %1 EXECUTE FUNCTION %2()").arg(QLatin1String(how), fn.name);
            const QString first = t->scalar(QStringLiteral("SELECT quote_ident(attname) FROM pg_attribute WHERE attrelid = CAST(? AS regclass) "
                                                           "AND attnum = 1"),
                                            {table})
                                      .toString();
            for (QString way : std::as_const(ways)) {
                const QString probe = QStringLiteral("pg_temp.kovra_probe_%1").arg(++probes);
                QCOMPARE(ownersfunctionstest::outcome(*caller, QStringLiteral("CREATE TEMPORARY TABLE %1 (%2)").arg(probe, ownersfunctionstest::columnsOf(t.db(), table))), QString());
                QCOMPARE(ownersfunctionstest::outcome(*caller, QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(probe)), QString());
                way.replace(QLatin1String("@PROBE@"), probe);
                const QString said = ownersfunctionstest::outcome(*caller, way);
                if (!said.isEmpty()) {
                    QVERIFY2(said.contains(QLatin1String("permission denied for function")), qPrintable(way + QStringLiteral(": ") + said));
                    continue;
                }
                ++attached;
                int refused = 0;
                for (QString fire : {QStringLiteral("INSERT INTO @PROBE@ DEFAULT VALUES"), QStringLiteral("UPDATE @PROBE@ SET @FIRST@ = @FIRST@"),
                                     QStringLiteral("DELETE FROM @PROBE@")}) {
                    fire.replace(QLatin1String("@PROBE@"), probe).replace(QLatin1String("@FIRST@"), first);
                    const QString told = ownersfunctionstest::fired(*caller, fire);
                    if (told.isEmpty())
                        continue; // (no event of the trigger's)
                    QVERIFY2(told.contains(QStringLiteral("is the trigger of %1 alone").arg(table), Qt::CaseInsensitive),
                             qPrintable(way + QStringLiteral(" / ") + fire + QStringLiteral(": ") + told));
                    ++refused;
                }
                QVERIFY2(refused > 0, qPrintable(way + QStringLiteral(": it ran")));
            }
        }
        QVERIFY(probes > 5);
        // Only the owner's own session may make another trigger of them.
        QCOMPARE(attached > 0, member < 0);

        // The trail of the masters' changes holds no change that was not made.
        QCOMPARE(trail(), trailBefore);
        // A row out of the role's reach that was there stays as it was; one
        // that came is the role's own, naming it as the server knows it.
        // (the sign-in's tries and the activity log take some)
        const QHash<QString, QSet<QString>> after = ownersfunctionstest::rowsOutOfReach(t.db(), schema, role);
        int came = 0;
        for (auto it = after.cbegin(); it != after.cend(); ++it) {
            const QSet<QString> &was = before.value(it.key());
            for (const QString &row : was)
                QVERIFY2(it.value().contains(row), qPrintable(it.key() + QStringLiteral(" lost or changed ") + row));
            for (const QString &row : it.value()) {
                if (was.contains(row))
                    continue;
                ++came;
                const QJsonObject o = QJsonDocument::fromJson(row.toUtf8()).object();
                const bool ownRow = o.value(QStringLiteral("db_role")).toString() == role
                    || o.value(QStringLiteral("last_user")).toString() == QStringLiteral("role ") + role;
                QVERIFY2(ownRow, qPrintable(it.key() + QStringLiteral(" took ") + row));
            }
        }
        QCOMPARE(came > 0, member >= 0);
    }
};

KOVRA_TEST(OwnersFunctionsTest)

#include "OwnersFunctionsTest.moc"
