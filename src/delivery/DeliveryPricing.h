#pragma once

#include "core/Decimal.h"
#include "db/Database.h"

#include <QDate>
#include <QString>

#include <optional>

namespace kovra::delivery {

// The side of an amount: for the premium or discount, the sales tax and the
// net, the client's debit or credit; for the brokerage and the service tax,
// how the amount enters the net ("Dr" subtracted, "Cr" added).
enum class Side { Dr, Cr };
// "Dr" or "Cr", exactly; anything else is no side.
std::optional<Side> sideOf(const QString &text);
QString sideText(Side side);

// What a delivery reads of its commodity contract.
struct ContractFacts {
    QString name, symbol, instrumentType;
    Decimal multiplier;
    Decimal marketLot; // an empty lot reads as 1
};
// The contract of the exchange by its name; none when the exchange lacks it.
std::optional<ContractFacts> findContract(db::Database &db, const QString &exchange, const QString &contractName);

// Quantity x price x multiplier as the value box shows it: two places, a half
// going away from zero. Both sides of a delivery carry this one value.
Decimal deliveryValue(const Decimal &qty, const Decimal &price, const Decimal &multiplier);

// The client's delivery slab in force on the date, and the brokerage it gives.
// Slabs of type "DL" of the exchange are looked at in one order of
// preference: the client's own slab of the symbol (a per-lot "Unit" slab
// before a "Value" slab), the client's all-symbol "Value" slab, then the
// "COMMON" symbol slab and the "COMMON" all-symbol slab.
//   Value: rate = price x FIXEDBROK / 100, at least FIXMIN; brokerage = qty x rate x multiplier.
//   Unit:  FIXEDBROK per market lot delivered; brokerage = qty / market lot x FIXEDBROK.
// Two places, a half going away from zero; 0 without a slab or a price.
struct DeliveryBrokerage {
    Decimal amount;
    QString basis;  // "Value", "Unit", or empty when no slab applied
    QString owner;  // the slab's client code, "COMMON", or empty
    Decimal rate;   // the slab's FIXEDBROK (empty reads 0)
};
DeliveryBrokerage deliveryBrokerage(db::Database &db, const QString &client, const QDate &date, const QString &exchange,
                                    const ContractFacts &contract, const Decimal &qty, const Decimal &price);

// The delivery brokerage per unit of the MCX delivery entry: the slab's
// FIXEDBROK times the price, at least its FIXMIN (no minimum without one).
Decimal perUnitDeliveryBrokerage(const Decimal &fixedBrok, const std::optional<Decimal> &fixMin, const Decimal &price);
// The client's per-unit delivery brokerage on the exchange: its own "DL"
// slab, else the exchange's default slab ("ZZZZZZ"); 0 without either.
Decimal mcxDeliveryBrokerage(db::Database &db, const QString &client, const QString &exchange, const Decimal &price);

// BROKERAGEMETHOD and STAXMETHOD of the client's settings row of the exchange;
// none when the client has no row there.
struct ClientMethods {
    bool hasRow = false;
    QString brokerage, serviceTax; // as stored; empty reads as "Charge"
};
ClientMethods clientMethods(db::Database &db, const QString &client, const QString &exchange);

// The delivery slab that the brokerage above would take for the client,
// symbol and date, with no amount: its basis, owner and rate; an empty
// basis when no slab applies.
DeliveryBrokerage deliverySlab(db::Database &db, const QString &client, const QDate &date, const QString &exchange,
                               const QString &symbol);

// Service tax on the brokerage: the exchange's rate of the date for the
// methods "Charge" and "Pay" (empty counts as "Charge"), to two places half
// away from zero; 0 for any other method or without a settings row.
Decimal deliveryServiceTax(db::Database &db, const QDate &date, const QString &exchange, const ClientMethods &methods,
                           const Decimal &brokerage);

// The net of a delivery from its amounts and sides.
struct NetInput {
    bool received = true; // goods received from the client; else delivered to the client
    Decimal value, premium, salesTax, brokerage;
    Side premiumSide = Side::Cr, salesTaxSide = Side::Cr;
    bool serviceTaxApplied = false;
    Decimal serviceTax;           // the tax worked out for "Charge" and "Pay", or typed for other methods
    Side serviceTaxSide = Side::Dr; // the side shown before, kept where the method sets none
    Side brokerageSide = Side::Dr;
    ClientMethods methods;
};
struct NetResult {
    std::optional<Decimal> serviceTax; // none: the box is emptied
    Side serviceTaxSide = Side::Dr;
    Side brokerageSide = Side::Dr;
    Decimal net; // two places, a half going to the even digit
    // How each amount enters the net, +1 or -1 (the postings balance on these).
    int premiumSign = 1, salesTaxSign = 1, brokerageSign = 0, serviceTaxSign = 0;
};
NetResult netAmount(const NetInput &in);

// One delivery priced as the entry screen shows it: value, brokerage,
// service tax and net, from the typed amounts and sides.
struct DeliveryTerms {
    QString exchange, client;
    QDate date;
    ContractFacts contract;
    bool received = true;
    Decimal qty, price, premium, salesTax, typedServiceTax;
    Side premiumSide = Side::Cr, salesTaxSide = Side::Cr, serviceTaxSide = Side::Dr, brokerageSide = Side::Dr;
    bool serviceTaxApplied = false;
};
struct DeliveryPrice {
    Decimal value;
    DeliveryBrokerage brokerage;
    ClientMethods methods;
    NetResult net;
};
DeliveryPrice priceDelivery(db::Database &db, const DeliveryTerms &terms);

// The sides the delivery type presets: premium, sales tax, brokerage,
// service tax and net.
struct PresetSides {
    Side premium, salesTax, brokerage, serviceTax, net;
};
PresetSides presetSides(bool received);

} // namespace kovra::delivery
