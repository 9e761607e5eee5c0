#pragma once

#include "db/TableDecl.h"

namespace kovra::db {
struct StoredSchema;
}

namespace kovra::schema {

// The client master: the party master and its exchange-wise settings, their
// change logs, the client's bank accounts, the terminal client list, the
// account defaults and the small masters the client form looks up; and the
// columns it reads of neighbouring tables (branches, states, trades, and the
// status rows' index).
db::Catalogue clientCatalogue();

// The change-log copy of a table: the same columns, no key and no defaults,
// plus who changed it, how, when and from where.
db::TableDecl logCopyOf(const db::TableDecl &source, const QString &logName);

// In a resolved catalogue: each client log holds its table's columns in the
// table's order, the columns later parts added to the table among them, and
// its own columns after them, so that a company made now has its logs laid
// out as copies of their tables.
void orderClientLogs(db::Catalogue &resolved);

// The same logs as an upgrade makes them for an older company, one whose
// table is stored and whose log is not: the log copies its table as the
// company holds it when the upgrade comes to make the log (the stored
// columns in their order, then those the upgrade gives the table before),
// then the audit columns, then the table's columns the upgrade gives the
// log afterwards in the order it adds them, the other columns last, as
// declared. A stored log is left as it stands.
void orderOlderClientLogs(db::Catalogue &resolved, const db::StoredSchema &stored);

} // namespace kovra::schema
