/*
 * Lists the distinct symbol and expiry pairs traded on one exchange within a short window.
 * expiryList refuses bad arguments first, then reads the clearing member id from the exchange's
 * parameters, and only then asks expiryWindowEnd for the last day and runs the query.
 */
#include "positions/ExpiryList.h"

#include "charges/WorkingDays.h"
#include "core/Refusal.h"
#include "db/Database.h"
#include "db/Dialect.h"

namespace kovra::positions {

QDate expiryWindowEnd(db::Database &db, const ExpiryListArgs &a)
{
    return charges::NextWorkingDay(db, a.from, a.exchange, a.days);
}

QList<ExpiryRow> expiryList(db::Database &db, const ExpiryListArgs &a)
{
    if (!a.from.isValid())
        throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("Text1"));
    if (a.days < 1 || a.days > 5)
        throw Refusal(QStringLiteral("Choose 1 to 5 Days After Date."), QStringLiteral("Combo2"));
    auto para = db.query(QStringLiteral("SELECT COMCMID FROM {CUPARA} WHERE EXCHANGE = ?"), {a.exchange});
    if (!para.next())
        throw Refusal(QStringLiteral("The exchange \"%1\" has no parameters.").arg(a.exchange), QStringLiteral("Combo1"));
    const QString clearingMember = para.text(0);

    const QString dp = db.dialect().dateParam();
    QString sql = QStringLiteral("SELECT DISTINCT SYMBOL, EXPIRYDATE FROM {COTRNMAST} WHERE EXCHANGE = ? "
                                 "AND TRADE_DATE >= %1 AND TRADE_DATE <= %1")
                      .arg(dp);
    // The binds follow the placeholders: exchange, first day, last day, then the clearing member
    // if there is one.
    QVariantList binds{a.exchange, a.from, expiryWindowEnd(db, a)};
    // Once added, the condition also drops rows with a null CLIENTCODE, since a comparison with
    // null is not true.
    if (!clearingMember.isEmpty()) {
        sql += QStringLiteral(" AND CLIENTCODE <> ?");
        binds << clearingMember;
    }
    auto q = db.query(sql + QStringLiteral(" ORDER BY EXPIRYDATE, SYMBOL"), binds);
    QList<ExpiryRow> out;
    while (q.next())
        out << ExpiryRow{q.text(0), q.date(1)};
    return out;
}

} // namespace kovra::positions
