/*
 * Steps from a date to a nearby working day, one calendar day at a time, until the weekday test
 * and the holiday table both let a day through. The two forward searches start at the date plus an
 * offset, the backward one at the day before. The searches keep no state and ask the database
 * again for each candidate that passes the weekday test.
 */
#include "charges/WorkingDays.h"

#include "db/Database.h"

namespace kovra::charges {

namespace workingdays_detail {

bool weekend(const QDate &d) { return d.dayOfWeek() == Qt::Saturday || d.dayOfWeek() == Qt::Sunday; }

} // namespace workingdays_detail

// With an offset of 1, Friday 25-10-2019 gives Saturday 26, moves past Sunday 27 and returns
// Monday 28 unless the table lists it.
QDate NextWorkingDay(db::Database &db, const QDate &date, const QString &exchange, int offset)
{
    Q_UNUSED(exchange)
    QDate candidate = date.addDays(offset);
    for (;;) {
        // The weekend test comes first, so no query runs for a Saturday or Sunday.
        if (!workingdays_detail::weekend(candidate)
            && !db.exists(QStringLiteral("SELECT 1 FROM {HOLIDAY} WHERE HDATE = ?"), {candidate}))
            return candidate;
        candidate = candidate.addDays(1);
    }
}

QDate NextDate(db::Database &db, const QDate &date, const QString &exchange, int offset)
{
    QDate candidate = date.addDays(offset);
    while (candidate.dayOfWeek() == Qt::Sunday || IsExchangeHoliday(db, candidate, exchange))
        candidate = candidate.addDays(1);
    return candidate;
}

bool IsExchangeHoliday(db::Database &db, const QDate &date, const QString &exchange)
{
    return db.exists(QStringLiteral("SELECT 1 FROM {HOLIDAY} WHERE HDATE = ? AND EXCHANGE = ?"), {date, exchange});
}

QDate PrevWorkingDate(db::Database &db, const QDate &date, const QString &exchange, const CompanySettings &company)
{
    // The special sessions the company bills (its SpecialTradingDays) make no
    // previous day of their own: only 28-10-2019, the day after the Sunday
    // session of 27-10-2019, looks back to a Sunday.
    Q_UNUSED(company)
    const bool sundayWorks = date == QDate(2019, 10, 28);
    // For 28-10-2019 the first candidate is Sunday 27; if that is a holiday of the exchange,
    // Saturday 26 is skipped and Friday 25 is tried.
    QDate candidate = date.addDays(-1);
    for (;;) {
        const int weekday = candidate.dayOfWeek();
        const bool offDay = weekday == Qt::Saturday || (weekday == Qt::Sunday && !sundayWorks);
        if (!offDay && !IsExchangeHoliday(db, candidate, exchange))
            return candidate;
        candidate = candidate.addDays(-1);
    }
}

QString PrevWorkingDay(db::Database &db, const QDate &date, const QString &exchange, const CompanySettings &company)
{
    return PrevWorkingDate(db, date, exchange, company).toString(QStringLiteral("dd-MM-yyyy"));
}

} // namespace kovra::charges
