#pragma once

#include "fifo/FifoSheet.h"
#include "positions/PositionCommon.h"

#include <QString>

namespace kovra::db {
class Database;
}

namespace kovra::fifo {

// The boxes of "FIFO Detail": one client's contract as a report line names it.
struct DetailRequest {
    QString client;      // "Client"
    QString contract;    // "Symbol": the contract's security name
    QString optionType;  // "Option Type": "FX" for a future (an empty option type counts as "FX")
    QString strikeText;  // "Strikeprice": its leading number, 0 without one (an empty strike counts as 0)
    positions::UserScope scope;
};

// The grid as the window loads it: the firm's name and "FIFO Detail " over
// columns 1 to 9, the headings in row 2, one empty lot row.
FifoSheet detailLayout(const QString &company);

// The delivery lots of the client's contract in the last Proceed run's work
// table, oldest first, each valued at its price times the contract's
// multiplier; one empty row, then "Stock Total :" with the quantity and value.
FifoSheet detailSheet(db::Database &db, const DetailRequest &request, const QString &company);

// The leading number of a text ("74.5000" -> 74.5, "" or "x" -> 0).
Decimal leadingNumber(const QString &text);

} // namespace kovra::fifo
