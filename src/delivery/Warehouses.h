#pragma once

#include "db/Database.h"

#include <QList>
#include <QString>

namespace kovra::delivery {

// --- the warehouse and depository participant masters ---

struct Warehouse {
    QString code, location, add1, add2, add3, add4, phone, exchange, status; // status "A", "S" or empty
};
struct Depository {
    QString code, name, add1, add2, add3, phone, exchange;
};

// The rows of an exchange (all exchanges when empty), by code.
QList<Warehouse> warehouses(db::Database &db, const QString &exchange);
QList<Depository> depositories(db::Database &db, const QString &exchange);

// Saves a warehouse: a new code is added, a known code of the exchange
// rewritten. Refuses (kovra::Refusal) an empty code or location ("Depositry
// Name is Missing!"), a code longer than 8 characters, a phone that is not
// digits. Returns "WareHouse Location Details Successfully Updated".
QString saveWarehouse(db::Database &db, const Warehouse &w);
// The same for a depository participant: an 8-character code ("DP Code Must
// Be Of 8 Character Long") and a name; "Depositry  Participants Successfully
// Updated".
QString saveDepository(db::Database &db, const Depository &d);

// Deletes the code of the exchange ("Warehouse Location Details Successfully
// Deleted", "Deposity Participants Successfully Deleted"); a code that is not
// there is refused ("No such record"), never called a success.
QString deleteWarehouse(db::Database &db, const QString &code, const QString &exchange);
QString deleteDepository(db::Database &db, const QString &code, const QString &exchange);

// --- the warehouse file import ---

struct WarehouseImportResult {
    int lines = 0;      // lines read
    int inserted = 0;   // new codes
    int duplicates = 0; // codes known already (any exchange) or repeated in the file
    int skipped = 0;    // the title line and empty lines
};

// Adds the warehouse codes of a comma-separated file under NCDEX: the first
// field of each line (an apostrophe read as a blank), trimmed and
// upper-cased, at most the column's 8 characters. A title line (a first field "WAREHOUSE...", "CODE" or "ID")
// and empty lines are passed over. The whole file goes in one transaction.
// A file that cannot be read is refused with "Missing or Invalid File!".
WarehouseImportResult importWarehouses(db::Database &db, const QString &path);
QString warehouseImportDone(const WarehouseImportResult &r);

} // namespace kovra::delivery
