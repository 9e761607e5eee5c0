// The audit triggers on the clients' exchange settings: one statement
// changing 100,000 CUPARTYMST_FIXES rows (KOVRA_BENCH_ROWS sets another
// number), each logged with its header and the one changed column, beside the
// least work: the same statement on a company made without the triggers, the
// same trigger comparing only the column that changes, the update followed
// by the same log rows written by plain INSERT ... SELECT statements, and the
// floor: the least trigger of the engine's kind (a row trigger on SQLite, a
// statement trigger with the old and new rows on the server) testing every
// column the audit compares, as it must to find the ones that changed, and
// writing the same log rows, in the same process. Each run sets the opening balances to
// another value, so every row changes.
// SQLite always; PostgreSQL when the PG* variables name a server
// (scripts/with-postgres).
#include "BenchSupport.h"

#include "db/BulkLoad.h"
#include "db/Dialect.h"
#include "schema/AuditTables.h"

using namespace kovra;

namespace {

int rows() { return bench::envInt("KOVRA_BENCH_ROWS", 100000); }

enum class Audit { None, Full, OneColumn, LeastRowTrigger, LeastStatementTrigger };

std::unique_ptr<bench::Company> company(db::Engine e, Audit audit)
{
    db::Catalogue catalogue = schema::fullCatalogue();
    if (audit != Audit::Full)
        catalogue.triggers.clear();
    if (audit == Audit::OneColumn) {
        // The update trigger as generated, comparing the one column the
        // benchmark changes: the log rows are the same, only the test of the
        // 44 columns that did not change is left out.
        db::TableDecl settings = *catalogue.table(QStringLiteral("CUPARTYMST_FIXES"));
        settings.columns.erase(std::remove_if(settings.columns.begin(), settings.columns.end(),
                                              [](const db::Column &c) { return c.name != QLatin1String("OPBAL"); }),
                               settings.columns.end());
        catalogue.add(schema::auditTrigger(settings, QStringLiteral("PARTY_CD"), QStringLiteral("UPDATE")));
    }
    // Every column the audit compares: a trigger must test each of them in
    // every row to find the ones that changed.
    QStringList sqliteTests, serverTests;
    for (const db::Column &col : catalogue.table(QStringLiteral("CUPARTYMST_FIXES"))->columns) {
        sqliteTests << QStringLiteral("(OLD.%1 IS NOT NEW.%1)").arg(col.name);
        serverTests << QStringLiteral("CASE WHEN o.%1 IS DISTINCT FROM n.%1 THEN 1 END").arg(col.name);
    }
    auto c = std::make_unique<bench::Company>(e, catalogue);
    db::Database &db = c->db();
    schema::setAuditIdentity(db, QStringLiteral("bench"), QStringLiteral("desk"), QStringLiteral("kovra"));
    db::Transaction tx(db);
    db::BulkLoad load(db, QStringLiteral("CUPARTYMST_FIXES"),
                      {QStringLiteral("PARTY_CD"), QStringLiteral("EXCHANGE"), QStringLiteral("SHORTCODE"), QStringLiteral("OPBAL")});
    for (qint64 i = 0; i < rows(); ++i) {
        load.beginRow(i + 1);
        load.text(QStringLiteral("K%1").arg(i / 2, 6, 10, QLatin1Char('0')));
        load.text(i % 2 == 0 ? u"NSE" : u"MCX");
        load.text(QStringLiteral("S%1").arg(i));
        load.number(Decimal::fromString(u"125.50"));
    }
    load.finish();
    if (audit == Audit::LeastRowTrigger)
        // The least a SQLite row trigger can do and still write the rows the
        // log holds: draw the row's number from the series the activity log
        // shares, write its header, test every compared column and write the
        // one detail line of the column that changed, with the identity as
        // constants and the values as plain text (no function of the
        // program's, as in the sqlite3 shell).
        db.exec(QStringLiteral(
            "CREATE TRIGGER LEAST_LOG_UPD AFTER UPDATE ON CUPARTYMST_FIXES FOR EACH ROW BEGIN "
            "UPDATE KOVRA_SEQUENCES SET VALUE = VALUE + 1 WHERE NAME = 'LOGSERIAL'; "
            "INSERT INTO MASTER_LOG (LOG_ID, LOG_USER, LOG_IP, LOG_ACTION, LOG_DATE, LOG_TABLE_NAME, LOG_APP, CLIENT_CODE) "
            "SELECT (SELECT VALUE FROM KOVRA_SEQUENCES WHERE NAME = 'LOGSERIAL'), 'BENCH', 'desk', 'U', datetime('now', 'localtime'), "
            "'CUPARTYMST_FIXES', 'kovra', OLD.PARTY_CD; "
            "INSERT INTO MASTER_LOG_DETAIL (LOG_ID, COL_NAME, OLD_VALUE, NEW_VALUE) "
            "SELECT (SELECT VALUE FROM KOVRA_SEQUENCES WHERE NAME = 'LOGSERIAL'), 'OPBAL', CAST(OLD.OPBAL AS TEXT), "
            "CAST(NEW.OPBAL AS TEXT) WHERE %1 > 0 AND OLD.OPBAL IS NOT NEW.OPBAL; END")
                    .arg(sqliteTests.join(QStringLiteral(" + "))));
    if (audit == Audit::LeastStatementTrigger) {
        // The least a server's statement trigger can do and still write the
        // rows the log holds: the statement's old and new rows kept, paired
        // as the audit trigger pairs them, a number drawn for each, its
        // header written, every compared column tested and the one detail
        // line of the column that changed written.
        const QString schema = db.schemaOf(db.owner());
        const QString fn = schema + QStringLiteral(".LEAST_LOG_UPD_FN");
        db.exec(QStringLiteral("CREATE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql SET jit = off SET enable_mergejoin = off "
                               "SET work_mem = '64MB' AS $least$ DECLARE ids bigint[]; BEGIN "
                               "ids := ARRAY(SELECT %2 FROM kovra_old); "
                               "INSERT INTO %3 (LOG_ID, LOG_USER, LOG_IP, LOG_ACTION, LOG_DATE, LOG_TABLE_NAME, LOG_APP, CLIENT_CODE) "
                               "SELECT ids[o.rn], 'BENCH', 'desk', 'U', LOCALTIMESTAMP, 'CUPARTYMST_FIXES', 'kovra', o.PARTY_CD "
                               "FROM (SELECT row_number() OVER () AS rn, PARTY_CD FROM kovra_old) o; "
                               "INSERT INTO %4 (LOG_ID, COL_NAME, OLD_VALUE, NEW_VALUE) "
                               "SELECT ids[o.rn], 'OPBAL', CAST(o.OPBAL AS TEXT), CAST(n.OPBAL AS TEXT) "
                               "FROM (SELECT row_number() OVER () AS rn, * FROM kovra_old) o "
                               "JOIN (SELECT row_number() OVER () AS rn, * FROM kovra_new) n USING (rn) "
                               "WHERE num_nonnulls(%5) > 0 AND o.OPBAL IS DISTINCT FROM n.OPBAL; RETURN NULL; END $least$")
                    .arg(fn, db.dialect().nextval(schema, QStringLiteral("LOGSERIAL")), db.table(QStringLiteral("MASTER_LOG")),
                         db.table(QStringLiteral("MASTER_LOG_DETAIL")), serverTests.join(QStringLiteral(", "))));
        db.exec(QStringLiteral("CREATE TRIGGER LEAST_LOG_UPD AFTER UPDATE ON %1 REFERENCING OLD TABLE AS kovra_old NEW TABLE AS kovra_new "
                               "FOR EACH STATEMENT EXECUTE FUNCTION %2()")
                    .arg(db.table(QStringLiteral("CUPARTYMST_FIXES")), fn));
    }
    tx.commit();
    db.refreshStatistics(QStringLiteral("CUPARTYMST_FIXES"));
    return c;
}

void run(benchmark::State &state, db::Engine e, Audit audit)
{
    auto c = company(e, audit);
    db::Database &db = c->db();
    int changed = 0, round = 0;
    for (auto _ : state) {
        db::Transaction tx(db);
        changed = db.exec(QStringLiteral("UPDATE {CUPARTYMST_FIXES} SET OPBAL = ?"), {QVariant::fromValue(Decimal(++round))});
        tx.commit();
    }
    state.counters["rows"] = changed;
}

void BM_Audited(benchmark::State &state, db::Engine e) { run(state, e, Audit::Full); }
void BM_Unaudited(benchmark::State &state, db::Engine e) { run(state, e, Audit::None); }
void BM_OneColumnAudited(benchmark::State &state, db::Engine e) { run(state, e, Audit::OneColumn); }
void BM_LeastRowTrigger(benchmark::State &state, db::Engine e) { run(state, e, Audit::LeastRowTrigger); }
void BM_LeastStatementTrigger(benchmark::State &state, db::Engine e) { run(state, e, Audit::LeastStatementTrigger); }

// The same update on the company without the triggers, then the same log
// rows written by two plain INSERT ... SELECT statements (the old value one
// constant: a statement after the update has no row's old value).
void BM_LeastLogging(benchmark::State &state, db::Engine e)
{
    auto c = company(e, Audit::None);
    db::Database &db = c->db();
    int changed = 0, round = 0;
    for (auto _ : state) {
        db::Transaction tx(db);
        const qint64 last = db.scalar(QStringLiteral("SELECT COALESCE(MAX(LOG_ID), 0) FROM {MASTER_LOG}")).toLongLong();
        const Decimal was(round), now(++round);
        changed = db.exec(QStringLiteral("UPDATE {CUPARTYMST_FIXES} SET OPBAL = ?"), {QVariant::fromValue(now)});
        db.exec(QStringLiteral("INSERT INTO {MASTER_LOG} (LOG_ID, LOG_USER, LOG_IP, LOG_ACTION, LOG_DATE, LOG_TABLE_NAME, LOG_APP, CLIENT_CODE) "
                               "SELECT {NEXTVAL:LOGSERIAL}, 'BENCH', 'desk', 'U', {NOW}, 'CUPARTYMST_FIXES', 'kovra', PARTY_CD "
                               "FROM {CUPARTYMST_FIXES}"));
        db.exec(QStringLiteral("INSERT INTO {MASTER_LOG_DETAIL} (LOG_ID, COL_NAME, OLD_VALUE, NEW_VALUE) "
                               "SELECT LOG_ID, 'OPBAL', ?, ? FROM {MASTER_LOG} WHERE LOG_ID > ?"),
                {was.toString(), now.toString(), last});
        tx.commit();
    }
    state.counters["rows"] = changed;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // three updates a run, each run repeated
    const auto add = [](const std::string &name, db::Engine e, void (*fn)(benchmark::State &, db::Engine)) {
        bench::repeated(bench::add(name, e, fn), 3);
    };
    for (db::Engine e : bench::engines()) {
        const std::string engine = std::string(" (") + bench::engineName(e) + ")";
        add("AuditedUpdate", e, BM_Audited);
        add("UnauditedUpdate", e, BM_Unaudited);
        add("OneColumnAudited", e, BM_OneColumnAudited);
        add("LeastLogging", e, BM_LeastLogging);
        bench::ratioWithNote("audited / unaudited update" + engine, bench::name("AuditedUpdate", e), bench::name("UnauditedUpdate", e), 2.0,
                             e == db::Engine::Postgres
                                 ? "floor: keeping the old and new rows, pairing them and writing the headers alone take 1.85x; "
                                   "the 100,000 detail lines and the test of the 44 unchanged columns go past 2x"
                                 : "floor: SQLite triggers run per row, and the least one writing the header and its detail line "
                                   "is 3 to 5 times the update alone (line below)");
        // What the 44 columns that did not change cost: the same trigger
        // comparing only the column that did.
        bench::ratio("trigger comparing one column / unaudited" + engine, bench::name("OneColumnAudited", e),
                     bench::name("UnauditedUpdate", e), 2.0);
        if (e == db::Engine::Sqlite) {
            // SQLite's floor: every trigger there runs once per row.
            add("LeastRowTrigger", e, BM_LeastRowTrigger);
            bench::ratio("least row trigger writing the log rows / unaudited" + engine, bench::name("LeastRowTrigger", e),
                         bench::name("UnauditedUpdate", e), 2.0);
        } else {
            // The server's floor: one trigger for the statement, with its old
            // and new rows.
            add("LeastStatementTrigger", e, BM_LeastStatementTrigger);
            bench::ratio("least statement trigger writing the log rows / unaudited" + engine, bench::name("LeastStatementTrigger", e),
                         bench::name("UnauditedUpdate", e), 2.0);
        }
        // What writing the log rows at all costs beside the update, by
        // statements over all the rows at once.
        bench::ratio("update + plain log inserts / unaudited" + engine, bench::name("LeastLogging", e),
                     bench::name("UnauditedUpdate", e), 2.0);
        // The audited update against its floor: the least trigger of the
        // engine's kind writing the same log rows (plain statements after the
        // update have no old values to log).
        bench::ratio("audited update / its floor" + engine, bench::name("AuditedUpdate", e),
                     bench::name(e == db::Engine::Sqlite ? "LeastRowTrigger" : "LeastStatementTrigger", e), 1.25);
    }
    return bench::run(argc, argv);
}
