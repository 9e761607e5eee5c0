// Writes the custodian contract notes of a generated day of 5,000 clients (one
// contract side each, numbered) in each of the firm's layouts, the live one
// first, in the same process, and prints each layout's time against the live
// layout's (goal: within 1.2x). SQLite always; PostgreSQL too when the PG*
// variables name a server (scripts/with-postgres). KOVRA_BENCH_NOTES scales
// the day.
#include "BenchSupport.h"

#include "contractnotes/CustodianLayouts.h"
#include "contractnotes/CustodianNotes.h"
#include "db/BulkLoad.h"
#include "db/Database.h"

#include <QDir>
#include <QLocale>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace kovra;
using namespace kovra::contractnotes;

namespace {

// Number of clients, and so of notes: generate() loops up to it and writeNotes() holds its result
// against it, so both must read this one constant.
const int kNotes = bench::envInt("KOVRA_BENCH_NOTES", 5000);
// Shared by the charge rows, the number rows and the run's date range. It lies inside the
// financial year put into CUPARA (1 April 2025 to 31 March 2026) and before the expiry of the
// traded contract, 26 June 2025.
const QDate kDay(2025, 6, 16);

// Pads to at least five digits, so client 42 is C00042 and the codes sort in number order up to
// 99,999.
QString client(int i) { return QStringLiteral("C%1").arg(i, 5, 10, QLatin1Char('0')); }

// Fills the tables in one transaction: firm and branch, contract master, then the rows of each
// client. The loaders take values by position, so the calls after beginRow() must follow the
// column list given to that loader; a call added or moved shifts the later values into other
// columns.
void generate(db::Database &db)
{
    db::Transaction tx(db);
    db.exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, COMPANY, CONTADD1, PHNOS, PANNO, COSEBIREGNNO, PLACE, AUTHSIGN1, "
                           "COMP_OFF_NAME, CINNO, FINYRFROM, FINYRTO) VALUES ('NSE', 'Bench & Sons Broking', 'Fort', '022-1', "
                           "'AAACB1234B', 'INZ000000001', 'Mumbai', 'A. Signer', 'C. Officer', 'U1', ?, ?)"),
            {QDate(2025, 4, 1), QDate(2026, 3, 31)});
    db.exec(QStringLiteral("INSERT INTO {BRANCHMST} (CODE, NAME, STCODE, ADD1, PHNOS) VALUES ('HO', 'Head office', '27', 'Fort', '022-2')"));
    // the contract master of a few years of the currency segments, the day's contract among them
    db::BulkLoad contracts(db, QStringLiteral("CUCONTRACTS"),
                           {QStringLiteral("EXCHANGE"), QStringLiteral("INSTRUMENT_TYPE"), QStringLiteral("SYMBOL"),
                            QStringLiteral("EXPIRYDATE"), QStringLiteral("CONTNAME"), QStringLiteral("MKTLOT")});
    int contract = 0;
    // Three exchanges, four symbols and 72 monthly expiries from January 2021 to December 2026
    // give 864 contracts. The 26th exists in every month, so addMonths() never has to shorten a
    // date.
    for (const char *exchange : {"NSE", "BSE", "MCX"})
        for (const char *symbol : {"USDINR", "EURINR", "GBPINR", "JPYINR"})
            for (QDate expiry(2021, 1, 26); expiry <= QDate(2026, 12, 29); expiry = expiry.addMonths(1)) {
                contracts.beginRow(++contract);
                contracts.text(QString::fromLatin1(exchange));
                contracts.text(QStringLiteral("FUTCUR"));
                contracts.text(QString::fromLatin1(symbol));
                contracts.date(expiry);
                // Builds names such as FUTCURUSDINR26JUN2025, the very text the charge and number
                // rows carry. The C locale keeps the month names English on whatever machine this
                // runs; a local month name would no longer match that literal.
                contracts.text(QString(QStringLiteral("FUTCUR") + QLatin1String(symbol)
                                       + QLocale::c().toString(expiry, QStringLiteral("ddMMMyyyy")).toUpper()));
                contracts.integer(1000);
            }
    contracts.flush();
    db.exec(QStringLiteral("INSERT INTO {HOLIDAY} (HDATE, EXCHANGE) VALUES (?, 'NSE')"), {QDate(2025, 8, 15)});
    db::BulkLoad parties(db, QStringLiteral("CUPARTYMST"),
                         {QStringLiteral("PAR_CODE"), QStringLiteral("PAR_NAME"), QStringLiteral("PAR_ADD1"), QStringLiteral("CITY"),
                          QStringLiteral("ITAXNO")});
    db::BulkLoad fixes(db, QStringLiteral("CUPARTYMST_FIXES"),
                       {QStringLiteral("PARTY_CD"), QStringLiteral("EXCHANGE"), QStringLiteral("SHORTCODE")});
    db::BulkLoad charges(db, QStringLiteral("CUST_CUCHARGES"),
                         {QStringLiteral("EXCHANGE"), QStringLiteral("TRADE_DATE"), QStringLiteral("CLIENTCD"), QStringLiteral("CONTNAME"),
                          QStringLiteral("OPTIONTYPE"), QStringLiteral("STRIKEPRICE"), QStringLiteral("BSFLAG"), QStringLiteral("CUST_QTY"),
                          QStringLiteral("MKTRATE"), QStringLiteral("BROK"), QStringLiteral("STAX"), QStringLiteral("DEBIT"),
                          QStringLiteral("CUST_TRXN"), QStringLiteral("CUST_SEBI"), QStringLiteral("CUST_STAMP"), QStringLiteral("CGST"),
                          QStringLiteral("SGST")});
    db::BulkLoad numbers(db, QStringLiteral("CUCPARTYCONT"),
                         {QStringLiteral("PARTY_CD"), QStringLiteral("PDATE"), QStringLiteral("EXCHANGE"), QStringLiteral("CONTNAME"),
                          QStringLiteral("STRIKEPRICE"), QStringLiteral("OPTIONTYPE"), QStringLiteral("BSFLAG"), QStringLiteral("CONTNO"),
                          QStringLiteral("CONTSLNO")});
    // Takes rates as decimal text, so a value such as 83.3025 isn't first rounded to a binary
    // double.
    const auto d = [](const char *t) { return Decimal::fromString(QString::fromLatin1(t)); };
    for (int i = 1; i <= kNotes; ++i) {
        const QString code = client(i);
        // Odd clients buy and even ones sell. The flag goes into the charge rows and the number
        // row alike, which keeps all of a client's rows on one side.
        const bool buy = i % 2;
        parties.beginRow(i);
        parties.text(code);
        parties.text(QStringLiteral("Client \"%1\" & Co").arg(i));
        parties.text(QStringLiteral("Street %1").arg(i));
        parties.text(QStringLiteral("Mumbai"));
        parties.text(QStringLiteral("ABCDE%1F").arg(i, 4, 10, QLatin1Char('0')));
        fixes.beginRow(i);
        fixes.text(code);
        fixes.text(QStringLiteral("NSE"));
        fixes.text(QString(QStringLiteral("U") + code));
        for (int part = 0; part < 2; ++part) {   // two charge rows of the side
            // Keys must not repeat across clients: client 1 gets 2 and 3, client 2 gets 4 and 5,
            // and so on.
            charges.beginRow(i * 2 + part);
            charges.text(QStringLiteral("NSE"));
            charges.date(kDay);
            charges.text(code);
            charges.text(QStringLiteral("FUTCURUSDINR26JUN2025"));
            charges.text(QStringLiteral("FX"));
            charges.number(Decimal());
            charges.text(buy ? QStringLiteral("BUY") : QStringLiteral("SELL"));
            // 1,000 and then 2,000, whole multiples of the MKTLOT of 1,000, so each client's side
            // totals 3,000.
            charges.number(Decimal(1000 * (part + 1)));
            charges.number(d("83.3025"));
            charges.number(d("1.25"));
            charges.number(Decimal());
            charges.number(d("1.25"));
            charges.number(d("0.29"));
            charges.number(d("0.01"));
            charges.number(d("0.02"));
            charges.number(d("0.11"));
            charges.number(d("0.11"));
        }
        // One number row stands against the two charge rows. It repeats their client, date,
        // exchange, contract, strike, option type and side, so these values must be changed
        // together in both places.
        numbers.beginRow(i);
        numbers.text(code);
        numbers.date(kDay);
        numbers.text(QStringLiteral("NSE"));
        numbers.text(QStringLiteral("FUTCURUSDINR26JUN2025"));
        numbers.number(Decimal());
        numbers.text(QStringLiteral("FX"));
        numbers.text(buy ? QStringLiteral("BUY") : QStringLiteral("SELL"));
        numbers.text(QStringLiteral("NSE/%1").arg(i, 10, 10, QLatin1Char('0')));
        numbers.integer(i);
    }
    // The loaders are flushed before the commit, so that rows they still hold go in with the same
    // transaction.
    parties.flush();
    fixes.flush();
    charges.flush();
    numbers.flush();
    tx.commit();
}

// A company together with its generated data. The member is constructed first, from the tables
// listed, so generate() in the constructor body already has a database to fill.
struct Day {
    bench::Company company;
    explicit Day(db::Engine e)
        : company(e, bench::declared({QStringLiteral("CUPARA"), QStringLiteral("CUPARTYMST"), QStringLiteral("CUPARTYMST_FIXES"),
                                      QStringLiteral("BRANCHMST"), QStringLiteral("CUST_CUCHARGES"), QStringLiteral("CUCPARTYCONT"),
                                      QStringLiteral("PARTYTRN"), QStringLiteral("CUCONTRACTS"), QStringLiteral("HOLIDAY")}))
    {
        generate(company.db());
    }
};

// The days of the run, closed before the program's end.
std::map<db::Engine, std::unique_ptr<Day>> g_days;

// Builds the day at the first request for an engine and hands the same one to the layouts that
// follow, so the loading happens once and they all write identical data. For a new engine
// operator[] leaves a null pointer in the map, which is what the test looks for.
Day &dayOf(db::Engine e)
{
    auto &d = g_days[e];
    if (!d)
        d = std::make_unique<Day>(e);
    return *d;
}

// Times RunCustodianNotes() alone: the day is fetched and the request filled in before the loop
// starts, and the folder is emptied with the clock stopped.
void writeNotes(benchmark::State &state, db::Engine e, CustodianLayoutKind kind)
{
    Day &day = dayOf(e);
    CustodianRunRequest r;
    r.exchange = QStringLiteral("NSE");
    r.from = r.to = kDay;
    r.baseFolder = QDir(day.company.folder()).filePath(QStringLiteral("notes"));
    // Kept beside the notes folder and not inside it, so the clearing between passes leaves the
    // log alone.
    r.logPath = QDir(day.company.folder()).filePath(QStringLiteral("currency_cust.log"));
    r.layout = CustodianLayoutOf(kind);
    r.page.nseSite = QStringLiteral("www.nse.example");
    int written = 0;
    for (auto _ : state) {
        // Every run writes the day into an empty folder, as a day's first run
        // does: the layouts name their files as the live one does, and a file
        // put in place of an earlier one is written out at once (ext4).
        state.PauseTiming();
        // In a first pass the folder may not exist yet; Qt then removes nothing and reports
        // success.
        QDir(r.baseFolder).removeRecursively();
        state.ResumeTiming();
        const NoteRunResult result = RunCustodianNotes(day.company.db(), r);
        written = result.generated;
    }
    // A time says nothing if notes were left out, so a count other than kNotes marks the benchmark
    // as failed. The count is that of the last pass.
    if (written != kNotes)
        state.SkipWithError("not every note was written");
    state.counters["notes"] = written;
}

void BM_Live(benchmark::State &s, db::Engine e) { writeNotes(s, e, CustodianLayoutKind::Live); }
void BM_Centred(benchmark::State &s, db::Engine e) { writeNotes(s, e, CustodianLayoutKind::Centred); }
void BM_Member(benchmark::State &s, db::Engine e) { writeNotes(s, e, CustodianLayoutKind::MemberHeading); }
void BM_CumBill(benchmark::State &s, db::Engine e) { writeNotes(s, e, CustodianLayoutKind::CumBill); }

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    for (db::Engine e : bench::engines()) {
        // Iterations(2) fixes the number of passes, so the library doesn't choose one from the
        // time a pass takes.
        bench::add("Live", e, BM_Live)->Iterations(2);
        bench::add("Centred", e, BM_Centred)->Iterations(2);
        bench::add("Member", e, BM_Member)->Iterations(2);
        bench::add("CumBill", e, BM_CumBill)->Iterations(2);
        // With the live layout at 10 seconds, the limit of 1.2 allows another layout 12. The names
        // here must be the ones registered above, or there is no timing to compare.
        for (const char *layout : {"Centred", "Member", "CumBill"})
            bench::ratio(std::string(layout) + " / live", bench::name(layout, e), bench::name("Live", e), 1.2);
    }
    const int rc = bench::run(argc, argv);
    // Destroys the days while app still exists. Left to static destruction, they would go only
    // after main() has returned and app is gone.
    g_days.clear();
    return rc;
}
