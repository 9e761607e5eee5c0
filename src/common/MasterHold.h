#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantList>

#include <functional>

namespace kovra::db {
class Database;
}

namespace kovra {

// A master's rows of one key (one code's row, a client's advances, an
// exchange's holidays) held by the save that writes them, for the rest of
// its transaction. A second operator's save of the same key waits here until
// the first's transaction ends, and then reads the rows as the first left
// them: so what a save checks after the hold (the row is new, the period is
// free) still holds when it writes. Taken inside the save's transaction,
// before it reads what it checks. On a company file the transaction holds
// the file already.
void HoldMaster(db::Database &db, const QString &table, const QVariantList &key);

// A refusal's text for a row another operator saved: the system's text, then
// who saved it and when ("... (saved by OP7 on 16-06-2025 at 10:30:00)").
QString SavedByText(const QString &text, const QString &user, const QDateTime &at);
QString SavedByText(const QString &text, const QString &user, const QDate &date, const QTime &time);

// Tests: told of each master key a save holds, as "TABLE key|key" ("TABLE"
// for the whole table).
using MasterHoldWatch = std::function<void(const QString &held)>;
void WatchMasterHolds(MasterHoldWatch watch);

} // namespace kovra
