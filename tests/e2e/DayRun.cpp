/*
 * Drives one scripted day of a broker's back office through the modules' own request, check, plan
 * and apply calls, and throws as soon as a result differs from what the scenario's data must give.
 * runDay is the main path and runs a chosen range of steps in a fixed order. The steps hand each
 * other nothing in memory: they share the database and the day folder, so a later step relies on
 * rows and files left by an earlier one. A caller's callback is run after many of the steps.
 * runBillsByRange, mailNotes, postMargins and postStamp let a caller run single parts separately.
 */
#include "DayRun.h"

#include "accounts/BankStatementImport.h"
#include "accounts/ClientLedger.h"
#include "accounts/Compliance.h"
#include "accounts/TrialBalance.h"
#include "accounts/VoucherCopy.h"
#include "accounts/VoucherImport.h"
#include "accounts/VoucherLists.h"
#include "accounts/VoucherReleaseRun.h"
#include "billing/BillRun.h"
#include "billing/RangeBilling.h"
#include "brokerage/AdvanceBrokerage.h"
#include "brokerage/SchemeBrokerage.h"
#include "brokerage/SchemeMaster.h"
#include "brokerage/SchemeRates.h"
#include "brokerage/BrokerageRecal.h"
#include "brokerage/SttCalculation.h"
#include "brokerage/SttPosting.h"
#include "common/ExchangeParams.h"
#include "charges/StampFiles.h"
#include "charges/StampPosting.h"
#include "charges/WorkingDays.h"
#include "contractnotes/ContractNoteRun.h"
#include "contractnotes/ContractNumbering.h"
#include "core/DateText.h"
#include "core/DocumentFile.h"
#include "report/XlsxBook.h"
#include "exports/UccExport.h"
#include "core/Refusal.h"
#include "db/Database.h"
#include "interest/InterestPosting.h"
#include "mail/Documents.h"
#include "mail/MailRun.h"
#include "margin/AdditionalMargin.h"
#include "margin/DepositMargin.h"
#include "margin/MarginImport.h"
#include "margin/MarginPosting.h"
#include "margin/OlderMarginPosting.h"
#include "market/ClosingPrices.h"
#include "market/RateEntry.h"
#include "penalties/PenaltyFile.h"
#include "penalties/PenaltyLetter.h"
#include "positions/NetPosReport.h"
#include "span/ClientSpanRun.h"
#include "span/RiskParamImport.h"
#include "penalties/ProvisionalPenalty.h"
#include "penalties/ProvisionalReversal.h"
#include "positions/OpeningPositions.h"
#include "tradeimport/CommodityImport.h"
#include "tradeimport/ImportDefaults.h"
#include "tradeimport/ImportRun.h"
#include "trades/ReverseTrades.h"
#include "delivery/DeliverySave.h"
#include "delivery/McxDelivery.h"
#include "delivery/NcdexAllocation.h"
#include "delivery/ObligationImport.h"
#include "delivery/ObligationPosting.h"

#include <QDir>
#include <QFile>
#include <QLocale>

#include <tuple>
#include <QFile>
#include <QRegularExpression>

#include <stdexcept>

namespace kovra::e2e {

namespace {

// Ends the run with a std::runtime_error reading "step: why", for instance "prices: nothing
// imported from ...". Being noreturn, it lets a caller go on after a failed check without a return
// statement. The exception is not a Refusal, so the Refusal handlers in checkNothingToReverse and
// runDay let it pass unchanged.
[[noreturn]] void fail(const QString &step, const QString &why)
{
    throw std::runtime_error(QStringLiteral("%1: %2").arg(step, why).toStdString());
}

// Imports one price file for the scenario's trade date under the given exchange. The format tells
// the planner how to read the file, so it has to match the path passed with it. An import that
// stores no row counts as a failure, since an empty result would otherwise surface only later,
// when the day is billed.
void importPrices(db::Database &db, market::PriceFormat format, const QString &exchange, const QString &path)
{
    market::PriceRequest r;
    r.exchange = exchange;
    r.tradeDate = Scenario::tradeDate();
    r.path = path;
    r.user = QStringLiteral("OP1");
    const market::PricePlan plan = market::planPriceImport(db, format, r);
    if (market::applyPriceImport(db, plan) == 0)
        fail(QStringLiteral("prices"), QStringLiteral("nothing imported from %1").arg(path));
}

} // namespace

// Builds the request importTrades runs, but stands outside the unnamed namespace so that other
// sources can build the same one. The date is a parameter here, unlike in most helpers, which take
// the scenario's trade date themselves.
tradeimport::ImportRequest tradeImportRequest(db::Database &db, const QString &exchange, const QString &path, const QDate &date)
{
    tradeimport::ImportRequest r;
    r.exchange = exchange;
    r.tradeDate = date;
    // The file type has to be set before the defaults are looked up, because exchangeDefaults is
    // given it together with the date.
    r.fileType = tradeimport::FileType::FtpFile;
    r.fileName = path;
    // the codes the window proposes from the exchange's parameters
    const tradeimport::ExchangeDefaults d = tradeimport::exchangeDefaults(db, exchange, r.tradeDate, r.fileType, {});
    r.speedy = d.speedy;
    // Any basis other than the exact text "Actual Code" switches to short names, an empty basis
    // included.
    r.shortNameBasis = d.basis != QLatin1String("Actual Code");
    r.proCode = d.proCode;
    r.brokerCode = d.brokerCode;
    r.memberId = d.memberId;
    r.loginUser = QStringLiteral("OP1");
    return r;
}

// The day's trade file of one exchange through the trade import, as the
// import window runs it, without brokerage (the recalculation prices the day).
void importTrades(db::Database &db, const QString &exchange, const QString &path, const QDate &date)
{
    tradeimport::ImportRun run(db, {});
    // The callback answers true whatever outcome it is shown, so the run goes on wherever it asks.
    const tradeimport::ImportOutcome out =
        run.run(tradeImportRequest(db, exchange, path, date), [](const tradeimport::ImportOutcome &) { return true; });
    // A stored exception is rethrown first and with its own type. A Refusal raised inside the
    // import thus reaches runDay's handler as a Refusal, instead of being flattened into the
    // general message below.
    if (out.error)
        std::rethrow_exception(out.error);
    if (!out.ok())
        fail(QStringLiteral("trades ") + exchange,
             out.message + QLatin1Char(' ') + out.missingCodes.join(QLatin1Char('|')) + QLatin1Char(' ') + out.notes.join(QLatin1Char('|')));
    // An import can end without an error and still book nothing, for example when the file holds
    // no usable line. Later steps need real trades, so both the transfer and a booked count above
    // zero are demanded.
    if (!out.transferred || out.booked == 0)
        fail(QStringLiteral("trades ") + exchange, QStringLiteral("nothing booked: ") + out.notes.join(QLatin1Char('|')));
}

// Prepares the commodity part of the day: one GOLD futures contract in the database, a trade file
// and a position file in the folder. The contract insert is not guarded by an existence test, so a
// second call would insert the row again. runDay therefore calls this only while
// commodity-trades.csv is absent from the folder.
void writeCommodityDay(db::Database &db, const QString &folder)
{
    const QDate day = Scenario::tradeDate();
    // The expiry moves with the trade date. With a trade date of 16 June 2025 it is 16 July 2025,
    // the text is 16JUL2025 and the contract name FUTCOMGOLD16JUL2025. The same text goes into
    // both files, which ties their lines to this contract. The C locale keeps the month names
    // English on any machine.
    const QDate expiry = day.addMonths(1);
    const QString expiryText = QLocale::c().toString(expiry, QStringLiteral("ddMMMyyyy")).toUpper();
    db.exec(QStringLiteral("INSERT INTO {COCONTRACTS} (EXCHANGE, INSTRUMENT_TYPE, SYMBOL, EXPIRYDATE, CONTNAME, MKTLOT, COMULTIPLIER) "
                           "VALUES ('MCX', 'FUTCOM', 'GOLD', ?, ?, 100, 10)"),
            {expiry, QString(QStringLiteral("FUTCOMGOLD") + expiryText)});
    // The lowest party code that is not a clearing member code of some exchange becomes the client
    // of both files. The IS NOT NULL in the inner query is needed: in SQL a single null in a NOT
    // IN list makes the condition unknown for the codes not found, and no client would be
    // returned.
    const QString client = db.scalar(QStringLiteral("SELECT MIN(PAR_CODE) FROM {CUPARTYMST} WHERE PAR_CODE NOT IN "
                                                    "(SELECT COMCMID FROM {CUPARA} WHERE COMCMID IS NOT NULL)"))
                               .toString();
    QFile f(QDir(folder).filePath(QStringLiteral("commodity-trades.csv")));
    if (!f.open(QIODevice::WriteOnly))
        fail(QStringLiteral("commodity trades"), f.fileName());
    // Two trades in the same contract at the same price, 3 lots on side 1 and 1 lot on side 2. The
    // number serves twice, as the first and as the last column of its line.
    for (const auto &[no, side, lots] : {std::tuple{"1", "1", "3"}, std::tuple{"2", "2", "1"}}) {
        // A line has 25 columns, and those not filled below stay empty but keep their comma, so
        // the position of a value carries its meaning. l[16], the price, is the 17th value of the
        // line. Adding or dropping a column here would shift the ones after it.
        QStringList l(25);
        l[0] = QString::fromLatin1(no);
        l[3] = QStringLiteral("FUTCOM");
        l[4] = QStringLiteral("GOLD");
        l[5] = expiryText;
        l[13] = QStringLiteral("T1");
        l[14] = QString::fromLatin1(side);
        l[15] = QString::fromLatin1(lots);
        l[16] = QStringLiteral("61250.5");
        l[18] = client;
        l[19] = QStringLiteral("55001");
        // Date and time share one column, as in "16 JUN 2025 10:15:30".
        l[23] = QLocale::c().toString(day, QStringLiteral("dd MMM yyyy")).toUpper() + QStringLiteral(" 10:15:30");
        l[24] = QString::fromLatin1(no);
        f.write(l.join(QLatin1Char(',')).toLatin1() + "\n");
    }
    // The exchange's end-of-day positions: the client long 2 lots brought
    // forward, flat in another line.
    QFile p(QDir(folder).filePath(QStringLiteral("commodity-positions.csv")));
    if (!p.open(QIODevice::WriteOnly))
        fail(QStringLiteral("commodity positions"), p.fileName());
    // With the contract's market lot of 100, the first line's 200 against 0 is the 2 lots long.
    // The second line's 100 against 100 nets to zero and stands for a position that needs no
    // opening trade. generateOpeningPositions fails if the plan made from this file holds no pair
    // at all.
    for (const auto &[longQty, shortQty] : {std::pair{"200", "0"}, std::pair{"100", "100"}}) {
        QStringList l(32);
        l[0] = QLocale::c().toString(day, QStringLiteral("ddMMMyyyy")).toUpper();
        l[1] = QStringLiteral("CM1");
        l[2] = QStringLiteral("55001");
        l[3] = QStringLiteral("C");
        l[4] = client;
        l[5] = QStringLiteral("FUTCOM");
        l[6] = QStringLiteral("GOLD");
        l[7] = expiryText;
        l[10] = QString::fromLatin1(longQty);
        l[12] = QString::fromLatin1(shortQty);
        l[28] = QStringLiteral("61300");
        l[31] = QStringLiteral("0");
        // Neither file is closed by hand. The QFile objects close and flush when the function
        // returns, which is before runDay starts the imports that read them.
        p.write(l.join(QLatin1Char(',')).toLatin1() + "\n");
    }
}

// Builds the request for the opening positions from the file writeCommodityDay wrote, so the file
// name must stay the same in both places.
positions::OpeningRequest openingPositionsRequest(db::Database &db, const QString &folder)
{
    positions::OpeningRequest r;
    r.exchange = QStringLiteral("MCX");
    r.date = Scenario::tradeDate();
    r.path = QDir(folder).filePath(QStringLiteral("commodity-positions.csv"));
    const auto d = tradeimport::commodityDefaults(db, r.exchange);
    // When no defaults are stored for the exchange, both codes are left empty and the request is
    // still returned. It is then up to the planning call to deal with the empty codes.
    r.proCode = d ? d->proCode : QString();
    r.exchangeCode = d ? d->exchangeCode : QString();
    r.generate = true;
    r.loginUser = QStringLiteral("OP1");
    return r;
}

// Builds the request for the daily commodity import from commodity-trades.csv, with the same rule
// for missing defaults as openingPositionsRequest.
tradeimport::CommodityImportRequest commodityImportRequest(db::Database &db, const QString &folder)
{
    tradeimport::CommodityImportRequest r;
    r.exchange = QStringLiteral("MCX");
    r.tradeDate = Scenario::tradeDate();
    r.fileType = tradeimport::CommodityFileType::Csv;
    r.fileName = QDir(folder).filePath(QStringLiteral("commodity-trades.csv"));
    const auto d = tradeimport::commodityDefaults(db, r.exchange);
    r.proCode = d ? d->proCode : QString();
    r.exchangeCode = d ? d->exchangeCode : QString();
    // The import leaves brokerage out because the recalculation in runDay's Brokerage step prices
    // the day's trades afterwards.
    r.calculateBrokerage = false;
    r.loginUser = QStringLiteral("OP1");
    return r;
}

namespace {

// The commodity positions of the day and their opening trades, as "Generate
// Open Position" makes them.
void generateOpeningPositions(db::Database &db, const QString &folder)
{
    // The plan is tested before it is applied, so a position file that yields no opening pair
    // stops the run with nothing written by this step.
    const positions::OpeningPlan plan = positions::planOpeningPositions(db, openingPositionsRequest(db, folder));
    if (plan.pairs.isEmpty())
        fail(QStringLiteral("commodity positions"), QStringLiteral("no opening trade"));
    positions::applyOpeningPositions(db, plan);
}

// The commodity day's STT calculated, then posted, as their windows run them.
void calculateDayStt(db::Database &db)
{
    // The rate is the module's own constant text turned into a decimal, so the run follows the
    // program if that rate changes. The two empty texts leave optional parts of the request unset.
    const brokerage::SttCalcRequest rq{QStringLiteral("MCX"), Scenario::tradeDate(),
                                       Decimal::fromString(QString::fromLatin1(brokerage::SttPercentText)), QString(), QString(),
                                       QStringLiteral("OP1")};
    brokerage::checkSttCalculation(db, rq);
    // A count of zero contracts is a failure: the day's files contain trades on both sides, so a
    // calculation that finds nothing to tax has missed them.
    if (brokerage::calculateStt(db, rq).contracts == 0)
        fail(QStringLiteral("stt"), QStringLiteral("no sell bears STT"));
}

// Posts what calculateDayStt has stored, so it has to run after it, as runDay does. The posting
// date is not the trade date itself but is worked out from it by sttPostingDate for the exchange.
void postDayStt(db::Database &db)
{
    const QDate day = Scenario::tradeDate();
    const QString exchange = QStringLiteral("MCX");
    const brokerage::SttPostRequest rq{exchange, day, brokerage::sttPostingDate(db, day, exchange), brokerage::sttNarration(day),
                                       GetClearingBank(db, exchange), QStringLiteral("OP1")};
    brokerage::checkSttPosting(db, rq);
    // The plan is made and applied in one expression, and the number of clients posted is the
    // check. Zero means that the calculated tax reached no client's account.
    if (brokerage::postStt(db, brokerage::planSttPosting(db, rq)).clients == 0)
        fail(QStringLiteral("stt posting"), QStringLiteral("no client line"));
}

// The commodity trade file through the daily trade import, as its window runs it.
void importCommodityTrades(db::Database &db, const QString &folder)
{
    const tradeimport::CommodityPlan plan = tradeimport::planCommodityImport(db, commodityImportRequest(db, folder));
    // An empty plan would apply without complaint and leave the later commodity steps without
    // data, so it is stopped here.
    if (plan.legs.isEmpty())
        fail(QStringLiteral("commodity trades"), QStringLiteral("nothing to import"));
    tradeimport::applyCommodityImport(db, plan);
}

// "Reverse Sauda Generate" in its "Commodity Trades" mode after the import
// and the opening trades: the imported trades are marked and the opening
// pairs are carried forward, so the day holds nothing for it to copy.
void checkNothingToReverse(db::Database &db)
{
    trades::ReverseRequest r;
    r.exchange = QStringLiteral("MCX");
    r.dateText = Scenario::tradeDate().toString(QStringLiteral("dd-MM-yyyy"));
    const auto d = tradeimport::commodityDefaults(db, r.exchange);
    r.brokerCode = d ? d->exchangeCode : QString();
    r.loginUser = QStringLiteral("OP1");
    try {
        const trades::CommodityReversePlan plan = trades::planCommodityReverse(db, r);
        // Thrown inside the try block, yet not swallowed by the handler below, which takes Refusal
        // and not std::runtime_error.
        fail(QStringLiteral("commodity reverse"), QStringLiteral("%1 imported trades left to reverse").arg(plan.trades));
    } catch (const Refusal &e) {
        // The text is compared exactly, including its leading blank. A refusal for any other
        // reason, such as a missing master, is thrown on and ends the day in runDay's handler, so
        // it cannot pass for "no trades".
        if (e.text() != QLatin1String(" No Trades Found For This Date"))
            throw;
    }
}

// The reference rates of the day from their file, as the rate window imports them.
void importRefRates(db::Database &db, const QString &path)
{
    const market::RefRatePlan plan = market::planRefRateImport(db, path);
    // The plan asks to replace when the day's rates are already stored. An operator could agree to
    // it, but in this run it shows that the step is being repeated on the same database.
    if (plan.askReplace)
        fail(QStringLiteral("reference rates"), QStringLiteral("the day's rates are stored already"));
    // EURUSD, GBPUSD and USDJPY; the rupee pairs' lines are passed over
    if (plan.passedOver != 3)
        fail(QStringLiteral("reference rates"), QStringLiteral("%1 lines of rupee pairs passed over, not 3").arg(plan.passedOver));
    // The left side is tested first, so a plan with a wrong number of rates is not applied.
    // Together with the lines passed over, the file must supply six: three used and three skipped.
    if (plan.rows.size() != 3 || market::applyRefRateImport(db, plan) != 3)
        fail(QStringLiteral("reference rates"), QStringLiteral("not every rate was imported from %1").arg(path));
}

// The contract notes of an exchange's day: numbered, then written as pages.
void writeNotes(db::Database &db, const QString &folder, const QString &exchange)
{
    contractnotes::NumberingRequest n;
    n.exchange = exchange;
    n.from = n.to = Scenario::tradeDate();
    contractnotes::CheckNumbering(db, n);
    const QList<contractnotes::NumberedDay> days = contractnotes::NumberContractNotes(db, n);
    // The range covers a single date, so exactly one numbered day has to come back, and it must
    // hold at least one note.
    if (days.size() != 1 || days.first().notes == 0)
        fail(QStringLiteral("notes ") + exchange, QStringLiteral("no contract note was numbered"));
    contractnotes::NoteRunRequest r;
    r.exchange = exchange;
    r.from = r.to = Scenario::tradeDate();
    r.baseFolder = notesFolder(folder, exchange);
    r.logPath = QDir(r.baseFolder).filePath(QStringLiteral("currency.log"));
    // The folder has to exist before the run is checked and before the log file can be opened in
    // it. mkpath also succeeds when the folder is already there.
    QDir().mkpath(r.baseFolder);
    contractnotes::CheckNoteRun(db, r);
    const contractnotes::NoteRunResult out = contractnotes::RunHtmlNotes(db, r);
    if (out.generated != days.first().notes || out.rejected != 0)
        fail(QStringLiteral("notes ") + exchange, QStringLiteral("%1 notes numbered, %2 written, %3 rejected")
                                                      .arg(days.first().notes)
                                                      .arg(out.generated)
                                                      .arg(out.rejected));
}

// A receipt from one client and a payment to another, keyed on the posting
// day as the voucher window saves them, then released from the release list.
void keyVouchers(db::Database &db)
{
    // The voucher types are made sure of first, because the heads below refer to them by
    // description.
    accounts::ensureVoucherTypes(db);
    accounts::VoucherContext ctx;
    ctx.loginUser = QStringLiteral("OP1");
    ctx.machineIp = QStringLiteral("10.0.0.7");
    ctx.companyName = kScenarioCompany;
    ctx.compPrefix = kScenarioCompany.left(3);
    // The year runs from April to March, and the posting day has to lie within it. These literal
    // dates must be moved along if the scenario's day is moved to another financial year.
    ctx.finYrFrom = QDate(2025, 4, 1);
    ctx.finYrTo = QDate(2026, 3, 31);
    auto head = [](const QString &type) {
        accounts::VoucherHead h;
        h.exchange = QStringLiteral("NSE");
        h.date = Scenario::postingDate().toString(QStringLiteral("dd-MM-yyyy"));
        h.typeDesc = type;
        h.bankCashName = QStringLiteral("Scenario Bank");
        h.branch = QStringLiteral("B01");
        return h;
    };
    // Debit comes before credit in the arguments, and an empty text leaves that side unused. The
    // receipt therefore passes "" and "25000.00" to credit C0001, and the payment passes
    // "10000.50" and "" to debit C0002.
    auto line = [](const char *code, const char *debit, const char *credit, const char *narr, const char *cheque) {
        accounts::VoucherLine l;
        l.code = QString::fromLatin1(code);
        l.debit = QString::fromLatin1(debit);
        l.credit = QString::fromLatin1(credit);
        l.narr = QString::fromLatin1(narr);
        l.chqno = QString::fromLatin1(cheque);
        return l;
    };
    accounts::VoucherHead receipt = head(QStringLiteral("Bank Receipt Voucher"));
    const QList<accounts::VoucherLine> received{line("C0001", "", "25000.00", "Margin money received", "445566")};
    accounts::VoucherHead payment = head(QStringLiteral("Bank Payment Voucher"));
    payment.instrType = QStringLiteral("REGISTERD");
    payment.reason = QStringLiteral("P01-Payout to client");
    const QList<accounts::VoucherLine> paid{line("C0002", "10000.50", "", "Payout of credit balance", "100201")};
    for (const auto &[h, lines] : {std::pair{receipt, received}, std::pair{payment, paid}}) {
        accounts::checkSave(db, ctx, h, lines);
        const accounts::SaveResult saved = accounts::saveNewVoucher(db, ctx, h, lines);
        // A posted number at this point would mean that the voucher skipped the waiting stage, and
        // the release list below would then have nothing to show for it.
        if (!saved.postedNo.isEmpty())
            fail(QStringLiteral("vouchers"), QStringLiteral("posted at once instead of waiting for release"));
    }
    accounts::ReleaseFilter filter;
    filter.exchange = QStringLiteral("NSE");
    const QList<accounts::ReleaseRow> waiting = accounts::unpostedVoucherLines(db, ctx, filter);
    // The two vouchers have one line apiece, so two waiting lines are expected. A third would be a
    // leftover of another voucher, a single one a voucher that was not held.
    if (waiting.size() != 2)
        fail(QStringLiteral("vouchers"), QStringLiteral("%1 lines wait for release, not 2").arg(waiting.size()));
    for (const accounts::ReleaseRow &row : waiting) {
        // The row's key is turned into a selection of the voucher before the release. As no
        // voucher here has a second line, releasing per row releases each voucher once.
        const accounts::ReleaseSelection sel = accounts::selectReleaseLine(db, ctx, row.key);
        if (accounts::releaseVoucher(db, ctx, QStringLiteral("NSE"), sel, false).isEmpty())
            fail(QStringLiteral("vouchers"), QStringLiteral("released without a number"));
    }
}

// The day's payment copied to the day: NSE holds the copy for its release, so
// the ledger is untouched.
void copyPayment(db::Database &db)
{
    accounts::VoucherContext ctx;
    ctx.loginUser = QStringLiteral("OP1");
    ctx.finYrFrom = QDate(2025, 4, 1);
    ctx.finYrTo = QDate(2026, 3, 31);
    const QString day = Scenario::postingDate().toString(QStringLiteral("dd-MM-yyyy"));
    // MIN picks the lowest payment number of the day, which keeps the choice repeatable if more
    // than one payment is stored.
    const QString payment = db.scalar(QStringLiteral("SELECT MIN(VOUNO) FROM {VOUFILE} WHERE VOUTYPE = 'BPV' AND VOUDATE = ?"),
                                      {Scenario::postingDate()})
                                .toString();
    // The posting day is passed twice, as the date of the voucher to copy and as the date of the
    // copy.
    const accounts::CopyPlan copy = accounts::planCopy(db, ctx, {day, payment, day});
    const accounts::CopyResult copied = accounts::applyCopy(db, ctx, copy);
    // The word "UnPosted" in place of a number, one voucher row and no ledger row together show a
    // copy that was saved but not yet booked.
    if (copied.voucherNo != QLatin1String("UnPosted") || copied.voucherRows != 1 || copied.ledgerRows != 0)
        fail(QStringLiteral("voucher copy"), accounts::copyDone(copied));
}

// The bank's sheet of the day, a receipt and a payment, imported and
// released: NSE holds the vouchers for their release, so the ledger is
// untouched. The day's series are defined first, as an operator does.
void importBankSheet(db::Database &db, const QString &folder)
{
    accounts::ImportContext ctx;
    ctx.voucher.loginUser = QStringLiteral("OP1");
    ctx.voucher.finYrFrom = QDate(2025, 4, 1);
    ctx.voucher.finYrTo = QDate(2026, 3, 31);
    ctx.branch = QStringLiteral("B01");
    const QDate day = Scenario::postingDate();
    // The series is the letter A with month and year, so a posting day in June 2025 gives A0625.
    // It is inserted only where the pair of series and voucher type is missing, which lets the
    // step run on a database that already has it.
    const QString series = QStringLiteral("A") + day.toString(QStringLiteral("MMyy"));
    for (const QString &type : {QStringLiteral("BRV"), QStringLiteral("BPV")})
        if (!db.exists(QStringLiteral("SELECT 1 FROM {VOU_SERIES} WHERE SERIES = ? AND VOUTYPE = ?"), {series, type}))
            db.exec(QStringLiteral("INSERT INTO {VOU_SERIES} (SERIES, VOUTYPE) VALUES (?, ?)"), {series, type});
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(QStringLiteral("bank_sheet.xlsx"));
    {
        // The book lives in its own block so that it is closed and destroyed before importWorkbook
        // opens the same path.
        report::XlsxBook book(path);
        const QStringList heads{QStringLiteral("BankCode"), QStringLiteral("Date"), QStringLiteral("Client"), QStringLiteral("Chqno"),
                                QStringLiteral("Narr"), QStringLiteral("filetype"), QStringLiteral("Amount"), QStringLiteral("Exch")};
        // Row 0 takes the headings, which is why the data rows below are written at r + 1. The
        // column numbers used there follow the order of this list.
        for (int c = 0; c < heads.size(); ++c)
            book.text(0, c, heads[c]);
        const struct {
            const char *client, *cheque, *narr, *type, *amount;
        } rows[] = {{"C0001", "445570", "Margin top-up", "R", "5000"}, {"C0002", "100205", "Part payout", "P", "1250.75"}};
        for (int r = 0; r < 2; ++r) {
            book.text(r + 1, 0, QStringLiteral("HDFC01"));
            book.date(r + 1, 1, day, QStringLiteral("dd-MM-yyyy"));
            book.text(r + 1, 2, QString::fromLatin1(rows[r].client));
            book.text(r + 1, 3, QString::fromLatin1(rows[r].cheque));
            book.text(r + 1, 4, QString::fromLatin1(rows[r].narr));
            book.text(r + 1, 5, QString::fromLatin1(rows[r].type));
            // The amount is written as a number cell and the date as a date cell, whereas the
            // remaining cells are text. Going through Decimal keeps 1250.75 exact.
            book.number(r + 1, 6, Decimal::fromString(QString::fromLatin1(rows[r].amount)), QStringLiteral("0.00"));
            book.text(r + 1, 7, QStringLiteral("NSE"));
        }
        book.close();
    }
    const accounts::SheetImport in = accounts::importWorkbook(db, ctx, path, {});
    // Both rows must be staged. If they are not, the message adds up the problems found with
    // client codes and with bank codes to show where to look.
    if (in.refused() || in.stagedRows != 2)
        fail(QStringLiteral("voucher import"),
             QStringLiteral("%1 rows staged, %2 findings").arg(in.stagedRows).arg(in.codeProblems.size() + in.bankProblems.size()));
    // The release is planned for this import's run id, so rows staged by another run are not drawn
    // in.
    const accounts::ReleasePlan plan = accounts::planRelease(db, ctx, accounts::ImportSource::Sheet, in.runId);
    const accounts::ReleaseResult done = accounts::applyRelease(db, ctx, plan);
    // Two vouchers made and none posted is the expected result; a posted one would have reached
    // the ledger ahead of its release.
    if (done.vouchers != 2 || done.posted != 0)
        fail(QStringLiteral("voucher import"), accounts::releaseDone(plan, done));
}

// The bank's statement of the day, as the statement import reads it, stored;
// then saved from the Bank Import window: the first client's transfer in
// becomes an UnPosted receipt and the bank's charge is set aside.
void saveStatementRows(db::Database &db, const std::function<void()> &committed)
{
    const QDate day = Scenario::postingDate();
    accounts::StatementImportPlan in;
    in.bankCode = QStringLiteral("HDFC01");
    in.accountNo = QStringLiteral("50100012345678");
    // The last three values of a line are debit, credit and running balance. The balances have to
    // follow from the amounts: 750.50 comes in, then 35.40 goes out, and 750.50 - 35.40 leaves
    // 715.10.
    in.lines = {{1, day, QStringLiteral("NEFT from C0001"), QStringLiteral("N250616"), Decimal(), Decimal::fromString(QStringLiteral("750.50")),
                 Decimal::fromString(QStringLiteral("750.50"))},
                {2, day, QStringLiteral("Bank charges"), QString(), Decimal::fromString(QStringLiteral("35.40")), Decimal(),
                 Decimal::fromString(QStringLiteral("715.10"))}};
    if (accounts::applyStatementImport(db, QStringLiteral("OP1"), in) != 2)
        fail(QStringLiteral("bank statement"), QStringLiteral("the statement rows were not stored"));
    committed();
    const QList<accounts::WaitingStatementRow> rows = accounts::waitingStatementRows(db);
    QList<accounts::StatementRowChoice> choices;
    // A choice is made for each waiting row by its side. The credit of 750.50 gets client C0001
    // and becomes a voucher; the debit of 35.40 gets no client and is flagged to be set aside. The
    // last value numbers the rows from 1.
    for (int i = 0; i < rows.size(); ++i)
        choices << accounts::StatementRowChoice{rows[i], rows[i].credit > Decimal(0) ? QStringLiteral("C0001") : QString(),
                                                 rows[i].debit > Decimal(0), i + 1};
    const accounts::StatementVoucherPlan plan =
        accounts::planStatementVouchers(db, QStringLiteral("NSE"), QStringLiteral("OP1"), QStringLiteral("B01"), QString(), {}, choices);
    // The plan must split into one voucher and one row set aside. A statement row left waiting by
    // an earlier run would change these counts and stop the step before anything is applied.
    if (plan.vouchers.size() != 1 || plan.setAside.size() != 1)
        fail(QStringLiteral("bank statement"), accounts::statementVouchersQuestion(plan));
    accounts::applyStatementVouchers(db, plan);
    committed();
}

// The day's waiting NSE vouchers (the payment's copy, the bank sheet's
// receipt and payment, and the receipt saved from the bank's statement) released from the release list of the day, a type at
// a time: each voucher numbered on its type's counter of the day.
void releaseWaitingVouchers(db::Database &db, const std::function<void()> &committed)
{
    const QString day = Scenario::postingDate().toString(QStringLiteral("dd-MM-yyyy"));
    for (const auto &[type, vouchers] : {std::pair{QStringLiteral("BPV"), 2}, std::pair{QStringLiteral("BRV"), 2}}) {
        const accounts::VoucherReleasePlan plan = accounts::planDayRelease(db, QStringLiteral("NSE"), day, type, QStringLiteral("OP1"),
                                                                           QStringLiteral("10.0.0.7"), kScenarioCompany.left(3));
        const VoucherSetResult done = accounts::applyVoucherRelease(db, plan);
        // The comparison comes after the release has been applied, so a failure here leaves the
        // vouchers of this type released.
        if (done.vouchers != vouchers)
            fail(QStringLiteral("voucher release"), accounts::releaseDone(plan, done));
        committed();
    }
}

// A client's advance brokerage for the year, paid into the bank and keyed in
// the advance master with NSE ticked: NSE's bills draw the day's brokerage
// from it.
void keyAdvance(db::Database &db)
{
    // The exchange's parameters are set first: they switch the feature on for NSE and name the
    // bank code that serves as its contra account.
    db.exec(QStringLiteral("UPDATE {CUPARA} SET ADV_BROK_ENABLE = 'Y', ADV_BROK_CONTRA = 'HDFC01' WHERE EXCHANGE = 'NSE'"));
    brokerage::AdvanceEntry e;
    e.code = QStringLiteral("C0001");
    e.from = QDate(2025, 4, 1);
    e.to = QDate(2026, 3, 31);
    e.amount = Decimal(1000);
    e.nse = true;
    brokerage::saveAdvance(db, e, QStringLiteral("OP1"));
}

// Two clients who trade futures alone put on the per-lot scheme for the
// year, each with its I-Net opening date: C0011 at its own rate, C0038 at
// the all-clients rate. The scheme run prices their trades in place of the
// slab brokerage.
const QStringList kLotClients{QStringLiteral("C0011"), QStringLiteral("C0038")};

// Works in two passes: the first puts both clients on the LOT scheme, the second enters the rates,
// 15 for the first client and 12.50 for the all-clients owner. No entry is made for the second
// client, so that the fallback is exercised as well.
void keyLotScheme(db::Database &db)
{
    const brokerage::ChangeStamp stamp{QStringLiteral("OP1"), QStringLiteral("10.0.0.7")};
    for (const QString &client : kLotClients) {
        db.exec(QStringLiteral("UPDATE {CUPARTYMST} SET INTERNET_INTRODATE_FO = ? WHERE PAR_CODE = ?"), {QDate(2025, 4, 1), client});
        // The set is saved against the last one listed for the client. Calling last() requires
        // that list to hold at least one entry.
        brokerage::saveSchemeSet(db, client, brokerage::schemeSets(db, client).last(), std::nullopt,
                                 {{QStringLiteral("LOT"), QStringLiteral("M")}}, stamp);
    }
    const Decimal common = Decimal::fromString(QStringLiteral("12.50"));
    for (const auto &[owner, perLot] : {std::pair{kLotClients[0], Decimal(15)}, std::pair{brokerage::kAllClients, common}}) {
        brokerage::AdhocEntry e;
        e.client = owner;
        e.scheme = QStringLiteral("LOT");
        e.calcType = QStringLiteral("Value");
        e.unlimited = QStringLiteral("N");
        // Here too the last entry of the chain is chosen, and the chain must not be empty.
        e.chosen = brokerage::adhocChain(db, owner, e.scheme, e.calcType).list().last();
        // the one band the window offers
        e.bands = {{Decimal(1), Decimal::fromString(QStringLiteral("99999999999.99")), perLot, std::nullopt, std::nullopt,
                    QStringLiteral("Lower")}};
        brokerage::saveAdhoc(db, e);
    }
}

// The scheme brokerage of one exchange's day, as its window runs it after
// the recalculation: every trade of the scheme clients priced per lot,
// nothing billed yet, no client left without a rate or without brokerage.
void runLotScheme(db::Database &db, const QString &exchange)
{
    brokerage::SchemeRequest r;
    r.exchange = exchange;
    r.from = r.to = Scenario::tradeDate();
    r.user = QStringLiteral("OP1");
    const brokerage::SchemeResult out = brokerage::SchemeBrokerageRun(db, r);
    // Trades with status BF or CF are left out of the count. COALESCE turns a missing status into
    // a blank, without which a null would make NOT IN unknown and drop the ordinary trades that
    // carry no status.
    const qint64 trades =
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM {CUTRNMAST} WHERE EXCHANGE = ? AND TRADE_DATE = ? AND CLIENTCODE IN (?, ?) "
                                 "AND COALESCE(TRADESTATUS, ' ') NOT IN ('BF', 'CF')"),
                  {exchange, r.from, kLotClients[0], kLotClients[1]})
            .toLongLong();
    // The test for zero trades keeps 0 = 0 from passing as agreement. It also means that the
    // scheme clients must have trades on whichever exchange is passed in.
    if (out.lotTrades != trades || trades == 0 || out.orders != 0 || !out.billed.rows.isEmpty() || !out.noRate.rows.isEmpty())
        fail(QStringLiteral("scheme brokerage ") + exchange, out.summary());
    // The check for missing brokerage is made afresh after the run and covers the whole exchange
    // for the day, so a client outside the scheme who has no brokerage is caught as well.
    const brokerage::CheckList unpriced = brokerage::BrokerageCheck(exchange, r.from, r.to).rows(db);
    if (!unpriced.rows.isEmpty())
        fail(QStringLiteral("scheme brokerage ") + exchange,
             QStringLiteral("%1 clients without brokerage").arg(unpriced.rows.size()));
}

// NSE's stamp file of the day (type "01"), as the stamp window imports it;
// its client stamp agrees with the bills'.
void importStamp(db::Database &db)
{
    charges::StampImportRequest r;
    r.exchange = QStringLiteral("NSE");
    r.fileType = QStringLiteral("01");
    r.tradeDate = Scenario::tradeDate();
    r.path = qEnvironmentVariable("KOVRA_FIXTURES") + QStringLiteral("/e2e/stamp_nse_01.csv");
    r.proCode = QStringLiteral("PRO01");
    r.user = QStringLiteral("OP1");
    const charges::StampImportResult out = charges::importStampFile(db, r);
    if (out.rows == 0 || !out.missing.isEmpty())
        fail(QStringLiteral("stamp import"), out.message);
    // The file carries the clients' stamp alone: only the bills of the
    // clearing member and of the firm's own account stand apart.
    QStringList differ;
    for (const charges::StampMatchRow &row : charges::matchStamp(db, r.tradeDate, r.exchange))
        differ << QStringLiteral("%1 %2/%3").arg(row.code, row.fileStamp.toFixed(2), row.billStamp.toFixed(2));
    // The differences are compared as an ordered list of texts in the form "code file/bill".
    // "CLG01 0.00/130.00" says that the file has no stamp while the bill has 130.00. An additional
    // difference, a changed amount or another order of the rows fails the step.
    if (differ != QStringList{QStringLiteral("CLG01 0.00/130.00"), QStringLiteral("PRO01 0.00/-5.00")})
        fail(QStringLiteral("stamp matching"), differ.join(QStringLiteral(", ")));
}

// The file's client stamp posted to the exchange's stamp control account.
void postDayStamp(db::Database &db)
{
    charges::ClientStampRequest r;
    r.tradeDate = Scenario::tradeDate();
    r.exchange = QStringLiteral("NSE");
    r.fileType = QStringLiteral("01");
    r.controlAccount = QStringLiteral("STAMPDT");
    r.user = QStringLiteral("OP1");
    if (charges::postClientStamp(db, charges::planClientStamp(db, r)).lines == 0)
        fail(QStringLiteral("stamp posting"), QStringLiteral("nothing posted"));
}

// The provisional penalty on the day's NSE margin shortfall, as the penalty
// window proposes it: the exchange's control account, posted on the sixth
// working day.
void postProvisionalPenalty(db::Database &db)
{
    penalties::ProvisionalRequest r;
    r.exchange = QStringLiteral("NSE");
    r.tradeDate = Scenario::tradeDate();
    r.postingDate = penalties::provisionalPostingDate(db, r.tradeDate, r.exchange);
    r.controlAccount = penalties::penaltyControlAccount(db, r.exchange);
    r.user = QStringLiteral("OP1");
    r.machineIp = QStringLiteral("10.0.0.7");
    const penalties::ProvisionalPlan plan = penalties::planProvisionalPenalty(db, r);
    if (plan.clients == 0)
        fail(QStringLiteral("provisional penalty"), QStringLiteral("no client is short"));
    const penalties::ProvisionalResult out = penalties::applyProvisionalPenalty(db, plan);
    // What was written is held against the plan in clients and in lines. A difference would mean
    // that part of the planned posting was lost or added while applying it.
    if (out.clients != plan.clients || out.lines != plan.lines.size())
        fail(QStringLiteral("provisional penalty"), penalties::provisionalResultText(plan, out));
}

// NSE's penalty file of the day (type 1, with GST), posted three days
// after the provisional penalties, which it takes back on their own
// posting date.
void postPenaltyFile(db::Database &db, const QString &folder)
{
    // The date is worked out by the same call and arguments as in postProvisionalPenalty. That is
    // how the reversal finds those penalties and lands on the date they were posted.
    const QDate provisional = penalties::provisionalPostingDate(db, Scenario::tradeDate(), QStringLiteral("NSE"));
    penalties::ProvisionalReversalRequest back;
    back.exchange = QStringLiteral("NSE");
    back.tradeDate = Scenario::tradeDate();
    back.reversalDate = provisional;
    back.user = QStringLiteral("OP1");
    back.machineIp = QStringLiteral("10.0.0.7");
    // Checked ahead of the file's posting, so that a reversal which cannot be made is refused
    // before the file is touched.
    penalties::checkProvisionalReversal(db, back);
    penalties::PenaltyFileRequest r;
    r.exchange = QStringLiteral("NSE");
    r.tradeDate = Scenario::tradeDate();
    r.postingDate = charges::NextWorkingDay(db, provisional, r.exchange, 3);
    r.fileName = QDir(folder).filePath(Scenario::fileName(QStringLiteral("nse-penalty")));
    r.user = back.user;
    r.machine = back.machineIp;
    // The reversal is handed over as a function for the posting to call, and it works on the
    // database object it is given. The request is captured by copy, so the function does not
    // depend on the local variable. The number of reversed entries is its result.
    r.reverseProvisional = [back](db::Database &d) { return qint64(penalties::reverseProvisionalPenalties(d, back).reversed); };
    const penalties::PenaltyFileOutcome out = penalties::PostPenaltyFile(db, r);
    if (!out.withGst || out.records != 3 || out.reversalLines == 0)
        fail(QStringLiteral("penalty file"), out.message);
}

// The penalty letters of the day, one a client, as the letter window writes them.
void writePenaltyLetters(db::Database &db, const QString &folder)
{
    penalties::LetterChoice c;
    c.exchange = QStringLiteral("NSE");
    c.tradeDate = Scenario::tradeDate();
    const report::ReportTable rows = penalties::penaltyLetterRows(db, c);
    if (rows.rows.isEmpty())
        fail(QStringLiteral("penalty letters"), QStringLiteral("no client has a penalty letter"));
    const int code = int(rows.indexOf(QStringLiteral("PAR_CODE")));
    for (const QVariantList &row : rows.rows) {
        const QString path = penalties::exportPenaltyLetter(db, c, row.value(code).toString(), folder, QString(), kScenarioCompany);
        // The returned path alone is no proof of a letter, so the file is looked for on disk.
        if (!QFile::exists(path))
            fail(QStringLiteral("penalty letters"), QStringLiteral("no letter at ") + path);
    }
}

// "Update Deposit Margin" of the margin desk with the boxes it opens with:
// the clients' ledger balances as on the posting day, cash margin, other
// exchanges' margin and securities, no linked segment configured.
void updateDeposits(db::Database &db)
{
    margin::DepositRunInput in;
    in.marginDate = Scenario::tradeDate();
    in.asOnDate = Scenario::postingDate(); // the balances once the day's bills and the receipt are posted
    in.exchange = QStringLiteral("NSE");
    in.nextWorkingDay = Scenario::postingDate();
    in.links = margin::readSegmentLinks(db);
    in.user = QStringLiteral("OP1");
    in.machine = QStringLiteral("WS12");
    const margin::DepositRunResult out = margin::updateDepositMargin(db, in);
    if (out.clients == 0 || out.rows == 0)
        fail(QStringLiteral("deposit margin"), out.message());
}

// NSE's risk parameter file of the day imported, then the clients' SPAN
// margin worked out as on the day.
void runSpan(db::Database &db, const QString &folder)
{
    span::RiskImportRequest r;
    r.exchange = QStringLiteral("NSE");
    r.fileDate = Scenario::tradeDate();
    r.path = QDir(folder).filePath(Scenario::fileName(QStringLiteral("nse-risk")));
    r.user = QStringLiteral("OP1");
    const span::RiskImportResult in = span::importRiskParameters(db, r);
    if (in.futuresArrays != 3 || in.optionArrays != 2)
        fail(QStringLiteral("risk parameters"), in.summary());
    span::ClientSpanRequest c;
    c.exchange = QStringLiteral("NSE");
    c.asOn = Scenario::tradeDate();
    c.user = QStringLiteral("OP1");
    const span::ClientSpanResult out = span::runClientSpan(db, c);
    if (out.clients == 0)
        fail(QStringLiteral("SPAN"), out.summary());
}

// The incremental UCC file of NSE with the window's choices, its clients
// marked as sent.
void exportUcc(db::Database &db, const QString &folder)
{
    const QString into = makeDocumentFolder(folder, {QStringLiteral("ucc")});
    const exports::NseChoice choice;
    // The export gets two functions: the first writes the file when the run calls for it, the
    // second is shown what was written and accepts it. The proposed path is worked out inside the
    // first one, at the time of writing.
    const exports::UccOutcome out = exports::runUccExport(
        db, [&] { return exports::writeNseFile(db, choice, exports::nseProposedPath(db, into)); },
        [](const exports::UccWritten &) { return true; });
    // As many clients must be marked as sent as were written to the file. A client in the file
    // without a mark would be sent again by the next incremental export.
    if (out.file.written.isEmpty() || out.marked != out.file.written.size())
        fail(QStringLiteral("UCC export"), exports::uccSummary(out));
}

// The interest of the second half of June on the clients' debit balances at
// 18 % a year with GST, posted on the month's last day to the interest
// income account (the cycle made once, as the cycle window makes it).
void postInterest(db::Database &db)
{
    const QDate from(2025, 6, 16), to(2025, 6, 30);
    QString cycle;
    for (const accounts::InterestCycle &c : accounts::interestCycles(db))
        if (c.from == from && c.to == to)
            cycle = c.number;
    if (cycle.isEmpty())
        cycle = accounts::createInterestCycle(db, from, to);
    // The inputs are texts, as they would be typed, dates included. The posting date is taken from
    // the end of the period, 30-06-2025, which keeps the two in step.
    interest::PostingInputs in;
    in.calc.dateFrom = from.toString(QStringLiteral("dd-MM-yyyy"));
    in.calc.dateTo = to.toString(QStringLiteral("dd-MM-yyyy"));
    in.calc.rate = QStringLiteral("18");
    in.calc.cycleNo = cycle;
    in.calc.stax = QStringLiteral("Y");
    in.calc.user = QStringLiteral("OP1");
    in.postingDate = in.calc.dateTo;
    in.narration = QStringLiteral("INTEREST");
    in.controlAccount = QStringLiteral("INTINC");
    in.minimum = QStringLiteral("1");
    const interest::PostingPlan plan = interest::planPosting(db, in);
    if (plan.groups.isEmpty())
        fail(QStringLiteral("interest"), QStringLiteral("no client owes interest"));
    const interest::PostingResult r = interest::applyPosting(db, plan);
    // One entry is expected for each group of the plan, so a group that was planned but skipped
    // while posting is noticed.
    if (r.entries != plan.groups.size())
        fail(QStringLiteral("interest"), interest::postingDone(plan, r));
}

// Twenty units of silver received from the first client on MCX at 7,250,
// on the contract and the common delivery slab the desk keeps for it.
void postDelivery(db::Database &db, const Scenario &scenario)
{
    const QString contract = QStringLiteral("FUTCOMSILVER30JUN2025");
    // The test looks at the contract alone, yet it also decides whether the brokerage slab is
    // inserted. Both inserts share one transaction for that reason: a contract stored without its
    // slab would pass this test on the next run and the slab would stay missing.
    if (!db.exists(QStringLiteral("SELECT 1 FROM {COCONTRACTS} WHERE CONTNAME = ? AND EXCHANGE = 'MCX'"), {contract})) {
        db::Transaction t(db);
        db.exec(QStringLiteral("INSERT INTO {COCONTRACTS} (CONTNAME, EXCHANGE, SYMBOL, INSTRUMENT_TYPE, EXPIRYDATE, COMULTIPLIER, MKTLOT) "
                               "VALUES (?, 'MCX', 'SILVER', 'FUTCOM', ?, 1, 10)"),
                {contract, QDate(2025, 6, 30)});
        db.exec(QStringLiteral("INSERT INTO {CUBROKSLAB} (SLB_CLIENTCD, EXCHANGE, SLB_BROKTYPE, SLB_SYMBOL, SLB_INSTRUMENT, SLBFROM, SLBTO, "
                               "BROKTYPE, FIXEDBROK, FIXMIN) VALUES ('COMMON', 'MCX', 'DL', 'SILVER', 'AllTyp', ?, ?, 'Value', 0.05, 2)"),
                {QDate(2025, 4, 1), QDate(2050, 12, 31)});
        t.commit();
    }
    delivery::DeliveryRequest r;
    r.exchange = QStringLiteral("MCX");
    r.dateText = Scenario::tradeDate().toString(QStringLiteral("dd-MM-yyyy"));
    r.expiryText = QStringLiteral("30-06-2025");
    r.contractName = contract;
    r.clientCode = scenario.clients().first();
    r.qtyText = QStringLiteral("20");
    r.priceText = QStringLiteral("7250");
    r.loginUser = QStringLiteral("OP1");
    r.machine = QStringLiteral("10.0.0.21");
    // With 20 units at 7,250 and the contract's multiplier of 1, the goods come to 20 x 7,250 =
    // 145,000. The number of ledger lines saved must equal the number planned.
    const delivery::DeliveryPlan plan = delivery::planDelivery(db, r);
    const delivery::DeliverySaved saved = delivery::saveDelivery(db, plan);
    if (saved.ledgerLines != plan.lines.size())
        fail(QStringLiteral("delivery"), delivery::deliveryDone(saved));
}

// NCDEX's exchange parameters and two contracts of the desk, once.
void keyNcdexMasters(db::Database &db)
{
    if (db.exists(QStringLiteral("SELECT 1 FROM {CUPARA} WHERE EXCHANGE = 'NCDEX'")))
        return;
    db::Transaction t(db);
    db.exec(QStringLiteral("INSERT INTO {CUPARA} (EXCHANGE, COMPANY, STAXPER, STAXPER_OLD, NEWSTAXDATE, STAXCD, BROKACCOUNT, COMCMID, "
                           "COMCLGBANK, PREMDISCOUNTCODE, SALESTAXCONTROLACCOUNT_LST, SALESTAXCONTROLACCOUNT_CST) VALUES "
                           "('NCDEX', 'Kovra Scenario Broking', 18, 0, ?, 'STAX', 'BROK', 'CLG01', 'CLGBANK', 'PREMDISC', 'LSTAX', 'CSTAX')"),
            {QDate(2017, 7, 1)});
    // The names are put together like the silver contract's, giving FUTCOMGOLD30JUN2025 and
    // FUTCOMCOTTON30JUN2025. GOLD has a multiplier of 1 and COTTON of 100.
    for (const auto &[symbol, multiplier] : {std::pair{"GOLD", 1}, std::pair{"COTTON", 100}})
        db.exec(QStringLiteral("INSERT INTO {COCONTRACTS} (CONTNAME, EXCHANGE, SYMBOL, INSTRUMENT_TYPE, EXPIRYDATE, COMULTIPLIER, MKTLOT, "
                               "DELVLOT) VALUES (?, 'NCDEX', ?, 'FUTCOM', ?, ?, 1, 1)"),
                {QString(QStringLiteral("FUTCOM") + QLatin1String(symbol) + QStringLiteral("30JUN2025")), QString::fromLatin1(symbol),
                 QDate(2025, 6, 30), multiplier});
    t.commit();
}

// NCDEX's delivery obligations of the day: two settlements' files, GOLD and
// COTTON, imported; three obligations given to clients (one with brokerage
// and service tax); the day's pay-outs posted, taken back and posted again.
void postObligationDay(db::Database &db, const Scenario &scenario, const QString &folder, const std::function<void()> &committed)
{
    keyNcdexMasters(db);
    const QString day = Scenario::tradeDate().toString(QStringLiteral("dd-MM-yyyy"));
    const QDir dir(folder);
    // Each file starts with a header line giving the date and settlement number, followed by its
    // obligations. The date 16062025 is fixed text, whereas the request passes the scenario's
    // trade date, so the two have to be changed together.
    for (const auto &[name, text] :
         {std::pair{"NCDEX_OBL_1.csv", "NCDEX,OBL,16062025,N,2025111\n101,GOLD,WH01,INE001A,10,0,0,72000\n"
                                       "102,COTTON,WH02,INE002A,0,40,25000,0\n"},
          std::pair{"NCDEX_OBL_2.csv", "NCDEX,OBL,16062025,N,2025112\n201,GOLD,WH01,INE001A,5,0,0,36000\n"}}) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            fail(QStringLiteral("obligations"), path);
        f.write(text);
        // Closed by hand because the planning below reads the same path while f is still in scope;
        // unwritten data could otherwise be missed.
        f.close();
        const delivery::ObligationPlan plan =
            delivery::planObligationImport(db, {QStringLiteral("NCDEX"), day, QStringLiteral("30-06-2025"), path, QStringLiteral("OP1"),
                                                QStringLiteral("10.0.0.21")});
        delivery::importObligations(db, plan);
        committed();
    }
    const QStringList clients = scenario.clients();
    // The tuples name settlement, obligation number, position of the client in the scenario's
    // list, direction, quantity and brokerage. Obligations 101 and 201 are given out in full, 10
    // and 5; of the 40 in 102 only 15 are allocated. Positions count from 0, so 1 is the second
    // client.
    for (const auto &[settNo, number, client, delivered, qty, brokerage] :
         {std::tuple{"2025111", "101", 1, true, "10", "0.5"}, std::tuple{"2025111", "102", 2, false, "15", ""},
          std::tuple{"2025112", "201", 3, true, "5", ""}}) {
        delivery::AllocationRequest r;
        // The obligation's id is looked up by report date, settlement and number, which are the
        // values written into the files above. If no row matches, the id becomes 0.
        r.obligationId = db.scalar(QStringLiteral("SELECT CODELIVERY_ID FROM {CODELIVERY} WHERE RECORDTYPE = '1' AND EXCHANGE = 'NCDEX' "
                                                  "AND REPORTDATE = ? AND SETTNO = ? AND DELVRECVNO = ?"),
                                   {Scenario::tradeDate(), QString::fromLatin1(settNo), QString::fromLatin1(number)})
                             .toLongLong();
        r.delivered = delivered;
        r.deliveryText = day;
        r.qtyText = QString::fromLatin1(qty);
        r.clientCode = clients.value(client);
        r.brokeragePerText = QString::fromLatin1(brokerage);
        // Service tax follows from the brokerage text, so it applies to obligation 101 with its
        // 0.5 and not to the two whose text is empty.
        r.serviceTaxApplied = !r.brokeragePerText.isEmpty();
        r.loginUser = QStringLiteral("OP1");
        r.machine = QStringLiteral("10.0.0.21");
        delivery::saveAllocation(db, delivery::planAllocation(db, r));
        committed();
    }
    const delivery::ObligationPostingRequest post{QStringLiteral("NCDEX"), day, QStringLiteral("19-06-2025"), QStringLiteral("OP1"),
                                                  QStringLiteral("10.0.0.21")};
    // The plan is made anew on each call, because the reversal in between changes what is there to
    // be posted. All three allocations are expected both times; fewer on the second call would
    // show that the reversal had not freed them.
    const auto postDay = [&] {
        const delivery::ObligationPostingPlan plan = delivery::planObligationPosting(db, post);
        const delivery::ObligationPostingResult res = delivery::postObligations(db, plan);
        if (res.allocations != 3)
            fail(QStringLiteral("obligation posting"), delivery::obligationPostingDone(plan, res));
        committed();
    };
    postDay();
    // the desk takes the day's posting back and posts it again
    delivery::reverseObligationPosting(db, delivery::planObligationReversal(db, post));
    committed();
    postDay();
}

// Two MCX deliveries of silver typed in the delivery grid and saved with
// "Posting ": the fifth client delivers 5, the sixth takes 3 back.
void postMcxDeliveries(db::Database &db, const Scenario &scenario)
{
    delivery::McxRequest r;
    r.exchange = QStringLiteral("MCX");
    // delivered the next day (a delivery's ledger lines count in the contract
    // notes of their delivery date) and posted on the settlement day
    r.deliveryText = QStringLiteral("17-06-2025");
    r.expiryText = QStringLiteral("30-06-2025");
    r.postingText = QStringLiteral("19-06-2025");
    r.posting = true;
    r.loginUser = QStringLiteral("OP1");
    r.machine = QStringLiteral("10.0.0.21");
    // The positions 4 and 5 count from 0 and pick the fifth and sixth client. The sign of the
    // quantity gives the direction, so -3 is the line on which the client takes silver back.
    for (const auto &[client, qty, price] : {std::tuple{4, "5", "7260"}, std::tuple{5, "-3", "7255.5"}}) {
        delivery::McxLine l;
        l.clientCode = scenario.clients().value(client);
        l.clientName = db.scalar(QStringLiteral("SELECT PAR_NAME FROM {CUPARTYMST} WHERE PAR_CODE = ?"), {l.clientCode}).toString();
        l.contractName = QStringLiteral("FUTCOMSILVER30JUN2025");
        l.qtyText = QString::fromLatin1(qty);
        l.priceText = QString::fromLatin1(price);
        // The brokerage is worked out from the client and price, as text like the other fields.
        // The parsed price is dereferenced without a test, so a price typed above must be a valid
        // number.
        l.brokText = delivery::mcxDeliveryBrokerage(db, l.clientCode, r.exchange, *Decimal::parse(l.priceText)).toString();
        r.lines << l;
    }
    const delivery::McxSaved saved = delivery::saveMcxDeliveries(db, delivery::planMcxDeliveries(db, r));
    // Four ledger lines in total are expected for the two deliveries. Adding a line to the grid
    // changes this number.
    if (saved.ledgerLines != 4)
        fail(QStringLiteral("MCX deliveries"), delivery::mcxSavedText(saved));
}

// MCX's additional margins of the day and of the next working day, each
// imported from the exchange's file of five clients and posted; the next
// day's posting reverses the day's.
void postCommodityMargins(db::Database &db, const Scenario &scenario, const QString &folder, const std::function<void()> &committed)
{
    const QStringList clients = scenario.clients().mid(0, 5);
    // Each pair holds the margin day and the day whose margins are to be reversed. The second pair
    // names the trade date as the day to reverse, which is the day the first pair has just posted.
    const QList<QPair<QDate, QDate>> days = {{Scenario::tradeDate(), Scenario::previousDay()},
                                             {Scenario::postingDate(), Scenario::tradeDate()}};
    for (int d = 0; d < days.size(); ++d) {
        const QDate day = days.at(d).first;
        QByteArray lines;
        // The amount is 1000 + 250 x i + 100 x d with .50 added as text. The first client gets
        // 1000.50 on the first day; the third client on the second day gets 1000 + 500 + 100, that
        // is 1600.50. Amounts thus differ between clients and between days, so a mix-up would
        // show.
        for (int i = 0; i < clients.size(); ++i)
            lines += QStringLiteral("%1,SILVER,FUT,30062025,ADM,%2,X,X,%3.50\r\n").arg(i + 1).arg(clients.at(i)).arg(1000 + 250 * i + 100 * d).toLatin1();
        const QString path = QDir(folder).filePath(QStringLiteral("addmargin_%1.txt").arg(day.toString(QStringLiteral("ddMMyyyy"))));
        QFile f(path);
        // The write is checked by its length, so a file cut short by a full disk is reported here
        // and not as a wrong count in the import.
        if (!f.open(QIODevice::WriteOnly) || f.write(lines) != lines.size())
            fail(QStringLiteral("commodity margins"), QStringLiteral("cannot write ") + path);
        f.close();
        margin::AdditionalMarginRequest in;
        in.exchange = QStringLiteral("MCX");
        in.marginDate = day;
        in.path = path;
        in.basis = QStringLiteral("Actual");
        in.user = QStringLiteral("OP1");
        const margin::AdditionalMarginResult imported = margin::importAdditionalMargins(db, in);
        // Every line must be stored and no client code left unmapped, since the posting below
        // expects the same number of clients.
        if (imported.stored != clients.size() || imported.unmapped != 0)
            fail(QStringLiteral("commodity margins"), imported.summary());
        committed();
        margin::OlderPostingRequest post;
        post.kind = margin::OlderMarginKind::Additional;
        post.exchange = QStringLiteral("MCX");
        post.postingDate = day;
        post.reverseDate = days.at(d).second;
        post.controlAccount = QStringLiteral("EMARG");
        post.user = QStringLiteral("OP1");
        const margin::OlderPostingPlan plan = margin::planOlderPosting(db, post);
        // Checked before anything is applied. The first day must find nothing to reverse, so no
        // additional margins may be posted for the previous day; the second must find two lines a
        // client, 2 x 5 = 10 with five clients.
        if (plan.clients != clients.size() || plan.reversed != (d == 0 ? 0 : 2 * clients.size()))
            fail(QStringLiteral("commodity margins"), margin::olderPostingQuestion(plan));
        margin::applyOlderPosting(db, plan);
        committed();
    }
}

} // namespace

// Posts the NSE margins that are already imported; runDay calls it right after the import in the
// Margins step. A Refusal raised here reaches an outside caller as it is, since only runDay turns
// it into a runtime_error.
void postMargins(db::Database &db)
{
    margin::MarginPostingRequest post;
    post.basics = {QStringLiteral("NSE"), Scenario::tradeDate(), Scenario::previousDay(), Scenario::tradeDate(),
                   QStringLiteral("EMARG"), QStringLiteral("OP1")};
    margin::applyMarginPosting(db, margin::planMarginPosting(db, post));
}

// Gives callers outside this source access to postDayStamp, which is local to it. The stamp file
// must have been imported before.
void postStamp(db::Database &db) { postDayStamp(db); }

// The one place that decides where an exchange's notes lie, for example /tmp/day/notes/NSE for the
// folder /tmp/day. writeNotes and mailNotes both use it, so the mail run looks where the pages
// were written.
QString notesFolder(const QString &folder, const QString &exchange)
{
    return QDir(folder).filePath(QStringLiteral("notes/") + exchange);
}

// Collects and mails the day's contract notes one exchange after another and returns a line of
// counts for each. It is not a step of runDay: the notes have to be written beforehand by its
// Notes step.
QStringList mailNotes(db::Database &db, const QString &folder, const QString &company)
{
    const mail::CertificateStore store = mail::CertificateStore::open(company);
    // Tested before first() is called, as that requires a list that is not empty. The first
    // certificate is then used both for collecting and for mailing.
    if (store.certificates().isEmpty())
        fail(QStringLiteral("mail"), QStringLiteral("the certificate store holds no certificate"));
    const QString certificate = store.certificates().first().entry();
    const MailSettings smtp = mail::smtpForRun(db, company);
    const QString day = Scenario::tradeDate().toString(QStringLiteral("dd-MM-yyyy"));
    QStringList out;
    for (const QString &exchange : Scenario::exchanges()) {
        mail::CollectRequest c;
        c.digitalId = certificate;
        c.documentType = QStringLiteral("CONTRACT_NOTE");
        c.dateText = day;
        // DayFolder adds the day's part to the exchange's folder, so notes of another date in the
        // same base folder are not collected.
        c.dataFolder = contractnotes::DayFolder(notesFolder(folder, exchange), Scenario::tradeDate());
        c.exchange = exchange;
        c.uploadPath = mail::companyUploadPath(db, QString());
        c.userId = QStringLiteral("OP1");
        const mail::Collection collected = mail::collectDocuments(db, c);
        mail::MailRunRequest r;
        r.certificateEntry = certificate;
        r.documentType = c.documentType;
        r.dateText = day;
        r.dataPath = c.dataFolder;
        r.exchange = exchange;
        r.path = mail::MailPath::Smtp;
        r.mailBody = QStringLiteral("Dear client, your contract note of the day is attached.");
        r.sender = QStringLiteral("op1");
        r.company = company;
        // The rows to mail are taken from what the collection accepted, so documents it rejected
        // as unknown are not sent but still show up in the count.
        for (const mail::CollectedDocument &d : collected.documents)
            r.rows << mail::MailRunRow{d.code, d.uploadPath};
        mail::checkMailRun(r);
        const mail::MailRunResult res = mail::runMail(db, r, &store, smtp);
        // A stopped run or a failed message ends the step. Clients without an address do not: they
        // are counted and reported in the line returned, as in "mail NSE collected 12 unknown 0
        // sent 11 without address 1".
        if (!res.stopped.isEmpty() || res.failed != 0)
            fail(QStringLiteral("mail ") + exchange, res.stopped + QLatin1Char(' ') + res.problems.join(QLatin1Char('|')));
        out << QStringLiteral("mail %1 collected %2 unknown %3 sent %4 without address %5")
                   .arg(exchange)
                   .arg(collected.accepted)
                   .arg(collected.rejected)
                   .arg(res.sent)
                   .arg(res.rejected);
    }
    return out;
}

// Another way to bill the day than the Bills step of runDay, made through the range run with a
// range of one day. Trades and brokerage have to be in place. The callback may be empty here, as
// it is tested before each call.
void runBillsByRange(db::Database &db, const std::function<void()> &afterEachRun)
{
    billing::BillRunRequest base;
    base.user = QStringLiteral("OP1");
    base.loginId = QStringLiteral("op1");
    base.machine = QStringLiteral("10.0.0.7");
    base.appVersion = QStringLiteral("1.0.0");
    const QDate day = Scenario::tradeDate();
    for (const QString &exchange : {QStringLiteral("NSE"), QStringLiteral("MCX")}) {
        base.exchange = exchange;
        const QList<billing::RangeDay> days = billing::BillingStat(db, exchange, day, day, {}, CompanySettings::defaults());
        // The function passed in sees each line as it is produced, so the callback runs while the
        // range is still being worked on, and only for lines that were billed.
        const QList<billing::RangeLine> lines = billing::RunRange(db, base, days, {}, {}, {}, [&](const billing::RangeLine &l) {
            if (l.kind == billing::RangeLine::Kind::Billed && afterEachRun)
                afterEachRun();
        });
        for (const billing::RangeLine &l : lines)
            if (l.kind != billing::RangeLine::Kind::Billed)
                fail(QStringLiteral("range bills ") + exchange, billing::RangeReport(lines));
        if (exchange == QLatin1String("NSE")) {
            // NSE's option bills are posted on their own with a full day request. The copy keeps
            // the user and machine fields of base while the bill type and dates are added, and
            // leaves base unchanged for MCX.
            billing::BillRunRequest options = base;
            options.billType = charges::kOptDly;
            options.tradeDate = day;
            options.postingDate = Scenario::postingDate();
            options.previousDay = Scenario::previousDay();
            const billing::DayOutcome out = billing::PostDay(db, options);
            if (out.status != billing::DayOutcome::Status::Posted)
                fail(QStringLiteral("bills NSE OPTDLY"), out.message);
            if (afterEachRun)
                afterEachRun();
        }
    }
}

// Runs the steps from "from" up to and including "upTo" in the order written here. Starting later
// than Masters requires a database and folder that already hold the results of the steps left out.
// The callback may be empty. A Refusal from any step comes out as a std::runtime_error.
void runDay(db::Database &db, const Scenario &scenario, const QString &folder, Step from, Step upTo,
            const std::function<void()> &afterEachRun)
{
    const QDir dir(folder);
    // The steps are compared by their enum values, so the order of Step's members decides what a
    // range takes in. With both ends at Step::Stamp just the stamp step runs; with "from" behind
    // "upTo" nothing runs.
    auto runs = [&](Step s) { return int(from) <= int(s) && int(s) <= int(upTo); };
    // Wraps the optional callback so that the steps can call it without a test. It is passed on to
    // the helpers that commit several times.
    auto committed = [&] {
        if (afterEachRun)
            afterEachRun();
    };
    try {
        if (runs(Step::Masters)) {
            scenario.writeMasters(db);
            scenario.writeDayFiles(folder);
        }
        if (runs(Step::Prices)) {
            importPrices(db, market::PriceFormat::CsvFut, QStringLiteral("NSE"), dir.filePath(Scenario::fileName(QStringLiteral("nse-fut-prices"))));
        importPrices(db, market::PriceFormat::CsvOpt, QStringLiteral("NSE"), dir.filePath(Scenario::fileName(QStringLiteral("nse-opt-prices"))));
        importPrices(db, market::PriceFormat::Mcx, QStringLiteral("MCX"), dir.filePath(Scenario::fileName(QStringLiteral("mcx-prices"))));
            importRefRates(db, dir.filePath(Scenario::fileName(QStringLiteral("ref-rates"))));
            // the demo company's masters come from the program: the day's own entries start here
            keyAdvance(db);
            // Advance and scheme are entered in the Prices step, ahead of the brokerage and bills
            // that depend on them. A run that starts at a later step does not enter them.
            keyLotScheme(db);
        }
        if (runs(Step::Trades)) {
            importTrades(db, QStringLiteral("NSE"), dir.filePath(Scenario::fileName(QStringLiteral("nse-trades"))));
            committed();
            importTrades(db, QStringLiteral("MCX"), dir.filePath(Scenario::fileName(QStringLiteral("mcx-trades"))));
            committed();
            // The presence of the trade file stands for the whole commodity preparation, the GOLD
            // contract in the database included. The folder and the database therefore belong
            // together: a used folder with a new database would skip the insert of the contract.
            if (!QFile::exists(dir.filePath(QStringLiteral("commodity-trades.csv"))))
                writeCommodityDay(db, folder);
            importCommodityTrades(db, folder);
            committed();
            generateOpeningPositions(db, folder);
            committed();
            // Comes last on purpose, because it expects the imported trades marked and the opening
            // pairs carried forward.
            checkNothingToReverse(db);
        }
        for (const QString &exchange : Scenario::exchanges()) {
            // The step is the same for the whole loop, so leaving at the first exchange skips the
            // loop altogether.
            if (!runs(Step::Brokerage))
                break;
            brokerage::RecalcRequest r;
            r.exchange = exchange;
            r.from = r.to = Scenario::tradeDate();
            r.workTables = true;
            r.user = QStringLiteral("OP1");
            // The work tables are prepared again for each exchange, before the recalculation that
            // is told to use them.
            brokerage::PrepareRecalcWorkTables(db);
            const brokerage::RecalcResult result = brokerage::BrokerageRecal(db, r);
            for (const brokerage::PassResult &pass : result.passes)
                if (!pass.notDefined.isEmpty())
                    fail(QStringLiteral("brokerage ") + exchange, QStringLiteral("brokerage not defined for %1 rows").arg(pass.notDefined.rows.size()));
            committed();
        }
        // A loop of its own, after the recalculation of all exchanges, because the scheme's price
        // is to replace the slab brokerage written there.
        for (const QString &exchange : Scenario::exchanges()) {
            if (!runs(Step::Scheme))
                break;
            runLotScheme(db, exchange);
            committed();
        }
        // the futures' daily bills, the expiring futures' bills, the options' bills
        const QList<QPair<QString, QString>> bills = {
            {QStringLiteral("NSE"), charges::kDlyMtm}, {QStringLiteral("NSE"), charges::kOptDly},
            {QStringLiteral("MCX"), charges::kDlyMtm}, {QStringLiteral("MCX"), charges::kDlyExp}};
        for (const auto &[exchange, billType] : bills) {
            if (!runs(Step::Bills))
                break;
            billing::BillRunRequest r;
            r.billType = billType;
            r.exchange = exchange;
            r.tradeDate = Scenario::tradeDate();
            r.postingDate = Scenario::postingDate();
            r.previousDay = Scenario::previousDay();
            r.user = QStringLiteral("OP1");
            r.loginId = QStringLiteral("op1");
            r.machine = QStringLiteral("10.0.0.7");
            r.appVersion = QStringLiteral("1.0.0");
            const billing::DayQuestions q = billing::CheckDay(db, r);
            // In the window these findings would be put to the operator as questions. Nobody
            // answers here, so a missing reference rate or a client without brokerage stops the
            // run before the bill is posted.
            if (q.refRateMissing || !q.clientsWithoutBrokerage.isEmpty())
                fail(QStringLiteral("bills %1 %2").arg(exchange, billType), QStringLiteral("the day is not ready to bill"));
            const billing::DayOutcome out = billing::PostDay(db, r);
            if (out.status != billing::DayOutcome::Status::Posted)
                fail(QStringLiteral("bills %1 %2").arg(exchange, billType), out.message);
            committed();
        }
        if (runs(Step::Notes))
            for (const QString &exchange : Scenario::exchanges())
                writeNotes(db, folder, exchange);
        if (runs(Step::Margins)) {
            margin::ImportRequest r;
            r.exchange = QStringLiteral("NSE");
            r.tradeDate = Scenario::tradeDate();
            r.path = dir.filePath(Scenario::fileName(QStringLiteral("nse-margins")));
            r.box = QStringLiteral("Text3");
            r.proCode = QStringLiteral("PRO01");
            r.user = QStringLiteral("OP1");
            const margin::ImportOutcome in = margin::importMarginFile(db, margin::MarginReader::NseMg13, r);
            // The number imported must equal the number of margins the scenario defines, so a line
            // dropped by the reader is noticed before the posting.
            if (in.kind != margin::ImportOutcome::Kind::Imported || in.count != scenario.nseMargins().size())
                fail(QStringLiteral("margins"), in.text);
            postMargins(db);
        }
        // The voucher steps build on one another from here: the copy needs the released payment,
        // and the final release counts what the copy, the bank sheet and the statement left
        // waiting.
        if (runs(Step::Vouchers))
            keyVouchers(db);
        if (runs(Step::VoucherCopy)) {
            copyPayment(db);
            committed();
        }
        if (runs(Step::VoucherImport)) {
            importBankSheet(db, folder);
            committed();
        }
        if (runs(Step::BankStatement))
            saveStatementRows(db, committed);
        if (runs(Step::VoucherRelease))
            releaseWaitingVouchers(db, committed);
        // Import and posting form one step, and the posting uses what the import has just stored.
        // The NSE bills must be there already for the matching.
        if (runs(Step::Stamp)) {
            importStamp(db);
            committed();
            postDayStamp(db);
            committed();
        }
        if (runs(Step::Penalty)) {
            postProvisionalPenalty(db);
            committed();
        }
        // Follows the provisional penalty, whose entries it takes back.
        if (runs(Step::PenaltyFile)) {
            postPenaltyFile(db, folder);
            committed();
        }
        if (runs(Step::Letters))
            writePenaltyLetters(db, folder);
        if (runs(Step::Deposit))
            updateDeposits(db);
        if (runs(Step::Span))
            runSpan(db, folder);
        if (runs(Step::Ucc))
            exportUcc(db, folder);
        if (runs(Step::Interest)) {
            postInterest(db);
            committed();
        }
        // Stands ahead of the McxDeliveries step, which uses the silver contract stored here.
        if (runs(Step::Delivery)) {
            postDelivery(db, scenario);
            committed();
        }
        if (runs(Step::CommodityMargin))
            postCommodityMargins(db, scenario, folder, committed);
        // The calculation is reported as committed before the posting starts, so a caller can look
        // at the state between the two.
        if (runs(Step::Stt)) {
            calculateDayStt(db);
            committed();
            postDayStt(db);
            committed();
        }
        if (runs(Step::Obligations))
            postObligationDay(db, scenario, folder, committed);
        if (runs(Step::McxDeliveries)) {
            postMcxDeliveries(db, scenario);
            committed();
        }
    } catch (const Refusal &e) {
        // Gives a refusal the same form as the other failures, "refused: " with its text, so a
        // caller has one kind of exception to handle for both. Other exceptions pass through as
        // they are.
        fail(QStringLiteral("refused"), e.text());
    }
}

} // namespace kovra::e2e
