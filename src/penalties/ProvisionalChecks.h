#pragma once

#include <QDate>
#include <QString>

namespace kovra::db {
class Database;
}

namespace kovra::penalties {

// A ledger date the penalty runs write on: not locked for the operator, and
// within the exchange's financial year. A Refusal focuses `field`.
void checkPostingDate(db::Database &db, const QString &exchange, const QDate &date, const QString &user,
                      const QString &field);

// The provisional lines of a trade date that a run replaces (`reversals`:
// only the lines that took them back) may be dated on a locked day: then the
// run is refused rather than change them.
void checkLinesOpen(db::Database &db, const QString &exchange, const QDate &tradeDate, const QString &user, bool reversals,
                    const QString &field);

} // namespace kovra::penalties
