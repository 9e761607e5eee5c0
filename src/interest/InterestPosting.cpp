/*
 * Turns computed interest into ledger entries in PARTYTRN, one per client and pair of states, and
 * removes such entries again together with their vouchers. Both jobs take two steps: a plan
 * function checks the input and gathers the figures for a question, then an apply function does
 * the work in one transaction, under a lock for the exchange and the cycle's end date. Entries are
 * found again by the cycle prefix of their bill number and the control number their lines share,
 * so the writing and the finding must agree on both. The plan carries the state between the steps:
 * applyPosting compares it with the ledger and with a fresh computation, and refuses if they
 * differ. A refusal is an exception that leaves the transaction uncommitted, so the ledger stays
 * as it was.
 */
#include "interest/InterestPosting.h"

#include "common/DataLocks.h"
#include "common/DayLock.h"
#include "common/Numbering.h"
#include "common/PostedBy.h"
#include "core/DateText.h"
#include "core/Refusal.h"
#include "db/BulkLoad.h"
#include "db/Clock.h"
#include "db/Dialect.h"

#include <QLocale>
#include <QMap>
#include <QSet>

namespace kovra::interest {

// A named namespace: the folder is built as one unity source.
namespace interestposting_detail {

// Names the number series that writeEntries draws from and also starts the printed number in
// gstBillNo; the two must stay the same for a number to belong to its series.
const QString kGstPrefix = QStringLiteral("PED");

// The condition on a ledger alias `p` that picks the client lines of the
// cycle's entries in the scope, with its bound values.
QString clientLines(const CycleScope &s, const QString &p, QVariantList &binds)
{
    const QString prefix = cycleBillPrefix(s.cycleNo);
    // The values must be bound in the order of the question marks: prefix, exchange, then whatever
    // the client condition adds.
    binds << prefix << s.exchange;
    // Comparing the first characters, rather than using LIKE, keeps a "%" or "_" in a cycle number
    // literal. TRNSLNO = 1 marks the client's own line, which writeEntries writes once per entry,
    // so counting these lines counts entries.
    QString where = QStringLiteral("SUBSTR(%1.BILLNO, 1, %2) = ? AND %1.TRNSLNO = 1 AND %1.EXCHANGE = ?").arg(p).arg(prefix.size());
    if (s.clients.narrows())
        where += QStringLiteral(" AND ") + s.clients.condition(p + QStringLiteral(".PARTY_CD"), binds);
    return where;
}

// The cycle's vouchers of the exchange in the scope, on alias `v`.
QString cycleVouchers(const CycleScope &s, const QString &v, QVariantList &binds)
{
    const QString prefix = cycleBillPrefix(s.cycleNo);
    binds << prefix << s.exchange;
    QString where = QStringLiteral("SUBSTR(%1.VOUNO, 1, %2) = ? AND %1.EXCHANGE = ?").arg(v).arg(prefix.size());
    // A narrowed scope selects whole vouchers: the subquery finds the control numbers that have a
    // line of a client in the scope, and the outer query takes the lines under those numbers,
    // whatever their CLIENTCODE. The prefix and exchange are bound a second time for the
    // subquery's own placeholders.
    if (s.clients.narrows()) {
        binds << prefix << s.exchange;
        where += QStringLiteral(" AND %1.CONTROLNO IN (SELECT w.CONTROLNO FROM {VOUFILE} w WHERE SUBSTR(w.VOUNO, 1, %2) = ? "
                                "AND w.EXCHANGE = ? AND ")
                     .arg(v)
                     .arg(prefix.size());
        where += s.clients.condition(QStringLiteral("w.CLIENTCODE"), binds) + QLatin1Char(')');
    }
    return where;
}

// The entries' lines: every line sharing a control number with a client line of the scope.
QString entryLines(const CycleScope &s, QVariantList &binds)
{
    const QString prefix = cycleBillPrefix(s.cycleNo);
    // Bound before clientLines runs, because the outer SUBSTR placeholder stands before those of
    // the subquery. The outer test also leaves alone a line that shares a control number but has
    // another cycle's bill number.
    binds << prefix;
    return QStringLiteral("SUBSTR(t.BILLNO, 1, %1) = ? AND t.CONTROLNO IN (SELECT c.CONTROLNO FROM {PARTYTRN} c WHERE %2)")
        .arg(prefix.size())
        .arg(clientLines(s, QStringLiteral("c"), binds));
}

struct EntryCount {
    qint64 entries = 0, lines = 0, vouchers = 0;
    QList<QDate> days;
};

// Entries and days come from the client lines grouped by date: 3 on one day and 2 on another give
// 5 entries and 2 days. Lines also include the contra lines, so they exceed the entries.
EntryCount countEntries(db::Database &db, const CycleScope &s)
{
    EntryCount n;
    QVariantList b;
    const QString client = clientLines(s, QStringLiteral("c"), b);
    for (auto q = db.query(QStringLiteral("SELECT c.WDATE, COUNT(*) FROM {PARTYTRN} c WHERE %1 GROUP BY c.WDATE ORDER BY c.WDATE")
                               .arg(client),
                           b);
         q.next();) {
        n.days << q.date(0);
        n.entries += q.value(1).toLongLong();
    }
    QVariantList lb;
    n.lines = db.scalar(QStringLiteral("SELECT COUNT(*) FROM {PARTYTRN} t WHERE ") + entryLines(s, lb), lb).toLongLong();
    QVariantList vb;
    n.vouchers = db.scalar(QStringLiteral("SELECT COUNT(*) FROM {VOUFILE} v WHERE ") + cycleVouchers(s, QStringLiteral("v"), vb), vb)
                     .toLongLong();
    return n;
}

CycleScope scopeOf(const PostingPlan &p)
{
    // Usable once the plan's calc holds its cycle number, exchange and clients; in planPosting
    // that is after checkInterest and the assignment of cycleNo that follows it.
    return {p.calc.cycleNo, p.calc.exchange, p.calc.sources.clients};
}

// The scope's entries: the control number and user of each client line,
// by control number.
QList<QPair<qint64, QString>> entriesOf(db::Database &db, const CycleScope &s)
{
    QList<QPair<qint64, QString>> out;
    QVariantList b;
    const QString client = clientLines(s, QStringLiteral("c"), b);
    for (auto q = db.query(QStringLiteral("SELECT c.CONTROLNO, c.USERID FROM {PARTYTRN} c WHERE %1 ORDER BY c.CONTROLNO, c.USERID")
                               .arg(client),
                           b);
         q.next();)
        out.append({q.integer(0), q.text(1)});
    return out;
}

QString entriesText(qint64 n) { return n == 1 ? QStringLiteral("1 entry") : QStringLiteral("%1 entries").arg(n); }

// The entries the question counted must be the scope's entries still: an
// entry posted since (by a posting of another operator that answered its own
// question first) or gone since (a deletion) stops the posting, which would
// otherwise replace what the operator never saw.
void refuseEntriesSinceQuestion(db::Database &db, const PostingPlan &p, const DayTaken &taken)
{
    const QList<QPair<qint64, QString>> now = entriesOf(db, scopeOf(p));
    // Control numbers identify the entries. With 10 and 11 counted at the question and 11 and 12
    // found now, 12 has appeared and 11 is still there.
    const QSet<qint64> counted(p.earlierControls.cbegin(), p.earlierControls.cend());
    QStringList posters;
    qint64 appeared = 0, still = 0;
    for (const auto &[control, user] : now) {
        if (counted.contains(control)) {
            ++still;
            continue;
        }
        ++appeared;
        const QString who = user.isEmpty() ? QStringLiteral("another operator") : user;
        if (!posters.contains(who))
            posters << who;
    }
    // The entries carry no stamp of their own: when is the last run of the
    // cycle's hold, said where that run was one of theirs.
    const QString when = taken.lastRun.isValid() && (appeared == 0 || posters.contains(taken.lastUser))
                             ? QStringLiteral(" on %1 at %2").arg(DateText::format(taken.lastRun.date()),
                                                                  taken.lastRun.time().toString(QStringLiteral("HH:mm:ss")))
                             : QString();
    // Appeared entries are reported first, so when some came and others went the message names who
    // posted. If 10 and 11 were counted and just 11 is left, nothing appeared, "still" is 1
    // against 2, and the second refusal reports 1 entry deleted.
    if (appeared > 0)
        throw Refusal(QStringLiteral("%1 posted %2 of interest cycle %3 for %4%5 since the question: nothing was posted. "
                                     "Look at them first; post again only to replace them.")
                          .arg(posters.join(QStringLiteral(", ")), entriesText(appeared), p.cycle.number, p.calc.exchange, when),
                      QString(), QStringLiteral("Validate"));
    if (still != qint64(p.earlierControls.size()))
        throw Refusal(QStringLiteral("%1 deleted %2 of interest cycle %3 for %4%5 since the question: nothing was posted. "
                                     "Look at the cycle first; post again only if it is still wanted.")
                          .arg(taken.lastUser.isEmpty() ? QStringLiteral("Another operator") : taken.lastUser,
                               entriesText(qint64(p.earlierControls.size()) - still), p.cycle.number, p.calc.exchange, when),
                      QString(), QStringLiteral("Validate"));
}

EntryCount deleteEntries(db::Database &db, const CycleScope &s)
{
    // Counted before deleting, since the days and the number of entries can't be read afterwards.
    // The line and voucher counts are then replaced by what the two DELETE statements report.
    // Callers test the returned days for a lock after the deletion and depend on their transaction
    // to undo it.
    EntryCount n = countEntries(db, s);
    QVariantList lb;
    n.lines = db.exec(QStringLiteral("DELETE FROM {PARTYTRN} WHERE PARTYTRN_ID IN (SELECT t.PARTYTRN_ID FROM {PARTYTRN} t WHERE %1)")
                          .arg(entryLines(s, lb)),
                      lb);
    QVariantList vb;
    n.vouchers = db.exec(QStringLiteral("DELETE FROM {VOUFILE} WHERE VOUFILE_ID IN (SELECT v.VOUFILE_ID FROM {VOUFILE} v WHERE %1)")
                             .arg(cycleVouchers(s, QStringLiteral("v"), vb)),
                         vb);
    return n;
}

// Entries dated in a locked period are never removed.
void refuseLockedEntries(db::Database &db, const EntryCount &n, const QString &user, const QString &exchange)
{
    for (const QDate &d : n.days)
        if (IsTradeLocked(db, d, user, exchange))
            throw Refusal(DataLockedMessage + QStringLiteral("(interest entries of %1)").arg(DateText::format(d)), QString(),
                          QStringLiteral("Validate"), Messages::Icon::Critical);
}

// A row of INTDETAIL stands for DAYS equal days, so its daily amounts are multiplied before
// summing. Rounding is done on the sum: 1.234 for 3 days gives 3.702, posted as 3.70, where
// rounding each day first would give 3.69. A client whose state changed within the period gets one
// group, and so one entry, per pair of states.
QList<PostingGroup> readGroups(db::Database &db, qint64 run)
{
    QList<PostingGroup> out;
    const db::Dialect &d = db.dialect();
    QStringList sums;
    // The order here is the order of the selected columns from the fifth on, and must match the
    // pointers in "amounts" below; a tax added to one list alone would shift the amounts after it.
    for (const char *c : {"INTT", "STAX", "SBC", "KKC", "CGST", "SGST", "IGST", "UTT"})
        sums << QStringLiteral("ROUND(%1, 2)").arg(d.sumOfAmounts(QStringLiteral("COALESCE(i.%1, 0) * i.DAYS").arg(QLatin1String(c))));
    // HAVING drops a group whose interest rounds to zero, such as 0.004, even if it has taxes. The
    // inner join drops a code that has no row in CUPARTYMST.
    for (auto q = db.query(QStringLiteral("SELECT i.CODE, m.PAR_NAME, i.CLIENT_STATECD, i.DEALING_STATECD, %1 "
                                          "FROM {INTDETAIL} i JOIN {CUPARTYMST} m ON m.PAR_CODE = i.CODE WHERE i.RUNNO = ? "
                                          "GROUP BY i.CODE, m.PAR_NAME, i.CLIENT_STATECD, i.DEALING_STATECD "
                                          "HAVING ROUND(%2, 2) <> 0 ORDER BY i.CODE, i.CLIENT_STATECD, i.DEALING_STATECD")
                               .arg(sums.join(QStringLiteral(", ")), d.sumOfAmounts(QStringLiteral("COALESCE(i.INTT, 0) * i.DAYS"))),
                           {run});
         q.next();) {
        PostingGroup g;
        g.code = q.text(0);
        g.name = q.text(1);
        g.clientState = q.text(2);
        g.dealingState = q.text(3);
        Decimal *amounts[] = {&g.intt, &g.stax, &g.sbc, &g.kkc, &g.cgst, &g.sgst, &g.igst, &g.utt};
        // Rounded again as Decimal, so that later sums and comparisons work on exactly two places
        // whatever form the database returned.
        for (int i = 0; i < 8; ++i)
            *amounts[i] = q.decimal(4 + i).roundHalfAway(2);
        out << g;
    }
    return out;
}

// The groups that reach the minimum (|INTT| at least; 0 posts every one).
QList<PostingGroup> atLeast(const QList<PostingGroup> &all, const Decimal &minimum, int &below)
{
    QList<PostingGroup> out;
    below = 0;
    for (const PostingGroup &g : all) {
        // Compared without its sign, as interest may be a charge or a credit. With a minimum of
        // 10, -12.50 and -10.00 are kept while -9.99 is left out and counted in "below".
        const Decimal a = g.intt < Decimal() ? -g.intt : g.intt;
        if (minimum.isZero() || a >= minimum)
            out << g;
        else
            ++below;
    }
    return out;
}

// One counter line of an entry: the account that takes the amount, still signed as on the client's
// side. "gst" selects the narration and the BROK figure in writeEntries; "what" is the word for
// refusal messages.
struct Contra {
    QString account;
    Decimal amount;
    bool gst = false;
    const char *what = "interest";
};

// The interest is always first, and refuseMissingAccounts relies on that position. Taxes follow
// only when the calculation has them, and without the zero ones, so an unused tax needs no
// account. For an entry to balance, the amounts returned here must add up to g.total(), which is
// the client's line.
QList<Contra> contrasOf(const PostingPlan &p, const PostingGroup &g)
{
    QList<Contra> c{{p.controlAccount, g.intt, false, "interest"}};
    if (!p.calc.taxes)
        return c;
    // The four GST accounts are formed from the dealing state, for example "CGST-" plus the state;
    // the older taxes use the accounts held in the plan.
    const QString st = g.dealingState;
    const QList<Contra> taxes = {{p.staxAccount, g.stax, false, "service tax"},
                                 {p.sbcAccount, g.sbc, false, "SBC"},
                                 {p.kkcAccount, g.kkc, false, "KKC"},
                                 {QStringLiteral("CGST-") + st, g.cgst, true, "CGST"},
                                 {QStringLiteral("SGST-") + st, g.sgst, true, "SGST"},
                                 {QStringLiteral("IGST-") + st, g.igst, true, "IGST"},
                                 {QStringLiteral("UTT-") + st, g.utt, true, "UTT"}};
    for (const Contra &t : taxes)
        if (!t.amount.isZero())
            c << t;
    return c;
}

// Every entry needs a dealing state (its GST invoice series) and every
// charge of it an account of the account master.
void refuseMissingAccounts(db::Database &db, const PostingPlan &p)
{
    QStringList noState;
    QMap<QString, QString> needed; // account -> what it takes
    for (const PostingGroup &g : p.groups) {
        if (g.dealingState.isEmpty()) {
            noState << g.code;
            continue;
        }
        const QList<Contra> contras = contrasOf(p, g);
        // Starts at 1 because the first contra is the interest's control account, which
        // checkPostingBoxes looks up.
        for (int i = 1; i < contras.size(); ++i) {
            const Contra &c = contras[i];
            if (c.account.isEmpty())
                throw Refusal(QStringLiteral("The %1 account of exchange %2 is missing: the interest of %3 cannot be posted!")
                                  .arg(QLatin1String(c.what), p.calc.exchange, g.code),
                              QStringLiteral("Combo3"));
            needed.insert(c.account, QLatin1String(c.what));
        }
    }
    // Clients without a state are gathered first so that one message names them all, while an
    // empty tax account stops at the first client that needs it.
    if (!noState.isEmpty())
        throw Refusal(QStringLiteral("No dealing state for %1: set the branch's state or the exchange's default state.")
                          .arg(noState.join(QStringLiteral(", "))),
                      QString());
    // The map holds an account once however many groups use it, so 500 entries of one state cost
    // one lookup per tax account rather than 500.
    for (auto it = needed.cbegin(); it != needed.cend(); ++it)
        if (!db.exists(QStringLiteral("SELECT 1 FROM {CUPARTYMST} WHERE PAR_CODE = ?"), {it.key()}))
            throw Refusal(QStringLiteral("The %1 account %2 is not in the account master: the interest cannot be posted!")
                              .arg(it.value(), it.key()),
                          QStringLiteral("Combo3"));
}

// Checks that hold again inside the posting's transaction.
void checkPostingBoxes(db::Database &db, const PostingPlan &p)
{
    // Reads just the control account, posting date, user and exchange of the plan, which lets
    // planPosting call it before the rest is filled in.
    if (!db.exists(QStringLiteral("SELECT 1 FROM {CUPARTYMST} WHERE PAR_CODE = ?"), {p.controlAccount}))
        throw Refusal(QStringLiteral("Invalid Code!"), QStringLiteral("Text6"));
    if (IsTradeLocked(db, p.postingDate, p.calc.user, p.calc.exchange))
        throw Refusal(DataLockedMessage, QStringLiteral("Text7"), QStringLiteral("Validate"), Messages::Icon::Critical);
    // The same date placeholder stands twice in the condition, hence the date bound twice. The
    // first and last day of the financial year both count as inside.
    const QString dp = db.dialect().dateParam();
    if (!db.exists(QStringLiteral("SELECT 1 FROM {CUPARA} WHERE EXCHANGE = ? AND FINYRFROM <= %1 AND FINYRTO >= %1").arg(dp),
                   {p.calc.exchange, p.postingDate, p.postingDate}))
        throw Refusal(QStringLiteral("Posting Date should be in Financial Year!"), QStringLiteral("Text7"));
}

// Writes the plan's groups as they are and returns the number of ledger lines. It must run inside
// the caller's transaction, so that the serials taken and the lines written stand or fall
// together.
qint64 writeEntries(db::Database &db, const PostingPlan &p)
{
    // Serials per dealing state in posting order, taken at once from the series.
    QMap<QString, qint64> perState, next;
    for (const PostingGroup &g : p.groups)
        ++perState[g.dealingState];
    // One call per state reserves a block, and the result is used as its first serial. With groups
    // of states A, B, A, state A is asked for 2: if it gets 41, its entries take 41 and 42, while
    // B counts in its own series.
    for (auto it = perState.cbegin(); it != perState.cend(); ++it)
        next[it.key()] = NextGstBillNos(db, kGstPrefix, it.key(), p.postingDate, it.value());
    // One control number per entry, matched by index. All lines of an entry carry it, and
    // entryLines needs that to find the contra lines again from the client line.
    const QList<qint64> controls = db.nextSequences(p.groups.size());
    const QString exchange = p.calc.exchange, segment = exchange + QStringLiteral("-SX");
    const QString narration = entryNarration(p.narration, p.calc.from, p.calc.to);
    // Values are loaded by position: the calls inside "line" below must follow this column list
    // one for one, including the null and the zeros.
    db::BulkLoad load(db, QStringLiteral("PARTYTRN"),
                      {QStringLiteral("PARTY_CD"), QStringLiteral("WDATE"), QStringLiteral("NARR"), QStringLiteral("DEBIT"),
                       QStringLiteral("CREDIT"), QStringLiteral("BILLNO"), QStringLiteral("TRN_TYPE"), QStringLiteral("QTY"),
                       QStringLiteral("RATE"), QStringLiteral("VALUE_DATE"), QStringLiteral("MKT_RATE"), QStringLiteral("TRN_FLAG"),
                       QStringLiteral("BROK"), QStringLiteral("STAX"), QStringLiteral("SETTNO"), QStringLiteral("TRNSLNO"),
                       QStringLiteral("POSTED"), QStringLiteral("USERID"), QStringLiteral("CONTROLNO"), QStringLiteral("SBILLNO"),
                       QStringLiteral("EXCHANGE"), QStringLiteral("ETAX_CLIENT"), QStringLiteral("DEALING_STATECD"),
                       QStringLiteral("CLIENT_STATECD"), QStringLiteral("GSTNO"), QStringLiteral("GSTBILLNO"), QStringLiteral("SEGMENT"),
                       QStringLiteral("CHNGDATE"), QStringLiteral("CHNGTIME")});
    // Stamped, so that a posting that replaces them can say whose they were and when.
    const QDate today = db::Clock::today(db);
    const QString now = db::Clock::now(db).time().toString(QStringLiteral("HH:mm:ss"));
    qint64 row = 0;
    for (int e = 0; e < p.groups.size(); ++e) {
        const PostingGroup &g = p.groups[e];
        const qint64 serial = next[g.dealingState]++;
        // Must begin exactly as cycleBillPrefix builds it. Otherwise a later posting or deletion
        // of the cycle would not find these entries.
        const QString bill = QStringLiteral("PEN/%1/%2").arg(p.cycle.number, g.code);
        const Decimal base = g.intt < Decimal() ? -g.intt : g.intt;
        // A credit is positive: each line stands on the side of its own sign,
        // so the entry balances whatever the signs of its charges.
        auto line = [&](const QString &party, const QString &narr, const Decimal &credit, int slno, bool contra, bool gst) {
            load.beginRow(++row);
            load.text(party);
            load.date(p.postingDate);
            load.text(narr);
            // Exactly one side is filled unless the amount is zero. Interest of -100 with CGST and
            // SGST of -9 each makes a client line of -118, a debit of 118; the contras are passed
            // negated and become credits of 100, 9 and 9.
            load.number(credit < Decimal() ? -credit : Decimal());
            load.number(credit > Decimal() ? credit : Decimal());
            load.text(bill);
            load.text(QStringLiteral("V"));
            load.number(Decimal());
            load.number(Decimal());
            load.date(p.postingDate);
            load.number(Decimal());
            load.text(QStringLiteral("V"));
            // GST lines carry the entry's interest without its sign in BROK beside the tax itself;
            // other lines carry zero.
            load.number(gst ? base : Decimal());
            load.number(Decimal());
            load.text(QStringLiteral("N"));
            load.integer(slno);
            load.text(QStringLiteral("Y"));
            load.text(p.calc.user);
            load.integer(controls[e]);
            load.text(bill);
            load.text(exchange);
            // A contra line stands under the account's code, so the client it belongs to is
            // recorded here; the client's own line leaves it null.
            if (contra)
                load.text(g.code);
            else
                load.null();
            load.text(g.dealingState);
            load.text(g.clientState);
            load.integer(serial);
            load.text(gstBillNo(g.dealingState, p.postingDate, serial));
            load.text(segment);
            load.date(today);
            load.text(now);
        };
        // The client line alone gets serial 1, the mark that clientLines searches for; the contras
        // below all share 2.
        line(g.code, narration, g.total(), 1, false, false);
        for (const Contra &c : contrasOf(p, g))
            line(c.account, c.gst ? gstNarration(g.code, g.name, p.calc.from, p.calc.to) : narration, -c.amount, 2, true, c.gst);
    }
    return load.finish();
}

} // namespace interestposting_detail

using namespace interestposting_detail;

// The closing slash keeps cycles apart: "PEN/1/" does not match a bill of cycle 12, which begins
// "PEN/12/".
QString cycleBillPrefix(const QString &cycleNo)
{
    return QStringLiteral("PEN/") + cycleNo + QLatin1Char('/');
}

// Returns the number and period as stored, so callers continue with the table's value and not the
// typed one. The lookup also catches a cycle removed after it was chosen.
accounts::InterestCycle selectedCycle(db::Database &db, const QString &cycleNo, const QString &noneText)
{
    if (cycleNo.trimmed().isEmpty())
        throw Refusal(noneText, QString(), QStringLiteral("Message"));
    auto q = db.query(QStringLiteral("SELECT CYCLENO, PERIODFROM, PERIODTO FROM {INTCYCLE} WHERE CYCLENO = ?"), {cycleNo.trimmed()});
    if (!q.next())
        throw Refusal(QStringLiteral("Interest cycle %1 does not exist any more: select a cycle again.").arg(cycleNo.trimmed()));
    return {q.text(0), q.date(1), q.date(2)};
}

QString entryNarration(const QString &narration, const QDate &from, const QDate &to)
{
    // Joined piece by piece rather than through arg(), so a "%1" typed in the narration stays as
    // typed.
    return narration + QStringLiteral("( From ") + DateText::format(from) + QStringLiteral(" To ") + DateText::format(to) + QLatin1Char(')');
}

QString gstNarration(const QString &code, const QString &name, const QDate &from, const QDate &to)
{
    return code + QLatin1Char('-') + name + QLatin1Char('(') + DateText::format(from) + QStringLiteral(" To ") + DateText::format(to)
           + QLatin1Char(')');
}

QString gstBillNo(const QString &dealingState, const QDate &postingDate, qint64 serial)
{
    // The C locale keeps the month name English on any workstation. State XX, a posting in March
    // 2025 and serial 42 give "PEDXXMAR25/42".
    return kGstPrefix + dealingState + QLocale::c().toString(postingDate, QStringLiteral("MMMyy")).toUpper() + QLatin1Char('/')
           + QString::number(serial);
}

// Checks run from the typed boxes to the database and end with the trial computation, so a simple
// mistake is refused before the long work. The ledger is left unchanged; the returned plan is what
// the operator confirms and applyPosting carries out.
PostingPlan planPosting(db::Database &db, const PostingInputs &in, qint64 previousRun)
{
    PostingPlan p;
    const auto date = DateText::parse(in.postingDate.trimmed());
    if (!date)
        throw Refusal(QStringLiteral("Invalid Or Blank Posting Date"), QStringLiteral("Text7"), QStringLiteral("Message"));
    p.postingDate = *date;
    p.narration = in.narration.trimmed();
    if (p.narration.isEmpty())
        throw Refusal(QStringLiteral("Narration should not Balank."), QStringLiteral("Text8"), QStringLiteral("Message"));
    p.controlAccount = in.controlAccount.trimmed();
    if (p.controlAccount.isEmpty())
        throw Refusal(QStringLiteral("Invalid Or Blank Contra Code"), QStringLiteral("Text6"), QStringLiteral("Message"));
    // These two fields are filled early just for checkPostingBoxes; the result of checkInterest
    // replaces the whole calc further down.
    p.calc.exchange = in.calc.exchange.trimmed();
    p.calc.user = in.calc.user.toUpper();
    checkPostingBoxes(db, p);
    p.cycle = selectedCycle(db, in.calc.cycleNo, QStringLiteral("No Interest Cycle Selected."));

    // Text that is no number does not refuse the posting: the minimum becomes 0, which keeps all
    // groups, and minimumReset records that this happened.
    const auto minimum = Decimal::parse(in.minimum.trimmed());
    p.minimumReset = !minimum;
    p.minimum = minimum.value_or(Decimal());
    p.calc = checkInterest(db, in.calc);
    // Set after checkInterest, which has just replaced calc, and before scopeOf, which takes the
    // bill prefix from it.
    p.calc.cycleNo = p.cycle.number;
    const WindowParameters accounts = windowParameters(db, p.calc.exchange);
    p.sbcAccount = accounts.sbcControl;
    p.kkcAccount = accounts.kkcControl;
    // MAX gives a single row even when nothing matches; a null then becomes an empty account,
    // which refuseMissingAccounts rejects if service tax is charged.
    p.staxAccount = db.scalar(QStringLiteral("SELECT MAX(STAXCD) FROM {CUPARA} WHERE EXCHANGE = ?"), {p.calc.exchange}).toString();

    const EntryCount earlier = countEntries(db, scopeOf(p));
    refuseLockedEntries(db, earlier, p.calc.user, p.calc.exchange);
    p.earlierEntries = earlier.entries;
    // Kept by control number and not just as a count, so that applyPosting notices one entry
    // replaced by another.
    for (const auto &entry : entriesOf(db, scopeOf(p)))
        p.earlierControls << entry.first;
    p.previousRun = previousRun;
    {
        // the question's figures, computed and read, then rolled back
        prepareInterestWork(db);
        // Has no commit on purpose: the run's rows serve to read the groups and vanish at the end
        // of this block. The working tables are prepared before it, as computeInterest requires.
        db::Transaction figures(db);
        const qint64 run = db.nextSequence();
        computeInterest(db, p.calc, run);
        p.groups = atLeast(readGroups(db, run), p.minimum, p.belowMinimum);
    }
    refuseMissingAccounts(db, p);
    return p;
}

namespace {

// The client lines' sum and its parts: the interest and the taxes on it,
// signed as the balances (a charge to the client negative).
QString postedParts(const PostingPlan &p)
{
    // Interest of -100.00 with CGST and SGST of -9.00 each reads "-118.00 in all (interest
    // -100.00, GST -18.00". The older taxes are mentioned when their sum is not zero.
    Decimal total, intt, gst, older;
    for (const PostingGroup &g : p.groups) {
        total = total + g.total();
        intt = intt + g.intt;
        gst = gst + g.cgst + g.sgst + g.igst + g.utt;
        older = older + g.stax + g.sbc + g.kkc;
    }
    QString text = QStringLiteral("%1 in all (interest %2, GST %3").arg(total.toFixed(2), intt.toFixed(2), gst.toFixed(2));
    if (!older.isZero())
        text += QStringLiteral(", service tax and cesses %1").arg(older.toFixed(2));
    return text + QStringLiteral("; negative is charged to the clients)");
}

} // namespace

QString postingQuestion(const PostingPlan &p)
{
    QString q = QStringLiteral("Post the interest of cycle %1 (%2 To %3) on %4 for %5: %6 entries, %7?")
                    .arg(p.cycle.number, DateText::format(p.calc.from), DateText::format(p.calc.to), DateText::format(p.postingDate),
                         p.calc.exchange)
                    .arg(p.groups.size())
                    .arg(postedParts(p));
    if (p.belowMinimum > 0)
        q += QStringLiteral("\n%1 clients below the minimum are left out.").arg(p.belowMinimum);
    if (p.earlierEntries > 0)
        q += QStringLiteral("\nThe cycle's %1 earlier entries in this scope are replaced.").arg(p.earlierEntries);
    return q;
}

// The order matters: take the lock, repeat the checks, compare with the question, remove the old
// entries, compute again, compare, write. A refusal at any step before the commit restores the old
// entries and runs.
PostingResult applyPosting(db::Database &db, const PostingPlan &plan)
{
    PostingResult r;
    prepareInterestWork(db);
    db::Transaction tx(db);
    // One posting or deletion of a cycle and exchange at a time.
    const DayTaken taken = TakeDay(db, DayRun::Interest, plan.calc.exchange, plan.cycle.to, plan.calc.user);
    checkPostingBoxes(db, plan);
    // Read again under the lock. The lock was taken for the end date in the plan, so a cycle whose
    // period has moved must be refused, both for its figures and because the lock would be for the
    // wrong day.
    const accounts::InterestCycle now = selectedCycle(db, plan.cycle.number, QStringLiteral("No Interest Cycle Selected."));
    if (now.from != plan.cycle.from || now.to != plan.cycle.to)
        throw Refusal(QStringLiteral("Interest cycle %1 changed meanwhile: post again.").arg(plan.cycle.number));
    refuseEntriesSinceQuestion(db, plan, taken);
    {
        // Must come before the deletion, as the names are read from the very lines that it
        // removes.
        QVariantList b;
        const QString lines = clientLines(scopeOf(plan), QStringLiteral("t"), b);
        r.replacedBy = PostersOf(db, lines, b);
    }
    const EntryCount earlier = deleteEntries(db, scopeOf(plan));
    // Tests the days of the entries just deleted, which covers a period locked since the question;
    // the refusal brings them back.
    refuseLockedEntries(db, earlier, plan.calc.user, plan.calc.exchange);
    r.replaced = earlier.entries;
    dropReplacedRuns(db, plan.calc, plan.previousRun);
    r.run = db.nextSequence();
    // The plan was computed with the earlier entries still in the ledger, this run without them.
    // The comparison below therefore relies on the calculation leaving the cycle's own interest
    // entries out of the balances.
    computeInterest(db, plan.calc, r.run);
    int below = 0;
    const QList<PostingGroup> groups = atLeast(readGroups(db, r.run), plan.minimum, below);
    Decimal planned, found;
    for (const PostingGroup &g : plan.groups)
        planned = planned + g.total();
    for (const PostingGroup &g : groups)
        found = found + g.total();
    // Both the count and the exact total must agree. A plan of 3 entries and -354.00 is refused if
    // the new run gives 3 entries and -353.50.
    if (groups.size() != plan.groups.size() || found != planned)
        throw Refusal(QStringLiteral("The balances changed since the question (%1 entries, %2 now): post again.")
                          .arg(groups.size())
                          .arg(found.toFixed(2)));
    // Writes the plan's groups, the figures the operator agreed to; the new run's groups served
    // for the comparison.
    r.lines = writeEntries(db, plan);
    r.entries = plan.groups.size();
    r.interest = planned;
    tx.commit();
    return r;
}

QString postingDone(const PostingPlan &p, const PostingResult &r)
{
    // The posting re-checked the plan's sum, so its parts are the plan's.
    return QStringLiteral("Interest Posted Successfully.\nCycle %1 on %2: %3 entries (%4 ledger lines), %5; %6 earlier entries "
                          "replaced%7.")
        .arg(p.cycle.number, DateText::format(p.postingDate))
        .arg(r.entries)
        .arg(r.lines)
        .arg(postedParts(p))
        .arg(r.replaced)
        .arg(r.replaced ? PostedByNote(r.replacedBy) : QString());
}

DeletionPlan planDeletion(db::Database &db, const CycleScope &scope, const QString &user)
{
    DeletionPlan p;
    p.scope = scope;
    p.user = user.toUpper();
    p.cycle = selectedCycle(db, scope.cycleNo, QStringLiteral("Interest Cycle Not Selected."));
    // The stored number replaces the typed one, since the bill prefix is matched character by
    // character and a stray space would find nothing.
    p.scope.cycleNo = p.cycle.number;
    const EntryCount n = countEntries(db, p.scope);
    refuseLockedEntries(db, n, p.user, scope.exchange);
    p.entries = n.entries;
    p.lines = n.lines;
    p.vouchers = n.vouchers;
    return p;
}

QString deletionQuestion(const DeletionPlan &p)
{
    return QStringLiteral("Delete the interest of cycle %1 for %2: %3 entries (%4 ledger lines) and %5 voucher lines?")
        .arg(p.cycle.number, p.scope.exchange)
        .arg(p.entries)
        .arg(p.lines)
        .arg(p.vouchers);
}

// Locks the same exchange and cycle end as applyPosting, so a deletion and a posting of one cycle
// wait for each other. The result holds what was really deleted, which can differ from the counts
// in the question.
DeletionResult applyDeletion(db::Database &db, const DeletionPlan &p)
{
    db::Transaction tx(db);
    LockDay(db, DayRun::Interest, p.scope.exchange, p.cycle.to, p.user);
    const EntryCount n = deleteEntries(db, p.scope);
    // Runs after the deletion because the days come from it; a locked day throws before the commit
    // and the lines stay.
    refuseLockedEntries(db, n, p.user, p.scope.exchange);
    tx.commit();
    return {n.entries, n.lines, n.vouchers};
}

QString deletionDone(const DeletionPlan &p, const DeletionResult &r)
{
    // Vouchers alone also count as a deletion, so both counts must be zero for this answer.
    if (r.lines == 0 && r.vouchers == 0)
        return QStringLiteral("No interest entry of cycle %1 for %2 in this scope: nothing deleted.").arg(p.cycle.number, p.scope.exchange);
    return QStringLiteral("Entry Deleted Successfully.\n%1 entries (%2 ledger lines) and %3 voucher lines of cycle %4.")
        .arg(r.entries)
        .arg(r.lines)
        .arg(r.vouchers)
        .arg(p.cycle.number);
}

} // namespace kovra::interest
