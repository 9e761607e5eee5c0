#pragma once

#include "core/Decimal.h"
#include "db/Database.h"

#include <QDate>
#include <QSet>
#include <QString>
#include <QStringList>

namespace kovra {

// Checks and look-ups of the masters, one query each. Codes are compared
// exactly (case and blanks count). Look-ups marked "needs the row" throw
// A Refusal for an unknown code; the others answer empty text.

QString GetPartyName(db::Database &db, const QString &code);
QString GetPartyBranch(db::Database &db, const QString &code);   // needs the row
QString GetPartyRm(db::Database &db, const QString &code);       // needs the row
QString GetPartyGroup(db::Database &db, const QString &code);    // needs the row
// The client's GST state, or the company's default state (DEF_STCODE of the
// "NSE" parameter row) when it has none; empty for a client without STATECODE
// and when there is no "NSE" row.
QString GetPartyGstState(db::Database &db, const QString &code);
// The branch's GST state, or the company's default; empty as above.
QString GetBranchGstState(db::Database &db, const QString &branch);

bool ClientExists(db::Database &db, const QString &code);
// The codes among `codes` that are clients, as ClientExists tells each, in a
// few queries for the whole set.
QSet<QString> ExistingClients(db::Database &db, const QSet<QString> &codes);
bool ClientExchExists(db::Database &db, const QString &exchange, const QString &code);
bool BranchExists(db::Database &db, const QString &branch);
bool StateExists(db::Database &db, const QString &state);
bool BillsExistOn(db::Database &db, const QDate &date);
// The branch codes, and the client groups in use, in ascending order (for the lists of the forms).
QStringList BranchCodes(db::Database &db);
QStringList ClientGroups(db::Database &db);
// Some exchange and contract name occurs twice among contracts expiring on or after the date.
bool DupContractsExist(db::Database &db, const QDate &date);
// Some contract, strike and option type has two closing prices on the date and exchange.
bool DupPricesExist(db::Database &db, const QDate &date, const QString &exchange);

// The client's balance (credit less debit) of every ledger row dated on or
// before `to`, of one exchange or of all with exactly "All"; 0 without rows.
// With `from` after `to` the balance before `from`.
Decimal GetLedgerBalance(db::Database &db, const QString &code, const QString &exchange, const QDate &from,
                         const QDate &to);

} // namespace kovra
