/*
 * Reads and writes the reverse-code table, whose rows map either a client code or a user id to a
 * reverse code on one exchange. Both kinds share the table: a row saved here fills CODE or USERID
 * and leaves the other column alone, and columnOf picks which of the two a lookup, save or delete
 * works on. Saving tries an update first and inserts when no row matched, inside one transaction.
 */
#include "trades/ReverseCodes.h"

#include "common/MasterHold.h"
#include "core/Refusal.h"
#include "schema/Schema.h"

namespace kovra::trades {

namespace reversecodes_detail {

// Gives one of two fixed names, which is why it can be spliced into the SQL while values go in as
// binds.
QString columnOf(MappingKind k) { return k == MappingKind::Code ? QStringLiteral("CODE") : QStringLiteral("USERID"); }

void requireFits(const QString &value, const QString &column, const QString &caption, const QString &field)
{
    // The limit is read from the schema, so widening the column widens the check; a length of 0 or
    // less means no limit is enforced.
    const int max = schema::column(QStringLiteral("CUREVERSE_CODE"), column).length;
    if (max > 0 && value.size() > max)
        throw Refusal(QStringLiteral("%1 can be at most %2 characters!").arg(caption).arg(max), field);
}

} // namespace reversecodes_detail
using namespace reversecodes_detail;

QList<ReverseMapping> reverseMappings(db::Database &db, const QString &exchange)
{
    QList<ReverseMapping> out;
    // User-id mappings have no CODE; the CASE sorts them after the client codes whichever way the
    // engine orders nulls.
    auto q = db.query(QStringLiteral("SELECT CODE, USERID, REVERSE, EXCHANGE FROM {CUREVERSE_CODE} WHERE EXCHANGE = ? "
                                     "ORDER BY CASE WHEN CODE IS NULL THEN 1 ELSE 0 END, CODE, USERID, REVERSE"),
                      {exchange});
    while (q.next())
        out << ReverseMapping{q.text(0), q.text(1), q.text(2), q.text(3)};
    return out;
}

std::optional<QString> reverseOf(db::Database &db, MappingKind kind, const QString &value, const QString &exchange)
{
    auto q = db.query(QStringLiteral("SELECT REVERSE FROM {CUREVERSE_CODE} WHERE %1 = ? AND EXCHANGE = ?").arg(columnOf(kind)),
                      {value, exchange});
    if (q.next())
        return q.text(0);
    return std::nullopt;
}

MappingSaved saveReverseCode(db::Database &db, MappingKind kind, const QString &value, const QString &reverse,
                             const QString &exchange)
{
    if (value.isEmpty() || reverse.isEmpty())
        throw Refusal(QStringLiteral("Please Enter All Details "), value.isEmpty() ? QStringLiteral("Text1") : QStringLiteral("Text2"),
                      QString());
    requireFits(value, columnOf(kind), kind == MappingKind::Code ? QStringLiteral("Client Code") : QStringLiteral("User Id"),
                QStringLiteral("Text1"));
    requireFits(reverse, QStringLiteral("REVERSE"), QStringLiteral("Reverse Code"), QStringLiteral("Text2"));
    const QString column = columnOf(kind);
    db::Transaction t(db);
    // Held before the UPDATE, because its row count decides on the INSERT: two saves of one new
    // key that both counted 0 would both insert.
    HoldMaster(db, QStringLiteral("CUREVERSE_CODE"), {column, value, exchange});
    const int n = db.exec(QStringLiteral("UPDATE {CUREVERSE_CODE} SET REVERSE = ? WHERE %1 = ? AND EXCHANGE = ?").arg(column),
                          {reverse, value, exchange});
    if (n == 0)
        db.exec(QStringLiteral("INSERT INTO {CUREVERSE_CODE} (%1, REVERSE, EXCHANGE) VALUES (?, ?, ?)").arg(column),
                {value, reverse, exchange});
    t.commit();
    return n == 0 ? MappingSaved::Inserted : MappingSaved::Updated;
}

int deleteReverseCode(db::Database &db, MappingKind kind, const QString &value, const QString &exchange)
{
    // An empty value removes nothing and reports 0 rows without asking the database.
    if (value.isEmpty())
        return 0;
    return db.exec(QStringLiteral("DELETE FROM {CUREVERSE_CODE} WHERE %1 = ? AND EXCHANGE = ?").arg(columnOf(kind)),
                   {value, exchange});
}

bool reverseCodeExists(db::Database &db, const QString &code, const QString &exchange)
{
    return db.exists(QStringLiteral("SELECT 1 FROM {CUREVERSE_CODE} WHERE CODE = ? AND EXCHANGE = ?"), {code, exchange});
}

} // namespace kovra::trades
