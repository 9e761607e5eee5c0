/*
 * Gathers an exchange's user and client codes into sets with one query, and turns a record's side
 * field into 1 or -1.
 */
#include "tradeimport/TerminalLists.h"

namespace kovra::tradeimport {

TerminalLists TerminalLists::load(db::Database &db, const QString &exchange)
{
    TerminalLists l;
    auto q = db.query(QStringLiteral("SELECT RECORDTYPE, BRANCHCODE FROM {CUBRANCHFILE} WHERE RECORDTYPE IN ('A', 'V') AND EXCHANGE = ?"),
                      {exchange});
    while (q.next()) {
        // Even a row with a blank code sets its flag, and that list then restricts.
        const bool user = q.text(0) == QLatin1String("A");
        (user ? l.hasUsers : l.hasClients) = true;
        (user ? l.users : l.clients).insert(q.text(1).trimmed());
    }
    return l;
}

int rowByRowSide(const Record &r, int field)
{
    const QByteArrayView side = r.raw(field);
    // Only the check uses the trimmed form; returning by it would turn "1 " from -1 into 1.
    const QByteArrayView bare = trimmed(side);
    if (!(bare.isEmpty() || bare == "1" || bare == "2"))
        r.fail(field, QStringLiteral("\"%1\" is neither 1 (buy) nor 2 (sell)").arg(QString::fromLatin1(bare)));
    return side == "1" ? 1 : -1;
}

} // namespace kovra::tradeimport
