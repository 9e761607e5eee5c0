/*
 * Turns the typed rows of a delivery grid into closing trades and, when posting is asked for, into
 * ledger lines and stock rows, and later lists, rewrites or deletes them. A request is planned
 * first: texts are checked, parsed and priced, and the plan carries the figures that later writes
 * bind. Saving and updating then take the day's hold inside one transaction, repeat the checks
 * that may have gone stale, write, log and commit. The serial of the client's trade holds a
 * delivery together: the opposite trade names it as its pair, and listing, editing and removal go
 * by it.
 */
#include "delivery/McxDelivery.h"

#include "common/DataLocks.h"
#include "common/DayLock.h"
#include "core/Counted.h"
#include "core/DateText.h"
#include "core/Refusal.h"
#include "db/Database.h"
#include "delivery/DeliveryBooks.h"

namespace kovra::delivery {

namespace mcxdelivery_detail {

// A line so tagged gets its client's trade alone, with the sign of its quantity turned; planning,
// listing and updating all compare with this one value.
const QString kTag = QStringLiteral("C");

// Ends the check by throwing, which is why callers may use a parsed value straight after it. The
// refusal names the grid unless a caller passes a box.
[[noreturn]] void refuse(const QString &text, const QString &field = QStringLiteral("Grid1"))
{
    throw Refusal(text, field, QStringLiteral("Validate"));
}

// Tells an empty box from a bad one: blanks alone give the caller's own message, text that does
// not parse gives "Invalid Date".
QDate mcxDateBox(const QString &text, const QString &missing, const QString &box)
{
    if (text.trimmed().isEmpty())
        refuse(missing, box);
    const auto d = DateText::parse(text.trimmed());
    if (!d)
        refuse(QStringLiteral("Invalid Date"), box);
    return *d;
}

// The number a cell begins with: 0 when it begins with none.
Decimal leadingNumber(const QString &text)
{
    const QString t = text.trimmed();
    // Extends n over a sign in first place, digits and one point. "12.5 per lot" stops at n = 4
    // and gives 12.5; "1.2.3" stops at the second point and gives 1.2.
    qsizetype n = 0;
    while (n < t.size() && (t[n].isDigit() || (n == 0 && (t[n] == QLatin1Char('-') || t[n] == QLatin1Char('+'))) ||
                            (t[n] == QLatin1Char('.') && !t.left(n).contains(QLatin1Char('.')))))
        ++n;
    return Decimal::parse(t.left(n)).value_or(Decimal());
}

// The screen's checks of one line, in its order.
void checkLine(const McxLine &l, int row)
{
    // Each blank test stands before the numeric test of the same cell, so an empty cell gets its
    // own message. The first fault throws and leaves the later cells unread.
    if (l.clientCode.trimmed().isEmpty())
        refuse(QStringLiteral("Client code Missing in Row: %1").arg(row));
    if (l.clientName.trimmed().isEmpty())
        refuse(QStringLiteral("Client Name is Missing!"));
    if (l.contractName.trimmed().isEmpty())
        refuse(QStringLiteral("Contract Name missing"));
    if (l.qtyText.trimmed().isEmpty())
        refuse(QStringLiteral("Qty can not blank"));
    // planMcxDeliveries dereferences the parsed quantity and price without testing them, relying
    // on this check and the one on the price below.
    if (!Decimal::parse(l.qtyText.trimmed()))
        refuse(QStringLiteral("Quantity must be numeric"));
    if (l.priceText.trimmed().isEmpty())
        refuse(QStringLiteral("Delivery Price is Missing!"));
    if (!Decimal::parse(l.priceText.trimmed()))
        refuse(QStringLiteral("Delivery Price must be numeric"));
    // Brokerage needs only some text: no numeric check follows, because leadingNumber takes what
    // the cell starts with.
    if (l.brokText.trimmed().isEmpty())
        refuse(QStringLiteral("Brokrage can't NUll "));
}

// Called at planning and again by recheck once the day is held, since a date may be locked in
// between.
void refuseLocked(db::Database &db, const McxPlan &p)
{
    QDate lock;
    // The posting date stays invalid unless posting was asked for, and isValid then passes over
    // it.
    for (const QDate &d : {p.delivery, p.posting})
        if (d.isValid() && IsVoucherLocked(db, p.request.exchange, d, p.request.loginUser, lock))
            throw Refusal(DataLockedMessage, QStringLiteral("Text1"), QStringLiteral("Validate"), Messages::Icon::Critical);
}

// The sides of a delivery's value and quantity: a negative quantity on the
// negative side, any other on the positive one, the other side 0.
struct Sides {
    Decimal valueMinus, valuePlus, qtyMinus, qtyPlus;
};
Sides sidesOf(const McxPlannedLine &l)
{
    Sides s;
    // Values keep their sign: quantity -5 with value -500 gives valueMinus -500 and qtyMinus -5,
    // the plus sides staying 0. A zero quantity falls to the plus sides.
    if (l.qty.sign() < 0) {
        s.valueMinus = l.value;
        s.qtyMinus = l.qty;
    } else {
        s.valuePlus = l.value;
        s.qtyPlus = l.qty;
    }
    return s;
}

// The bind list follows the question marks of the statement, so a column added to one needs its
// value at the same place in the other.
void writeTrades(db::Database &db, const McxPlan &p, const McxPlannedLine &l, qint64 serial, qint64 counter)
{
    const QString insert = QStringLiteral(
        "INSERT INTO {COTRNMAST} (TRADE_DATE, EXPIRYDATE, INSTRUMENT_TYPE, SYMBOL, TRADENO, TRADESTATUS, STRIKEPRICE, OPTIONTYPE, "
        "SECURITYNAME, BOOKTYPE, MKT_TYPE, BUYSELLIND, TRN_QTY, TRADEPRICE, NETPRICE, CLIENTCODE, OPENCLOSFLAG, TRN_SLNO, PAIR_SLNO, "
        "ORGCLIENTID, TRN_BROK, BROKROUND, EXCHANGE, DENOMINATOR, MULTIPLIER, BROKTYPE, BOOKTYPENAME, POSTINGFLAG) "
        "VALUES (?, ?, ?, ?, 1111111, 'CL', 0, 'FF', ?, 'DL', '01', ?, ?, ?, ?, ?, 'OPEN', ?, ?, ?, ?, 0, ?, 0, ?, 'V', ?, ?)");
    // An empty origin code or tag is stored as NULL, and so is the posting flag when not posting;
    // listing and editing find unposted deliveries by that NULL.
    const auto trade = [&](const QString &client, const Decimal &qty, qint64 slno, const QVariant &pair, const Decimal &brok) {
        // A sale ("2") has a negative quantity, a purchase ("1") any other.
        db.exec(insert, {p.delivery, p.expiry, l.contract.instrumentType, l.contract.symbol, l.line.contractName,
                         qty.sign() < 0 ? QStringLiteral("2") : QStringLiteral("1"), amount(qty), amount(l.price), amount(l.netPrice),
                         client, slno, pair, l.line.orgClientCode.isEmpty() ? QVariant() : QVariant(l.line.orgClientCode),
                         amount(brok), p.request.exchange, amount(l.contract.multiplier),
                         l.line.tag.isEmpty() ? QVariant() : QVariant(l.line.tag),
                         p.request.posting ? QVariant(QStringLiteral("Y")) : QVariant()});
    };
    // For a pair, a typed quantity of 10 stores +10 for the client and -10 for the clearing
    // member. Tagged "C", the same 10 stores -10 for the client and nothing opposite.
    trade(l.line.clientCode, l.pair ? l.qty : -l.qty, serial, QVariant(), l.brokerage);
    // The clearing member's trade carries no brokerage of its own.
    if (l.pair)
        trade(p.clearingMember, -l.qty, counter, serial, Decimal());
}

// The line's posting: the client against the clearing bank, in the ledger
// and in the stock register, under the line's own serials.
int writePosting(db::Database &db, const McxPlan &p, const McxPlannedLine &l, qint64 serial, qint64 counter, const Stamp &st)
{
    // Client and bank get mirrored sides of the same amounts, so the debits of the two ledger
    // lines equal their credits whatever the sign.
    const Sides s = sidesOf(l);
    const QString narr = l.contract.symbol + l.line.qtyText.trimmed() + QStringLiteral(" @") + l.line.priceText.trimmed();
    auto ledger = db.prepare(QStringLiteral(
        "INSERT INTO {PARTYTRN} (PARTY_CD, WDATE, NARR, DEBIT, CREDIT, BILLNO, TRN_TYPE, QTY, TR_DATE, VALUE_DATE, MKT_RATE, TRN_FLAG, "
        "BROK, STAX, CONTROLNO, WNSETAX, EXCHANGE, STAMP, USERID, CHNGDATE, CHNGTIME, MACHINEIP) "
        "VALUES (?, ?, ?, ?, ?, 'Delv', 'F', ?, ?, ?, ?, 'S', 0, 0, ?, 0, ?, 0, ?, ?, ?, ?)"));
    auto stock = db.prepare(QStringLiteral(
        "INSERT INTO {CUSTOCKTRN} (WDATE, DEBIT, CREDIT, CLOSRATE, BILLNO, CLIENTCODE, MULTIPLIER, VALUE_DATE, TRXTYPE, EXCHANGE, SYMBOL, "
        "EXPIRYDATE, RECVD, DELVRD, INSTRUMENT_TYPE, NARR, CONTROLNO) VALUES (?, ?, ?, ?, 'Delv', ?, ?, ?, 'Delv', ?, ?, ?, ?, ?, 'FUTCOM', ?, ?)"));
    // The ledger line is dated by the posting date and keeps the delivery date in TR_DATE and the
    // expiry in VALUE_DATE.
    const auto line = [&](const QString &party, const Decimal &debit, const Decimal &credit, qint64 control) {
        ledger.exec({party, p.posting, narr, amount(debit), amount(credit), amount(l.qty), p.delivery, p.expiry, amount(l.price), control,
                     p.request.exchange, st.user, st.date, st.time, st.machine});
    };
    // The stock row, unlike the ledger line, has the delivery date in WDATE.
    const auto stockRow = [&](const QString &party, const Decimal &debit, const Decimal &credit, const Decimal &recvd,
                              const Decimal &delvrd, const QString &stockNarr, qint64 control) {
        stock.exec({p.delivery, amount(debit), amount(credit), amount(l.price), party, amount(l.contract.multiplier), p.expiry,
                    p.request.exchange, l.contract.symbol, p.expiry, amount(recvd), amount(delvrd), stockNarr, control});
    };
    // With quantity 5 and value 500 the client's ledger line is credited 500 and the client's
    // stock row debited 500 with DELVRD 5; the bank's two rows show the reverse.
    line(l.line.clientCode, s.valueMinus, s.valuePlus, serial);
    stockRow(l.line.clientCode, s.valuePlus, s.valueMinus, s.qtyMinus, s.qtyPlus, QStringLiteral("Delv: ") + l.line.clientName, serial);
    line(p.clearingBank, s.valuePlus, s.valueMinus, counter);
    stockRow(p.clearingBank, s.valueMinus, s.valuePlus, s.qtyPlus, s.qtyMinus, QStringLiteral("Delv: Exchange"), counter);
    // Counts the ledger lines alone; saveMcxDeliveries adds the two stock rows itself.
    return 2;
}

// What the plan's checks saw must hold under the day's hold.
void recheck(db::Database &db, const McxPlan &p)
{
    // Runs after LockDay and before the first write, so a refusal comes before anything is
    // changed. Prices, values and contract facts are not worked out again: the plan's are written.
    refuseLocked(db, p);
    for (const McxPlannedLine &l : p.lines) {
        if (!db.exists(QStringLiteral("SELECT 1 FROM {CUPARTYMST} WHERE PAR_CODE = ?"), {l.line.clientCode}))
            refuse(QStringLiteral("Invalid Client Code!"));
        if (!findContract(db, p.request.exchange, l.line.contractName))
            refuse(QStringLiteral("Contract %1 does not exist for %2").arg(l.line.contractName, p.request.exchange));
    }
}

// The column order is the index order mcxDeliveries reads. PAIR_SLNO IS NULL keeps the client's
// trade and drops the clearing member's, so a pair shows once.
const QString kListed = QStringLiteral(
    "SELECT T.CLIENTCODE, P.PAR_NAME, T.SECURITYNAME, T.TRN_QTY, T.TRADEPRICE, T.TRN_BROK, T.ORGCLIENTID, T.BOOKTYPENAME, T.TRN_SLNO "
    "FROM {COTRNMAST} T JOIN {CUPARTYMST} P ON P.PAR_CODE = T.CLIENTCODE WHERE T.BOOKTYPE = 'DL' AND T.TRADESTATUS = 'CL' "
    "AND T.PAIR_SLNO IS NULL AND T.POSTINGFLAG IS NULL AND T.EXCHANGE = ? AND T.TRADE_DATE = ? AND T.EXPIRYDATE = ? "
    // the closing trades of the other delivery forms are theirs to change
    "AND NOT EXISTS (SELECT 1 FROM {CODELIVERY} D WHERE D.CONTROLNO = T.TRN_SLNO OR D.COUNTER_CONTROLNO = T.TRN_SLNO) ");

} // namespace mcxdelivery_detail
using namespace mcxdelivery_detail;

Decimal mcxNetPrice(const Decimal &price, const Decimal &brokerage) { return (price + brokerage).roundHalfEven(2); }

Decimal mcxDeliveryValue(const Decimal &multiplier, const Decimal &price, const Decimal &qty)
{
    // Rounded once, at the end: 1 x 0.125 x 3 = 0.375 gives 0.38, where rounding the price to 0.12
    // first would give 0.36.
    return (multiplier * price * qty).roundHalfEven(2);
}

void checkMcxLines(const QList<McxLine> &lines)
{
    for (int i = 0; i < lines.size(); ++i)
        checkLine(lines[i], i + 1);
}

// Faults are looked for in the order dates, grid texts, locks, accounts, then client and contract
// row by row, so what was typed is checked before the database is asked.
McxPlan planMcxDeliveries(db::Database &db, const McxRequest &request)
{
    McxPlan p;
    p.request = request;
    // From here on the trimmed code in p.request.exchange is the one to use, not the caller's.
    p.request.exchange = request.exchange.trimmed();
    p.delivery = mcxDateBox(request.deliveryText, QStringLiteral("Delivery date Missing!"), QStringLiteral("Text1"));
    p.expiry = mcxDateBox(request.expiryText, QStringLiteral("Expiry date Missing!"), QStringLiteral("Text2"));
    // A delivery on the expiry date itself passes.
    if (p.delivery > p.expiry)
        refuse(QStringLiteral("Delivery date must be lower then or equal to Expiry Date"), QStringLiteral("Text1"));
    // Without posting, p.posting stays invalid and p.clearingBank empty; code that uses either has
    // to allow for that.
    if (request.posting)
        p.posting = mcxDateBox(request.postingText, QStringLiteral("Posting Date Missing!"), QStringLiteral("Text3"));
    if (request.lines.isEmpty())
        refuse(QStringLiteral("The grid holds no delivery line: nothing to save."));
    checkMcxLines(request.lines);
    refuseLocked(db, p);
    const ExchangeAccounts a = exchangeAccounts(db, p.request.exchange);
    // The clearing member is required even when all lines are tagged "C" and none would use it.
    p.clearingMember = requireAccount(a.clearingMember, QStringLiteral("clearing member"), p.request.exchange);
    if (request.posting)
        p.clearingBank = requireAccount(a.clearingBank, QStringLiteral("clearing bank account"), p.request.exchange);
    for (int i = 0; i < request.lines.size(); ++i) {
        McxPlannedLine l;
        // The planned line is a copy with client and contract trimmed, the form in which they are
        // looked up and written; p.request.lines keeps them as typed.
        l.line = request.lines[i];
        l.line.clientCode = l.line.clientCode.trimmed();
        l.line.contractName = l.line.contractName.trimmed();
        if (!db.exists(QStringLiteral("SELECT 1 FROM {CUPARTYMST} WHERE PAR_CODE = ?"), {l.line.clientCode}))
            refuse(QStringLiteral("Invalid Client Code!"));
        const auto contract = findContract(db, p.request.exchange, l.line.contractName);
        if (!contract)
            refuse(QStringLiteral("Contract %1 does not exist for %2").arg(l.line.contractName, p.request.exchange));
        l.contract = *contract;
        l.qty = *Decimal::parse(l.line.qtyText.trimmed());
        l.price = *Decimal::parse(l.line.priceText.trimmed());
        l.brokerage = leadingNumber(l.line.brokText);
        // With multiplier 10, price 250.50, quantity 4 and brokerage 1.25 the net price is 251.75
        // and the value 10020.00: brokerage does not enter the value.
        l.netPrice = mcxNetPrice(l.price, l.brokerage);
        l.value = mcxDeliveryValue(l.contract.multiplier, l.price, l.qty);
        // Only the exact tag "C" drops the opposite trade; a line with another tag, or none, is
        // still a pair.
        l.pair = l.line.tag != kTag;
        // Posting refuses each tag, not just "C", so a posted line is a pair and has a counter
        // serial for the bank's rows.
        if (request.posting && !l.line.tag.isEmpty())
            refuse(QStringLiteral("Row %1 is tagged \"%2\": a tagged delivery would post its client's rows alone, and the ledger would "
                                  "not balance. Save it without Posting.")
                       .arg(i + 1)
                       .arg(l.line.tag));
        p.lines << l;
    }
    return p;
}

McxSaved saveMcxDeliveries(db::Database &db, const McxPlan &p)
{
    const Stamp st = stampOf(db, p.request.loginUser, p.request.machine);
    db::Transaction t(db);
    // The hold is taken inside the transaction and ahead of recheck, so that what recheck reads is
    // read under it.
    LockDay(db, DayRun::Delivery, p.request.exchange, p.delivery, p.request.loginUser);
    recheck(db, p);
    McxSaved s;
    for (const McxPlannedLine &l : p.lines) {
        // Each line's own serials: the client's trade, and the clearing member's.
        const qint64 serial = db.nextSequence();
        // 0 stands for no opposite trade. writeTrades leaves it unused then, and posting does not
        // meet it because planning refuses tagged lines.
        const qint64 counter = l.pair ? db.nextSequence() : 0;
        writeTrades(db, p, l, serial, counter);
        s.trades += l.pair ? 2 : 1;
        // The trades' serials become the control numbers of the ledger and stock rows, which is
        // how removeMcxDelivery finds them again.
        if (p.request.posting) {
            s.ledgerLines += writePosting(db, p, l, serial, counter, st);
            s.stockRows += 2;
        }
        ++s.lines;
    }
    // Logged before the commit with the rows of the batch added up: one posted pair gives 2
    // trades, 2 ledger lines and 2 stock rows, so 6.
    logDelivery(db, {QVariant(), QStringLiteral("MCXSAVE"), p.request.exchange, p.delivery, QString(), QString(),
                     s.trades + s.ledgerLines + s.stockRows},
                st);
    t.commit();
    return s;
}

QString mcxSavedText(const McxSaved &s)
{
    QString text = QStringLiteral("Transctiom completed successfully \n%1 saved: %2").arg(counted(s.lines, QStringLiteral("delivery line")),
                                                                                           counted(s.trades, QStringLiteral("trade")));
    if (s.ledgerLines > 0)
        text += QStringLiteral(", %1 and %2 posted").arg(counted(s.ledgerLines, QStringLiteral("ledger line")),
                                                         counted(s.stockRows, QStringLiteral("stock row")));
    return text + QLatin1Char('.');
}

McxSaved updateMcxDeliveries(db::Database &db, const McxPlan &p)
{
    const Stamp st = stampOf(db, p.request.loginUser, p.request.machine);
    db::Transaction t(db);
    LockDay(db, DayRun::Delivery, p.request.exchange, p.delivery, p.request.loginUser);
    recheck(db, p);
    McxSaved s;
    // Left open at the last AND: the client's trade is completed with TRN_SLNO, the clearing
    // member's with PAIR_SLNO. Serials, trade date and expiry are not in the SET list, so an edit
    // leaves them as saved.
    const QString update = QStringLiteral(
        "UPDATE {COTRNMAST} SET CLIENTCODE = ?, SECURITYNAME = ?, TRN_QTY = ?, BUYSELLIND = ?, TRADEPRICE = ?, NETPRICE = ?, TRN_BROK = ?, "
        "BOOKTYPENAME = ?, ORGCLIENTID = ?, SYMBOL = ?, INSTRUMENT_TYPE = ?, MULTIPLIER = ? WHERE BOOKTYPE = 'DL' AND EXCHANGE = ? "
        "AND POSTINGFLAG IS NULL AND ");
    for (int i = 0; i < p.lines.size(); ++i) {
        const McxPlannedLine &l = p.lines[i];
        auto q = db.query(QStringLiteral("SELECT BOOKTYPENAME FROM {COTRNMAST} WHERE BOOKTYPE = 'DL' AND EXCHANGE = ? AND TRN_SLNO = ? "
                                         "AND PAIR_SLNO IS NULL AND POSTINGFLAG IS NULL"),
                          {p.request.exchange, l.line.serial});
        if (!q.next())
            refuse(QStringLiteral("The delivery of row %1 is no longer saved or is posted: View the deliveries again.").arg(i + 1));
        // True when the saved and the new line differ in being tagged "C". From blank to "C" the
        // left side is false and the right true, so it is refused; from blank to another tag both
        // are false and the edit goes on.
        if ((q.text(0) == kTag) != !l.pair)
            refuse(QStringLiteral("Row %1: the tag \"C\" decides whether the clearing member's trade stands opposite; delete the "
                                  "delivery and enter it again to change it.")
                       .arg(i + 1));
        // Gives the twelve SET values and then the exchange, in the statement's order; the caller
        // appends the serial as the last bind.
        const auto set = [&](const QString &client, const Decimal &qty, const Decimal &brok) {
            return QVariantList{client, l.line.contractName, amount(qty), qty.sign() < 0 ? QStringLiteral("2") : QStringLiteral("1"),
                                amount(l.price), amount(l.netPrice), amount(brok), l.line.tag.isEmpty() ? QVariant() : QVariant(l.line.tag),
                                l.line.orgClientCode.isEmpty() ? QVariant() : QVariant(l.line.orgClientCode), l.contract.symbol,
                                l.contract.instrumentType, amount(l.contract.multiplier), p.request.exchange};
        };
        s.trades += db.exec(update + QStringLiteral("TRN_SLNO = ?"), set(l.line.clientCode, l.pair ? l.qty : -l.qty, l.brokerage)
                                                                       << l.line.serial);
        // The opposite trade has a serial of its own, so it is reached through the pair column. It
        // takes the same contract and price, the quantity turned and no brokerage.
        if (l.pair)
            s.trades += db.exec(update + QStringLiteral("PAIR_SLNO = ?"), set(p.clearingMember, -l.qty, Decimal()) << l.line.serial);
        ++s.lines;
    }
    logDelivery(db, {QVariant(), QStringLiteral("MCXEDIT"), p.request.exchange, p.delivery, QString(), QString(), s.trades}, st);
    t.commit();
    return s;
}

QString mcxUpdatedText(const McxSaved &s)
{
    return QStringLiteral("Update completed successfully \n%1 rewritten: %2.").arg(counted(s.lines, QStringLiteral("delivery line")),
                                                                                    counted(s.trades, QStringLiteral("trade")));
}

QList<McxLine> mcxDeliveries(db::Database &db, const QString &exchange, const QDate &delivery, const QDate &expiry,
                             const QString &contract, const QString &client)
{
    QString sql = kListed;
    // Binds are positional: each optional condition adds its text and its value together, which
    // keeps the two in step.
    QVariantList binds{exchange, delivery, expiry};
    if (!contract.trimmed().isEmpty()) {
        sql += QStringLiteral("AND T.SECURITYNAME = ? ");
        binds << contract.trimmed();
    }
    if (!client.trimmed().isEmpty()) {
        sql += QStringLiteral("AND T.CLIENTCODE = ? ");
        binds << client.trimmed();
    }
    sql += QStringLiteral("ORDER BY T.CLIENTCODE, T.TRN_SLNO");
    QList<McxLine> out;
    for (auto q = db.query(sql, binds); q.next();) {
        McxLine l;
        l.clientCode = q.text(0);
        l.clientName = q.text(1);
        l.contractName = q.text(2);
        // Numbers go back to text because an edited line passes through planning again. For a
        // tagged line this is replaced below: a typed 10 is stored as -10 and must show as 10, or
        // an update would turn the sign a second time.
        l.qtyText = q.decimal(3).toString();
        l.priceText = q.decimal(4).toString();
        l.brokText = q.decimal(5).toString();
        l.orgClientCode = q.text(6);
        l.tag = q.text(7);
        l.serial = q.integer(8);
        // A pair's client trade holds the quantity as typed; a tagged one its opposite.
        if (l.tag == kTag)
            l.qtyText = (-q.decimal(3)).toString();
        out << l;
    }
    return out;
}

int removeMcxDelivery(db::Database &db, const QString &exchange, qint64 serial, const QString &loginUser, const QString &machine)
{
    const Stamp st = stampOf(db, loginUser, machine);
    // Read first because the hold is taken per day and the caller knows only the serial.
    const QDate day = db.scalar(QStringLiteral("SELECT TRADE_DATE FROM {COTRNMAST} WHERE BOOKTYPE = 'DL' AND EXCHANGE = ? AND TRN_SLNO = ?"),
                                {exchange, serial})
                          .toDate();
    // With no such trade the method ends before a hold is taken or a log row written.
    if (!day.isValid())
        return 0;
    db::Transaction t(db);
    LockDay(db, DayRun::Delivery, exchange, day, loginUser);
    QDate lock;
    if (IsVoucherLocked(db, exchange, day, loginUser, lock))
        throw Refusal(DataLockedMessage, QString(), QStringLiteral("Validate"), Messages::Icon::Critical);
    // The clearing member's trade names the client's as its pair.
    QVariantList serials{serial};
    // Collected before the deletes, which remove the rows that name the pair. A tagged delivery
    // yields nothing here and leaves the one serial.
    for (auto q = db.query(QStringLiteral("SELECT TRN_SLNO FROM {COTRNMAST} WHERE BOOKTYPE = 'DL' AND EXCHANGE = ? AND PAIR_SLNO = ?"),
                           {exchange, serial});
         q.next();)
        serials << q.integer(0);
    int rows = 0;
    for (const QVariant &s : std::as_const(serials)) {
        // Removing an unposted pair counts 2 rows, a posted one 6: a trade, a ledger line and a
        // stock row for each of the two serials.
        rows += db.exec(QStringLiteral("DELETE FROM {COTRNMAST} WHERE BOOKTYPE = 'DL' AND EXCHANGE = ? AND TRN_SLNO = ?"), {exchange, s});
        rows += db.exec(QStringLiteral("DELETE FROM {PARTYTRN} WHERE BILLNO = 'Delv' AND EXCHANGE = ? AND CONTROLNO = ?"), {exchange, s});
        rows += db.exec(QStringLiteral("DELETE FROM {CUSTOCKTRN} WHERE TRXTYPE = 'Delv' AND EXCHANGE = ? AND CONTROLNO = ?"), {exchange, s});
    }
    logDelivery(db, {serial, QStringLiteral("MCXDELETE"), exchange, day, QString(), QString(), rows}, st);
    t.commit();
    return rows;
}

QStringList commodityContracts(db::Database &db, const QString &exchange, const QDate &expiringFrom, const QString &prefix)
{
    QString sql = QStringLiteral("SELECT DISTINCT CONTNAME FROM {COCONTRACTS} WHERE CONTNAME LIKE ? ");
    // " gold" becomes "GOLD%"; an empty prefix becomes "%" and leaves the names unfiltered.
    QVariantList binds{QString(prefix.trimmed().toUpper() + QLatin1Char('%'))};
    if (!exchange.isEmpty()) {
        sql += QStringLiteral("AND EXCHANGE = ? ");
        binds << exchange;
    }
    if (expiringFrom.isValid()) {
        sql += QStringLiteral("AND EXPIRYDATE >= ? ");
        binds << expiringFrom;
    }
    QStringList out;
    for (auto q = db.query(sql + QStringLiteral("ORDER BY CONTNAME"), binds); q.next();)
        out << q.text(0);
    return out;
}

} // namespace kovra::delivery
