#pragma once

#include <QDate>
#include <QString>

namespace kovra::db {
class Database;
}

namespace kovra::penalties {

inline const QString ReversalPostedText = QStringLiteral("SuccessFully Posted ");

struct ProvisionalReversalRequest {
    QString exchange;
    QDate tradeDate;     // the provisional penalties' trade date
    QDate reversalDate;  // the ledger date of the reversal ("Prov Posting Date")
    QString user;        // the operator
    QString machineIp;
};

struct ProvisionalReversalResult {
    int removed = 0;  // reversal lines of an earlier run taken away
    int reversed = 0; // provisional lines taken back
};

// The checks before a reversal: both dates given, the exchange's penalty
// control account set, the reversal date and the earlier reversal's dates
// open and the reversal date in the financial year.
void checkProvisionalReversal(db::Database &db, const ProvisionalReversalRequest &request);

// Takes back every provisional penalty line of the trade date and exchange:
// an earlier reversal of the date goes, then each provisional line gets its
// mirror on the same account (debit and credit swapped, the client's
// narration behind "Rev-"), so every account the provisional run touched
// nets to zero; a debit on the penalty control account is not taken back. Runs inside the caller's transaction when one is open (the
// penalty file posting), else in its own; no checks, no messages.
ProvisionalReversalResult reverseProvisionalPenalties(db::Database &db, const ProvisionalReversalRequest &request);

// The reversal on its own: the checks, then one transaction, refused when
// another operator's penalty run of the day ended since the checks.
ProvisionalReversalResult runProvisionalReversal(db::Database &db, const ProvisionalReversalRequest &request);
// What is said after it.
QString provisionalReversalText(const ProvisionalReversalRequest &request, const ProvisionalReversalResult &result);

} // namespace kovra::penalties
