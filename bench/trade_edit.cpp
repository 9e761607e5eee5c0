// The trade edit screens' writes on a generated day of 1,000,000 trades of
// 1,000 clients: a save of 10 edited lines, and "&Update" of 100,000 listed
// trades (those of 100 clients) to another client code, each beside one plain
// UPDATE of the same rows in the same run, and the save beside its least
// work (the rows read again, each line's columns written); prints the ratios. SQLite by
// default; PostgreSQL when KOVRA_TEST_DB=postgres (with the PG* variables,
// e.g. under scripts/with-postgres). KOVRA_BENCH_TRADES scales the day.
#include "BenchSupport.h"
#include "db/BulkLoad.h"
#include "db/Database.h"
#include "schema/Schema.h"
#include "trades/CodeChange.h"
#include "trades/TradeSave.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace kovra;

namespace {

// Every generated trade carries this day, and scope(), the listing and the plain code change
// select by it, so the one constant keeps the fill and the benchmarks on the same rows.
const QDate kDay(2026, 12, 15);
const QDate kExpiry(2026, 12, 29);
const QString kContract = QStringLiteral("FUTCURUSDINR29DEC2026");
// Trade i goes to client i % 1000, so a day of 1,000,000 trades gives each client 1,000 of them,
// and the first 100 clients hold 100,000.
constexpr int kClients = 1000;

using bench::envInt;

int trades() { return envInt("KOVRA_BENCH_TRADES", 1000000); }

// The number wraps at kClients and is padded to six digits: 1001 gives K000001. The padding makes
// text order follow number order, which the CLIENTCODE < ? conditions below rely on.
QString clientOf(int n) { return QStringLiteral("K%1").arg(n % kClients, 6, 10, QLatin1Char('0')); }

// Tells main whether day() was ever entered. Calling day() there without this check would build
// the whole company only to close it when no benchmark had used it.
bool filled = false;

// One company per engine and process, filled once.
struct Day {
    // Declared before db so that it is destroyed after it: the folder must outlast the database
    // opened in it.
    QTemporaryDir dir;
    std::unique_ptr<db::Database> db;
    QList<qint64> edited;  // the 10 lines of the save
    // Filled by BM_CodeChange on its first call and kept, because the trades leave their K codes
    // once changed and the same query would no longer find them.
    QList<qint64> listed;  // the 100,000 trades of "&Update"
};

// The first benchmark to call this pays for the fill, before its timed loop starts; later calls
// get the same company back. The benchmarks therefore share one set of rows, and each sees the
// prices and client codes the earlier ones left.
Day &day()
{
    static Day d;
    if (d.db)
        return d;
    filled = true;
    d.db = bench::openCompany(d.dir);
    db::Database &db = *d.db;
    schema::upgrade(db);
    // The masters and both bulk loads go into this one transaction, committed after the last
    // trade.
    db::Transaction tx(db);
    // The save and code change requests both name this user as their loginUser.
    db.exec(QStringLiteral("INSERT INTO {USERFILE} (USERID) VALUES ('ADMIN')"));
    db.exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, COMCMID, DEF_STCODE) VALUES ('NSE', 'BRK01', '27')"));
    db.exec(QStringLiteral("INSERT INTO {BRANCHMST} (CODE, STCODE) VALUES ('B27', '27')"));
    db.exec(QStringLiteral("INSERT INTO {CUCONTRACTS} (EXCHANGE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, CONTNAME, MKTLOT, COMULTIPLIER) "
                           "VALUES ('NSE', 'FUTCUR', 'USDINR', ?, ?, 1000, 1)"),
            {kExpiry, kContract});
    {
        db::BulkLoad parties(db, QStringLiteral("CUPARTYMST"),
                             {QStringLiteral("PAR_CODE"), QStringLiteral("PAR_NAME"), QStringLiteral("BRANCHIND"), QStringLiteral("RMCODE")});
        // Two parties beyond the clients: c = 1000 gives NEW0 and c = 1001 gives NEW1, the codes
        // that the code change benchmarks move trades to. No generated trade starts with either.
        for (int c = 0; c < kClients + 2; ++c) {
            const QString code = c < kClients ? clientOf(c) : QStringLiteral("NEW%1").arg(c - kClients);
            parties.beginRow(c);
            parties.text(code);
            parties.text(QString(QStringLiteral("Client ") + code));
            // All parties share one branch and one RM code, so the plain code change can write
            // 'B27', 'RM1' and state '27' as constants for whichever code it sets.
            parties.text(QStringLiteral("B27"));
            parties.text(QStringLiteral("RM1"));
        }
        parties.finish();
    }
    // The load calls in the loop below give their values by position, so they must follow this
    // order exactly, one call for each of the 21 columns.
    const QStringList columns{QStringLiteral("TRN_SLNO"),   QStringLiteral("TRADE_DATE"),   QStringLiteral("EXCHANGE"),
                              QStringLiteral("CLIENTCODE"), QStringLiteral("INSTRUMENT_TYPE"), QStringLiteral("SYMBOL"),
                              QStringLiteral("EXPIRYDATE"), QStringLiteral("SECURITYNAME"), QStringLiteral("OPTIONTYPE"),
                              QStringLiteral("TRN_QTY"),    QStringLiteral("UNIT"),         QStringLiteral("TRADEPRICE"),
                              QStringLiteral("NETPRICE"),   QStringLiteral("TRN_BROK"),     QStringLiteral("TRADESTATUS"),
                              QStringLiteral("OPENCLOSFLAG"), QStringLiteral("TRADENO"),    QStringLiteral("ORDERNO"),
                              QStringLiteral("TRADE_TIME"), QStringLiteral("MULTIPLIER"),   QStringLiteral("BUYSELLIND")};
    db::BulkLoad load(db, QStringLiteral("CUTRNMAST"), columns);
    const int n = trades();
    // Serials run from 1 to n without a gap, so a key is present exactly when it is no larger than
    // trades().
    for (int i = 1; i <= n; ++i) {
        // Lots run from -3 to 3 with 0 replaced by 1, so no trade has a zero quantity. For i = 7
        // the lots are -3: quantity -3000, unit -3, side "2". For i = 3 the difference is 0, so
        // the lots are 1: quantity 1000, side "1".
        const qint64 lots = (i % 7) - 3 == 0 ? 1 : (i % 7) - 3;
        load.beginRow(i);
        load.integer(i);
        load.date(kDay);
        load.text(QStringLiteral("NSE"));
        load.text(clientOf(i));
        load.text(QStringLiteral("FUTCUR"));
        load.text(QStringLiteral("USDINR"));
        load.date(kExpiry);
        load.text(kContract);
        load.text(QStringLiteral("FX"));
        load.number(Decimal(lots * 1000));
        load.number(Decimal(lots));
        load.number(Decimal::fromString(u"83.2525"));
        load.number(Decimal::fromString(u"83.2525"));
        load.number(Decimal::fromString(u"0.5"));
        load.text(QStringLiteral("11"));
        load.text(QStringLiteral("OPEN"));
        load.integer(i % 10000000);
        load.integer(3000000000000000LL + i);
        load.text(QStringLiteral("10:00:00"));
        load.number(Decimal(1));
        // The side is taken from the sign of the lots, so it agrees with the signed quantity
        // loaded above.
        load.text(lots < 0 ? QStringLiteral("2") : QStringLiteral("1"));
    }
    load.finish();
    tx.commit();
    // Run once the rows are committed, so that the statistics describe the filled table before
    // anything is timed.
    db.refreshStatistics(QStringLiteral("CUTRNMAST"));
    return d;
}

trades::TradeScope scope() { return trades::TradeScope{trades::TradeTable::Trades, QStringLiteral("NSE"), kDay}; }

// The 10 lines as the grid loads them.
QList<trades::TradeLine> linesOf(db::Database &db, const QList<qint64> &keys)
{
    // One placeholder and one bind are made per key. The left join keeps a trade in the result
    // even if no party has its client code, and the order by serial makes the result independent
    // of the order of the keys.
    QList<trades::TradeLine> out;
    QStringList marks;
    QVariantList binds;
    for (qint64 k : keys)
        marks << QStringLiteral("?"), binds << k;
    auto q = db.query(QStringLiteral("SELECT ") + trades::lineColumns(trades::TradeTable::Trades, QStringLiteral("T"))
                          + QStringLiteral(" FROM {CUTRNMAST} T LEFT JOIN {CUPARTYMST} P ON P.PAR_CODE = T.CLIENTCODE WHERE T.TRN_SLNO IN (")
                          + marks.join(QStringLiteral(", ")) + QStringLiteral(") ORDER BY T.TRN_SLNO"),
                      binds);
    while (q.next())
        out << trades::lineOfRow(q, true);
    return out;
}

// Spread from the start of the table to near its end, so the ten rows do not lie side by side.
const QList<qint64> kEdited = {11, 101, 1001, 10001, 50001, 100001, 200001, 400001, 600001, 900001};

QList<qint64> editedKeys()
{
    // A smaller day keeps only the keys it has: with 5,000 trades these are 11, 101 and 1001. All
    // three ten-line benchmarks take their keys from here, so they work on the same rows.
    QList<qint64> out;
    for (qint64 k : kEdited)
        if (k <= trades())
            out << k;
    return out;
}

void BM_SaveTenLines(benchmark::State &state)
{
    db::Database &db = *day().db;
    int round = 0;
    for (auto _ : state) {
        // Reading the lines and editing them stands for the user's work at the screen and is kept
        // out of the time; only planSave and applySave are measured.
        state.PauseTiming();
        trades::SaveRequest r;
        r.scope = scope();
        r.loadedFrom = scope();
        r.loginUser = QStringLiteral("ADMIN");
        // Read again in each round, because the round before has changed the stored prices.
        r.lines = linesOf(db, editedKeys());
        // The loaded copies must be taken before the prices are set below; taken afterwards, they
        // would already hold the new price and show no difference from the edited lines.
        for (const auto &l : r.lines)
            r.loaded.insert(l.key(), l);
        // Odd rounds write 84.5 and even rounds 84.25, so each round changes the stored price.
        // With 20 rounds the last price is 84.25, and the next benchmark's first round, writing
        // 84.5, is a real change too.
        const QString price = ++round % 2 ? QStringLiteral("84.5") : QStringLiteral("84.25");
        for (auto &l : r.lines)
            l.set(trades::ColPrice, price);
        state.ResumeTiming();
        const auto done = trades::applySave(db, trades::planSave(db, r));
        benchmark::DoNotOptimize(done.updated);
    }
}

void BM_PlainUpdateTenLines(benchmark::State &state)
{
    db::Database &db = *day().db;
    int round = 0;
    // The placeholders and key binds are the same in each round, so they are made once, outside
    // the timed loop.
    QStringList marks;
    QVariantList keys;
    for (qint64 k : editedKeys())
        marks << QStringLiteral("?"), keys << k;
    for (auto _ : state) {
        const QString price = ++round % 2 ? QStringLiteral("84.5") : QStringLiteral("84.25");
        db::Transaction t(db);
        // The binds follow the order of the question marks: the price for SET first, then the keys
        // for IN.
        db.exec(QStringLiteral("UPDATE {CUTRNMAST} SET TRADEPRICE = ? WHERE TRN_SLNO IN (") + marks.join(QStringLiteral(", "))
                    + QStringLiteral(")"),
                QVariantList{QVariant::fromValue(Decimal::fromString(price))} + keys);
        t.commit();
    }
}

// The least a save of the 10 lines does: in one transaction the rows read
// again by their keys (to find them as loaded), then each line's row written
// with every column a line sets, one UPDATE per line, as the lines may each
// change other columns.
void BM_LeastSaveTenLines(benchmark::State &state)
{
    db::Database &db = *day().db;
    const QStringList columns{QStringLiteral("CLIENTCODE"),   QStringLiteral("SECURITYNAME"), QStringLiteral("INSTRUMENT_TYPE"),
                              QStringLiteral("SYMBOL"),       QStringLiteral("EXPIRYDATE"),   QStringLiteral("OPTIONTYPE"),
                              QStringLiteral("STRIKEPRICE"),  QStringLiteral("TRN_QTY"),      QStringLiteral("UNIT"),
                              QStringLiteral("OPENCLOSFLAG"), QStringLiteral("TRADESTATUS"),  QStringLiteral("BUYSELLIND"),
                              QStringLiteral("NETPRICE"),     QStringLiteral("TRN_BROK"),     QStringLiteral("TRADENO"),
                              QStringLiteral("TRADE_TIME"),   QStringLiteral("ORDERNO"),      QStringLiteral("ORDER_TIME"),
                              QStringLiteral("MULTIPLIER"),   QStringLiteral("BRCODE"),       QStringLiteral("RM_CODE"),
                              QStringLiteral("CLIENT_STATECD"), QStringLiteral("DEALING_STATECD")};
    // Only the price takes a bound value. The other 23 columns are set to themselves, as in
    // CLIENTCODE = CLIENTCODE, so they are part of the write without changing what the row holds.
    QStringList sets{QStringLiteral("TRADEPRICE = ?")};
    for (const QString &c : columns)
        sets << c + QStringLiteral(" = ") + c;
    const QString update = QStringLiteral("UPDATE {CUTRNMAST} SET ") + sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE TRN_SLNO = ?");
    QStringList marks;
    QVariantList keys;
    for (qint64 k : editedKeys())
        marks << QStringLiteral("?"), keys << k;
    int round = 0;
    for (auto _ : state) {
        const QVariant price = QVariant::fromValue(Decimal::fromString(++round % 2 ? QStringLiteral("84.5") : QStringLiteral("84.25")));
        db::Transaction t(db);
        {
            // The block ends the query before the updates of the same rows begin. Each row is also
            // turned into a trade line, so the reading counts as well as the fetching.
            auto q = db.query(QStringLiteral("SELECT ") + trades::lineColumns(trades::TradeTable::Trades, QStringLiteral("T"))
                                  + QStringLiteral(" FROM {CUTRNMAST} T LEFT JOIN {CUPARTYMST} P ON P.PAR_CODE = T.CLIENTCODE "
                                                   "WHERE T.TRN_SLNO IN (")
                                  + marks.join(QStringLiteral(", ")) + QStringLiteral(")"),
                              keys);
            while (q.next())
                benchmark::DoNotOptimize(trades::lineOfRow(q, true));
        }
        // The binds are the price and then the serial, in the order of the statement's two
        // question marks.
        for (const QVariant &k : keys)
            db.exec(update, {price, k});
        t.commit();
    }
}

// The trades of the first 100 clients: a tenth of the day.
QList<qint64> listedKeys(db::Database &db)
{
    // The bound is K000100, itself left out, so clients K000000 to K000099 match. The NEW codes
    // sort after every K code and never match, so this has to run before the trades are moved.
    QList<qint64> out;
    auto q = db.query(QStringLiteral("SELECT TRN_SLNO FROM {CUTRNMAST} WHERE TRADE_DATE = ? AND EXCHANGE = 'NSE' AND CLIENTCODE < ? "
                                     "ORDER BY TRN_SLNO"),
                      {kDay, clientOf(kClients / 10)});
    while (q.next())
        out << q.integer(0);
    return out;
}

void BM_CodeChange(benchmark::State &state)
{
    Day &d = day();
    if (d.listed.isEmpty())
        d.listed = listedKeys(*d.db);
    int round = 0;
    for (auto _ : state) {
        trades::CodeChangeRequest r;
        r.scope = scope();
        r.loadedFrom = scope();
        r.loginUser = QStringLiteral("ADMIN");
        // The target alternates between NEW0 and NEW1, so each round moves all the listed trades
        // to a code they do not have yet.
        r.newCode = ++round % 2 ? QStringLiteral("NEW0") : QStringLiteral("NEW1");
        r.keys = d.listed;
        // Both planning and applying are timed here, with nothing paused. Handing over the key
        // list costs little, as a QList shares its data until one side changes it.
        benchmark::DoNotOptimize(trades::applyCodeChange(*d.db, trades::planCodeChange(*d.db, r)));
    }
    state.counters["trades"] = double(d.listed.size());
}

void BM_PlainCodeChange(benchmark::State &state)
{
    Day &d = day();
    int round = 0;
    for (auto _ : state) {
        const QString code = ++round % 2 ? QStringLiteral("NEW0") : QStringLiteral("NEW1");
        db::Transaction t(*d.db);
        // The trades are found under their first codes, below K000100, or under the NEW code an
        // earlier round or BM_CodeChange gave them. Without the LIKE part, later rounds would
        // match no rows. The fill gives no trade a NEW code, so no others are caught.
        benchmark::DoNotOptimize(d.db->exec(QStringLiteral("UPDATE {CUTRNMAST} SET CLIENTCODE = ?, BRCODE = 'B27', RM_CODE = 'RM1', "
                                                           "CLIENT_STATECD = '27', DEALING_STATECD = '27' "
                                                           "WHERE TRADE_DATE = ? AND EXCHANGE = 'NSE' "
                                                           "AND (CLIENTCODE < ? OR CLIENTCODE LIKE 'NEW%')"),
                                            {code, kDay, clientOf(kClients / 10)}));
        t.commit();
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The order matters, since the benchmarks share the company: BM_CodeChange must list its
    // trades by their K codes before BM_PlainCodeChange moves them.
    bench::add("TradeEdit/SaveTenLines", BM_SaveTenLines)->Iterations(20);
    bench::add("TradeEdit/PlainUpdateTenLines", BM_PlainUpdateTenLines)->Iterations(20);
    bench::add("TradeEdit/LeastSaveTenLines", BM_LeastSaveTenLines)->Iterations(20);
    bench::add("TradeEdit/CodeChange100k", BM_CodeChange)->Iterations(4);
    bench::add("TradeEdit/PlainCodeChange100k", BM_PlainCodeChange)->Iterations(4);
    // The ratios refer to benchmarks by the names added above, so a renamed benchmark must be
    // renamed here too.
    bench::ratio("save of 10 edited lines / plain UPDATE", "TradeEdit/SaveTenLines", "TradeEdit/PlainUpdateTenLines", 2.0);
    bench::ratio("save of 10 edited lines / its least work", "TradeEdit/SaveTenLines", "TradeEdit/LeastSaveTenLines", 2.0);
    bench::ratio("client-code change of 100,000 trades / plain UPDATE", "TradeEdit/CodeChange100k",
                 "TradeEdit/PlainCodeChange100k", 2.0);
    // The result is held until the company is closed, then returned as the exit code.
    const int rc = bench::run(argc, argv);
    // The company closes while the application still exists.
    if (filled)
        day().db.reset();
    return rc;
}
