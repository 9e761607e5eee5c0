#include "trades/TradeDeletion.h"

#include "common/DataLocks.h"
#include "common/DayLock.h"
#include "core/DateText.h"
#include "core/Refusal.h"

namespace kovra::trades {

namespace tradedeletion_detail {

// The rows a deletion takes, with the user id as the last bound value when
// one is given. Rows without a status fail the status test and stay.
QString tradeRows(const DeletionPlan &p)
{
    return QStringLiteral("FROM %1 WHERE TRADE_DATE = ? AND EXCHANGE = ? AND TRADESTATUS NOT IN ('BF', 'CF', 'CL')%2")
        .arg(p.custodial ? QStringLiteral("{CUCTRNMAST}") : QStringLiteral("{CUTRNMAST}"),
             p.userId.isEmpty() ? QString() : QStringLiteral(" AND USERID = ?"));
}
QString legRows(const DeletionPlan &p)
{
    return QStringLiteral("FROM {IMPORTLEGS} WHERE IMP_EXCHANGE = ? AND IMP_DATE = ?%1")
        .arg(p.userId.isEmpty() ? QString() : QStringLiteral(" AND USERID = ?"));
}
QVariantList tradeBinds(const DeletionPlan &p)
{
    QVariantList b{p.date, p.exchange};
    if (!p.userId.isEmpty())
        b << p.userId;
    return b;
}
QVariantList legBinds(const DeletionPlan &p)
{
    QVariantList b{p.exchange, p.date};
    if (!p.userId.isEmpty())
        b << p.userId;
    return b;
}

// Posted trades of the day refuse a deletion, whatever their user id or
// status, in the custodial table as in the trade table.
void refusePosted(db::Database &db, const DeletionPlan &p)
{
    if (db.exists(QStringLiteral("SELECT 1 FROM %1 WHERE TRADE_DATE = ? AND EXCHANGE = ? AND POSTINGFLAG IS NOT NULL")
                      .arg(p.custodial ? QStringLiteral("{CUCTRNMAST}") : QStringLiteral("{CUTRNMAST}")),
                  {p.date, p.exchange})) {
        // who billed the day last, and when, where the day's bills say
        const DayTaken billed = DaySoFar(db, DayRun::Bills, p.exchange, p.date);
        throw Refusal(QStringLiteral("Transactions are Posted! Posting must be Cancelled to delete! ")
                          + (billed.lastUser.isEmpty() ? QString() : QStringLiteral("(%1)").arg(LastTakenText(DayRun::Bills, p.exchange, p.date, billed))),
                      QStringLiteral("Text1"));
    }
}

} // namespace tradedeletion_detail
using namespace tradedeletion_detail;

DeletionPlan planDeletion(db::Database &db, const DeletionRequest &r)
{
    if (r.dateText.trimmed().isEmpty())
        throw Refusal(QStringLiteral("Trade Date is Missing!"), QStringLiteral("Text1"));
    const auto date = DateText::parse(r.dateText.trimmed());
    if (!date)
        throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("Text1"));
    if (IsTradeLocked(db, *date, r.loginUser.toUpper(), r.exchange))
        throw Refusal(DataLockedMessage, QStringLiteral("Text1"), QStringLiteral("Validate"), Messages::Icon::Critical);
    DeletionPlan p;
    p.date = *date;
    p.exchange = r.exchange;
    p.userId = r.userId.trimmed();
    p.custodial = r.custodial;
    p.loginUser = r.loginUser.toUpper();
    p.dayRuns = DayRunsSoFar(db, DayRun::TradeDeletion, p.exchange, p.date);
    refusePosted(db, p);
    p.trades = db.scalar(QStringLiteral("SELECT COUNT(*) ") + tradeRows(p), tradeBinds(p)).toLongLong();
    if (!p.custodial)
        p.legs = db.scalar(QStringLiteral("SELECT COUNT(*) ") + legRows(p), legBinds(p)).toLongLong();
    if (p.trades == 0 && p.legs == 0) {
        // deleted already: by whom and when, when the day's last run was a deletion
        const DayTaken last = DaySoFar(db, DayRun::TradeDeletion, p.exchange, p.date);
        throw Refusal(QStringLiteral("No Transactions found to delete for : %1 (%2%3)%4")
                          .arg(DateText::format(p.date), p.exchange,
                               p.userId.isEmpty() ? QString() : QStringLiteral(", User Id ") + p.userId,
                               last.lastWas(DayRun::TradeDeletion)
                                   ? QStringLiteral(": ") + LastTakenText(DayRun::TradeDeletion, p.exchange, p.date, last)
                                   : QString()),
                      QStringLiteral("Text1"));
    }
    return p;
}

QString deletionQuestion(const DeletionPlan &p)
{
    QString q = QStringLiteral("Are You Sure to Delete Transactions for : ") + DateText::format(p.date);
    q += QStringLiteral(" (%1 %2trades").arg(p.trades).arg(p.custodial ? QStringLiteral("custodial ") : QString());
    if (!p.custodial)
        q += QStringLiteral(", %1 imported legs").arg(p.legs);
    return q + QStringLiteral(")");
}

DeletionResult applyDeletion(db::Database &db, const DeletionPlan &p)
{
    DeletionResult r;
    db::Transaction t(db);
    // The day's trades one run at a time, with their imports; then the day
    // must still be as the question saw it: a bill posted or the day locked
    // meanwhile keeps its trades.
    RefuseIfTakenSince(TakeDay(db, DayRun::TradeDeletion, p.exchange, p.date, p.loginUser), p.dayRuns, DayRun::TradeDeletion, p.exchange,
                       p.date, QStringLiteral("Look at the day's trades first; delete again only to remove them."));
    if (IsTradeLocked(db, p.date, p.loginUser, p.exchange))
        throw Refusal(DataLockedMessage, QStringLiteral("Text1"), QStringLiteral("Validate"), Messages::Icon::Critical);
    refusePosted(db, p);
    r.trades = db.exec(QStringLiteral("DELETE ") + tradeRows(p), tradeBinds(p));
    if (!p.custodial)
        r.legs = db.exec(QStringLiteral("DELETE ") + legRows(p), legBinds(p));
    t.commit();
    return r;
}

QString deletionDone(const DeletionResult &r)
{
    return QStringLiteral("Transaction Successfully Deleted: %1 trades, %2 imported legs").arg(r.trades).arg(r.legs);
}

} // namespace kovra::trades
