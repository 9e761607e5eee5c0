/*
 * Works out which calendar days of a range can be billed, bills them in date order and words the
 * result for the operator. BillingStat turns calendar, trades and prices into RangeDay rows,
 * RunRange takes those rows and returns RangeLine results, and RangeReport makes text of the
 * lines. AddOwnRuns folds the lines back into the same rows, so it belongs between one run and the
 * next on that grid. Within a run the state carried from day to day is the text of where it
 * stopped, which turns the remaining bills into not-run lines.
 */
#include "billing/RangeBilling.h"

#include "charges/WorkingDays.h"
#include "common/DayLock.h"
#include "core/Counted.h"
#include "core/Refusal.h"
#include "db/Database.h"

#include <QSet>

namespace kovra::billing {

namespace {

// An invalid date comes out as an empty text, so the financial-year message puts "-" in its place
// before calling this.
QString dayText(const QDate &d) { return d.toString(QStringLiteral("dd-MM-yyyy")); }

// Reads the first column of the result into a set, so that the day loop can test a date in memory
// instead of querying again. The SQL must therefore select the date first.
QSet<QDate> datesOf(db::Database &db, const QString &sql, const QVariantList &binds)
{
    QSet<QDate> out;
    db::Query q = db.query(sql, binds);
    while (q.next())
        out.insert(q.date(0));
    return out;
}

} // namespace

// Sunday and holiday stand alone, while the two data conditions can hold together and are joined:
// "trades without client code, closing rates missing". The order follows BillingStat, which leaves
// the data conditions unchecked on a day off.
QString RangeDay::reason() const
{
    if (billing)
        return QString();
    if (sunday)
        return QStringLiteral("Sunday");
    if (holiday)
        return QStringLiteral("holiday");
    QStringList why;
    if (blankCodes)
        why << QStringLiteral("trades without client code");
    if (closingRatesMissing)
        why << QStringLiteral("closing rates missing");
    return why.join(QStringLiteral(", "));
}

// The cheap checks of the arguments come first, then the exchange's parameters, then the reads
// over the range. A refusal leaves by exception, so the caller gets a complete grid or none.
QList<RangeDay> BillingStat(db::Database &db, const QString &exchange, const QDate &from, const QDate &to,
                            const RangeChecks &checks, const CompanySettings &company)
{
    if (exchange.trimmed().isEmpty())
        throw Refusal(QStringLiteral("Select Exchange"), QStringLiteral("Combo1"));
    // Validity has to be settled before the comparison below, since an invalid date still compares
    // with a valid one and could pass as an ordered range.
    if (!from.isValid() || !to.isValid())
        throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("DTP1"));
    if (to < from)
        throw Refusal(QStringLiteral("Date To (%1) is before the Trade Date (%2).").arg(dayText(to), dayText(from)),
                      QStringLiteral("DTP2"));
    db::Query para = db.query(QStringLiteral("SELECT FINYRFROM, FINYRTO, STAXTURN_ACTIVATE, STAXTURN_CONTROL FROM {CUPARA} "
                                             "WHERE EXCHANGE = ?"),
                              {exchange});
    if (!para.next())
        throw Refusal(QStringLiteral("Parameters of exchange %1 are missing.").arg(exchange), QStringLiteral("Combo1"));
    // Columns are read by position: 0 and 1 are the financial year, 2 and 3 the switch and its
    // account. A change to the SELECT list must keep these indexes in step.
    if (para.text(2) == QLatin1String("Y") && para.text(3).trimmed().isEmpty())
        throw Refusal(QStringLiteral("Control A/c for Stax on Trxn Tax is Missing in Parameters!"));
    const QDate finFrom = para.date(0), finTo = para.date(1);
    // Testing the two ends is enough because from <= to was established above. With a year of
    // 01-04-2019 to 31-03-2020, a range of 30-03-2020 to 02-04-2020 is refused for its end date. A
    // year with either end missing is refused as well.
    if (!finFrom.isValid() || !finTo.isValid() || from < finFrom || to > finTo)
        throw Refusal(QStringLiteral("Bill Date should be in Financial Year! The range %1 to %2 is not within %3 to %4.")
                          .arg(dayText(from), dayText(to), finFrom.isValid() ? dayText(finFrom) : QStringLiteral("-"),
                               finTo.isValid() ? dayText(finTo) : QStringLiteral("-")),
                      QStringLiteral("DTP1"));

    // The expiry days in one read over the range. The other conditions are
    // looked up per working day: a day's trades without client code through
    // the day index, and the settlement prices only on an expiry day.
    const QVariantList range{exchange, from, to};
    // A day is in this set when the trade table holds a row of that day whose contract expires the
    // same day. An expiry without such a row does not count, and RunRange then adds no expiry bill
    // for it.
    const QSet<QDate> expiry = datesOf(db, QStringLiteral("SELECT DISTINCT TRADE_DATE FROM {CUTRNMAST} WHERE EXCHANGE = ? "
                                                          "AND TRADE_DATE >= ? AND TRADE_DATE <= ? AND EXPIRYDATE = TRADE_DATE"),
                                       range);
    // One price row of the exchange puts a day in this set, so it shows that prices were loaded,
    // not that each contract has one.
    const QSet<QDate> priced = datesOf(db, QStringLiteral("SELECT DISTINCT WDATE FROM {CUDAILYPRICE} WHERE EXCHANGE = ? "
                                                          "AND WDATE >= ? AND WDATE <= ?"),
                                       range);
    auto blankCodesOn = [&](const QDate &d) {
        return db.exists(QStringLiteral("SELECT 1 FROM {CUTRNMAST} WHERE TRADE_DATE = ? AND EXCHANGE = ? AND CLIENTCODE IS NULL"),
                         {d, exchange});
    };
    // An expiring symbol without its settlement price (the price its
    // closing rows are written at).
    auto unsettledOn = [&](const QDate &d) {
        // Limited to instrument types beginning with FUT: an expiring option without a symbol
        // price does not hold the day back here. One unmatched symbol is enough to make the answer
        // true.
        return db.exists(QStringLiteral("SELECT 1 FROM {CUTRNMAST} T WHERE T.TRADE_DATE = ? AND T.EXCHANGE = ? "
                                        "AND T.EXPIRYDATE = T.TRADE_DATE AND T.INSTRUMENT_TYPE LIKE 'FUT%' "
                                        "AND NOT EXISTS (SELECT 1 FROM {CUSYMBOLCLOSPRICE} S WHERE S.WDATE = T.TRADE_DATE "
                                        "AND S.EXCHANGE = T.EXCHANGE AND S.SYMBOL = T.SYMBOL)"),
                         {d, exchange});
    };

    QList<RangeDay> out;
    // Both ends are included: 06-12-2019 to 09-12-2019 gives four rows, and equal dates give one.
    for (QDate d = from; d <= to; d = d.addDays(1)) {
        RangeDay day;
        day.date = d;
        // A special trading day overrides the Sunday here and the holiday list below. The list is
        // not consulted for a Sunday, so at most one of the two flags is set, and RunRange asks no
        // holiday question about a holiday that falls on a Sunday.
        day.sunday = d.dayOfWeek() == Qt::Sunday && !company.isSpecialTradingDay(d);
        if (!day.sunday)
            day.holiday = charges::IsExchangeHoliday(db, d, exchange) && !company.isSpecialTradingDay(d);
        // A day off keeps its other flags false and its run count empty, so billing stays false
        // with the day off as the one reason.
        if (!day.sunday && !day.holiday) {
            day.expiry = expiry.contains(d);
            day.blankCodes = checks.blankCodes && blankCodesOn(d);
            // Needs day.expiry set first. The settlement query runs when the check is on, the day
            // has prices and something expires; without any price the day is already missing its
            // rates. A check switched off leaves its flag false and cannot hold the day back.
            day.closingRatesMissing = checks.closingRates && (!priced.contains(d) || (day.expiry && unsettledOn(d)));
            day.billing = !day.blankCodes && !day.closingRatesMissing;
            // Counted for days to be billed, as the state the operator sees. RunRange later hands
            // this count to PostDay in preference to a fresher one, which is how a run made in
            // between is noticed.
            if (day.billing)
                day.billRuns = DayCountSoFar(db, DayRun::Bills, exchange, d, BillPart(charges::kDlyMtm));
        }
        out.append(day);
    }
    return out;
}

namespace {

// The day the range run brings positions forward from: the last day before
// the date with rows of the exchange, a Saturday session's too.
std::optional<QDate> lastDayWithRows(db::Database &db, const QString &exchange, const QDate &date)
{
    // The comparison is strict, so rows already written for the date itself do not count. For
    // Monday 09-12-2019 it finds Saturday the 7th if that day has rows, else the nearest earlier
    // day that has. Without earlier rows the result is empty and the caller falls back to the
    // calendar's previous day.
    const QVariant v = db.scalar(QStringLiteral("SELECT MAX(TRADE_DATE) FROM {CUTRNMAST} WHERE EXCHANGE = ? AND TRADE_DATE < ?"),
                                 {exchange, date});
    const QDate d = db::Query::toDate(v);
    return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

// Translates the outcome of one posting into a report line. A billed or cancelled line carries no
// reason; a refusal appends its notices in brackets, as in "message (A, B)". Stopped becomes
// NotRun, the same kind as the bills left over after a stop.
RangeLine lineOf(const DayOutcome &o, const QString &billType)
{
    RangeLine line;
    line.date = o.date;
    line.billType = billType;
    line.bills = o.bills;
    switch (o.status) {
    case DayOutcome::Status::Posted:
        line.kind = RangeLine::Kind::Billed;
        break;
    case DayOutcome::Status::Deleted:
        line.kind = RangeLine::Kind::Cancelled;
        break;
    case DayOutcome::Status::Refused:
        line.kind = RangeLine::Kind::Refused;
        line.reason = o.message + (o.notices.isEmpty() ? QString() : QStringLiteral(" (") + o.notices.join(QStringLiteral(", ")) + QLatin1Char(')'));
        break;
    case DayOutcome::Status::Failed:
        line.kind = RangeLine::Kind::Failed;
        line.reason = o.message;
        break;
    case DayOutcome::Status::Stopped:
        line.kind = RangeLine::Kind::NotRun;
        line.reason = o.message;
        break;
    }
    return line;
}

} // namespace

// Goes over the days twice: first to refuse the whole range while nothing has been written, then
// to bill. The trade date, bill type, posting date, previous day and position option type in
// `base` are overwritten for each bill, so values the caller puts there have no effect.
QList<RangeLine> RunRange(db::Database &db, const BillRunRequest &base, const QList<RangeDay> &days,
                          const AskHoliday &askHoliday, const AskDay &askDay, const Progress &progress,
                          const LineSettled &settled, const RunStages &given)
{
    const RunStages stages = given ? given : stagesHere(db, progress);
    // Every day left out must be a Sunday or a holiday the operator
    // accepts; the first that is not stops the run before anything is billed.
    for (const RangeDay &day : days) {
        if (day.billing)
            continue;
        const QString date = dayText(day.date);
        // Without a callback a holiday is accepted silently. An accepted one falls through the
        // tests below, since BillingStat sets no other flag on it.
        if (day.holiday && askHoliday && !askHoliday(day.date))
            throw Refusal(QStringLiteral("Stopped at the holiday of %1: nothing was billed.").arg(date));
        if (day.blankCodes)
            throw Refusal(QStringLiteral("Blank Codes Exist in Trade Date: ") + date);
        if (day.closingRatesMissing)
            throw Refusal(QStringLiteral("Closing Rates Missing in Trade Date: ") + date);
        // A grid from BillingStat does not get this far, because a working day it does not bill
        // has one of the two flags above. This stops rows filled in some other way.
        if (!day.sunday && !day.holiday)
            throw Refusal(QStringLiteral("Posting Conditions are not Cleared for Date:") + date);
    }

    const CompanySettings company = CompanySettings::load(base.company);
    // Carries the completed request out of the checking stage together with its findings, so that
    // the posting stage works on exactly what was checked.
    struct Checked {
        BillRunRequest request;
        DayQuestions questions;
    };
    QList<RangeLine> lines;
    // Empty while the run goes on. Once set it is not cleared, and `notRun` reads it by reference
    // when a line is made.
    QString stoppedAt;
    auto notRun = [&](const QDate &d, const QString &type) {
        RangeLine line;
        line.date = d;
        line.billType = type;
        line.kind = RangeLine::Kind::NotRun;
        line.reason = QStringLiteral("not billed: the run stopped at ") + stoppedAt;
        lines.append(line);
    };
    for (const RangeDay &day : days) {
        // Days off get their line even after a stop, with no bill type, and `settled` is not told
        // of them.
        if (!day.billing) {
            RangeLine line;
            line.date = day.date;
            line.kind = RangeLine::Kind::Skipped;
            line.reason = day.reason();
            lines.append(line);
            continue;
        }
        QStringList types{charges::kDlyMtm};
        if (day.expiry)
            types << charges::kDlyExp;
        // This run's own bills of the day, after the grid was shown.
        qint64 ownRuns = 0;
        for (const QString &type : types) {
            // Tested per bill type, not per day: if the daily bill of an expiry day fails, the
            // expiry bill of that same day is not run either.
            if (!stoppedAt.isEmpty()) {
                notRun(day.date, type);
                continue;
            }
            DayOutcome out;
            out.date = day.date;
            bool locked = false;
            try {
                // The values are captured by copy because a stage may run on another thread, and
                // the work goes through the stage's own connection `d`, not the outer `db`.
                // CheckDay comes last, as it needs the request with its dates filled in.
                const Checked checked = inStage<Checked>(stages, [base, day, type, company](db::Database &d, const StageSay &say) {
                    BillRunRequest r = base;
                    r.tradeDate = day.date;
                    r.billType = type;
                    const DayDates dates = DatesOf(d, r.exchange, day.date, type, company, true);
                    r.postingDate = dates.postingDate;
                    r.previousDay = lastDayWithRows(d, r.exchange, day.date).value_or(dates.previousDay);
                    r.positionOptionType = QStringLiteral("FF");
                    say(dayText(day.date) + QLatin1Char(' ') + type);
                    return Checked{r, CheckDay(d, r)};
                });
                // Asked between the two stages, when checking has ended and posting has not begun.
                // A cancelling run is not asked. Declining ends the whole run, since the outcome
                // is neither done nor locked.
                if (askDay && !base.deleteOnly && !askDay(day.date, checked.questions)) {
                    out.status = DayOutcome::Status::Stopped;
                    out.message = QStringLiteral("stopped by the operator");
                } else {
                    // The operator started the run on the grid as shown.
                    const DayCount runs = day.billRuns ? day.billRuns->withOwn(ownRuns) : checked.questions.runsSoFar;
                    // On an expiry day the daily bill raises ownRuns to 1, so the expiry bill is
                    // posted against the grid's count with one own run added and is not taken for
                    // another operator's. A day without a grid count uses the one found by
                    // CheckDay.
                    out = inStage<DayOutcome>(stages, [r = checked.request, runs](db::Database &d, const StageSay &say) {
                        return PostDay(d, r, say, {}, runs);
                    });
                    // The assignment above replaced the whole outcome, including the date set
                    // before the try, so the date is put back for the report line.
                    out.date = day.date;
                }
            } catch (const DayRefusal &refusal) {
                // This handler alone can set `locked`; a plain Refusal leaves it false and
                // therefore stops the run.
                out.status = DayOutcome::Status::Refused;
                out.message = refusal.text();
                out.notices = refusal.codes();
                locked = refusal.lockedDate();
            } catch (const Refusal &refusal) {
                out.status = DayOutcome::Status::Refused;
                out.message = refusal.text();
            }
            RangeLine line = lineOf(out, type);
            lines.append(line);
            if (settled)
                settled(line);
            // Decides two things: whether the run counts as its own for the day's next bill, and
            // whether later days may follow. If the 3rd is refused as locked, the 4th is still
            // tried; if the 3rd fails, the 4th becomes a not-run line.
            const bool done = line.kind == RangeLine::Kind::Billed || line.kind == RangeLine::Kind::Cancelled;
            if (done)
                ++ownRuns;
            // The later days rest on this one: a locked day stays as it was
            // billed before, anything else leaves them nothing sound to rest on.
            if (!done && !locked)
                stoppedAt = dayText(day.date) + QLatin1Char(' ') + type;
        }
    }
    if (progress)
        progress(QString());
    return lines;
}

// Changes the grid in place, one run per billed or cancelled line, so an expiry day billed for
// both types gets two. Days without a count are left alone. Passing the same lines again would
// count them again.
void AddOwnRuns(QList<RangeDay> &days, const QList<RangeLine> &lines)
{
    for (const RangeLine &line : lines) {
        if (line.kind != RangeLine::Kind::Billed && line.kind != RangeLine::Kind::Cancelled)
            continue;
        for (RangeDay &day : days)
            if (day.date == line.date && day.billRuns)
                day.billRuns = day.billRuns->withOwn(1);
    }
}

// One pass words the lines and tallies them by kind; the headline is chosen afterwards, since it
// depends on the totals, and is put in front.
QString RangeReport(const QList<RangeLine> &lines)
{
    int billed = 0, bills = 0, cancelled = 0, skipped = 0, refused = 0, failed = 0, notRun = 0;
    QStringList out;
    for (const RangeLine &l : lines) {
        QString what;
        switch (l.kind) {
        case RangeLine::Kind::Billed:
            ++billed;
            bills += l.bills;
            what = QStringLiteral("billed, %1").arg(counted(l.bills, QStringLiteral("bill")));
            break;
        case RangeLine::Kind::Cancelled:
            ++cancelled;
            what = QStringLiteral("bills cancelled");
            break;
        case RangeLine::Kind::Skipped:
            ++skipped;
            what = QStringLiteral("skipped: ") + l.reason;
            break;
        case RangeLine::Kind::Refused:
            ++refused;
            what = QStringLiteral("refused: ") + l.reason;
            break;
        case RangeLine::Kind::Failed:
            ++failed;
            what = QStringLiteral("failed, nothing of it posted: ") + l.reason;
            break;
        case RangeLine::Kind::NotRun:
            ++notRun;
            // No prefix, because the reason already reads as a full statement, such as "not
            // billed: the run stopped at ...".
            what = l.reason;
            break;
        }
        // A skipped day has no bill type, so its line reads "08-12-2019: skipped: Sunday"; other
        // lines name the type after the date.
        out << dayText(l.date) + (l.billType.isEmpty() ? QString() : QLatin1Char(' ') + l.billType) + QStringLiteral(": ") + what;
    }
    QString head;
    // The order matters: an empty list would also satisfy the test for nothing billed. Two billed
    // lines of 12 and 9 bills reach the last case with 21 bills and a count of 2.
    if (lines.isEmpty())
        head = QStringLiteral("The range has no dates: nothing was billed.");
    else if (billed == 0 && cancelled == 0)
        head = QStringLiteral("Nothing was billed.");
    else if (cancelled > 0 && billed == 0)
        head = QStringLiteral("Posting Done: bills of %1 cancelled.").arg(counted(cancelled, QStringLiteral("date")));
    else
        head = QStringLiteral("Posting Done: %1 on %2.").arg(counted(bills, QStringLiteral("bill")), counted(billed, QStringLiteral("date")));
    // Kinds with a count of zero are left out, so a run in which everything was billed ends with
    // the headline alone, without an empty sentence after it.
    QStringList tail;
    if (skipped)
        tail << QStringLiteral("%1 skipped").arg(skipped);
    if (refused)
        tail << QStringLiteral("%1 refused").arg(refused);
    if (failed)
        tail << QStringLiteral("%1 failed").arg(failed);
    if (notRun)
        tail << QStringLiteral("%1 not run").arg(notRun);
    if (!tail.isEmpty())
        head += QLatin1Char(' ') + tail.join(QStringLiteral(", ")) + QLatin1Char('.');
    return head + QLatin1Char('\n') + out.join(QLatin1Char('\n'));
}

} // namespace kovra::billing
