// Writes the pre-printed contract notes (one layout, to report.txt of a
// program folder of its own, through the document writer) of a day of
// 20,000 clients and 500,000 trades, beside one plain SELECT of the same
// trades joined to their notes, read whole, and beside the run's floor: the
// reads the notes need (the day's bills summed per client, the notes, their
// trades with the contracts' lots in the notes' order, every value taken)
// and the same number of bytes written through the document writer, in the
// same run (the two taking turns, the least and the median of each's runs
// kept), on each engine the run reaches (scripts/with-postgres for
// PostgreSQL).
// KOVRA_BENCH_CLIENTS and KOVRA_BENCH_TRADES_PER_CLIENT scale the day.
#include "BenchSupport.h"
#include "contractnotes/PrePrintedLayouts.h"
#include "contractnotes/PrePrintedRun.h"
#include "db/BulkLoad.h"
#include "core/DocumentFile.h"
#include "db/Database.h"
#include "db/RowReader.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

using namespace kovra;

namespace {

// No contract generated below expires before this day; the nearest ends on 26 June 2025.
const QDate kDay(2025, 6, 16);

// With the defaults, 20,000 clients of 25 trades each give the 500,000 trades of the day.
int clients() { return bench::envInt("KOVRA_BENCH_CLIENTS", 20000); }
int perClient() { return bench::envInt("KOVRA_BENCH_TRADES_PER_CLIENT", 25); }

// The key that ties a client's master row, note, bill and trades together: client 42 is K000042 in
// all of them.
QString code(int c) { return QStringLiteral("K%1").arg(c, 6, 10, QLatin1Char('0')); }

// Fills the day in one transaction: the small masters first, then one master row, settings row,
// note and bill per client, and last the trades. The benchmarks' joins are inner ones, so a client
// or contract missing from a master would drop its trades from the reads.
void generate(db::Database &db)
{
    db::Transaction tx(db);
    db.exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, COMPANY, STAXPER, NEWSTAXDATE) VALUES ('NSE', 'Bench', 18, ?)"),
            {QDate(2017, 7, 1)});
    db.exec(QStringLiteral("INSERT INTO {BRANCHMST} (CODE, NAME, ADD1, ADD2) VALUES ('HO', 'Head Office', 'Rampart Row', 'Fort'), "
                           "('B27', 'Dadar', 'Shop 3', 'Dadar')"));
    // The same list fills CUCONTRACTS and names the trades' contracts further down, so each trade
    // finds its lot.
    const QStringList contracts{QStringLiteral("FUTCURUSDINR26JUN2025"), QStringLiteral("FUTCURUSDINR29JUL2025"),
                                QStringLiteral("FUTCUREURINR26JUN2025")};
    for (const QString &c : contracts)
        db.exec(QStringLiteral("INSERT INTO {CUCONTRACTS} (EXCHANGE, CONTNAME, MKTLOT) VALUES ('NSE', ?, 1000)"), {c});
    // Four loads stay open together and get one row each per client; all are finished before the
    // trades' load starts.
    db::BulkLoad parties(db, QStringLiteral("CUPARTYMST"),
                         {QStringLiteral("PAR_CODE"), QStringLiteral("PAR_NAME"), QStringLiteral("BRANCHIND"),
                          QStringLiteral("PAR_ADD1"), QStringLiteral("PAR_ADD2"), QStringLiteral("ITAXNO")});
    db::BulkLoad fixes(db, QStringLiteral("CUPARTYMST_FIXES"), {QStringLiteral("PARTY_CD"), QStringLiteral("EXCHANGE")});
    db::BulkLoad notes(db, QStringLiteral("CUPARTYCONT"),
                       {QStringLiteral("PARTY_CD"), QStringLiteral("PDATE"), QStringLiteral("EXCHANGE"), QStringLiteral("CONTNO")});
    // STAX_STAMP is not among the loaded columns; the floor's query sums it through COALESCE, so a
    // null there counts as 0.
    db::BulkLoad bills(db, QStringLiteral("CUBILL"),
                       {QStringLiteral("CLIENTID"), QStringLiteral("BDATE"), QStringLiteral("EXCHANGE"), QStringLiteral("BILLNO"),
                        QStringLiteral("BROK"), QStringLiteral("STAX"), QStringLiteral("STAMP"), QStringLiteral("NSETAX"),
                        QStringLiteral("STAX_TURN"), QStringLiteral("NETAMT")});
    for (int c = 0; c < clients(); ++c) {
        parties.beginRow(c);
        parties.text(code(c));
        parties.text(QStringLiteral("Client %1 & Sons").arg(c));
        // Clients 0, 3, 6 and so on belong to the head office, the other two thirds to B27. Both
        // codes have a BRANCHMST row.
        parties.text(c % 3 ? QStringLiteral("B27") : QStringLiteral("HO"));
        parties.text(QStringLiteral("Flat %1, O'Neil House").arg(c));
        parties.text(QStringLiteral("Mumbai"));
        parties.text(QStringLiteral("ABCDE1234F"));
        fixes.beginRow(c);
        fixes.text(code(c));
        fixes.text(QStringLiteral("NSE"));
        notes.beginRow(c);
        notes.text(code(c));
        notes.date(kDay);
        notes.text(QStringLiteral("NSE"));
        // The padding to eight digits makes the numbers sort as text in client order, CN00000009
        // before CN00000010, which the reads ordered by CONTNO follow.
        notes.text(QStringLiteral("CN%1").arg(c, 8, 10, QLatin1Char('0')));
        bills.beginRow(c);
        bills.text(code(c));
        bills.date(kDay);
        bills.text(QStringLiteral("NSE"));
        // The prefix is what the floor's bill query looks for when the layout takes daily bills
        // alone, so these bills count either way.
        bills.text(QStringLiteral("DLYMTM%1").arg(c));
        // One value for each column from BROK to NETAMT, in that order: BROK gets 12.5 and NETAMT
        // -1500.75. The amounts are the same for all clients.
        for (const char *v : {"12.5", "2.25", "0.4", "3.1", "0.56", "-1500.75"})
            bills.number(Decimal::fromString(QString::fromLatin1(v)));
    }
    parties.finish();
    fixes.finish();
    notes.finish();
    bills.finish();
    db::BulkLoad trades(db, QStringLiteral("CUTRNMAST"),
                        {QStringLiteral("CLIENTCODE"), QStringLiteral("TRADE_DATE"), QStringLiteral("EXCHANGE"),
                         QStringLiteral("SECURITYNAME"), QStringLiteral("TRN_QTY"), QStringLiteral("TRADEPRICE"),
                         QStringLiteral("TRN_BROK"), QStringLiteral("TRADESTATUS"), QStringLiteral("TRADENO"),
                         QStringLiteral("ORDERNO"), QStringLiteral("ORDER_TIME"), QStringLiteral("TRADE_TIME")});
    // Counts on across clients and is not reset for each one, so trade and order numbers are
    // unique over the whole day.
    qint64 n = 0;
    for (int c = 0; c < clients(); ++c)
        for (int i = 0; i < perClient(); ++i) {
            trades.beginRow(++n);
            trades.text(code(c));
            trades.date(kDay);
            trades.text(QStringLiteral("NSE"));
            trades.text(contracts.at(int(n % 3)));
            // Odd trades are positive and even ones negative, in whole lots of 1000 up to 7000:
            // trade 1 gives 2000, trade 2 gives -3000, trade 7 gives 1000. The quantity is never
            // zero.
            trades.number(Decimal(qint64((n % 2 ? 1 : -1) * (1000 + 1000 * (n % 7)))));
            // Prices from 83.0000 to 83.3999 in steps of 0.0001; trade 1 gets 83.0001. Dividing
            // decimals keeps the four places exact.
            trades.number(Decimal(830000 + n % 4000) / Decimal(10000));
            // From 0.00 to 4.99, so each 500th trade carries no brokerage.
            trades.number(Decimal(qint64(n % 500)) / Decimal(100));
            // A status outside BF and CF, so the floor's trade query keeps all the trades.
            trades.text(QStringLiteral("11"));
            trades.integer(n);
            // Sixteen digits, too wide for a 32-bit integer, so reading these numbers takes 64
            // bits.
            trades.integer(1000000000000000 + n);
            // All trades share their times, so within a note the trade number settles the order.
            trades.text(QStringLiteral("10:01:05"));
            trades.text(QStringLiteral("10:01:07"));
        }
    trades.finish();
    tx.commit();
    // Taken after the commit, for the trades and the notes, the two tables that the reads join on
    // client, day and exchange.
    db.refreshStatistics(QStringLiteral("CUTRNMAST"));
    db.refreshStatistics(QStringLiteral("CUPARTYCONT"));
}

// The generated companies, made once per engine and dropped before the
// program ends (their connections must close while Qt is still up).
std::map<db::Engine, std::unique_ptr<bench::Company>> &companies()
{
    static std::map<db::Engine, std::unique_ptr<bench::Company>> made;
    return made;
}

// Makes the engine's company on first use and returns the same one to all three benchmarks, so
// they read the same rows. Each calls it ahead of its loop, which keeps the generation out of the
// timing.
bench::Company &company(db::Engine e)
{
    auto &c = companies()[e];
    if (!c) {
        c = std::make_unique<bench::Company>(
            e, bench::declared({QStringLiteral("CUPARA"), QStringLiteral("BRANCHMST"), QStringLiteral("CUCONTRACTS"),
                                QStringLiteral("CUPARTYMST"), QStringLiteral("CUPARTYMST_FIXES"), QStringLiteral("CUPARTYCONT"),
                                QStringLiteral("CUBILL"), QStringLiteral("CUTRNMAST")}));
        generate(c->db());
    }
    return *c;
}

// The bytes of each engine's last report.txt (the floor writes as many).
std::map<db::Engine, qint64> g_bytes;

// Runs the notes in a temporary program folder and records the size of report.txt for BM_Floor,
// which has to write as many bytes.
void BM_Notes(benchmark::State &state, db::Engine e)
{
    auto &db = company(e).db();
    QTemporaryDir home;
    // The variable belongs to the whole process, so each run points it at its own folder before
    // the notes are written.
    qputenv("KOVRA_HOME", home.path().toLocal8Bit());
    QFile batch(home.filePath(QStringLiteral("PRINTCONT.sh")));
    batch.open(QIODevice::WriteOnly);
    batch.write("true\n");
    // Closed before the run, so that the script's text is on disk by then.
    batch.close();
    contractnotes::PrePrintedRequest r;
    r.exchange = QStringLiteral("NSE");
    r.from = r.to = kDay;
    // BM_Floor takes the layout of the same code, so its reads follow the settings the run works
    // with.
    const auto &layout = *contractnotes::prePrintedLayout(QStringLiteral("HUX"));
    int notes = 0;
    for (auto _ : state)
        notes = contractnotes::runPrePrintedNotes(db, layout, r);
    state.counters["notes"] = notes;
    // Read while home still exists; the folder and its report.txt are removed when the function
    // returns.
    state.counters["bytes"] = double(QFileInfo(home.filePath(QStringLiteral("report.txt"))).size());
    g_bytes[e] = qint64(state.counters["bytes"]);
}

// The floor: the run's three reads stepped through, each value taken (the
// trades through the row reader, as the run reads them), then
// as many bytes as the run's report.txt written and put in place by the
// document writer. Its parts are timed apart.
void BM_Floor(benchmark::State &state, db::Engine e)
{
    auto &db = company(e).db();
    QTemporaryDir home;
    // Falls back to 0 when BM_Notes has not run on this engine, for instance because a filter left
    // it out; the floor then writes an empty file. This is why main adds the notes ahead of the
    // floor.
    const qint64 bytes = g_bytes.count(e) ? g_bytes[e] : 0;
    // the notes' tables and columns as the layout has the run read them
    const auto &layout = *contractnotes::prePrintedLayout(QStringLiteral("HUX"));
    // The three flags below each add a join to from, columns to extra and their number to
    // extraColumns. These must stay in step, because the notes loop reads 9 + extraColumns values
    // by index.
    QString from = QStringLiteral("{CUPARTYCONT} pc JOIN {CUPARTYMST} pm ON pm.PAR_CODE = pc.PARTY_CD"), extra;
    int extraColumns = 0;
    if (layout.needsExchangeSettings) {
        from += QStringLiteral(" JOIN {CUPARTYMST_FIXES} pmf ON pmf.PARTY_CD = pc.PARTY_CD AND pmf.EXCHANGE = pc.EXCHANGE");
        // A client without a short code is given its own code instead.
        extra += QStringLiteral(", COALESCE(pmf.SHORTCODE, pc.PARTY_CD)");
        ++extraColumns;
    }
    if (layout.needsBranch) {
        // An empty or null branch counts as HO. Without that the inner join would lose the note of
        // a client that has no branch.
        from += QStringLiteral(" JOIN {BRANCHMST} bm ON bm.CODE = COALESCE(NULLIF(pm.BRANCHIND, ''), 'HO')");
        extra += QStringLiteral(", bm.ADD1, bm.ADD2, bm.ADD3, bm.ADD4");
        extraColumns += 4;
    }
    if (layout.needsParameters) {
        from += QStringLiteral(" JOIN {CUPARA} pa ON pa.EXCHANGE = pc.EXCHANGE");
        extra += QStringLiteral(", pa.COMP_OFF_NAME, pa.COMP_OFF_EMAIL, pa.COMP_OFF_CONT_NO");
        extraColumns += 3;
    }
    // Declared outside the loop and set anew in each iteration, so the counters show the last one;
    // main gives this benchmark a single iteration per turn.
    double billsMs = 0, notesMs = 0, tradesMs = 0, writeMs = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        qint64 n = 0;
        // The query lives in the loop's header and is released when the loop ends, so closing it
        // still falls into this part's time. The nine values are the two grouping columns and
        // seven sums.
        for (auto q = db.query(QStringLiteral("SELECT CLIENTID, BDATE, SUM(COALESCE(BROK, 0)), SUM(COALESCE(STAX, 0)), "
                                              "SUM(COALESCE(STAMP, 0)), SUM(COALESCE(NSETAX, 0)), SUM(COALESCE(STAX_TURN, 0)), "
                                              "SUM(COALESCE(STAX_STAMP, 0)), SUM(COALESCE(NETAMT, 0)) FROM {CUBILL} "
                                              "WHERE BDATE >= ? AND BDATE <= ? AND EXCHANGE = 'NSE'%1 GROUP BY CLIENTID, BDATE")
                                   .arg(layout.dailyMtmBillsOnly ? QStringLiteral(" AND BILLNO LIKE 'DLYMTM%'") : QString()),
                               {kDay, kDay});
             q.next();)
            for (int i = 0; i < 9; ++i)
                benchmark::DoNotOptimize(q.value(i));
        // Nanoseconds to milliseconds: 2,500,000 becomes 2.5.
        billsMs = double(t.nsecsElapsed()) / 1e6;
        t.restart();
        // The two-argument form of arg() fills both places in one pass, so nothing inside extra
        // can be taken for a place marker. Nine columns are fixed and the layout's own follow
        // them.
        for (auto q = db.query(QStringLiteral("SELECT pc.PARTY_CD, pc.PDATE, pc.CONTNO, pm.PAR_NAME, pm.PAR_ADD1, pm.PAR_ADD2, "
                                              "pm.PAR_ADD3, pm.PAR_ADD4, pm.ITAXNO%1 FROM %2 WHERE pc.PDATE >= ? AND pc.PDATE <= ? "
                                              "AND pc.EXCHANGE = 'NSE' ORDER BY pc.CONTNO, pc.PARTY_CD, pc.PDATE")
                                   .arg(extra, from),
                               {kDay, kDay});
             q.next();)
            for (int i = 0; i < 9 + extraColumns; ++i)
                benchmark::DoNotOptimize(q.value(i));
        notesMs = double(t.nsecsElapsed()) / 1e6;
        // The trades query reuses from, so it carries the layout's joins as well, and it sorts
        // first by the same three keys as the notes, which brings the trades in the notes' order.
        // NOT IN is never true for a null status, so COALESCE turns it into a blank to keep such
        // trades.
        t.restart();
        // The trades through the row reader, as the run reads them, each
        // value taken in its form (the numbers as numbers).
        for (db::RowReader q(db, QStringLiteral("SELECT pc.PARTY_CD, pc.PDATE, t.ORDERNO, t.ORDER_TIME, t.TRADENO, t.TRADE_TIME, "
                                              "t.SECURITYNAME, t.TRN_QTY, t.TRADEPRICE, t.TRN_BROK, c.MKTLOT FROM %1 "
                                              "JOIN {CUTRNMAST} t ON t.CLIENTCODE = pc.PARTY_CD AND t.TRADE_DATE = pc.PDATE "
                                              "AND t.EXCHANGE = pc.EXCHANGE "
                                              "JOIN {CUCONTRACTS} c ON c.CONTNAME = t.SECURITYNAME AND c.EXCHANGE = t.EXCHANGE "
                                              "WHERE pc.PDATE >= ? AND pc.PDATE <= ? AND pc.EXCHANGE = 'NSE' "
                                              "AND COALESCE(t.TRADESTATUS, ' ') NOT IN ('BF', 'CF') "
                                              "ORDER BY pc.CONTNO, pc.PARTY_CD, pc.PDATE, t.TRADE_TIME, t.TRADENO")
                                   .arg(from),
                             {kDay, kDay});
             q.next(); ++n)
            for (int i = 0; i < 11; ++i) {
                qint64 units = 0;
                int places = 0;
                // Client, day, both times and the contract name are read as text; the order and
                // trade numbers, quantity, price, brokerage and lot as numbers. The indexes follow
                // the select list, so a column moved there must be moved here.
                const bool text = i == 0 || i == 1 || i == 3 || i == 5 || i == 6;
                // Numbers are first asked for as fixed-point units and places; number() is the way
                // out when fixedPoint() returns false.
                if (text)
                    benchmark::DoNotOptimize(q.text(i));
                else if (!q.fixedPoint(i, units, places))
                    benchmark::DoNotOptimize(q.number(i));
                // Keeps the fixed-point result from being optimised away; for the text columns it
                // is simply 0.
                benchmark::DoNotOptimize(units);
            }
        tradesMs = double(t.nsecsElapsed()) / 1e6;
        t.restart();
        {
            // The inner block ends the file's life before the clock is read, so closing it is part
            // of the write time.
            DocumentFile file(home.filePath(QStringLiteral("report.txt")));
            const QByteArray block(1 << 16, ' ');
            // Writes blocks of 65,536 spaces, and the last one cut to what is left: 150,000 bytes
            // go out as 65,536, 65,536 and 18,928. The count then drops below zero and the loop
            // ends; with 0 bytes it never starts.
            for (qint64 left = bytes; left > 0; left -= block.size())
                file.write(block.constData(), std::min<qint64>(left, block.size()));
            file.commit();
        }
        writeMs = double(t.nsecsElapsed()) / 1e6;
        // The default day gives 500,000, the same number as the rows counter of the plain select,
        // which shows that the joins lost nothing.
        state.counters["trades"] = double(n);
    }
    state.counters["bytes"] = double(bytes);
    state.counters["bills_ms"] = billsMs;
    state.counters["notes_ms"] = notesMs;
    state.counters["trades_ms"] = tradesMs;
    state.counters["write_ms"] = writeMs;
}

// The least work: the same trades joined to their notes, every column read.
void BM_Select(benchmark::State &state, db::Engine e)
{
    auto &db = company(e).db();
    qint64 rows = 0;
    for (auto _ : state) {
        // Reset in each iteration, so the counter tells the rows of one select.
        rows = 0;
        auto q = db.query(QStringLiteral(
                              "SELECT pc.PARTY_CD, pc.PDATE, pc.CONTNO, t.ORDERNO, t.ORDER_TIME, t.TRADENO, t.TRADE_TIME, "
                              "t.SECURITYNAME, t.TRN_QTY, t.TRADEPRICE, t.TRN_BROK FROM {CUPARTYCONT} pc "
                              "JOIN {CUTRNMAST} t ON t.CLIENTCODE = pc.PARTY_CD AND t.TRADE_DATE = pc.PDATE AND t.EXCHANGE = pc.EXCHANGE "
                              "WHERE pc.PDATE = ? AND pc.EXCHANGE = 'NSE'"),
                          {kDay});
        while (q.next()) {
            // Eleven columns are selected, and each is fetched, so the cost of handing over the
            // values is counted along with the query.
            for (int i = 0; i < 11; ++i)
                benchmark::DoNotOptimize(q.value(i));
            ++rows;
        }
    }
    state.counters["rows"] = double(rows);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    for (db::Engine e : bench::engines()) {
        // Added first, so in a full run this one brings the engine's company into being, ahead of
        // its timed loop.
        bench::add("PlainSelect", e, BM_Select)->Iterations(3);
        // The run and its floor take turns, so that a slower spell of the
        // machine or the server falls on both alike.
        for (int run = 0; run < bench::envInt("KOVRA_BENCH_RUNS", 3); ++run) {
            // One iteration per turn, three turns by default. The notes go first in each turn
            // because the floor reads their byte count from g_bytes.
            bench::add("PrePrintedNotes", e, BM_Notes)->Iterations(1);
            bench::add("NotesFloor", e, BM_Floor)->Iterations(1);
        }
        bench::ratioWithNote(std::string("pre-printed notes / their floor (") + bench::engineName(e) + ")",
                             bench::name("PrePrintedNotes", e), bench::name("NotesFloor", e), 1.25,
                             "the floor's parts (bills_ms, notes_ms, trades_ms, write_ms) are the NotesFloor counters above");
        bench::ratio(std::string("pre-printed notes / plain select (") + bench::engineName(e) + ")",
                     bench::name("PrePrintedNotes", e), bench::name("PlainSelect", e), 2.0);
    }
    const int rc = bench::run(argc, argv);
    // Closes the companies' connections while the application object still exists; the map is a
    // static and would otherwise outlast it.
    companies().clear();
    return rc;
}
