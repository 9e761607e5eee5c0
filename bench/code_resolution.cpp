// The code resolution of a day's trade legs: 1,000,000 legs (KOVRA_BENCH_LEGS
// sets another number) of 20,000 terminal user ids, each mapped to its
// client by one row of the terminal master, resolved through the resolution
// service's terminal steps, beside the least work: one UPDATE that joins the
// same legs to the same rows, in the same process. The legs' client codes are
// cleared between runs, outside the timing. SQLite always; PostgreSQL when
// the PG* variables name a server (scripts/with-postgres).
#include "BenchSupport.h"

#include "clients/CodeResolution.h"
#include "db/BulkLoad.h"

using namespace kovra;

namespace {

const QDate kDay(2026, 12, 15);
constexpr int kMappings = 20000;
const QString kExchange = QStringLiteral("NSE");

int legs() { return bench::envInt("KOVRA_BENCH_LEGS", 1000000); }

// The number wraps at kMappings, so user(20001) is U00001, and client() gives the same number with
// a C: user U00007 belongs to client C00007. The mapping rows and the legs must both take their
// ids from here to meet in the join.
QString user(int i) { return QStringLiteral("U%1").arg(i % kMappings, 5, 10, QLatin1Char('0')); }
QString client(int i) { return QStringLiteral("C%1").arg(i % kMappings, 5, 10, QLatin1Char('0')); }

std::unique_ptr<bench::Company> company(db::Engine e)
{
    auto c = std::make_unique<bench::Company>(e, schema::fullCatalogue());
    db::Database &db = c->db();
    db::Transaction tx(db);
    {
        db::BulkLoad load(db, QStringLiteral("CUPARTYMST"), {QStringLiteral("PAR_CODE"), QStringLiteral("PAR_NAME")});
        for (int i = 0; i < kMappings; ++i) {
            load.beginRow(i + 1);
            load.text(client(i));
            load.text(client(i));
        }
        load.finish();
    }
    {
        // One row per user id, under the legs' exchange. BM_OneJoin reads this table through a
        // subquery that must give a single value, and a second row for a user would make
        // PostgreSQL reject the statement.
        db::BulkLoad load(db, QStringLiteral("CUBRANCHFILE"),
                          {QStringLiteral("EXCHANGE"), QStringLiteral("BRANCHCODE"), QStringLiteral("CLIENTID")});
        for (int i = 0; i < kMappings; ++i) {
            load.beginRow(i + 1);
            load.text(kExchange);
            load.text(user(i));
            load.text(client(i));
        }
        load.finish();
    }
    {
        // CLIENTCODE isn't among the loaded columns; clearCodes sets it to NULL before every run.
        db::BulkLoad load(db, QStringLiteral("IMPORTLEGS"),
                          {QStringLiteral("IMP_EXCHANGE"), QStringLiteral("IMP_DATE"), QStringLiteral("TRADENO"), QStringLiteral("TRADE_DATE"),
                           QStringLiteral("EXCHANGE"), QStringLiteral("ORGCLIENTID"), QStringLiteral("USERID"), QStringLiteral("TMID")});
        for (int i = 0; i < legs(); ++i) {
            load.beginRow(i + 1);
            load.text(kExchange);
            load.date(kDay);
            load.text(QString::number(500000000 + i));
            load.date(kDay);
            load.text(kExchange);
            load.text(QStringLiteral("ORG%1").arg(i % kMappings));
            // 7 and 20,000 share no factor, so the legs go through every user id before one
            // repeats, and neighbouring legs need different mapping rows. Leg 3,000 gives 21,000 %
            // 20,000, user U01000. With 1,000,000 legs each user has 50.
            load.text(user(i * 7));
            load.text(u"90871");
        }
        load.finish();
    }
    tx.commit();
    db.exec(QStringLiteral("INSERT INTO {CUPARTYMST} (PAR_CODE, PAR_NAME) VALUES ('PRO01', 'PRO')"));
    for (const char *t : {"CUPARTYMST", "CUBRANCHFILE", "IMPORTLEGS"})
        db.refreshStatistics(QString::fromLatin1(t));
    return c;
}

// Every leg was loaded with this exchange and date, so this empties them all. Without it the
// second run would start with the codes the first one filled in.
void clearCodes(db::Database &db)
{
    db.exec(QStringLiteral("UPDATE {IMPORTLEGS} SET CLIENTCODE = NULL WHERE IMP_EXCHANGE = ? AND IMP_DATE = ?"), {kExchange, kDay});
}

// Counts over the whole table, after the last run. Every user id has a mapping, so the full number
// of legs is the figure to expect; a difference between the two benchmarks means they did
// different work.
qint64 resolved(db::Database &db)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM {IMPORTLEGS} WHERE CLIENTCODE IS NOT NULL")).toLongLong();
}

void BM_Resolve(benchmark::State &state, db::Engine e)
{
    auto c = company(e);
    db::Database &db = c->db();
    for (auto _ : state) {
        state.PauseTiming();
        clearCodes(db);
        state.ResumeTiming();
        // The transaction opens after the timing resumes, so the resolver's construction, its
        // steps and the commit are all measured, as the UPDATE and its commit are in BM_OneJoin.
        // The request repeats the exchange, the date and the 90871 that the legs were loaded with.
        db::Transaction tx(db);
        clients::LegResolver r(db, {kExchange, kDay, kDay, kExchange, QStringLiteral("90871"), QStringLiteral("PRO01")});
        r.terminalClients(clients::TerminalRules{});
        tx.commit();
    }
    state.counters["resolved"] = double(resolved(db));
}

void BM_OneJoin(benchmark::State &state, db::Engine e)
{
    auto c = company(e);
    db::Database &db = c->db();
    for (auto _ : state) {
        state.PauseTiming();
        clearCodes(db);
        state.ResumeTiming();
        db::Transaction tx(db);
        // The subquery is worked out for each leg: leg 3,000 has user U01000 and gets C01000. A
        // leg without a mapping would be set to NULL and so be left out of the count.
        db.exec(QStringLiteral("UPDATE {IMPORTLEGS} SET CLIENTCODE = (SELECT b.CLIENTID FROM {CUBRANCHFILE} b "
                               "WHERE b.EXCHANGE = {IMPORTLEGS}.EXCHANGE AND b.BRANCHCODE = {IMPORTLEGS}.USERID) "
                               "WHERE IMP_EXCHANGE = ? AND IMP_DATE = ?"),
                {kExchange, kDay});
        tx.commit();
    }
    state.counters["resolved"] = double(resolved(db));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    for (db::Engine e : bench::engines()) {
        bench::add("Resolve", e, BM_Resolve)->Iterations(2);
        bench::add("OneJoin", e, BM_OneJoin)->Iterations(2);
        bench::ratio(std::string("resolution / one join (") + bench::engineName(e) + ")", bench::name("Resolve", e),
                     bench::name("OneJoin", e), 2.0);
    }
    return bench::run(argc, argv);
}
