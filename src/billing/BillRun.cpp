/*
 * Works one trade date's bills of one bill type on one exchange, from taking back an earlier run
 * to closing the day. CheckDay comes first: it throws a DayRefusal or returns the questions for
 * the operator. PostDay then calls workDay, which cancels, builds position rows and groups,
 * computes the bills, posts them, closes the day and checks the balance in a single transaction.
 * With a confirmation the day is worked twice: first without a commit, to show the outcome, then
 * again, kept if it comes out the same. RunContext travels through the steps with the request, the
 * company settings and run.step, the number that a database error is reported with.
 */
#include "billing/BillRun.h"
#include "schema/TradeTables.h"

#include "brokerage/ExpiryBrokerage.h"

#include "billing/BillChecks.h"
#include "billing/BillRunSteps.h"
#include "billing/OptionRun.h"
#include "billing/BillPosting.h"
#include "billing/OfflineCharges.h"
#include "billing/PositionRows.h"
#include "brokerage/AdvanceBrokerage.h"
#include "charges/BillBuilder.h"
#include "charges/BillGst.h"
#include "charges/BillRecord.h"
#include "brokerage/BrokeragePostings.h"
#include "charges/DayCharges.h"
#include "charges/ScripSummary.h"
#include "charges/TaxMasters.h"
#include "charges/WorkingDays.h"
#include "common/CrossCurrency.h"
#include "common/DataLocks.h"
#include "common/DayLock.h"
#include "common/ExchangeParams.h"
#include "common/Lookups.h"
#include "core/Counted.h"
#include "db/BulkLoad.h"
#include "db/Clock.h"
#include "db/Database.h"
#include "db/Dialect.h"

#include <QSet>

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <unordered_map>
#include <vector>

namespace kovra::billing {

using namespace charges;

namespace billrun_detail {

// Splits the futures trades between the two futures runs without overlap: a trade expiring on its
// own trade date belongs to the kDlyExp run, one expiring later to the daily run. Any type other
// than kDlyExp gets the second condition. The text holds no placeholder, so it can stand between
// other conditions without shifting the order of the binds.
QString expiryCondition(const QString &billType)
{
    return billType == kDlyExp ? QStringLiteral("EXPIRYDATE = TRADE_DATE") : QStringLiteral("EXPIRYDATE <> TRADE_DATE");
}

// Must run inside the caller's transaction, ahead of everything that writes: the deletes here and
// the rows written afterwards have to stand or fall together. It clears what this bill type and
// client selection left, and leaves the rows of the other futures bill type to that type's own
// run.
void cancelPrevious(db::Database &db, RunContext &run)
{
    const BillRunRequest &r = run.r;
    if (isOptionBill(r.billType)) {
        cancelOptionBills(db, run);
        return;
    }
    // LogBills is handed the selection and not the bills themselves, so the DELETE entry is made
    // while they are still stored. taxPhase makes the matching ADD entry after its insert.
    LogBills(db, r.tradeDate, r.exchange, prefixesOf(r.billType), r.client,
             {QStringLiteral("DELETE"), r.user.toUpper(), r.machine, r.appVersion});
    run.status(QStringLiteral("Cancelling Previous Bill"));
    {
        // The placeholders are filled by position. Date and exchange go in first, and
        // billCondition is given the list to add to, so its text has to stay at the end of the
        // statement. The list is built afresh for each delete because the condition may have
        // extended it.
        QVariantList binds{r.tradeDate, r.exchange};
        const QString cond = billCondition(QStringLiteral("BILLNO"), r, binds);
        db.exec(QStringLiteral("DELETE FROM {PARTYTRN} WHERE TR_DATE = ? AND EXCHANGE = ? AND ") + cond, binds);
    }
    // The step is set before the work it stands for: a failure in the CUSTOCKTRN delete is
    // reported with 50, one in the CUBILL or CUTRNMAST_SUMM delete with 51. A statement added here
    // needs its place in that order, or the message points to the wrong stage.
    run.step = 50;
    {
        QVariantList binds{r.tradeDate, r.exchange};
        const QString cond = billCondition(QStringLiteral("BILLNO"), r, binds);
        db.exec(QStringLiteral("DELETE FROM {CUSTOCKTRN} WHERE VALUE_DATE = ? AND EXCHANGE = ? AND ") + cond, binds);
    }
    run.step = 51;
    {
        QVariantList binds{r.tradeDate, r.exchange};
        const QString cond = billCondition(QStringLiteral("BILLNO"), r, binds);
        db.exec(QStringLiteral("DELETE FROM {CUBILL} WHERE BDATE = ? AND EXCHANGE = ? AND ") + cond, binds);
    }
    {
        QVariantList binds{r.tradeDate, r.exchange};
        const QString client = clientCondition(QStringLiteral("CLIENTCODE"), r.client, binds);
        db.exec(QStringLiteral("DELETE FROM {CUTRNMAST_SUMM} WHERE TRADE_DATE = ? AND EXCHANGE = ? AND INSTRUMENT_TYPE LIKE 'FUT%' AND ")
                    + expiryCondition(r.billType) + client,
                binds);
    }
    run.step = 52;
    run.status(QStringLiteral("Removing the generated rows"));
    // Only a Delete Only run clears the posting flag. A run that goes on to post marks the trades
    // again as it reads them.
    if (r.deleteOnly) {
        QVariantList binds{r.tradeDate, r.exchange};
        const QString client = clientCondition(QStringLiteral("CLIENTCODE"), r.client, binds);
        db.exec(QStringLiteral("UPDATE {CUTRNMAST} SET POSTINGFLAG = NULL WHERE TRADE_DATE = ? AND EXCHANGE = ? "
                               "AND INSTRUMENT_TYPE LIKE 'FUT%' AND ")
                    + expiryCondition(r.billType) + client,
                binds);
    }
    run.step = 53;
    {
        QVariantList binds{r.tradeDate, r.exchange};
        const QString client = clientCondition(QStringLiteral("CLIENTCODE"), r.client, binds);
        // The expiry run generates CL rows and the daily run BF and CF rows, so each removes its
        // own kind and leaves the other's. In the expiry delete, COALESCE turns a missing BROKTYPE
        // into 'NN': a bare NULL <> 'DL' is not true in SQL, and such a row would stay behind and
        // be generated a second time.
        if (r.billType == kDlyExp)
            db.exec(QStringLiteral("DELETE FROM {CUTRNMAST} WHERE TRADE_DATE = ? AND EXCHANGE = ? AND TRADESTATUS = 'CL' AND ")
                        + schema::positionRowsSql()
                        + QStringLiteral(" AND COALESCE(BROKTYPE, 'NN') <> 'DL' AND EXPIRYDATE = TRADE_DATE")
                        + client,
                    binds);
        else
            db.exec(QStringLiteral("DELETE FROM {CUTRNMAST} WHERE TRADE_DATE = ? AND EXCHANGE = ? AND TRADESTATUS IN ('BF', 'CF') AND ")
                        + schema::positionRowsSql()
                        + client,
                    binds);
    }
    run.step = 54;
    run.status(QStringLiteral("Cancelling the brokerage transfer"));
    // A run that posts again rebuilds the day's transfer when it closes. Delete
    // Only rebuilds it now from the bills that stay (another client's, another
    // bill type's), so that only the cancelled bills' brokerage leaves the
    // brokerage accounts.
    brokerage::PostBrokTransfer(db, r.tradeDate, r.exchange, paraText(db, r.exchange, "BROKACCOUNT"), paraText(db, r.exchange, "COMBROKCODE"),
                     !r.deleteOnly);
    run.step = 55;
    // The exchange's day flag goes with any cancel, also one client's: the
    // day is no longer wholly posted until a run marks it again.
    db.exec(QStringLiteral("UPDATE {DAYTASK} SET DLYMTM = NULL WHERE EXCHANGE = ? AND DDATE = ?"), {r.exchange, r.tradeDate});
    if (paraText(db, r.exchange, "ADV_BROK_ENABLE") == QLatin1String("Y"))
        brokerage::DeleteAdvanceBrok(db, r.exchange, r.tradeDate, r.postingDate, r.client);
    if (!paraText(db, r.exchange, "CLTR_CONTROLAC").isEmpty())
        DEL_CallTR(db, r.exchange, r.tradeDate, r.client);
}

// The condition dayLoader gets for both futures runs. It has to pick the same trades as the
// conditions in cancelPrevious, or a run would read trades whose earlier results were not taken
// back.
QString futuresMarking(const QString &billType)
{
    return QStringLiteral("INSTRUMENT_TYPE LIKE 'FUT%' AND ") + expiryCondition(billType);
}

// Overwrites the option type of all rows, whatever they held. The list is taken by value, so the
// loop changes its own copy and the caller's list stays as it was.
QList<PositionRow> withOptionType(QList<PositionRow> rows, const QString &optionType)
{
    for (PositionRow &row : rows)
        row.optionType = optionType;
    return rows;
}

// The day's trades by client, with the position rows the run generates.
QMap<QString, charges::ClientGroups> positionsAndGroups(db::Database &db, RunContext &run)
{
    const BillRunRequest &r = run.r;
    if (isOptionBill(r.billType))
        return optionPositionsAndGroups(db, run);
    run.step = 0;
    // Whether the symbols have to be marked is settled once here and handed to the loader. The
    // daily run uses it again further down, for the rows that do not come through the loader.
    const bool markTrnx = SetTrnxSymbFlag(r.tradeDate, run.company);
    // The order of the daily run matters. The brought-forward rows are inserted before load() so
    // that they can be read together with the trades. The carried-forward rows are worked out from
    // the completed groups, so they can come only after CompleteDay.
    if (r.billType == kDlyMtm) {
        run.status(QStringLiteral("Generating BF"));
        run.step = 10;
        InsertPositionRows(db, r.tradeDate,
                           withOptionType(BroughtForwardRows(db, r.tradeDate, r.previousDay, r.exchange, r.client, run.company),
                                          r.positionOptionType));
        run.status(QStringLiteral("Summing the day's trades"));
        run.step = 11;
        charges::RowsBesideGroups beside;
        // `load` is a callable and not a result: the day is read when it is called. CompleteDay
        // gets it along with the groups, so it is able to read the day again after completing it.
        // The last argument of CompleteDay tells it whether the run is for one client.
        auto load = dayLoader(db, run, markTrnx, futuresMarking(r.billType), beside);
        auto groups = load();
        CompleteDay(db, r.tradeDate, r.exchange, run.company, r.billType, load, groups, beside, !r.client.isEmpty());
        run.status(QStringLiteral("Generating CF"));
        const QList<PositionRow> carried =
            withOptionType(CarriedForwardRows(db, r.tradeDate, r.exchange, groups, run.company), r.positionOptionType);
        if (!carried.isEmpty())
            run.step = 12;
        InsertPositionRows(db, r.tradeDate, carried);
        const QStringList trnx = markTrnx ? TrnxSymbols(db) : QStringList();
        // These rows were inserted after the day was read, so they are added to the groups by hand
        // instead of reading the whole day a second time. The symbol flag must be set here as
        // well. With marking off, the symbol list is empty and the flag comes out false for all of
        // them.
        for (const PositionRow &row : carried) {
            TradeGroup g = GroupOf(row);
            g.trnxSymbol = trnx.contains(g.symbol);
            groups[row.client].append(std::move(g));
        }
        return groups;
    }
    // The closing rows are inserted before the brokerage is worked out, and both come before
    // load(), so that the groups are read from rows that already carry their brokerage.
    if (r.billType == kDlyExp) {
        QList<PositionRow> closing = withOptionType(ClosingRows(db, r.tradeDate, r.exchange, r.client, run.company), r.positionOptionType);
        InsertPositionRows(db, r.tradeDate, closing);
        if (r.brokerageOnExpiry) {
            // The engine is whatever SetExpiryBrokerageEngine was last given. Without one this
            // step is passed over, while the lot brokerage below still runs.
            if (expiryEngine()) {
                QStringList clients;
                for (const PositionRow &row : closing)
                    clients << row.client;
                // A client has a row for each position closed, so the collected codes can repeat:
                // A, A, B becomes A, B, and the engine is asked once for each client.
                clients.removeDuplicates();
                expiryEngine()(db, r.tradeDate, r.exchange, clients);
            }
            for (const QString &client : LotSchemeClients(db, r.tradeDate, r.exchange))
                LotBrokerage(db, client, r.tradeDate, r.exchange);
        }
    }
    charges::RowsBesideGroups beside;
    auto load = dayLoader(db, run, markTrnx, futuresMarking(r.billType), beside);
    auto groups = load();
    CompleteDay(db, r.tradeDate, r.exchange, run.company, r.billType, load, groups, beside, !r.client.isEmpty());
    return groups;
}

// What the later steps need of the tax phase: the final bills, the client masters already loaded
// for them, and the notices that end up in the day's outcome.
struct TaxResult {
    QList<Bill> bills;
    QHash<QString, ClientMaster> clients;
    // The answer of ApplyBillGst, passed on to BillLedgerLines so that the ledger lines are made
    // in keeping with how the bills were computed.
    bool gstComputed = false;
    QStringList notices;
};

// The bills are built in memory, one kind of charge is added after another, and they are written
// once at the end. The order is part of the result: GST comes after the other charges, then the
// cess, then the net amount. A new charge belongs before ApplyBillGst, unless it is meant to stay
// out of the GST step.
TaxResult taxPhase(db::Database &db, RunContext &run, const QMap<QString, charges::ClientGroups> &groups)
{
    const BillRunRequest &r = run.r;
    run.step = 1;
    run.status(QStringLiteral("Calculating Taxes (%1 clients)").arg(groups.size()));
    TaxResult t;
    ChargeDay day = ChargeDay::load(db, r.tradeDate, r.exchange, r.billType, run.company);
    t.clients = LoadClientMasters(db, r.exchange);
    // Keyed by client. cancelPrevious has already run in the same transaction, so the bills this
    // run replaces are no longer among them and cannot count against the new ones.
    const auto earlier = LoadEarlierBills(db, r.tradeDate, r.exchange, r.billType, r.client);

    run.status(QStringLiteral("Scrip summary"));
    // The old summary rows go before the new ones are written, or a repeated run would find both.
    DeleteScripSummary(db, r.tradeDate, r.client, r.billType, r.exchange);
    const GstMasters gstMasters = GstMasters::load(db, r.exchange);
    WriteScripRows(db, day, groups, t.clients, gstMasters, r.postingDate);
    run.status(QStringLiteral("Computing the bills"));

    // All clients at once, the caps count every bill of the client's day still stored.
    const auto dayBills = r.newSystem ? LoadEarlierBills(db, r.tradeDate, r.exchange, QString(), r.client) : earlier;
    // The two ways differ in what a bill can see. ComputeBills gets all groups and the day's
    // stored bills of any type; BuildBill gets one client and that client's entry in `earlier`.
    if (r.newSystem) {
        t.bills = ComputeBills(day, groups, t.clients, dayBills, r.postingDate);
    } else {
        for (auto it = groups.constBegin(); it != groups.constEnd(); ++it) {
            run.status(QStringLiteral("Calculating Taxes: ") + it.key());
            // A client without a master, or without settings for the exchange, gets no bill here
            // and no message. CheckDay looks for such clients among the day's trades beforehand
            // and refuses the day with their codes.
            const auto c = t.clients.constFind(it.key());
            if (c != t.clients.constEnd() && c->hasFixes)
                t.bills.append(BuildBill(day, *c, it.value(), earlier.value(it.key()), r.postingDate));
        }
    }
    // A fixed TAX4 once per client and day, on the daily bill of a client with trades of its own;
    // on the daily option bill only of a client who traded no futures that day.
    // Who was charged already is looked up only where a bill could be charged.
    if ((r.billType == kDlyMtm || r.billType == kOptDly) && AnyFixedTax4Due(day, t.clients, t.bills)) {
        // Collects the clients who are not to be charged. Up to three sources add to it: those
        // with the charge already posted, on the daily option bill those with futures trades, and
        // those without trades of their own.
        QSet<QString> skip;
        // The bills built client by client charge it whatever the TAX4 account holds.
        if (r.billType == kDlyMtm || r.newSystem)
            skip = ClientsWithTax4Posted(db, r.tradeDate, r.exchange);
        if (r.billType == kOptDly) {
            QVariantList binds{r.tradeDate, r.exchange};
            const QString client = clientCondition(QStringLiteral("CLIENTCODE"), r.client, binds);
            db::Query q = db.query(QStringLiteral("SELECT DISTINCT CLIENTCODE FROM {CUTRNMAST} WHERE TRADE_DATE = ? AND EXCHANGE = ? "
                                                  "AND TRADESTATUS IN ('11', '12') AND INSTRUMENT_TYPE LIKE 'FUT%'")
                                       + client,
                                   binds);
            while (q.next())
                skip.insert(q.text(0));
        }
        for (auto it = groups.constBegin(); it != groups.constEnd(); ++it) {
            // Positions alone do not make a client chargeable. One whose groups have the statuses
            // BF and 11 is a candidate; one with just BF and CF goes into `skip`.
            const bool candidate = std::any_of(it->begin(), it->end(), [](const TradeGroup &g) {
                return g.status == QLatin1String("11") || g.status == QLatin1String("12");
            });
            if (!candidate)
                skip.insert(it.key());
        }
        ApplyFixedTax4(day, t.clients, skip, t.bills);
    }
    if (r.stampMasterWise)
        ApplyStampSlabs(day, t.clients, groups, LoadStampSlabs(db, r.tradeDate), earlier, t.bills);
    // The trade counts take a statement of their own, so they are read only when some rate of the
    // exchange is charged per trade.
    if (day.rates.anyPerTradeRate(r.exchange))
        ApplyPerTradeCharges(day, t.clients, LoadTradeCounts(db, r.tradeDate, r.exchange, r.billType, r.client), t.bills);
    QString house;
    if (CheckClearingHouse(db, r.tradeDate, house))
        ApplyTrxnTaxByExch(day, t.clients, groups, t.bills);
    // A value of "C" computes the stamp from the groups by state. Any other value takes it from
    // the stamp summary, which the daily run builds and the other bill types read as it stands.
    // Records without a client code do not stop the run: they become a notice for the operator.
    QString stampBuyType;
    if (CheckStampBuyType(db, r.tradeDate, stampBuyType)) {
        if (stampBuyType != QLatin1String("C")) {
            if (r.billType == kDlyMtm) {
                const QStringList unmapped = BuildStampSummary(db, r.exchange, r.tradeDate, r.client);
                if (!unmapped.isEmpty())
                    t.notices.append(QStringLiteral("Stamp file records without a client code: ") + unmapped.join(QStringLiteral(", ")));
            }
            ApplyStampFromFile(day, t.clients, LoadStampSummary(db, r.exchange, r.tradeDate), t.bills);
        } else {
            // The cap is told which way the bills were built, and `dayBills` matches it: the day's
            // bills of all types when the clients are computed together, otherwise those loaded
            // for this bill type.
            ApplyStampByState(day, t.clients, groups, dayBills, t.bills,
                              r.newSystem ? StampCapOf::AllClientsAtOnce : StampCapOf::ClientByClient);
        }
    }
    if (!paraText(db, r.exchange, "TOT_CONTROLAC").isEmpty())
        ApplyMinBrokTopUp(day, t.clients, LoadDayBrokerage(db, r.tradeDate, r.exchange, r.client), earlier, t.bills);
    // Comes after the last of the charges above, the brokerage top-up included, so that it works
    // on bills that already hold them.
    t.gstComputed = ApplyBillGst(day, gstMasters, t.clients, t.bills);
    QList<Bill> kept;
    kept.reserve(t.bills.size());
    for (Bill &b : t.bills) {
        // The cess has to be in the bill before computeNet, and the drop test below needs the
        // finished net. A bill with net 0.00 and charges 0.00 is dropped; one with net 0.00 and
        // charges 12.50 is kept.
        ApplyCess(day, b);
        b.computeNet();
        // A bill that comes to nothing at all is not kept; one whose charges
        // equal its amount is, so that its charges are posted.
        if (b.netAmt.isZero() && b.charges().isZero())
            continue;
        kept.append(std::move(b));
    }
    // The kept bills were moved out of t.bills, which leaves emptied entries there. The whole list
    // is replaced, so that the insert and the later posting see the kept bills and nothing else.
    t.bills = kept;
    run.status(QStringLiteral("Writing the bills"));
    InsertBills(db, t.bills);
    LogBills(db, r.tradeDate, r.exchange, prefixesOf(r.billType), r.client,
             {QStringLiteral("ADD"), r.user.toUpper(), r.machine, r.appVersion});
    return t;
}

// Runs after the ledger lines and detail rows are written and before the balance is checked, so
// what it posts is part of that check. It sets again what cancelPrevious took away: the day flag,
// the brokerage transfer and, where the parameters ask for them, the advance brokerage and the
// offline charges.
void closeDay(db::Database &db, RunContext &run, const QMap<QString, charges::ClientGroups> &groups)
{
    const BillRunRequest &r = run.r;
    if (isOptionBill(r.billType)) {
        closeOptionDay(db, run, groups);
        return;
    }
    // The day's trades were marked posted as they were read.
    run.step = 8;
    run.status(QStringLiteral("Transferring the brokerage"));
    markDayTask(db, r.exchange, r.tradeDate, "DLYMTM");
    // The last argument is false here, so the transfer is rebuilt. In a run that posts,
    // cancelPrevious passes true and leaves the rebuilding to this call.
    brokerage::PostBrokTransfer(db, r.tradeDate, r.exchange, paraText(db, r.exchange, "BROKACCOUNT"), paraText(db, r.exchange, "COMBROKCODE"),
                     false);
    // A posted day must no longer count as deleted. The remark is the one workDay passes to
    // markDeletion when futures bills are cancelled.
    db.exec(QStringLiteral("DELETE FROM {CURRENT_STATUS} WHERE TRADEDATE = ? AND EXCHANGE = ? AND STATUS = 'DELETION' "
                           "AND REMARK = 'MTMBILL'"),
            {r.tradeDate, r.exchange});
    run.step = 37;
    if (paraText(db, r.exchange, "ADV_BROK_ENABLE") == QLatin1String("Y")) {
        QString error;
        // A failure throws instead of returning: the exception leaves workDay's transaction
        // without a commit, so the bills and ledger lines written so far go too.
        if (!brokerage::PostAdvanceBrok(db, r.exchange, r.tradeDate, r.postingDate, r.client, r.user.toUpper(), &error))
            throw DayFailure(error + QStringLiteral("\n at Advance Brok Posting "));
    }
    if (!paraText(db, r.exchange, "CLTR_CONTROLAC").isEmpty())
        Call_Tr(db, r.exchange, r.tradeDate, r.postingDate, r.client, {r.loginId, run.company.OfflineChargeOnListedCtcl});
    run.status(QStringLiteral("Summarising the trades"));
    writeTradeSummary(db, r, groups, QStringLiteral("FUT"));
}

} // namespace billrun_detail

using namespace billrun_detail;

// Assigns through the reference that expiryEngine() returns, so a later call replaces the engine
// for the expiry runs that follow. It has to be set before a run that should use it.
void SetExpiryBrokerageEngine(ExpiryBrokerage engine) { expiryEngine() = std::move(engine); }

// The checks stop at the first one that fails, so their order decides which reason the operator
// reads. A refusal is thrown as DayRefusal and not caught here. What the operator may decide for
// himself, such as clients without brokerage, is returned in DayQuestions instead.
DayQuestions CheckDay(db::Database &db, const BillRunRequest &r)
{
    const CompanySettings company = CompanySettings::load(r.company);
    const bool option = isOptionBill(r.billType);
    DayQuestions out;
    // Read first: the questions below are answered with the day as it stood.
    out.runsSoFar = DayCountSoFar(db, DayRun::Bills, r.exchange, r.tradeDate, BillPart(r.billType));
    db::Query para = db.query(QStringLiteral("SELECT FINYRFROM, FINYRTO, STAXTURN_ACTIVATE, STAXTURN_CONTROL, POSTINGPARAMETER, "
                                             "COMCMID, DEF_STCODE FROM {CUPARA} WHERE EXCHANGE = ?"),
                              {r.exchange});
    const bool hasPara = para.next();
    // An exchange without parameters has no lock date: the option bills
    // refuse it for want of a financial year.
    if (option && !hasPara)
        throw DayRefusal(QStringLiteral("Bill Date should be in Financial Year!"));
    if (IsTradeLocked(db, r.tradeDate, r.user, r.exchange))
        throw DayRefusal(DataLockedMessage, QString(), {}, true, Messages::Icon::Critical);
    if (!hasPara)
        throw DayRefusal(QStringLiteral("Brokerage Account Code is Missing in Parameters!"));
    // The column numbers follow the order of the SELECT above; a column added in the middle shifts
    // those after it. They are read only now, once it is certain that there is a row.
    const QDate finFrom = para.date(0), finTo = para.date(1);
    const bool staxTurn = para.text(2) == QLatin1String("Y");
    const QString staxTurnControl = para.text(3);
    const bool detailList = para.text(4) == QLatin1String("Y");
    const QString clearingMember = para.text(5);
    const bool defaultState = !para.isNull(6) && !para.text(6).isEmpty();
    // Both ends belong to the year: with 1 April to 31 March, bills of either day pass. A missing
    // start or end date refuses the day, as there is no range to test against.
    if (!finFrom.isValid() || !finTo.isValid() || r.tradeDate < finFrom || r.tradeDate > finTo)
        throw DayRefusal(QStringLiteral("Bill Date should be in Financial Year!"));
    // A special trading day of the company passes over both tests, the Sunday and the holiday. The
    // holiday lookup is made only when the day is not a Sunday.
    if (!company.isSpecialTradingDay(r.tradeDate)
        && (r.tradeDate.dayOfWeek() == Qt::Sunday || IsExchangeHoliday(db, r.tradeDate, r.exchange)))
        throw DayRefusal(QStringLiteral("Billing Not Allowed on Sunday or Holiday!"), QStringLiteral("DTP1"));
    // A single price of the day is enough at this point. Whether each contract or symbol needed
    // has its own is tested further down, by bill type.
    if (!db.exists(QStringLiteral("SELECT 1 FROM {CUDAILYPRICE} WHERE WDATE = ? AND EXCHANGE = ?"), {r.tradeDate, r.exchange}))
        throw DayRefusal(QStringLiteral("Closing Rate Not Found for this date!"), QStringLiteral("DTP1"));
    // One read of the day answers which of the checks below can find anything;
    // only those run their own statements.
    std::optional<DayScreen> screened;
    // The first call reads the day and later calls return the stored result. That first read can
    // happen at several places below, depending on the GST rates and the bill type, so use
    // screen() and not `screened`, which may still be empty.
    auto screen = [&]() -> const DayScreen & {
        if (!screened)
            screened = ScreenDay(db, r.exchange, r.tradeDate, clearingMember);
        return *screened;
    };
    if (GstRates::load(db, r.tradeDate, r.exchange).any()) {
        if (option) {
            // The GST of the bills goes to these heads.
            for (const char *head : {"CGST", "SGST", "IGST", "UTT"})
                if (!ClientExists(db, QString::fromLatin1(head)))
                    throw DayRefusal(QStringLiteral("%1 Code Doesn't Exist,Open it First").arg(QLatin1String(head)), QString(), {},
                                     false, Messages::Icon::Information, QStringLiteral("Message"));
            if (!defaultState)
                throw DayRefusal(QStringLiteral("Default State Code not Defined in Para"));
        } else if (const auto failure = Validate(db, r.exchange, r.tradeDate, r.client, &screen())) {
            QStringList codes;
            for (const QStringList &row : failure->rows)
                codes.append(row.join(QLatin1Char(' ')));
            throw DayRefusal(failure->message, QString(), codes);
        }
    }
    // A question, not a refusal. One rate other than 0 for any of the listed symbols is enough; a
    // stored rate of 0 counts as missing.
    if (!option)
        out.refRateMissing = !db.exists(QStringLiteral("SELECT 1 FROM {RBIREFRATE} WHERE TRDATE = ? AND REF_RATE <> 0 AND SYMB IN (")
                                            + crossCurrencySqlList() + QLatin1Char(')'),
                                        {r.tradeDate});
    if (staxTurn && staxTurnControl.isEmpty())
        throw DayRefusal(QStringLiteral("Control A/c for Stax on Trxn Tax is Missing in Parameters!"));
    // Cancelling needs no prices, client rows or brokerage, so the remaining checks are left out
    // and the questions they would fill keep their defaults.
    if (r.deleteOnly)
        return out;

    // A screen already made answers whether any trade lacks its client code.
    if ((!screened || screened->blankClients)
        && db.exists(QStringLiteral("SELECT 1 FROM {CUTRNMAST} WHERE TRADE_DATE = ? AND EXCHANGE = ? AND CLIENTCODE IS NULL"),
                     {r.tradeDate, r.exchange}))
        throw DayRefusal(option ? QStringLiteral("Blank Client Codes exist in TransacTions!")
                                : QStringLiteral("Blank Client Codes exist in Transacrions!"));
    // Every client billed needs its client row and its settings for the
    // exchange: a bill without them could not post its charges.
    if (option || screen().futuresClients) {
        // Refused with all the codes at once, so that the operator can complete the masters in one
        // go. A client with a master row but no settings for this exchange is listed too.
        QStringList missing;
        db::Query q = db.query(QStringLiteral("SELECT DISTINCT t.CLIENTCODE FROM {CUTRNMAST} t WHERE t.TRADE_DATE = ? AND t.EXCHANGE = ? "
                                              "AND t.INSTRUMENT_TYPE LIKE ? AND (NOT EXISTS (SELECT 1 FROM {CUPARTYMST} m "
                                              "WHERE m.PAR_CODE = t.CLIENTCODE) OR NOT EXISTS (SELECT 1 FROM {CUPARTYMST_FIXES} f "
                                              "WHERE f.PARTY_CD = t.CLIENTCODE AND f.EXCHANGE = t.EXCHANGE)) ORDER BY t.CLIENTCODE"),
                               {r.tradeDate, r.exchange, option ? QStringLiteral("OPT%") : QStringLiteral("FUT%")});
        while (q.next())
            missing.append(q.text(0));
        if (!missing.isEmpty())
            throw DayRefusal(QStringLiteral("Client Master or its exchange settings missing for: ") + missing.join(QStringLiteral(", ")),
                             QString(), missing);
    }
    // The rows a run generates itself (BF, CF, CL) are left out. COALESCE keeps trades without a
    // status in the check, since NULL NOT IN (...) is not true in SQL. Without a clearing member
    // in the parameters the check is skipped.
    if (!r.ignoreBrokerageCheck && !clearingMember.isEmpty() && screen().brokerage) {
        db::Query q = db.query(QStringLiteral("SELECT DISTINCT CLIENTCODE FROM {CUTRNMAST} WHERE TRADE_DATE = ? AND EXCHANGE = ? "
                                              "AND CLIENTCODE <> ? AND BROKRECAL IS NULL "
                                              "AND COALESCE(TRADESTATUS, ' ') NOT IN ('BF', 'CF', 'CL') ORDER BY CLIENTCODE"),
                               {r.tradeDate, r.exchange, clearingMember});
        while (q.next())
            out.clientsWithoutBrokerage.append({q.text(0), QStringLiteral("Brokerage Not Defined/Calculated")});
    }
    QStringList missing;
    // Names are compared in upper case, and the price's name is trimmed as well. The IS NOT NULL
    // in the subquery is needed: one NULL in the list would make NOT IN true for no row, and no
    // missing price would be found. A position carried from the previous day but expiring today is
    // left out.
    if (r.billType == kDlyMtm) {
        // The day's contracts, and the positions brought forward into it.
        db::Query q = db.query(QStringLiteral(
                                   "SELECT DISTINCT SECURITYNAME FROM {CUTRNMAST} t WHERE ((t.TRADE_DATE = ? AND t.TRADESTATUS <> 'BF') "
                                   "OR (t.TRADE_DATE = ? AND t.TRADESTATUS = 'CF' AND t.EXPIRYDATE <> ?)) AND t.EXCHANGE = ? "
                                   "AND UPPER(t.SECURITYNAME) NOT IN (SELECT UPPER(TRIM(p.CONTNAME)) FROM {CUDAILYPRICE} p "
                                   "WHERE p.WDATE = ? AND p.EXCHANGE = ? AND p.CONTNAME IS NOT NULL) ORDER BY SECURITYNAME"),
                               {r.tradeDate, r.previousDay, r.tradeDate, r.exchange, r.tradeDate, r.exchange});
        while (q.next())
            missing.append(q.text(0));
    } else if (r.billType == kOptExp) {
        // Every position expiring that day needs its symbol's closing price,
        // also one whose trades are all of earlier days.
        const QHash<QString, Decimal> prices = SymbolClosingPrices(db, r.tradeDate, r.exchange);
        QStringList untyped;
        for (const ExpiringPosition &p : ExpiringOptionPositions(db, r.tradeDate, r.exchange, r.client)) {
            // A symbol can have many positions but is to be named once, hence the second test.
            if (!prices.contains(p.symbol) && !missing.contains(p.symbol))
                missing.append(p.symbol);
            if (RightOf(p.optionType) == OptionRight::Unknown)
                untyped.append(QStringLiteral("%1 %2 %3 %4").arg(p.client, ContractName(p.instrument, p.symbol, p.expiry),
                                                                  p.strike.toString(), p.optionType));
        }
        missing.sort();
        // Missing prices are reported first. The positions with an unknown option type are named
        // only when all prices are there, so the operator sees one kind of problem at a time.
        if (missing.isEmpty() && !untyped.isEmpty())
            throw DayRefusal(QStringLiteral("Option Type is neither a Call nor a Put: ") + untyped.join(QStringLiteral(", ")), QString(),
                             untyped);
    } else if (r.billType == kDlyExp && screen().expiryTrades) {
        // Only a symbol expiring that day needs its closing price.
        db::Query q = db.query(QStringLiteral("SELECT DISTINCT SYMBOL FROM {CUTRNMAST} WHERE TRADE_DATE = ? AND EXCHANGE = ? "
                                              "AND TRADE_DATE = EXPIRYDATE AND SYMBOL NOT IN (SELECT s.SYMBOL FROM {CUSYMBOLCLOSPRICE} s "
                                              "WHERE s.WDATE = ? AND s.EXCHANGE = ? AND s.SYMBOL IS NOT NULL) ORDER BY SYMBOL"),
                               {r.tradeDate, r.exchange, r.tradeDate, r.exchange});
        while (q.next())
            missing.append(q.text(0));
    }
    if (!missing.isEmpty()) {
        // Every symbol is named, however many there are.
        if (missing.size() > 5)
            throw DayRefusal(QStringLiteral("Closing Rates Not Found For given Date!"), QStringLiteral("DTP1"), missing);
        throw DayRefusal(QStringLiteral("Closing Rates Not Found For:") + missing.join(QStringLiteral(", ")), QStringLiteral("DTP1"),
                         missing);
    }
    if (option)
        return out;
    // The daily run merely reports that trades expiring today exist. The expiry run is refused
    // when a client's quantities in a contract that does not expire today do not sum to 0: 50 and
    // -50 pass, 50 and -30 leave 20 and refuse. The sum takes in rows of any status, the BF and CF
    // rows of a daily run included.
    if (r.billType == kDlyMtm) {
        out.expiryTradesToo = screen().expiryTrades;
    } else if (db.exists(QStringLiteral("SELECT 1 FROM {CUTRNMAST} WHERE TRADE_DATE = ? AND EXCHANGE = ? AND INSTRUMENT_TYPE LIKE 'FUT%' "
                                        "AND EXPIRYDATE <> TRADE_DATE GROUP BY CLIENTCODE, SECURITYNAME HAVING SUM(TRN_QTY) <> 0"),
                         {r.tradeDate, r.exchange})) {
        throw DayRefusal(QStringLiteral("Position Should be Zero for Expiry Billing!"));
    }
    out.showTaxesDetail = detailList;
    return out;
}

namespace billrun_detail {

const QString kLookAtTheBills = QStringLiteral("Look at the day's bills first; run it again only to replace them.");

// Takes the day for one working, counted to its bills' part. Another
// operator's bills of the day are posted (or refused) first; the working is
// refused when another run of its part (or of no part) took the day since
// the operator was asked with `asked` runs of it. With `runsFound`, tells
// how many runs it found. Returns, where it was asked, whether runs of the
// other part took the day since (then `overtaken` tells whose).
bool takeBillDay(db::Database &db, const BillRunRequest &r, const std::optional<DayCount> &asked, DayCount *runsFound,
                 DayPartTaken *overtaken)
{
    // Called inside the caller's transaction, so what it writes goes with a working that is not
    // committed. The part must be the one CheckDay counted by, or the comparison with `asked`
    // would set the runs of different parts against each other.
    const DayPartTaken taken = TakeDayPart(db, DayRun::Bills, r.exchange, r.tradeDate, r.user, BillPart(r.billType));
    if (runsFound)
        *runsFound = taken.count();
    if (overtaken)
        *overtaken = taken;
    // Without `asked` nothing is refused and the answer is false. The two output values are set
    // above, before this call can throw.
    return asked && RefuseIfPartTakenSince(taken, *asked, DayRun::Bills, r.exchange, r.tradeDate, kLookAtTheBills);
}

// One working of the day in its transaction, kept only with `commit`; with
// `shown`, kept only when it comes out as the operator was shown it.
DayOutcome workDay(db::Database &db, const BillRunRequest &r, const Progress &progress, bool commit, const DayOutcome *shown,
                   const std::optional<DayCount> &asked, DayCount *runsFound = nullptr)
{
    // From the try block on, standard exceptions and refusals become an outcome with a status and
    // a message, so a caller working through several dates can go on with the next one. The
    // company settings are loaded before the try block, so an error there reaches the caller.
    DayOutcome out;
    out.date = r.tradeDate;
    RunContext run{r, CompanySettings::load(r.company), progress};
    try {
        // A whole day's statements read most of the day's trades, often just
        // imported: the planner measures the trade table first when it
        // changed since last measured, or it takes the day for a few rows and
        // reads them one by one through an index. A confirmed day's second
        // working finds it measured by the first.
        if (r.client.isEmpty() && !r.deleteOnly && !shown)
            db.refreshStatisticsIfChanged(QStringLiteral("CUTRNMAST"));
        // Opened after the statistics are refreshed. Leaving the block without commit(), by an
        // exception or because `commit` is false, undoes all that was written since.
        db::Transaction tx(db);
        DayPartTaken taken;
        // The day is taken before anything is deleted, so a run that has to be refused has not yet
        // touched the bills.
        const bool overtaken = takeBillDay(db, r, asked, runsFound, &taken);
        cancelPrevious(db, run);
        if (r.deleteOnly) {
            markDeletion(db, r, isOptionBill(r.billType) ? QStringLiteral("OPTBILL") : QStringLiteral("MTMBILL"));
            tx.commit();
            out.status = DayOutcome::Status::Deleted;
            out.message = QStringLiteral("Posting Cancelled Successfully");
            return out;
        }
        const auto groups = positionsAndGroups(db, run);
        TaxResult taxes = taxPhase(db, run, groups);

        run.step = 2;
        run.status(QStringLiteral("Posting Bills (%1 bills)").arg(taxes.bills.size()));
        const PostingAccounts accounts = PostingAccounts::load(db, r.exchange);
        run.step = 3;
        // The ledger lines are built from the bills in memory, after taxPhase has dropped the
        // empty ones, and with the client masters it loaded.
        const QList<LedgerLine> lines = BillLedgerLines(taxes.bills, taxes.clients, accounts, taxes.gstComputed);
        run.status(QStringLiteral("Writing %1 ledger lines").arg(lines.size()));
        WriteLedgerLines(db, lines, {r.exchange, r.user.toUpper(), r.machine, db::Clock::today(db),
                                     db::Clock::now(db).time().toString(QStringLiteral("HH:mm:ss"))});
        // The contra needs three things together: the parameter set to Y, the new system, and a
        // run that covers all clients or the clearing member itself. A run for another client
        // leaves it out.
        const bool contra = GetNotCrContra(db) == QLatin1String("Y") && r.newSystem
                            && (r.client.isEmpty() || r.client == accounts.clearingMember);
        run.status(QStringLiteral("Writing the bill details"));
        const Decimal contraTotal = WriteDetailRows(db, r.billType, r.tradeDate, r.postingDate, r.exchange, groups,
                                                    taxes.clients, accounts.clearingMember, contra);
        run.step = 11;
        if (run.company.GstBillNosFromPartyCont)
            SetGstBillNos(db, r.tradeDate);
        closeDay(db, run, groups);
        run.status(QStringLiteral("Checking the balance"));
        // The contra total is a difference the run made on purpose, so it is taken off first. A
        // trial difference of 250.00 with a contra of 250.00 gives 0 and passes; 250.01 leaves
        // 0.01 and fails the day. The amounts are Decimal and compared without tolerance.
        const Decimal difference = trialDifference(db, r) - contraTotal;
        if (!difference.isZero())
            throw DayFailure(QStringLiteral("The bills do not balance: TRIAL DIFFERENCE %1").arg(difference.toFixed(2)));
        Decimal net;
        for (const Bill &b : taxes.bills)
            net += b.netAmt;
        // What the question answered, worked out again: another part's run
        // in between may have changed it after all.
        const bool differs =
            shown && (shown->bills != int(taxes.bills.size()) || shown->trialDifference != difference || shown->netAmount != net);
        // Tested before the general case, because here the cause is known and the message can name
        // the run that came in between. A run of the other part that changed none of the three
        // figures does not stop the posting.
        if (differs && overtaken)
            throw Refusal(TakenSinceText(DayRun::Bills, r.exchange, r.tradeDate, taken.day, kLookAtTheBills), QString(),
                          QStringLiteral("Validate"));
        if (differs)
            throw DayFailure(QStringLiteral("The day's data changed while its bills were being confirmed: nothing was posted. "
                                            "Run the day again."));
        if (commit)
            tx.commit();
        // The status is Posted also when `commit` is false: it then says that the day would post.
        // PostDay relies on this to decide whether there is anything to confirm.
        out.status = DayOutcome::Status::Posted;
        out.bills = int(taxes.bills.size());
        out.netAmount = net;
        out.trialDifference = difference;
        out.notices = taxes.notices;
        out.message = QStringLiteral("BILL POSTED");
    } catch (const DayRefusal &e) {
        // A DayRefusal also carries codes, which are returned as notices; the plain Refusal below
        // gives just its text. The general std::exception handler has to stay last, or it would
        // take the errors derived from it before their own handlers.
        out.status = DayOutcome::Status::Refused;
        out.message = e.text();
        out.notices = e.codes();
    } catch (const Refusal &e) {
        out.status = DayOutcome::Status::Refused;
        out.message = e.text();
    } catch (const DayFailure &e) {
        out.status = DayOutcome::Status::Failed;
        out.message = QString::fromUtf8(e.what());
    } catch (const db::BulkLoadError &e) {
        // A line the ledger's columns (or the company file's numbers) cannot hold.
        out.status = DayOutcome::Status::Failed;
        out.message = QString::fromUtf8(e.what()) + QStringLiteral(". Nothing was posted.");
    } catch (const db::DbError &e) {
        // A number a step worked out past its column, named as the step names it.
        out.status = DayOutcome::Status::Failed;
        // With bad input the text already names the number at fault, so the step is left out. For
        // other database errors run.step tells how far the working had come.
        out.message = e.text()
                      + (e.kind() == db::DbError::Kind::BadInput ? QStringLiteral(". Nothing was posted.")
                                                                 : QStringLiteral(" at Line No: ") + QString::number(run.step));
    } catch (const std::exception &e) {
        out.status = DayOutcome::Status::Failed;
        out.message = QString::fromUtf8(e.what()) + QStringLiteral(" at Line No: ") + QString::number(run.step);
    }
    if (progress)
        progress(QString());
    return out;
}

} // namespace billrun_detail

// Divides the runs of a day into two parts that are counted apart. CheckDay and takeBillDay both
// ask here, which keeps the count shown to the operator comparable with the one found when the day
// is taken.
QString BillPart(const QString &billType) { return isOptionBill(billType) ? QStringLiteral("OPT") : QStringLiteral("FUT"); }

DayOutcome PostDay(db::Database &db, const BillRunRequest &r, const Progress &progress, const ConfirmDay &confirm,
                   std::optional<DayCount> runsAtQuestion)
{
    // Without a question, or when bills are only cancelled, one working is enough and it is
    // committed directly.
    if (!confirm || r.deleteOnly)
        return workDay(db, r, progress, true, nullptr, runsAtQuestion);
    // The operator reads the day's result with nothing of it kept: no
    // transaction stays open (with its locks) while the question is shown.
    // The yes answers the day as the working found it: a run that took the
    // day meanwhile leaves it to be worked out again.
    const DayWorked worked = WorkOutDay(db, r, progress, runsAtQuestion);
    // A day that was refused or failed is returned as it is; the operator is not asked to confirm
    // it.
    if (worked.wouldPost.status != DayOutcome::Status::Posted)
        return worked.wouldPost;
    // There is nothing to take back on a no: the first working was never committed, and UndoneDay
    // only words the outcome.
    if (!confirm(worked.wouldPost))
        return UndoneDay(r, worked.wouldPost);
    return KeepDay(db, r, worked, progress);
}

// Returns with the transaction closed. Besides the outcome it hands back the number of runs found
// when the day was taken, which KeepDay needs to notice a run made in the meantime.
DayWorked WorkOutDay(db::Database &db, const BillRunRequest &r, const Progress &progress, std::optional<DayCount> runsAtQuestion)
{
    DayWorked worked;
    worked.wouldPost = workDay(db, r, progress, false, nullptr, runsAtQuestion, &worked.runsWorked);
    return worked;
}

// Works the whole day again, from the cancel to the balance, instead of storing the first result.
// It needs the same request that WorkOutDay was given, since its result is held against the one
// shown.
DayOutcome KeepDay(db::Database &db, const BillRunRequest &r, const DayWorked &worked, const Progress &progress)
{
    return workDay(db, r, progress, true, &worked.wouldPost, worked.runsWorked);
}

// The bill count is set to 0 so that totals over several days do not include it. The net amount,
// trial difference and notices stay as they were worked out.
DayOutcome UndoneDay(const BillRunRequest &r, const DayOutcome &wouldPost)
{
    DayOutcome out = wouldPost;
    out.status = DayOutcome::Status::Stopped;
    out.undone = true;
    out.message = QStringLiteral("Cancelled: nothing of the day was posted; %1 %2 is as it was before the run.")
                      .arg(r.exchange, r.tradeDate.toString(QStringLiteral("dd-MM-yyyy")));
    out.bills = 0;
    return out;
}

// Dates count when they have a closing price, and both ends are included. They come in ascending
// order, which matters for posting: a day's brought-forward positions rest on the carried-forward
// rows of the day before. If `from` is after `to` the list is empty.
QList<QDate> RangeDates(db::Database &db, const QString &exchange, const QDate &from, const QDate &to)
{
    QList<QDate> out;
    db::Query q = db.query(QStringLiteral("SELECT DISTINCT WDATE FROM {CUDAILYPRICE} WHERE EXCHANGE = ? AND WDATE >= ? AND WDATE <= ? "
                                          "ORDER BY WDATE"),
                           {exchange, from, to});
    while (q.next())
        out.append(q.date(0));
    return out;
}

// With 1 MTM day, a trade on Friday and no weekend working days, the daily bill posts on Monday
// and the expiry bill on Tuesday. With 0 MTM days both types get the same posting date.
// `rangeRule` has no effect on the result.
DayDates DatesOf(db::Database &db, const QString &exchange, const QDate &tradeDate, const QString &billType,
                 const CompanySettings &company, bool rangeRule)
{
    Q_UNUSED(rangeRule)
    const int n = GetMtmDays(db, exchange);
    DayDates d;
    // One rule for the expiry posting date wherever it is set: one more
    // working day after the daily bill's posting date.
    if (isExpiryBill(billType) && n != 0)
        d.postingDate = NextWorkingDay(db, NextWorkingDay(db, tradeDate, exchange, n), exchange, 1);
    else
        d.postingDate = NextWorkingDay(db, tradeDate, exchange, n);
    d.previousDay = PrevWorkingDate(db, tradeDate, exchange, company);
    return d;
}

// Returns an empty text when there is nothing to tell: for bill types other than kDlyExp, for an
// invalid posting date, and when the date equals the daily one, as with 0 MTM days. The daily date
// is worked out again by the rule DatesOf uses.
QString postingMoveText(db::Database &db, const QString &exchange, const QDate &tradeDate, const QString &billType,
                        const DayDates &dates)
{
    if (billType != kDlyExp || !dates.postingDate.isValid())
        return QString();
    const QDate daily = NextWorkingDay(db, tradeDate, exchange, GetMtmDays(db, exchange));
    if (daily == dates.postingDate)
        return QString();
    return QStringLiteral("Expiry bills post one working day after the daily bills (%1)").arg(billrun_detail::dateText(daily));
}

QString KeptText(const DayOutcome &o, const BillRunRequest &r)
{
    const QString day = r.exchange + QLatin1Char(' ') + billrun_detail::dateText(o.date);
    // A run without bills still closes the day and marks it, so the text says that it is recorded
    // and does not claim a posting.
    if (o.bills == 0)
        return QStringLiteral("%1 is recorded as billed for %2: no bill was posted.").arg(day, r.billType);
    // A day is kept only balanced (workDay), so its trial difference is 0.
    return QStringLiteral("Bills Posted Successfully\n%1 %2 %3 of %4 kept, posted on %5, net amount %6; the day is recorded as billed.")
        .arg(QString::number(o.bills), r.billType, o.bills == 1 ? QStringLiteral("bill") : QStringLiteral("bills"), day,
             billrun_detail::dateText(r.postingDate), o.netAmount.toFixed(2));
}

QString RangeSummary(const QList<DayOutcome> &outcomes, bool deleteOnly)
{
    // Must come first: all_of is true for an empty list, which would otherwise be reported as a
    // success with 0 bills on 0 days.
    if (outcomes.isEmpty())
        return QStringLiteral("No date of the range has closing prices: nothing was posted.");
    // A single date that was refused, failed or stopped is enough for the list by date below. The
    // totals are given only when all dates went through.
    const bool allDone = std::all_of(outcomes.begin(), outcomes.end(), [](const DayOutcome &o) {
        return o.status == DayOutcome::Status::Posted || o.status == DayOutcome::Status::Deleted;
    });
    if (allDone) {
        if (deleteOnly)
            return QStringLiteral("Posting Cancelled Successfully\n%1 cancelled").arg(counted(outcomes.size(), QStringLiteral("day")));
        int bills = 0;
        Decimal net;
        for (const DayOutcome &o : outcomes) {
            bills += o.bills;
            net += o.netAmount;
        }
        return QStringLiteral("Bills Posted Successfully\n%1 on %2, net amount %3")
            .arg(counted(bills, QStringLiteral("bill")), counted(outcomes.size(), QStringLiteral("day")), net.toFixed(2));
    }
    QStringList lines{QStringLiteral("Not every date was posted:")};
    for (const DayOutcome &o : outcomes) {
        QString what;
        // Only the posted case gives figures; the refused, failed and stopped cases add the
        // outcome's own message. A status not handled here would leave `what` empty and the line
        // with just its date.
        switch (o.status) {
        case DayOutcome::Status::Posted:
            what = QStringLiteral("posted (%1 bills, net amount %2)").arg(o.bills).arg(o.netAmount.toFixed(2));
            break;
        case DayOutcome::Status::Deleted:
            what = QStringLiteral("cancelled");
            break;
        case DayOutcome::Status::Refused:
            what = QStringLiteral("refused: ") + o.message;
            break;
        case DayOutcome::Status::Failed:
            what = QStringLiteral("failed, nothing posted: ") + o.message;
            break;
        case DayOutcome::Status::Stopped:
            what = QStringLiteral("stopped: ") + o.message;
            break;
        }
        lines.append(billrun_detail::dateText(o.date) + QStringLiteral(" ") + what);
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace kovra::billing
