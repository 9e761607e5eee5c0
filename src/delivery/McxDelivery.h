#pragma once

#include "delivery/DeliveryPricing.h"

#include <QList>

#include <optional>

namespace kovra::delivery {

// The trade's net price: price and brokerage, to two places with a half
// going to the even digit (10 + 0.125 = 10.12, 10.25 + 0.125 = 10.38).
Decimal mcxNetPrice(const Decimal &price, const Decimal &brokerage);
// The delivery's value: multiplier x price x quantity, to two places with a
// half going to the even digit, signed as the quantity.
Decimal mcxDeliveryValue(const Decimal &multiplier, const Decimal &price, const Decimal &qty);

// One line of the delivery grid, as typed.
struct McxLine {
    QString clientCode, clientName, contractName, qtyText, priceText, brokText, orgClientCode, tag;
    qint64 serial = 0; // a line listed for editing: its client trade's serial
};

// The boxes of " Delivery Entry/Edit" and its grid.
struct McxRequest {
    QString exchange, deliveryText, expiryText, postingText;
    bool posting = false; // "Posting "
    QList<McxLine> lines;
    QString loginUser, machine;
};

struct McxPlannedLine {
    McxLine line;
    ContractFacts contract;
    Decimal qty, price, brokerage, netPrice, value;
    bool pair = true; // not tagged "C": the clearing member's trade stands opposite
};

struct McxPlan {
    McxRequest request;
    QDate delivery, expiry, posting;
    QString clearingMember, clearingBank;
    QList<McxPlannedLine> lines;
};

// The screen's checks of the lines in its grid, row by row, in its order
// ("Client code Missing in Row: 1", "Client Name is Missing!" to "Brokrage
// can't NUll "); refuses (kovra::Refusal) the first fault. No line: nothing
// to check.
void checkMcxLines(const QList<McxLine> &lines);

// Checks the dates and every line as the screen does ("Client code Missing
// in Row: 1", "Quantity must be numeric" and the others), then that each
// line's client and contract exist, that the exchange has its clearing
// member (and, when posting, its clearing bank) and that no date is locked;
// refuses (kovra::Refusal) the first fault. A posted line must be untagged:
// a tagged line would post its client's rows alone, unbalanced.
McxPlan planMcxDeliveries(db::Database &db, const McxRequest &request);

struct McxSaved {
    int lines = 0, trades = 0, ledgerLines = 0, stockRows = 0;
};

// Saves the lines in one transaction under the day's delivery hold: per
// line its client's trade and (untagged) the clearing member's opposite,
// each under a serial of its own, and with "Posting " the line's ledger
// lines and stock rows under that line's own serials.
McxSaved saveMcxDeliveries(db::Database &db, const McxPlan &plan);
// "Transctiom completed successfully " with the counts.
QString mcxSavedText(const McxSaved &saved);

// Rewrites the listed lines' trades (and the clearing member's opposite
// ones) in one transaction; a line whose delivery is gone or posted, or
// whose tag would add or drop the clearing member's trade, is refused.
McxSaved updateMcxDeliveries(db::Database &db, const McxPlan &plan);
QString mcxUpdatedText(const McxSaved &saved);

// The deliveries not yet posted of a delivery date, expiry and exchange, by
// client and serial; a contract and a client narrow the list.
QList<McxLine> mcxDeliveries(db::Database &db, const QString &exchange, const QDate &delivery, const QDate &expiry,
                             const QString &contract, const QString &client);

// Deletes one delivery (its trades and any ledger and stock rows of its two
// serials) in one transaction; returns the rows removed, 0 when it was gone.
int removeMcxDelivery(db::Database &db, const QString &exchange, qint64 serial, const QString &loginUser, const QString &machine);

// The commodity contracts of an exchange (empty: every exchange) expiring on
// or after a date (invalid: any) whose names begin with the prefix, by name.
QStringList commodityContracts(db::Database &db, const QString &exchange, const QDate &expiringFrom, const QString &prefix);

} // namespace kovra::delivery
