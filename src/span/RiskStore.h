#pragma once

#include "span/SpanEngine.h"

#include <QDate>
#include <QString>

namespace kovra::db {
class Database;
}

namespace kovra::span {

// The business date of the exchange's risk set that serves a date: the
// latest imported on or before it; an invalid date when there is none.
QDate riskSetDate(db::Database &db, const QString &exchange, const QDate &asOn);

// The rows of one symbol in the exchange's set of that date, in file order.
QList<RiskRow> riskRows(db::Database &db, const QString &exchange, const QDate &setDate, const QString &symbol);

// The lot of the symbol's contracts on the exchange: the contract master's
// market lot of its latest contract expiring on or after the date (else its
// latest contract). Refuses a symbol without a contract or with a lot of 0.
Decimal contractLot(db::Database &db, const QString &exchange, const QString &symbol, const QDate &asOn);

// The exposure margin percentages of an instrument: futures ("FUTCUR" or an
// untyped row) and options ("OPTCUR" or untyped); 0 where no row applies.
struct ExposureRates {
    Decimal futures;
    Decimal options;
};
ExposureRates exposureRates(db::Database &db, const QString &instrument);

} // namespace kovra::span
