/*
 * Pairs a day's bank vouchers with the bank's statement rows in two steps. planBankMatch checks
 * the request and does the pairing in memory; bankMatchQuestion words that plan for the operator;
 * applyBankMatch then carries it out in one transaction, marking the rows that found a voucher and
 * moving the other vouchers, with their ledger rows, to the changed date. Time may pass between
 * the two, so the plan carries a count of runs per exchange and day, and the second step tests
 * every voucher and row again as it writes. bankMatchListing stands apart from both and lists
 * candidates by cheque number alone.
 */
#include "accounts/BankMatching.h"

#include "accounts/BankReconciliation.h"
#include "accounts/BankStatementImport.h"
#include "common/DataLocks.h"
#include "common/DayLock.h"
#include "core/DateText.h"
#include "core/Refusal.h"
#include "db/Dialect.h"
#include "schema/AuditTables.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace kovra::accounts {

namespace {

using db::Database;

struct StatementRow {
    qint64 id = 0;
    QString refNo;
    Decimal debit, credit;
};

// Callers take 0 to mean that the text holds no usable cheque number, and leave such a voucher or
// row out of the comparison.
qint64 chequeNumber(const QString &text) { return statementChequeNumber(text); }

// The plan's query lets in BPV and BRV numbers alone, so whatever is not a payment here is a
// receipt.
bool isPayment(const BankMatchVoucher &v) { return v.voucherNo.startsWith(QLatin1String("BPV")); }

// Rows come in BANKDATA_ID order, which makes the first fit in planBankMatch repeatable. A null
// RECO_FLAG1 counts as unmatched, and null amounts read as 0.
QList<StatementRow> unmatchedRows(Database &db, const QString &bankCode, const QDate &day)
{
    const QString dp = db.dialect().dateParam();
    QList<StatementRow> rows;
    for (auto q = db.query(QStringLiteral("SELECT BANKDATA_ID, REFNO, COALESCE(DEBIT, 0), COALESCE(CREDIT, 0) FROM {BANKDATA} "
                                          "WHERE BANKCODE = ? AND BOOKDATE = %1 AND COALESCE(RECO_FLAG1, 'N') <> 'Y' ORDER BY BANKDATA_ID")
                               .arg(dp),
                           {bankCode, day});
         q.next();)
        rows << StatementRow{q.integer(0), q.text(1), q.decimal(2), q.decimal(3)};
    return rows;
}

// `since`: who changed the days since they were read, when known.
QString staleText(const QString &since)
{
    return QStringLiteral("The day's vouchers or the bank's rows changed after they were read%1: nothing was saved. Save again.").arg(since);
}

// Planning and applying must build the same key, such as "NSE 2024-04-05", or the run counts kept
// in the plan would not be found again.
QString dayKey(const QString &exchange, const QDate &day) { return exchange + QLatin1Char(' ') + day.toString(Qt::ISODate); }

void log(Database &db, const QString &topic, const QString &text) { schema::writeActivityLog(db, topic, text); }

} // namespace

// A statementRow of 0 marks a voucher without a row of the bank.
int BankMatchPlan::matched() const
{
    return int(std::count_if(vouchers.begin(), vouchers.end(), [](const BankMatchVoucher &v) { return v.statementRow != 0; }));
}

BankMatchPlan planBankMatch(Database &db, const QString &user, const BankMatchArgs &args)
{
    if (args.bankCode.trimmed().isEmpty())
        throw Refusal(QStringLiteral("Bank Name is Missing!"), QStringLiteral("Combo1"), QStringLiteral("Validate"));
    if (!args.bankDate.isValid() || !args.changedDate.isValid())
        throw Refusal(QStringLiteral("Both Dates are Mandatory!"),
                      args.bankDate.isValid() ? QStringLiteral("Text3") : QStringLiteral("Text2"), QStringLiteral("Validate"));
    if (args.changedDate == args.bankDate)
        throw Refusal(QStringLiteral("The Changed Date is the Bank Date: an unmatched voucher needs another day."),
                      QStringLiteral("Text3"), QStringLiteral("Validate"));
    if (!mayEditReconciliation(db, user))
        throw Refusal(QStringLiteral("You have no right to edit Bank Reconciliation: no voucher is matched or moved."),
                      QStringLiteral("Command2"), QStringLiteral("Validate"));

    BankMatchPlan plan;
    plan.args = args;
    const QString dp = db.dialect().dateParam();
    QSet<QString> exchanges;
    // Grouping gives one result per voucher with its line count; as only groups of one line are
    // kept, MIN and SUM simply return that line's own values. The descending prefix puts receipts
    // (BRV) ahead of payments (BPV).
    for (auto q = db.query(QStringLiteral("SELECT VOUNO, CONTROLNO, EXCHANGE, COUNT(*), MIN(CHQNO), SUM(COALESCE(DEBIT, 0)), "
                                          "SUM(COALESCE(CREDIT, 0)) FROM {VOUFILE} WHERE VOUDATE = %1 AND BANKCASHCD = ? "
                                          "AND SUBSTR(VOUNO, 1, 3) IN ('BPV', 'BRV') GROUP BY VOUNO, CONTROLNO, EXCHANGE "
                                          "ORDER BY SUBSTR(VOUNO, 1, 3) DESC, VOUNO, CONTROLNO, EXCHANGE")
                               .arg(dp),
                           {args.bankDate, args.bankCode});
         q.next();) {
        // A voucher of several lines is no single cheque: it is left alone.
        if (q.integer(3) != 1)
            continue;
        BankMatchVoucher v;
        v.voucherNo = q.text(0);
        v.controlNo = q.integer(1);
        v.exchange = q.text(2);
        // A null cheque number stays an empty string, where reading it as an integer would lose
        // the difference.
        v.chqNo = q.value(4).isNull() ? QString() : QString::number(q.integer(4));
        // A payment's amount is read from the debit side and a receipt's from the credit side, the
        // same side the matching below compares on the statement row.
        v.amount = isPayment(v) ? q.decimal(5) : q.decimal(6);
        plan.vouchers << v;
        exchanges.insert(v.exchange);
    }
    if (plan.vouchers.isEmpty())
        throw Refusal(QStringLiteral("No released single-line bank payment or receipt voucher of %1 on %2: nothing to match.")
                          .arg(args.bankCode, DateText::format(args.bankDate)),
                      QStringLiteral("Text2"), QStringLiteral("Validate"));
    // Both dates are tested for each exchange, because a move takes a voucher out of one day and
    // puts it into the other.
    for (const QString &e : std::as_const(exchanges))
        for (const QDate &d : {args.bankDate, args.changedDate}) {
            QDate lock;
            if (IsVoucherLocked(db, e, d, user, lock))
                throw Refusal(DataLockedMessage + QStringLiteral("(%1 %2)").arg(e, DateText::format(d)),
                              d == args.bankDate ? QStringLiteral("Text2") : QStringLiteral("Text3"), QStringLiteral("Validate"),
                              Messages::Icon::Critical);
        }

    // These counts are the mark applyBankMatch compares with, to tell whether another run took the
    // day after this plan was made.
    for (const QString &e : std::as_const(exchanges))
        for (const QDate &d : {args.bankDate, args.changedDate})
            plan.dayRuns.insert(dayKey(e, d), DayRunsSoFar(db, DayRun::BankMatch, e, d));
    // Each statement row takes one voucher, the first that fits.
    QList<StatementRow> rows = unmatchedRows(db, args.bankCode, args.bankDate);
    // With two vouchers and two rows all of cheque 100012 and 500.00, the first voucher takes the
    // row with the lower id and the second voucher the other one. A third such voucher finds none
    // left, keeps statementRow 0 and will be moved.
    for (BankMatchVoucher &v : plan.vouchers) {
        const qint64 chq = chequeNumber(v.chqNo);
        if (chq == 0)
            continue;
        for (int i = 0; i < rows.size(); ++i) {
            const StatementRow &r = rows[i];
            if (chequeNumber(r.refNo) == chq && (isPayment(v) ? r.debit : r.credit) == v.amount) {
                v.statementRow = r.id;
                // The row leaves the list so that no second voucher can claim it. The reference r
                // is invalid from here on, so the id is copied first and the loop ends at once.
                rows.removeAt(i);
                break;
            }
        }
    }
    return plan;
}

QString bankMatchQuestion(const BankMatchPlan &plan)
{
    return QStringLiteral("%1 voucher(s) of %2 match the bank's rows and %3 do not.\n"
                          "Yes: the matched rows are marked, and the %3 unmatched voucher(s) move with their ledger lines "
                          "to %4. No: nothing changes.")
        .arg(plan.matched())
        .arg(DateText::format(plan.args.bankDate))
        .arg(plan.moved())
        .arg(DateText::format(plan.args.changedDate));
}

BankMatchResult applyBankMatch(Database &db, const QString &user, const BankMatchPlan &plan)
{
    // The right is asked again because it may have been withdrawn since the plan was made.
    if (!mayEditReconciliation(db, user))
        throw Refusal(QStringLiteral("You have no right to edit Bank Reconciliation: no voucher is matched or moved."),
                      QStringLiteral("Command2"), QStringLiteral("Validate"));
    const BankMatchArgs &a = plan.args;
    const QString dp = db.dialect().dateParam();
    QStringList exchanges;
    for (const BankMatchVoucher &v : plan.vouchers)
        if (!exchanges.contains(v.exchange))
            exchanges << v.exchange;
    // Exchanges and days are sorted so that two runs over the same days take them in the same
    // order and do not wait for each other in a circle. With a changed date earlier than the bank
    // date, the changed date is taken first.
    std::sort(exchanges.begin(), exchanges.end());
    QList<QDate> days{a.bankDate, a.changedDate};
    std::sort(days.begin(), days.end());

    BankMatchResult r;
    db::Transaction tx(db);
    // who matched or moved vouchers of the days since the question, for a refusal
    QString since;
    for (const QDate &d : days)
        for (const QString &e : std::as_const(exchanges)) {
            const DayTaken taken = TakeDay(db, DayRun::BankMatch, e, d, user);
            // Only the first day found with more runs than planned is named. This alone refuses
            // nothing; the text is used if a check below fails.
            if (since.isEmpty() && taken.runsBefore > plan.dayRuns.value(dayKey(e, d)))
                since = QStringLiteral(" (") + LastTakenText(DayRun::BankMatch, e, d, taken) + QLatin1Char(')');
        }
    for (const BankMatchVoucher &v : plan.vouchers) {
        // The voucher must still be exactly one line on the bank date and bank. If it was moved
        // meanwhile the count is 0, and the refusal leaves before the commit.
        const qint64 rows = db.scalar(QStringLiteral("SELECT COUNT(*) FROM {VOUFILE} WHERE VOUNO = ? AND CONTROLNO = ? AND EXCHANGE = ? "
                                                     "AND VOUDATE = %1 AND BANKCASHCD = ?")
                                          .arg(dp),
                                      {v.voucherNo, v.controlNo, v.exchange, a.bankDate, a.bankCode})
                                .toLongLong();
        if (rows != 1)
            throw Refusal(staleText(since), QStringLiteral("Command4"), QStringLiteral("Validate"));
        if (v.statementRow != 0) {
            // Repeating the flag test in the update makes its row count the proof: 0 means the row
            // was marked or removed since the plan, and the run is refused.
            if (db.exec(QStringLiteral("UPDATE {BANKDATA} SET RECO_FLAG1 = 'Y' WHERE BANKDATA_ID = ? AND COALESCE(RECO_FLAG1, 'N') <> 'Y'"),
                        {v.statementRow})
                != 1)
                throw Refusal(staleText(since), QStringLiteral("Command4"), QStringLiteral("Validate"));
            ++r.matched;
            log(db, QStringLiteral("BANK_MATCH"),
                QStringLiteral("%1 (control %2, %3) of %4 %5 matched with the bank's row %6")
                    .arg(v.voucherNo)
                    .arg(v.controlNo)
                    .arg(v.exchange, a.bankCode, DateText::format(a.bankDate))
                    .arg(v.statementRow));
            // A matched voucher keeps its date; the updates below are for unmatched ones.
            continue;
        }
        // The date placeholder stands twice, so the changed date is bound first, as the new value,
        // and the bank date last, as the condition.
        db.exec(QStringLiteral("UPDATE {VOUFILE} SET VOUDATE = %1 WHERE VOUNO = ? AND CONTROLNO = ? AND EXCHANGE = ? AND VOUDATE = %1").arg(dp),
                {a.changedDate, v.voucherNo, v.controlNo, v.exchange, a.bankDate});
        // Ledger rows are found by the voucher's number, control number and exchange. One voucher
        // line can have several, so ledgerRows may exceed moved.
        r.ledgerRows += db.exec(QStringLiteral("UPDATE {PARTYTRN} SET WDATE = %1 WHERE BILLNO = ? AND CONTROLNO = ? AND EXCHANGE = ? "
                                               "AND WDATE = %1")
                                    .arg(dp),
                                {a.changedDate, v.voucherNo, v.controlNo, v.exchange, a.bankDate});
        ++r.moved;
        log(db, QStringLiteral("BANK_MOVE"),
            QStringLiteral("%1 (control %2, %3) of %4 moved from %5 to %6: no row of the bank's statement matches it")
                .arg(v.voucherNo)
                .arg(v.controlNo)
                .arg(v.exchange, a.bankCode, DateText::format(a.bankDate), DateText::format(a.changedDate)));
    }
    // Marks, moves and their log entries are kept together or not at all.
    tx.commit();
    return r;
}

QString bankMatchDone(const BankMatchPlan &plan, const BankMatchResult &r)
{
    return QStringLiteral("Vouchers Updated Successfully\n%1 voucher(s) matched; %2 moved to %3 with %4 ledger line(s)")
        .arg(r.matched)
        .arg(r.moved)
        .arg(DateText::format(plan.args.changedDate))
        .arg(r.ledgerRows);
}

// Amounts are not compared here, so a voucher whose cheque number agrees but whose amount differs
// is listed too, whatever its type or number of lines.
QList<QStringList> bankMatchListing(Database &db, const QString &bankCode, const QDate &bankDate)
{
    const QList<StatementRow> rows = unmatchedRows(db, bankCode, bankDate);
    QSet<qint64> cheques;
    for (const StatementRow &r : rows)
        if (const qint64 c = chequeNumber(r.refNo))
            cheques.insert(c);
    QList<QStringList> out;
    const QString dp = db.dialect().dateParam();
    for (auto q = db.query(QStringLiteral("SELECT CHQNO, COALESCE(DEBIT, 0), COALESCE(CREDIT, 0) FROM {VOUFILE} WHERE VOUDATE = %1 "
                                          "AND BANKCASHCD = ? AND CHQNO IS NOT NULL ORDER BY CHQNO, VOUFILE_ID")
                               .arg(dp),
                           {bankDate, bankCode});
         q.next();)
        if (cheques.contains(q.integer(0)))
            out << QStringList{QString::number(q.integer(0)), q.decimal(1).toFixed(2), q.decimal(2).toFixed(2)};
    // The bank's rows follow the vouchers, including rows whose cheque number no voucher carries;
    // those without a cheque number are left out.
    for (const StatementRow &r : rows)
        if (chequeNumber(r.refNo))
            out << QStringList{r.refNo, r.debit.toFixed(2), r.credit.toFixed(2)};
    return out;
}

} // namespace kovra::accounts
