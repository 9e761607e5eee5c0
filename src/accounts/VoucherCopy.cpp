/*
 * Copies vouchers in two ways: a whole voucher to another date under a new control number, or
 * ticked journal lines to the "P" accounts of their clients. Both ways run in two steps. The plan
 * step only reads, refuses bad input and notes what it saw. The apply step opens a transaction,
 * takes the day and tests the source again before it writes, because time passes between the two
 * while the user decides. A refusal thrown in the apply step comes before the commit.
 */
#include "accounts/VoucherCopy.h"

#include "common/DataLocks.h"
#include "common/DayLock.h"
#include "common/ExchangeParams.h"
#include "common/Lookups.h"
#include "common/Numbering.h"
#include "core/DateText.h"
#include "db/Clock.h"

#include <QDateTime>
#include <QSet>
#include <QTime>

namespace kovra::accounts {

using db::Database;

namespace {

// Stands in the number column of a copy that waits for release. The journal queries below leave
// out rows with this number, so the text must match theirs exactly.
const QString kCopyUnposted = QStringLiteral("UnPosted");

// The caller passes the name of its own date box, so one parser serves the boxes of both screens
// and the refusal still names the right one.
QDate dateOf(const QString &text, const QString &field)
{
    const auto d = DateText::parse(text.trimmed());
    if (!d)
        throw Refusal(QStringLiteral("Invalid Date"), field);
    return *d;
}

// A copy is written on a date the user may post on.
void checkPostingDate(Database &db, const VoucherContext &ctx, const QString &exchange, const QDate &date,
                      const QString &field)
{
    // Both ends of the year are allowed dates, and an end that is not set leaves its side open.
    // With a year of 01-04-2024 to 31-03-2025, 31-03-2025 passes and 01-04-2025 is refused.
    if ((ctx.finYrFrom.isValid() && date < ctx.finYrFrom) || (ctx.finYrTo.isValid() && date > ctx.finYrTo))
        throw Refusal(QStringLiteral("Voucher Date should be in Financial Year!"), field);
    // Needed only as the out parameter of the lock test; the lock date itself is not used here.
    QDate lock;
    if (voucherDateLocked(db, exchange, date, ctx.loginUser, lock))
        throw Refusal(DataLockedMessage, field, QStringLiteral("Validate"), Messages::Icon::Critical);
}

// Keeps "no amount" apart from 0: a debit that is null in the source line is written as null in
// the copy.
QVariant amountOrNull(const std::optional<Decimal> &d) { return d ? QVariant::fromValue(*d) : QVariant(); }
QVariant dateOrNull(const QDate &d) { return d.isValid() ? QVariant(d) : QVariant(); }

// An aggregate without GROUP BY gives one row even when nothing matches, so a missing voucher
// shows as a count of 0 and not as an empty result.
const QString kSourceRows = QStringLiteral("SELECT COUNT(*), MIN(EXCHANGE) FROM %1 WHERE VOUDATE = ? AND VOUNO = ?");
// The ledger keeps the voucher number in BILLNO and the voucher date in WDATE.
const QString kLedgerRows = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE WDATE = ? AND BILLNO = ?");

// The copies of a day another operator last gave before this run took the
// day, with when: " (NSE 17-06-2025 was last given voucher copies by OP2 on
// ... at ...)"; empty when the day's last copy was this operator's own.
QString copiedBy(const QList<QPair<QString, DayTaken>> &taken, const QDate &day, const QString &user)
{
    // The first exchange whose last copy came from another operator is named; any later ones in
    // the list are not mentioned.
    for (const auto &[exchange, last] : taken)
        if (last.lastWas(DayRun::VoucherCopy) && last.lastUser != user)
            return QStringLiteral(" (") + LastTakenText(DayRun::VoucherCopy, exchange, day, last) + QLatin1Char(')');
    return QString();
}

} // namespace

// Reads only. The row counts and the day's run count go into the plan, and applyCopy compares them
// with what it finds after the user's answer.
CopyPlan planCopy(Database &db, const VoucherContext &ctx, const CopyRequest &r)
{
    if (r.oldDateText.trimmed().isEmpty())
        throw Refusal(QStringLiteral("Existing Voucher Date is Missing"), QStringLiteral("Text1"));
    if (r.voucherNo.trimmed().isEmpty())
        throw Refusal(QStringLiteral("Voucher No is Missing"), QStringLiteral("Text2"));
    if (r.newDateText.trimmed().isEmpty())
        throw Refusal(QStringLiteral("New Voucher Date is Missing"), QStringLiteral("Text4"));
    CopyPlan p;
    p.oldDate = dateOf(r.oldDateText, QStringLiteral("Text1"));
    p.newDate = dateOf(r.newDateText, QStringLiteral("Text4"));
    p.voucherNo = r.voucherNo.trimmed();
    const VoucherTables vt(db, ctx.schemaUser);
    auto q = db.query(kSourceRows.arg(vt("VOUFILE")), {p.oldDate, p.voucherNo});
    if (q.next()) {
        p.voucherRows = q.integer(0);
        p.exchange = q.text(1);
    }
    // The count decides, not q.next(), since the aggregate query returns a row for an unknown
    // voucher too.
    if (p.voucherRows == 0)
        throw Refusal(QStringLiteral("Voucher No does not Exist"), QStringLiteral("Text2"), QStringLiteral("Error"),
                      Messages::Icon::Critical);
    // Must follow the lookup of the source, which supplies the exchange, and must be read before
    // the question is asked: a copy made while the question stands then differs from this count.
    p.dayRuns = DayRunsSoFar(db, DayRun::VoucherCopy, p.exchange, p.newDate);
    checkPostingDate(db, ctx, p.exchange, p.newDate, QStringLiteral("Text4"));
    ExchangeParams params;
    LoadExchangeParams(db, p.exchange, params);
    p.unposted = params.VoucherFlag;
    // "JV" has two letters where the other codes have three, so it is cut separately: "BPV12-1706"
    // gives "BPV", while the first three characters of "JV12-1706" would give "JV1".
    p.prefix = p.voucherNo.startsWith(QLatin1String("JV")) ? QStringLiteral("JV") : p.voucherNo.left(3);
    // A waiting copy writes no ledger rows, so none are counted. applyCopy uses the same
    // condition, which makes its comparison 0 with 0 in that case.
    p.ledgerRows = p.unposted ? 0 : db.scalar(kLedgerRows.arg(vt("PARTYTRN")), {p.oldDate, p.voucherNo}).toLongLong();
    return p;
}

QString copyQuestion() { return QStringLiteral("Are you sure to Copy Voucher to New Date"); }

// The order matters: take the day, recount the source, draw the numbers, then write. Numbers drawn
// before the tests would be drawn for copies that are then refused.
CopyResult applyCopy(Database &db, const VoucherContext &ctx, const CopyPlan &p)
{
    const VoucherTables vt(db, ctx.schemaUser);
    const QString user = ctx.loginUser.toUpper();
    CopyResult r;
    db::Transaction tx(db);
    // Another operator's copy to the new date since the question stands (two
    // operators answering Yes copied the voucher twice).
    RefuseIfTakenSince(TakeDay(db, DayRun::VoucherCopy, p.exchange, p.newDate, user), p.dayRuns, DayRun::VoucherCopy, p.exchange, p.newDate,
                       QStringLiteral("Look at the day's copies first; copy it again only if it is still wanted."));
    // The voucher must still be the one the plan saw.
    auto q = db.query(kSourceRows.arg(vt("VOUFILE")), {p.oldDate, p.voucherNo});
    const qint64 rows = q.next() ? q.integer(0) : 0;
    const qint64 ledger = p.unposted ? 0 : db.scalar(kLedgerRows.arg(vt("PARTYTRN")), {p.oldDate, p.voucherNo}).toLongLong();
    // Compares the numbers of rows. If the plan saw 3 voucher rows and the voucher has been
    // deleted since, 0 is found here and the copy stops instead of writing an empty voucher.
    if (rows != p.voucherRows || ledger != p.ledgerRows)
        throw Refusal(QStringLiteral("Voucher %1 changed meanwhile: copy it again.").arg(p.voucherNo), QStringLiteral("Text2"));

    // With prefix "BPV", a next number of 12 and a new date of 17 June 2025 this gives
    // "BPV12-1706". A waiting copy draws no running number.
    r.voucherNo = p.unposted ? kCopyUnposted
                             : p.prefix + QString::number(NextBillNo(db, p.prefix, p.newDate)) + QLatin1Char('-')
                                   + p.newDate.toString(QStringLiteral("ddMM"));
    // One number for the whole copy: the voucher rows and the ledger rows both carry it, and that
    // is what ties them together.
    r.controlNo = db.nextSequence();
    const QDateTime now = db::Clock::now(db);
    const QString dp = db.dialect().dateParam();
    // One statement copies every row, inserting them in the source's line order. The values follow
    // the question marks from left to right: those of the SELECT list first, those of the WHERE
    // last. FLAG is not among the columns, so a journal copied this way does not inherit the
    // source's "copied" mark.
    r.voucherRows = db.exec(
        QStringLiteral("INSERT INTO %1 (EXCHANGE, VOUTYPE, VOUDATE, VOUNO, CONTROLNO, CLIENTCODE, NARR, CHQNO, DEBIT, CREDIT, "
                       "BRANCHCODE, ENTRYDATE, BANKCASHCD, USERID, BILLDATE, SETTNO, VOU_SERIES, REASON, INSTR_TYPE, RELDATE, "
                       "ACNO, BILLNO, UNREAL, ADVANCE, BROKFLAG, BRANCHID, BRCODE, NARR1) "
                       "SELECT EXCHANGE, VOUTYPE, %2, ?, ?, CLIENTCODE, NARR, CHQNO, DEBIT, CREDIT, BRANCHCODE, ?, BANKCASHCD, "
                       "?, BILLDATE, SETTNO, VOU_SERIES, REASON, INSTR_TYPE, RELDATE, ACNO, BILLNO, UNREAL, ADVANCE, BROKFLAG, BRANCHID, "
                       "BRCODE, NARR1 "
                       "FROM %1 WHERE VOUDATE = ? AND VOUNO = ? ORDER BY VOUFILE_ID")
            .arg(vt("VOUFILE"), dp),
        {p.newDate, r.voucherNo, r.controlNo, now, user, p.oldDate, p.voucherNo});
    // The new date is bound twice, for WDATE and VALUE_DATE, and the new number twice, for BILLNO
    // and SBILLNO. The amounts and the POSTED mark come over as the source has them.
    if (!p.unposted)
        r.ledgerRows = db.exec(
            QStringLiteral("INSERT INTO %1 (EXCHANGE, SEGMENT, PARTY_CD, WDATE, NARR, DEBIT, CREDIT, BILLNO, SBILLNO, CHQNO, "
                           "TRN_TYPE, VALUE_DATE, TRN_FLAG, SETTNO, POSTED, USERID, CONTROLNO, BRANCHCODE, REASON, INSTR_TYPE, "
                           "ETAX_CLIENT) "
                           "SELECT EXCHANGE, SEGMENT, PARTY_CD, %2, NARR, DEBIT, CREDIT, ?, ?, CHQNO, TRN_TYPE, %2, TRN_FLAG, "
                           "SETTNO, POSTED, ?, ?, BRANCHCODE, REASON, INSTR_TYPE, ETAX_CLIENT "
                           "FROM %1 WHERE WDATE = ? AND BILLNO = ? ORDER BY PARTYTRN_ID")
                .arg(vt("PARTYTRN"), dp),
            {p.newDate, r.voucherNo, r.voucherNo, p.newDate, user, r.controlNo, p.oldDate, p.voucherNo});
    tx.commit();
    return r;
}

QString copyDone(const CopyResult &r)
{
    return QStringLiteral("Voucher Copied Successfully\nVoucher %1 (control number %2): %3 voucher rows, %4 ledger rows.")
        .arg(r.voucherNo)
        .arg(r.controlNo)
        .arg(r.voucherRows)
        .arg(r.ledgerRows);
}

// --- journal lines -----------------------------------------------------------------

namespace {

// journalLineOf reads these columns by position, and applyJournalCopy reads EXCHANGE at position
// 11. A new column belongs at the end, or those positions must move with it.
const QString kJournalColumns = QStringLiteral("VOUFILE_ID, VOUDATE, CLIENTCODE, VOUNO, NARR, CHQNO, DEBIT, CREDIT, CONTROLNO, "
                                               "BILLDATE, RELDATE, EXCHANGE");

JournalLine journalLineOf(const db::Query &q)
{
    JournalLine l;
    l.key = q.integer(0);
    l.date = q.date(1);
    l.client = q.text(2);
    l.voucherNo = q.text(3);
    l.narr = q.text(4);
    // A null cheque becomes an empty text, while a stored 0 becomes "0"; the insert of the copy
    // turns the empty text back into null.
    l.cheque = q.isNull(5) ? QString() : QString::number(q.integer(5));
    if (!q.isNull(6))
        l.debit = q.decimal(6);
    if (!q.isNull(7))
        l.credit = q.decimal(7);
    l.controlNo = q.integer(8);
    l.billDate = q.date(9);
    // RELDATE is stored with a time, of which only the day is kept; applyJournalCopy writes it
    // back at midnight.
    l.relDate = q.timestamp(QStringLiteral("RELDATE")).date();
    return l;
}

} // namespace

QList<JournalLine> journalLinesToCopy(Database &db, const VoucherContext &ctx, const QString &dateText)
{
    if (dateText.trimmed().isEmpty())
        throw Refusal(QStringLiteral("Voucher Date is Missing"), QStringLiteral("Text3"));
    const QDate date = dateOf(dateText, QStringLiteral("Text3"));
    const VoucherTables vt(db, ctx.schemaUser);
    QList<JournalLine> out;
    // A null FLAG counts as not copied, so rows that were never marked are listed as well.
    for (auto q = db.query(QStringLiteral("SELECT %1 FROM %2 WHERE VOUDATE = ? AND VOUTYPE = 'JV' AND VOUNO <> 'UnPosted' "
                                          "AND COALESCE(FLAG, 'N') = 'N' ORDER BY CONTROLNO, VOUNO, VOUFILE_ID")
                               .arg(kJournalColumns, vt("VOUFILE")),
                           {date});
         q.next();)
        out << journalLineOf(q);
    return out;
}

CopyAccount copyAccountOf(Database &db, const QString &client)
{
    CopyAccount a;
    // A line without a client gets an account that does not exist, so planJournalCopy refuses it
    // instead of looking up the bare code "P".
    if (client.isEmpty())
        return a;
    // Client "A001" has the copy account "PA001".
    a.code = QStringLiteral("P") + client;
    a.exists = ClientExists(db, a.code);
    a.name = a.exists ? GetPartyName(db, a.code) : QStringLiteral("Invalid Client Code");
    return a;
}

JournalCopyPlan planJournalCopy(Database &db, const VoucherContext &ctx, const QString &dateText,
                                const QList<JournalLine> &ticked)
{
    if (dateText.trimmed().isEmpty())
        throw Refusal(QStringLiteral("Voucher Date is Missing"), QStringLiteral("Text3"));
    JournalCopyPlan p;
    p.date = dateOf(dateText, QStringLiteral("Text3"));
    if (ticked.isEmpty())
        throw Refusal(QStringLiteral("No line is ticked: tick the lines to copy in \"Select\"."), QStringLiteral("Grid3"));
    // A set, so that the date is tested once for each exchange however many lines share it.
    QSet<QString> exchanges;
    for (const JournalLine &l : ticked) {
        const CopyAccount a = copyAccountOf(db, l.client);
        if (!a.exists)
            throw Refusal(QStringLiteral("Cose is missing in ClientMaster"), QStringLiteral("Grid3"), QStringLiteral("Alert"));
        // lines and accounts grow together: accounts[i] belongs to lines[i], and applyJournalCopy
        // relies on that pairing.
        p.lines << l;
        p.accounts << a;
    }
    const VoucherTables vt(db, ctx.schemaUser);
    // JournalLine carries no exchange, so it is read from the stored row by its key.
    for (const JournalLine &l : ticked)
        exchanges << db.scalar(QStringLiteral("SELECT EXCHANGE FROM %1 WHERE VOUFILE_ID = ?").arg(vt("VOUFILE")), {l.key}).toString();
    for (const QString &e : exchanges)
        checkPostingDate(db, ctx, e, p.date, QStringLiteral("Text3"));
    return p;
}

qint64 applyJournalCopy(Database &db, const VoucherContext &ctx, const JournalCopyPlan &p)
{
    const VoucherTables vt(db, ctx.schemaUser);
    const QString user = ctx.loginUser.toUpper();
    const QDate today = db::Clock::today(db);
    db::Transaction tx(db);
    QStringList exchanges;
    for (const JournalLine &l : p.lines) {
        const QString e = db.scalar(QStringLiteral("SELECT EXCHANGE FROM %1 WHERE VOUFILE_ID = ?").arg(vt("VOUFILE")), {l.key}).toString();
        if (!exchanges.contains(e))
            exchanges << e;
    }
    // Every run takes its exchanges in the same order. Otherwise one run could hold "BSE" and wait
    // for "NSE" while another holds "NSE" and waits for "BSE".
    exchanges.sort();
    QList<QPair<QString, DayTaken>> taken;
    for (const QString &e : exchanges)
        taken.append({e, TakeDay(db, DayRun::VoucherCopy, e, p.date, user)});
    qint64 copied = 0;
    for (int i = 0; i < p.lines.size(); ++i) {
        // Marking first: a line copied by another operator since the listing is not copied twice.
        if (db.exec(QStringLiteral("UPDATE %1 SET FLAG = 'Y' WHERE VOUFILE_ID = ? AND VOUDATE = ? AND VOUTYPE = 'JV' "
                                   "AND VOUNO <> 'UnPosted' AND COALESCE(FLAG, 'N') = 'N'")
                        .arg(vt("VOUFILE")),
                    {p.lines[i].key, p.date})
            != 1)
            throw Refusal(QStringLiteral("The line of %1 in %2 was copied or changed meanwhile%3: press \"Show\" again.")
                              .arg(p.lines[i].client, p.lines[i].voucherNo, copiedBy(taken, p.date, user)),
                          QStringLiteral("Grid3"));
        // Reads the row again after the mark, so the copy carries the values stored now and not
        // those the grid was filled with.
        auto q = db.query(QStringLiteral("SELECT %1 FROM %2 WHERE VOUFILE_ID = ?").arg(kJournalColumns, vt("VOUFILE")),
                          {p.lines[i].key});
        q.next();
        const JournalLine l = journalLineOf(q);
        const QString exchange = q.text(11);
        const QString account = p.accounts[i].code;
        // The copy keeps the date, voucher number and control number of its source line; only the
        // account changes. It is written with FLAG 'Y', without which the next listing would offer
        // the copy itself for copying.
        db.exec(QStringLiteral("INSERT INTO %1 (EXCHANGE, VOUTYPE, VOUDATE, VOUNO, CLIENTCODE, NARR, CHQNO, DEBIT, CREDIT, "
                               "CONTROLNO, SETTNO, ENTRYDATE, USERID, BILLDATE, RELDATE, FLAG) "
                               "VALUES (?, 'JV', ?, ?, ?, ?, ?, ?, ?, ?, 'NSE', ?, ?, ?, ?, 'Y')")
                    .arg(vt("VOUFILE")),
                {exchange, l.date, l.voucherNo, account, l.narr, l.cheque.isEmpty() ? QVariant() : QVariant(l.cheque.toLongLong()),
                 amountOrNull(l.debit), amountOrNull(l.credit), l.controlNo, QDateTime(today, QTime(0, 0)), user,
                 dateOrNull(l.billDate), l.relDate.isValid() ? QVariant(QDateTime(l.relDate, QTime(0, 0))) : QVariant()});
        // The segment is built from the exchange: "NSE" gives "NSE-SX". The value date is the
        // voucher date.
        db.exec(QStringLiteral("INSERT INTO %1 (EXCHANGE, SEGMENT, PARTY_CD, WDATE, NARR, DEBIT, CREDIT, BILLNO, SBILLNO, CHQNO, "
                               "TRN_TYPE, VALUE_DATE, TRN_FLAG, SETTNO, POSTED, USERID, CONTROLNO) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'V', ?, 'V', 'NSE', 'Y', ?, ?)")
                    .arg(vt("PARTYTRN")),
                {exchange, QString(exchange + QStringLiteral("-SX")), account, l.date, l.narr, amountOrNull(l.debit),
                 amountOrNull(l.credit), l.voucherNo, l.voucherNo, l.cheque, l.date, user, l.controlNo});
        ++copied;
    }
    // One commit for all lines: when the third line is refused, the marks and copies of the first
    // two are not committed either.
    tx.commit();
    return copied;
}

QString journalCopyDone(qint64 lines)
{
    return QStringLiteral("Voucher Copied Successfully\n%1 journal lines copied to their copy accounts.").arg(lines);
}

} // namespace kovra::accounts
