#include "margin/Serials.h"

#include "db/Database.h"

namespace kovra::margin {

QList<qint64> drawSerials(db::Database &db, qsizetype n)
{
    QList<qint64> out;
    if (n <= 0)
        return out;
    out.reserve(n);
    auto q = db.query(QStringLiteral("WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < ?) "
                                     "SELECT {NEXTVAL} FROM N"),
                      {qint64(n)});
    while (q.next())
        out.append(q.integer(0));
    if (out.size() != n)
        throw std::runtime_error("The company sequence gave fewer numbers than asked for");
    return out;
}

} // namespace kovra::margin
