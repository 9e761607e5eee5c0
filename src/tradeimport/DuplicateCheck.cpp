/*
 * Lists the rows of a master that share a key within one exchange, as text ready to show under its
 * headings. The kind picks one grouped query, and each case sets the headings in the same order as
 * the cells it then adds to a row. When nothing is duplicated, the headings come back with no
 * rows.
 */
#include "tradeimport/DuplicateCheck.h"

namespace kovra::tradeimport {

DuplicateList duplicates(db::Database &db, DuplicateKind kind, const QString &exchange, const QDate &date)
{
    DuplicateList out;
    switch (kind) {
    case DuplicateKind::Contract: {
        // All copies of a contract but one: a line per extra copy.
        out.headings = {QStringLiteral("CONTNAME"), QStringLiteral("EXPIRYDATE")};
        // The exchange is bound twice because both the count and the rows listed must be kept to
        // it; a namesake on another exchange is no duplicate.
        auto q = db.query(QStringLiteral("SELECT CONTNAME, EXPIRYDATE FROM {CUCONTRACTS} WHERE EXCHANGE = ? AND CONTNAME IN "
                                         "(SELECT CONTNAME FROM {CUCONTRACTS} WHERE EXCHANGE = ? GROUP BY CONTNAME HAVING COUNT(*) > 1) "
                                         "ORDER BY 1, 2"),
                          {exchange, exchange});
        QString previous;
        while (q.next()) {
            // The sort puts copies next to each other, so a row is listed when its name equals the
            // one before: three copies give two lines.
            if (q.text(0) == previous)
                out.rows << QStringList{q.text(0), q.date(1).toString(QStringLiteral("dd-MM-yyyy"))};
            previous = q.text(0);
        }
        break;
    }
    case DuplicateKind::ShortCode: {
        out.headings = {QStringLiteral("PARTY_CD"), QStringLiteral("SHORTCODE")};
        // Sorted by short code first, so the clients sharing one stand together.
        auto q = db.query(QStringLiteral("SELECT F.PARTY_CD, F.SHORTCODE FROM {CUPARTYMST_FIXES} F WHERE F.EXCHANGE = ? "
                                         "AND F.SHORTCODE IN (SELECT G.SHORTCODE FROM {CUPARTYMST_FIXES} G WHERE G.EXCHANGE = ? "
                                         "AND G.SHORTCODE IS NOT NULL GROUP BY G.SHORTCODE HAVING COUNT(*) > 1) ORDER BY 2, 1"),
                          {exchange, exchange});
        while (q.next())
            out.rows << QStringList{q.text(0), q.text(1)};
        break;
    }
    case DuplicateKind::ClosingRate: {
        out.headings = {QStringLiteral("CONTNAME")};
        // The date is bound ahead of the exchange, following the order of the placeholders.
        auto q = db.query(QStringLiteral("SELECT CONTNAME FROM {CUDAILYPRICE} WHERE WDATE = ? AND EXCHANGE = ? "
                                         "GROUP BY CONTNAME HAVING COUNT(*) > 1 ORDER BY 1"),
                          {date, exchange});
        while (q.next())
            out.rows << QStringList{q.text(0)};
        break;
    }
    case DuplicateKind::UserId: {
        out.headings = {QStringLiteral("BRANCHCODE"), QStringLiteral("RECORDTYPE")};
        auto q = db.query(QStringLiteral("SELECT BRANCHCODE, RECORDTYPE FROM {CUBRANCHFILE} WHERE EXCHANGE = ? "
                                         "GROUP BY BRANCHCODE, RECORDTYPE HAVING COUNT(*) > 1 ORDER BY 1, 2"),
                          {exchange});
        while (q.next())
            out.rows << QStringList{q.text(0), q.text(1)};
        break;
    }
    }
    return out;
}

} // namespace kovra::tradeimport
