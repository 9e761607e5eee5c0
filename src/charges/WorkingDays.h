#pragma once

#include "charges/BillTypes.h"

#include <QDate>
#include <QString>

namespace kovra::db {
class Database;
}

namespace kovra::charges {

// The first day on or after `date` + `offset` calendar days that is neither a
// Saturday nor a Sunday nor a holiday of any exchange (the offset counts
// calendar days; only the day it lands on moves forward). The exchange is
// accepted for the callers' sake.
QDate NextWorkingDay(db::Database &db, const QDate &date, const QString &exchange, int offset);

// The settlement day of a commodity delivery: the first day on or after
// `date` + `offset` calendar days that is neither a Sunday nor a holiday of
// that exchange (a Saturday settles; another exchange's holiday does not count).
QDate NextDate(db::Database &db, const QDate &date, const QString &exchange, int offset);

// The last day before `date` that is no weekend day and no holiday of the
// exchange. For 28-10-2019 alone a Sunday counts as a working day (the Sunday
// session of 27-10-2019, unless a holiday of the exchange); the company's
// other special sessions are billed but are no previous day.
QDate PrevWorkingDate(db::Database &db, const QDate &date, const QString &exchange, const CompanySettings &company);
// The same as "dd-mm-yyyy" text.
QString PrevWorkingDay(db::Database &db, const QDate &date, const QString &exchange, const CompanySettings &company);

// True when the exchange's calendar has a holiday on the date.
bool IsExchangeHoliday(db::Database &db, const QDate &date, const QString &exchange);

} // namespace kovra::charges
