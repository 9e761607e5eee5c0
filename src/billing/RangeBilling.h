#pragma once

#include "billing/BillRun.h"
#include "common/RunStages.h"

#include <QDate>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace kovra::db {
class Database;
}

namespace kovra::billing {

// What the day-status grid says of one calendar day of a range. Computed
// from the exchange's calendar, trades and prices; never set by hand.
struct RangeDay {
    QDate date;
    bool sunday = false;           // a Sunday, not a special session (Saturdays are working days)
    bool holiday = false;          // in the exchange's holiday list
    bool blankCodes = false;       // trades of the day without a client code
    bool closingRatesMissing = false;
    bool expiry = false;           // contracts of the exchange expire that day
    bool billing = false;          // the run bills the day
    // The day's bill runs so far, as the grid shows the day: another
    // operator's run of the day after it refuses the day when it is billed.
    std::optional<DayCount> billRuns;
    // Why the run does not bill the day; empty for a day it bills.
    QString reason() const;
};

struct RangeChecks {
    bool blankCodes = true;     // "Check Blank Codes"
    bool closingRates = true;   // "Check Closing Rates"
};

// The day-status grid of a range: one row per calendar day. Refuses an
// inverted range, a range crossing the exchange's financial year and a
// switched-on service tax on transaction tax without its control account.
QList<RangeDay> BillingStat(db::Database &db, const QString &exchange, const QDate &from, const QDate &to,
                            const RangeChecks &checks, const CompanySettings &company);

// One line of a range run's report: one date and bill type.
struct RangeLine {
    enum class Kind { Billed, Cancelled, Skipped, Refused, Failed, NotRun };
    QDate date;
    QString billType;
    Kind kind = Kind::NotRun;
    QString reason;
    int bills = 0;
};

// Asked when a holiday of the range is not billed: true goes on.
using AskHoliday = std::function<bool(const QDate &day)>;
// Asked with what the checks of a day found for the operator (no reference
// rate, clients without brokerage ...): true bills the day.
using AskDay = std::function<bool(const QDate &day, const DayQuestions &questions)>;

// The range run: `base` carries the exchange, client, delete-only switch and
// who runs it; `days` the grid of BillingStat. Refuses, before anything is
// billed, when a day that is not billed is neither a Sunday nor a holiday
// the operator accepts. Then bills each day to bill in date order through the
// daily bill run, each day and bill type in its own transaction (an expiry day
// gets its expiry bill after its daily bill), so that a later day's brought-
// forward rows rest on the day before as just billed. A day another operator
// billed since the grid was shown is refused, naming them. A locked date is
// refused and the run goes on; any other refusal or failure stops the run,
// since the later days rest on it. Every date of the range gets a line; `settled` is
// told each line of a date worked as soon as its transaction has ended.
// With `stages`, what the run reads and writes goes through them (a window's
// run, off its thread), the questions asked between them; `progress` is
// then told nothing: the stages say each step.
using LineSettled = std::function<void(const RangeLine &line)>;
QList<RangeLine> RunRange(db::Database &db, const BillRunRequest &base, const QList<RangeDay> &days,
                          const AskHoliday &askHoliday = {}, const AskDay &askDay = {}, const Progress &progress = {},
                          const LineSettled &settled = {}, const RunStages &stages = {});

// The grid's days as a run of it left them: each day the run billed or
// cancelled counts the run's bills among the day's runs, so that the grid
// started again is not refused for the run's own bills.
void AddOwnRuns(QList<RangeDay> &days, const QList<RangeLine> &lines);

// The text the operator reads after a run: counts and one line per date.
QString RangeReport(const QList<RangeLine> &lines);

} // namespace kovra::billing
