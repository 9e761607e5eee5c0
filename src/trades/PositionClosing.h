#pragma once

#include "core/Decimal.h"
#include "db/Database.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

namespace kovra::trades {

// "TM Open & Closed": a trading member's open positions are closed with
// closing rows ("CL", file type "TMCL") for its back-office code and,
// opposite, for the code that holds its contra trades.
struct ClosingRequest {
    QString lastDateText;  // "Last Trade Date"
    QString rateDateText;  // "Closing Rate Date"
    QString tmCode;        // "TM BackOff Code"
    QString reverseCode;   // "Reverse Code"
    QString loginUser;
};

// One open position of the member after the last trade date.
struct OpenPosition {
    QString exchange, instrumentType, symbol, optionType, securityName;
    QDate expiry;
    Decimal strike, multiplier, qty, units; // qty and units: the position's sums
    Decimal closingPrice;                   // futures: the closing rate date's price; options 0

    bool isOption() const { return instrumentType.startsWith(QLatin1String("OPT")); }
};

struct ClosingPlan {
    QDate lastDate, rateDate;
    QString tmCode, reverseCode;
    QList<OpenPosition> positions;
    QString loginUser;
    // The runs that had taken each exchange's trades of both days before the
    // positions were read ("<exchange> <yyyy-mm-dd>"): one taken since
    // changed what the question showed.
    QHash<QString, qint64> dayRuns;
};

// Refuses before anything is written: an empty box (" Please Enter Last
// Trade Date" and the others), a date that is no date, a locked date, no open
// position, a future without one closing price of its own exchange on the
// closing rate date, and a future without the member's carried-forward row of
// that date (its bills of that day not yet posted), each named.
ClosingPlan planClosing(db::Database &db, const ClosingRequest &request);

struct ClosingResult {
    qint64 memberRows = 0;     // option closing rows of the member
    qint64 carriedClosed = 0;  // carried-forward rows of the member turned into closing rows
    qint64 reverseRows = 0;    // closing rows of the reverse code
};

// The closing, in one transaction; its work table is a table of this session
// made before the transaction. Positions changed since the plan refuse it,
// naming the run of the day's trades that changed them, who ran it and when.
ClosingResult applyClosing(db::Database &db, const ClosingPlan &plan);

// "Position Closed Process Done for <code>", with the counts.
QString closingDone(const ClosingPlan &plan, const ClosingResult &r);

} // namespace kovra::trades
