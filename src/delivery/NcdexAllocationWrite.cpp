/*
 * Writes a planned allocation to the books, rewrites it on an edit and deletes it again. Each of
 * the three entry points opens a transaction, holds the delivery and report days, checks again
 * what may have changed since the plan was laid out, writes, logs the run and commits last. Two
 * control numbers tie the rows together: the first marks the client's side with the stock, ledger
 * and bill rows, the second the clearing member's trade and consolidated row. Removal finds the
 * rows again by these numbers and the type codes the writers put in, so writers and removal must
 * change together.
 */
#include "delivery/NcdexAllocation.h"
#include "delivery/DeliveryBooks.h"

#include "common/DataLocks.h"
#include "common/DayLock.h"
#include "core/Refusal.h"
#include "db/Database.h"

namespace kovra::delivery {

namespace ncdexallocationwrite_detail {

// Empty text is bound as a null value, so the column holds NULL rather than an empty string.
QVariant textOrNull(const QString &t) { return t.isEmpty() ? QVariant() : QVariant(t); }

// The allocation's service tax: empty when none was applied, so that the
// edit opens it with "Service Tax Applied" as it was saved.
QVariant serviceTaxColumn(const AllocationPlan &p)
{
    // The flag decides here, not the figure, so a tax that was applied and came to nothing stays
    // distinct from one that was never applied.
    return p.request.serviceTaxApplied ? amount(p.figures.serviceTax) : QVariant();
}

// The allocation row ("2"): the quantity and value on the side of its direction.
void writeAllocationRow(db::Database &db, const AllocationPlan &p, qint64 c, qint64 c2)
{
    // A delivered 10 goes into DELVQTY with 0 in RECVQTY, and its value into DELV_VALUE. That is
    // the opposite value column from an obligation line, so Obligation::shownValue does not fit
    // these rows. BALQTY is a fixed 0 because only the obligation line carries a balance, and
    // OBLIGATION_ID records which line the quantity came from.
    const Obligation &o = p.obligation;
    const PanelFigures &f = p.figures;
    const bool delv = p.request.delivered;
    const Decimal zero;
    // The values are bound by position: a column with a literal in the statement ('2', 0, 'N') has
    // no entry in the list, so adding or moving a column means changing both in step. The delivery
    // date is bound twice, as REPORTDATE and as CREATIONDATE.
    db.exec(QStringLiteral("INSERT INTO {CODELIVERY} (RECORDTYPE, REPORTDATE, CLIENTCODE, SETTLETYPE, SETTNO, DELVRECVNO, SYMBOL, "
                           "WAREHOUSEID, ISIN, DELVQTY, RECVQTY, REQUEST_QTY, REJECTED_QTY, DELVPRICE, DELV_VALUE, RECV_VALUE, EXCHANGE, "
                           "BALQTY, PREMDISC_PRICE, PREMDISC_VALUE, STAXFORMNO, SALETAXPER, SALESTAX, COMMISSIONPER, COMMISSION, "
                           "NETBILLAMT, OUR_REFNO, BILLPRINTFLAG, MULTIPLIER, CONTROLNO, COUNTER_CONTROLNO, ST_TYPE, CREATIONDATE, STAX, "
                           "EXPDATE, OBLIGATION_ID) VALUES ('2', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, ?, ?, ?, ?, 0, ?, ?, ?, ?, ?, ?, ?, "
                           "?, ?, 'N', ?, ?, ?, ?, ?, ?, ?, ?)"),
            {p.delivery, p.client, o.settleType, o.settNo, o.delvRecvNo, o.symbol, o.warehouse, o.isin, amount(delv ? f.qty : zero),
             amount(delv ? zero : f.qty), amount(o.price), amount(delv ? f.value : zero), amount(delv ? zero : f.value), kNcdex,
             amount(f.premiumPerQty), amount(f.premium), textOrNull(p.request.salesTaxForm), amount(f.salesTaxPer), amount(f.salesTax),
             amount(f.brokeragePer), amount(f.brokerage), amount(f.net), textOrNull(p.ourRef), amount(o.multiplier), c, c2,
             textOrNull(p.request.salesTaxKind), p.delivery, serviceTaxColumn(p), o.expiry, o.id});
}

// An edit: the allocation row takes the changed client, rates and amounts;
// its quantities, price, reference and links stay.
void rewriteAllocationRow(db::Database &db, const AllocationPlan &p)
{
    // Quantity and value columns are left out on purpose: the edit does not touch the obligation's
    // balance either, so a plan with another quantity would put the books at odds with this row
    // and with the balance.
    const PanelFigures &f = p.figures;
    db.exec(QStringLiteral("UPDATE {CODELIVERY} SET CLIENTCODE = ?, PREMDISC_PRICE = ?, PREMDISC_VALUE = ?, STAXFORMNO = ?, "
                           "SALETAXPER = ?, SALESTAX = ?, COMMISSIONPER = ?, COMMISSION = ?, NETBILLAMT = ?, ST_TYPE = ?, STAX = ? "
                           "WHERE RECORDTYPE = '2' AND EXCHANGE = ? AND CONTROLNO = ?"),
            {p.client, amount(f.premiumPerQty), amount(f.premium), textOrNull(p.request.salesTaxForm), amount(f.salesTaxPer),
             amount(f.salesTax), amount(f.brokeragePer), amount(f.brokerage), amount(f.net), textOrNull(p.request.salesTaxKind),
             serviceTaxColumn(p), kNcdex, p.controlNo});
}

// The stock row: goods received from the client on the delivery date, goods
// delivered to it on the settlement date, at their value (the clearing
// member's row of the obligation posting stands opposite at the same value).
void writeStockRow(db::Database &db, const AllocationPlan &p, qint64 c)
{
    // Delivered goods are a debit with the quantity in RECVD, dated and valued on the delivery
    // date. Received ones are a credit with the quantity in DELVRD, dated on the settlement date
    // but valued on the obligation's report date.
    const Obligation &o = p.obligation;
    const PanelFigures &f = p.figures;
    const bool delv = p.request.delivered;
    const Decimal zero;
    db.exec(QStringLiteral("INSERT INTO {CUSTOCKTRN} (WDATE, DEBIT, CREDIT, CLOSRATE, BILLNO, CLIENTCODE, MULTIPLIER, VALUE_DATE, "
                           "TRXTYPE, EXCHANGE, SYMBOL, EXPIRYDATE, RECVD, DELVRD, INSTRUMENT_TYPE, NARR, CONTROLNO, BROK) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'DELV', ?, ?, ?, ?, ?, 'FUTCOM', ?, ?, ?)"),
            {delv ? p.delivery : p.settlement, amount(delv ? f.value : zero), amount(delv ? zero : f.value), amount(o.price),
             o.delvRecvNo, p.client, amount(o.multiplier), delv ? p.delivery : o.report, kNcdex, o.symbol, o.expiry,
             amount(delv ? f.qty : zero), amount(delv ? zero : f.qty), QString(QStringLiteral("DELV:") + p.client), c, amount(f.brokerage)});
}

// Writes the plan's lines as they stand and returns their number; balancing them is the plan's
// work. Entries are dated on the settlement date, while TR_DATE and VALUE_DATE carry the report
// date. Every line goes under the client's control number, the clearing member's too if there is
// one, so removal needs only that number.
int writeLedger(db::Database &db, const AllocationPlan &p, qint64 c, const Stamp &st)
{
    const Obligation &o = p.obligation;
    auto insert = db.prepare(QStringLiteral(
        "INSERT INTO {PARTYTRN} (PARTY_CD, WDATE, NARR, DEBIT, CREDIT, BILLNO, SCRIPCD, TRN_TYPE, QTY, TR_DATE, VALUE_DATE, MKT_RATE, "
        "TRN_FLAG, BROK, STAX, CONTROLNO, WNSETAX, EXCHANGE, SALESTAX, PREMDISC, STAMP, ETAX_CLIENT, USERID, CHNGDATE, CHNGTIME, "
        "MACHINEIP) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, 0, ?, ?, ?, ?, ?)"));
    // The order of the plan's lines matters: the first must be the client's, since the index alone
    // decides which line gets the quantity. A line's scripCd must be DELVDL for removeBooks to
    // find it later.
    for (qsizetype i = 0; i < p.lines.size(); ++i) {
        const DeliveryLine &l = p.lines[i];
        // The quantity stands on the client's line only.
        insert.exec({l.account, p.settlement, l.narration, amount(l.debit), amount(l.credit), o.delvRecvNo, l.scripCd, l.trnType,
                     i == 0 ? amount(p.figures.qty) : QVariant(), o.report, o.report, amount(o.price), l.trnFlag, amount(l.brok),
                     amount(l.stax), c, kNcdex, amount(l.salesTax), amount(l.premDisc), l.etaxClient, st.user, st.date, st.time,
                     st.machine});
    }
    return int(p.lines.size());
}

// The bill is dated by the report date in BDATE and by the settlement date in BILLDATE. Its number
// has the prefix "DELV:", as in the consolidated rows, while stock and ledger rows carry the bare
// number.
void writeBill(db::Database &db, const AllocationPlan &p, qint64 c)
{
    const PanelFigures &f = p.figures;
    db.exec(QStringLiteral("INSERT INTO {CUBILL} (BDATE, CLIENTID, BILLNO, EXCHANGE, BILLTYPE, BILLDATE, BROK, GROSSAMT, NETAMT, STAX, "
                           "SALESTAX, CONTROLNO) VALUES (?, ?, ?, ?, 'DELV', ?, ?, ?, ?, ?, ?, ?)"),
            {p.obligation.report, p.client, QString(QStringLiteral("DELV:") + p.obligation.delvRecvNo), kNcdex, p.settlement,
             amount(f.brokerage), amount(f.value), amount(f.net), amount(f.serviceTax), amount(f.salesTax), c});
}

// The closing trades: the client's under the allocation's control number,
// the clearing member's opposite under its own; a delivered quantity is a
// sale ("2") of the client's.
int writeTrades(db::Database &db, const AllocationPlan &p, qint64 c, qint64 c2)
{
    const Obligation &o = p.obligation;
    // The sign carries the direction: a delivered 10.5 becomes 10, a received 11.5 becomes -12.
    // Only the trades and the consolidated rows use this whole quantity; the allocation, stock and
    // ledger rows keep the exact one.
    const Decimal q = p.request.delivered ? tradeQuantity(p.figures.qty) : -tradeQuantity(p.figures.qty);
    const QString insert = QStringLiteral(
        "INSERT INTO {COTRNMAST} (TRADE_DATE, EXPIRYDATE, INSTRUMENT_TYPE, SYMBOL, TRADENO, TRADESTATUS, STRIKEPRICE, OPTIONTYPE, "
        "SECURITYNAME, BOOKTYPE, MKT_TYPE, BUYSELLIND, TRN_QTY, TRADEPRICE, NETPRICE, CLIENTCODE, OPENCLOSFLAG, TRN_SLNO, TRN_BROK, "
        "BROKROUND, EXCHANGE, DENOMINATOR, MULTIPLIER, BROKTYPE, BOOKTYPENAME, IMP_FLAG, POSTINGFLAG) "
        "VALUES (?, ?, 'FUTCOM', ?, 1111111, 'CL', 0, 'FF', ?, 'DL', '01', ?, ?, ?, ?, ?, 'OPEN', ?, ?, 0, ?, 0, ?, 'V', 'C', 'Y', ?)");
    // The buy or sell mark is read off the signed quantity, which is stored with its sign, so the
    // two agree. The control number goes into TRN_SLNO, the column by which removal and the
    // posting flag lookup find the trade.
    const auto trade = [&](const QString &code, const Decimal &qty, qint64 serial, const Decimal &brok) {
        db.exec(insert, {p.delivery, o.expiry, o.symbol, p.contract.name, qty.sign() < 0 ? QStringLiteral("1") : QStringLiteral("2"),
                         amount(qty), amount(o.price), amount(o.price), code, serial, amount(brok), kNcdex, amount(o.multiplier),
                         textOrNull(p.postingFlag)});
    };
    // For a delivered 10 the client gets 10 marked "2" and the clearing member -10 marked "1", so
    // the pair sums to zero. Each side bears its own brokerage.
    trade(p.client, q, c, p.figures.brokerage);
    trade(p.accounts.clearingMember, -q, c2, p.clearingBrokerage);
    return 2;
}

// The consolidated rows: the client's and the clearing member's, each under
// the number of its own trade.
int writeConsolidated(db::Database &db, const AllocationPlan &p, qint64 c, qint64 c2)
{
    // The quantities here have the opposite sign to the trades: a delivered 10 stands as -10 for
    // the client with the net amount in credit, and as 10 for the clearing member with the same
    // amount in debit. Both quantities and amounts cancel over the pair.
    const Decimal q = p.request.delivered ? tradeQuantity(p.figures.qty) : -tradeQuantity(p.figures.qty);
    const Decimal net = p.figures.net, zero;
    const bool delv = p.request.delivered;
    const QString insert = QStringLiteral("INSERT INTO {CONSDLTRX} (CLIENTID, WDATE, CONTNAME, QTY, MKT_RATE, DEBIT, CREDIT, BILLNO, "
                                          "CONTROLNO, FLAG, EXCHANGE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 'DL', ?)");
    const QString bill = QStringLiteral("DELV:") + p.obligation.delvRecvNo;
    db.exec(insert, {p.client, p.delivery, p.contract.name, amount(-q), amount(p.obligation.price), amount(delv ? zero : net),
                     amount(delv ? net : zero), bill, c, kNcdex});
    db.exec(insert, {p.accounts.clearingMember, p.delivery, p.contract.name, amount(q), amount(p.obligation.price),
                     amount(delv ? net : zero), amount(delv ? zero : net), bill, c2, kNcdex});
    return 2;
}

// Everything an allocation wrote besides its own row, under its two numbers.
AllocationSaved writeBooks(db::Database &db, const AllocationPlan &p, qint64 c, qint64 c2, const Stamp &st)
{
    // Used by a new allocation with fresh numbers and by an edit with the old ones. It relies on
    // the caller's transaction, and leaves allocationRows and removedRows for the caller to set.
    AllocationSaved s;
    s.controlNo = c;
    s.counterControlNo = c2;
    writeStockRow(db, p, c);
    s.stockRows = 1;
    s.ledgerLines = writeLedger(db, p, c, st);
    writeBill(db, p, c);
    s.bills = 1;
    s.trades = writeTrades(db, p, c, c2);
    s.consolidatedRows = writeConsolidated(db, p, c, c2);
    return s;
}

// The rows an allocation wrote besides its own row, found through its two
// numbers and nothing that another allocation shares.
int removeBooks(db::Database &db, qint64 c, qint64 c2)
{
    // Each delete also asks for the exchange and the type code its writer used, so a row of
    // another kind with the same number stays. Trades and consolidated rows are sought under both
    // numbers, the rest under the first. The allocation row itself is left, as an edit still needs
    // it.
    int rows = 0;
    rows += db.exec(QStringLiteral("DELETE FROM {CUSTOCKTRN} WHERE TRXTYPE = 'DELV' AND EXCHANGE = ? AND CONTROLNO = ?"), {kNcdex, c});
    rows += db.exec(QStringLiteral("DELETE FROM {COTRNMAST} WHERE BOOKTYPE = 'DL' AND EXCHANGE = ? AND TRN_SLNO IN (?, ?)"),
                    {kNcdex, c, c2});
    rows += db.exec(QStringLiteral("DELETE FROM {CONSDLTRX} WHERE FLAG = 'DL' AND EXCHANGE = ? AND CONTROLNO IN (?, ?)"), {kNcdex, c, c2});
    rows += db.exec(QStringLiteral("DELETE FROM {PARTYTRN} WHERE SCRIPCD = 'DELVDL' AND EXCHANGE = ? AND CONTROLNO = ?"), {kNcdex, c});
    rows += db.exec(QStringLiteral("DELETE FROM {CUBILL} WHERE BILLTYPE = 'DELV' AND EXCHANGE = ? AND CONTROLNO = ?"), {kNcdex, c});
    return rows;
}

// The days an allocation's run holds: its delivery date and the report date
// of its obligation, in date order so that two runs never wait in a ring.
void holdDays(db::Database &db, const QDate &delivery, const QDate &report, const QString &user)
{
    // With delivery on the 22nd and report on the 20th, the 20th is held first whichever way round
    // they are passed. When both fall on one day it is held once.
    const QDate first = std::min(delivery, report), second = std::max(delivery, report);
    LockDay(db, DayRun::Delivery, kNcdex, first, user);
    if (second != first)
        LockDay(db, DayRun::Delivery, kNcdex, second, user);
}

// Throws when the day is locked for this user. Callers run it before their first write.
void refuseLocked(db::Database &db, const QDate &day, const QString &user)
{
    QDate lock;
    if (IsVoucherLocked(db, kNcdex, day, user, lock))
        throw Refusal(DataLockedMessage, QStringLiteral("Text2"), QStringLiteral("Validate"), Messages::Icon::Critical);
}

// What the plan's checks saw must still hold under the day's hold.
void recheck(db::Database &db, const AllocationPlan &p)
{
    // Both dates count because the rows are spread over them: trades and consolidated rows fall on
    // the delivery date, ledger entries on the settlement date. It must run after holdDays, since
    // the plan was checked without the hold.
    refuseLocked(db, p.delivery, p.request.loginUser);
    refuseLocked(db, p.settlement, p.request.loginUser);
    if (!db.exists(QStringLiteral("SELECT 1 FROM {CUPARTYMST} WHERE PAR_CODE = ?"), {p.client}))
        throw Refusal(QStringLiteral("Client code doesn't exist"), QStringLiteral("Text5"));
}

} // namespace ncdexallocationwrite_detail
using namespace ncdexallocationwrite_detail;

AllocationSaved saveAllocation(db::Database &db, const AllocationPlan &p)
{
    // One stamp is taken for the whole run, so the ledger lines and the log row carry the same
    // user, date and time.
    const Stamp st = stampOf(db, p.request.loginUser, p.request.machine);
    db::Transaction t(db);
    holdDays(db, p.delivery, p.obligation.report, p.request.loginUser);
    recheck(db, p);
    // The balance is lowered in the statement itself, and only while it
    // holds the quantity: a balance another operator took meanwhile refuses.
    if (db.exec(QStringLiteral("UPDATE {CODELIVERY} SET BALQTY = BALQTY - ? WHERE CODELIVERY_ID = ? AND RECORDTYPE = '1' "
                               "AND BALQTY >= ?"),
                {amount(p.figures.qty), p.obligation.id, amount(p.figures.qty)})
        != 1)
        throw Refusal(QStringLiteral("Qty Can't Greater Then Balance Qty "), QStringLiteral("Text3"), QString());
    // The numbers are drawn only once the balance is taken: 15 out of 40 leaves 25, while 15 out
    // of 10 matches no row and is refused before any number is used.
    const qint64 c = db.nextSequence(), c2 = db.nextSequence();
    writeAllocationRow(db, p, c, c2);
    AllocationSaved s = writeBooks(db, p, c, c2, st);
    s.allocationRows = 1;
    // The logged count is of rows inserted, so allocationRows must be set first. With four ledger
    // lines it is 1 + 1 + 4 + 1 + 2 + 2 = 11; the obligation's changed balance is not counted.
    logDelivery(db, {c, QStringLiteral("ALLOCATE"), kNcdex, p.delivery, p.client, p.obligation.delvRecvNo,
                     s.allocationRows + s.stockRows + s.ledgerLines + s.bills + s.trades + s.consolidatedRows},
                st);
    t.commit();
    return s;
}

AllocationSaved editAllocation(db::Database &db, const AllocationPlan &plan)
{
    // A copy is needed because the posting flag is filled in below, from the trades as they stand
    // under the hold.
    AllocationPlan p = plan;
    const Stamp st = stampOf(db, p.request.loginUser, p.request.machine);
    db::Transaction t(db);
    holdDays(db, p.delivery, p.obligation.report, p.request.loginUser);
    recheck(db, p);
    // The allocation is read again under the hold, as it may have been deleted since the plan.
    // Both control numbers must still match, because the removal below deletes by them.
    const auto now = findAllocation(db, p.controlNo);
    if (!now || now->counterControlNo != p.counterControlNo)
        throw Refusal(QStringLiteral("The allocation is no longer saved%1: open the obligation again.").arg(removedBy(db, p.controlNo)));
    // The trades keep the posting flag the obligation posting gave them.
    p.postingFlag = db.scalar(QStringLiteral("SELECT POSTINGFLAG FROM {COTRNMAST} WHERE BOOKTYPE = 'DL' AND EXCHANGE = ? AND TRN_SLNO = ?"),
                              {kNcdex, p.controlNo})
                        .toString();
    // This has to stand between reading the flag and writing the books: it deletes the trades the
    // flag is read from, and, run after writeBooks, it would delete the new rows, which reuse the
    // same numbers.
    const int removed = removeBooks(db, p.controlNo, p.counterControlNo);
    rewriteAllocationRow(db, p);
    AllocationSaved s = writeBooks(db, p, p.controlNo, p.counterControlNo, st);
    s.removedRows = removed;
    // An edit logs the number of old rows removed, not of those written in their place. The
    // allocation row is updated rather than inserted, so allocationRows stays 0.
    logDelivery(db, {p.controlNo, QStringLiteral("EDIT"), kNcdex, p.delivery, p.client, p.obligation.delvRecvNo, removed}, st);
    t.commit();
    return s;
}

int removeAllocation(db::Database &db, const Allocation &a, const QString &loginUser, const QString &machine)
{
    const Stamp st = stampOf(db, loginUser, machine);
    // The obligation is read only for its report date. If it is gone, the delivery date takes its
    // place and holdDays holds that one day.
    const auto o = findObligation(db, a.obligationId);
    db::Transaction t(db);
    holdDays(db, a.delivery, o ? o->report : a.delivery, loginUser);
    // From here on the numbers, quantity and obligation come from this fresh row rather than from
    // the caller's copy, which may be out of date.
    const auto now = findAllocation(db, a.controlNo);
    if (!now)
        throw Refusal(QStringLiteral("The allocation is no longer saved%1: open the obligation again.").arg(removedBy(db, a.controlNo)));
    // The posting may have run between the plan's check and the hold, so it is checked again here.
    if (now->posted)
        throw Refusal(QStringLiteral("Transactions already Posted! Cancel MTM Posting to delete Transactions."), QString(),
                      QStringLiteral("Validate"));
    refuseLocked(db, a.delivery, loginUser);
    // The returned count covers the book rows and the allocation row. Giving the quantity back is
    // not counted: a balance of 25 with 15 returned becomes 40, and an empty balance counts as 0.
    int rows = removeBooks(db, now->controlNo, now->counterControlNo);
    rows += db.exec(QStringLiteral("DELETE FROM {CODELIVERY} WHERE RECORDTYPE = '2' AND EXCHANGE = ? AND CONTROLNO = ?"),
                    {kNcdex, now->controlNo});
    // The quantity goes back to the obligation it was given from.
    db.exec(QStringLiteral("UPDATE {CODELIVERY} SET BALQTY = COALESCE(BALQTY, 0) + ? WHERE CODELIVERY_ID = ? AND RECORDTYPE = '1'"),
            {amount(now->qty), now->obligationId});
    logDelivery(db, {now->controlNo, QStringLiteral("DELETE"), kNcdex, now->delivery, now->clientCode, now->delvRecvNo, rows}, st);
    t.commit();
    return rows;
}

} // namespace kovra::delivery
