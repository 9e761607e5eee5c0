#pragma once

#include "db/TableDecl.h"

namespace kovra::schema {

// The tables of vouchers, ledgers and the firm's books: the voucher logs,
// series, reasons, narrations and types, the cheque register and the bank
// statement marks vouchers touch, and the columns these add to the ledger,
// the voucher table and the account master.
db::Catalogue accountCatalogue();

} // namespace kovra::schema
