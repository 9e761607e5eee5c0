#pragma once

#include <QDate>

namespace kovra::db {
class Database;
}

namespace kovra {

struct Session;

// The date a window's date box proposes: today while today lies in the
// financial year the operator works in; otherwise the company's last trade
// date within that year, and without one the year's first or last day,
// whichever is nearer to today. An invalid year proposes today.
QDate proposedDate(db::Database &db, const QDate &finYrFrom, const QDate &finYrTo);
// The same for the year of the session: what every date box proposes, and
// what a box proposed from another date (a month's first day, the day
// before) starts from.
QDate proposedDate(Session &session);

} // namespace kovra
