/*
 * Looks up, declares, deletes and lists holidays, each stored as a date, a reason and an exchange.
 * Choosing "All" drops the exchange condition when reading or deleting, but when saving it is
 * spread into one row per exchange. A stored holiday is never updated: saveHoliday refuses a date
 * that already has a matching row, so a new reason requires deleteHoliday first.
 */
#include "masters/HolidayCalendar.h"

#include "common/MasterHold.h"
#include "db/Database.h"

namespace kovra::masters {

using db::Database;

namespace {

// The exchange condition: none for "All".
QString holidayExchangeFilter(const QString &exchange, QVariantList &binds)
{
    if (exchange == kAllExchanges)
        return QString();
    // The value goes to the end of the binds, so the caller must add the returned condition after
    // all its other placeholders.
    binds << exchange;
    return QStringLiteral(" AND EXCHANGE = ?");
}

} // namespace

std::optional<QString> holidayReason(Database &db, const QDate &date, const QString &exchange)
{
    QVariantList binds{date};
    const QString filter = holidayExchangeFilter(exchange, binds);
    auto q = db.query(QStringLiteral("SELECT REASON FROM {HOLIDAY} WHERE HDATE = ?") + filter, binds);
    if (!q.next())
        return std::nullopt;
    return q.text(0);
}

void saveHoliday(Database &db, const QDate &date, const QString &reason, const QString &exchange,
                 const QStringList &exchanges)
{
    if (!date.isValid())
        throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("HDATE"));
    if (reason.isEmpty())
        throw Refusal(QStringLiteral("Reason for Holiday is Missing!"), QStringLiteral("REASON"));
    QVariantList binds{date};
    const QString filter = holidayExchangeFilter(exchange, binds);
    const QString found = QStringLiteral("SELECT 1 FROM {HOLIDAY} WHERE HDATE = ?") + filter;
    // as committed before the hold: a holiday found only under it came meanwhile
    const bool before = db.exists(found, binds);
    db::Transaction tx(db);
    const QString who = HoldMaster(db, QStringLiteral("HOLIDAY"), {date});
    // Asked again under the hold, because another operator may have saved the day since the first
    // test. In that case before is false, which lets the message tell the two situations apart.
    if (db.exists(found, binds))
        throw Refusal(SavedMeanwhileText(QStringLiteral("Update not allowed ! Delete First to change!"), before, who));
    QStringList targets;
    if (exchange == kAllExchanges) {
        // The list may contain the "All" entry itself, which must not be stored: "All", "A" and
        // "B" give two rows.
        for (const QString &e : exchanges)
            if (e != kAllExchanges)
                targets << e;
    } else {
        targets << exchange;
    }
    for (const QString &e : targets)
        db.exec(QStringLiteral("INSERT INTO {HOLIDAY} (HDATE, REASON, EXCHANGE) VALUES (?, ?, ?)"), {date, reason, e});
    tx.commit();
}

int deleteHoliday(Database &db, const QDate &date, const QString &reason, const QString &exchange)
{
    QVariantList binds{date};
    QString sql = QStringLiteral("DELETE FROM {HOLIDAY} WHERE HDATE = ?");
    // A comparison with = never matches a null in SQL, so an empty reason needs its own condition
    // and adds no bind.
    if (reason.isEmpty()) {
        sql += QStringLiteral(" AND REASON IS NULL");
    } else {
        sql += QStringLiteral(" AND REASON = ?");
        binds << reason;
    }
    // Added last, since its bind has to follow that of the reason.
    sql += holidayExchangeFilter(exchange, binds);
    return db.exec(sql, binds);
}

QList<HolidayRow> holidays(Database &db, const QString &exchange)
{
    QVariantList binds;
    QString sql = QStringLiteral("SELECT HDATE, REASON, EXCHANGE FROM {HOLIDAY}");
    // holidayExchangeFilter does not fit here: its condition starts with AND, and this query has
    // no WHERE before it.
    if (exchange != kAllExchanges) {
        sql += QStringLiteral(" WHERE EXCHANGE = ?");
        binds << exchange;
    }
    sql += QStringLiteral(" ORDER BY HDATE, EXCHANGE");
    QList<HolidayRow> out;
    auto q = db.query(sql, binds);
    while (q.next())
        out.append({q.date(0), q.text(1), q.text(2)});
    return out;
}

} // namespace kovra::masters
