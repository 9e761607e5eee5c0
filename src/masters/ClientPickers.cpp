#include "masters/ClientPickers.h"

#include "db/Database.h"

namespace kovra::masters::ClientPickers {

namespace client_pickers {

QList<QStringList> rowsOf(db::Database &db, const QString &sql, const QString &prefix)
{
    QList<QStringList> out;
    auto q = db.query(sql, QVariantList{QString(prefix + QLatin1Char('%'))});
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < q.record().count(); ++i)
            row << q.text(i);
        out << row;
    }
    return out;
}

} // namespace client_pickers
using client_pickers::rowsOf;

QList<QStringList> clients(db::Database &db, const QString &prefix)
{
    return rowsOf(db, QStringLiteral("SELECT PAR_CODE, PAR_NAME FROM {CUPARTYMST} WHERE PAR_CODE LIKE ? "
                                     "AND COALESCE(SUBSTR(PAR_NAME, 1, 3), ' ') NOT IN ('SM-', 'DM-') ORDER BY PAR_CODE"),
                  prefix);
}

QList<QStringList> branches(db::Database &db, const QString &prefix)
{
    return rowsOf(db, QStringLiteral("SELECT CODE, NAME FROM {BRANCHMST} WHERE CODE LIKE ? ORDER BY CODE"), prefix);
}

QList<QStringList> rms(db::Database &db, const QString &prefix)
{
    return rowsOf(db, QStringLiteral("SELECT RMCODE, RMDESC FROM {RMMASTER} WHERE RMCODE LIKE ? ORDER BY RMCODE"), prefix);
}

QList<QStringList> states(db::Database &db, const QString &prefix)
{
    return rowsOf(db, QStringLiteral("SELECT CODE, NAME, STATEID FROM {STATEMST} WHERE CODE LIKE ? ORDER BY CODE"), prefix);
}

QList<QStringList> banks(db::Database &db, const QString &prefix)
{
    return rowsOf(db, QStringLiteral("SELECT BANKNAME, ADD1, MICR, IFSCCODE FROM {BANKMASTER} WHERE BANKNAME LIKE ? "
                                     "ORDER BY BANKNAME"),
                  prefix);
}

} // namespace kovra::masters::ClientPickers
