#pragma once

#include "core/Decimal.h"
#include "db/Database.h"

#include <QDate>
#include <QList>
#include <QString>

namespace kovra::utilities {

// "Create/Update Balance": every account's opening balances of the ledger
// written again from its exchange-wise settings (CUPARTYMST_FIXES.OPBAL).
struct AccountOpening {
    QString account, exchange;
    Decimal amount; // an empty OPBAL is 0
    bool operator==(const AccountOpening &) const = default;
};

struct OpeningPlan {
    QDate finYrFrom;
    qint64 existing = 0;           // opening-balance rows of the ledger now
    QList<AccountOpening> accounts; // by account and exchange
};
// Refuses an unknown financial year; reads the settings and counts the rows
// that go.
OpeningPlan planOpeningBalances(db::Database &db, const QDate &finYrFrom);
QString openingQuestion(const OpeningPlan &plan);

struct OpeningResult {
    qint64 removed = 0, written = 0;
};
// In one transaction: the settings read again (a change since the plan is
// refused), every "Op.Balance" row of type "O" deleted (the narration in any
// case), and one row per settings row written as a client's save writes it
// (SaveOpeningBalance's row: dates, debit or credit, bill number "OPN", the
// segment), each with a control number of its own.
OpeningResult applyOpeningBalances(db::Database &db, const OpeningPlan &plan);
// "Balance Updated Successfully!", with the counts.
QString openingDone(const OpeningPlan &plan, const OpeningResult &r);

} // namespace kovra::utilities
