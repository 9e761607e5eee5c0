#pragma once

#include "core/Decimal.h"
#include "report/ReportLayout.h"

#include <QDate>
#include <QString>

namespace kovra::db {
class Database;
}

namespace kovra::positions {

// "Contract Note" of the commodity segment, the older note: every commodity
// trade of one date on one exchange, optionally of one client, with the
// client's address, the day's contract number and the service tax and
// transaction charge of the client's bills of that day.
struct OlderNoteArgs {
    QDate date;
    QString exchange;
    QString client;   // empty: every client
};

// A trade's net amount: price x quantity, plus the brokerage for a client
// whose STAXMETHOD is "Pay" and less it for "Charge" on a purchase (the other
// way round on a sale, the quantity being negative), without it otherwise.
Decimal olderNoteNet(const Decimal &qty, const Decimal &price, const Decimal &brokerage, const QString &method);

// Refuses a missing date and a client that does not exist.
void checkOlderNoteArgs(db::Database &db, const OlderNoteArgs &args);
// One row per trade, by client, time and serial: TRADE_DATE, CONTNO,
// PAR_CODE, PAR_NAME, PAR_ADD1 to PAR_ADD4, ORDERNO, TRADENO, TRADE_TIME,
// PurQty, PurPrice, PurValue, PurBrok, PurNet, SECURITYNAME, SaleQty,
// SalePrice, SaleValue, SaleBrok, SaleNet, STAX, NSETAX, and CLIENT (code,
// name and address: the heading of the client's section). A client without a
// bill or a contract number of the day is kept (0 and empty); the bill's
// charges stand on the client's first row only, so that they add up once.
report::ReportTable olderNoteRows(db::Database &db, const OlderNoteArgs &args);
// "comcont.rpt" of the program folder when there is one (layout data only:
// it never holds a query), else the program's own: a section per client.
report::ReportLayout olderNoteLayout(const OlderNoteArgs &args);

} // namespace kovra::positions
