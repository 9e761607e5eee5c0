#pragma once

#include "db/Database.h"
#include "report/ReportLayout.h"

namespace kovra::delivery {

// "Delivery Ledger": the delivery stock rows of an exchange in a period, the
// hand-entered ("Delv") and the allocated ("DELV") alike, of one symbol or
// all, by symbol, client and date, with their debits, credits and the
// quantities received and delivered. Refuses a date that is no date.
report::ReportLayout deliveryLedgerReport(db::Database &db, const QString &exchange, const QString &fromText, const QString &toText,
                                          const QString &symbol);

} // namespace kovra::delivery
