#pragma once

#include "core/Decimal.h"
#include "core/FileSeal.h"
#include "db/Database.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace kovra::positions {

// "Generate Open Position": a commodity exchange's end-of-day position file
// (MCX or NCDEX) loaded into POS_OPN for the chosen day, replacing the day's
// earlier rows, and from it the day's opening trades in COTRNMAST: for each
// position with a net quantity and a known contract, a client row closing
// it at the closing price and a reverse row on the exchange's clearing
// member (TRADESTATUS "CF", REMARK "PS03"), replacing the earlier pairs.
struct OpeningRequest {
    QString exchange;     // Combo1
    QDate date;           // DTP1
    QString path;         // Text1
    QString proCode;      // Text3: the client of NCDEX's own-account ("P") positions
    QString exchangeCode; // Text4
    bool deleteOnly = false; // Check1: the day's rows and pairs removed, nothing loaded
    bool generate = false;   // Check2: the opening trades generated from the rows loaded
    QString loginUser;
};

// One line of the file as it is stored.
struct PositionLine {
    qint64 line = 0;
    QString cmCode, tmCode, acType, client, instrument, symbol, contract;
    QDate expiry;
    QList<Decimal> openings; // BFLONGQTY, BFLONGVAL, BFSHORTQTY, BFSHORTVAL, BOPEN_QTY, BOPEN_VAL, SOPEN_QTY, SOPEN_VAL
    Decimal mtm, closePrice, netQty;
    std::optional<Decimal> settPrice; // MCX only
};

// The opening pair a position gives.
struct OpeningPair {
    qint64 line = 0;
    QString client, symbol, contract;
    QDate expiry;
    Decimal closePrice, netQty, multiplier;
};

struct OpeningPlan {
    OpeningRequest request;
    qint64 earlierRows = 0;   // POS_OPN rows of the day and exchange
    qint64 earlierTrades = 0; // opening trades generated from them
    QList<PositionLine> lines;
    QList<OpeningPair> pairs;  // with generate
    qint64 withoutContract = 0; // positions with a net quantity whose contract the master lacks
    QString clearingMember;
    qint64 dayRuns = 0; // runs of the day's trades before the plan read them
    FileSeal fileRead;  // the file as the plan read it
};

// Checks and reads everything before a transaction: the two codes ("PRO Code
// or Exchange Code is Missing!"), an exchange with a position file, the data
// lock, the file (it exists, every line is of the chosen day, every line has
// its layout's fields and dates), the clients of the NCDEX short codes, and,
// to generate, the clearing member of the exchange and a client for every
// position that gives a pair. A refusal names the line or the code.
OpeningPlan planOpeningPositions(db::Database &db, const OpeningRequest &request);

// "Position File Already Imported for this Date!" when the day has rows,
// then what the run will do.
QString openingQuestion(const OpeningPlan &plan);

struct OpeningResult {
    qint64 deletedRows = 0, deletedTrades = 0, rows = 0, pairs = 0;
};

// One transaction under the day's trade-import hold: the plan is made again
// and must read the same file (else it is refused naming the file) and come
// to the same rows; the day's rows and generated trades are
// deleted, the file's rows stored and the pairs generated, all or nothing.
OpeningResult applyOpeningPositions(db::Database &db, const OpeningPlan &plan);

// "Open Position Generated Successfully" (after "Delete Only", "Import
// Cancelled Successfully"), with the counts.
QString openingDone(const OpeningPlan &plan, const OpeningResult &result);

} // namespace kovra::positions
