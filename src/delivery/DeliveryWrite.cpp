/*
 * Stores, replaces, lists and deletes deliveries across the delivery, stock, trade, consolidated,
 * ledger and bill tables. Saving, editing and removing share one order: open a transaction, take
 * the day's lock, repeat the checks, change the rows, commit. The rows of one delivery are tied
 * together by two control numbers, the client's and the other side's, which writeDelivery draws
 * and removeRows uses to find them again. An edit is a removal followed by a fresh write, so the
 * delivery comes out with new control numbers and a new bill number. Edits and removals are also
 * logged within their transaction.
 */
#include "delivery/DeliverySave.h"

#include "delivery/DeliveryBooks.h"

#include "common/DataLocks.h"
#include "common/DayLock.h"
#include "common/Numbering.h"
#include "core/Counted.h"
#include "core/DateText.h"
#include "core/Refusal.h"
#include "db/Clock.h"

namespace kovra::delivery {

namespace deliverywrite_detail {

// Keeps the value a Decimal inside the QVariant, with no detour through a floating-point number.
QVariant amt(const Decimal &d) { return QVariant::fromValue(d); }

// One row serves both directions: quantity and value go into the RECV or the DELV columns and the
// other pair gets 0. Received 10 for 1000 gives RECVQTY 10, RECV_VALUE 1000, DELVQTY 0 and
// DELV_VALUE 0. STAX is null when the pricing has no service tax, which keeps that apart from a
// tax of 0. The counter control number is stored here, and removeRows depends on it to find the
// other side's rows.
void writeDeliveryRow(db::Database &db, const DeliveryPlan &p, const DeliverySaved &s)
{
    const DeliveryRequest &r = p.request;
    const Decimal v = p.priced.value;
    db.exec(QStringLiteral("INSERT INTO {CODELIVERY} (RECORDTYPE, REPORTDATE, CLIENTCODE, SETTLETYPE, DELVRECVNO, SYMBOL, DELVQTY, "
                           "RECVQTY, REQUEST_QTY, REJECTED_QTY, DELVPRICE, DELV_VALUE, RECV_VALUE, EXCHANGE, BALQTY, PREMDISC_VALUE, "
                           "STAXFORMNO, SALESTAX, NETBILLAMT, BILLPRINTFLAG, MULTIPLIER, CONTROLNO, COUNTER_CONTROLNO, CREATIONDATE, "
                           "STAX, EXPDATE, COMMISSION) VALUES ('M', ?, ?, 'N', ?, ?, ?, ?, 0, 0, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'N', ?, ?, ?, "
                           "?, ?, ?, ?)"),
            {p.date, r.clientCode, s.billNo, p.contract.symbol, amt(r.received ? Decimal() : p.qty),
             amt(r.received ? p.qty : Decimal()), amt(p.price), amt(r.received ? Decimal() : v), amt(r.received ? v : Decimal()),
             r.exchange, amt(p.qty), amt(p.premium), r.salesTaxForm, amt(p.salesTax), amt(p.priced.net.net),
             amt(p.contract.multiplier), s.controlNo, s.counterControlNo, p.date,
             p.priced.net.serviceTax ? amt(*p.priced.net.serviceTax) : QVariant(), p.expiry, amt(p.priced.brokerage.amount)});
}

// The stock rows: the client's, and the other side's as its mirror.
int writeStockRows(db::Database &db, const DeliveryPlan &p, const DeliverySaved &s)
{
    const DeliveryRequest &r = p.request;
    const QString insert = QStringLiteral(
        "INSERT INTO {CUSTOCKTRN} (WDATE, DEBIT, CREDIT, CLOSRATE, BILLNO, CLIENTCODE, MULTIPLIER, VALUE_DATE, TRXTYPE, EXCHANGE, "
        "SYMBOL, EXPIRYDATE, RECVD, DELVRD, INSTRUMENT_TYPE, NARR, CONTROLNO, BROK) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'Delv', ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    const Decimal v = p.priced.value, zero;
    // The `valueDate` parameter fills VALUE_DATE, while WDATE takes the plan's own valueDate in
    // both rows. Since `receives` is opposite for the two sides, one row's debit is the other's
    // credit: with 10 for 1000, one has DEBIT 1000 and RECVD 10, the other CREDIT 1000 and DELVRD
    // 10.
    const auto row = [&](const QString &code, bool receives, const QDate &valueDate, const QString &narr, qint64 control,
                         const QVariant &brok) {
        // The side that receives the goods is debited their value.
        db.exec(insert, {p.valueDate, amt(receives ? v : zero), amt(receives ? zero : v), amt(p.price), s.billNo, code,
                         amt(p.contract.multiplier), valueDate, r.exchange, p.contract.symbol, p.expiry,
                         amt(receives ? p.qty : zero), amt(receives ? zero : p.qty), p.contract.instrumentType, narr, control, brok});
    };
    // The brokerage is stored with the client's row when the goods are received; otherwise the
    // column is null, not 0.
    row(r.clientCode, r.received, p.date, QStringLiteral("DELV:") + r.clientCode, s.controlNo,
        r.received ? amt(p.priced.brokerage.amount) : QVariant());
    // The second client's row takes the expiry as its VALUE_DATE, where the clearing member's
    // takes the delivery date.
    if (r.clientToClient)
        row(p.otherSide, !r.received, p.expiry, QStringLiteral("Delv: Exchange"), s.counterControlNo, amt(zero));
    else
        row(p.otherSide, !r.received, p.date, QStringLiteral("DELV: Exchange"), s.counterControlNo, amt(zero));
    return 2;
}

// The closing trades and the consolidated rows of both sides.
int writeTrades(db::Database &db, const DeliveryPlan &p, const DeliverySaved &s)
{
    const DeliveryRequest &r = p.request;
    // The signed quantity, seen from the client: 10 received is 10, 10 delivered is -10. The other
    // side gets the opposite, so the two trades add up to 0.
    const Decimal q = r.received ? p.qty : -p.qty;
    const QString trade = QStringLiteral(
        "INSERT INTO {COTRNMAST} (TRADE_DATE, EXPIRYDATE, INSTRUMENT_TYPE, SYMBOL, TRADENO, TRADESTATUS, STRIKEPRICE, OPTIONTYPE, "
        "SECURITYNAME, BOOKTYPE, MKT_TYPE, BUYSELLIND, TRN_QTY, TRADEPRICE, NETPRICE, CLIENTCODE, OPENCLOSFLAG, TRN_SLNO, "
        "ORGCLIENTID, TRN_BROK, BROKROUND, EXCHANGE, MULTIPLIER, BROKTYPE, BOOKTYPENAME, POSTINGFLAG) "
        "VALUES (?, ?, ?, ?, 1111111, 'CL', 0, 'FF', ?, 'DL', '01', ?, ?, ?, ?, ?, 'OPEN', ?, ?, ?, 0, ?, ?, 'V', 'C', 'Y')");
    // The buy or sell mark follows from the sign, and the quantity is stored with its sign. The
    // control number goes into TRN_SLNO, the column by which removeRows finds trades.
    const auto tradeRow = [&](const QString &code, const Decimal &qty, qint64 control, const Decimal &brok) {
        // As imported trades: "1" buys, "2" sells.
        db.exec(trade, {p.date, p.expiry, p.contract.instrumentType, p.contract.symbol, r.contractName,
                        qty.sign() < 0 ? QStringLiteral("2") : QStringLiteral("1"), amt(qty), amt(p.price), amt(p.price), code,
                        control, r.orgClientId, amt(brok), r.exchange, amt(p.contract.multiplier)});
    };
    // The client alone carries the brokerage; the other side's trade has 0.
    tradeRow(r.clientCode, q, s.controlNo, p.priced.brokerage.amount);
    tradeRow(p.otherSide, -q, s.counterControlNo, Decimal());

    // The separator differs: bill 12 becomes "DELV 12" between two clients and "DELV:12"
    // otherwise. Removal goes by control number, so it does not depend on this text.
    const QString bill = (r.clientToClient ? QStringLiteral("DELV ") : QStringLiteral("DELV:")) + s.billNo;
    const QString cons = QStringLiteral("INSERT INTO {CONSDLTRX} (CLIENTID, WDATE, CONTNAME, QTY, MKT_RATE, DEBIT, CREDIT, BILLNO, "
                                        "CONTROLNO, FLAG, EXCHANGE) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 'DL', ?)");
    const Decimal v = p.priced.value, zero;
    // The consolidated quantity is the trade's, with the opposite sign.
    db.exec(cons, {r.clientCode, p.date, r.contractName, amt(-q), amt(p.price), amt(r.received ? zero : v),
                   amt(r.received ? v : zero), bill, s.controlNo, r.exchange});
    // The mirror of the client's row. For 10 received at a value of 1000 the client has QTY -10
    // and CREDIT 1000, and this row has QTY 10 and DEBIT 1000.
    db.exec(cons, {p.otherSide, p.date, r.contractName, amt(q), amt(p.price), amt(r.received ? v : zero),
                   amt(r.received ? zero : v), bill, s.counterControlNo, r.exchange});
    return 2;
}

// Writes the plan's lines unchanged, relying on planDelivery for the balance. Each line carries
// the client's control number, also those on other accounts, which is why removeRows needs just
// that one number for this table.
int writeLedger(db::Database &db, const DeliveryPlan &p, const DeliverySaved &s, const Stamp &st)
{
    const DeliveryRequest &r = p.request;
    auto insert = db.prepare(QStringLiteral(
        "INSERT INTO {PARTYTRN} (WDATE, TR_DATE, VALUE_DATE, BILLNO, QTY, MKT_RATE, CONTROLNO, EXCHANGE, WNSETAX, STAMP, PARTY_CD, "
        "NARR, DEBIT, CREDIT, TRN_TYPE, TRN_FLAG, SCRIPCD, BROK, STAX, SALESTAX, PREMDISC, ETAX_CLIENT, OTHERCODE, USERID, "
        "CHNGDATE, CHNGTIME, MACHINEIP) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, 0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    // WDATE takes the plan's value date, while TR_DATE and VALUE_DATE take the delivery date.
    // Quantity and price repeat on each line.
    for (const DeliveryLine &l : p.lines)
        insert.exec({p.valueDate, p.date, p.date, s.billNo, amt(p.qty), amt(p.price), s.controlNo, r.exchange, l.account,
                     l.narration, amt(l.debit), amt(l.credit), l.trnType, l.trnFlag, l.scripCd, amt(l.brok), amt(l.stax),
                     amt(l.salesTax), amt(l.premDisc), l.etaxClient, l.otherCode, st.user, st.date, st.time, st.machine});
    return int(p.lines.size());
}

// The client's bill shows the value as gross, the net and the charges. The other side's bill shows
// the value negated as both gross and net, because no charge falls on it: for a value of 1000 both
// are -1000.
int writeBills(db::Database &db, const DeliveryPlan &p, const DeliverySaved &s)
{
    const DeliveryRequest &r = p.request;
    const QString insert = QStringLiteral("INSERT INTO {CUBILL} (BDATE, CLIENTID, BILLNO, EXCHANGE, BILLTYPE, BILLDATE, BROK, GROSSAMT, "
                                          "NETAMT, STAX, SALESTAX, CONTROLNO) VALUES (?, ?, ?, ?, 'DELV', ?, ?, ?, ?, ?, ?, ?)");
    const QString bill = QStringLiteral("DELV:") + s.billNo;
    const Decimal v = p.priced.value;
    db.exec(insert, {p.date, r.clientCode, bill, r.exchange, p.valueDate, amt(p.priced.brokerage.amount), amt(v),
                     amt(p.priced.net.net), amt(p.priced.net.serviceTax.value_or(Decimal())), amt(p.salesTax), s.controlNo});
    db.exec(insert, {p.date, p.otherSide, bill, r.exchange, p.valueDate, amt(Decimal()), amt(-v), amt(-v), amt(Decimal()),
                     amt(Decimal()), s.counterControlNo});
    return 2;
}

// Everything the plan's checks saw must still hold under the day's lock.
void recheck(db::Database &db, const DeliveryPlan &p)
{
    // Time passes between planning and saving while the user answers the question, so a lock may
    // have been set or a contract or client removed. Throwing here comes before the first row is
    // written.
    const DeliveryRequest &r = p.request;
    QDate lock;
    if (IsVoucherLocked(db, r.exchange, p.date, r.loginUser, lock))
        throw Refusal(DataLockedMessage, QStringLiteral("Text1"), QStringLiteral("Validate"), Messages::Icon::Critical);
    if (!findContract(db, r.exchange, r.contractName))
        throw Refusal(QStringLiteral("Contract %1 does not exist for %2").arg(r.contractName, r.exchange), QStringLiteral("Text4"));
    // The second code is empty unless the delivery is client to client, since planDelivery clears
    // it, and an empty one is skipped.
    for (const QString &code : {r.clientCode, r.secondClientCode})
        if (!code.isEmpty() && !db.exists(QStringLiteral("SELECT 1 FROM {CUPARTYMST} WHERE PAR_CODE = ?"), {code}))
            throw Refusal(QStringLiteral("Client Code Doesn't Exist"), QStringLiteral("Text5"));
}

// Must run inside the caller's transaction and after the day's lock, as it opens neither itself. A
// failure halfway then leaves no part of the delivery committed.
DeliverySaved writeDelivery(db::Database &db, const DeliveryPlan &p)
{
    DeliverySaved s;
    // The numbers are drawn before the first insert because the rows of each table refer to them.
    // The first control number belongs to the client, the second to the other side.
    s.controlNo = db.nextSequence();
    s.counterControlNo = db.nextSequence();
    s.billNo = QString::number(NextBillNo(db, QStringLiteral("DELV"), p.date));
    writeDeliveryRow(db, p, s);
    s.deliveryRows = 1;
    s.stockRows = writeStockRows(db, p, s);
    // One call writes two trades and two consolidated rows, and its result of 2 is the count for
    // each kind.
    s.tradeRows = s.consolidatedRows = writeTrades(db, p, s);
    s.ledgerLines = writeLedger(db, p, s, stampOf(db, p.request.loginUser, p.request.machine));
    s.bills = writeBills(db, p, s);
    return s;
}

// Logs the delivery as it was before the change, under its old control number and bill, with the
// number of rows removed.
void logAction(db::Database &db, const SavedDelivery &d, const QString &action, int rows, const Stamp &st)
{
    logDelivery(db, {d.controlNo, action, d.exchange, d.date, d.clientCode, d.billNo, rows}, st);
}

// Ends in an open WHERE clause, so callers append their condition starting with AND. The column
// order is fixed by the indexes in savedFrom; change both together. Received and delivered value
// are added because a delivery fills one of them and has 0 in the other; COALESCE keeps a null
// from making the sum null.
const QString kSavedColumns = QStringLiteral(
    "SELECT CONTROLNO, REPORTDATE, EXCHANGE, CLIENTCODE, SYMBOL, DELVRECVNO, RECVQTY, DELVQTY, DELVPRICE, NETBILLAMT, "
    "BALQTY, COALESCE(RECV_VALUE, 0) + COALESCE(DELV_VALUE, 0), EXPDATE FROM {CODELIVERY} WHERE RECORDTYPE = 'M' ");

SavedDelivery savedFrom(db::Query &q)
{
    SavedDelivery d;
    d.controlNo = q.value(0).toLongLong();
    d.date = q.date(1);
    d.exchange = q.text(2);
    d.clientCode = q.text(3);
    d.symbol = q.text(4);
    d.billNo = q.text(5);
    d.recvQty = q.decimal(6);
    d.delvQty = q.decimal(7);
    d.price = q.decimal(8);
    d.net = q.decimal(9);
    d.balQty = q.decimal(10);
    d.value = q.decimal(11);
    d.expiry = q.date(12);
    return d;
}

// Returns nothing when no such delivery exists, which the callers turn into a refusal. Edits and
// removals call it again under the lock.
std::optional<SavedDelivery> findSaved(db::Database &db, qint64 controlNo)
{
    auto q = db.query(kSavedColumns + QStringLiteral("AND CONTROLNO = ?"), {controlNo});
    if (!q.next())
        return std::nullopt;
    return savedFrom(q);
}

// Every row of one delivery, found through its two control numbers.
int removeRows(db::Database &db, qint64 controlNo)
{
    // Read first, because the row that holds the counter number is itself deleted below. That
    // delete comes last for the same reason.
    const QVariant counter = db.scalar(QStringLiteral("SELECT COUNTER_CONTROLNO FROM {CODELIVERY} WHERE RECORDTYPE = 'M' AND CONTROLNO = ?"),
                                       {controlNo});
    const QVariantList both{controlNo, counter};
    int rows = 0;
    // Besides the control number, each delete tests the fixed mark that the matching insert
    // writes, such as 'Delv' or 'DL'. A mark changed in an insert must change here too, or its
    // rows stay behind.
    rows += db.exec(QStringLiteral("DELETE FROM {CUSTOCKTRN} WHERE TRXTYPE = 'Delv' AND CONTROLNO IN (?, ?)"), both);
    rows += db.exec(QStringLiteral("DELETE FROM {COTRNMAST} WHERE BOOKTYPE = 'DL' AND TRADESTATUS = 'CL' AND TRN_SLNO IN (?, ?)"), both);
    rows += db.exec(QStringLiteral("DELETE FROM {CONSDLTRX} WHERE FLAG = 'DL' AND CONTROLNO IN (?, ?)"), both);
    rows += db.exec(QStringLiteral("DELETE FROM {PARTYTRN} WHERE SCRIPCD = 'DELVDL' AND CONTROLNO = ?"), {controlNo});
    rows += db.exec(QStringLiteral("DELETE FROM {CUBILL} WHERE BILLTYPE = 'DELV' AND CONTROLNO IN (?, ?)"), both);
    rows += db.exec(QStringLiteral("DELETE FROM {CODELIVERY} WHERE RECORDTYPE = 'M' AND CONTROLNO = ?"), {controlNo});
    // A delivery without charges gives 11: two rows each of stock, trades, consolidated rows,
    // ledger lines and bills, and the delivery itself. Each charge line in the ledger adds one.
    return rows;
}

// Builds the refusal and leaves the throwing to the caller. The text from removedBy is added to
// the message.
Refusal goneRefusal(db::Database &db, qint64 controlNo)
{
    return Refusal(QStringLiteral("The delivery is no longer saved") + removedBy(db, controlNo));
}

// Called after the transaction is opened and before the checks that must stay true until the
// commit.
void lockDelivery(db::Database &db, const QString &exchange, const QDate &date, const QString &user)
{
    LockDay(db, DayRun::Delivery, exchange, date, user);
}

} // namespace deliverywrite_detail
using namespace deliverywrite_detail;

// The plan was checked without a lock, so the checks are repeated once the lock is held. An
// exception on the way skips the commit.
DeliverySaved saveDelivery(db::Database &db, const DeliveryPlan &p)
{
    db::Transaction t(db);
    lockDelivery(db, p.request.exchange, p.date, p.request.loginUser);
    recheck(db, p);
    const DeliverySaved s = writeDelivery(db, p);
    t.commit();
    return s;
}

DeliverySaved editDelivery(db::Database &db, qint64 controlNo, DeliveryPlan p)
{
    // Read ahead of the transaction, because the old date and exchange are needed to know what to
    // lock.
    const auto old = findSaved(db, controlNo);
    if (!old)
        throw goneRefusal(db, controlNo);
    db::Transaction t(db);
    // Both days, in date order, so that two edits never wait for each other in a ring.
    const QDate first = std::min(old->date, p.date), second = std::max(old->date, p.date);
    lockDelivery(db, old->exchange, first, p.request.loginUser);
    if (second != first || old->exchange != p.request.exchange)
        lockDelivery(db, p.request.exchange, second, p.request.loginUser);
    QDate lock;
    // Covers the day the delivery is taken away from; recheck covers the day it moves to. Both
    // must be open, as rows change on both.
    if (IsVoucherLocked(db, old->exchange, old->date, p.request.loginUser, lock))
        throw Refusal(DataLockedMessage, QStringLiteral("Text1"), QStringLiteral("Validate"), Messages::Icon::Critical);
    // Between the first read and the lock another user may have removed or edited the delivery.
    // Without this second look the edit would remove nothing and still write a new delivery.
    if (!findSaved(db, controlNo))
        throw goneRefusal(db, controlNo);
    recheck(db, p);
    const Stamp st = stampOf(db, p.request.loginUser, p.request.machine);
    // The old rows go before the new ones are written, in the same transaction, so a failure in
    // writing does not commit the loss of the old delivery.
    const int removed = removeRows(db, controlNo);
    logAction(db, *old, QStringLiteral("EDIT"), removed, st);
    DeliverySaved s = writeDelivery(db, p);
    // Lets deliveryDone tell an edit from a new delivery.
    s.removedRows = removed;
    t.commit();
    return s;
}

QList<SavedDelivery> savedDeliveries(db::Database &db, const QString &exchange, const QDate &from, const QDate &to)
{
    QList<SavedDelivery> out;
    // Both end dates are included. The control number settles the order of rows with the same date
    // and bill number, and no match gives an empty list.
    auto q = db.query(kSavedColumns + QStringLiteral("AND EXCHANGE = ? AND REPORTDATE BETWEEN ? AND ? "
                                                     "ORDER BY REPORTDATE, DELVRECVNO, CONTROLNO"),
                      {exchange, from, to});
    while (q.next())
        out << savedFrom(q);
    return out;
}

// Prepares the confirmation and changes nothing. Its answer can be out of date by the time the
// user agrees, so removeDelivery makes both checks again.
SavedDelivery planRemoval(db::Database &db, qint64 controlNo, const QString &loginUser)
{
    const auto d = findSaved(db, controlNo);
    if (!d)
        throw goneRefusal(db, controlNo);
    QDate lock;
    if (IsVoucherLocked(db, d->exchange, d->date, loginUser, lock))
        throw Refusal(DataLockedMessage, QString(), QStringLiteral("Validate"), Messages::Icon::Critical);
    return *d;
}

QString removalQuestion(const SavedDelivery &d)
{
    return QStringLiteral("Delete the delivery of %1, bill %2 of %3, with its stock rows, trades, ledger lines and bills?")
        .arg(d.clientCode, d.billNo, DateText::format(d.date));
}

// Takes the delivery as planRemoval returned it: exchange and date choose the lock, the control
// number finds the rows, and the rest goes into the log.
int removeDelivery(db::Database &db, const SavedDelivery &d, const QString &loginUser, const QString &machine)
{
    db::Transaction t(db);
    lockDelivery(db, d.exchange, d.date, loginUser);
    QDate lock;
    if (IsVoucherLocked(db, d.exchange, d.date, loginUser, lock))
        throw Refusal(DataLockedMessage, QString(), QStringLiteral("Validate"), Messages::Icon::Critical);
    // If two users confirm the same removal, the later one is refused here and does not log a
    // second deletion of 0 rows.
    if (!findSaved(db, d.controlNo))
        throw goneRefusal(db, d.controlNo);
    const int rows = removeRows(db, d.controlNo);
    logAction(db, d, QStringLiteral("DELETE"), rows, stampOf(db, loginUser, machine));
    t.commit();
    return rows;
}

// Takes totals, so several removals can be reported in one message. The noun is singular for
// exactly 1; 0 gives "0 deliveries".
QString removalDone(int deliveries, int rows)
{
    const QString removed = deliveries == 1 ? QStringLiteral("1 delivery") : QStringLiteral("%1 deliveries").arg(deliveries);
    return QStringLiteral("Delivery  Successfully Deleted\n%1, %2 removed").arg(removed, counted(rows, QStringLiteral("row")));
}

} // namespace kovra::delivery
