#include "trades/CodeChange.h"

#include "core/Refusal.h"
#include "trades/TradeSave.h"
#include "trades/TradeSql.h"

namespace kovra::trades {

CodeChangePlan planCodeChange(db::Database &db, const CodeChangeRequest &r)
{
    const auto codes = clientCells(db, r.newCode);
    if (!codes)
        throw Refusal(QStringLiteral("Client Code does not Exist!"), QStringLiteral("Text1"));
    if (r.keys.isEmpty())
        throw Refusal(QStringLiteral("No trades are listed: press Show/Add(F8) first."), QStringLiteral("Text1"));
    if (!r.loadedFrom || *r.loadedFrom != r.scope)
        throw Refusal(scopeChangedText(), QStringLiteral("Text10"));
    requireEditable(db, r.scope, r.loginUser, {r.newCode});
    return CodeChangePlan{r.scope, r.newCode, *codes, r.keys};
}

QString codeChangeQuestion(const CodeChangePlan &p)
{
    return QStringLiteral("Replace the client code of %1 listed trades with %2?").arg(p.keys.size()).arg(p.newCode);
}

namespace codechange_detail {

qint64 changeOnce(db::Database &db, const CodeChangePlan &p)
{
    const TradeScope &s = p.scope;
    QString set = QStringLiteral("CLIENTCODE = ?");
    QVariantList values{p.newCode};
    if (s.afterTransfer()) {
        set += QStringLiteral(", BRCODE = ?, RM_CODE = ?, CLIENT_STATECD = ?, DEALING_STATECD = ?");
        values << p.codes.branch << p.codes.rm << p.codes.state << p.codes.dealingState;
    }
    // Only unposted, untransferred rows of the scope: a row the bill run
    // posted meanwhile keeps its client. The rows are found by their keys
    // alone and those changed outside the scope counted after: given the day's scope, a planner
    // may walk the whole day's index for each part of the list.
    const QString sql = QStringLiteral("UPDATE %1 AS T SET %2 WHERE T.POSTINGFLAG IS NULL AND T.IMP_FLAG IS NULL AND T.%3 IN ")
                            .arg(tableOf(s.table), set, keyOf(s.table));
    const QString outside = QStringLiteral("SELECT COUNT(*) FROM %1 T WHERE (%2) IS NOT TRUE AND T.POSTINGFLAG IS NULL AND T.IMP_FLAG IS NULL AND T.%3 IN ")
                                .arg(tableOf(s.table), scopeCondition(s.table, QStringLiteral("T")), keyOf(s.table));
    qint64 changed = 0;
    db::Transaction t(db);
    // The listed trades taken in the order of their keys first, as every save
    // and code change takes them: two that share trades never wait in a ring.
    db.lockRows(tableOf(s.table), keyOf(s.table), p.keys);
    forChunks(variants(p.keys), [&](const QVariantList &chunk) {
        changed += db.exec(sql + placeholders(int(chunk.size())), values + chunk);
        changed -= db.scalar(outside + placeholders(int(chunk.size())), scopeBinds(s) + chunk).toLongLong();
    }, 1000);
    // Every listed trade changes, or none: one posted, moved or deleted
    // meanwhile stops the change.
    if (changed != p.keys.size())
        throw Refusal(QStringLiteral("%1 of the %2 listed trades are posted or no longer of this date and exchange: nothing is "
                                     "changed. Press Show/Add(F8) to list the trades again.")
                          .arg(p.keys.size() - changed)
                          .arg(p.keys.size()),
                      QStringLiteral("Text1"));
    t.commit();
    return changed;
}

} // namespace codechange_detail

qint64 applyCodeChange(db::Database &db, const CodeChangePlan &p)
{
    return db::onceMoreAfterDeadlock(db, [&] { return codechange_detail::changeOnce(db, p); });
}

QString codeChangeDone(qint64 changed) { return QString::number(changed) + QStringLiteral(" Codes Updated!"); }

} // namespace kovra::trades
