#pragma once

#include "core/Decimal.h"
#include "core/FileSeal.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace kovra::db {
class Database;
}

namespace kovra::market {

// Changes dated on or before the lock of MCX and NSE are refused; the other
// exchanges (NCDEX and any code without a lock rule among them) never lock.
bool isDayLocked(db::Database &db, const QDate &date, const QString &userId, const QString &exchange);

// --- typed closing and fair prices --------------------------------------------------

enum class PriceSet { Daily, Fair, Fair2 };
// "Fair Price" wins over "Fair Price 2"; neither: the daily prices.
PriceSet priceSetFor(bool fair, bool fair2);
QString priceTable(PriceSet set);

// What Show listed and Save writes back: the date, exchange, symbol filter and
// price set of the Show.
struct PriceEntryScope {
    QDate date;
    QString exchange;
    QString symbol; // empty: every symbol
    PriceSet set = PriceSet::Daily;
};

struct PriceEntryRow {
    QString symbol;
    QDate expiry;
    Decimal price;
    std::optional<Decimal> strike;
    QString optionType;
    QString instrument;
};

// "Remove Closing Price": the scope's stored prices, in one transaction.
void removeEnteredPrices(db::Database &db, const PriceEntryScope &scope);
// The scope's stored prices, or, when none is stored, every contract of the
// trade table that has not expired before the date, at price 0.
QList<PriceEntryRow> listEnteredPrices(db::Database &db, const PriceEntryScope &scope, bool *stored = nullptr);
// Replaces the scope's prices by the rows (rows without a symbol are left
// out), holding the day's prices as an import does; refuses a locked date
// and a grid without any row.
void saveEnteredPrices(db::Database &db, const PriceEntryScope &scope, const QList<PriceEntryRow> &rows,
                       const QString &userId);

// --- reference rates ---------------------------------------------------------------

// A rate as the operator types it: for USDJPY the figure before its division by 100.
struct RefRateRow {
    QString symbol;
    Decimal rate;
};
// The stored rates of the date (USDJPY shown as typed), or the cross-currency
// symbols of TRNX_SYMB at 0 when the date has none.
QList<RefRateRow> listRefRates(db::Database &db, const QDate &date);
// Replaces every rate of the date; USDJPY is stored divided by 100.
void saveRefRates(db::Database &db, const QDate &date, const QString &exchange, const QString &userId,
                  const QList<RefRateRow> &rows);

struct RefRateFileRow {
    qint64 line = 0;
    QDate date;
    QString symbol;
    Decimal rate; // as the file gives it
};
struct RefRatePlan {
    QList<RefRateFileRow> rows;
    // Rates of the file's dates and symbols are stored already: ask
    // "RBI Rate  File Already Imported for this Date!" first.
    bool askReplace = false;
    // FUTCUR lines of other symbols (the rupee pairs' own settlement
    // prices), passed over: only the cross-currency pairs have a rate.
    int passedOver = 0;
    CountedFile file; // the file as the plan read it
};
// Reads the settlement-price file's FUTCUR lines of the cross-currency pairs
// (EURUSD, GBPUSD, USDJPY); repeats are dropped, two different rates for one
// date and symbol are refused.
RefRatePlan planRefRateImport(db::Database &db, const QString &path);
// Replaces the rates of the file's dates and symbols in one transaction.
int applyRefRateImport(db::Database &db, const RefRatePlan &plan);

// --- symbol rates of an expiry day ---------------------------------------------------

struct ExpiryRateRow {
    QString symbol;
    Decimal rate;
};
void removeExpiryRates(db::Database &db, const QDate &date, const QString &exchange);
// The stored rates of the date and exchange, or the symbols (of at most six
// characters) with a contract expiring on or after the date, at 0.
QList<ExpiryRateRow> listExpiryRates(db::Database &db, const QDate &date, const QString &exchange);
void saveExpiryRates(db::Database &db, const QDate &date, const QString &exchange, const QString &userId,
                     const QList<ExpiryRateRow> &rows);

// The pickers' lists: the symbols of an exchange's contracts, the client codes.
QStringList contractSymbols(db::Database &db, const QString &exchange);
QStringList clientCodes(db::Database &db);

inline const QString RatesSavedMessage = QStringLiteral("Closing Rates Successfully Updated!");

} // namespace kovra::market
