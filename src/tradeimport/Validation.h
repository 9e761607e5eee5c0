#pragma once

#include "tradeimport/ImportContext.h"
#include "tradeimport/Transfer.h"

namespace kovra::tradeimport {

struct ValidationResult {
    bool transferred = false; // false: the exchange keeps validated legs waiting
    TransferResult transfer;
};

// The after-import validation of the legs waiting in the run's slice: the
// contract multiplier and the quantity in units, the client codes through
// the terminal user ids, CTCL ids, prefixes, the client master and the pro
// account, the custodial and reference-rate checks, and, when the exchange
// transfers at once, the blank-code and trading-member checks and the
// transfer. A refusal throws ImportRefusal (the run keeps nothing).
// `bse`: the BSE segment's variant (13-character CTCL ids, its own steps).
// `alwaysTransfer`: the legs are booked whatever "Direct Transfer to MAIN"
// says (the exercise and assignment rows of the position file).
ValidationResult DoValidate(ImportContext &ctx, bool bse = false, bool alwaysTransfer = false);

// The transfer of the run's waiting legs as the request and slice ask it.
TransferArgs transferArgs(ImportContext &ctx);
// Notes a finished transfer in the result and in the run's outcome.
void noteTransfer(ImportContext &ctx, ValidationResult &result);

// The contracts of the slice that the exchange lacks are added to the
// contract master (lot and multiplier by the symbol's currency).
int OpenCont(ImportContext &ctx);
// The contract names of the slice that the exchange's contract master lacks.
QStringList missingContracts(ImportContext &ctx, const QString &exchange);

// The custodian codes typed on the window (comma-separated), each without
// the blanks around it; empty parts dropped.
QStringList custodianCodes(const QString &text);
// The first of the codes that names no custodian of the exchange (none:
// empty): a code is a custodian's when the custodial participant codes hold
// it (as the client's UCC, client code or CP code) for the exchange, or the
// client master marks it a custodian there (by code or short code).
QString unknownCustodian(db::Database &db, const QString &exchange, const QStringList &codes);

// "Trade Import is Cancelled,Some Contracts are Missing. Import Contract
// Master then Import Trade File Again", naming the contracts.
[[noreturn]] void refuseMissingContracts(const QStringList &names);

} // namespace kovra::tradeimport
