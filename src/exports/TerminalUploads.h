#pragma once

#include "db/Database.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace kovra::exports {

// The client upload of the trading terminals: one "|"-separated record of
// 57 fields (and a closing "|") per active client of the terminal list with
// settings for MCX, introduced within the range. The terminal's initial
// password is never written: its field stays empty and the terminal sets
// its own.
struct ClientUploadFile {
    int lines = 0;
    QStringList cleaned;   // clients a "|" or line break inside a value was blanked for
};

// Refuses an empty or inverted range, a folder that does not exist and a
// name that cannot be a file's. A range without clients writes an empty file
// and says so (lines 0).
ClientUploadFile exportClientUpload(db::Database &db, const QDate &from, const QDate &to, const QString &path);

// The client upload of the commodity terminals: the same record for MCX
// (market 16) and then NCDEX (64), for the clients set up for the market,
// introduced within the range and not yet sent; field 5 holds the company's
// protected setting UPLOAD_FIXED_CODE (590417 until it is set). The clients
// written are marked sent (CLIENT_LIST.ODIN_EXP) in one transaction once the
// whole file is written (a failed marking removes the file). Refuses no market ticked, an empty or inverted
// range, a folder that does not exist and a name that cannot be a file's.
struct CommodityUploadChoice {
    QDate from, to;
    bool mcx = true, ncdex = true;
    QString company; // whose settings hold the fixed code
};
struct CommodityUploadFile {
    int lines = 0, mcx = 0, ncdex = 0;
    int clients = 0;      // marked sent
    QStringList cleaned;  // clients a "|" or line break inside a value was blanked for
};
CommodityUploadFile exportCommodityClientUpload(db::Database &db, const CommodityUploadChoice &choice, const QString &path);
QString commodityUploadFixedCode(const QString &company);

// The position upload of the trading terminals: every client's open
// position of one exchange on the as-on day (the net open position every
// terminal file uses), valued at the closing prices of the rate day.
enum class PositionUploadLayout {
    Standard, // row-written, each line led by a blank field and ended by a blank
    Muva,     // row-written, the client code in the administrator's place
    Kodven,   // row-written, BSE: only clients with a group administrator
    Brenmoor, // row-written, by client key, the company's own variant
    Zvq,      // text, 18 fields
    Dealer    // text, a heading and 13 fields per dealer's client
};

struct PositionUploadChoice {
    PositionUploadLayout layout = PositionUploadLayout::Standard;
    QString exchange;
    QDate asOn, rateDate;
    bool shortCode = false;   // Brenmoor: the client's short code as his key
    bool averageRate = false; // "AvgRate": add the average trade rate (row-written layouts)
    QString memberCode;       // Dealer: the firm's member code (setting DealerPositionMemberCode)
};

struct PositionUploadFile {
    int lines = 0;
    QStringList withoutLot;   // "client contract" positions left out: their contract has no market lot
};

// Refuses a missing folder or name, an empty exchange and a day without
// positions (no file then).
PositionUploadFile exportPositionUpload(db::Database &db, const PositionUploadChoice &choice, const QString &path);

// The layout the window's boxes and the company's variant choose.
PositionUploadLayout positionUploadLayoutFor(const QString &exchange, bool dealer, bool zvq, bool muva, bool kodven,
                                             const QString &companyName, const QString &companyKey);

// The deposit (collateral) upload: each client's ledger balance up to the
// day, which the terminal takes as his deposit. Accounts that are no
// clients (the firm's own ledgers) are not deposits and are left out.
enum class DepositLayout {
    Plain,        // code,,,,balance,0,0,0
    McxCollateral, // the exchange's collateral file, with its header line
    Branch129,    // code|HO|129|balance
    Branch16      // code|HO|16|balance
};

struct DepositFile {
    int lines = 0;
};

// Refuses a folder that does not exist, a name that cannot be a file's, and
// a day without balances ("No Deposit to Export": no file then).
DepositFile exportDepositUpload(db::Database &db, const QDate &asOn, DepositLayout layout, const QString &path);

// The layout of the company's variant, or the MCX collateral file when asked for.
DepositLayout depositLayoutFor(const QString &companyName, const QString &companyKey, bool mcxCollateral);

// The client enable list of the MCX/NCDEX terminal: a heading, then per
// client of either segment "code|MCX|NCDEX", a flag empty where he is not
// enabled. UTF-16LE. Parties whose name marks them as the firm's own
// accounts ("DM-", "SM-", "MTM-") are not clients.
int exportClientEnableList(db::Database &db, const QString &path);

// The clients' ledger balances as their deposits on the terminal, UTF-16LE.
struct DepositExportChoice {
    QDate asOn;
    bool shortCode = false;      // "Short": the client's short code on the ledger row's exchange
    bool odin = false;           // "ODIN": two lines per client over all exchanges, else one per exchange
    bool excludeMargin = false;  // leave the margin postings ("CDSMarg") out
    QString segment1, segment2;  // the ODIN layout's segment codes
};
struct DepositExportFile {
    QString path;                // with ".txt"
    int balances = 0;
    QStringList withoutShortCode; // "client exchange" ledger rows left out under "Short"
};
// The path without its extension; refuses an empty name and a missing folder.
// No balance writes an empty file.
DepositExportFile exportDepositFile(db::Database &db, const DepositExportChoice &choice, const QString &pathWithoutExtension);

// The ODIN segment codes of the company: the setting, else by its code.
QStringList odinSegmentCodes(const QString &companyKey);

} // namespace kovra::exports
