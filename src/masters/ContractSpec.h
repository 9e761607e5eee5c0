#pragma once

#include "core/Refusal.h"

#include <optional>

#include <QDate>

namespace kovra::db {
class Database;
}

namespace kovra::masters {

// A contract entered by hand; the texts as the form's boxes hold them.
struct ContractEntry {
    QString exchange;
    QString instrumentType;
    QString symbol;
    QString expiry; // dd-mm-yyyy
    QString lot;
};

// Adds the contract (multiplier 1, strike 0) unless one of that instrument
// type, symbol, expiry and exchange exists; an existing contract is never
// changed. A Refusal names the column to focus (SYMBOL, EXPIRYDATE, MKTLOT);
// a lot below one is refused.
void saveContract(db::Database &db, const ContractEntry &entry);

// Removes the contracts of the instrument type, symbol and expiry on the
// exchange. Returns the rows removed; a Refusal when a box is empty.
void checkContractDelete(const ContractEntry &entry);
int deleteContracts(db::Database &db, const ContractEntry &entry);

struct ContractDetails {
    QString symbol;
    QString expiry; // dd-mm-yyyy
    QString instrumentType;
    QString name;
    QString lot;    // the market lot, empty when null
};
// The contract of that name on the exchange; none when there is none.
std::optional<ContractDetails> findContract(db::Database &db, const QString &exchange, const QString &name);

} // namespace kovra::masters
