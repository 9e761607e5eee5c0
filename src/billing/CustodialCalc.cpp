// The arithmetic of custodial brokerage, as declared in CustodialCalc.h:
// exact on Decimal, rounding only where each function says.
#include "billing/CustodialCalc.h"

#include "billing/CustodialShared.h"

namespace kovra::billing {

using custodial::kHundred;
using custodial::r2;

Decimal CustodialCut(const Decimal &value, int places, bool round)
{
    return round ? value.roundHalfAway(places) : value.truncate(places);
}

Decimal CustodialValueBrokerage(const Decimal &averagePrice, const Decimal &percent, const Decimal &quantity, int places, bool round)
{
    return CustodialCut(averagePrice * percent / kHundred, places, round) * quantity;
}

// A part lot counts in proportion: 150 units in lots of 100 at 20 a lot give 30. The lot must not
// be zero.
Decimal CustodialUnitBrokerage(const Decimal &quantity, const Decimal &lot, const Decimal &perLot)
{
    return quantity / lot * perLot;
}

// Tax taken out is the remainder, so both parts add up to the amount: 100 at 0.18 gives 84.75 and
// 15.25. Put on top it is 18, and is not rounded here.
ServiceTaxSplit SplitServiceTax(const Decimal &amount, const Decimal &rate, bool taxOnTop)
{
    if (taxOnTop)
        return {amount, amount * rate};
    // (Without a rate the amount divides by one: it is the brokerage as it stands.)
    const Decimal brokerage = rate.isZero() ? r2(amount) : r2(amount / (Decimal(1) + rate));
    return {brokerage, amount - brokerage};
}

Decimal GstPlace::totalRate() const
{
    if (!sameState)
        return rates.igst;
    return rates.cgst + (unionTerritory ? rates.utt : rates.sgst);
}

// Each part is rounded by itself, so the total can differ from the whole rate's: 10.05 at 9 and 9
// percent gives 0.90 twice, not 1.81.
GstParts GstOn(const Decimal &amount, const GstPlace &place)
{
    GstParts g;
    if (place.sameState) {
        g.cgst = r2(amount * place.rates.cgst / kHundred);
        (place.unionTerritory ? g.utt : g.sgst) = r2(amount * (place.unionTerritory ? place.rates.utt : place.rates.sgst) / kHundred);
    } else {
        g.igst = r2(amount * place.rates.igst / kHundred);
    }
    return g;
}

CustodialGst ComputeCustodialGst(const CustodialGstInput &in)
{
    CustodialGst out;
    out.transaction = r2(in.transaction);
    out.stamp = r2(in.stamp);
    out.sebi = r2(in.sebi);
    if (out.transaction.sign() > 0)
        out.onTransaction = GstOn(out.transaction, in.place);
    if (out.sebi.sign() > 0 && in.sebiBearsGst)
        out.onSebi = GstOn(out.sebi, in.place);
    Decimal b = r2(in.totalBrokerage);
    if (in.inclusive)
        b -= out.transaction + out.onTransaction.total() + out.stamp + out.sebi + out.onSebi.total();
    const Decimal rate = in.place.totalRate();
    if (!in.inclusive) {
        out.onBrokerage = GstOn(b, in.place);
    } else if (!rate.isZero()) {
        // The GST that the brokerage contains, shared out by the parts' rates.
        const Decimal contained = b - r2(b / (Decimal(1) + rate / kHundred));
        GstParts &g = out.onBrokerage;
        if (in.place.sameState) {
            g.cgst = r2(contained * in.place.rates.cgst / rate);
            (in.place.unionTerritory ? g.utt : g.sgst) =
                r2(contained * (in.place.unionTerritory ? in.place.rates.utt : in.place.rates.sgst) / rate);
        } else {
            g.igst = r2(contained * in.place.rates.igst / rate);
        }
        // The rounded parts are taken off, not the contained tax, so the sum still holds: 100 at 9
        // and 9 percent contains 15.25, shared as 7.63 twice, which leaves 84.74.
        b -= g.total();
    }
    out.brokerage = b;
    // For inclusive brokerage this comes back to the total brokerage rounded to the paisa;
    // otherwise the charges and GST are added to it.
    out.debit = b + out.onBrokerage.total() + out.transaction + out.onTransaction.total() + out.stamp + out.sebi + out.onSebi.total();
    return out;
}

} // namespace kovra::billing
