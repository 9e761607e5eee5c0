/*
 * Works out what allocating part of a delivery obligation to a client costs and posts, and refuses
 * it where data is missing or a day is locked. Obligations and allocations are two record types of
 * one table, each read through a fixed column list and a matching row reader. New allocations and
 * edits gather their input differently but meet in completePlan, which prices the panel, checks
 * locks and accounts and builds balanced ledger lines. The same pricing can run loosely while the
 * user types, with unreadable input as 0, or strictly for a plan. The SQL here only reads; the
 * result is a plan.
 */
#include "delivery/NcdexAllocation.h"
#include "delivery/DeliveryBooks.h"

#include "charges/TaxMasters.h"
#include "charges/WorkingDays.h"
#include "common/DataLocks.h"
#include "core/DateText.h"
#include "core/Refusal.h"
#include "db/Database.h"

namespace kovra::delivery {

namespace ncdexallocation_detail {

const QString kNotNumeric = QStringLiteral("Not A Numeric  Value");

// Record type 1 holds the obligations. The text ends after the exchange condition, so the exchange
// is the first bind and callers append their own AND. A missing market lot reads as 1, missing
// amounts as 0.
const QString kObligationColumns = QStringLiteral(
    "SELECT CODELIVERY_ID, REPORTDATE, EXPDATE, CLIENTCODE, DELVRECVNO, SYMBOL, WAREHOUSEID, SETTLETYPE, SETTNO, ISIN, "
    "COALESCE(DELVQTY, 0), COALESCE(RECVQTY, 0), COALESCE(BALQTY, 0), COALESCE(DELVPRICE, 0), COALESCE(DELV_VALUE, 0), "
    "COALESCE(RECV_VALUE, 0), COALESCE(MULTIPLIER, 0), COALESCE(MKTLOT, 1) FROM {CODELIVERY} WHERE RECORDTYPE = '1' AND EXCHANGE = ? ");

Obligation obligationFrom(const db::Query &q)
{
    // The indexes follow kObligationColumns; a column put into the middle of that list shifts each
    // one after it.
    Obligation o;
    o.id = q.integer(0);
    o.report = q.date(1);
    o.expiry = q.date(2);
    o.clientCode = q.text(3);
    o.delvRecvNo = q.text(4);
    o.symbol = q.text(5);
    o.warehouse = q.text(6);
    o.settleType = q.text(7);
    o.settNo = q.text(8);
    o.isin = q.text(9);
    o.delvQty = q.decimal(10);
    o.recvQty = q.decimal(11);
    o.balQty = q.decimal(12);
    o.price = q.decimal(13);
    o.delvValue = q.decimal(14);
    o.recvValue = q.decimal(15);
    o.multiplier = q.decimal(16);
    o.marketLot = q.decimal(17);
    return o;
}

// Record type 2 holds the allocations. STAX and POSTED_CONTROLNO go without COALESCE because
// allocationFrom tells NULL from a number there. The last column counts the trades flagged as
// posted under the same control number.
const QString kAllocationColumns = QStringLiteral(
    "SELECT CODELIVERY_ID, CONTROLNO, COUNTER_CONTROLNO, OBLIGATION_ID, REPORTDATE, EXPDATE, CLIENTCODE, DELVRECVNO, SYMBOL, "
    "WAREHOUSEID, ISIN, SETTNO, SETTLETYPE, STAXFORMNO, ST_TYPE, OUR_REFNO, COALESCE(DELVQTY, 0), COALESCE(RECVQTY, 0), "
    "COALESCE(DELVPRICE, 0), COALESCE(DELV_VALUE, 0) + COALESCE(RECV_VALUE, 0), COALESCE(MULTIPLIER, 0), "
    "COALESCE(SALETAXPER, 0), COALESCE(PREMDISC_PRICE, 0), COALESCE(COMMISSIONPER, 0), COALESCE(SALESTAX, 0), "
    "COALESCE(PREMDISC_VALUE, 0), COALESCE(COMMISSION, 0), COALESCE(NETBILLAMT, 0), STAX, POSTED_CONTROLNO, "
    "(SELECT COUNT(*) FROM {COTRNMAST} T WHERE T.BOOKTYPE = 'DL' AND T.EXCHANGE = A.EXCHANGE AND T.POSTINGFLAG = 'Y' "
    "AND T.TRN_SLNO = A.CONTROLNO) FROM {CODELIVERY} A WHERE A.RECORDTYPE = '2' AND A.EXCHANGE = ? ");

Allocation allocationFrom(const db::Query &q)
{
    Allocation a;
    a.id = q.integer(0);
    a.controlNo = q.integer(1);
    a.counterControlNo = q.integer(2);
    a.obligationId = q.integer(3);
    a.delivery = q.date(4);
    a.expiry = q.date(5);
    a.clientCode = q.text(6);
    a.delvRecvNo = q.text(7);
    a.symbol = q.text(8);
    a.warehouse = q.text(9);
    a.isin = q.text(10);
    a.settNo = q.text(11);
    a.settleType = q.text(12);
    a.salesTaxForm = q.text(13);
    a.salesTaxKind = q.text(14);
    a.ourRef = q.text(15);
    const Decimal delv = q.decimal(16), recv = q.decimal(17);
    // The side is derived from the quantities: DELVQTY 20 makes a delivered allocation of 20,
    // DELVQTY 0 with RECVQTY 20 a received one of 20.
    a.delivered = !delv.isZero();
    a.qty = a.delivered ? delv : recv;
    a.price = q.decimal(18);
    a.value = q.decimal(19);
    a.multiplier = q.decimal(20);
    a.salesTaxPer = q.decimal(21);
    a.premiumPerQty = q.decimal(22);
    a.brokeragePer = q.decimal(23);
    a.salesTax = q.decimal(24);
    a.premium = q.decimal(25);
    a.brokerage = q.decimal(26);
    a.net = q.decimal(27);
    // NULL leaves the value unset, so a recorded tax of 0 stays apart from none recorded. On an
    // edit panelFigures can keep the first but has to work out the second.
    if (!q.isNull(28))
        a.serviceTax = q.decimal(28);
    // Either mark is enough: a posted control number on the row or one trade flagged as posted.
    // planAllocationRemoval refuses such an allocation.
    a.posted = !q.isNull(29) || q.integer(30) > 0;
    return a;
}

// A box read as a number: empty is 0; anything else must be a plain number
// (no grouping, no letters), or is 0 while the panel only follows typing.
Decimal readBox(const QString &text, const QString &box, bool strict)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    if (const auto d = Decimal::parse(t))
        return *d;
    // Strict reading refuses "12a" and names the box; loose reading falls through to 0.
    if (strict)
        throw Refusal(kNotNumeric, box, QStringLiteral("Validate"), Messages::Icon::Warning);
    return {};
}

// Halves go to the even digit: 2.345 becomes 2.34 and 2.355 becomes 2.36. Each part is rounded
// before the net is summed, so the net matches its rounded parts exactly, and allocationLines
// depends on that.
Decimal twoPlaces(const Decimal &d) { return d.roundHalfEven(2); }

void refuseLocked(db::Database &db, const QDate &day, const QString &user, const QString &box)
{
    QDate lock;
    if (IsVoucherLocked(db, kNcdex, day, user, lock))
        throw Refusal(DataLockedMessage, box, QStringLiteral("Validate"), Messages::Icon::Critical);
}

// Doubles as the check that the client exists: without a row the caller's message is thrown.
QString clientNameOf(db::Database &db, const QString &code, const QString &missing)
{
    auto q = db.query(QStringLiteral("SELECT PAR_NAME FROM {CUPARTYMST} WHERE PAR_CODE = ?"), {code});
    if (!q.next())
        throw Refusal(missing, QStringLiteral("Text5"));
    return q.text(0);
}

// The posting of an allocation, balanced: the client's line carries the net,
// the other lines its parts (the delivery value on the clearing bank, the
// premium or discount, the brokerage income and each tax), all under the
// allocation's control number.
QList<DeliveryLine> allocationLines(const AllocationPlan &p)
{
    const PanelFigures &f = p.figures;
    const bool delivered = p.request.delivered;
    const QString about = QStringLiteral("DELV: ") + p.client + QLatin1Char(' ');
    QList<DeliveryLine> lines;
    // Hands back a reference into the list so that extra fields can be filled in. A further append
    // may move the elements, so the reference holds only until the next call.
    const auto line = [&](const QString &account, const QString &narr, bool debit, const Decimal &amount) -> DeliveryLine & {
        DeliveryLine l;
        l.account = account;
        l.narration = narr;
        (debit ? l.debit : l.credit) = amount;
        l.trnType = QStringLiteral("D");
        l.trnFlag = QStringLiteral("S");
        l.scripCd = QStringLiteral("DELVDL");
        l.etaxClient = p.client;
        lines << l;
        return lines.last();
    };
    // Delivered goods credit the client with the net; received goods debit it. With value 1000,
    // premium 20, brokerage 5, service tax 0.60 and sales tax 40 the delivered net is 974.40, and
    // with the 45.60 of charges it meets the 1020 debited to bank and premium.
    DeliveryLine &c = line(p.client, QStringLiteral("DELV:") + p.obligation.symbol + QStringLiteral("- qty:") + f.qty.toString(),
                           !delivered, f.net);
    c.brok = f.brokerage;
    c.stax = f.serviceTax;
    c.salesTax = f.salesTax;
    c.premDisc = f.premium;
    // Goods received from the client are paid for through the clearing bank.
    line(p.accounts.clearingBank, about, delivered, f.value);
    // A zero part gets no line, and requireAccounts asks for accounts under the same conditions,
    // so the two have to change together. A negative premium stays on its side with its minus
    // sign.
    if (!f.premium.isZero())
        line(p.accounts.premium, about, delivered, f.premium).premDisc = f.premium;
    // Brokerage and taxes are credited in both directions, since the client bears them either way:
    // they lessen what is paid out or add to what is owed.
    if (!f.brokerage.isZero())
        line(p.accounts.brokerage, about, false, f.brokerage).brok = f.brokerage;
    if (!f.serviceTax.isZero()) {
        // The tax line also records the brokerage the tax belongs to.
        DeliveryLine &t = line(p.accounts.serviceTax, about, false, f.serviceTax);
        t.brok = f.brokerage;
        t.stax = f.serviceTax;
    }
    // A kind other than LST falls to the CST account here; requireAccounts, which runs earlier,
    // lets only those two through when there is sales tax.
    if (!f.salesTax.isZero())
        line(p.request.salesTaxKind == QLatin1String("LST") ? p.accounts.lst : p.accounts.cst, about, false, f.salesTax).salesTax =
            f.salesTax;
    Decimal debits, credits;
    for (const DeliveryLine &l : std::as_const(lines)) {
        debits += l.debit;
        credits += l.credit;
    }
    // The decimals compare exactly, with no tolerance. A difference would come from the arithmetic
    // and not from what the user typed, hence a logic_error in place of a Refusal.
    if (debits != credits)
        throw std::logic_error("the allocation's posting does not balance");
    return lines;
}

// The accounts the posting of these figures writes to; refuses those the exchange lacks.
void requireAccounts(const AllocationPlan &p)
{
    // The clearing member has no ledger line, but completePlan prices its closing trade. The
    // bank's line is written whatever the figures are.
    const ExchangeAccounts &a = p.accounts;
    requireAccount(a.clearingMember, QStringLiteral("clearing member"), kNcdex);
    requireAccount(a.clearingBank, QStringLiteral("clearing bank account"), kNcdex);
    const PanelFigures &f = p.figures;
    if (!f.premium.isZero())
        requireAccount(a.premium, QStringLiteral("premium/discount account"), kNcdex);
    if (!f.brokerage.isZero())
        requireAccount(a.brokerage, QStringLiteral("brokerage account"), kNcdex);
    if (!f.serviceTax.isZero())
        requireAccount(a.serviceTax, QStringLiteral("service tax account"), kNcdex);
    // The form type matters only when there is sales tax; at 0 an empty or unknown kind passes.
    if (!f.salesTax.isZero()) {
        const QString &kind = p.request.salesTaxKind;
        if (kind != QLatin1String("LST") && kind != QLatin1String("CST"))
            throw Refusal(QStringLiteral("Sales Tax Form Type is Missing!"), QStringLiteral("Combo2"), QStringLiteral("Validate"),
                          Messages::Icon::Warning);
        requireAccount(kind == QLatin1String("LST") ? a.lst : a.cst, QStringLiteral("%1 sales tax account").arg(kind), kNcdex);
    }
}

// What the plan of a new allocation and of an edit share once the panel's
// input is known: the client, the figures, the accounts and the lines.
void completePlan(db::Database &db, AllocationPlan &p, const PanelInput &in)
{
    // The caller must have set request, client, obligation and delivery. The steps build on one
    // another: the figures decide which accounts are needed, and the accounts must be there for
    // the clearing brokerage and the lines.
    p.clientName = clientNameOf(db, p.client, QStringLiteral("Client code doesn't exist"));
    p.figures = panelFigures(db, in, true);
    p.settlement = settlementDate(db, p.delivery);
    // The delivery date and the settlement date must both be open. Either refusal points at the
    // delivery date box, as the settlement date follows from it.
    refuseLocked(db, p.delivery, p.request.loginUser, QStringLiteral("Text2"));
    refuseLocked(db, p.settlement, p.request.loginUser, QStringLiteral("Text2"));
    // The contract facts are put together from the obligation instead of being looked up in the
    // contract table.
    p.contract.name = deliveryContractName(p.obligation.symbol, p.obligation.expiry);
    p.contract.symbol = p.obligation.symbol;
    p.contract.instrumentType = QStringLiteral("FUTCOM");
    p.contract.multiplier = p.obligation.multiplier;
    p.contract.marketLot = p.obligation.marketLot;
    p.accounts = exchangeAccounts(db, kNcdex);
    requireAccounts(p);
    // The clearing member's closing trade is priced by its own delivery slab.
    p.clearingBrokerage = deliveryBrokerage(db, p.accounts.clearingMember, p.obligation.report, kNcdex, p.contract,
                                            tradeQuantity(p.figures.qty).abs(), p.obligation.price)
                              .amount;
    p.lines = allocationLines(p);
}

} // namespace ncdexallocation_detail
using namespace ncdexallocation_detail;

QList<Obligation> listObligations(db::Database &db, const QDate &report, bool delivered, bool withAllocated)
{
    QList<Obligation> out;
    if (!report.isValid())
        return out;
    // The column name is put in as text, chosen from two fixed names, because a bind can stand
    // only for a value.
    QString sql = kObligationColumns + QStringLiteral("AND REPORTDATE = ? AND COALESCE(%1, 0) <> 0 ")
                                           .arg(delivered ? QStringLiteral("DELVQTY") : QStringLiteral("RECVQTY"));
    // Only a fully allocated obligation is hidden: with a balance of 70 left it still shows, at 0
    // it needs withAllocated.
    if (!withAllocated)
        sql += QStringLiteral("AND COALESCE(BALQTY, 0) <> 0 ");
    sql += QStringLiteral("ORDER BY SETTLETYPE, SETTNO, DELVRECVNO, CODELIVERY_ID");
    for (auto q = db.query(sql, {kNcdex, report}); q.next();)
        out << obligationFrom(q);
    return out;
}

std::optional<Obligation> findObligation(db::Database &db, qint64 id)
{
    // Record type and exchange are part of the condition, so the id of an allocation row finds
    // nothing.
    auto q = db.query(kObligationColumns + QStringLiteral("AND CODELIVERY_ID = ?"), {kNcdex, id});
    if (!q.next())
        return std::nullopt;
    return obligationFrom(q);
}

PanelFigures panelFigures(db::Database &db, const PanelInput &in, bool strict)
{
    PanelFigures f;
    f.qty = readBox(in.qtyText, QStringLiteral("Text3"), strict);
    f.salesTaxPer = readBox(in.salesTaxPerText, QStringLiteral("Text11"), strict);
    f.premiumPerQty = readBox(in.premiumPerQtyText, QStringLiteral("Text12"), strict);
    f.brokeragePer = readBox(in.brokeragePerText, QStringLiteral("Text13"), strict);
    // Multiplier 10, price 250.50 and quantity 4 give a value of 10020.00; sales tax at 4 percent
    // is 400.80, taken on the rounded value, and a premium of 1.25 per unit is 5.00.
    f.value = twoPlaces(in.multiplier * in.price * f.qty);
    f.salesTax = twoPlaces(f.salesTaxPer * f.value / Decimal(100));
    f.premium = twoPlaces(f.qty * f.premiumPerQty);

    const QString client = in.clientCode.trimmed();
    f.slab = deliverySlab(db, client, in.deliveryDate, kNcdex, in.symbol);
    // A percentage equal to the slab's rate leaves the amount to deliveryBrokerage. A different
    // one, or no slab, makes it a plain percentage of the value: 0.25 on 10020.00 gives 25.05.
    if (!f.slab.basis.isEmpty() && f.brokeragePer == f.slab.rate) {
        ContractFacts c;
        c.symbol = in.symbol;
        c.multiplier = in.multiplier;
        c.marketLot = in.marketLot;
        f.brokerage = deliveryBrokerage(db, client, in.deliveryDate, kNcdex, c, f.qty, in.price).amount;
    } else {
        f.brokerage = twoPlaces(f.brokeragePer * f.value / Decimal(100));
    }

    // Without this flag the tax stays 0. An edit whose brokerage comes out unchanged keeps the
    // saved tax, so a rate changed since then does not alter it; serviceTaxRate is not filled in
    // that case.
    if (in.serviceTaxApplied) {
        if (in.keptServiceTax && f.brokerage == in.keptBrokerage) {
            f.serviceTax = *in.keptServiceTax;
        } else if (in.deliveryDate.isValid()) {
            // Needs a valid date; as long as the panel has none, the tax stays 0.
            f.serviceTaxRate = charges::GetStaxPer(db, in.deliveryDate, kNcdex);
            f.serviceTax = twoPlaces(f.brokerage * f.serviceTaxRate / Decimal(100));
        }
    }
    const Decimal charges = f.brokerage + f.salesTax + f.serviceTax;
    // Charges lessen what a delivering client gets and add to what a receiving one owes. With
    // value 10020.00, premium 5.00 and charges 425.85 the net is 9599.15 delivered and 10450.85
    // received.
    f.net = in.delivered ? f.premium + f.value - charges : charges + f.premium + f.value;
    return f;
}

// Uses the same lookup as panelFigures, so a rate offered from here and left untouched compares
// equal there and takes the slab's own calculation.
Decimal defaultBrokeragePer(db::Database &db, const QString &client, const QDate &deliveryDate, const QString &symbol)
{
    return deliverySlab(db, client.trimmed(), deliveryDate, kNcdex, symbol).rate;
}

// Whole units, halves to even: 2.5 becomes 2 and 3.5 becomes 4. The delivery value is still priced
// on the unrounded quantity.
Decimal tradeQuantity(const Decimal &qty) { return qty.roundHalfEven(0); }

// The one place that derives this date: completePlan stores it, and planAllocationRemoval works it
// out again to test the same day for a lock.
QDate settlementDate(db::Database &db, const QDate &deliveryDate)
{
    return charges::NextWorkingDay(db, deliveryDate, kNcdex, 3);
}

QString deliveryContractName(const QString &symbol, const QDate &expiry)
{
    // Fixed English names keep the contract name independent of the locale.
    static const char *months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    // An invalid QDate has month 0, which would index before the array, so the name ends at the
    // symbol.
    if (!expiry.isValid())
        return QStringLiteral("FUTCOM") + symbol;
    // Symbol GOLD with day 5, month 2 and year 2030 gives FUTCOMGOLD05FEB2030.
    return QStringLiteral("FUTCOM%1%2%3%4")
        .arg(symbol)
        .arg(expiry.day(), 2, 10, QLatin1Char('0'))
        .arg(QLatin1String(months[expiry.month() - 1]))
        .arg(expiry.year());
}

AllocationPlan planAllocation(db::Database &db, const AllocationRequest &request)
{
    AllocationPlan p;
    p.request = request;
    // The plan holds trimmed copies and later steps read those: "LST " with its blank would fail
    // the comparison in requireAccounts.
    p.request.clientCode = request.clientCode.trimmed();
    p.request.salesTaxKind = request.salesTaxKind.trimmed();
    p.request.salesTaxForm = request.salesTaxForm.trimmed();
    p.client = p.request.clientCode;
    if (p.client.isEmpty())
        throw Refusal(QStringLiteral("Cleint Code Missing"), QStringLiteral("Text5"), QStringLiteral("Validate"));
    // An id of 0 or less means no row was picked, which gets its own message, apart from that of
    // an obligation that has gone.
    if (request.obligationId <= 0)
        throw Refusal(QStringLiteral("Pick the obligation to allocate in the list first."), QStringLiteral("Grid1"));
    // Read afresh, so the price, multiplier and balance used below are those in the table now.
    const auto o = findObligation(db, request.obligationId);
    if (!o)
        throw Refusal(QStringLiteral("The obligation is no longer in the list: View it again."), QStringLiteral("Grid1"));
    p.obligation = *o;
    const auto day = DateText::parse(request.deliveryText.trimmed());
    if (!day)
        throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("Text2"));
    p.delivery = *day;
    p.ourRef = request.ourRef;

    // The contract figures come from the obligation, quantity and percentages from the boxes. The
    // kept tax is left unset, so a new allocation has its service tax worked out.
    PanelInput in;
    in.delivered = request.delivered;
    in.clientCode = p.client;
    in.deliveryDate = p.delivery;
    in.qtyText = request.qtyText;
    in.price = p.obligation.price;
    in.multiplier = p.obligation.multiplier;
    in.marketLot = p.obligation.marketLot;
    in.symbol = p.obligation.symbol;
    in.salesTaxPerText = request.salesTaxPerText;
    in.premiumPerQtyText = request.premiumPerQtyText;
    in.brokeragePerText = request.brokeragePerText;
    in.serviceTaxApplied = request.serviceTaxApplied;
    // panelFigures sets no limits on the quantity, so they are tested here. With a balance of 50,
    // a quantity of 50 passes and 50.5 is refused; an empty box reads as 0 and is refused too.
    const Decimal qty = readBox(request.qtyText, QStringLiteral("Text3"), true);
    if (qty.sign() <= 0)
        throw Refusal(QStringLiteral("Qty Can't Less or equal to 0 "), QStringLiteral("Text3"), QString());
    if (qty > p.obligation.balQty)
        throw Refusal(QStringLiteral("Qty Can't Greater Then Balance Qty "), QStringLiteral("Text3"), QString());
    completePlan(db, p, in);
    return p;
}

QString allocationDone(const AllocationPlan &p, const AllocationSaved &s)
{
    // The first arg call fills %1 to %4 in one pass, so a percent sign in a symbol or client code
    // is not taken for a marker within it. The calls after it each fill the lowest marker left.
    return QStringLiteral("Delivery Transfered\n%1 of %2 %3 %4 (control number %5): %6 allocation row, %7 stock row, "
                          "%8 ledger lines, %9 bill, %10 trades, %11 consolidated rows.")
        .arg(p.figures.qty.toString(), p.obligation.symbol, p.request.delivered ? QStringLiteral("from") : QStringLiteral("to"), p.client)
        .arg(s.controlNo)
        .arg(s.allocationRows)
        .arg(s.stockRows)
        .arg(s.ledgerLines)
        .arg(s.bills)
        .arg(s.trades)
        .arg(s.consolidatedRows);
}

QList<Allocation> allocationsOf(db::Database &db, qint64 obligationId, bool delivered)
{
    QList<Allocation> out;
    // A NULL BILLPRINTFLAG counts as 'N'. findAllocation has no such condition, so it can also
    // return an allocation that this list leaves out.
    for (auto q = db.query(kAllocationColumns + QStringLiteral("AND A.OBLIGATION_ID = ? AND COALESCE(A.BILLPRINTFLAG, 'N') = 'N' "
                                                               "AND COALESCE(A.%1, 0) <> 0 ORDER BY A.REPORTDATE, A.CONTROLNO")
                                                    .arg(delivered ? QStringLiteral("DELVQTY") : QStringLiteral("RECVQTY")),
                           {kNcdex, obligationId});
         q.next();)
        out << allocationFrom(q);
    return out;
}

std::optional<Allocation> findAllocation(db::Database &db, qint64 controlNo)
{
    auto q = db.query(kAllocationColumns + QStringLiteral("AND A.CONTROLNO = ?"), {kNcdex, controlNo});
    if (!q.next())
        return std::nullopt;
    return allocationFrom(q);
}

// An edit can change the client, the percentages and whether service tax applies; quantity, price
// and delivery date stay those of the saved allocation.
PanelInput editPanelInput(const Allocation &a, const Obligation &o, const AllocationChange &change)
{
    PanelInput in;
    in.delivered = a.delivered;
    in.clientCode = change.clientCode;
    in.deliveryDate = a.delivery;
    in.qtyText = a.qty.toString();
    in.price = a.price;
    in.multiplier = a.multiplier;
    in.marketLot = o.marketLot;
    in.symbol = a.symbol;
    in.salesTaxPerText = change.salesTaxPerText;
    in.premiumPerQtyText = change.premiumPerQtyText;
    in.brokeragePerText = change.brokeragePerText;
    in.serviceTaxApplied = change.serviceTaxApplied;
    // Lets panelFigures keep the saved tax: if the brokerage was 25.05 and comes out as 25.05
    // again, the tax stands as saved.
    in.keptServiceTax = a.serviceTax;
    in.keptBrokerage = a.brokerage;
    return in;
}

AllocationPlan planAllocationEdit(db::Database &db, const AllocationChange &change)
{
    const auto a = findAllocation(db, change.controlNo);
    if (!a)
        throw Refusal(QStringLiteral("The allocation is no longer saved%1: open the obligation again.").arg(removedBy(db, change.controlNo)));
    // Rebuilds a request from the saved allocation and the change, so completePlan works as it
    // does for a new one.
    AllocationPlan p;
    p.request.delivered = a->delivered;
    p.request.clientCode = change.clientCode.trimmed();
    p.request.salesTaxForm = change.salesTaxForm.trimmed();
    p.request.salesTaxKind = change.salesTaxKind.trimmed();
    p.request.salesTaxPerText = change.salesTaxPerText;
    p.request.premiumPerQtyText = change.premiumPerQtyText;
    p.request.brokeragePerText = change.brokeragePerText;
    p.request.serviceTaxApplied = change.serviceTaxApplied;
    p.request.loginUser = change.loginUser;
    p.request.machine = change.machine;
    p.request.obligationId = a->obligationId;
    // The quantity is the saved one, so the balance check of planAllocation has no counterpart
    // here.
    p.request.qtyText = a->qty.toString();
    p.client = p.request.clientCode;
    if (p.client.isEmpty())
        throw Refusal(QStringLiteral("Client code doesn't exist"), QStringLiteral("Text5"));
    // completePlan still needs the obligation's symbol, expiry, market lot, report date and price.
    const auto o = findObligation(db, a->obligationId);
    if (!o)
        throw Refusal(QStringLiteral("The obligation of the allocation is no longer imported."));
    p.obligation = *o;
    p.delivery = a->delivery;
    // Both control numbers come from the saved allocation; planAllocation leaves them unset.
    p.controlNo = a->controlNo;
    p.counterControlNo = a->counterControlNo;
    p.ourRef = a->ourRef;
    completePlan(db, p, editPanelInput(*a, *o, change));
    return p;
}

QString allocationEdited(const AllocationPlan &p, const AllocationSaved &s)
{
    return QStringLiteral(" Update Successfully Completed\nThe allocation to %1 (control number %2) rewritten: %3 rows replaced by "
                          "%4 ledger lines, %5 bill, %6 stock row, %7 trades and %8 consolidated rows.")
        .arg(p.client)
        .arg(p.controlNo)
        .arg(s.removedRows)
        .arg(s.ledgerLines)
        .arg(s.bills)
        .arg(s.stockRows)
        .arg(s.trades)
        .arg(s.consolidatedRows);
}

// Only checks, and returns the allocation as read, which allocationRemoved can then describe once
// the rows are gone.
Allocation planAllocationRemoval(db::Database &db, qint64 controlNo, const QString &loginUser)
{
    const auto a = findAllocation(db, controlNo);
    if (!a)
        throw Refusal(QStringLiteral("The allocation is no longer saved%1: open the obligation again.").arg(removedBy(db, controlNo)));
    if (a->posted)
        throw Refusal(QStringLiteral("Transactions already Posted! Cancel MTM Posting to delete Transactions."), QString(),
                      QStringLiteral("Validate"));
    // The settlement date is tested as well as the delivery date, just as completePlan does when
    // the allocation is planned.
    refuseLocked(db, a->delivery, loginUser, QString());
    refuseLocked(db, settlementDate(db, a->delivery), loginUser, QString());
    return *a;
}

QString allocationRemoved(const Allocation &a, int rows)
{
    return QStringLiteral("Delivery Removed Successfully\nThe allocation of %1 %2 to %3 deleted with its %4 rows; the quantity is "
                          "back on obligation %5.")
        .arg(a.qty.toString(), a.symbol, a.clientCode)
        .arg(rows)
        .arg(a.delvRecvNo);
}

} // namespace kovra::delivery
