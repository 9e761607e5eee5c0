#include "common/DayLock.h"

#include "core/DateText.h"
#include "core/Refusal.h"
#include "db/Clock.h"
#include "db/Dialect.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QStringList>
#include <QTime>

#include <algorithm>
#include <atomic>
#include <utility>

namespace kovra {

// A named namespace: the folder is built as one unity source.
namespace daylock_detail {

// A run's day is held under its code, which a run sharing the hold with
// another has in common with it; the key names the run itself to a waiting
// operator, so that each is told what the holder is doing.
struct RunName {
    const char *code;
    const char *doing;
    const char *key = code;
};

constexpr DayRun LastRun = DayRun::TradeSummary;

RunName nameOf(DayRun run)
{
    switch (run) {
    case DayRun::TradeImport: return {"IMPORT", "imported"};
    case DayRun::Bills: return {"BILLS", "billed"};
    case DayRun::OptionMtm: return {"OPTMTM", "posted for option MTM"};
    case DayRun::Custodial: return {"CUSTODIAL", "billed for custodial trades"};
    case DayRun::PledgeCharges: return {"PLEDGE", "charged for pledges"};
    case DayRun::TransactionCharges: return {"TXNCHARGE", "charged transaction charges"};
    case DayRun::Stamp: return {"STAMP", "posted for stamp duty"};
    case DayRun::Margin: return {"MARGIN", "posted for margins"};
    case DayRun::Deposit: return {"DEPOSIT", "updated for deposits"};
    case DayRun::Penalty: return {"PENALTY", "posted for penalties"};
    case DayRun::SchemeBrokerage: return {"SCHEME", "charged scheme brokerage"};
    case DayRun::Expenses: return {"EXPENSES", "posted for expenses"};
    case DayRun::VoucherCopy: return {"VOUCOPY", "given voucher copies"};
    case DayRun::Interest: return {"INTEREST", "posted for interest"};
    case DayRun::Delivery: return {"DELIVERY", "posted for deliveries"};
    case DayRun::Stt: return {"STT", "calculated or posted for STT"};
    case DayRun::VoucherImport: return {"VOUIMPORT", "given imported vouchers"};
    case DayRun::BankMatch: return {"BANKMATCH", "matched with the bank's statement"};
    case DayRun::BankStatement: return {"BANKSTMT", "given the bank's statement"};
    case DayRun::VoucherRelease: return {"VOURELEASE", "given voucher releases"};
    case DayRun::StampImport: return {"STAMP", "imported for stamp duty", "STAMPFILE"};
    case DayRun::MarginImport: return {"MARGIN", "imported for margins", "MARGINFILE"};
    case DayRun::Span: return {"SPAN", "calculated for SPAN margins"};
    case DayRun::RiskImport: return {"SPAN", "imported for risk parameters", "RISKFILE"};
    case DayRun::Prices: return {"PRICES", "given closing prices"};
    case DayRun::Positions: return {"POSITIONS", "imported for clearing positions"};
    case DayRun::TradeDeletion: return {"IMPORT", "cleared of its trades", "TRADEDEL"};
    case DayRun::PositionClosing: return {"IMPORT", "given closing trades", "TMCLOSE"};
    case DayRun::TradeTransfer: return {"IMPORT", "given transferred trades", "TRANSFER"};
    case DayRun::PositionMerge: return {"IMPORT", "merged into another exchange", "MERGE"};
    case DayRun::ActivePassive: return {"IMPORT", "given active and passive flags", "APFLAGS"};
    case DayRun::MarginCopy: return {"MARGIN", "given copied margins", "MARGINCOPY"};
    case DayRun::Compliance: return {"COMPLIANCE", "checked for compliance"};
    case DayRun::Fifo: return {"FIFO", "classified for FIFO"};
    case DayRun::TradeSummary: return {"TRADESUMM", "given its trade summary"};
    }
    return {"?", "run"};
}

// The run of a key, `otherwise` for an unknown one.
DayRun runOfKey(const QString &key, DayRun otherwise)
{
    for (int i = 0; i <= int(LastRun); ++i)
        if (key == QLatin1String(nameOf(DayRun(i)).key))
            return DayRun(i);
    return otherwise;
}

// The day that stands for the whole company in a company run's hold.
const QString kCompanyWide = QStringLiteral("*");
const QDate kCompanyDay(2000, 1, 1);

DayTakenWatch g_watch;
// A watched wait's step: short enough for the window to paint between steps.
constexpr int WaitStepMs = 250;

// The name other sessions know the lock by: the company, the run and the
// day, made short.
QString tagOf(db::Database &db, const QString &code, const QString &exchange, const QDate &day)
{
    const QByteArray key = (db.owner() + QLatin1Char('|') + code + QLatin1Char('|') + exchange + QLatin1Char('|')
                            + day.toString(Qt::ISODate))
                               .toUtf8();
    return QStringLiteral("kovra-day ") + QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex().left(16));
}

} // namespace daylock_detail

using namespace daylock_detail;

bool DayTaken::lastWas(DayRun run) const { return !lastKey.isEmpty() && lastKey == QLatin1String(nameOf(run).key); }

int DayLockWait() { return db::lockWait(); }
void SetDayLockWait(int ms) { db::setLockWait(ms); }
void WatchDaysTaken(DayTakenWatch watch) { g_watch = std::move(watch); }

ScopedDayWaitWatch::ScopedDayWaitWatch(DayWaitWatch waiting) : m_previous(std::exchange(db::threadWaitWatch(), std::move(waiting))) {}
ScopedDayWaitWatch::~ScopedDayWaitWatch() { db::threadWaitWatch() = std::move(m_previous); }

int CancelDayPosting(db::Database &db, DayRun run, const QString &exchange, const QDate &day, const QString &user,
                     const QString &where, const QVariantList &binds)
{
    db::Transaction tx(db);
    LockDay(db, run, exchange, day, user);
    const int removed = db.exec(QStringLiteral("DELETE FROM {PARTYTRN} WHERE ") + where, binds);
    tx.commit();
    return removed;
}

QString DayHeldText(DayRun run, const QString &exchange, const QDate &day, const QString &holder)
{
    if (exchange == kCompanyWide)
        return QStringLiteral("The company is being %1 by %2").arg(QLatin1String(nameOf(run).doing), holder);
    return QStringLiteral("%1 %2 is being %3 by %4")
        .arg(exchange, day.toString(QStringLiteral("dd-MM-yyyy")), QLatin1String(nameOf(run).doing), holder);
}

QString DayGaveUpText(DayRun run, const QString &exchange, const QDate &day, const QString &holder, const QString &since,
                      const QString &session)
{
    const QString who = holder.isEmpty() ? QStringLiteral("another operator") : holder;
    const QString what = exchange == kCompanyWide ? QStringLiteral("The company")
                                                  : QStringLiteral("%1 %2").arg(exchange, DateText::format(day));
    QStringList about;
    if (!session.isEmpty())
        about << session;
    if (!since.isEmpty())
        about << QStringLiteral("since ") + since;
    return QStringLiteral("%1 is still being %2 by %3%4: nothing was posted. Run it again when %5 run has ended.")
        .arg(what, QLatin1String(nameOf(run).doing), who,
             about.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(about.join(QStringLiteral(", "))),
             who == QLatin1String("another operator") ? QStringLiteral("that") : who + QStringLiteral("'s"));
}

namespace daylock_detail {

QString takenText(DayRun run, const QString &exchange, const QDate &day, const DayTaken &taken, const QString &when,
                  const QString &again)
{
    const QString who = DateText::whoAndWhen(taken.lastUser, taken.lastRun);
    const QLatin1String doing(nameOf(runOfKey(taken.lastKey, run)).doing);
    QString text = exchange == kCompanyWide
                       ? QStringLiteral("The company was %1 by %2 %3: nothing was posted.").arg(doing, who, when)
                       : QStringLiteral("%1 %2 was %3 by %4 %5: nothing was posted.").arg(exchange, DateText::format(day), doing, who, when);
    if (!again.isEmpty())
        text += QLatin1Char(' ') + again;
    return text;
}

} // namespace daylock_detail

QString TakenSinceText(DayRun run, const QString &exchange, const QDate &day, const DayTaken &taken, const QString &again)
{
    return takenText(run, exchange, day, taken, QStringLiteral("since the question"), again);
}

namespace daylock_detail {

QString takenByText(DayRun run, const QString &exchange, const QDate &day, const DayTaken &taken, const QString &was)
{
    if (taken.lastUser.isEmpty())
        return QString();
    return QStringLiteral("%1 %2 %3 %4 by %5")
        .arg(exchange, DateText::format(day), was, QLatin1String(nameOf(runOfKey(taken.lastKey, run)).doing),
             DateText::whoAndWhen(taken.lastUser, taken.lastRun));
}

} // namespace daylock_detail

QString LastTakenText(DayRun run, const QString &exchange, const QDate &day, const DayTaken &taken)
{
    return takenByText(run, exchange, day, taken, QStringLiteral("was last"));
}

QString TakenByText(DayRun run, const QString &exchange, const QDate &day, const DayTaken &taken)
{
    return takenByText(run, exchange, day, taken, QStringLiteral("was"));
}

void RefuseIfTakenSince(const DayTaken &taken, qint64 runsAtQuestion, DayRun run, const QString &exchange, const QDate &day,
                        const QString &again)
{
    if (taken.runsBefore > runsAtQuestion)
        throw Refusal(TakenSinceText(run, exchange, day, taken, again), QString(), QStringLiteral("Validate"));
}

void RefuseIfTakenMeanwhile(const DayTaken &taken, qint64 runsAtStart, DayRun run, const QString &exchange, const QDate &day,
                            const QString &again)
{
    if (taken.runsBefore > runsAtStart)
        throw Refusal(takenText(run, exchange, day, taken, QStringLiteral("meanwhile"), again), QString(), QStringLiteral("Validate"));
}

qint64 DayRunsSoFar(db::Database &db, DayRun run, const QString &exchange, const QDate &day)
{
    return db.scalar(QStringLiteral("SELECT RUNS FROM {DAYLOCK} WHERE RUN = ? AND EXCHANGE = ? AND TDATE = ?"),
                     {QLatin1String(nameOf(run).code), exchange, day})
        .toLongLong();
}

DayTaken DaySoFar(db::Database &db, DayRun run, const QString &exchange, const QDate &day)
{
    DayTaken found;
    auto q = db.query(QStringLiteral("SELECT COALESCE(RUNS, 0), LASTUSER, LASTRUN, LASTKEY FROM {DAYLOCK} "
                                     "WHERE RUN = ? AND EXCHANGE = ? AND TDATE = ?"),
                      {QLatin1String(nameOf(run).code), exchange, day});
    if (q.next())
        found = {q.integer(0), q.text(1), q.timestamp(2), q.text(3)};
    return found;
}

namespace daylock_detail {

// The session a run waited for (Database::takeLockHolder): what it is
// doing (which may be another run of the same hold than the waiting one's),
// who, since when, and the session itself ("role anita, process 4242").
// What the session that really kept the run waiting announced of this day
// ("<tag> <key> <hh:mm:ss> <user>", its application name) says what its run
// does and since when, where it may be believed: the server signed the
// session in (the operator is then the one it signed in, whatever the
// announcement says) or its role is the owner's. Any other session is
// another operator's, named by its role and process as the server knows
// them (never by what it says of itself); one the server signed in by its
// user.
struct Holder {
    DayRun run;
    QString user;
    QString since;
    QString session;
};

Holder holderOf(DayRun waiting, const QString &tag, const db::Database::WaitHolder &seen)
{
    Holder h{waiting, QStringLiteral("another operator"), QString(), QString()};
    if (seen.process == 0)
        return h;
    h.session = QStringLiteral("role %1, process %2").arg(seen.role).arg(seen.process);
    const QString prefix = tag + QLatin1Char(' ');
    if (!seen.application.startsWith(prefix) || !seen.believed()) {
        if (!seen.signedIn.isEmpty())
            h.user = seen.signedIn;
        return h;
    }
    const QString announced = seen.application.mid(prefix.size()).trimmed();
    QString user = announced;
    constexpr DayRun none = DayRun(int(LastRun) + 1);
    if (const DayRun announcer = runOfKey(announced.section(QLatin1Char(' '), 0, 0), none); announcer != none) {
        h.run = announcer;
        user = announced.section(QLatin1Char(' '), 1).trimmed();
        if (QTime::fromString(user.section(QLatin1Char(' '), 0, 0), QStringLiteral("HH:mm:ss")).isValid()) {
            h.since = user.section(QLatin1Char(' '), 0, 0);
            user = user.section(QLatin1Char(' '), 1).trimmed();
        }
    }
    if (const QString named = seen.user(user); !named.isEmpty())
        h.user = named;
    return h;
}

QString heldText(const Holder &h, const QString &exchange, const QDate &day)
{
    const QString text = DayHeldText(h.run, exchange, day, h.user);
    return h.session.isEmpty() ? text : text + QStringLiteral(" (") + h.session + QLatin1Char(')');
}

// The refusal of a run that waited for its day as long as it may.
Refusal gaveUp(const Holder &h, const QString &exchange, const QDate &day)
{
    return Refusal(DayGaveUpText(h.run, exchange, day, h.user, h.since, h.session), QString(), QStringLiteral("Validate"));
}

// Takes the day; with `found`, first reads how the last run left it.
qint64 takeDay(db::Database &db, DayRun run, const QString &exchange, const QDate &day, const QString &user, DayTaken *found)
{
    if (db.transactionDepth() == 0)
        throw db::DbError(db::DbError::Kind::Other, QStringLiteral("The day's lock is taken inside the run's transaction"));
    const RunName name = nameOf(run);
    const QString tag = tagOf(db, QLatin1String(name.code), exchange, day);
    const QString sql = QStringLiteral("INSERT INTO {DAYLOCK} (RUN, EXCHANGE, TDATE, LASTRUN, LASTUSER, LASTKEY, RUNS) "
                                       "VALUES (?, ?, ?, ?, ?, ?, 1) "
                                       "ON CONFLICT (RUN, EXCHANGE, TDATE) DO UPDATE SET LASTRUN = excluded.LASTRUN, "
                                       "LASTUSER = excluded.LASTUSER, LASTKEY = excluded.LASTKEY, "
                                       "RUNS = COALESCE(DAYLOCK.RUNS, 0) + 1 RETURNING RUNS");
    const QVariantList binds{QLatin1String(name.code), exchange, day, db::Clock::now(db), user.toUpper(), QLatin1String(name.key)};
    // The day's row taken as it stands: a holder's run is waited for, and
    // its row then read as it committed it.
    const QString previous = QStringLiteral("INSERT INTO {DAYLOCK} (RUN, EXCHANGE, TDATE, RUNS) VALUES (?, ?, ?, 0) "
                                            "ON CONFLICT (RUN, EXCHANGE, TDATE) DO UPDATE SET RUNS = DAYLOCK.RUNS "
                                            "RETURNING COALESCE(RUNS, 0), LASTUSER, LASTRUN, LASTKEY");
    // A wait that ends as the holder commits finds no holder to name: the
    // day is free, and the next try takes it. A watched wait goes in steps,
    // the window told between them; only the steps count to the wait's length.
    const DayWaitWatch watch = db::threadWaitWatch();
    bool told = false;
    const auto waitEnds = qScopeGuard([&] {
        if (told)
            watch(QString());
    });
    int waited = 0;
    qint64 runs = 0;
    // The day's wait is told here, in its own words.
    const db::Database::OwnLockWaits ownWaits(db);
    for (int attempt = 0;; ++attempt) {
        QElapsedTimer stepTime;
        stepTime.start();
        db.takeLockHolder(); // whom an earlier step waited for
        try {
            db::Transaction step(db);
            const int stepMs = watch ? std::min(WaitStepMs, DayLockWait()) : DayLockWait();
            db.dialect().setLockWait(db, stepMs);
            db.setOwnWaitBound(stepMs);
            if (found) {
                db::Query q = db.query(previous, {QLatin1String(name.code), exchange, day});
                if (q.next())
                    *found = {q.integer(0), q.text(1), q.timestamp(2), q.text(3)};
            }
            runs = db.scalar(sql, binds).toLongLong();
            db.dialect().setLockWait(db, 0);
            step.commit();
            break;
        } catch (const db::DbError &e) {
            if (e.kind() != db::DbError::Kind::Busy)
                throw;
            const db::Database::WaitHolder seen = db.takeLockHolder();
            const Holder holder = holderOf(run, tag, seen);
            waited += int(stepTime.elapsed());
            if (watch && waited < DayLockWait()) {
                told = true;
                watch(QStringLiteral("Waiting: ") + heldText(holder, exchange, day));
                attempt = -1;
                continue;
            }
            if (seen.process != 0 || attempt >= 2)
                throw gaveUp(holder, exchange, day);
        }
    }
    const QString since = db::Clock::now(db).time().toString(QStringLiteral("HH:mm:ss"));
    db.dialect().announceHolder(db, tag, QLatin1String(name.key) + QLatin1Char(' ') + since + QLatin1Char(' ') + user.toUpper());
    // where the company is held whole (a company file), its waiters are told the same
    db.dialect().announceFileHolder(db, user.toUpper(),
                                    (exchange == kCompanyWide ? QStringLiteral("the company")
                                                              : QStringLiteral("%1 %2").arg(exchange, DateText::format(day)))
                                        + QStringLiteral(" is being ") + QLatin1String(name.doing),
                                    since);
    if (g_watch)
        g_watch(run, exchange, day, user.toUpper());
    return runs;
}

} // namespace daylock_detail

namespace daylock_detail {

// The row a part of the day's hold counts its runs on: the hold's code and
// the part's name, beside the hold's own row.
QString partRun(DayRun run, const QString &part)
{
    const QString code = QLatin1String(nameOf(run).code);
    if (part.isEmpty() || code.size() + 1 + part.size() > 12 || part.contains(QLatin1Char(' ')))
        throw db::DbError(db::DbError::Kind::Other, QStringLiteral("No part \"%1\" of a day's hold").arg(part));
    return code + QLatin1Char(' ') + part;
}

} // namespace daylock_detail

DayCount DayCountSoFar(db::Database &db, DayRun run, const QString &exchange, const QDate &day, const QString &part)
{
    const QString code = QLatin1String(nameOf(run).code);
    db::Query q = db.query(QStringLiteral("SELECT COALESCE(SUM(CASE WHEN RUN = ? THEN RUNS END), 0), "
                                          "COALESCE(SUM(CASE WHEN RUN = ? THEN RUNS END), 0), "
                                          "COALESCE(SUM(CASE WHEN RUN LIKE ? THEN RUNS END), 0) FROM {DAYLOCK} "
                                          "WHERE EXCHANGE = ? AND TDATE = ? AND RUN LIKE ?"),
                           {code, partRun(run, part), QString(code + QStringLiteral(" %")), exchange, day, QString(code + QLatin1Char('%'))});
    DayCount c;
    if (q.next())
        c = {q.integer(0), q.integer(1), q.integer(2)};
    return c;
}

DayPartTaken TakeDayPart(db::Database &db, DayRun run, const QString &exchange, const QDate &day, const QString &user,
                         const QString &part)
{
    DayPartTaken taken;
    taken.day = TakeDay(db, run, exchange, day, user);
    // Under the day's hold: no other run of the day counts a part meanwhile.
    const QString code = QLatin1String(nameOf(run).code), row = partRun(run, part);
    taken.partsBefore = db.scalar(QStringLiteral("SELECT COALESCE(SUM(RUNS), 0) FROM {DAYLOCK} WHERE EXCHANGE = ? AND TDATE = ? AND RUN LIKE ?"),
                                  {exchange, day, QString(code + QStringLiteral(" %"))})
                            .toLongLong();
    db::Query q = db.query(QStringLiteral("SELECT COALESCE(RUNS, 0), LASTUSER, LASTRUN, LASTKEY FROM {DAYLOCK} "
                                          "WHERE RUN = ? AND EXCHANGE = ? AND TDATE = ?"),
                           {row, exchange, day});
    if (q.next())
        taken.part = {q.integer(0), q.text(1), q.timestamp(2), q.text(3)};
    db.exec(QStringLiteral("INSERT INTO {DAYLOCK} (RUN, EXCHANGE, TDATE, LASTRUN, LASTUSER, LASTKEY, RUNS) VALUES (?, ?, ?, ?, ?, ?, 1) "
                           "ON CONFLICT (RUN, EXCHANGE, TDATE) DO UPDATE SET LASTRUN = excluded.LASTRUN, LASTUSER = excluded.LASTUSER, "
                           "LASTKEY = excluded.LASTKEY, RUNS = COALESCE(DAYLOCK.RUNS, 0) + 1"),
            {row, exchange, day, db::Clock::now(db), user.toUpper(), QLatin1String(nameOf(run).key)});
    return taken;
}

bool RefuseIfPartTakenSince(const DayPartTaken &taken, const DayCount &asked, DayRun run, const QString &exchange, const QDate &day,
                            const QString &again)
{
    if (taken.part.runsBefore > asked.part)
        throw Refusal(TakenSinceText(run, exchange, day, taken.part, again), QString(), QStringLiteral("Validate"));
    // runs of the hold that counted no part
    if (taken.day.runsBefore - asked.all > taken.partsBefore - asked.parts)
        throw Refusal(TakenSinceText(run, exchange, day, taken.day, again), QString(), QStringLiteral("Validate"));
    return taken.day.runsBefore > asked.all;
}

qint64 LockDay(db::Database &db, DayRun run, const QString &exchange, const QDate &day, const QString &user)
{
    return takeDay(db, run, exchange, day, user, nullptr);
}

DayTaken TakeDay(db::Database &db, DayRun run, const QString &exchange, const QDate &day, const QString &user)
{
    DayTaken found;
    takeDay(db, run, exchange, day, user, &found);
    return found;
}

qint64 LockCompany(db::Database &db, DayRun run, const QString &user)
{
    return takeDay(db, run, kCompanyWide, kCompanyDay, user, nullptr);
}

qint64 CompanyRunsSoFar(db::Database &db, DayRun run) { return DayRunsSoFar(db, run, kCompanyWide, kCompanyDay); }

DayTaken TakeCompany(db::Database &db, DayRun run, const QString &user) { return TakeDay(db, run, kCompanyWide, kCompanyDay, user); }

void RefuseIfCompanyTakenSince(const DayTaken &taken, qint64 runsAtQuestion, DayRun run, const QString &again)
{
    RefuseIfTakenSince(taken, runsAtQuestion, run, kCompanyWide, kCompanyDay, again);
}

void LockDays(db::Database &db, DayRun run, const QString &exchange, const QDate &from, const QDate &to, const QString &user)
{
    for (QDate d = from; d.isValid() && d <= to; d = d.addDays(1))
        LockDay(db, run, exchange, d, user);
}

} // namespace kovra
