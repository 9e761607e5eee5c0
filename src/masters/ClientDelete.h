#pragma once

#include "core/Refusal.h"
#include "masters/ClientSave.h"

#include <QString>

namespace kovra::db {
class Database;
}

namespace kovra::masters::ClientDelete {

// Refuses (a Refusal) a client, or margin head, with trades or ledger entries
// other than opening balances. Writes nothing.
void check(db::Database &db, const QString &code, const QString &cashMarginAccount, const QString &dailyMarginAccount);

// Deletes a client with its margin account heads, its exchange-wise settings,
// its opening balances, its terminal-list, status and bank rows, in one
// transaction, after the same checks; the client's rows of every exchange are
// first copied into the change logs as "DELETE" under `context`'s user and
// machine. The form asks the operator in between.
void remove(db::Database &db, const QString &code, const QString &cashMarginAccount, const QString &dailyMarginAccount,
            const ClientSaveContext &context);

} // namespace kovra::masters::ClientDelete
