/*
 * Posts the brokerage of one exchange to its two accounts for each day of a range, or only removes
 * those postings. PostBrokerageTransfers runs CheckBrokerageTransfer itself, so a refusal comes
 * before the first day is changed. The account codes come from the exchange's row in CUPARA and
 * are read once for the whole run. Each day then goes through its own transaction in a fixed
 * order: lock the day, post, commit.
 */
#include "billing/BrokerageAccounts.h"

#include "brokerage/BrokeragePostings.h"
#include "common/DataLocks.h"
#include "common/DayLock.h"
#include "core/Refusal.h"
#include "db/Database.h"

namespace kovra::billing {

namespace brokerageaccounts_detail {

struct Accounts {
    QString brokerage, second;
};

// An exchange without a row gives two empty codes, just as a row with blank ones does.
Accounts accountsOf(db::Database &db, const QString &exchange)
{
    db::Query q = db.query(QStringLiteral("SELECT BROKACCOUNT, COMBROKCODE FROM {CUPARA} WHERE EXCHANGE = ?"), {exchange});
    if (!q.next())
        return {};
    return {q.text(0), q.text(1)};
}

} // namespace brokerageaccounts_detail

using namespace brokerageaccounts_detail;

void CheckBrokerageTransfer(db::Database &db, const BrokerageTransferRequest &r)
{
    if (!r.from.isValid())
        throw Refusal(QStringLiteral("Invalid Date!"), QStringLiteral("Text1"));
    if (!r.to.isValid())
        throw Refusal(QStringLiteral("Invalid Date!"), QStringLiteral("Text2"));
    const QString missing = QStringLiteral("Brokerage Account Code is Missing in Parameters!");
    // The row is required of a delete-only run too, which skips the account test at the end;
    // accountsOf cannot tell a missing row from blank codes.
    if (!db.exists(QStringLiteral("SELECT 1 FROM {CUPARA} WHERE EXCHANGE = ?"), {r.exchange}))
        throw Refusal(missing);
    // Every day the run changes, not only the first, must be open.
    for (QDate d = r.from; d <= r.to; d = d.addDays(1))
        if (IsTradeLocked(db, d, r.user, r.exchange))
            throw Refusal(DataLockedMessage, QStringLiteral("Text1"), QStringLiteral("Validate"), Messages::Icon::Critical);
    // A transfer needs both accounts: positive sums go to the first, negative to the second.
    const Accounts a = accountsOf(db, r.exchange);
    if (!r.deleteOnly && (a.brokerage.isEmpty() || a.second.isEmpty()))
        throw Refusal(missing);
}

BrokerageTransferOutcome PostBrokerageTransfers(db::Database &db, const BrokerageTransferRequest &r,
                                                const std::function<void(const QDate &)> &progress)
{
    CheckBrokerageTransfer(db, r);
    const Accounts a = accountsOf(db, r.exchange);
    BrokerageTransferOutcome out;
    for (QDate d = r.from; d <= r.to; d = d.addDays(1)) {
        // Called before the transaction opens, so an exception from the callback ends the run with
        // nothing of this day begun.
        if (progress)
            progress(d);
        db::Transaction tx(db);
        // The day's bill run posts the same transfer: the two take turns.
        LockDay(db, DayRun::Bills, r.exchange, d, r.user);
        brokerage::PostBrokTransfer(db, d, r.exchange, a.brokerage, a.second, r.deleteOnly);
        tx.commit();
        ++out.days;
    }
    const QString days = out.days == 1 ? QStringLiteral("1 day") : QStringLiteral("%1 days").arg(out.days);
    out.message = r.deleteOnly ? QStringLiteral("Brokerage A/c Posting Cancelled \n%1 cleared").arg(days)
                               : QStringLiteral("Brokerage A/c Posting Completed\n%1 posted").arg(days);
    return out;
}

} // namespace kovra::billing
