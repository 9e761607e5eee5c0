/*
 * Keeps the trade ignore list in the TRADEIGNORE table: saving checks the pair before it opens a
 * transaction, and saving and removing find a row by the same three-part match, whose values are
 * bound in the order member id, code, exchange.
 */
#include "tradeimport/TradeIgnore.h"

#include "common/MasterHold.h"
#include "core/Refusal.h"

namespace kovra::tradeimport {

namespace tradeignore_detail {

// The pair as stored: an empty exchange is null, and null matches null.
const QString kSame = QStringLiteral("TMID = ? AND CODE = ? AND COALESCE(EXCHANGE, '-') = COALESCE(?, '-')");

void fits(const QString &value, int length, const QString &caption, const QString &field)
{
    // The limit itself passes: with length 10, ten characters are accepted and eleven refused.
    if (value.size() > length)
        throw Refusal(QStringLiteral("%1 can hold at most %2 characters.").arg(caption).arg(length), field);
}

} // namespace tradeignore_detail
using namespace tradeignore_detail;

void saveTradeIgnore(db::Database &db, const IgnoredPair &p)
{
    // Blanks alone count as empty; the trimming serves this test only, and the value goes on as
    // given.
    if (p.tmid.trimmed().isEmpty())
        throw Refusal(QStringLiteral("TMID is Mandatory."), QStringLiteral("Text1"), QString());
    if (p.code.trimmed().isEmpty())
        throw Refusal(QStringLiteral("Client Code is Mandatory."), QStringLiteral("Text2"), QString());
    fits(p.tmid, 10, QStringLiteral("Tmid"), QStringLiteral("Text1"));
    fits(p.code, 20, QStringLiteral("Trading Code"), QStringLiteral("Text2"));
    // The exchange has no mandatory check, since a pair may stand without one.
    fits(p.exchange, 10, QStringLiteral("Exchange"), QStringLiteral("Combo1"));
    db::Transaction tx(db);
    // Look-up and insert are two statements, so the hold comes before both, inside the
    // transaction.
    HoldMaster(db, QStringLiteral("TRADEIGNORE"), {p.tmid, p.code, p.exchange});
    if (!db.exists(QStringLiteral("SELECT 1 FROM {TRADEIGNORE} WHERE ") + kSame, {p.tmid, p.code, p.exchange}))
        db.exec(QStringLiteral("INSERT INTO {TRADEIGNORE} (TMID, CODE, EXCHANGE) VALUES (?, ?, ?)"), {p.tmid, p.code, p.exchange});
    tx.commit();
}

QList<IgnoredPair> tradeIgnoreList(db::Database &db, const QString &exchange)
{
    QList<IgnoredPair> out;
    // An equality test never matches null, so pairs stored without an exchange appear only in the
    // full list.
    auto q = exchange.isEmpty()
        ? db.query(QStringLiteral("SELECT TMID, CODE, EXCHANGE FROM {TRADEIGNORE} ORDER BY EXCHANGE, TMID, CODE"))
        : db.query(QStringLiteral("SELECT TMID, CODE, EXCHANGE FROM {TRADEIGNORE} WHERE EXCHANGE = ? ORDER BY TMID, CODE"), {exchange});
    while (q.next())
        out.append({q.text(0), q.text(1), q.text(2)});
    return out;
}

bool removeTradeIgnore(db::Database &db, const IgnoredPair &p)
{
    db::Transaction tx(db);
    // An empty exchange removes just the pair stored without one, not the same pair under named
    // exchanges.
    const int n = db.exec(QStringLiteral("DELETE FROM {TRADEIGNORE} WHERE ") + kSame, {p.tmid, p.code, p.exchange});
    tx.commit();
    return n > 0;
}

} // namespace kovra::tradeimport
