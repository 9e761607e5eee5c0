/*
 * Turns the typed boxes of a delivery into a priced plan with a balanced posting, and builds the
 * texts that ask for and confirm the save. The strict path is planDelivery: it trims the codes,
 * checks the boxes, looks up clients and contract, parses the amounts, has priceDelivery work out
 * the net, checks the accounts and then lays out the ledger lines. A failed check throws a Refusal
 * naming the box at fault, so a plan that is returned has passed them all. The lenient path is
 * previewDelivery, which feeds the same pricing but replaces unreadable input with defaults.
 * Saving happens later and stores the plan's lines as they stand.
 */
#include "delivery/DeliverySave.h"

#include "delivery/DeliveryBooks.h"

#include "charges/WorkingDays.h"
#include "common/DataLocks.h"
#include "common/DayLock.h"
#include "common/Numbering.h"
#include "core/DateText.h"
#include "core/Refusal.h"
#include "db/Clock.h"

namespace kovra::delivery {

namespace deliverysave_detail {

const QString kTradeNo = QStringLiteral("1111111");
// Stored in SCRIPCD of each ledger line. removeRows deletes ledger lines by this same text, so
// changing it in one place would leave the lines of a removed delivery behind.
const QString kScrip = QStringLiteral("DELVDL");

QVariant money(const Decimal &d) { return QVariant::fromValue(d); }

// Callers get a real date or an exception, never an empty result; `field` names the box the
// refusal points to.
QDate dateBox(const QString &text, const QString &field)
{
    const auto d = DateText::parse(text.trimmed());
    if (!d)
        throw Refusal(QStringLiteral("Invalid Date"), field);
    return *d;
}

// The largest value an amount box takes: the quantity and the price have one.
std::optional<Decimal> boxLimit(const QString &field)
{
    // The limits are tied to the box names that planDelivery and checkDeliveryBox pass in, so a
    // renamed box would silently lose its limit. Boxes not named here have none.
    if (field == QLatin1String("qty"))
        return Decimal(99999);
    if (field == QLatin1String("delv_price"))
        return Decimal(999999);
    return std::nullopt;
}

// A number box: empty is 0; anything else must be a number within its limit.
Decimal numberBox(const QString &text, const QString &field)
{
    // The limit itself is allowed: a quantity of 99999 passes and 100000 is refused. The
    // comparison is made on the number as typed, before any rounding by the caller, so a price of
    // 999999.004 is refused although it would round to 999999.00.
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    const auto n = Decimal::parse(t);
    if (!n)
        throw Refusal(QStringLiteral("Not a Numeric Value"), field, QStringLiteral("Validate"), Messages::Icon::Warning);
    if (const auto limit = boxLimit(field); limit && *n > *limit)
        throw Refusal(QStringLiteral("Not a Valid Value"), field, QStringLiteral("Validate"), Messages::Icon::Warning);
    return *n;
}

// planDelivery needs a definite side for each charge, because the side decides whether the charge
// raises or lowers the net. previewDelivery falls back to a preset instead.
Side sideBox(const QString &text, const QString &field)
{
    const auto s = sideOf(text);
    if (!s)
        throw Refusal(QStringLiteral("Choose Dr or Cr"), field);
    return *s;
}

// Serves as an existence check as well as a lookup: for the second client planDelivery calls it
// just for the refusal and drops the name.
QString clientName(db::Database &db, const QString &code, const QString &field)
{
    auto q = db.query(QStringLiteral("SELECT PAR_NAME FROM {CUPARTYMST} WHERE PAR_CODE = ?"), {code});
    if (!q.next())
        throw Refusal(QStringLiteral("Client Code Doesn't Exist"), field);
    return q.text(0);
}

// An early check, made before the user is asked to confirm. It holds no lock, so recheck repeats
// it inside the saving transaction.
void refuseLocked(db::Database &db, const DeliveryRequest &r, const QDate &date)
{
    QDate lock;
    if (IsVoucherLocked(db, r.exchange, date, r.loginUser, lock))
        throw Refusal(DataLockedMessage, QStringLiteral("Text1"), QStringLiteral("Validate"), Messages::Icon::Critical);
}

using Accounts = ExchangeAccounts;

// The screen's own checks, in its order.
void checkBoxes(const DeliveryRequest &r)
{
    // The first failing test throws, so one box is reported at a time. Both date texts are tested
    // for blanks before they are compared, so that a blank one is reported as missing and does not
    // reach the parse in dateBox.
    if (r.dateText.trimmed().isEmpty())
        throw Refusal(QStringLiteral("Delivery date Missing!"), QStringLiteral("Text1"), QStringLiteral("Validate"), Messages::Icon::Warning);
    if (r.expiryText.trimmed().isEmpty())
        throw Refusal(QStringLiteral("Expiry date Missing!"), QStringLiteral("Text2"), QStringLiteral("Validate"), Messages::Icon::Warning);
    // Equal dates pass. An unreadable date is refused here by dateBox, before the remaining boxes
    // are looked at.
    if (dateBox(r.dateText, QStringLiteral("Text1")) > dateBox(r.expiryText, QStringLiteral("Text2")))
        throw Refusal(QStringLiteral("Delivery date must be lower then or equal to Expiry Date"), QStringLiteral("Text1"),
                      QStringLiteral("Validate"), Messages::Icon::Warning);
    if (r.clientToClient && r.secondClientCode.trimmed().isEmpty())
        throw Refusal(QStringLiteral("Please Specify Client code"), QStringLiteral("Text3"), QStringLiteral("Validate"), Messages::Icon::Warning);
    if (r.clientCode.trimmed().isEmpty())
        throw Refusal(QStringLiteral("Please Specify Client code"), QStringLiteral("Text5"), QStringLiteral("Validate"), Messages::Icon::Warning);
    if (r.contractName.trimmed().isEmpty())
        throw Refusal(QStringLiteral("Please Specify Contract Name"), QStringLiteral("Text4"), QStringLiteral("Validate"), Messages::Icon::Warning);
    if (r.qtyText.trimmed().isEmpty())
        throw Refusal(QStringLiteral("Qty can not blank"), QStringLiteral("qty"), QStringLiteral("Validate"), Messages::Icon::Warning);
    if (r.priceText.trimmed().isEmpty())
        throw Refusal(QStringLiteral("Delivery Price is Missing!"), QStringLiteral("delv_price"), QStringLiteral("Validate"), Messages::Icon::Warning);
    // The box's blank entry is "no form"; only a box with nothing in it is missing.
    if (r.salesTaxForm.isEmpty())
        throw Refusal(QStringLiteral("Sales Tax Form Type is Missing!"), QStringLiteral("staxformno"), QStringLiteral("Validate"),
                      Messages::Icon::Warning);
}

// Whether the posting has a sales tax line: whenever there is a sales tax,
// and on a "CST" form whenever "Service Tax Applied" is ticked, also at 0.
bool salesTaxPosted(const DeliveryRequest &r, const Decimal &salesTax)
{
    // planDelivery and postingLines both ask this, so the account is required in exactly the cases
    // where the line is written. For example, a tax of 0 on a "CST" form with the tick gives a
    // line of 0, while on an "LST" form it gives none.
    return !salesTax.isZero() || (r.serviceTaxApplied && r.salesTaxForm.trimmed() == QLatin1String("CST"));
}

// With "Service Tax Applied" the clearing member's service tax method is
// read from its exchange settings: a member without them is refused.
void requireMemberSettings(db::Database &db, const QString &member)
{
    if (!db.exists(QStringLiteral("SELECT 1 FROM {CUPARTYMST_FIXES} WHERE PARTY_CD = ?"), {member}))
        throw Refusal(QStringLiteral("The clearing member %1 has no exchange settings in the client master, "
                                     "so its service tax method is unknown")
                          .arg(member),
                      QStringLiteral("Check1"));
}

// The posting: the client's line for the net, and on the other side the
// value and each charge that makes up the net, so that the lines balance.
QList<DeliveryLine> postingLines(const DeliveryPlan &p, const Accounts &a)
{
    // Works on a plan whose request, pricing, premium and sales tax are already filled in, and
    // whose accounts planDelivery has already required. It does no checks of its own.
    const DeliveryRequest &r = p.request;
    const NetResult &n = p.priced.net;
    const bool in = r.received;
    const QString client = r.clientCode;
    QList<DeliveryLine> lines;
    // `sign` is the amount's sign in the net: 1 adds to it, -1 takes from it. Take a value of 1000
    // less brokerage of 20, a net of 980. Received: the client is credited 980, the value is
    // debited 1000 and the brokerage credited 20. Delivered: the client is debited 980, the value
    // credited 1000 and the brokerage debited 20. The returned reference points into the list, so
    // use it before the next line is added.
    const auto line = [&](const QString &account, const QString &narr, int sign, const Decimal &amount, const QString &type,
                          const QString &flag) -> DeliveryLine & {
        DeliveryLine l;
        l.account = account;
        l.narration = narr;
        // The other side of an amount that raises the client's credit is a debit.
        const bool debit = (sign > 0) == in;
        (debit ? l.debit : l.credit) = amount;
        l.trnType = type;
        l.trnFlag = flag;
        l.scripCd = kScrip;
        lines << l;
        return lines.last();
    };

    // The client's line goes first and also carries the amount of each charge in its own columns.
    // These are for information: just debit and credit count in the balance.
    DeliveryLine c;
    c.account = client;
    c.narration = QStringLiteral("DELV:") + p.contract.symbol + QStringLiteral("- qty:") + r.qtyText.trimmed();
    (in ? c.credit : c.debit) = n.net;
    c.trnType = QStringLiteral("D");
    c.trnFlag = QStringLiteral("S");
    c.scripCd = kScrip;
    c.brok = p.priced.brokerage.amount;
    c.stax = n.serviceTax.value_or(Decimal());
    c.salesTax = p.salesTax;
    c.premDisc = p.premium;
    lines << c;

    const QString about = QStringLiteral("DELV: ") + client + QLatin1Char(' ');
    // The value goes to the second client directly, or to the exchange's clearing bank account.
    // Either way otherCode leads back to the first client.
    if (r.clientToClient) {
        line(p.otherSide, about, 1, p.priced.value, QStringLiteral("D"), QStringLiteral("S")).otherCode = client;
    } else {
        DeliveryLine &v = line(a.clearingBank, QStringLiteral("DELV: ") + p.clientName + QLatin1Char(' '), 1, p.priced.value,
                               in ? QStringLiteral("D") : QStringLiteral("F"), QStringLiteral("D"));
        v.otherCode = client;
    }
    if (!p.premium.isZero())
        line(a.premium, about, n.premiumSign, p.premium, QStringLiteral("D"), in ? QStringLiteral("D") : QStringLiteral("S")).premDisc =
            p.premium;
    // A sign of 0 means the brokerage is not part of the net. A line for it would then upset the
    // balance, so none is written, although the client's line still shows the amount.
    if (!p.priced.brokerage.amount.isZero() && n.brokerageSign != 0)
        line(a.brokerage, about, n.brokerageSign, p.priced.brokerage.amount, QStringLiteral("D"), QStringLiteral("D")).brok =
            p.priced.brokerage.amount;
    // The service tax is optional: it may be absent or present as 0, and neither gives a line.
    if (n.serviceTax && !n.serviceTax->isZero()) {
        DeliveryLine &t = line(a.serviceTax, about, n.serviceTaxSign, *n.serviceTax, QStringLiteral("D"), QStringLiteral("D"));
        t.stax = *n.serviceTax;
        t.etaxClient = client;
    }
    if (salesTaxPosted(p.request, p.salesTax)) {
        // The fallback to the CST account covers "CST" alone, because planDelivery has refused a
        // sales tax on a form that is neither "LST" nor "CST".
        const QString account = r.salesTaxForm.trimmed() == QLatin1String("LST") ? a.lst : a.cst;
        DeliveryLine &s = line(account, about, n.salesTaxSign, p.salesTax, QStringLiteral("D"), QStringLiteral("D"));
        s.salesTax = p.salesTax;
        s.etaxClient = client;
    }
    return lines;
}

} // namespace deliverysave_detail
using namespace deliverysave_detail;

DeliveryPlan planDelivery(db::Database &db, const DeliveryRequest &request)
{
    // Works on a copy, which goes into the plan at the end, so that the save uses the very codes
    // that were checked here.
    DeliveryRequest r = request;
    for (QString *code : {&r.exchange, &r.contractName, &r.clientCode, &r.secondClientCode, &r.orgClientId})
        *code = code->trimmed();
    // A code left over in the hidden role of second client must not count. recheck tests this code
    // whenever it is not empty, so a stale one could block the save.
    if (!r.clientToClient)
        r.secondClientCode.clear();
    // Runs before the first query, so blank boxes are refused without touching the database.
    checkBoxes(r);

    DeliveryPlan p;
    p.date = dateBox(r.dateText, QStringLiteral("Text1"));
    p.expiry = dateBox(r.expiryText, QStringLiteral("Text2"));
    refuseLocked(db, r, p.date);
    if (r.clientToClient) {
        clientName(db, r.secondClientCode, QStringLiteral("Text3"));
        // Both codes are trimmed by now, so a difference in surrounding spaces does not pass as
        // two clients.
        if (r.secondClientCode == r.clientCode)
            throw Refusal(QStringLiteral("The two clients of a client-to-client delivery must differ"), QStringLiteral("Text3"));
    }
    p.clientName = clientName(db, r.clientCode, QStringLiteral("Text5"));
    const auto contract = findContract(db, r.exchange, r.contractName);
    if (!contract)
        throw Refusal(QStringLiteral("Contract %1 does not exist for %2").arg(r.contractName, r.exchange), QStringLiteral("Text4"));
    p.contract = *contract;

    p.qty = numberBox(r.qtyText, QStringLiteral("qty"));
    // Applies to the plan alone: a quantity of 2.5 passes checkDeliveryBox when the box is left
    // and is refused here.
    if (p.qty.places() > 0)
        throw Refusal(QStringLiteral("Qty must be a whole number"), QStringLiteral("qty"));
    // The price and amount boxes show two places, a half going away from zero.
    p.price = numberBox(r.priceText, QStringLiteral("delv_price")).roundHalfAway(2);
    p.premium = numberBox(r.premiumText, QStringLiteral("premdesc")).roundHalfAway(2);
    p.salesTax = numberBox(r.salesTaxText, QStringLiteral("STAx")).roundHalfAway(2);
    const Decimal typedTax = numberBox(r.serviceTaxText, QStringLiteral("servicetax")).roundHalfAway(2);
    const QString form = r.salesTaxForm.trimmed();
    // checkBoxes lets the blank "no form" entry through. With a sales tax that is not 0 the form
    // is needed to choose the account, so the blank is refused now that the amount is known.
    if (!p.salesTax.isZero() && form != QLatin1String("LST") && form != QLatin1String("CST"))
        throw Refusal(QStringLiteral("Sales Tax Form Type is Missing!"), QStringLiteral("staxformno"), QStringLiteral("Validate"),
                      Messages::Icon::Warning);

    // Prices with the rounded amounts, the same ones the plan keeps, so the stored boxes and the
    // net agree.
    DeliveryTerms t;
    t.exchange = r.exchange;
    t.client = r.clientCode;
    t.date = p.date;
    t.contract = p.contract;
    t.received = r.received;
    t.qty = p.qty;
    t.price = p.price;
    t.premium = p.premium;
    t.salesTax = p.salesTax;
    t.typedServiceTax = typedTax;
    t.premiumSide = sideBox(r.premiumSide, QStringLiteral("PREMDESCFLAG"));
    t.salesTaxSide = sideBox(r.salesTaxSide, QStringLiteral("SALETaXFLAG"));
    t.serviceTaxSide = sideBox(r.serviceTaxSide, QStringLiteral("STAXFLAG"));
    t.brokerageSide = sideBox(r.brokerageSide, QStringLiteral("BROKFLAG"));
    t.serviceTaxApplied = r.serviceTaxApplied;
    p.priced = priceDelivery(db, t);

    // The account checks from here on use the same conditions as postingLines. A new kind of line
    // there needs its check here too, or it could be posted without an account.
    const Accounts a = exchangeAccounts(db, r.exchange);
    p.otherSide = r.clientToClient ? r.secondClientCode : requireAccount(a.clearingMember, QStringLiteral("clearing member"), r.exchange);
    if (!r.clientToClient)
        requireAccount(a.clearingBank, QStringLiteral("clearing bank account"), r.exchange);
    if (!p.premium.isZero())
        requireAccount(a.premium, QStringLiteral("premium/discount account"), r.exchange);
    if (p.priced.net.serviceTax && !p.priced.net.serviceTax->isZero())
        requireAccount(a.serviceTax, QStringLiteral("service tax account"), r.exchange);
    // Needed in a client-to-client delivery as well, although the clearing member has no line in
    // that posting.
    if (r.serviceTaxApplied)
        requireMemberSettings(db, requireAccount(a.clearingMember, QStringLiteral("clearing member"), r.exchange));
    if (salesTaxPosted(r, p.salesTax))
        requireAccount(form == QLatin1String("LST") ? a.lst : a.cst, QStringLiteral("%1 sales tax account").arg(form), r.exchange);
    if (!p.priced.brokerage.amount.isZero() && p.priced.net.brokerageSign != 0)
        requireAccount(a.brokerage, QStringLiteral("brokerage account"), r.exchange);

    p.valueDate = charges::NextDate(db, p.date, r.exchange, 3);
    // postingLines reads the request out of the plan, so it must be set before the lines are
    // built.
    p.request = r;
    p.lines = postingLines(p, a);
    // The net comes from the pricing and the lines are built from its parts, so this compares two
    // separate calculations. A mismatch is an error in the program and not in the input, hence a
    // logic_error and no Refusal.
    Decimal debits, credits;
    for (const DeliveryLine &l : std::as_const(p.lines)) {
        debits += l.debit;
        credits += l.credit;
    }
    if (debits != credits)
        throw std::logic_error("the delivery's posting does not balance");
    return p;
}

// The parsed number is dropped; the call matters for the refusal it may throw.
void checkDeliveryBox(const QString &field, const QString &text) { deliverysave_detail::numberBox(text, field); }

// Applies neither the limits nor the whole-number rule, but rounds amounts as planDelivery does,
// so that input both accept is priced from the same figures.
DeliveryPrice previewDelivery(db::Database &db, const DeliveryRequest &r)
{
    const auto number = [](const QString &text) { return Decimal::parse(text.trimmed()).value_or(Decimal()); };
    const auto side = [](const QString &text, Side otherwise) { return sideOf(text).value_or(otherwise); };
    DeliveryTerms t;
    t.exchange = r.exchange.trimmed();
    t.client = r.clientCode.trimmed();
    t.date = DateText::parse(r.dateText.trimmed()).value_or(QDate());
    t.contract = findContract(db, t.exchange, r.contractName.trimmed()).value_or(ContractFacts{});
    t.received = r.received;
    t.qty = number(r.qtyText);
    t.price = number(r.priceText).roundHalfAway(2);
    t.premium = number(r.premiumText).roundHalfAway(2);
    t.salesTax = number(r.salesTaxText).roundHalfAway(2);
    t.typedServiceTax = number(r.serviceTaxText).roundHalfAway(2);
    // The usual sides depend on the direction of the delivery and stand in for a side that cannot
    // be read.
    const PresetSides preset = presetSides(r.received);
    t.premiumSide = side(r.premiumSide, preset.premium);
    t.salesTaxSide = side(r.salesTaxSide, preset.salesTax);
    t.serviceTaxSide = side(r.serviceTaxSide, preset.serviceTax);
    t.brokerageSide = side(r.brokerageSide, preset.brokerage);
    // The service tax needs a date to find its rate.
    t.serviceTaxApplied = r.serviceTaxApplied && t.date.isValid();
    return priceDelivery(db, t);
}

// The texts are filled in with one arg call, so a percent sign inside a code or symbol is not
// taken for a placeholder. "Cr" or "Dr" is the client's side of the net, as on the first posting
// line: credit when received, debit when delivered.
QString deliveryQuestion(const DeliveryPlan &p)
{
    const DeliveryRequest &r = p.request;
    return QStringLiteral("Save the delivery of %1 %2 %3 %4 on %5: value %6, net %7 %8?")
        .arg(p.qty.toString(), p.contract.symbol, r.received ? QStringLiteral("received from") : QStringLiteral("delivered to"),
             r.clientToClient ? r.clientCode + QStringLiteral(" for ") + r.secondClientCode : r.clientCode, DateText::format(p.date),
             p.priced.value.toFixed(2), p.priced.net.net.toFixed(2), r.received ? QStringLiteral("Cr") : QStringLiteral("Dr"));
}

QString deliveryDone(const DeliverySaved &s)
{
    QString text = QStringLiteral("Delivery Successfully Saved: bill %1; %2 delivery row, %3 stock rows, %4 trades, "
                                  "%5 consolidated rows, %6 ledger lines, %7 bills.")
                       .arg(s.billNo)
                       .arg(s.deliveryRows)
                       .arg(s.stockRows)
                       .arg(s.tradeRows)
                       .arg(s.consolidatedRows)
                       .arg(s.ledgerLines)
                       .arg(s.bills);
    // The count stays 0 for a new delivery, so this sentence appears after an edit that removed
    // rows.
    if (s.removedRows > 0)
        text += QStringLiteral(" %1 rows of the earlier entry replaced.").arg(s.removedRows);
    return text;
}

} // namespace kovra::delivery
