#pragma once

#include "charges/BillTypes.h"
#include "common/DayLock.h"
#include "core/Decimal.h"
#include "core/Refusal.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace kovra::db {
class Database;
}

namespace kovra::billing {

// What one run of the MTM and expiry bill posting is asked to do: one
// exchange, one trade date, one bill type, all clients or one.
struct BillRunRequest {
    QString exchange;
    QDate tradeDate;
    QDate postingDate;
    QDate previousDay;
    QString client;                    // empty: every client
    QString billType = charges::kDlyMtm;
    bool deleteOnly = false;
    bool brokerageOnExpiry = true;
    bool ignoreBrokerageCheck = false;
    bool newSystem = true;             // set-based bills; client by client when false
    bool stampMasterWise = false;
    // The option type of the brought-forward, carried-forward and closing rows
    // the run writes: "FX" for the daily run, "FF" for the range run.
    QString positionOptionType = QStringLiteral("FX");

    // who runs it, for the logs and ledger lines
    QString user;                      // upper case
    QString loginId;                   // as typed (offline-charge entries)
    QString machine;
    QString appVersion;
    QString company;                   // company code of the settings
};

// A day the run will not bill: the message (title "Validate") and the codes
// that the operator must correct (shown in a list when there are any). A
// refusal of a locked date lets a range run go on with its next date.
class DayRefusal : public Refusal {
public:
    DayRefusal(const QString &text, const QString &field = QString(), QStringList codes = {}, bool lockedDate = false,
               Messages::Icon icon = Messages::Icon::Information, const QString &title = QStringLiteral("Validate"))
        : Refusal(text, field, title, icon), m_codes(std::move(codes)), m_locked(lockedDate)
    {}
    const QStringList &codes() const { return m_codes; }
    bool lockedDate() const { return m_locked; }

private:
    QStringList m_codes;
    bool m_locked;
};

// What the operator must answer or see before the day's transaction opens.
struct DayQuestions {
    bool refRateMissing = false;                              // ask to go on
    QList<QPair<QString, QString>> clientsWithoutBrokerage;  // code, reason: Continue or stop
    bool expiryTradesToo = false;                             // a warning on a daily MTM run
    bool showTaxesDetail = false;                             // the client taxes detail list first
    DayCount runsSoFar;       // the day's bill runs when it was checked, for PostDay's runsAtQuestion
};

inline const QString kRefRateQuestion = QStringLiteral("Ref Rate is not defined in Rate Master! Do U want to Proceed?");
inline const QString kExpiryTradesWarning = QStringLiteral("Expiry Trades also Exists for this Date. Don't Forget Expiry Billing ");

// Every check of the day, read-only, before any transaction: refuses with a
// DayRefusal, or returns what the operator must be asked.
DayQuestions CheckDay(db::Database &db, const BillRunRequest &request);

// The outcome of one date.
struct DayOutcome {
    enum class Status { Posted, Deleted, Refused, Failed, Stopped };
    QDate date;
    Status status = Status::Failed;
    QString message;
    int bills = 0;
    Decimal netAmount;            // the bills' net amounts summed
    Decimal trialDifference;
    QStringList notices;          // what the operator should know (unmapped stamp codes ...)
    bool undone = false;          // Stopped: the operator's no to the day's question undid its working
    bool continues() const { return status == Status::Posted || status == Status::Deleted || status == Status::Failed; }
};

// Progress of a run: the step being worked and, where known, the clients.
using Progress = std::function<void(const QString &status)>;

// The brokerage of the closing rows on expiry by the clients' slabs (the
// brokerage engine); the run calls it once, with every client that has
// closing rows, when "Brokerage on Expiry" is ticked.
using ExpiryBrokerage = std::function<void(db::Database &db, const QDate &date, const QString &exchange,
                                           const QStringList &clients)>;
void SetExpiryBrokerageEngine(ExpiryBrokerage engine);

// Asked, with no transaction open, whether a day worked out as `wouldPost`
// (its bills, trial difference and notices) is to be posted; true posts it.
using ConfirmDay = std::function<bool(const DayOutcome &wouldPost)>;

// The day's work in one transaction: the earlier bill cancelled, the position
// rows generated, the bills computed with every charge, posted to the ledger
// balanced to the paisa, the day closed. Commits only when the bills balance;
// any failure (and any unbalanced result) rolls the whole day back and is
// reported in the outcome. Never shows a message.
//
// With `confirm`, nothing is kept until the operator has said so: the day is
// worked and rolled back, `confirm` is asked, and only a yes works it again
// and commits it, provided it comes out as it was shown (else nothing is
// posted and the outcome says so). A no leaves the database as it was, the
// earlier bill of the day included (status Stopped).
//
// An operator asked about the day (CheckDay's questions, or a range's grid)
// with `runsAtQuestion` of its bill runs so far answered it as it stood then:
// when another run of the same bills (the futures' or the options') or a run
// of the day's hold that posts no bills has taken the day since, the day is
// refused, naming whose run stands, and nothing is posted; a run of the
// other bills changes nothing the question answered, and is refused for only
// where the day then works out other than it was shown. So is a confirmed
// day taken by another run between its working and the operator's yes.
DayOutcome PostDay(db::Database &db, const BillRunRequest &request, const Progress &progress = {},
                   const ConfirmDay &confirm = {}, std::optional<DayCount> runsAtQuestion = std::nullopt);
// PostDay with `confirm` in its stages, for a window that asks its question
// on its own thread between them: the day worked out and rolled back
// (WorkOutDay), then, once the operator has said yes, kept (KeepDay) provided
// it comes out as it was shown; a no is told by UndoneDay.
struct DayWorked {
    DayOutcome wouldPost; // Posted: to be asked about; else the day's outcome already
    DayCount runsWorked;  // the day's bill runs as it was worked out
};
DayWorked WorkOutDay(db::Database &db, const BillRunRequest &request, const Progress &progress = {},
                     std::optional<DayCount> runsAtQuestion = std::nullopt);
DayOutcome KeepDay(db::Database &db, const BillRunRequest &request, const DayWorked &worked, const Progress &progress = {});
DayOutcome UndoneDay(const BillRunRequest &request, const DayOutcome &wouldPost);
// The part of the day's bill runs a bill type counts on (DayCount): the
// futures' bills or the options'.
QString BillPart(const QString &billType);

// The dates a range run bills: the days with closing prices of the exchange.
QList<QDate> RangeDates(db::Database &db, const QString &exchange, const QDate &from, const QDate &to);
// The posting date and previous day of a trade date: the exchange's MTM days
// (one more for an expiry run), moved on over working days.
struct DayDates {
    QDate postingDate, previousDay;
};
// Said beside the posting date of an expiry bill, which posts one working
// day after the daily bill of its day ("Expiry bills post one working day
// after the daily bills (17-06-2025)"); empty for a daily bill.
QString postingMoveText(db::Database &db, const QString &exchange, const QDate &tradeDate, const QString &billType,
                        const DayDates &dates);
DayDates DatesOf(db::Database &db, const QString &exchange, const QDate &tradeDate, const QString &billType,
                 const CompanySettings &company, bool rangeRule);

// The text that sums up a range run: per date what posted and what failed;
// the success message only when every date posted.
QString RangeSummary(const QList<DayOutcome> &outcomes, bool deleteOnly);
// What a day the operator confirmed kept, told once it is committed: "Bills
// Posted Successfully\n3 DLYMTM bills of NSE 16-06-2025 kept, posted on
// 17-06-2025, net amount 1234.50; the day is recorded as billed." (a day
// without bills: recorded as billed, no bill).
QString KeptText(const DayOutcome &outcome, const BillRunRequest &request);

} // namespace kovra::billing
