#pragma once

#include "core/Refusal.h"

#include <optional>

#include <QDate>
#include <QList>
#include <QStringList>

namespace kovra::db {
class Database;
}

namespace kovra::masters {

// "All" stands for every exchange of the session; it is never stored.
inline const QString kAllExchanges = QStringLiteral("All");

// The reason of the first holiday on the date (of the exchange, or of any with
// "All"); none when the day is no holiday. A stored null reason is empty text.
std::optional<QString> holidayReason(db::Database &db, const QDate &date, const QString &exchange);

// Declares a holiday, for one exchange or, with "All", for each of `exchanges`
// (in their order). Refuses an empty reason and a date that already has a
// holiday (of the exchange; with "All" of any exchange) with a Refusal (REASON
// for the missing reason) before writing; all rows or none.
void saveHoliday(db::Database &db, const QDate &date, const QString &reason, const QString &exchange,
                        const QStringList &exchanges);

// Deletes the holidays of the date whose reason is `reason` (null when empty),
// of the exchange or, with "All", of every exchange. Returns the rows deleted.
int deleteHoliday(db::Database &db, const QDate &date, const QString &reason, const QString &exchange);

struct HolidayRow {
    QDate date;
    QString reason;
    QString exchange;
};
// The holidays of an exchange, or every row with "All", by date.
QList<HolidayRow> holidays(db::Database &db, const QString &exchange);

} // namespace kovra::masters
