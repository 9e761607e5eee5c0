// The arithmetic of custodial brokerage: the cut of a rate, brokerage on the
// value and on the unit basis, the service tax split and GST of a charge row.
// Pure functions of their arguments, exact on Decimal: each rounds only where
// it says, half away from zero to the paisa, as the run and its tests take them.
#pragma once

#include "charges/TaxMasters.h"
#include "core/Decimal.h"

namespace kovra::billing {

// A client's cut of a rate: rounded half away from zero ("Y") or truncated.
Decimal CustodialCut(const Decimal &value, int places, bool round);

// Brokerage on the value basis: the rate per unit (average price times the
// slab's percentage) cut to the client's places, times the quantity.
Decimal CustodialValueBrokerage(const Decimal &averagePrice, const Decimal &percent, const Decimal &quantity, int places,
                                bool round);
// Brokerage on the unit basis: the amount per market lot for every lot traded.
Decimal CustodialUnitBrokerage(const Decimal &quantity, const Decimal &lot, const Decimal &perLot);

// A brokerage amount and its service tax at the combined rate `rate` (a
// fraction): taken out of the amount (brokerage = amount / (1 + rate) to the
// paisa, tax the rest), or put on top of it (company setting ZEMA).
struct ServiceTaxSplit {
    Decimal brokerage, tax;
};
ServiceTaxSplit SplitServiceTax(const Decimal &amount, const Decimal &rate, bool taxOnTop);

// GST of one amount in its parts: central and state (or union-territory) tax
// where the client's state is the dealing state, else integrated tax.
struct GstParts {
    Decimal cgst, sgst, igst, utt;
    Decimal total() const { return cgst + sgst + igst + utt; }
};
struct GstPlace {
    bool sameState = true;
    bool unionTerritory = false;
    charges::GstRates rates;
    // The whole rate of a supply here, in percent.
    Decimal totalRate() const;
};
GstParts GstOn(const Decimal &amount, const GstPlace &place);

// One charge row's GST stage: the charges as the tax master gives them, GST
// on them and on the brokerage. Inclusive brokerage contains the charges, their
// GST and its own GST, which are taken out of it.
struct CustodialGstInput {
    Decimal totalBrokerage, transaction, stamp, sebi;
    bool inclusive = false;
    bool sebiBearsGst = true;   // trade dates from 18-07-2022
    GstPlace place;
};
struct CustodialGst {
    Decimal brokerage, transaction, stamp, sebi;
    GstParts onBrokerage, onTransaction, onSebi;
    Decimal debit;   // all of it
};
CustodialGst ComputeCustodialGst(const CustodialGstInput &in);

} // namespace kovra::billing
