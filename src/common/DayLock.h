#pragma once

#include "db/Database.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <functional>

namespace kovra {

// The runs that post, cancel or replace an exchange's day of rows; one run of
// a kind per exchange and day at a time. Every such run takes its day through
// LockDay, TakeDay, LockDays or CancelDayPosting, inside its transaction and
// before it reads what it will write; the day's tests list the runs with the
// days they take.
enum class DayRun {
    TradeImport,
    Bills,              // daily, expiry and option bills, by the day or over a range, and the
                        // brokerage transfer they post
    OptionMtm,
    Custodial,
    PledgeCharges,
    TransactionCharges,
    Stamp,
    Margin,
    Deposit,
    Penalty,            // provisional penalties, their reversal and the exchange's penalty file
    SchemeBrokerage,
    Expenses,
    VoucherCopy,        // copies of vouchers and of journal lines to the copy accounts
    Interest,           // an interest cycle's posting and its deletion, by the cycle's last day
    Delivery,           // a commodity delivery's save, edit and deletion, by its delivery date
    Stt,                // the commodity STT of a trade date: its calculation and its posting
    VoucherImport,      // vouchers released from an imported sheet or file
    BankMatch,          // released bank vouchers matched with the bank's statement or moved to another day
    VoucherRelease,     // vouchers released from the release lists, by the voucher date
    BankStatement,      // a bank's statement rows stored, by the bank's code (in place of an exchange) and each day
    // Runs that replace a day's rows from a file or a calculation. Where one
    // shares the day's hold with a posting run (a stamp file with the stamp
    // posting), the two wait for each other, and each is named for what it does.
    StampImport,        // the day's stamp file, with the stamp posting
    MarginImport,       // the day's margin files (MG13 and its kind, additional and daily margins), with the margin posting
    Span,               // the clients' SPAN margins worked out and stored, by the as-on date
    RiskImport,         // the day's risk parameters, with the SPAN margins they are worked out from
    Prices,             // the day's closing prices, imported or typed
    Positions,          // the day's clearing position files
    // Runs that change a day's trades or margins beside their files, and
    // share the files' hold.
    TradeDeletion,      // the day's trades deleted
    PositionClosing,    // a member's open positions closed, by the last trade date
    TradeTransfer,      // the day's waiting trades transferred, or its commodity trades reversed onto a code
    PositionMerge,      // the day's positions moved to another exchange, on both exchanges
    ActivePassive,      // the day's active and passive flags, on the trades of every exchange
    MarginCopy,         // a day's margins copied to a later day, by that day (with the margin import)
    // Runs that replace a table of the whole company, one at a time whatever
    // their exchange and dates (LockCompany).
    Compliance,         // the clients' funds against their margins, of a range of days
    Fifo,               // the FIFO work table
    TradeSummary,       // the trade summary rebuilt from every trade
};

// Takes the day's lock of a run, inside the run's transaction and before it
// reads what it will post: the day's row of DAYLOCK, stamped with the run's
// user. Another operator's run of the same kind, exchange and day waits
// here until this transaction ends, and then finds the day as this run left
// it. After a bounded wait it is refused instead, told who holds the day:
// "NSE 16-06-2025 is being billed by OPER2" (a Refusal). Taken again by the
// same transaction, it holds already.
// Returns how many runs have taken the day, this one counted.
qint64 LockDay(db::Database &db, DayRun run, const QString &exchange, const QDate &day, const QString &user);

// What a run's transaction found when it took its day: how many runs had
// taken the day before it (as committed) and the user of the last of them.
struct DayTaken {
    qint64 runsBefore = 0;
    QString lastUser;
    QDateTime lastRun; // when the last of them took the day
    QString lastKey;   // which run of the day's hold it was (empty when unknown)
    // Whether the last run was `run` (one of those sharing the day's hold).
    bool lastWas(DayRun run) const;
};
// LockDay, telling what it found. A run that read the day for its question
// before its transaction (DayRunsSoFar) learns whether another run took the
// day in between (runsBefore beyond what it read), and who.
DayTaken TakeDay(db::Database &db, DayRun run, const QString &exchange, const QDate &day, const QString &user);

// What an overtaken run may do, said after "nothing was posted."
inline const QString kLookFirst = QStringLiteral("Look at what that run did first; run it again only to replace it.");

// A run that asked its question with `runsAtQuestion` runs of the day so
// far (DayRunsSoFar before the question, or runsBefore of the working it
// showed) and then took the day with `taken`: when another run took the day
// in between, its answer is stale and the run is refused, naming whose run
// stands: "NSE 16-06-2025 was billed by ANITA on 16-06-2025 at 11:25:49
// since the question: nothing was posted. <again>" (a Refusal).
// `again` says what the operator may do without undoing the other's work:
// look at it first, run again only to replace it.
void RefuseIfTakenSince(const DayTaken &taken, qint64 runsAtQuestion, DayRun run, const QString &exchange, const QDate &day,
                        const QString &again = kLookFirst);
// The refusal's text, naming what the last run did (a run sharing the
// day's hold with `run` may have taken it).
QString TakenSinceText(DayRun run, const QString &exchange, const QDate &day, const DayTaken &taken, const QString &again);
// The same for a run that asks nothing before it writes: another run took
// the day between the run's start (`runsAtStart`, read as it began) and its
// transaction: "NSE 16-06-2025 was posted for penalties by ANITA on
// 16-06-2025 at 11:25:49 meanwhile: nothing was posted. <again>".
void RefuseIfTakenMeanwhile(const DayTaken &taken, qint64 runsAtStart, DayRun run, const QString &exchange, const QDate &day,
                            const QString &again = kLookFirst);

// The day as the runs so far left it (as committed), without taking it: for
// a refusal of what another run wrote to name who and when.
DayTaken DaySoFar(db::Database &db, DayRun run, const QString &exchange, const QDate &day);
// What the last run of the day did, who ran it and when: "NSE 16-11-2026
// was last given copied margins by ANITA on 16-11-2026 at 11:25:49"; empty
// when no run of the day is known.
QString LastTakenText(DayRun run, const QString &exchange, const QDate &day, const DayTaken &taken);
// The same of a run that took the day since a run read it: "NSE 16-11-2026
// was imported by ANITA on 16-11-2026 at 11:25:49".
QString TakenByText(DayRun run, const QString &exchange, const QDate &day, const DayTaken &taken);

// The runs that share a day's hold may each count a part of it of their
// own (the bill runs: the futures' bills and the options'), so that a run
// overtaken only by runs of other parts, which change nothing it planned on,
// is not refused for them: the day's runs, of them the runs of the part, and
// of them the runs of any part, as committed.
struct DayCount {
    qint64 all = 0;
    qint64 part = 0;
    qint64 parts = 0;
    // The count after `n` runs of the part that the caller made itself.
    DayCount withOwn(qint64 n) const { return {all + n, part + n, parts + n}; }
};
DayCount DayCountSoFar(db::Database &db, DayRun run, const QString &exchange, const QDate &day, const QString &part);
// TakeDay, the run counted to its part too (`part` a short name: "FUT"):
// what the day's hold and the part found, and the runs of any part before.
struct DayPartTaken {
    DayTaken day, part;
    qint64 partsBefore = 0;
    DayCount count() const { return {day.runsBefore, part.runsBefore, partsBefore}; }
};
DayPartTaken TakeDayPart(db::Database &db, DayRun run, const QString &exchange, const QDate &day, const QString &user,
                         const QString &part);
// A run that asked its question with the day counted `asked`: refused as
// RefuseIfTakenSince, naming that run, when a run of its own part took the
// day since, or a run of no part; not when only runs of other parts did.
// Returns whether any run took the day since (then what the run planned on
// is to be checked again, and a difference refused naming the day's last
// run: TakenSinceText of `taken.day`).
bool RefuseIfPartTakenSince(const DayPartTaken &taken, const DayCount &asked, DayRun run, const QString &exchange, const QDate &day,
                            const QString &again = kLookFirst);

// How many runs have taken the day so far (as committed). A run that reads
// the day before its transaction asks first: when LockDay then counts more
// than one run beyond it, another run ended in between and what was read is
// read again.
qint64 DayRunsSoFar(db::Database &db, DayRun run, const QString &exchange, const QDate &day);

// The same for each day from `from` to `to`, in the order of the days (so
// that two runs of overlapping ranges never wait for each other in a ring).
void LockDays(db::Database &db, DayRun run, const QString &exchange, const QDate &from, const QDate &to, const QString &user);

// Cancels a day's posting of a run: deletes the PARTYTRN rows `where` picks
// (with `binds`) in a transaction of its own that first takes the day's lock,
// so that no run of the same kind posts the day meanwhile. Returns how many
// rows went.
int CancelDayPosting(db::Database &db, DayRun run, const QString &exchange, const QDate &day, const QString &user,
                     const QString &where, const QVariantList &binds);

// A run of the whole company (Compliance, Fifo, TradeSummary): LockDay of
// one day that stands for all, told as the company's ("The company is being
// classified for FIFO by OPER2").
qint64 LockCompany(db::Database &db, DayRun run, const QString &user);
// The same for a run of the whole company that asks first: the runs so far
// before the question, the hold taken telling what it found, and the
// refusal when another run took the company since ("The company was
// classified for FIFO by ANITA on ... since the question: nothing was
// posted. <again>").
qint64 CompanyRunsSoFar(db::Database &db, DayRun run);
DayTaken TakeCompany(db::Database &db, DayRun run, const QString &user);
void RefuseIfCompanyTakenSince(const DayTaken &taken, qint64 runsAtQuestion, DayRun run,
                               const QString &again = kLookFirst);

// What a waiting run is told of the day's holder: "NSE 16-06-2025 is being
// billed by OPER2".
QString DayHeldText(DayRun run, const QString &exchange, const QDate &day, const QString &holder);
// The refusal of a run that waited for the day as long as it may: "NSE
// 16-06-2025 is still being billed by OPER2 (role anita, process 4242, since
// 11:25:49): nothing was posted. Run it again when OPER2's run has ended."
// (`session`, the holder's role and process, and `since` may be empty).
QString DayGaveUpText(DayRun run, const QString &exchange, const QDate &day, const QString &holder, const QString &since,
                      const QString &session = QString());

// How long a run waits for the day before it is refused, in milliseconds
// (30 seconds, as a SQLite company waits for its write lock); tests shorten it.
int DayLockWait();
void SetDayLockWait(int ms);

// A run's window, told while the run waits for a day another operator
// holds: while one lives, a run of this thread waits in steps of a quarter of
// a second and calls `waiting` between them with what it waits for
// ("Waiting: NSE 16-06-2025 is being billed by OPER2"), and once more with
// an empty text when the wait ends (the day taken or refused). The wait's
// length, the hold and the refusal are those of a run that waits in one
// step, which a run does without one (on another thread, in a child process).
using DayWaitWatch = std::function<void(const QString &waiting)>;
class ScopedDayWaitWatch {
public:
    explicit ScopedDayWaitWatch(DayWaitWatch waiting);
    ~ScopedDayWaitWatch();
    ScopedDayWaitWatch(const ScopedDayWaitWatch &) = delete;
    ScopedDayWaitWatch &operator=(const ScopedDayWaitWatch &) = delete;

private:
    DayWaitWatch m_previous;
};

// Tests: told of each day a run takes, once it holds it; none by default.
using DayTakenWatch = std::function<void(DayRun run, const QString &exchange, const QDate &day, const QString &user)>;
void WatchDaysTaken(DayTakenWatch watch);

} // namespace kovra
