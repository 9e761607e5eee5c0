#pragma once

#include <QDate>
#include <QString>

namespace kovra::db {
class Database;
}

namespace kovra::margin {

// Copies every CUMARGIN row of an exchange and margin date to a later date
// that is a holiday of the exchange, changing nothing but the date. Refuses
// first (empty box, no holiday, not later, rows already there, naming who
// last gave the copy date its margins and when); the copy is one
// transaction that holds the copy date's margins in the operator's name and
// looks again for rows there (another operator's copy that ended while this
// one waited refuses it so, naming them), and refuses with nothing to copy.
// A Refusal leaves the table as it was. Returns the rows copied.
int copyMargins(db::Database &db, const QString &exchange, const QDate &marginDate, const QDate &copyDate, const QString &user);

// "Margin Entry Copy From <D> To <D2> !"
QString copiedText(const QDate &marginDate, const QDate &copyDate);

} // namespace kovra::margin
