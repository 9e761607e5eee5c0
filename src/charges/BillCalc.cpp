// The charges of a bill: plain functions over the sums of one client's trade
// groups and the day's rates, each to the paisa where it says, then the bill
// they make. They read nothing from the database.
#include "charges/BillCalc.h"

#include <algorithm>

namespace kovra::charges {

namespace billcalc_detail {

Decimal hundred() { return Decimal(100); }

// The value of a group on a basis: "P" premium (or futures price), "S" strike, "SP" both.
Decimal valueOn(const TradeGroup &g, const QString &basis)
{
    // Any other basis, an empty one included, falls through to the premium. With a turnover of 500
    // and a strike turnover of 100000, "S" gives 100000, "SP" gives 100500 and "P" gives 500.
    if (basis == QLatin1String("S"))
        return g.strikeTurnover();
    if (basis == QLatin1String("SP"))
        return g.turnover + g.strikeTurnover();
    return g.turnover;
}

// A row of the bill amount, brokerage and turnover: every futures row, and
// of options the currency options only when `currencyOptionsOnly`.
bool inBillAmount(const TradeGroup &g, bool currencyOptionsOnly)
{
    return !currencyOptionsOnly || !g.isOption() || g.instrument == QLatin1String("OPTCUR");
}

Decimal billAmount(const ClientGroups &groups, bool currencyOptionsOnly)
{
    // Summed per contract at the four places the detail rows keep, so that the
    // bill and its detail rows agree to the last place.
    QHash<QString, Decimal> contracts;
    // Groups of one contract are added unrounded under its key, so the rounding below happens once
    // per contract and not once per group.
    for (const TradeGroup &g : groups)
        if (inBillAmount(g, currencyOptionsOnly))
            contracts[g.contractKey()] += g.amount();
    Decimal sum;
    // The hash has no fixed order, but that does not matter: each contract is rounded by itself
    // before it is added.
    for (const Decimal &v : std::as_const(contracts))
        sum += roundAway(v, 4);
    return sum;
}

} // namespace billcalc_detail

using namespace billcalc_detail;

// --- the calculators ---

int chargeSign(const QString &sw, const ClientMaster &c)
{
    // "N" is tested first, so a paying client with the charge switched off still gets 0. Any
    // switch other than "N" or "P", even an empty one, charges a client who is not paying.
    if (sw == QLatin1String("N"))
        return 0;
    if (sw == QLatin1String("P") || c.paying())
        return -1;
    return 1;
}

Decimal serviceTax(const Decimal &charge, const Decimal &percent, const QString &staxSwitch)
{
    // The sign of the charge carries over to the tax; the switch can suppress the tax but not turn
    // it round. A charge of 200 at 18 percent gives 36.
    if (staxSwitch == QLatin1String("N") || percent.isZero() || charge.isZero())
        return Decimal();
    return paise(charge * percent / hundred());
}

Decimal CalcBillAmount(const ClientGroups &groups)
{
    // With true, options other than OPTCUR stay out of the bill amount. CalcBrokTurnover passes
    // the same flag, so both apply the same instrument rule.
    return billAmount(groups, true);
}

Decimal CalcBrokTurnover(const ClientMaster &c, const ClientGroups &groups, Decimal *turnover)
{
    return billBrokerage(c, groups, true, turnover);
}

Decimal billcalc_detail::billBrokerage(const ClientMaster &c, const ClientGroups &groups, bool currencyOptionsOnly,
                                       Decimal *turnover)
{
    // Cleared before the early return, so that a client whose brokerage is ignored gets a turnover
    // of zero and not whatever the caller's variable held.
    if (turnover)
        *turnover = Decimal();
    if (c.ignoresBrokerage())
        return Decimal();
    QHash<QString, Decimal> contracts;
    Decimal turn;
    for (const TradeGroup &g : groups) {
        if (g.isPosition() || !inBillAmount(g, currencyOptionsOnly))
            continue;
        contracts[g.contractKey()] += g.brokerage;
        // An exercised group counts in the turnover at its strike value, any other at its traded
        // value.
        turn += g.isExercise() ? g.strikeTurnover() : g.turnover;
    }
    Decimal sum;
    // A paying client's brokerage is negative whatever sign the contract sum has. Contracts of 30
    // and -10 give -40 for a paying client and 20 for a charged one. Amounts within one contract
    // are netted before the sign is forced.
    for (const Decimal &b : std::as_const(contracts))
        sum += c.paying() ? -b.abs() : b;
    if (turnover)
        *turnover = turn;
    return sum;
}

Decimal CalcStaxOnBrok(const ChargeDay &day, const ClientMaster &c, const ClientGroups &groups)
{
    // The method is matched as the client master writes it: "charge" or
    // "PAY" is no method, and no service tax.
    const bool pay = c.staxMethod == QLatin1String("Pay");
    if (!pay && c.staxMethod != QLatin1String("Charge"))
        return Decimal();
    // Kept on purpose: a client whose brokerage is ignored is billed no
    // brokerage, and so no tax on it.
    if (c.ignoresBrokerage())
        return Decimal();
    Decimal base;
    // The "Pay" method forces the sign group by group: brokerage of 30 and -10 makes a base of
    // -40, while "Charge" makes it 20.
    for (const TradeGroup &g : groups)
        if (!g.isPosition() && inBillAmount(g, true))
            base += pay ? -g.brokerage.abs() : g.brokerage;
    return paise(base * day.staxPer() / hundred());
}

Decimal CalcTrxnTax(const ChargeDay &day, const ClientMaster &c, const ClientGroups &groups)
{
    const int sign = chargeSign(c.trxn, c);
    if (sign == 0)
        return Decimal();
    // True for every bill that is not an expiry bill; on expiry bills the exchange setting
    // decides. When it is false, an option expiry bill has no charge at all, while a futures
    // expiry bill loses just its "CL" rows further down.
    const bool onExpiry = !day.expiryBill() || day.ex.turnTaxOnExpiry;
    if (day.billType == kOptExp && !onExpiry)
        return Decimal();
    // The client's own row is looked up apart from the common one, because the choice of basis
    // below depends on which of the two was found.
    const TaxRateRow *own = day.rates.find(day.exchange, QStringLiteral("TRXNTAX"), TaxMasterDay::Level::Client, c.code);
    const TaxRateRow *row = own ? own : day.rates.find(day.exchange, QStringLiteral("TRXNTAX"), TaxMasterDay::Level::Common, QString());
    if (!row)
        return Decimal();
    // Options are valued by the basis of the client's own row; a client
    // charged at the common rate is charged on the premium.
    const QString basis = own ? own->valueBasis() : QStringLiteral("P");
    Decimal sum;
    for (const TradeGroup &g : groups) {
        // When the day's flag is set, groups marked trnxSymbol are left out of this charge.
        if (g.isPosition() || (day.trnxSymbFlag && g.trnxSymbol))
            continue;
        if (day.billType == kDlyExp && !onExpiry && g.status == QLatin1String("CL"))
            continue;
        // An empty rate means the row has none for this kind of trade, and the group adds nothing.
        // For passive trades a missing rate is taken as zero, with the same result.
        std::optional<Decimal> rate;
        Decimal base = g.turnover;
        const bool passive = day.ex.activeFlag && g.passive;
        if (g.isOption()) {
            rate = passive ? row->optPassiveTax.value_or(Decimal()) : row->optionRate();
            base = valueOn(g, basis);
        } else if (passive) {
            // Passive interest futures are charged nothing, even if the row has a passive rate.
            rate = g.isInterestFuture() ? Decimal() : row->passiveTax.value_or(Decimal());
        } else {
            rate = g.isInterestFuture() ? row->interestRate() : row->futuresRate();
        }
        if (rate)
            sum += base * *rate / hundred();
    }
    // Rounded before the sign is applied, so a payment mirrors the charge exactly. A turnover of
    // 1234567 at 0.002 percent is 24.69134, so 24.69 or -24.69.
    return paise(sum) * Decimal(sign);
}

namespace billcalc_detail {

// TAX1 as the rates give it, before the client's switch.
Decimal tax1Amount(const ChargeDay &day, const ClientMaster &c, const ClientGroups &groups)
{
    const TaxRateRow *row = day.rates.clientOrCommon(day.exchange, QStringLiteral("TAX1"), c.code);
    if (!row)
        return Decimal();
    Decimal sum;
    for (const TradeGroup &g : groups) {
        if (g.isPosition())
            continue;
        if (g.isOption()) {
            // With the company setting on, groups with a zero price pay no TAX1 on an option
            // expiry bill, even where the basis would give them a strike value.
            if (day.billType == kOptExp && day.company.Tax1ExpiryNonZeroPrice && g.priceZero)
                continue;
            // TAX1 values options by the basis of the row that gives its rate,
            // the common row's for a client without its own (unlike the
            // transaction charge, which takes the client's own row's only).
            const QString basis = (day.billType == kOptExp && day.company.OptExpOnStrikeTurnover) ? QStringLiteral("S")
                                                                                                 : row->valueBasis();
            if (const auto rate = row->optionRate())
                sum += valueOn(g, basis) * *rate / hundred();
        } else {
            if (day.billType == kDlyExp && !day.ex.tax1OnCl && g.status == QLatin1String("CL"))
                continue;
            // Interest futures take the ordinary futures rate here; TAX2 and TAX3 look up a rate
            // of their own for them.
            if (const auto rate = row->futuresRate())
                sum += g.turnover * *rate / hundred();
        }
    }
    // Left without a sign because two callers use it: CalcTax1 applies the TAX1 switch,
    // CalcStaxOnTax1 the switch of the service tax.
    return paise(sum);
}

} // namespace billcalc_detail

Decimal CalcTax1(const ChargeDay &day, const ClientMaster &c, const ClientGroups &groups)
{
    const int sign = chargeSign(c.tax1, c);
    if (sign == 0)
        return Decimal();
    return tax1Amount(day, c, groups) * Decimal(sign);
}

Decimal CalcTax2(const ChargeDay &day, const ClientMaster &c, const ClientGroups &groups)
{
    const int sign = chargeSign(c.tax2, c);
    if (sign == 0)
        return Decimal();
    const TaxRateRow *row = day.rates.clientOrCommon(day.exchange, QStringLiteral("TAX2"), c.code);
    if (!row)
        return Decimal();
    Decimal sum;
    for (const TradeGroup &g : groups) {
        if (g.isPosition())
            continue;
        if (g.isOption()) {
            QString basis = QStringLiteral("P");
            if (day.billType == kOptExp) {
                // Outside option expiry the basis stays the premium. On expiry, with a turnover of
                // 500, a strike turnover of 100000 and a rate of 0.05 percent, strike plus premium
                // gives 50.25, strike alone 50.00 and premium 0.25.
                if (day.company.Tax2ExpiryBasis == CompanySettings::Tax2Basis::StrikePlusPremium)
                    basis = QStringLiteral("SP");
                else if (day.company.Tax2ExpiryBasis == CompanySettings::Tax2Basis::Strike)
                    basis = QStringLiteral("S");
                // Zero-price groups would otherwise be taxed on their strike value. On the premium
                // basis they are not skipped.
                if (basis != QLatin1String("P") && g.priceZero)
                    continue;
            }
            if (const auto rate = row->optionRate())
                sum += valueOn(g, basis) * *rate / hundred();
        } else {
            if (day.billType == kDlyExp && !day.ex.tax2OnCl && g.status == QLatin1String("CL"))
                continue;
            if (const auto rate = g.isInterestFuture() ? row->interestRate() : row->futuresRate())
                sum += g.turnover * *rate / hundred();
        }
    }
    return paise(sum) * Decimal(sign);
}

namespace billcalc_detail {

// TAX3 as the rates and the day's cap give it, before the client's switch.
Decimal tax3Amount(const ChargeDay &day, const ClientMaster &c, const ClientGroups &groups, const EarlierBills &earlier)
{
    // The row is sought by client, state and branch codes as well as the common level, unlike TAX1
    // and TAX2, which look at client and common.
    const TaxRateRow *row = day.rates.fourLevels(day.exchange, QStringLiteral("TAX3"), c.code, c.stateCode, c.branch);
    if (!row)
        return Decimal();
    Decimal sum;
    for (const TradeGroup &g : groups) {
        if (g.isPosition())
            continue;
        if (day.company.Tax3ExcludeBse && g.executedOn() == QLatin1String("BSE"))
            continue;
        if (g.isOption()) {
            const QString basis = (day.billType == kOptExp && day.company.OptExpOnStrikeTurnover) ? QStringLiteral("S")
                                                                                                 : QStringLiteral("P");
            if (const auto rate = row->optionRate())
                sum += valueOn(g, basis) * *rate / hundred();
        } else {
            // This applies to any expiry bill, where TAX1 and TAX2 test for the futures expiry
            // type alone.
            if (day.expiryBill() && !day.ex.tax3OnExp && g.status == QLatin1String("CL"))
                continue;
            if (const auto rate = g.isInterestFuture() ? row->interestRate() : row->futuresRate())
                sum += g.turnover * *rate / hundred();
        }
    }
    Decimal amount = paise(sum);
    // The cap holds for the client's bills of the day together.
    const Decimal cap = row->cap();
    // A cap of zero means no cap. With a cap of 100 and 80 already billed, an amount of 30 is cut
    // to 20; with 120 already billed the difference is negative, and max makes it 0.
    if (cap > Decimal() && amount + earlier.tax3 > cap)
        amount = std::max(Decimal(), cap - earlier.tax3);
    return amount;
}

} // namespace billcalc_detail

Decimal CalcTax3(const ChargeDay &day, const ClientMaster &c, const ClientGroups &groups, const EarlierBills &earlier)
{
    const int sign = chargeSign(c.tax3, c);
    if (sign == 0)
        return Decimal();
    // The sign comes after the cap, so the cap limits a payment by its size just as it limits a
    // charge.
    return tax3Amount(day, c, groups, earlier) * Decimal(sign);
}

Decimal CalcTax4(const ChargeDay &day, const ClientMaster &c, const ClientGroups &groups, bool *applied, QString *sepTax4)
{
    *applied = false;
    *sepTax4 = QStringLiteral("000");
    // Both results are set before the first return, so a caller can read them on each path:
    // switched off or without trades gives false and "000", no rate row gives false and an empty
    // string.
    const int sign = chargeSign(c.tax4, c);
    if (sign == 0)
        return Decimal();
    bool anyRow = false;
    // A client with nothing but position rows stops here, before any rate is looked up, and keeps
    // "000".
    for (const TradeGroup &g : groups)
        anyRow = anyRow || !g.isPosition();
    if (!anyRow)
        return Decimal();
    const TaxRateRow *row = day.rates.percentTax4(day.exchange, c.code);
    if (!row) {
        sepTax4->clear();
        return Decimal();
    }
    *sepTax4 = row->sepTax4;
    Decimal sum;
    for (const TradeGroup &g : groups) {
        if (g.isPosition())
            continue;
        // Options are valued at their turnover on every bill type; the row's value basis and the
        // company's expiry settings play no part in TAX4.
        if (const auto rate = g.isOption() ? row->optionRate() : row->futuresRate())
            sum += g.turnover * *rate / hundred();
    }
    // Whether TAX4 applies is judged on the rounded amount: a sum that comes to zero paise leaves
    // the flag false, and SplitTax4 then moves nothing.
    const Decimal amount = paise(sum);
    *applied = !amount.isZero();
    return amount * Decimal(sign);
}

Decimal CapStamp(const ChargeDay &day, const ClientMaster &c, const Decimal &amount, const EarlierBills &earlier)
{
    const TaxRateRow *row = day.rates.fourLevels(day.exchange, QStringLiteral("STAMP"), c.code, c.stateCode, c.branch);
    const Decimal cap = row ? row->cap() : Decimal();
    // No rate row and a cap of zero both mean the amount goes through unchanged.
    if (cap <= Decimal())
        return amount;
    if (!day.ex.maxStampCombBill)
        return std::min(amount, cap);
    // One cap for the client's bills of the day, taken in this order.
    Decimal before;
    // Stops at the bill's own type, so stamp stored for that type or a later one does not use up
    // the cap. For a kOptDly bill with 60 on kDlyMtm, 30 on kDlyExp and a cap of 100, before is
    // 90, and an amount of 25 becomes 10.
    for (const QString &type : {kDlyMtm, kDlyExp, kOptDly, kOptExp}) {
        if (type == day.billType)
            break;
        before += earlier.stampByType.value(type);
    }
    // If the earlier bills alone pass the cap, the difference is negative and the bill gets no
    // stamp.
    if (amount + before >= cap)
        return std::max(Decimal(), cap - before);
    return amount;
}

Decimal CalcStampDuty(const ChargeDay &day, const ClientMaster &c, const ClientGroups &groups, const EarlierBills &earlier)
{
    const int sign = chargeSign(c.stamp, c);
    if (sign == 0)
        return Decimal();
    if (day.expiryBill() && !day.ex.stampOnExpiry)
        return Decimal();
    const TaxRateRow *row = day.rates.fourLevels(day.exchange, QStringLiteral("STAMP"), c.code, c.stateCode, c.branch);
    if (!row)
        return Decimal();
    QString basis = row->valueBasis();
    // Either company setting forces the strike on option expiry; otherwise the basis of the rate
    // row holds, on that bill type too.
    if (day.billType == kOptExp && (day.company.StampOptExpOnStrike || day.company.OptExpOnStrikeTurnover))
        basis = QStringLiteral("S");
    Decimal sum;
    for (const TradeGroup &g : groups) {
        if (g.isPosition())
            continue;
        if (day.billType == kDlyExp && !day.ex.stampOnCl && (g.isExercise() || g.status == QLatin1String("CL")))
            continue;
        if (g.isOption()) {
            if (const auto rate = row->optionRate())
                sum += valueOn(g, basis) * *rate / hundred();
        } else if (const auto rate = row->futuresRate()) {
            sum += g.turnover * *rate / hundred();
        }
    }
    // To the paisa, then raised to the next whole rupee (10.01 is 11).
    Decimal amount = paise(sum);
    if (day.ex.stampRound)
        amount = rupeesUp(amount);
    // The cap is applied after the rounding, so it is not itself raised to a whole rupee: 10.01
    // becomes 11, and a cap of 10.50 then gives 10.50. The sign goes on last, as CapStamp compares
    // positive amounts.
    return CapStamp(day, c, amount, earlier) * Decimal(sign);
}

// --- service tax on the charges ---

Decimal CalcStaxOnTrxnTax(const ChargeDay &day, const ClientMaster &c, const Decimal &trxnTax)
{
    // Either switch at "N" stops the tax. Otherwise it follows the sign of the charge passed in,
    // so a payment gives a negative tax.
    if (c.trxn == QLatin1String("N") || c.staxTurn == QLatin1String("N"))
        return Decimal();
    return trxnTax * day.staxTrxnPer / hundred();
}

Decimal CalcStaxOnStamp(const ChargeDay &day, const ClientMaster &c, const Decimal &stamp)
{
    if (c.staxStamp == QLatin1String("N"))
        return Decimal();
    return stamp * day.staxStampPer / hundred();
}

Decimal CalcStaxOnTax2(const ChargeDay &day, const ClientMaster &c, const Decimal &tax2)
{
    if (c.staxTax2 == QLatin1String("N"))
        return Decimal();
    return tax2 * day.staxTax2Per / hundred();
}

Decimal CalcStaxOnTax1(const ChargeDay &day, const ClientMaster &c, const ClientGroups &groups)
{
    // A zero percent returns early and saves working the amount out again from the groups.
    if (c.staxTax1 == QLatin1String("N") || day.staxTax1Per.isZero())
        return Decimal();
    // Starts from the amount before the TAX1 switch, so this tax can arise even when that switch
    // is "N". Its sign is set by staxTax1 alone.
    const Decimal stax = tax1Amount(day, c, groups) * day.staxTax1Per / hundred();
    return c.staxTax1 == QLatin1String("P") ? -stax : stax;
}

Decimal CalcStaxOnTax3(const ChargeDay &day, const ClientMaster &c, const ClientGroups &groups, const EarlierBills &earlier)
{
    // On an expiry bill without tax3OnExp this tax is dropped for the whole bill, not just for its
    // "CL" rows.
    if (c.staxTax3 == QLatin1String("N") || (day.expiryBill() && !day.ex.tax3OnExp) || day.staxTax3Per.isZero())
        return Decimal();
    const Decimal stax = tax3Amount(day, c, groups, earlier) * day.staxTax3Per / hundred();
    return c.staxTax3 == QLatin1String("P") ? -stax : stax;
}

// --- the bill ---


Decimal Bill::charges() const
{
    // The control amounts are not in this sum. What SplitTax4 moves into them is contained in
    // tax4, so adding them would count it twice.
    return stax + brok + nseTax + stamp + staxTurn + staxStamp + tax1 + tax2 + staxTax1 + staxTax2 + tax3 + staxTax3 + tax4
           + sbc + kkc + cgst + sgst + igst + utt + tot;
}

void SplitTax4(Bill &b, const Decimal &staxPer)
{
    // Run this once per bill: a second call would find the moved charges at zero and overwrite
    // their control amounts with that.
    if (!b.tax4Applied)
        return;
    // Only the charges move: the service taxes on them stay on the bill and
    // are posted to their own accounts.
    const QString sep = b.sepTax4;
    // The places of the string stand for stamp, transaction charge and TAX1, in that order. The
    // size tests let an empty or short string through as "not contained".
    if ((sep.size() > 0 && sep.at(0) == QLatin1Char('1'))) {
        b.controlStamp = b.stamp;
        b.stamp = Decimal();
    }
    if ((sep.size() > 1 && sep.at(1) == QLatin1Char('1'))) {
        b.controlTrnx = b.nseTax;
        b.nseTax = Decimal();
    }
    if ((sep.size() > 2 && sep.at(2) == QLatin1Char('1'))) {
        b.controlTax1 = b.tax1;
        b.tax1 = Decimal();
    }
    const Decimal moved = b.controlStamp + b.controlTrnx + b.controlTax1;
    if (!sep.isEmpty() && sep != QLatin1String("000") && sep.contains(QLatin1Char('1'))) {
        // What is left of tax4 after the moved charges includes service tax, so it is divided out.
        // With tax4 at 218, a contained stamp of 100 and 18 percent, 118 / 1.18 gives 100.
        b.controlTax4 = paise((b.tax4 - moved) / (Decimal(1) + staxPer / Decimal(100)));
        // Taken as the remainder, 18 in that example, so that the parts add up to tax4 exactly,
        // whatever the rounding did.
        b.controlStaxTax4 = b.tax4 - (moved + b.controlTax4);
    } else {
        b.controlTax4 = b.tax4 - (moved + b.controlStaxTax4);
    }
}

void ApplyCess(const ChargeDay &day, Bill &b)
{
    // Also guards the divisions below, which use this percent.
    if (day.staxPer().isZero())
        return;
    // Needs the service taxes already on the bill. The cess is scaled from them: a base of 140 at
    // a service tax of 14 percent stands for charges of 1000, so a cess of 0.5 percent gives 140 *
    // 0.5 / 14 = 5.
    const Decimal base = b.stax + b.staxTurn + b.staxStamp + b.staxTax1 + b.staxTax2 + b.staxTax3;
    if (!day.sbcPer.isZero())
        b.sbc = paise(base * day.sbcPer / day.staxPer());
    if (!day.kkcPer.isZero())
        b.kkc = paise(base * day.kkcPer / day.staxPer());
}

Bill billHeading(const ChargeDay &day, const ClientMaster &c, const QDate &postingDate)
{
    Bill b;
    b.bdate = day.date;
    b.billDate = postingDate;
    b.client = c.code;
    b.exchange = day.exchange;
    b.billType = day.billType;
    // Numbered by the trade date, not the posting date, so posting on another day does not change
    // the number.
    b.billNo = billNumber(day.billType, c.code, day.date);
    return b;
}

Bill BuildBill(const ChargeDay &day, const ClientMaster &c, const ClientGroups &groups, const EarlierBills &earlier,
               const QDate &postingDate)
{
    Bill b = billHeading(day, c, postingDate);
    // The branch and state codes are the GST step's: a bill without GST has none.
    b.grossAmt = CalcBillAmount(groups);
    // Sets the bill's turnover as well, through the pointer.
    b.brok = CalcBrokTurnover(c, groups, &b.turnover);
    b.stax = CalcStaxOnBrok(day, c, groups);
    b.nseTax = CalcTrxnTax(day, c, groups);
    b.stamp = CalcStampDuty(day, c, groups, earlier);
    b.tax1 = CalcTax1(day, c, groups);
    b.tax2 = CalcTax2(day, c, groups);
    b.tax3 = CalcTax3(day, c, groups, earlier);
    // The flag and the string filled here steer SplitTax4 below.
    b.tax4 = CalcTax4(day, c, groups, &b.tax4Applied, &b.sepTax4);
    // The service taxes as the bill stores them: to the paisa.
    b.staxTurn = day.staxOnTurnover ? paise(CalcStaxOnTrxnTax(day, c, b.nseTax)) : Decimal();
    // Works on the stamp already stored above, with its rounding, cap and sign, so the charges
    // must be set before their service taxes.
    b.staxStamp = paise(CalcStaxOnStamp(day, c, b.stamp));
    b.staxTax1 = paise(CalcStaxOnTax1(day, c, groups));
    b.staxTax2 = paise(CalcStaxOnTax2(day, c, b.tax2));
    b.staxTax3 = paise(CalcStaxOnTax3(day, c, groups, earlier));
    // Comes last because it zeroes stamp, nseTax and tax1 when tax4 contains them; run earlier, it
    // would leave the taxes on stamp and transaction charge with nothing to work on.
    SplitTax4(b, day.staxPer());
    return b;
}

} // namespace kovra::charges
