// Writes the HTML contract notes of a generated day of 10,000 clients (ten
// futures trades each, billed and numbered beforehand), beside one aggregate
// query over the same trades in the same process, and prints the notes per
// second by the clock (the run makes and writes its notes on a few threads and
// waits on the disk once, when it forces its notes to disk) and the ratio to
// the aggregate, and the notes per second of processor time; then the day's
// read alone, and the least work: the same notes' bytes written to files of
// their own and forced to disk together. SQLite by
// default; PostgreSQL when KOVRA_TEST_DB=postgres (with the PG* variables,
// e.g. under scripts/with-postgres). KOVRA_BENCH_CLIENTS and
// KOVRA_BENCH_TRADES_PER_CLIENT scale the day.
#include "BenchSupport.h"
#include "billing/BillRun.h"
#include "contractnotes/ContractNoteRun.h"
#include "contractnotes/ContractNumbering.h"
#include "core/DocumentFile.h"
#include "db/BulkLoad.h"
#include "db/Database.h"
#include "schema/Schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>

using namespace kovra;

namespace {

// A Friday, with the trade date on the Monday after it, so the previous day is not simply the day
// before.
const QDate kPrevious(2025, 6, 13);
const QDate kDay(2025, 6, 16);
const QDate kPosting(2025, 6, 17);

using bench::envInt;
using bench::openCompany;

// The processor time the process has used, in milliseconds: on a shared
// machine the run's wall time also counts the time it waited for a core.
double cpuMs()
{
    // This clock adds up all threads of the process, so work spread over several threads can
    // exceed the wall time. 1 s and 500,000,000 ns give 1500.
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

QString code(int c)
{
    // Pads to six digits, so 42 gives K000042. Parties, their settings and their trades all build
    // the code here, which is what ties them together.
    return QStringLiteral("K%1").arg(c, 6, 10, QLatin1Char('0'));
}

// Expects a new company. The schema is brought up first, then all rows go in under one
// transaction, which rolls back if anything throws before the commit at the end.
void generate(db::Database &db, int clients, int perClient)
{
    schema::upgrade(db);
    db::Transaction tx(db);
    // The same user the bill run is started under in BM_ContractNotes.
    db.exec(QStringLiteral("INSERT INTO {USERFILE} (USERID, NCDEXUNLOCKDAYS) VALUES ('OP1', 0)"));
    db.exec(QStringLiteral(
                "INSERT INTO {CUPARA} (EXCHANGE, COMPANY, FINYRFROM, FINYRTO, MTMDAYS, STAXPER, NEWSTAXDATE, STAXCD, NSETAXCD, "
                "STAMPDUTYCONTROL, TAX1CONTROL, STAXSTAMP_CONTROL, STAX_TAX1, BROKACCOUNT, COMBROKCODE, DEF_STCODE, COMCMID, "
                "COMCLGBANK, STAMPDUTYNARR, TAX1NARR, NOT_CR_CONTRA, CONTADD1, CONTADD2, CONTADD3, PHNOS, EMAIL, GREV_EMAIL, "
                "PANNO, COSEBIREGNNO, AUTHSIGN1, COMP_OFF_NAME, COMP_OFF_EMAIL, CINNO, PLACE, COCONTINITDATE) "
                "VALUES ('NSE', 'Bench Broking', ?, ?, 1, 0, ?, 'STAX', 'TRXN', 'STAMPDT', 'SEBIFEE', 'STXSTAMP', 'STXSEBI', "
                "'BROK', 'BROK2', '27', 'CM01', 'CLGBANK', 'Stamp Duty', 'SEBI Fee', 'N', '4th Floor, Rampart Row', 'Fort', "
                "'Mumbai 400001', '022-2200 1100', 'notes@bench.example', 'grievance@bench.example', 'AAACB1234K', "
                "'INZ000123456', 'R. Mehta', 'K. Rao', 'compliance@bench.example', 'U67120MH2005PTC1234', 'Mumbai', ?)"),
            {QDate(2025, 4, 1), QDate(2026, 3, 31), QDate(2017, 7, 1), QDate(2025, 4, 1)});
    // The upgrade gives each exchange the standard GST rates: the day's own replace them.
    db.exec(QStringLiteral("DELETE FROM {STAXMST} WHERE EXCHANGE = 'NSE'"));
    // Each of these gets 9 percent, and IGST below gets 18, the sum of two of them.
    for (const char *type : {"CGST", "SGST", "UTT"})
        db.exec(QStringLiteral("INSERT INTO {STAXMST} (EXCHANGE, TAXTYPE, DATEFROM, DATETO, TAXPER) VALUES ('NSE', ?, ?, ?, 9)"),
                {QString::fromLatin1(type), QDate(2017, 7, 1), QDate(2050, 12, 31)});
    db.exec(QStringLiteral("INSERT INTO {STAXMST} (EXCHANGE, TAXTYPE, DATEFROM, DATETO, TAXPER) VALUES ('NSE', 'IGST', ?, ?, 18)"),
            {QDate(2017, 7, 1), QDate(2050, 12, 31)});
    db.exec(QStringLiteral("INSERT INTO {TAX_DETAIL} (EXCHANGE, TAXTYPE, GST) VALUES ('NSE', 'TRXNTAX', 'Y'), ('NSE', 'STAMP', 'N'), "
                           "('NSE', 'TAX1', 'Y')"));
    // The state codes 27 and 29 match the STATEID values inserted into STATEMST next, and 27 is
    // also the default state in CUPARA.
    db.exec(QStringLiteral("INSERT INTO {BRANCHMST} (CODE, NAME, STCODE) VALUES ('B27', 'Mumbai', '27'), ('B29', 'Bengaluru', '29')"));
    db.exec(QStringLiteral("INSERT INTO {STATEMST} (CODE, NAME, STATEID, UT) VALUES ('MH', 'Maharashtra', '27', 'N'), "
                           "('KA', 'Karnataka', '29', 'N')"));
    // Rates are passed as text, so no binary rounding enters before the database stores them.
    for (const auto &r : {std::pair{"TRXNTAX", "0.0035"}, std::pair{"STAMP", "0.0002"}, std::pair{"TAX1", "0.0001"}})
        db.exec(QStringLiteral("INSERT INTO {TAXMASTER} (EXCHANGE, TAXTYPE, CLIENTCD, CODETYPE, DATEFROM, DATETO, FUTPER) "
                               "VALUES ('NSE', ?, 'ZZZZZZ', 'CLIENT', ?, ?, ?)"),
                {QString::fromLatin1(r.first), QDate(2000, 1, 1), QDate(2050, 12, 31), QString::fromLatin1(r.second)});
    // This list, expiries and symbols run in parallel: one index picks a contract's name, date and
    // symbol. Index 2 is the EURINR contract, which the price expressions below test for, so the
    // order matters.
    const QStringList contracts{QStringLiteral("FUTCURUSDINR26JUN2025"), QStringLiteral("FUTCURUSDINR29JUL2025"),
                                QStringLiteral("FUTCUREURINR26JUN2025")};
    const QList<QDate> expiries{QDate(2025, 6, 26), QDate(2025, 7, 29), QDate(2025, 6, 26)};
    const QStringList symbols{QStringLiteral("USDINR"), QStringLiteral("USDINR"), QStringLiteral("EURINR")};
    // Gives closing prices of 83.5, 83.8 and 90.1 for indexes 0, 1 and 2.
    for (int i = 0; i < contracts.size(); ++i)
        db.exec(QStringLiteral("INSERT INTO {CUDAILYPRICE} (WDATE, EXCHANGE, CONTNAME, CLOSPRICE) VALUES (?, 'NSE', ?, ?)"),
                {kDay, contracts.at(i), QStringLiteral("%1").arg(i == 2 ? 90.1 : 83.5 + i * 0.3)});
    db.exec(QStringLiteral("INSERT INTO {RBIREFRATE} (TRDATE, SYMB, REF_RATE) VALUES (?, 'USDINR', 83.45)"), {kDay});
    {
        // BulkLoad takes values by position, so the calls for each row must follow this column
        // list exactly. The block ends both loaders before the trades are loaded.
        db::BulkLoad parties(db, QStringLiteral("CUPARTYMST"),
                             {QStringLiteral("PAR_CODE"), QStringLiteral("PAR_NAME"), QStringLiteral("BRANCHIND"),
                              QStringLiteral("GSTSTATECODE"), QStringLiteral("STATECODE"), QStringLiteral("PAR_ADD1"),
                              QStringLiteral("CITY"), QStringLiteral("ITAXNO"), QStringLiteral("EMAILNO")});
        db::BulkLoad fixes(db, QStringLiteral("CUPARTYMST_FIXES"),
                           {QStringLiteral("PARTY_CD"), QStringLiteral("EXCHANGE"), QStringLiteral("BROKERAGEMETHOD"),
                            QStringLiteral("STAXMETHOD"), QStringLiteral("CONTRACTGENERATE")});
        for (int c = 0; c < clients; ++c) {
            parties.beginRow(c);
            parties.text(code(c));
            // The ampersand and angle brackets are special in HTML, so the notes are made from
            // names that need escaping, not only from plain text.
            parties.text(QStringLiteral("Client %1 & Sons <Traders>").arg(c));
            // Clients 0, 3, 6 and so on go to the branch in state 29, the others to the one in
            // state 27. All clients have state 27 themselves, so a third differ from their branch.
            parties.text(c % 3 ? QStringLiteral("B27") : QStringLiteral("B29"));
            parties.text(QStringLiteral("27"));
            parties.text(QStringLiteral("MH"));
            parties.text(QStringLiteral("Flat %1, O'Neil House").arg(c));
            parties.text(QStringLiteral("Mumbai"));
            parties.text(QStringLiteral("ABCDE1234F"));
            parties.text(QStringLiteral("client@example.com"));
            fixes.beginRow(c);
            fixes.text(code(c));
            fixes.text(QStringLiteral("NSE"));
            fixes.text(QStringLiteral("Charge"));
            fixes.text(QStringLiteral("Charge"));
            // Set for each client, in line with the later check that the run makes as many notes
            // as there are clients.
            fixes.text(QStringLiteral("Y"));
        }
        parties.finish();
        fixes.finish();
    }
    // A fixed seed repeats the same draws, so one run's timings can be set against another's.
    // Adding or removing a draw changes all the trades after it.
    QRandomGenerator rnd(20250616);
    db::BulkLoad load(db, QStringLiteral("CUTRNMAST"),
                      {QStringLiteral("CLIENTCODE"), QStringLiteral("TRADE_DATE"), QStringLiteral("EXCHANGE"),
                       QStringLiteral("INSTRUMENT_TYPE"), QStringLiteral("SYMBOL"), QStringLiteral("EXPIRYDATE"),
                       QStringLiteral("SECURITYNAME"), QStringLiteral("TRN_QTY"), QStringLiteral("TRADEPRICE"),
                       QStringLiteral("NETPRICE"), QStringLiteral("TRN_BROK"), QStringLiteral("TRADESTATUS"),
                       QStringLiteral("MULTIPLIER"), QStringLiteral("STRIKEPRICE"), QStringLiteral("OPTIONTYPE"),
                       QStringLiteral("TRADENO"), QStringLiteral("BUYSELLIND"), QStringLiteral("BROKRECAL"),
                       QStringLiteral("UNIT"), QStringLiteral("BOOKTYPE"), QStringLiteral("USERID"),
                       QStringLiteral("ORDERNO"), QStringLiteral("ORDER_TIME"), QStringLiteral("TRADE_TIME")});
    // Counts on across clients, so trade numbers are unique over the day: 10,000 clients with ten
    // trades end at 100,000.
    qint64 n = 0;
    for (int c = 0; c < clients; ++c)
        for (int i = 0; i < perClient; ++i) {
            const int contract = int(rnd.bounded(3));
            // The sign carries the side: 1 to 20 for a buy, -1 to -20 for a sale, never zero. The
            // BUYSELLIND value below is derived from it and has to agree.
            const qint64 qty = (rnd.bounded(2) ? 1 : -1) * qint64(1 + rnd.bounded(20));
            // 83 or 90 plus up to 0.0399, in decimal arithmetic so that four places stay exact.
            // Contract 2 with a draw of 250 gives 90 + 0.025 = 90.025.
            const Decimal price =
                Decimal(contract == 2 ? 9000 : 8300) / Decimal(100) + Decimal(int(rnd.bounded(400))) / Decimal(10000);
            load.beginRow(++n);
            load.text(code(c));
            load.date(kDay);
            load.text(QStringLiteral("NSE"));
            load.text(QStringLiteral("FUTCUR"));
            load.text(symbols.at(contract));
            load.date(expiries.at(contract));
            load.text(contracts.at(contract));
            load.number(Decimal(qty));
            load.number(price);
            load.number(price);
            // Brokerage between 0.00 and 4.99.
            load.number(Decimal(int(rnd.bounded(500))) / Decimal(100));
            load.text(QStringLiteral("11"));
            load.number(Decimal(1000));
            load.number(Decimal());
            load.text(QStringLiteral("FX"));
            load.integer(n);
            load.text(qty < 0 ? QStringLiteral("2") : QStringLiteral("1"));
            load.text(QStringLiteral("Y"));
            // The quantity over the multiplier of 1000 loaded above, with its sign kept: -20 gives
            // -0.02.
            load.number(Decimal(qty) / Decimal(1000));
            load.text(QStringLiteral("RL"));
            load.text(QStringLiteral("U1"));
            // The offset keeps order numbers at ten digits and apart from the trade numbers: trade
            // 1 has order 1000000001.
            load.integer(1000000000 + n);
            load.text(QStringLiteral("10:01:05"));
            load.text(QStringLiteral("10:01:05"));
        }
    // Finished before the commit, so that the whole load ends inside the transaction.
    load.finish();
    tx.commit();
}

// The notes' bytes, read untimed, written to as many files of their own
// in `folder`, forced to disk together: the time of the writing.
double writeCopies(const QList<contractnotes::WrittenNote> &written, const QString &folder)
{
    // Every page is held in memory before the timer starts, so reading the notes back does not
    // count as part of the floor.
    QList<QByteArray> pages;
    for (const contractnotes::WrittenNote &w : written) {
        QFile f(w.path);
        f.open(QIODevice::ReadOnly);
        pages.append(f.readAll());
    }
    // Done before the timer starts, and creates missing parent folders as well.
    QDir().mkpath(folder);
    QElapsedTimer timer;
    timer.start();
    DocumentRun copied;
    for (int i = 0; i < pages.size(); ++i)
        writeDocument(folder + QStringLiteral("/%1.html").arg(i), pages.at(i));
    // Comes before the clock is read, so the forcing to disk is part of the returned time.
    copied.finish();
    return bench::msSince(timer);
}

void BM_ContractNotes(benchmark::State &state)
{
    const int clients = envInt("KOVRA_BENCH_CLIENTS", 10000);
    const int perClient = envInt("KOVRA_BENCH_TRADES_PER_CLIENT", 10);
    QTemporaryDir dir;
    // Setting KOVRA_BENCH_KEEP leaves the folder in place after the run, with the notes and their
    // copies, for a look at the output.
    dir.setAutoRemove(!qEnvironmentVariableIsSet("KOVRA_BENCH_KEEP"));
    // Declared after dir, so it is destroyed first and the database is closed before its folder is
    // removed.
    auto db = openCompany(dir);
    QElapsedTimer timer;
    timer.start();
    generate(*db, clients, perClient);
    billing::BillRunRequest bill;
    bill.exchange = QStringLiteral("NSE");
    bill.tradeDate = kDay;
    bill.postingDate = kPosting;
    bill.previousDay = kPrevious;
    bill.user = QStringLiteral("OP1");
    bill.machine = QStringLiteral("bench");
    // The day has to be posted before it is numbered and its notes are made. If posting fails, the
    // benchmark stops with the run's own message, as later figures would mean nothing.
    const billing::DayOutcome billed = billing::PostDay(*db, bill);
    if (billed.status != billing::DayOutcome::Status::Posted) {
        state.SkipWithError(billed.message.toUtf8().constData());
        return;
    }
    const double setupMs = bench::msSince(timer);

    contractnotes::NumberingRequest numbering;
    numbering.exchange = QStringLiteral("NSE");
    numbering.from = numbering.to = kDay;
    // Restarted for each stage, so every figure covers its own stage alone.
    timer.restart();
    const QList<contractnotes::NumberedDay> numbered = contractnotes::NumberContractNotes(*db, numbering);
    const double numberMs = bench::msSince(timer);

    // The baseline: one aggregate over the same trades, as a report would run it.
    timer.restart();
    // ABS gives each client's turnover, the signed sum the net value. Grouping by client returns
    // one row for each, so groups doubles as the number of clients printed at the end.
    db::Query q = db->query(QStringLiteral("SELECT CLIENTCODE, SUM(ABS(TRN_QTY) * TRADEPRICE * MULTIPLIER), "
                                           "SUM(TRN_QTY * TRADEPRICE * MULTIPLIER), SUM(TRN_BROK), COUNT(*) FROM {CUTRNMAST} "
                                           "WHERE TRADE_DATE = ? AND EXCHANGE = ? GROUP BY CLIENTCODE"),
                            {kDay, QStringLiteral("NSE")});
    int groups = 0;
    // Reads every row inside the timed part, since the query's cost includes fetching its result.
    while (q.next())
        ++groups;
    const double aggregateMs = bench::msSince(timer);

    contractnotes::NoteRunRequest r;
    r.exchange = QStringLiteral("NSE");
    // Both ends on the same date, so the run covers just the generated day.
    r.from = r.to = kDay;
    r.baseFolder = dir.filePath(QStringLiteral("notes"));
    r.logPath = dir.filePath(QStringLiteral("currency.log"));
    r.page.logoUrl = QStringLiteral("https://bench.example/logo.png");
    double runMs = 0, runCpuMs = 0;
    int runs = 0, notes = 0;
    QList<contractnotes::WrittenNote> written;
    bench::Rounds files; // the run beside its notes' bytes written, a pair an iteration
    for (auto _ : state) {
        // The figures rest on this timer and not on the library's iteration time, because each
        // iteration also includes writing the copies.
        timer.restart();
        const double cpuBefore = cpuMs();
        const contractnotes::NoteRunResult out = contractnotes::RunHtmlNotes(*db, r);
        const double runOnce = bench::msSince(timer);
        runMs += runOnce;
        // Taken as a difference, which leaves out the processor time spent on setup and on earlier
        // copies.
        runCpuMs += cpuMs() - cpuBefore;
        ++runs;
        notes = out.generated;
        written = out.notes;
        if (out.generated != clients)
            state.SkipWithError("not every client got a note");
        // The least a run can take, timed after it: the same notes' bytes,
        // made beforehand, written to as many files of their own.
        files.add(runOnce, writeCopies(written, dir.filePath(QStringLiteral("copies%1").arg(runs))));
    }
    // qMax keeps the divisor above zero if no iteration ran.
    const double perRun = runMs / qMax(1, runs);
    // 10,000 notes in 4,000 ms give 2,500 a second. The divisor is at least 1 ms, so a very short
    // run cannot divide by zero.
    const double perSecond = notes * 1000.0 / qMax(1.0, perRun);
    const double perCpuSecond = notes * 1000.0 / qMax(1.0, runCpuMs / qMax(1, runs));

    // Where the run's time goes: the day read alone (its few set queries).
    contractnotes::DayNotesQuery day;
    day.exchange = r.exchange;
    day.date = kDay;
    timer.restart();
    const int loaded = int(contractnotes::LoadDayNotes(*db, day).size());
    const double loadMs = bench::msSince(timer);
    // The median over the iterations, so one slow write to disk does not move the figure much.
    const double filesMs = bench::spreadOf(files.floor).median;
    const qsizetype pages = written.size();
    state.counters["notes"] = notes;
    state.counters["setup_ms"] = setupMs;
    state.counters["number_ms"] = numberMs;
    state.counters["aggregate_ms"] = aggregateMs;
    state.counters["run_ms"] = perRun;
    state.counters["notes_per_s"] = perSecond;
    state.counters["notes_per_cpu_s"] = perCpuSecond;
    state.counters["ratio"] = perRun / qMax(1.0, aggregateMs);
    state.counters["load_ms"] = loadMs;
    state.counters["files_ms"] = filesMs;
    // numbered may be empty, and first() must not be called on an empty list, hence the test
    // before it.
    std::printf("%s: %d clients, %d trades, numbered %d in %.0f ms; aggregate %.0f ms, notes run %.0f ms: "
                "%.0f notes per second by the clock (goal 500), ratio %.2f\n",
                db->engine() == db::Engine::Postgres ? "PostgreSQL" : "SQLite", groups, clients * perClient,
                numbered.isEmpty() ? 0 : numbered.first().notes, numberMs, aggregateMs, perRun, perSecond,
                perRun / qMax(1.0, aggregateMs));
    std::printf("the program's own processor time, all its threads: %.0f notes per second of it (on PostgreSQL, without the server's own time)\n",
                perCpuSecond);
    std::printf("of the run: the day's %d notes read %.0f ms; the least work, the same %d notes' bytes written to "
                "files of their own and forced to disk together, %.0f ms = %.0f notes per second\n",
                loaded, loadMs, int(pages), filesMs, pages * 1000.0 / qMax(1.0, filesMs));
    // The aggregate was timed once, so this takes two plain numbers; the next call takes the pairs
    // gathered in each iteration.
    bench::step(db->engine(), "contract notes run / one aggregate of the trades", perRun, aggregateMs);
    bench::step(db->engine(), "contract notes run / the notes' bytes written to their files", files);
    // A PostgreSQL schema lives on the server and would outlast the temporary folder, so it is
    // dropped here with all it holds.
    if (db->engine() == db::Engine::Postgres)
        db->exec(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(db->schemaOf(db->owner())));
}

} // namespace

// With a fixed count the library calls the function once. Left to find a count itself, it would
// call it repeatedly, and each call generates and bills the whole day again.
BENCHMARK(BM_ContractNotes)->Unit(benchmark::kMillisecond)->Iterations(bench::rounds());

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Takes the library's own flags out of argc and argv, and has to come before the benchmarks
    // are run.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
