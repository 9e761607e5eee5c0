#pragma once

#include "delivery/DeliveryPricing.h"

#include <QList>

namespace kovra::delivery {

// The boxes of the delivery entry screen, as typed.
struct DeliveryRequest {
    QString exchange;
    QString dateText, expiryText; // "Delivery Date", "Expiry Date"
    QString contractName;         // "Contract"
    QString clientCode;           // "Client Code"
    bool clientToClient = false;  // "Client To Client"
    QString secondClientCode;     // the other client of a client-to-client delivery
    QString orgClientId;          // "Original Client ID"
    bool received = true;         // "Recived From Client"; else "Delivered To Client"
    QString qtyText, priceText, premiumText, salesTaxText, serviceTaxText;
    QString premiumSide = QStringLiteral("Cr"), salesTaxSide = QStringLiteral("Cr");
    QString serviceTaxSide = QStringLiteral("Dr"), brokerageSide = QStringLiteral("Dr");
    bool serviceTaxApplied = false; // "Service Tax Applied"
    QString salesTaxForm = QStringLiteral(" "); // " " (no form), "CST" or "LST"; empty is refused
    QString loginUser, machine;
};

// One line of the delivery's posting to the ledger.
struct DeliveryLine {
    QString account, narration, trnType, trnFlag, scripCd, etaxClient, otherCode;
    Decimal debit, credit, brok, stax, salesTax, premDisc;
};

// A checked delivery, priced and with its posting laid out.
struct DeliveryPlan {
    DeliveryRequest request; // codes trimmed
    QDate date, expiry, valueDate;
    ContractFacts contract;
    Decimal qty, price, premium, salesTax;
    DeliveryPrice priced;
    QString clientName;
    QString otherSide;   // the clearing member, or the second client
    QList<DeliveryLine> lines;
    qint64 replacing = 0; // the control number of the delivery an edit replaces
};

// Checks the boxes and lays the delivery out; refuses (kovra::Refusal)
// before anything is written: the screen's own checks ("Delivery date
// Missing!" to "Sales Tax Form Type is Missing!"), a date that is no date or is locked, an
// unknown client, second client or contract, a quantity or price that is
// no number (or beyond its limit), a quantity that is not whole, a sales tax
// without its form type, and a missing delivery account of the exchange.
DeliveryPlan planDelivery(db::Database &db, const DeliveryRequest &request);

// The check of an amount box ("qty", "delv_price", "premdesc", "STAx") as it
// is left: empty passes; text that is no number is refused with "Not a
// Numeric Value", a quantity above 99999 or a price above 999999 with "Not a
// Valid Value" (kovra::Refusal naming the box). planDelivery checks the same.
void checkDeliveryBox(const QString &field, const QString &text);

// The screen's figures as the boxes stand, for showing while they are typed:
// boxes not yet filled, or not readable, count as nothing (0, no contract,
// no date), so that the value, brokerage, service tax and net follow every
// change without refusing half-typed input.
DeliveryPrice previewDelivery(db::Database &db, const DeliveryRequest &request);

// "Save the delivery ... ?" with the client, quantity, value and net.
QString deliveryQuestion(const DeliveryPlan &plan);

struct DeliverySaved {
    qint64 controlNo = 0, counterControlNo = 0;
    QString billNo;
    int deliveryRows = 0, stockRows = 0, tradeRows = 0, consolidatedRows = 0, ledgerLines = 0, bills = 0;
    int removedRows = 0; // an edit: the rows of the delivery it replaced
};

// Saves the delivery in one transaction under the day's delivery lock: the
// delivery row, both stock rows, both closing trades and consolidated rows,
// the ledger lines and both bills. The bill number is the day's next of the
// "DELV" series, drawn inside the transaction.
DeliverySaved saveDelivery(db::Database &db, const DeliveryPlan &plan);

// The saved delivery with control number `controlNo` is replaced by the
// plan's: its rows removed and the new ones written, in one transaction.
DeliverySaved editDelivery(db::Database &db, qint64 controlNo, DeliveryPlan plan);

// "Delivery Successfully Saved" with the counts.
QString deliveryDone(const DeliverySaved &saved);

// --- deletion ---

// One saved delivery as the deletion grid lists it.
struct SavedDelivery {
    qint64 controlNo = 0;
    QDate date;
    QString exchange, clientCode, symbol, billNo;
    Decimal recvQty, delvQty, balQty, price, value, net;
    QDate expiry;
};
// The hand-entered deliveries of an exchange between two dates, by date and bill.
QList<SavedDelivery> savedDeliveries(db::Database &db, const QString &exchange, const QDate &from, const QDate &to);

// Refuses a delivery that does not exist (any more) or whose date is locked.
SavedDelivery planRemoval(db::Database &db, qint64 controlNo, const QString &loginUser);
QString removalQuestion(const SavedDelivery &d);
// Removes every row of the delivery through its control numbers, in one
// transaction, with a row in CODELIVERY_LOG; returns the rows removed.
int removeDelivery(db::Database &db, const SavedDelivery &d, const QString &loginUser, const QString &machine);
// "Delivery  Successfully Deleted" with the deliveries and rows removed.
QString removalDone(int deliveries, int rows);

} // namespace kovra::delivery
