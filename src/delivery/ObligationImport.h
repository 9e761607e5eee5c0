#pragma once

#include "core/Decimal.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace kovra::db {
class Database;
}

namespace kovra::delivery {

// The boxes of the delivery obligation import, as typed.
struct ObligationRequest {
    QString exchange;
    QString reportText, expiryText; // "Report  Date ", "Expiry Date" (not asked for MCX)
    QString path;                   // "File Name"
    QString loginUser, machine;
};

// One obligation line of the file, read and priced.
struct ObligationLine {
    qint64 line = 0; // in the file, from 1
    QString delvRecvNo, symbol, warehouse, isin, clientCode;
    Decimal delvQty, recvQty, delvValue, recvValue, balQty, price;
    Decimal multiplier, marketLot;
    std::optional<Decimal> delvLot; // NCDEX: none when the contract has none
    QDate expiry;
};

// A checked file, read whole: nothing is written before every line passed.
struct ObligationPlan {
    ObligationRequest request;
    bool mcx = false; // the MCX layout: every line an obligation, the client on the line
    QDate report, expiry;
    QString settleType, settNo; // NCDEX: from the title line
    QList<ObligationLine> lines;
};

// Reads and checks the file; refuses (kovra::Refusal) with the message of the
// first fault, naming its line: a missing box or file, a file of another date,
// a title or obligation line too short, a field that is no number, a symbol
// without its contract, an unknown client (MCX), a file already imported and
// a locked date. The NCDEX layout is a title line (report date "ddmmyyyy",
// settlement type and number in fields 3 to 5) and one line per obligation;
// in the MCX layout every line is an obligation, and a last line too short to
// be one is the file's trailer and is passed over.
ObligationPlan planObligationImport(db::Database &db, const ObligationRequest &request);

// Stores the plan's lines as obligation rows (record type "1") in one
// transaction under the day's delivery hold, after checking again that the
// file was not imported meanwhile and the date is not locked; returns the rows.
int importObligations(db::Database &db, const ObligationPlan &plan);

// "Import Successfully Completed" with the count, or that the file held no line.
QString obligationsImportedText(const ObligationPlan &plan, int rows);

// The obligations of a report date to delete (the "Delete Only" run).
struct ObligationRemoval {
    QString exchange;
    QDate report, expiry; // no expiry for MCX: every obligation row of the date
    QString loginUser, machine;
};

// Refuses a missing date, a locked date, a date whose deliveries of the
// exchange are posted, and obligations already given to clients.
ObligationRemoval planObligationRemoval(db::Database &db, const ObligationRequest &request);

// Deletes the date's obligation rows in one transaction, checking again under
// the day's hold; returns the rows deleted (0: there were none).
int removeObligations(db::Database &db, const ObligationRemoval &removal);

// "Delivery Deleted" with the count, or that the date held no obligation.
QString obligationsRemovedText(const ObligationRemoval &removal, int rows);

} // namespace kovra::delivery
