// The audit triggers on the clients' exchange settings: one statement
// changing 100,000 CUPARTYMST_FIXES rows (KOVRA_BENCH_ROWS sets another
// number), each logged with its header and the one changed column, beside the
// least work: the same statement on a company made without the triggers, and
// that update followed by the same log rows written by plain INSERT ...
// SELECT statements (the floor), in the same process. Each run sets the
// opening balances to another value, so every row changes.
// SQLite always; PostgreSQL when the PG* variables name a server
// (scripts/with-postgres).
#include "BenchSupport.h"

#include "db/BulkLoad.h"
#include "schema/AuditTables.h"

using namespace kovra;

namespace {

int rows() { return bench::envInt("KOVRA_BENCH_ROWS", 100000); }

std::unique_ptr<bench::Company> company(db::Engine e, bool audited)
{
    db::Catalogue catalogue = schema::fullCatalogue();
    if (!audited)
        catalogue.triggers.clear();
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
    tx.commit();
    db.refreshStatistics(QStringLiteral("CUPARTYMST_FIXES"));
    return c;
}

void run(benchmark::State &state, db::Engine e, bool audited)
{
    auto c = company(e, audited);
    db::Database &db = c->db();
    int changed = 0, round = 0;
    for (auto _ : state) {
        db::Transaction tx(db);
        changed = db.exec(QStringLiteral("UPDATE {CUPARTYMST_FIXES} SET OPBAL = ?"), {QVariant::fromValue(Decimal(++round))});
        tx.commit();
    }
    state.counters["rows"] = changed;
}

void BM_Audited(benchmark::State &state, db::Engine e) { run(state, e, true); }
void BM_Unaudited(benchmark::State &state, db::Engine e) { run(state, e, false); }

// The floor: the same update on the company without the triggers, then the
// same log rows written by two plain INSERT ... SELECT statements.
void BM_LeastLogging(benchmark::State &state, db::Engine e)
{
    auto c = company(e, false);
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
    for (db::Engine e : bench::engines()) {
        bench::add("AuditedUpdate", e, BM_Audited)->Iterations(3);
        bench::add("UnauditedUpdate", e, BM_Unaudited)->Iterations(3);
        bench::add("LeastLogging", e, BM_LeastLogging)->Iterations(3);
        bench::ratio(std::string("audited / unaudited update (") + bench::engineName(e) + ")", bench::name("AuditedUpdate", e),
                     bench::name("UnauditedUpdate", e), 2.0);
        // The floor: what writing the log rows at all costs beside the update.
        bench::ratio(std::string("update + plain log inserts / unaudited (") + bench::engineName(e) + ")", bench::name("LeastLogging", e),
                     bench::name("UnauditedUpdate", e), 2.0);
    }
    return bench::run(argc, argv);
}
