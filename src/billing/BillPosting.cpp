/*
 * Turns calculated bills into accounting rows: ledger lines for PARTYTRN and contract rows for
 * CUSTOCKTRN. PostingAccounts::load collects the accounts of an exchange, BillLedgerLines builds
 * the lines in memory from them, and WriteLedgerLines loads those lines in bulk. The lines point
 * into the caller's list of bills, so that list must stay alive and unchanged until they are
 * written. WriteDetailRows takes its own path, from the day's trade groups straight to the table.
 * In ledger amounts and contract values alike, positive means credit and negative means debit; the
 * clearing member's contra rows turn this round.
 */
#include "billing/BillPosting.h"

#include "billing/BillRun.h"
#include "charges/BillRecord.h"
#include "common/ExchangeParams.h"
#include "db/BulkLoad.h"
#include "db/Database.h"

namespace kovra::billing {

using charges::Bill;
using charges::BillAmount;
using charges::LoadNumber;
using charges::ClientMaster;

namespace billposting_detail {

QString dateText(const QDate &d) { return d.toString(QStringLiteral("dd-MM-yyyy")); }
// Only the narrations use this name; the EXCHANGE columns keep the code as it is stored, so "MCX"
// stays "MCX" there.
QString shownExchange(const QString &exchange) { return exchange == QLatin1String("MCX") ? QStringLiteral("MSEI") : exchange; }

// One row of the charge table in BillLedgerLines. The member pointers choose the amount from a
// bill and the account from PostingAccounts, so that one loop serves all these charges. Where
// brok, stax or wnsetax is null, the line carries zero in that column.
struct Kind {
    const char *label;                               // the account's name in a refusal
    BillAmount Bill::*amount;
    QString PostingAccounts::*account;
    enum class Narr { Name, Prefixed, Fixed } narr;
    QString PostingAccounts::*prefix;                // Prefixed: the exchange's narration text
    const char *fixed;                               // Fixed: the text before the name
    const char *optionFixed;                         // Fixed, on an option bill (null: as `fixed`)
    BillAmount Bill::*brok;
    BillAmount Bill::*stax;
    BillAmount Bill::*wnsetax;
    // When false, the line is written with an empty USERID.
    bool withUser;
};

// Builds the text of a charge line from the row's style. For an option bill the TAX1 service tax
// line reads "STAX on Tax1 Chrg for " and the name, for a futures bill "STAX on TAX1 for " and the
// name. A Prefixed row must have its prefix pointer set, and a Fixed row its fixed text, as
// neither is tested here.
QString narration(const Kind &k, const PostingAccounts &a, const QString &name, bool optionBill)
{
    switch (k.narr) {
    case Kind::Narr::Prefixed:
        return a.*k.prefix + QLatin1Char('-') + name;
    case Kind::Narr::Fixed:
        return QString::fromLatin1(optionBill && k.optionFixed ? k.optionFixed : k.fixed) + name;
    case Kind::Narr::Name:
        break;
    }
    return name;
}

// What a bill's client line says it is, before the exchange.
QString netCaption(const QString &billType)
{
    // The captions end in an open bracket, which the caller closes after adding the exchange. A
    // type that is neither an option type nor the futures expiry gets the daily futures caption.
    if (billType == charges::kOptDly)
        return QStringLiteral("Daily Option Bill(");
    if (billType == charges::kOptExp)
        return QStringLiteral("Option Expiry Bill(");
    return billType == charges::kDlyExp ? QStringLiteral("Future Expiry Bill(") : QStringLiteral("Daily Future MTM Bill(");
}

// What a bill's detail rows say they are, before the exchange.
QString detailCaption(const QString &billType)
{
    // Option bills share the caption of the client line; the futures captions are shorter here
    // than in netCaption.
    if (charges::isOptionBill(billType))
        return netCaption(billType);
    return billType == charges::kDlyExp ? QStringLiteral("Expiry Bill(") : QStringLiteral("MTM Bill(");
}

} // namespace billposting_detail

using namespace billposting_detail;

// Gathers the accounts from the exchange parameters, from single getters and from one CUPARA row.
// An account that is not set is not refused here: BillLedgerLines refuses it once a charge that is
// not zero needs it.
PostingAccounts PostingAccounts::load(db::Database &db, const QString &exchange)
{
    ExchangeParams p;
    LoadExchangeParams(db, exchange, p);
    PostingAccounts a;
    a.staxCd = p.StaxCd;
    a.staxPay = p.StaxPay;
    a.nseTaxCd = p.NseTaxCd;
    a.staxTurnControl = p.StaxTurnControl;
    a.staxStampControl = p.StaxStampControl;
    a.staxTax1 = p.StaxTax1;
    a.staxTax2 = p.StaxTax2;
    a.staxTax3 = p.StaxTax3;
    // Only an exact "Y" switches this on; an empty or lower-case value leaves it off.
    a.staxTurnActive = p.StaxTurnActivate == QLatin1String("Y");
    a.stampControl = GetStampControl(db, exchange);
    a.tax1Control = GetTax1Control(db, exchange);
    a.tax2Control = GetTax2Control(db, exchange);
    a.tax3Control = GetTax3Control(db, exchange);
    a.tax4Control = GetTax4Control(db, exchange);
    db::Query q = db.query(QStringLiteral("SELECT SBCCONTROLCODE, KKCCONTROLCODE, TOT_CONTROLAC, STAMPDUTYNARR, TAX1NARR, "
                                          "TAX2NARR, TAX3NARR, TAX4NARR FROM {CUPARA} WHERE EXCHANGE = ?"),
                           {exchange});
    // Without a row for the exchange, the SBC, KKC and TOT accounts and the narration texts stay
    // empty.
    if (q.next()) {
        a.sbcControl = q.text(0);
        a.kkcControl = q.text(1);
        a.totControl = q.text(2);
        a.stampNarr = q.text(3);
        a.tax1Narr = q.text(4);
        a.tax2Narr = q.text(5);
        a.tax3Narr = q.text(6);
        a.tax4Narr = q.text(7);
    }
    a.clearingMember = GetClearingMemberId(db, exchange);
    a.clearingBank = GetClearingBank(db, exchange);
    return a;
}

// Each bill gives its client line first, then its charges in the order of the table, then its GST
// lines. A refusal leaves by exception, so the caller gets no lines at all, not even those of the
// bills before it.
QList<LedgerLine> BillLedgerLines(const QList<Bill> &bills, const QHash<QString, ClientMaster> &clients,
                                  const PostingAccounts &accounts, bool gstComputed)
{
    using N = Kind::Narr;
    using PA = PostingAccounts;
    // The last three pointers of a row fill the BROK, STAX and WNSETAX columns, and the order of
    // the rows is the order of the lines. Some accounts appear twice, for a charge and for its
    // control amount (stamp and controlStamp, for example); each gives a line of its own.
    static const QList<Kind> kinds = {
        {"Service Tax A/c (STAXCD)", &Bill::stax, &PA::staxCd, N::Name, nullptr, nullptr, nullptr, &Bill::brok, &Bill::stax, nullptr, true},
        {"Transaction Charge A/c (NSETAXCD)", &Bill::nseTax, &PA::nseTaxCd, N::Name, nullptr, nullptr, nullptr, &Bill::nseTax,
         &Bill::staxTurn, &Bill::nseTax, true},
        {"Control A/c for Stax on Trxn Tax", &Bill::staxTurn, &PA::staxTurnControl, N::Fixed, nullptr, "STAX on T.TAX for ", nullptr,
         &Bill::nseTax, &Bill::staxTurn, nullptr, true},
        {"SBC Control A/c", &Bill::sbc, &PA::sbcControl, N::Name, nullptr, nullptr, nullptr, &Bill::brok, &Bill::sbc, nullptr, false},
        {"KKC Control A/c", &Bill::kkc, &PA::kkcControl, N::Name, nullptr, nullptr, nullptr, &Bill::brok, &Bill::kkc, nullptr, false},
        {"Minimum Brokerage Control A/c (TOT_CONTROLAC)", &Bill::tot, &PA::totControl, N::Name, nullptr, nullptr, nullptr, &Bill::brok,
         nullptr, nullptr, false},
        {"Stamp Duty Control A/c", &Bill::stamp, &PA::stampControl, N::Prefixed, &PA::stampNarr, nullptr, nullptr, nullptr, nullptr,
         nullptr, true},
        {"Stax on Stamp Duty Control A/c", &Bill::staxStamp, &PA::staxStampControl, N::Fixed, nullptr,
         "STAX on Oth. Chrg for ", nullptr, &Bill::stamp, &Bill::staxStamp, nullptr, true},
        {"TAX1 Control A/c", &Bill::tax1, &PA::tax1Control, N::Prefixed, &PA::tax1Narr, nullptr, nullptr, nullptr, nullptr, nullptr, true},
        {"Stax on TAX1 A/c", &Bill::staxTax1, &PA::staxTax1, N::Fixed, nullptr, "STAX on TAX1 for ", "STAX on Tax1 Chrg for ", &Bill::tax1,
         &Bill::staxTax1, nullptr, true},
        {"TAX2 Control A/c", &Bill::tax2, &PA::tax2Control, N::Prefixed, &PA::tax2Narr, nullptr, nullptr, nullptr, nullptr, nullptr, true},
        {"Stax on TAX2 A/c", &Bill::staxTax2, &PA::staxTax2, N::Fixed, nullptr, "STAX on TAX2 for ", "STAX on Tax2 Chrg for ", &Bill::tax2,
         &Bill::staxTax2, nullptr, true},
        {"TAX3 Control A/c", &Bill::tax3, &PA::tax3Control, N::Prefixed, &PA::tax3Narr, nullptr, nullptr, nullptr, nullptr, nullptr, true},
        {"Stax on TAX3 A/c", &Bill::staxTax3, &PA::staxTax3, N::Fixed, nullptr, "STAX on TAX3 for ", "STAX on TAX3 Chrg for ", &Bill::tax3,
         &Bill::staxTax3, nullptr, true},
        {"Stamp Duty Control A/c", &Bill::controlStamp, &PA::stampControl, N::Prefixed, &PA::stampNarr, nullptr, nullptr, nullptr,
         nullptr, nullptr, true},
        {"Transaction Charge A/c (NSETAXCD)", &Bill::controlTrnx, &PA::nseTaxCd, N::Name, nullptr, nullptr, nullptr,
         &Bill::controlTrnx, nullptr, &Bill::controlTrnx, true},
        {"TAX1 Control A/c", &Bill::controlTax1, &PA::tax1Control, N::Prefixed, &PA::tax1Narr, nullptr, nullptr, nullptr, nullptr,
         nullptr, true},
        {"Service Tax A/c (STAXCD)", &Bill::controlStaxTax4, &PA::staxCd, N::Name, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
         true},
        {"TAX4 Control A/c", &Bill::controlTax4, &PA::tax4Control, N::Prefixed, &PA::tax4Narr, nullptr, nullptr, nullptr, nullptr,
         nullptr, true},
    };
    auto get = [](const Bill &b, BillAmount Bill::*f) { return f ? Decimal(b.*f) : Decimal(); };

    QList<LedgerLine> lines;
    // Six lines a bill is only a first guess at the size; the list grows when a bill has more.
    lines.reserve(bills.size() * 6);
    for (const Bill &b : bills) {
        // A client missing from the hash yields a default ClientMaster, not an error.
        const QString name = clients.value(b.client).name;
        // Every bill kept has its client line, one of 0 too: it carries the
        // bill's brokerage to the day's brokerage transfer.
        {
            LedgerLine net;
            net.netLine = true;
            net.bill = &b;
            net.billNo = b.billNo;
            // The test for an empty clearing member keeps a bill with a blank client from being
            // taken for the member's when none is set.
            const bool member = !accounts.clearingMember.isEmpty() && b.client == accounts.clearingMember;
            if (member && accounts.clearingBank.isEmpty())
                throw DayRefusal(QStringLiteral("Clearing Bank A/c is Missing in Parameters! It takes the bill of %1.").arg(b.client));
            net.party = member ? accounts.clearingBank : b.client;
            // The option bills are of the currency segment on every exchange.
            const bool segmentSx = b.exchange == QLatin1String("MCX") && !charges::isOptionBill(b.billType);
            // An MCX daily futures bill reads "Daily Future MTM Bill(MSEISX) - " and the date; an
            // MCX daily option bill reads "Daily Option Bill(MSEICDS) - " and the date.
            net.narr = netCaption(b.billType) + shownExchange(b.exchange)
                       + (segmentSx ? QStringLiteral("SX) - ") : QStringLiteral("CDS) - ")) + dateText(b.bdate);
            // The net amount keeps its sign: a negative one debits the client, a positive one
            // credits it.
            net.amount = b.netAmt;
            net.brok = b.brok;
            net.stax = b.stax;
            net.wnsetax = b.nseTax;
            net.stamp = b.stamp;
            net.staxTurn = b.staxTurn;
            lines.append(net);
        }
        for (const Kind &k : kinds) {
            const Decimal amount = b.*k.amount;
            if (amount.isZero())
                continue;
            QString party = accounts.*k.account;
            // Negative service tax goes to the STAXPAY account, or to STAXCD when that is not set.
            // The other charges keep their account whatever their sign, including controlStaxTax4,
            // which also posts to STAXCD.
            if (k.amount == &Bill::stax && amount < Decimal())
                party = accounts.staxPay.isEmpty() ? accounts.staxCd : accounts.staxPay;
            if (party.isEmpty())
                throw DayRefusal(QStringLiteral("%1 is Missing in Parameters! Bill %2 charges %3 to it.")
                                     .arg(QString::fromLatin1(k.label), b.billNo, amount.toFixed(2)));
            LedgerLine l;
            l.bill = &b;
            l.billNo = b.billNo;
            l.party = party;
            l.narr = narration(k, accounts, name, charges::isOptionBill(b.billType));
            l.amount = amount;
            l.brok = get(b, k.brok);
            l.stax = get(b, k.stax);
            l.wnsetax = get(b, k.wnsetax);
            l.etaxClient = b.client;
            l.withUser = k.withUser;
            lines.append(l);
        }
        // GST accounts are not looked up in the parameters: the party is the prefix joined to the
        // bill's dealing state, so state "27" gives "CGST-27".
        if (gstComputed) {
            const struct {
                const char *prefix;
                BillAmount Bill::*amount;
            } gst[] = {{"CGST-", &Bill::cgst}, {"SGST-", &Bill::sgst}, {"IGST-", &Bill::igst}, {"UTT-", &Bill::utt}};
            for (const auto &g : gst) {
                const Decimal amount = b.*g.amount;
                if (amount.isZero())
                    continue;
                LedgerLine l;
                l.bill = &b;
                l.billNo = b.billNo;
                l.party = QString::fromLatin1(g.prefix) + b.dealingState;
                l.narr = name;
                l.amount = amount;
                // On a GST line the BROK column carries the bill's total charges and the STAX
                // column repeats the tax.
                l.brok = b.totalChrg;
                l.stax = amount;
                l.etaxClient = b.client;
                l.withUser = false;
                lines.append(l);
            }
        }
    }
    return lines;
}

// The values of a row go in by position, so the calls below must follow the column list exactly. A
// new column needs its name and its call at the same place in both.
void WriteLedgerLines(db::Database &db, const QList<LedgerLine> &lines, const LineStamp &stamp)
{
    if (lines.isEmpty())
        return;
    db::BulkLoad load(db, QStringLiteral("PARTYTRN"),
                      {QStringLiteral("PARTY_CD"), QStringLiteral("BRCODE"), QStringLiteral("CLIENT_STATECD"),
                       QStringLiteral("DEALING_STATECD"), QStringLiteral("DEALING_BRCODE"), QStringLiteral("WDATE"),
                       QStringLiteral("NARR"), QStringLiteral("DEBIT"), QStringLiteral("CREDIT"), QStringLiteral("BILLNO"),
                       QStringLiteral("SCRIPCD"), QStringLiteral("TRN_TYPE"), QStringLiteral("TR_DATE"),
                       QStringLiteral("VALUE_DATE"), QStringLiteral("TRN_FLAG"), QStringLiteral("BROK"), QStringLiteral("STAX"),
                       QStringLiteral("EXCHANGE"), QStringLiteral("SEGMENT"), QStringLiteral("WNSETAX"), QStringLiteral("STAMP"),
                       QStringLiteral("STAXTURN"), QStringLiteral("ETAX_CLIENT"), QStringLiteral("CHNGDATE"),
                       QStringLiteral("CHNGTIME"), QStringLiteral("USERID"), QStringLiteral("MACHINEIP")},
                      db::BulkLoad::Mode::Staged);
    // Lets the load describe a row by its narration and party. Row numbers start at 1 and list
    // positions at 0, hence the subtraction.
    load.nameRows([&lines](qint64 line) {
        const LedgerLine &l = lines.at(int(line - 1));
        return QStringLiteral("The ledger line \"%1\" of %2").arg(l.narr, l.party);
    });
    qint64 line = 0;
    for (const LedgerLine &l : lines) {
        // Every line must have its bill set, since branch, states and dates are read through this
        // pointer.
        const Bill &b = *l.bill;
        load.beginRow(++line);
        load.text(l.party);
        load.text(b.brcode);
        load.text(b.clientState);
        load.text(b.dealingState);
        load.text(b.dealingBrcode);
        load.date(b.billDate);
        load.text(l.narr);
        // An amount of -250 gives DEBIT 250 and CREDIT 0; 250 gives DEBIT 0 and CREDIT 250.
        // Neither column takes a negative number.
        LoadNumber(load, l.amount < Decimal() ? l.amount.abs() : Decimal());
        LoadNumber(load, l.amount > Decimal() ? l.amount : Decimal());
        load.text(l.billNo);
        // The net line of either bill of a kind (futures, options) carries
        // that kind's daily bill type as its script code; a charge line
        // carries its bill type.
        const bool option = b.billType == charges::kOptDly || b.billType == charges::kOptExp;
        load.text(l.netLine ? (option ? charges::kOptDly : charges::kDlyMtm) : b.billType);
        load.text(QStringLiteral("F"));
        load.date(b.bdate);
        load.date(b.bdate);
        load.text(QStringLiteral("S"));
        LoadNumber(load, l.brok);
        LoadNumber(load, l.stax);
        load.text(stamp.exchange);
        load.text(QString(stamp.exchange + QStringLiteral("-SX")));
        LoadNumber(load, l.wnsetax);
        // Charge lines leave STAMP and STAXTURN null, not zero; only the client line fills them,
        // from its bill.
        if (l.netLine) {
            LoadNumber(load, l.stamp);
            LoadNumber(load, l.staxTurn);
        } else {
            load.null();
            load.null();
        }
        // BillLedgerLines sets this on charge and GST lines only, so it is empty on the client
        // line.
        load.text(l.etaxClient);
        load.date(stamp.changeDate);
        load.text(stamp.changeTime);
        load.text(l.withUser ? stamp.user : QString());
        load.text(stamp.machine);
    }
    load.finish();
}

// A client that ignores brokerage counts none, whatever else is set. For a paying client the
// result is never positive: 12 and -12 both give -12. Others keep the sign they came with.
Decimal ContractBrokerage(const ClientMaster &client, const Decimal &brokerage)
{
    if (client.ignoresBrokerage())
        return Decimal();
    return client.paying() ? -brokerage.abs() : brokerage;
}

// Sums the trade groups of each client by contract, writes a row per contract and keeps a running
// sum over all clients for the clearing member's rows. Those can only be written after the last
// client, when the sums are complete.
Decimal WriteDetailRows(db::Database &db, const QString &billType, const QDate &tradeDate, const QDate &postingDate,
                        const QString &exchange, const QMap<QString, charges::ClientGroups> &groups,
                        const QHash<QString, ClientMaster> &clients, const QString &clearingMember, bool clearingContra)
{
    struct Contract {
        QString symbol, instrument;
        QDate expiry;
        Decimal multiplier, amount, brokerage;
    };
    const QString what = detailCaption(billType);
    db::BulkLoad load(db, QStringLiteral("CUSTOCKTRN"),
                      {QStringLiteral("WDATE"), QStringLiteral("CREDIT"), QStringLiteral("DEBIT"), QStringLiteral("BILLNO"),
                       QStringLiteral("CLIENTCODE"), QStringLiteral("MULTIPLIER"), QStringLiteral("EXCHANGE"),
                       QStringLiteral("SYMBOL"), QStringLiteral("EXPIRYDATE"), QStringLiteral("INSTRUMENT_TYPE"),
                       QStringLiteral("VALUE_DATE"), QStringLiteral("TRXTYPE"), QStringLiteral("NARR"), QStringLiteral("BROK")},
                      db::BulkLoad::Mode::Staged);
    qint64 line = 0;
    // Grows in step with the line number, so that the load can name the client of a row it reports
    // on.
    QStringList codes; // the client of each line
    load.nameRows([&codes](qint64 line) { return QStringLiteral("The bill's detail line of %1").arg(codes.value(int(line - 1))); });
    auto write = [&](const QString &code, const Contract &c, bool swapped) {
        // If a contract's groups amount to 1000 and the brokerage counted is 20, the amount is
        // -1000 and the value -980. The client's row is then a DEBIT of 980, and the swapped row a
        // CREDIT of 980.
        const Decimal value = c.amount + c.brokerage;
        codes << code;
        load.beginRow(++line);
        load.date(postingDate);
        const bool credit = swapped ? value < Decimal() : value > Decimal();
        LoadNumber(load, credit ? value.abs() : Decimal());
        LoadNumber(load, credit ? Decimal() : value.abs());
        // The clearing member's rows get a bill number made from its own code, not from the codes
        // of the clients summed.
        load.text(charges::billNumber(billType, code, tradeDate));
        load.text(code);
        LoadNumber(load, c.multiplier);
        load.text(exchange);
        load.text(c.symbol);
        load.date(c.expiry);
        load.text(c.instrument);
        load.date(tradeDate);
        load.text(billType);
        load.text(QString(what + shownExchange(exchange) + QStringLiteral(")-") + code + QLatin1Char('-') + dateText(tradeDate)));
        LoadNumber(load, c.brokerage);
    };
    QMap<QString, Contract> all;
    for (auto it = groups.constBegin(); it != groups.constEnd(); ++it) {
        const ClientMaster client = clients.value(it.key());
        QMap<QString, Contract> contracts;
        for (const charges::TradeGroup &g : it.value()) {
            const QString key = g.contractKey();
            // The first group of a contract creates its entry with zero sums. Descriptive fields
            // are overwritten by each group, while amount and brokerage add up.
            Contract &c = contracts[key];
            c.symbol = g.symbol;
            c.instrument = g.instrument;
            c.expiry = g.expiry;
            c.multiplier = g.multiplier;
            // Subtracted because the posting shows the opposite sign to the trade group's amount.
            c.amount -= g.amount();
            // Position groups count towards the money but bring no brokerage.
            if (!g.isPosition())
                c.brokerage += g.brokerage;
        }
        for (auto c = contracts.begin(); c != contracts.end(); ++c) {
            // Rounding comes before the sum over clients, so that the clearing member's row equals
            // the total of the client rows as written.
            c->amount = charges::roundAway(c->amount, 4);
            // Applied to the contract's total, not to each group: a paying client with 5 and -3
            // gets -2, where single groups would give -8.
            c->brokerage = ContractBrokerage(client, c->brokerage);
            write(it.key(), *c, false);
            Contract &sum = all[c.key()];
            sum.symbol = c->symbol;
            sum.instrument = c->instrument;
            sum.expiry = c->expiry;
            sum.multiplier = c->multiplier;
            sum.amount += c->amount;
            sum.brokerage += c->brokerage;
        }
    }
    // Stays zero when the contra side is switched off or no clearing member is set.
    Decimal contraTotal;
    if (clearingContra && !clearingMember.isEmpty()) {
        for (const Contract &c : std::as_const(all)) {
            write(clearingMember, c, true);
            // Subtracted because the sides are swapped: a summed value of -980 is a credit of 980
            // to the member and adds 980 to the result.
            contraTotal -= c.amount + c.brokerage;
        }
    }
    load.finish();
    return contraTotal;
}

} // namespace kovra::billing
