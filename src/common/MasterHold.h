#pragma once

#include "core/Refusal.h"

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
// the file already. The hold keeps who held it (`user`; empty: the user the
// connection works for) and when, as the save commits; returns who held the
// same key last and when ("OP1 on 16-06-2025 at 10:30:00"), for a refusal of
// what that save left (empty when unknown). On a server another role's
// session is kept as the user the server signed it in as, else its role.
QString HoldMaster(db::Database &db, const QString &table, const QVariantList &key, const QString &user = QString());
// The name the hold of a master's key is taken by (Dialect::holdName): the
// same in every session of the company.
QString MasterHoldName(const db::Database &db, const QString &table, const QVariantList &key);

// A refusal's text for a row another operator saved: the system's text, then
// who saved it and when ("... (saved by OP7 on 16-06-2025 at 10:30:00)").
QString SavedByText(const QString &text, const QString &user, const QDateTime &at);
QString SavedByText(const QString &text, const QString &user, const QDate &date, const QTime &time);

// The same for a save that found its row (or the refusal's cause) only once
// it held the row's key: another operator saved it while this save waited.
// Named where the table keeps who saved it (`who`, as DateText::whoAndWhen
// gives it), else "(saved by another operator meanwhile)"; `foundBefore`
// (the save's own check before its transaction already refused) keeps the
// text alone, unless `who` is known.
QString SavedMeanwhileText(const QString &text, bool foundBefore, const QString &who = QString());
// A save's check that passed before its transaction and refuses under the
// hold: the same refusal, saved meanwhile.
Refusal SavedMeanwhile(const Refusal &refusal, const QString &who = QString());

// Tests: told of each master key a save holds, as "TABLE key|key" ("TABLE"
// for the whole table).
using MasterHoldWatch = std::function<void(const QString &held)>;
void WatchMasterHolds(MasterHoldWatch watch);

} // namespace kovra
