#pragma once

#include "core/Decimal.h"
#include "core/FileSeal.h"
#include "db/Database.h"

#include <QDate>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace kovra::tradeimport {

// The commodity segment's daily trade import: one exchange's trade file of
// one day into COTRNMAST, through the keyed work table COIMPORTLEGS (one
// slice per exchange and day; its legs stay there as the record of what the
// day's imports took, and a later run of the same file finds them all).

enum class CommodityFileType { Csv, Text, NeatText };

// The trade file layouts the import reads, one field map each.
enum class CommodityLayout {
    McxCsv,     // MCX comma-separated file, row by row
    McxCsvBulk, // the same file as the bulk load reads it: quoted fields, the file's trade status
    McxText,    // MCX text file
    NcdexCsv,   // NCDEX comma-separated file (and its older form): both sides of a trade on a line
    NcdexText,  // NCDEX text file
    NcdexNeat,  // NCDEX NEAT text file: the file's date one field later
    Nmce,       // NMCE "|"-separated file after its heading block
};
// The layout the window's choice reads; none for an exchange without one.
std::optional<CommodityLayout> commodityLayout(const QString &exchange, CommodityFileType type, bool bulkLoad);

// The trade file an exchange names by default for a day, in `folder`:
// NCDEX CSV "NCDEX_TR01_<member>_<ddmmyyyy>.CSV", NCDEX text "TRADECOM.TXT",
// MCX CSV "TRD<yyyymmdd>.CSV", MCX text "<MMDD>TRD.TXT". None for any other
// choice (the file box keeps what it holds).
std::optional<QString> commodityTradeFileName(const QString &exchange, CommodityFileType type, const QDate &date,
                                              const QString &folder, const QString &memberId);

// An exchange's parameters for the window: its exchange-side client, pro
// code, default file type and basis, import folder and member id. None
// without a parameter row.
struct CommodityDefaults {
    QString exchangeCode; // COMCMID
    QString proCode;      // PROCODE
    std::optional<CommodityFileType> fileType; // DEFTRADETYPE "C" or "T"
    std::optional<bool> shortBasis;            // DEFTRADEIMPORTBASIS "S" or "A"
    QString folder;
    QString memberId;
};
std::optional<CommodityDefaults> commodityDefaults(db::Database &db, const QString &exchange);
// The terminal user ids of the commodity terminal master.
QStringList commodityUserIds(db::Database &db);

// What the operator chose on the window for one run.
struct CommodityImportRequest {
    QString exchange;
    QDate tradeDate;
    CommodityFileType fileType = CommodityFileType::NeatText;
    QString fileName;
    bool shortBasis = false;    // client ids of the file are the clients' short codes
    QString userIdFilter;       // only this terminal user id's trades, when set
    QString proCode;            // the client of the pro trades
    QString exchangeCode;       // the client of the exchange-side rows
    bool calculateBrokerage = true;
    bool bulkLoad = false;      // "Using Sql Loader": the MCX CSV file read as the bulk load reads it
    // The company's extra pro pair: trades of this member and client id are
    // pro trades in the MCX comma-separated file.
    QString extraProTmId, extraProClientId;
    QString loginUser;
};

// One trade of the file as the reader gave it.
struct CommodityLeg {
    int line = 0;
    QString tradeNo;   // digits, no leading zeros
    QString orderNo;   // digits, no leading zeros; empty when the file has none
    QDate tradeDate;
    QString tradeTime;
    QString instrumentType;
    QString symbol;
    QDate expiry;
    QString securityName;
    Decimal strike;
    QString optionType = QStringLiteral("FF");
    Decimal price;
    Decimal quantity; // signed, sells negative: lots, or units where the file counts units
    QString buySell;  // BUYSELLIND as the file gives it, where the layout keeps it
    QString tradeStatus = QStringLiteral("11");
    QString branchId;
    QString userId;
    QString orgClientId;
    QString tmid;
    // A file that names the contract by symbol and month only: its expiry is
    // the contract master's (month 0: the file gives the expiry).
    int expiryMonth = 0;
    int expiryYear = 0;
    // Filled from the masters.
    QString clientCode;
    Decimal lotSize;
    Decimal multiplier;
};

// Lots of a file rounded to whole lots, a half to the even one (2.5 gives 2).
qint64 wholeLots(const Decimal &lots);

struct CommodityPlan {
    CommodityImportRequest request;
    CommodityLayout layout = CommodityLayout::McxCsv;
    qint64 dayRuns = 0; // the day's trade-import runs when the plan was made
    QList<CommodityLeg> legs; // to import, in file order
    qint64 duplicates = 0;    // lines the day's legs (or the file itself) hold already
    qint64 filtered = 0;      // lines of other user ids or clients than the lists allow
    qint64 otherInstruments = 0;
    QString fileWriter; // whose the file or its folder is, when another user's (anotherWriterOf)
    FileSeal fileRead;  // the file as the plan read it
};

// Reads and checks everything before a transaction: the codes of the
// window, the data lock, the file (its date on every line, every line of
// its layout), the contracts and the clients, each refusal naming the line
// or the code (a Refusal). Nothing is written.
CommodityPlan planCommodityImport(db::Database &db, const CommodityImportRequest &request);

struct CommodityResult {
    qint64 clientRows = 0;
    qint64 exchangeRows = 0;
    qint64 priced = 0;
    bool dayMarked = false; // the day's trade import task is marked done
};

// The import in one transaction under the day's trade-import hold: after
// another run of the day in between, the plan is made again there and must
// read the same file (else it is refused naming the file) and come to the
// same trades (else: import again); the legs, the client rows, their
// exchange-side rows and the brokerage go in together, and the day's task is
// marked done when no trade of the day is left without a client.
CommodityResult applyCommodityImport(db::Database &db, const CommodityPlan &plan);

// "Trade Imported Successfully", with the counts.
QString commodityImportDone(const CommodityPlan &plan, const CommodityResult &result);

// The question before the import.
QString commodityImportQuestion(const CommodityPlan &plan);

} // namespace kovra::tradeimport

Q_DECLARE_METATYPE(kovra::tradeimport::CommodityFileType)
// A leg's members move as bytes: the plan's list grows without a copy of each leg.
Q_DECLARE_TYPEINFO(kovra::tradeimport::CommodityLeg, Q_RELOCATABLE_TYPE);
