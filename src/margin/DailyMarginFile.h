#pragma once

#include <QDate>
#include <QString>

namespace kovra::db {
class Database;
}

namespace kovra::margin {

// "Daily Margin Import": the NCDEX daily margin file DLYMGN_<DDMMYYYY>_01.CSV,
// a title line and one line per contract with its margin rates (percentages),
// into DLYMGN for the date its name carries.
struct DailyMarginRequest {
    QString path;          // Text1 "File Name"
    QDate marginDate;      // TxtDate "Margin Date": the file's name must carry it
    bool preExpiry = false; // Check1 "Pre Expiry": field 6 is the pre-expiry rate, the later fields move one place
    QString user{};        // the operator, who holds NCDEX's day while its rates are replaced
};

struct DailyMarginResult {
    QDate marginDate;
    qint64 stored = 0;
    QString summary() const;
};

// The margin date of a file's name: characters 8 to 15 (DDMMYYYY) of the
// name without its folder; invalid when they are no date.
QDate dailyMarginDateOfName(const QString &path);

// The file the window proposes for a date: the NCDEX import folder and
// DLYMGN_<DDMMYYYY>_01.CSV.
QString defaultDailyMarginPath(db::Database &db, const QDate &day);

// Reads and checks the whole file first (blank lines passed over); a missing
// file, a name of another date, a line that is short, long or holds a value
// that is no number or no date is refused naming it, and nothing changes. Then the date's rows are
// replaced by the file's in one transaction.
DailyMarginResult importDailyMargins(db::Database &db, const DailyMarginRequest &request);

} // namespace kovra::margin
