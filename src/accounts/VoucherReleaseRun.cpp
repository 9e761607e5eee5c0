/*
 * Lists the voucher lines that wait for release and releases their vouchers to the ledger in two
 * steps, a plan and its application. A plan starts either from ticked line keys or from a day,
 * exchange and type, and carries the vouchers, their count of waiting lines, their days and how
 * often each day had been released so far. The caller can put its counts to the user as a question
 * and then hands the same plan to the apply step. That step takes the days, counts the waiting
 * lines again and posts only when the count still equals the planned one.
 */
#include "accounts/VoucherReleaseRun.h"

#include "common/DayLock.h"
#include "core/DateText.h"
#include "core/Refusal.h"
#include "db/Dialect.h"

#include <QSet>

#include <algorithm>

namespace kovra::accounts {

using db::Database;

// A named namespace: the folder is built as one unity source.
namespace voucherreleaserun {

// Spliced into statements as text, so each of them must alias the voucher table as v. The NULL
// test is needed because in SQL NULL <> 'Cancel' is not true, and a line without a status would
// drop out.
const QString kWaiting = QStringLiteral("v.VOUNO = 'UnPosted' AND (v.STATUS IS NULL OR v.STATUS <> 'Cancel')");

// At most this many control numbers go into one statement's list.
constexpr int kListChunk = 500;

// Three gives "?, ?, ?". Zero gives an empty text and so an empty IN list; the callers here pass
// at least one key.
QString placeholders(qsizetype n)
{
    QStringList marks(n, QStringLiteral("?"));
    return marks.join(QStringLiteral(", "));
}

// The unposted lines of the plan's vouchers, counted as the release will find them.
qint64 countLines(Database &db, const VoucherReleasePlan &p)
{
    // Only a day's plan has a valid day. It is counted by day, exchange and type rather than by
    // its voucher list, so a voucher entered after the plan changes the count as well.
    if (p.day.isValid())
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM {VOUFILE} v WHERE v.VOUDATE = %1 AND v.EXCHANGE = ? "
                                        "AND v.VOUTYPE = ? AND %2")
                             .arg(db.dialect().dateParam(), kWaiting),
                         {p.day, p.exchange, p.type})
            .toLongLong();
    qint64 n = 0;
    // 1200 vouchers take three statements, of 500, 500 and 200 control numbers.
    for (qsizetype i = 0; i < p.vouchers.size(); i += kListChunk) {
        const QList<VoucherKey> part = p.vouchers.mid(i, kListChunk);
        QVariantList binds;
        for (const VoucherKey &k : part)
            binds << k.controlNo;
        // The statement selects by control number alone, which may also find rows of another
        // exchange, type or date. Only groups whose full key is in this set are added to the
        // count.
        QSet<QString> keys;
        for (const VoucherKey &k : part)
            keys.insert(QStringLiteral("%1|%2|%3|%4").arg(k.exchange, k.type, k.date.toString(Qt::ISODate)).arg(k.controlNo));
        for (auto q = db.query(QStringLiteral("SELECT v.EXCHANGE, v.VOUTYPE, v.VOUDATE, v.CONTROLNO, COUNT(*) FROM {VOUFILE} v "
                                              "WHERE v.CONTROLNO IN (%1) AND %2 GROUP BY v.EXCHANGE, v.VOUTYPE, v.VOUDATE, v.CONTROLNO")
                                   .arg(placeholders(part.size()), kWaiting),
                               binds);
             q.next();)
            if (keys.contains(QStringLiteral("%1|%2|%3|%4").arg(q.text(0), q.text(1), q.date(2).toString(Qt::ISODate)).arg(q.integer(3))))
                n += q.integer(4);
    }
    return n;
}

// Who released the days last, for a refusal of vouchers found released
// already: " (NSE 05-04-2024 was last given voucher releases by OPER2 on
// 05-04-2024 at 16:30:05)"; empty when no release is known.
QString releasedBy(Database &db, const QList<QPair<QString, QDate>> &days)
{
    // A day whose last run was not a voucher release adds nothing, so the text can stay empty even
    // when days are given.
    QStringList said;
    for (const auto &[exchange, date] : days) {
        const DayTaken last = DaySoFar(db, DayRun::VoucherRelease, exchange, date);
        if (last.lastWas(DayRun::VoucherRelease))
            said << LastTakenText(DayRun::VoucherRelease, exchange, date, last);
    }
    return said.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(said.join(QStringLiteral("; ")));
}

// Fills the days and their release counts from the vouchers, which must be in the plan by then.
// Several vouchers of one exchange and date give one day.
void collectDays(Database &db, VoucherReleasePlan &p)
{
    QSet<QPair<QString, QDate>> days;
    for (const VoucherKey &k : p.vouchers)
        days.insert({k.exchange, k.date});
    p.days = QList<QPair<QString, QDate>>(days.cbegin(), days.cend());
    // A QSet has no fixed order. Sorting by exchange, then date, makes every ticked plan take its
    // days in the same sequence, so two runs sharing days do not each wait for a day the other
    // holds.
    std::sort(p.days.begin(), p.days.end());
    // Appended in the order of the days: applyVoucherRelease pairs the two lists by index.
    for (const auto &[exchange, date] : std::as_const(p.days))
        p.releasesSoFar << DayRunsSoFar(db, DayRun::VoucherRelease, exchange, date);
}

} // namespace voucherreleaserun
using namespace voucherreleaserun;

QList<WaitingLine> waitingLines(Database &db, const WaitingFilter &f)
{
    QString sql = QStringLiteral("SELECT v.VOUTYPE, v.CLIENTCODE, v.NARR, v.CHQNO, v.DEBIT, v.CREDIT, v.BRANCHID, v.USERID, "
                                 "v.VOUFILE_ID, v.CONTROLNO FROM {VOUFILE} v WHERE v.EXCHANGE = ? AND ")
                  + kWaiting;
    // The binds must follow the order of the question marks: exchange, then date, then type, each
    // added together with its condition.
    QVariantList binds{f.exchange};
    if (f.date.isValid()) {
        sql += QStringLiteral(" AND v.VOUDATE = ") + db.dialect().dateParam();
        binds << f.date;
    }
    if (!f.type.isEmpty()) {
        sql += QStringLiteral(" AND v.VOUTYPE = ?");
        binds << f.type;
    }
    QList<WaitingLine> out;
    for (auto q = db.query(sql + QStringLiteral(" ORDER BY v.CONTROLNO, v.VOUFILE_ID"), binds); q.next();) {
        WaitingLine l;
        l.type = q.text(0);
        l.client = q.text(1);
        l.narr = q.text(2);
        // A NULL cheque number stays an empty QVariant, which keeps it apart from a stored 0.
        l.cheque = q.value(3).isNull() ? QVariant() : QVariant(q.integer(3));
        l.debit = q.decimal(4);
        l.credit = q.decimal(5);
        l.branchId = q.text(6);
        l.user = q.text(7);
        l.key = q.integer(8);
        l.controlNo = q.integer(9);
        out << l;
    }
    return out;
}

QDate waitingLineDate(Database &db, qint64 key)
{
    return db::Query::toDate(db.scalar(QStringLiteral("SELECT VOUDATE FROM {VOUFILE} WHERE VOUFILE_ID = ?"), {key}));
}

QStringList voucherTypeCodes(Database &db)
{
    QStringList out;
    for (auto q = db.query(QStringLiteral("SELECT DISTINCT VOU_TYPE FROM {VOUTYPE} WHERE VOU_TYPE IS NOT NULL ORDER BY VOU_TYPE"));
         q.next();)
        out << q.text(0);
    return out;
}

VoucherReleasePlan planTickedRelease(Database &db, const QList<qint64> &lineKeys, const QString &user, const QString &machineIp,
                                     const QString &company)
{
    if (lineKeys.isEmpty())
        throw Refusal(QStringLiteral("Tick the vouchers to release first."), QStringLiteral("Grid1"));
    VoucherReleasePlan p;
    p.user = user;
    p.machineIp = machineIp;
    p.company = company;
    // DISTINCT works only within one statement. A voucher with one ticked line among the first 500
    // keys and another among the next would come back twice, and its lines would then be counted
    // twice.
    QSet<QString> seen;
    for (qsizetype i = 0; i < lineKeys.size(); i += kListChunk) {
        const QList<qint64> part = lineKeys.mid(i, kListChunk);
        QVariantList binds;
        for (qint64 k : part)
            binds << k;
        // the vouchers of the ticked lines that still wait, each once, with the exchange it was saved under
        for (auto q = db.query(QStringLiteral("SELECT DISTINCT v.VOUDATE, v.VOUTYPE, v.EXCHANGE, v.CONTROLNO FROM {VOUFILE} v "
                                              "WHERE v.VOUFILE_ID IN (%1) AND %2 ORDER BY v.CONTROLNO, v.VOUTYPE")
                                   .arg(placeholders(part.size()), kWaiting),
                               binds);
             q.next();) {
            const VoucherKey k{q.date(0), q.text(1), q.text(2), q.integer(3), QString()};
            const QString id = QStringLiteral("%1|%2|%3|%4").arg(k.exchange, k.type, k.date.toString(Qt::ISODate)).arg(k.controlNo);
            if (!seen.contains(id)) {
                seen.insert(id);
                p.vouchers << k;
            }
        }
    }
    if (p.vouchers.isEmpty()) {
        // whoever released them: the days of the ticked lines' vouchers
        QList<QPair<QString, QDate>> days;
        // The waiting condition is left out here, since no ticked line meets it any more. The
        // first 500 keys are enough because the days serve only the wording of the refusal.
        QVariantList binds;
        for (qint64 k : lineKeys.mid(0, kListChunk))
            binds << k;
        for (auto q = db.query(QStringLiteral("SELECT DISTINCT v.EXCHANGE, v.VOUDATE FROM {VOUFILE} v WHERE v.VOUFILE_ID IN (%1) "
                                              "ORDER BY v.EXCHANGE, v.VOUDATE")
                                   .arg(placeholders(binds.size())),
                               binds);
             q.next();)
            days << qMakePair(q.text(0), q.date(1));
        throw Refusal(QStringLiteral("The ticked vouchers are released already%1: press Show.").arg(releasedBy(db, days)),
                      QStringLiteral("Command1"));
    }
    collectDays(db, p);
    // Counts all waiting lines of the vouchers, not just the ticked ones: one tick on a voucher of
    // three waiting lines gives 3.
    p.lines = countLines(db, p);
    return p;
}

VoucherReleasePlan planDayRelease(Database &db, const QString &exchange, const QString &dateText, const QString &type,
                                  const QString &user, const QString &machineIp, const QString &company)
{
    if (type.isEmpty() || type == QLatin1String("All"))
        throw Refusal(QStringLiteral("Choose the voucher type to release."), QStringLiteral("Combo1"));
    const std::optional<QDate> day = DateText::parse(dateText.trimmed());
    if (!day)
        throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("Text1"));
    VoucherReleasePlan p;
    p.user = user;
    p.machineIp = machineIp;
    p.company = company;
    p.exchange = exchange;
    p.day = *day;
    p.type = type;
    // The day's releases are counted before its vouchers are read: a release
    // committed in between is then one the release finds since, and names.
    p.days = {qMakePair(exchange, *day)};
    // One count for the one day, so that the index pairing holds for this plan too.
    p.releasesSoFar = {DayRunsSoFar(db, DayRun::VoucherRelease, exchange, *day)};
    // the vouchers and their lines counted in one read
    p.vouchers = UnpostedVouchers(db, *day, type, exchange, &p.lines);
    if (p.vouchers.isEmpty())
        throw Refusal(QStringLiteral("No %1 voucher of %2 waits for release on %3%4.")
                          .arg(type, exchange, dateText.trimmed(), releasedBy(db, p.days)),
                      QStringLiteral("Text1"));
    return p;
}

QString releaseQuestion(const VoucherReleasePlan &p)
{
    return QStringLiteral("Release %1 voucher(s) of %2 line(s) to the ledger?").arg(p.vouchers.size()).arg(p.lines);
}

VoucherSetResult applyVoucherRelease(Database &db, const VoucherReleasePlan &p)
{
    db::Transaction tx(db);
    // who released vouchers of the days since the question
    QStringList releasers;
    // The days are taken before the recount, so that another release working through the same days
    // cannot change the vouchers between the count and the posting.
    for (qsizetype i = 0; i < p.days.size(); ++i) {
        const DayTaken taken = TakeDay(db, DayRun::VoucherRelease, p.days[i].first, p.days[i].second, p.user);
        const QString who = DateText::whoAndWhen(taken.lastUser, taken.lastRun);
        // With 2 releases when planned and 3 now, one came in between and its user is named. A
        // higher number alone refuses nothing; it only supplies the names for the refusal below.
        if (taken.runsBefore > p.releasesSoFar.value(i) && !releasers.contains(who))
            releasers << who;
    }
    // Planned with 12 lines and now finding 9, the run stops here, before anything is posted.
    if (countLines(db, p) != p.lines)
        throw Refusal(releasers.isEmpty()
                          ? QStringLiteral("The vouchers changed meanwhile: press Show and release again.")
                          : QStringLiteral("The vouchers changed meanwhile, released by %1: press Show and release again.")
                                .arg(releasers.join(QStringLiteral(", "))));
    // Posts the vouchers listed in the plan without reading the list anew, inside the transaction
    // that holds the days.
    const VoucherSetResult r =
        PostVoucherSet(db, p.vouchers, VoucherNumbering::ByDay, {p.machineIp, VoucherValueDateFromEntry(p.company)});
    tx.commit();
    return r;
}

// The figures are those the posting returned, not the planned ones.
QString releaseDone(const VoucherReleasePlan &, const VoucherSetResult &r)
{
    return QStringLiteral("Voucher Released Successfully\n%1 voucher(s) of %2 line(s) released, %3 ledger row(s) written.")
        .arg(r.vouchers)
        .arg(r.lines)
        .arg(r.ledgerRows);
}

} // namespace kovra::accounts
