#pragma once

#include "core/Decimal.h"
#include "core/FileSeal.h"
#include "core/Messages.h"

#include <QDate>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace kovra::db {
class Database;
}

namespace kovra::market {

// The closing price files, one reader each. Every reader checks and reads the
// whole file first (a bad line is refused with its number and nothing
// changes), then replaces exactly the rows it owns in one transaction.
enum class PriceFormat {
    CnFile,      // NSE "CN File"
    Md,          // NSE "MD"
    CsvFut,      // NSE "CSV(FUT)": the day's futures prices
    CsvOpt,      // NSE "CSV(OPT)": the day's option prices
    Ps03Nse,     // NSE prices from the clearing position file
    Ps03,        // futures prices of any exchange from a position file
    BseDaily,    // BSE "MS/BC"
    BseSett,     // BSE "SETT"
    UseCsv,      // USE price file
    UseWorkbook, // USE "CP" price workbook (.xls)
    Mcx,         // MCX price file
    Ncdex,       // NCDEX price file
    Nmce,        // NMCE price file
};

// The format options of the import window.
enum class PriceOption { CnFile, Ps03, MsBc, Cp, Md, Sett, CsvFut, CsvOpt };

// The reader that "Proceed(F9)" runs for an exchange and the chosen option;
// none for the combinations that do nothing.
std::optional<PriceFormat> priceFormatFor(const QString &exchange, PriceOption option);

struct PriceRequest {
    QString exchange;            // the window's exchange (the exchange of the rows where the reader takes it)
    QDate tradeDate;
    QString path;
    bool deletePrevious = false; // "Delete Previous Import"
    bool symbolPriceFromAllExpiring = false; // company setting of the CN file reader
    QString fileBox = QStringLiteral("Text2");
    QString user;                // the operator, who holds the day while its prices are replaced
};

struct PriceRow {
    qint64 line = 0;
    QDate wdate;
    QString contname;
    int symbolField = 0; // the field of the line the contract's symbol came from
    std::optional<Decimal> strike;
    std::optional<Decimal> close;
    QDate expiry;
    QString optionType;
};

struct SymbolPriceRow {
    qint64 line = 0;
    QDate wdate;
    QString symbol;
    Decimal close;
};

// A checked file, ready to replace the day's rows.
struct PricePlan {
    PriceFormat format = PriceFormat::CnFile;
    QString exchange; // the exchange the rows are stored under
    QDate tradeDate;
    QList<PriceRow> rows;
    QList<SymbolPriceRow> settlementRows; // NCDEX: the commodity symbols' settlement prices
    bool symbolPriceFromAllExpiring = false;
    // What the count box shows after the import, where the reader counts
    // otherwise than the rows it writes (NMCE: its line counter); else none.
    std::optional<qint64> shownCount;
    // The day already holds the exchange's prices: the window asks
    // "Rates Already Imported! Want to Reimport?" before applying.
    bool askReimport = false;
    // The prices are copied under NSE for the contracts NSE lacks: MCX prices
    // after every import, BSE prices while the NSE clearing house clears the
    // day's trades of every exchange.
    bool copyToNse = false;
    // The text the reader stopped with part-way: the rows of the lines before
    // are written, the rest of the file and the symbols' settlement prices
    // are not (NMCE: a contract the contract master lacks).
    QString stopped;
    QString user;
    // The runs of the day's prices (of the exchange, and of NSE where they
    // are copied there) before the plan read the day: one since the
    // question refuses the import, named.
    qint64 dayRuns = 0, nseRuns = 0;
    CountedFile file; // the file as the plan read it
};

// "Delete Previous Import" makes these readers delete instead of import.
bool deletesInsteadOfImport(PriceFormat format, bool deletePrevious);

// Reads and checks the file; throws a Refusal (with the window's words) for a
// missing file, a file of another date or exchange, a bad line, or a file
// that gives nothing to import.
PricePlan planPriceImport(db::Database &db, PriceFormat format, const PriceRequest &request);

// Told how many of the file's rows are written so far, while they are written.
using PriceProgress = std::function<void(qint64 written)>;

// Replaces the rows the plan owns in one transaction that holds the day of
// the exchange (and of NSE where the prices are copied under it); returns
// the price rows written. Another run of the day's prices since the plan
// refuses it, naming who ran it and when.
int applyPriceImport(db::Database &db, const PricePlan &plan, const PriceProgress &progress = {});

// The day's prices "Delete Previous Import" would delete, counted for its
// question.
struct PriceDeletion {
    PriceFormat format = PriceFormat::CnFile;
    QDate tradeDate;
    int prices = 0;
    qint64 dayRuns = 0, nseRuns = 0; // as PricePlan's
};
PriceDeletion planPriceDeletion(db::Database &db, PriceFormat format, const QDate &tradeDate);
// "Delete Previous Import": the day's prices of the reader's exchange, its
// symbol prices and the copies made from it under NSE, in one transaction;
// refused when another run of the day's prices came since the question.
// Returns the day's prices deleted.
int deleteDayPrices(db::Database &db, const PriceDeletion &plan, const QString &user);
QString deleteQuestion(PriceFormat format, const QDate &tradeDate, int prices);
QString nothingToDeleteText(PriceFormat format, const QDate &tradeDate);

// What the window says after an import or a deletion.
struct Notice {
    QString text;
    QString title;
    Messages::Icon icon = Messages::Icon::None;
    bool quietable = false; // left out while the unattended import runs
};
// The reader's words, with the count of prices written or deleted.
Notice importedNotice(PriceFormat format, int prices);
Notice deletedNotice(int prices);
// What the window shows after a reader stopped part-way (PricePlan::stopped).
Notice stoppedNotice(const PricePlan &plan, int prices);
inline const QString ReimportQuestion = QStringLiteral("Rates Already Imported! Want to Reimport?\n"
                                                       "Yes: the day's prices are replaced by the file's. No: they are kept and nothing is imported.");

// The exchange a reader stores its rows under.
QString exchangeOf(PriceFormat format, const QString &windowExchange);

} // namespace kovra::market
