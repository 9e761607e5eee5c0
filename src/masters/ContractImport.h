#pragma once

#include <QDate>
#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>

namespace kovra::db {
class Database;
}

namespace kovra::masters {

// The contract master files the exchanges publish.
enum class ContractLayout {
    Ncdex,  // comma separated, every line a contract
    Mcx,    // ContractMaster.csv: lines of FUTCUR, OPTCUR, FUTIRF and FUTCOM
    Nmce,   // "|" separated, contract code = symbol + MONYYYY
    Nse,    // comma separated, currency rule for lot and multiplier
    BseOld, // header line, lot and multiplier from the file
    BseNew, // X_CN01_BSE_DDMMYYYY_1.CSV: header line, currency rule
};

// The reader of an exchange; none for an exchange without contract files.
std::optional<ContractLayout> layoutFor(const QString &exchange, bool bseNewLayout);
QString exchangeOf(ContractLayout layout);

// The file an exchange publishes under its import folder, or none when the
// exchange has no fixed name (the operator browses to it).
std::optional<QString> defaultContractFile(const QString &exchange, const QString &folder, const QDate &businessDate);

// A line the reader cannot take; the whole file has been rolled back.
class ContractImportError : public std::runtime_error {
public:
    ContractImportError(int line, const QString &reason);
    int line() const { return m_line; }
    const QString &reason() const { return m_reason; }
    // What the operator is told.
    QString message() const;

private:
    int m_line;
    QString m_reason;
};

struct ContractImportResult {
    int inserted = 0; // new contracts
    int updated = 0;  // existing contracts given the file's lot and multiplier
};

// Called now and then while a file loads: bytes read, file size, contracts added.
using ContractImportProgress = std::function<void(qint64 done, qint64 total, int inserted)>;

// Loads a contract master file into CUCONTRACTS in one transaction: contracts
// that are new and expire after the business date are added, the reader's
// corrections run at the end. A line that cannot be read throws
// ContractImportError (line number and reason) and leaves the table as it was.
ContractImportResult importContracts(db::Database &db, ContractLayout layout, const QString &path,
                                     const QDate &businessDate, const ContractImportProgress &progress = {});

// Lot and multiplier of a currency contract by the first three letters of its
// symbol: JPY 100000 and 0.01; USD, EUR, GBP 1000 and 1; others 2000 and 1.
struct CurrencyLot {
    int lot;
    QString multiplier;
};
CurrencyLot currencyLot(const QString &symbolField);

// A date as the contract files write it: dd-mm-yyyy, dd/mm/yyyy, dd-MON-yy,
// dd-MON-yyyy, dd MON yyyy or yyyy-mm-dd; two-digit years 00-49 are 20xx.
std::optional<QDate> parseFileDate(const QString &text);

} // namespace kovra::masters
