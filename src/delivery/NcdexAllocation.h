#pragma once

#include "delivery/DeliveryBooks.h"
#include "delivery/DeliveryPricing.h"
#include "delivery/DeliverySave.h"

#include <QList>

#include <optional>

namespace kovra::delivery {

// The exchange whose obligations are given to clients here.
inline const QString kNcdex = QStringLiteral("NCDEX");

// One obligation line of an exchange's file (record type "1").
struct Obligation {
    qint64 id = 0; // its key
    QDate report, expiry;
    QString clientCode, delvRecvNo, symbol, warehouse, settleType, settNo, isin;
    Decimal delvQty, recvQty, balQty, price, delvValue, recvValue, multiplier;
    Decimal marketLot; // the contract's, an empty lot reading 1

    // The quantity and value the list shows in a direction: a delivery line
    // ("Delivered (Recived from Client)") carries its value in RECV_VALUE, a
    // receipt line in DELV_VALUE.
    Decimal qty(bool delivered) const { return delivered ? delvQty : recvQty; }
    Decimal shownValue(bool delivered) const { return delivered ? recvValue : delvValue; }
};

// The obligations of a report date in a direction, by settlement and number:
// those with a quantity of that direction, and only those with a balance left
// unless `withAllocated` (editing allocations).
QList<Obligation> listObligations(db::Database &db, const QDate &report, bool delivered, bool withAllocated);
std::optional<Obligation> findObligation(db::Database &db, qint64 id);

// What the amount panel is given: the picked obligation's figures and the
// boxes as typed.
struct PanelInput {
    bool delivered = true;
    QString clientCode;
    QDate deliveryDate;            // invalid: not a date yet
    QString qtyText;
    Decimal price, multiplier, marketLot = Decimal(1);
    QString symbol;
    QString salesTaxPerText, premiumPerQtyText, brokeragePerText;
    bool serviceTaxApplied = false;
    // An allocation opened for editing: its stored service tax stands while
    // the brokerage it was charged on is unchanged.
    std::optional<Decimal> keptServiceTax;
    Decimal keptBrokerage;
};

// The panel's amounts: each to two places, a half going to the even digit.
struct PanelFigures {
    Decimal qty, value, salesTax, premium, brokerage, serviceTax, net;
    Decimal salesTaxPer, premiumPerQty, brokeragePer;
    Decimal serviceTaxRate;
    DeliveryBrokerage slab; // the client's delivery slab, when one applies
};

// The figures as the boxes stand. With `strict`, a box that is no number is
// refused ("Not A Numeric  Value", naming the box: "1,000" is no number);
// otherwise it counts as 0, so that the panel follows half-typed boxes.
//   value       = multiplier x price x quantity
//   sales tax   = Sales Tax % of the value; premium = quantity x Prem./Dis. per unit
//   brokerage   = the client's delivery slab (per unit at least its minimum,
//                 or per lot) while Brokerage % is the slab's rate; a rate
//                 typed over it is charged as a percent of the value
//   service tax = the exchange's rate of the delivery date on the brokerage
//   net         = premium + value - charges (delivered: the client is paid)
//                 or charges + premium + value (received: the client pays)
PanelFigures panelFigures(db::Database &db, const PanelInput &in, bool strict = false);

// The rate Brokerage % starts with for the client: the rate of the delivery
// slab its brokerage is charged by ("0" without one).
Decimal defaultBrokeragePer(db::Database &db, const QString &client, const QDate &deliveryDate, const QString &symbol);

// The trade quantity of an allocated quantity: a whole number, a half going
// to the even one (10.5 -> 10, 11.5 -> 12).
Decimal tradeQuantity(const Decimal &qty);

// The settlement date of a delivery: three days on, past Saturdays, Sundays
// and every exchange's holidays.
QDate settlementDate(db::Database &db, const QDate &deliveryDate);

// The contract name of the delivery trades: "FUTCOM", the symbol and the
// expiry as "DDMMMYYYY" (FUTCOMSILVER20APR2009).
QString deliveryContractName(const QString &symbol, const QDate &expiry);

// --- allocating an obligation ---

struct AllocationRequest {
    qint64 obligationId = 0; // the picked obligation's key: a new list never changes it
    bool delivered = true;
    QString deliveryText, qtyText, clientCode, ourRef;
    QString salesTaxForm, salesTaxKind; // "ST-1"/"ST-35"; "LST"/"CST"
    QString salesTaxPerText, premiumPerQtyText, brokeragePerText;
    bool serviceTaxApplied = false;
    QString loginUser, machine;
};

// A checked allocation with its amounts and its posting laid out.
struct AllocationPlan {
    AllocationRequest request;
    Obligation obligation;
    QString client, clientName;
    QDate delivery, settlement;
    ContractFacts contract;
    PanelFigures figures;
    ExchangeAccounts accounts;
    Decimal clearingBrokerage; // the clearing member's brokerage on its closing trade
    QList<DeliveryLine> lines;
    // An edit: the allocation it rewrites.
    qint64 controlNo = 0, counterControlNo = 0;
    QString ourRef, postingFlag;
};

// Checks the boxes and lays the allocation out; refuses (kovra::Refusal)
// before anything is written: no obligation picked or the obligation gone,
// "Cleint Code Missing", an unknown client, a delivery date that is no date
// or is locked, a quantity that is no number, not above 0 ("Qty Can't Less
// or equal to 0 ") or above the balance ("Qty Can't Greater Then Balance Qty "),
// a rate that is no number, a sales tax without its kind, and an account of
// the exchange that the posting needs and lacks.
AllocationPlan planAllocation(db::Database &db, const AllocationRequest &request);

struct AllocationSaved {
    qint64 controlNo = 0, counterControlNo = 0;
    int allocationRows = 0, stockRows = 0, ledgerLines = 0, bills = 0, trades = 0, consolidatedRows = 0;
    int removedRows = 0; // an edit: the rows of the allocation it replaced
};

// Saves the allocation in one transaction under the day's delivery hold:
// the allocation row, its stock row, the obligation's balance lowered (never
// below 0: a balance taken meanwhile refuses the save), the balanced ledger
// posting, the bill, the client's and the clearing member's closing trades
// and consolidated rows, each side under its own drawn number, and a log row.
AllocationSaved saveAllocation(db::Database &db, const AllocationPlan &plan);

// "Delivery Transfered" with the counts.
QString allocationDone(const AllocationPlan &plan, const AllocationSaved &saved);

// --- the allocations of an obligation: editing and deleting ---

// One allocation (record type "2") as the edit list and its panel show it.
struct Allocation {
    qint64 id = 0, controlNo = 0, counterControlNo = 0, obligationId = 0;
    QDate delivery, expiry;
    QString clientCode, delvRecvNo, symbol, warehouse, isin, settNo, settleType;
    QString salesTaxForm, salesTaxKind, ourRef;
    bool delivered = true;
    Decimal qty, price, value, multiplier, salesTaxPer, premiumPerQty, brokeragePer;
    Decimal salesTax, premium, brokerage, net;
    std::optional<Decimal> serviceTax; // none: posted without service tax
    bool posted = false;                // its trades posted by the obligation posting
};

// The allocations given from an obligation in a direction, by date and number.
QList<Allocation> allocationsOf(db::Database &db, qint64 obligationId, bool delivered);
std::optional<Allocation> findAllocation(db::Database &db, qint64 controlNo);

// The panel's input for an allocation opened for editing, with the boxes
// that may change.
struct AllocationChange {
    qint64 controlNo = 0;
    QString clientCode, salesTaxForm, salesTaxKind;
    QString salesTaxPerText, premiumPerQtyText, brokeragePerText;
    bool serviceTaxApplied = false;
    QString loginUser, machine;
};
PanelInput editPanelInput(const Allocation &a, const Obligation &o, const AllocationChange &change);

// Checks the change as a new allocation is checked (the quantity, price and
// dates stay as saved) and lays the rewritten posting out.
AllocationPlan planAllocationEdit(db::Database &db, const AllocationChange &change);

// Rewrites the allocation in one transaction: its own rows, found through
// its control numbers (never another allocation's of the same obligation),
// are written anew from the plan, so that a line whose amount went to 0 is
// gone; its quantity, reference and posting flag stay.
AllocationSaved editAllocation(db::Database &db, const AllocationPlan &plan);
QString allocationEdited(const AllocationPlan &plan, const AllocationSaved &saved);

// Refuses an allocation that is gone, posted by the obligation posting
// ("Transactions already Posted! Cancel MTM Posting to delete Transactions.")
// or of a locked date.
Allocation planAllocationRemoval(db::Database &db, qint64 controlNo, const QString &loginUser);

// Deletes the allocation with exactly the rows it wrote and gives its
// quantity back to its obligation, in one transaction; returns the rows removed.
int removeAllocation(db::Database &db, const Allocation &a, const QString &loginUser, const QString &machine);
QString allocationRemoved(const Allocation &a, int rows);

} // namespace kovra::delivery
