#pragma once

#include "core/Messages.h"

#include <QString>

namespace kovra::db {
class Database;
}

namespace kovra::masters::ClientDelete {

// Deletes a client with its margin account heads, its exchange-wise settings,
// its opening balances, its terminal-list, status and bank rows, in one
// transaction, after the operator confirms. Refuses a client (or margin head)
// with trades or ledger entries other than opening balances. True when deleted.
bool remove(db::Database &db, const QString &code, const QString &cashMarginAccount, const QString &dailyMarginAccount,
            Messages &messages = Messages::current());

} // namespace kovra::masters::ClientDelete
