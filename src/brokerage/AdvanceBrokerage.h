#pragma once

#include "core/Decimal.h"

#include <QDate>
#include <QList>
#include <QString>

namespace kovra::db {
class Database;
}

namespace kovra::brokerage {

// Brokerage a client pays in advance for a period, per segment ("NSE",
// "MCX", "USE"). Saving an advance credits the client's advance account
// ("X" + the client code) and debits the contra account of the parameters
// (ADV_BROK_CONTRA) once per ticked segment; the daily bill run then draws
// each day's brokerage from the advance of the period that holds the day.

inline const QStringList kAdvanceSegments{QStringLiteral("NSE"), QStringLiteral("MCX"), QStringLiteral("USE")};

struct AdvanceEntry {
    QString code;
    QDate from, to;
    Decimal amount;
    bool nse = false, mcx = false, use = false;
    bool segment(const QString &exchange) const
    {
        return exchange == QLatin1String("NSE") ? nse : exchange == QLatin1String("MCX") ? mcx : exchange == QLatin1String("USE") && use;
    }
};

// The client's advances by start date.
QList<AdvanceEntry> listAdvances(db::Database &db, const QString &code);

// Checks the entry and saves it in one transaction: the period's row, the
// advance account when the client has none yet and a segment is ticked, and
// two ledger lines per ticked segment under one control number. Refuses,
// before anything is written: a blank code, a code that is no client, a
// missing or backwards period, an amount of 0 or less, a period that
// overlaps another advance of the client ("This record already in database.
// Please Delete it then Insert" for the same dates), a ticked segment
// without a contra account in the parameters, or a code too long for its
// advance account.
void saveAdvance(db::Database &db, const AdvanceEntry &e, const QString &user);

// Deletes the period's row and the ledger lines of its save, in one
// transaction; returns the rows deleted (0: no such period). Refused while
// the bill run has drawn on the advance: those bills come first.
int deleteAdvance(db::Database &db, const QString &code, const QDate &from, const QDate &to);

// The daily draw-down, inside the bill run's transaction: for each client
// with an advance whose period holds the bill date (for NSE, MCX and USE one
// that flags the exchange; any advance for another exchange), the
// day's brokerage (at most what is left of that period's advance) is
// debited to the advance account and credited to the client. Returns false
// with the error's text in `error` when a statement failed.
bool PostAdvanceBrok(db::Database &db, const QString &exchange, const QDate &billDate, const QDate &postingDate,
                     const QString &client, const QString &user, QString *error = nullptr);

// Removes the draw-down lines PostAdvanceBrok wrote for the exchange, bill
// date, posting date and client (every client when empty), inside the
// caller's transaction (a failed statement throws, so that the caller's run
// rolls back rather than post the day's draw-down twice).
void DeleteAdvanceBrok(db::Database &db, const QString &exchange, const QDate &billDate, const QDate &postingDate,
                       const QString &client);

} // namespace kovra::brokerage
