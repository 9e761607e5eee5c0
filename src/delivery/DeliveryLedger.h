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

// The ledger's text print is laid out for a wide dot-matrix sheet (350 mm by
// 240 mm) at 12 characters an inch: 60 lines a page, at most this many
// characters a line.
constexpr int kDeliveryLedgerCharsPerLine = 165;

// The printer the ledger goes to: the last of the installed printers, in their
// order, that is one of the wide-carriage printers it is made for (empty: none,
// and the program's printer stays as it is).
QString deliveryLedgerPrinter(const QStringList &installedPrinters);

} // namespace kovra::delivery
