#pragma once

#include "Scenario.h"
#include "positions/OpeningPositions.h"
#include "tradeimport/CommodityImport.h"
#include "tradeimport/ImportTypes.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace kovra::db {
class Database;
}

namespace kovra::e2e {

// The scenario company's name, as its parameters and documents give it.
inline const QString kScenarioCompany = QStringLiteral("Kovra Scenario Broking");

// The day of the scenario, step after step, as an operator runs it: masters,
// closing prices and reference rates from the day's files, the trade files
// imported, the brokerage recalculation, the per-lot scheme brokerage of the
// clients on it, the bills of each exchange, the contract notes numbered and
// written, NSE's margins imported and posted, a
// receipt and a payment keyed and released, the payment copied to the day
// (held for its release, as NSE holds vouchers), the bank's sheet of the
// day's receipt and payment imported and released (held as well), the bank's statement of the day stored and a
// client's transfer in saved from it as a receipt (its charge set aside), NSE's stamp file imported, matched
// with the bills and posted, and the day's short-margin penalties charged
// provisionally to the clients short of NSE's margin, then NSE's penalty file
// posted with GST, taking the provisional penalties back, and its letters
// written; the margin desk's deposit margin updated from the clients'
// balances; NSE's risk parameter file imported and the clients' SPAN margin
// worked out; the clients' registration (UCC) file of NSE exported into
// "ucc" under the day's folder; and the fortnight's interest on the clients'
// debit balances posted with GST; and a commodity delivery of silver
// received from the first client on MCX, with its delivery brokerage; MCX's additional margins of the day
// and of the next working day imported and posted, the next day's posting reversing the day's; MCX's
// commodity STT calculated and posted; NCDEX's delivery obligations of two settlements imported, given to
// three clients, posted as the clearing bank's pay-outs, taken back and posted again; and two MCX deliveries
// typed in the delivery grid and posted. Throws with the step's name when a step refuses or fails. Runs the
// steps from `from` to `upTo`.
enum class Step {
    Masters, Prices, Trades, Brokerage, Scheme, Bills, Notes, Margins, Vouchers, VoucherCopy, VoucherImport, BankStatement, VoucherRelease, Stamp, Penalty, PenaltyFile,
    Letters, Deposit, Span, Ucc, Interest, Delivery, CommodityMargin, Stt, Obligations, McxDeliveries, All
};
// `afterEachRun` is called after each run that commits on its own has
// committed: each exchange's trade import, each exchange's brokerage
// recalculation, each exchange's scheme brokerage run, each exchange's bill
// run of one bill type, the bank statement's import and its save, the interest posting, each commodity margin import
// and posting, the STT calculation and its posting.
void runDay(db::Database &db, const Scenario &scenario, const QString &folder, Step from = Step::Masters, Step upTo = Step::All,
            const std::function<void()> &afterEachRun = {});

// The day's bills as the date-range run makes them: each exchange's futures
// bills through the range run over the trade date, the options' bill of NSE
// by the daily run, in the order of runDay's bills. Throws when a date is not
// billed. `afterEachRun` as runDay's, after each bill run that committed.
void runBillsByRange(db::Database &db, const std::function<void()> &afterEachRun = {});

// NSE's margins of the day (imported already) posted, as the margin step posts them.
void postMargins(db::Database &db);
// NSE's stamp file of the day (imported already) posted, as the stamp step posts it.
void postStamp(db::Database &db);

// One exchange's trade file of the day (or of `date`) through the trade
// import, without brokerage, with the codes the window proposes.
void importTrades(db::Database &db, const QString &exchange, const QString &path, const QDate &date = Scenario::tradeDate());
// The request of that import, as the window fills it.
tradeimport::ImportRequest tradeImportRequest(db::Database &db, const QString &exchange, const QString &path,
                                              const QDate &date = Scenario::tradeDate());

// The day's commodity trades: one gold contract of MCX and a buy and a sell
// of one client in MCX's comma-separated trade file (commodity-trades.csv in
// `folder`), and the exchange's end-of-day positions (commodity-positions.csv).
void writeCommodityDay(db::Database &db, const QString &folder);
// The daily trade import of that file, and "Generate Open Position" of the
// positions' file with its opening trades, as their windows fill them.
tradeimport::CommodityImportRequest commodityImportRequest(db::Database &db, const QString &folder);
positions::OpeningRequest openingPositionsRequest(db::Database &db, const QString &folder);

// Where the notes of an exchange are written: base folder "notes/<exchange>"
// under the day's folder (the notes themselves in its date folder).
QString notesFolder(const QString &folder, const QString &exchange);

// Signs the day's contract notes of both exchanges with the company's
// certificate and mails them through its SMTP server, as the sending window
// does ("Get Data", then "Proceed"); one line per exchange with the counts.
QStringList mailNotes(db::Database &db, const QString &folder, const QString &company);

// What the day leaves, as text in a stable order.
QStringList noteLines(db::Database &db);       // per contract note: its number and figures
QStringList clientLedgers(db::Database &db, const Scenario &scenario); // per client: the ledger's totals
// A client's ledger from 01-04-2025 to the posting date, each line (date,
// bill, debit, credit, running balance) as the ledger window lists it and as
// the file of its Export(F7) holds it.
struct LedgerViews {
    QStringList window, exported;
};
LedgerViews ledgerViews(db::Database &db, const QString &client);
QStringList accountsTrial(db::Database &db);   // the trial balance grid of the accounts
QStringList billLines(db::Database &db);       // per client and exchange: the bill runs' figures
QStringList ledgerLines(db::Database &db);     // per account: debits, credits and balance
QStringList trialBalance(db::Database &db);    // totals and the difference
QStringList netPositions(db::Database &db);    // the clientwise net position of each exchange, as on the day
QStringList penaltyLetters(db::Database &db);  // the penalty letters' rows
QStringList depositMargins(db::Database &db);  // NSE's margin rows with their deposits and shortfalls
QStringList spanMargins(db::Database &db);     // NSE's client SPAN margins
QStringList commodityMargins(db::Database &db); // MCX's additional margins and their ledger rows
// The UCC file written under `folder`'s "ucc", with its name first.
QStringList uccFile(const QString &folder);

} // namespace kovra::e2e
