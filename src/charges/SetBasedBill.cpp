#include "charges/BillCalc.h"

#include <array>

namespace kovra::charges {

namespace setbill_detail {

const Decimal &hundredS()
{
    static const Decimal h(100);
    return h;
}

// The day's sums of one client that the charges are worked out on.
struct Bases {
    Decimal p, s, sp, p11;      // trade rows: premium (or price), strike and both turnover; "11" rows
    Decimal tp, ts, tsp, t11;   // the same over the rows that bear the transaction charge
};

Bases basesOf(const ChargeDay &day, const ClientGroups &groups)
{
    Bases b;
    for (const TradeGroup &g : groups) {
        // Trade rows: a status that is no position row, and a price.
        if (g.status.isEmpty() || g.isPosition() || g.priceZero)
            continue;
        const Decimal strike = g.strikeTurnover();
        const bool eleven = g.status == QLatin1String("11");
        b.p += g.turnover;
        b.s += strike;
        b.sp += g.turnover + strike;
        if (eleven)
            b.p11 += g.turnover;
        if (day.trnxSymbFlag && g.trnxSymbol)
            continue;
        b.tp += g.turnover;
        b.ts += strike;
        b.tsp += g.turnover + strike;
        if (eleven)
            b.t11 += g.turnover;
    }
    return b;
}

// The rate rows of a charge by level, the first level first: the client's
// own, its state's and its branch's (four levels only), the common one.
struct Levels {
    std::array<const TaxRateRow *, 4> rows{};
    int count = 0;

    void add(const TaxRateRow *r)
    {
        if (r)
            rows[size_t(count++)] = r;
    }
    // Each value is taken on its own from the first level that has it.
    std::optional<Decimal> rate(bool option) const
    {
        for (int i = 0; i < count; ++i)
            if (const auto v = option ? rows[size_t(i)]->optionRate() : rows[size_t(i)]->futuresRate())
                return v;
        return std::nullopt;
    }
    // Kept on purpose: a basis no level gives is the premium, as the tax
    // master means an empty one (rows older than the column have none), not
    // "no charge".
    QString basis() const
    {
        for (int i = 0; i < count; ++i) {
            const QString f = rows[size_t(i)]->spFlag.trimmed().toUpper();
            if (!f.isEmpty())
                return f;
        }
        return QStringLiteral("P");
    }
    // The row whose rate the charge takes.
    const TaxRateRow *rateRow(bool option) const
    {
        for (int i = 0; i < count; ++i)
            if (option ? rows[size_t(i)]->optionRate() : rows[size_t(i)]->futuresRate())
                return rows[size_t(i)];
        return nullptr;
    }
    Decimal cap() const
    {
        for (int i = 0; i < count; ++i)
            if (rows[size_t(i)]->maxTax)
                return *rows[size_t(i)]->maxTax;
        return Decimal();
    }
};

Levels levelsOf(const ChargeDay &day, const QString &type, const ClientMaster &c, bool four)
{
    using L = TaxMasterDay::Level;
    Levels l;
    l.add(day.rates.find(day.exchange, type, L::Client, c.code));
    if (four) {
        if (!c.stateCode.isEmpty())
            l.add(day.rates.find(day.exchange, type, L::State, c.stateCode));
        l.add(day.rates.find(day.exchange, type, L::Branch, c.branch.trimmed().isEmpty() ? QStringLiteral("HO") : c.branch));
    }
    l.add(day.rates.find(day.exchange, type, L::Common, QString()));
    return l;
}

// A charge stays while the cap leaves room above the charge and what the
// client's bills of the day carry already; otherwise it is what is left of
// the cap, negative when those bills are over it. A cap of 0 is none.
Decimal capped(const Decimal &charge, const Decimal &cap, const Decimal &billed)
{
    if (cap.isZero() || cap - (charge + billed) > Decimal())
        return charge;
    return cap - billed;
}

} // namespace setbill_detail

Decimal CapStampOfTheDay(const ChargeDay &day, const ClientMaster &c, const Decimal &amount, const EarlierBills &earlier)
{
    using namespace setbill_detail;
    return capped(amount, levelsOf(day, QStringLiteral("STAMP"), c, true).cap(), earlier.stampSum.abs());
}

Bill BuildSetBill(const ChargeDay &day, const ClientMaster &c, const ClientGroups &groups, const EarlierBills &earlier,
                  const QDate &postingDate)
{
    using namespace setbill_detail;
    const Decimal &hundred = hundredS();
    Bill b = billHeading(day, c, postingDate);
    b.brcode = c.branch;

    const Bases base = basesOf(day, groups);
    const bool option = !day.billType.startsWith(QLatin1String("DLY"));
    const bool expiry = day.billType.contains(QLatin1String("EXP"));
    const bool strikeOnOptExp = day.company.OptExpOnStrikeTurnover && day.billType == kOptExp;

    // A charge at its rate on the base of the bill type; none without a rate.
    auto charge = [&](const Levels &l, bool trxn, bool onExpiry, bool strikeOnExpiryBill) -> Decimal {
        const auto rate = l.rate(option);
        if (!rate)
            return Decimal();
        Decimal on;
        if (!option) {
            // Without the charge on expiry, only the day's own trades ("11")
            // of the expiring contracts bear it, not their closing rows.
            if (expiry && !onExpiry)
                on = trxn ? base.t11 : base.p11;
            else
                on = trxn ? base.tp : base.p;
        } else if (strikeOnExpiryBill && strikeOnOptExp) {
            on = base.s;
        } else {
            const QString basis = l.basis();
            if (basis == QLatin1String("P"))
                on = trxn ? base.tp : base.p;
            else if (basis == QLatin1String("S"))
                on = trxn ? base.ts : base.s;
            else if (basis == QLatin1String("SP"))
                on = trxn ? base.tsp : base.sp;
            else
                return Decimal(); // a basis the master does not know
        }
        return on * *rate / hundred;
    };
    auto on = [](const QString &sw) { return sw != QLatin1String("N"); };

    const Levels stampLevels = levelsOf(day, QStringLiteral("STAMP"), c, true);
    const Levels tax3Levels = levelsOf(day, QStringLiteral("TAX3"), c, true);
    Decimal stamp = on(c.stamp) ? charge(stampLevels, false, day.ex.stampOnExpiry, true) : Decimal();
    Decimal nseTax = on(c.trxn) ? charge(levelsOf(day, QStringLiteral("TRXNTAX"), c, false), true, day.ex.turnTaxOnExpiry, false)
                                : Decimal();
    Decimal tax1 = on(c.tax1) ? charge(levelsOf(day, QStringLiteral("TAX1"), c, false), false, day.ex.tax1OnCl, true) : Decimal();
    Decimal tax2 = on(c.tax2) ? charge(levelsOf(day, QStringLiteral("TAX2"), c, false), false, day.ex.tax2OnCl, false) : Decimal();
    Decimal tax3 = on(c.tax3) ? charge(tax3Levels, false, day.ex.tax3OnExp, true) : Decimal();
    // TAX4 at its percentage rows only, always charged on expiry.
    const Levels tax4Levels = levelsOf(day, QStringLiteral("TAX4%"), c, false);
    const Decimal tax4 = on(c.tax4) ? charge(tax4Levels, false, true, false) : Decimal();
    if (day.ex.stampRound)
        stamp = rupeesUp(stamp);

    // Kept on purpose: the brokerage is the bill's brokerage as its detail
    // rows carry it (per contract, the client's method applied), so that the
    // day balances; its service tax goes on the trades' own brokerage, with
    // its sign, and a client whose brokerage is ignored pays neither.
    b.brok = billcalc_detail::billBrokerage(c, groups, false, nullptr);
    Decimal rowsBrokerage;
    if (!c.ignoresBrokerage())
        for (const TradeGroup &g : groups)
            if (!g.isPosition())
                rowsBrokerage += g.brokerage;
    const Decimal stax = c.staxMethod.trimmed() == QLatin1String("N") ? Decimal() : rowsBrokerage * day.staxPer() / hundred;
    // Kept on purpose: the service tax on the transaction charge only where
    // the exchange posts it, as the ledger has no line for it otherwise.
    Decimal staxTurn = day.staxOnTurnover && on(c.staxTurn) ? nseTax * day.staxTrxnPer / hundred : Decimal();
    Decimal staxTax1 = on(c.staxTax1) ? tax1 * day.staxTax1Per / hundred : Decimal();
    Decimal staxTax2 = on(c.staxTax2) ? tax2 * day.staxTax2Per / hundred : Decimal();

    // The caps hold for the client's bills of the day together. Kept on
    // purpose: stamp an earlier bill's TAX4 contains counts as billed, as in
    // the client-by-client builder, so that moving it into TAX4 does not lift
    // the cap.
    stamp = CapStampOfTheDay(day, c, stamp, earlier);
    tax3 = capped(tax3, tax3Levels.cap(), earlier.tax3Sum.abs());
    Decimal staxStamp = on(c.staxStamp) ? stamp * day.staxStampPer / hundred : Decimal();
    Decimal staxTax3 = on(c.staxTax3) ? tax3 * day.staxTax3Per / hundred : Decimal();

    // The option expiry bill leaves out each charge the exchange does not
    // levy on expiry, with its service tax.
    if (day.billType.contains(kOptExp)) {
        if (!day.ex.stampOnExpiry)
            stamp = staxStamp = Decimal();
        if (!day.ex.turnTaxOnExpiry)
            nseTax = staxTurn = Decimal();
        if (!day.ex.tax1OnCl)
            tax1 = staxTax1 = Decimal();
        if (!day.ex.tax2OnCl)
            tax2 = staxTax2 = Decimal();
        if (!day.ex.tax3OnExp)
            tax3 = staxTax3 = Decimal();
    }

    // A client of the paying method is paid its charges; the service taxes
    // keep the sign they were worked out with.
    auto signed_ = [&](const Decimal &v) { return c.paying() ? -v.abs() : v; };
    b.grossAmt = billcalc_detail::billAmount(groups, false);
    b.turnover = base.p;
    b.nseTax = paise(signed_(nseTax));
    b.stamp = paise(signed_(stamp));
    b.tax1 = paise(signed_(tax1));
    b.tax2 = paise(signed_(tax2));
    b.tax3 = paise(signed_(tax3));
    b.tax4 = paise(signed_(tax4));
    b.controlTax4 = b.tax4;
    b.stax = paise(stax);
    b.staxTurn = paise(staxTurn);
    b.staxStamp = paise(staxStamp);
    b.staxTax1 = paise(staxTax1);
    b.staxTax2 = paise(staxTax2);
    b.staxTax3 = paise(staxTax3);
    // Kept on purpose: a TAX4 that contains the stamp, the transaction charge
    // or TAX1 takes them into its control columns, as on the bill built client
    // by client; left on the bill beside it they would be charged twice.
    if (!b.tax4.isZero()) {
        if (const TaxRateRow *row = tax4Levels.rateRow(option)) {
            b.tax4Applied = true;
            b.sepTax4 = row->sepTax4;
            SplitTax4(b, day.staxPer());
        }
    }
    return b;
}

} // namespace kovra::charges
