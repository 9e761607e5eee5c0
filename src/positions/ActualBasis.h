#pragma once

#include "core/Decimal.h"
#include "positions/PositionCommon.h"

#include <QDate>
#include <QList>
#include <QString>

namespace kovra::db {
class Database;
}

namespace kovra::positions {

// --- first in, first out over one contract's trades ---

// One trade in serial order: signed quantity (bought positive), net price, multiplier.
struct FifoTrade {
    Decimal qty, price, multiplier;
};

// The bought and sold quantities offset each other up to the smaller total,
// each side taken in serial order; the trade that crosses that quantity is
// split: its squared part is valued with the squared-off quantity, its rest
// stays open. Values carry each trade's multiplier.
struct FifoMatch {
    Decimal bought, sold;      // totals (sold as a positive number)
    Decimal squared;           // min(bought, sold)
    Decimal open;              // bought - sold
    Decimal purchaseValue;     // value of the first `squared` units bought
    Decimal saleValue;         // value of the first `squared` units sold
    Decimal balanceValue;      // value of the open units (negative when short)
    Decimal averageRate;       // price of the open units weighted by quantity; 0 when flat
};
FifoMatch matchFifo(const QList<FifoTrade> &trades);

// --- the actual-basis position of a client ---

struct ActualBasisArgs {
    QString exchange, client;
    bool dateRange = false;    // "Date Range", else "As On Date"
    QDate from, to, closeDate;
    bool firstBf = false;      // "First BF": the from date's BF rows join the trades (range only)
    UserScope scope;           // the user's reach over the clients
};

struct ActualBasisLine {
    QString contract;
    Decimal multiplier, closingRate;   // closing rate 0 without a price on the closing-rate date
    FifoMatch match;
    Decimal serviceTax;
    Decimal actualPl() const { return match.saleValue - match.purchaseValue; }
    // The open quantity at the closing rate less its value, with the multiplier.
    Decimal profitLoss() const { return closingRate * match.open * multiplier - match.balanceValue; }
    Decimal exposure() const { return closingRate * match.open.abs() * multiplier; }
};

struct ActualBasisReport {
    ActualBasisArgs args;
    QString companyCode, clientName;
    QDate printDate;
    QList<ActualBasisLine> lines;   // by contract name
};

// Refuses an empty client ("Client Code is Missing!"), a client outside the
// client master or the user's branches ("Invalid Client Code!"), missing or
// inverted dates and an exchange without parameters.
void checkActualBasisArgs(db::Database &db, const ActualBasisArgs &args);

// Per contract of the client on the exchange, its trades of the window in
// TRN_SLNO order (without BF and CF rows; "As On Date": expiring on or after
// the from date, traded up to the to date, no CL rows; "Date Range": traded
// in the range), matched first in, first out. The service tax is the
// brokerage (TRN_BROK, as charged: "Charge" +, "Pay" -, else 0) times the
// exchange's rate of the trade date; BF rows carry none.
// `companyCode` heads the client line (the session's CompPrefix).
ActualBasisReport actualBasis(db::Database &db, const ActualBasisArgs &args, const QString &companyCode);

// The fixed-width report "Client Net Position On Actual Basis" (117 columns),
// lines ended by CR LF; totals from the exact values, rounded when printed.
QString actualBasisText(const ActualBasisReport &report);
// Writes it as a client document (Latin-1), whole or not at all.
void writeActualBasisReport(const QString &path, const ActualBasisReport &report);

} // namespace kovra::positions
