#pragma once

#include <QDate>
#include <QString>

namespace kovra::db {
class Database;
}

namespace kovra::margin {

// Copies every CUMARGIN row of an exchange and margin date to a later date
// that is a holiday of the exchange, changing nothing but the date. The
// checks and the copy are one transaction: a Refusal (empty box, no holiday,
// not later, rows already there, nothing to copy) leaves the table as it was.
// Returns the rows copied.
int copyMargins(db::Database &db, const QString &exchange, const QDate &marginDate, const QDate &copyDate);

// "Margin Entry Copy From <D> To <D2> !"
QString copiedText(const QDate &marginDate, const QDate &copyDate);

} // namespace kovra::margin
