#include "charges/WorkingDays.h"

#include "db/Database.h"

namespace kovra::charges {

namespace workingdays_detail {

bool weekend(const QDate &d) { return d.dayOfWeek() == Qt::Saturday || d.dayOfWeek() == Qt::Sunday; }

} // namespace workingdays_detail

QDate NextWorkingDay(db::Database &db, const QDate &date, const QString &exchange, int offset)
{
    Q_UNUSED(exchange)
    QDate candidate = date.addDays(offset);
    for (;;) {
        if (!workingdays_detail::weekend(candidate)
            && !db.exists(QStringLiteral("SELECT 1 FROM {HOLIDAY} WHERE HDATE = ?"), {candidate}))
            return candidate;
        candidate = candidate.addDays(1);
    }
}

bool IsExchangeHoliday(db::Database &db, const QDate &date, const QString &exchange)
{
    return db.exists(QStringLiteral("SELECT 1 FROM {HOLIDAY} WHERE HDATE = ? AND EXCHANGE = ?"), {date, exchange});
}

QDate PrevWorkingDate(db::Database &db, const QDate &date, const QString &exchange, const CompanySettings &company)
{
    QDate candidate = date.addDays(-1);
    for (;;) {
        const bool offDay = workingdays_detail::weekend(candidate) && !company.isSpecialTradingDay(candidate);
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
