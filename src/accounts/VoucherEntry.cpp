// The voucher service's entry: a save's checks (every line and the head,
// before anything is written), a new voucher numbered and written, an
// unposted voucher written again, a voucher deleted, and a stored voucher
// opened, each write in one transaction. The edit of a released voucher and
// the grid's leave-cell rule live beside it (VoucherReleasedEdit,
// VoucherLeaveCell), on the pieces of VoucherEntryParts.h.
#include "accounts/VoucherEntry.h"

#include "accounts/VoucherEntryParts.h"

#include "common/DataLocks.h"
#include "common/ExchangeParams.h"
#include "common/InputRules.h"
#include "common/Lookups.h"
#include "common/VoucherRelease.h"
#include "core/DateText.h"
#include "db/Clock.h"
#include "db/Dialect.h"
#include "schema/AuditTables.h"
#include "schema/Schema.h"

#include <QHash>
#include <QRegularExpression>

namespace kovra::accounts {

using db::Database;
using namespace voucherentry;

namespace {

// The number a voucher's rows carry until posting gives them a real one.
const QString kUnposted = QStringLiteral("UnPosted");

// Supplies the closing bracket for messages that open one: "(Row:%2" with row 3 reads "(Row:3)".
QString rowText(int row) { return QString::number(row) + QLatin1Char(')'); }

// The older screens keep the date as typed: 31/12/2024 and 1-4-2024 are read
// as the dates they name.
QDate headDate(const VoucherHead &head)
{
    // Only the older layouts have their typed text rebuilt first; the main screen's text goes to
    // the parser as it is.
    const QString typed = head.date.trimmed();
    const auto d = DateText::parse(olderScreen(head.layout) ? RebuildDateText(typed) : typed);
    if (!d)
        throw Refusal(head.date.trimmed().isEmpty() ? QStringLiteral("Voucher Date is Missing!") : QStringLiteral("Invalid Date"),
                      QStringLiteral("Text6"));
    return *d;
}

// The bill date is optional: an empty box gives an invalid QDate, which new rows store as null.
// Only a text that is no date is refused.
QDate billDateOf(const VoucherHead &head)
{
    const QString t = head.billDate.trimmed();
    if (t.isEmpty())
        return QDate();
    const auto d = DateText::parse(t);
    if (!d)
        throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("Text10"));
    return *d;
}

QString brokFlagOf(const VoucherHead &head)
{
    // The brokerage tick wins when both are set, since one column holds the flag. loadVoucher
    // turns "B" and "S" back into the two ticks.
    return head.brok ? QStringLiteral("B") : head.stax ? QStringLiteral("S") : QString();
}

// A cell that holds no amount: empty, or an amount of 0.
bool noAmount(const QString &t) { return t.trimmed().isEmpty() || leadingNumber(t.trimmed()).isZero(); }

// A grid row nothing was typed into (an amount of 0 counts as none).
bool blankLine(const VoucherLine &l)
{
    // A row holding only a narration or a bank account number is not blank, so the older screens
    // ask for its account instead of passing over it.
    return !hasCode(l) && l.narr.trimmed().isEmpty() && l.acno.trimmed().isEmpty() && noAmount(l.chqno)
           && noAmount(l.debit) && noAmount(l.credit);
}

// A line with a debit or a credit but no account: saving it would lose its amount.
bool amountWithoutAccount(const VoucherLine &l) { return !hasCode(l) && !(noAmount(l.debit) && noAmount(l.credit)); }

// A new voucher's cheque: the older screens store an empty cheque as 0.
QVariant newChequeValue(const QString &text, EntryLayout layout)
{
    // Only an empty cheque on an older layout becomes 0; on the main screen it stays null.
    const QVariant v = chequeValue(text);
    return v.isNull() && olderScreen(layout) ? QVariant(0) : v;
}

// The checks of what cannot be stored as typed: amounts, cheque numbers and
// texts longer than their columns.
void checkLineInput(const VoucherLine &l, int row, EntryLayout layout)
{
    // The column lengths are looked up once, on the first call, and kept for the life of the
    // program. A length of 0 or less switches its check off below.
    static const int narrLength = schema::column(QStringLiteral("VOUFILE"), QStringLiteral("NARR")).length;
    static const int acnoLength = schema::column(QStringLiteral("VOUFILE"), QStringLiteral("ACNO")).length;
    // One test for both amount cells. The order counts: the text must be a number before its
    // decimals and its size can be looked at.
    auto amount = [&](const QString &text, const QString &caption, int col) {
        const auto d = cellAmount(text);
        if (!d && olderScreen(layout))
            throw CellRefusal(QStringLiteral("Amount must be numeric"), row, col);
        if (!d)
            throw CellRefusal(QStringLiteral("%1 is not a valid amount (Row:%2").arg(caption, rowText(row)), row, col);
        // Rounding must leave the amount as it is: 10.50 passes, while 10.125 would become 10.13
        // and is refused rather than stored changed.
        if (d->roundHalfAway(2) != *d)
            throw CellRefusal(QStringLiteral("%1 takes at most two decimals (Row:%2").arg(caption, rowText(row)), row, col);
        // The limit is 100,000,000,000,000, itself already refused, and it holds for negative
        // amounts too because the absolute value is compared.
        if (d->abs() >= Decimal(100000000000000LL))
            throw CellRefusal(QStringLiteral("%1 is too large (Row:%2").arg(caption, rowText(row)), row, col);
    };
    amount(l.debit, QStringLiteral("Debit"), ColDebit);
    amount(l.credit, QStringLiteral("Credit"), ColCredit);
    const QString chq = l.chqno.trimmed();
    if (!chq.isEmpty()) {
        static const QRegularExpression digits(QStringLiteral("^\\d+$"));
        // Digits only, because chequeValue reads just the leading number: "12A" would otherwise be
        // stored as 12.
        if (!digits.match(chq).hasMatch())
            throw CellRefusal(QStringLiteral("Cheque No must be a number (Row:%1").arg(rowText(row)), row, ColCheque);
        // Fifteen digits fit easily into the 64-bit number the cheque is converted to.
        if (chq.size() > 15)
            throw CellRefusal(QStringLiteral("Cheque No is too long (Row:%1").arg(rowText(row)), row, ColCheque);
    }
    if (narrLength > 0 && l.narr.size() > narrLength)
        throw CellRefusal(QStringLiteral("Narration takes at most %1 characters (Row:%2").arg(narrLength).arg(rowText(row)),
                          row, ColNarr);
    if (acnoLength > 0 && l.acno.size() > acnoLength)
        throw CellRefusal(QStringLiteral("Bank A/c No takes at most %1 characters (Row:%2").arg(acnoLength).arg(rowText(row)),
                          row, ColBankAc);
}

bool sameStamp(const VoucherStamp &a, const VoucherStamp &b)
{
    // Rows are compared as pairs of id and version, in the order readStamp gives them. Two stamps
    // without rows are equal whatever voucher number they hold.
    return a.rows == b.rows && (a.rows.isEmpty() || a.voucherNo == b.voucherNo);
}

} // namespace

// --- the shared pieces (VoucherEntryParts.h) ----------------------------------

namespace voucherentry {

// Turns the screen's wording into what the tables store. The save paths call it after checkSave,
// which has already refused an unknown type or bank name; here such a name would simply leave an
// empty code.
Resolved resolve(Database &db, const VoucherHead &head)
{
    Resolved r;
    r.date = headDate(head);
    r.billDate = billDateOf(head);
    r.typeCode = voucherTypeCode(db, head.typeDesc);
    r.family = TypeWording(head.typeDesc).family();
    // A journal has no bank or cash side, so its code stays empty.
    if (r.family != VoucherFamily::Journal)
        r.bankCashCode = accountCodeByName(db, head.bankCashName);
    r.brokFlag = brokFlagOf(head);
    return r;
}

// The cheque cell as stored: its number, or null when empty.
QVariant chequeValue(const QString &text)
{
    const QString t = text.trimmed();
    // Empty gives null, but a typed "0" gives the number 0. Leading zeros are lost: "000123" is
    // stored as 123.
    if (t.isEmpty())
        return QVariant();
    return QVariant(leadingNumber(t).toLongLong());
}

// Read once for each write, so that the entry time, the log's day and the log's time all describe
// the same moment.
Now serverNow(Database &db) { return Now{db::Clock::now(db)}; }

// Takes the voucher as the stamp saw it, row by row, and moves each row's
// version on; refuses when any row changed, went, or was added since.
void takeVoucher(Database &db, const VoucherTables &vt, const VoucherStamp &stamp)
{
    // The version in the WHERE makes test and change one step. If two users opened a row at
    // version 2, the first save moves it to 3 and the second finds no row with version 2. Call
    // this inside the transaction of the write, so that the moved versions stand or fall with it.
    for (const auto &r : stamp.rows) {
        const int n = db.exec(QStringLiteral("UPDATE %1 SET ROWVERSION = COALESCE(ROWVERSION, 0) + 1 "
                                             "WHERE VOUFILE_ID = ? AND COALESCE(ROWVERSION, 0) = ? AND VOUNO = ?")
                                  .arg(vt("VOUFILE")),
                              {r.first, r.second, stamp.voucherNo});
        if (n != 1)
            throw Refusal(changedByAnotherText());
    }
    // The loop sees only rows the stamp knows. A row added since then shows up in this count
    // alone.
    const qint64 count = db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE CONTROLNO = ? AND EXCHANGE = ?").arg(vt("VOUFILE")),
                                   {stamp.controlNo, stamp.exchange})
                             .toLongLong();
    if (count != stamp.rows.size())
        throw Refusal(changedByAnotherText());
}

void requireUnchanged(Database &db, const VoucherTables &vt, const VoucherStamp &stamp)
{
    // Without a stamp there is nothing to compare. This is the early test before a transaction is
    // opened; takeVoucher repeats it in a form that holds against a concurrent save.
    if (!stamp.isSet())
        return;
    if (!sameStamp(readStamp(db, vt, stamp.controlNo, stamp.exchange), stamp))
        throw Refusal(changedByAnotherText());
}

// A stored voucher is changed or deleted only while its own date is open:
// a voucher of a locked day is not taken out of it by a new date.
void requireStoredDateOpen(Database &db, const VoucherContext &ctx, const VoucherTables &vt, qint64 controlNo,
                           const QString &exchange)
{
    // The first row's date stands for the voucher.
    auto q = db.query(QStringLiteral("SELECT VOUDATE FROM %1 WHERE CONTROLNO = ? AND EXCHANGE = ? ORDER BY VOUFILE_ID")
                          .arg(vt("VOUFILE")),
                      {controlNo, exchange});
    // No row or no date means there is no stored day to protect, so the caller goes on.
    if (!q.next() || q.isNull(0))
        return;
    QDate lock;
    if (voucherDateLocked(db, exchange, q.date(0), ctx.loginUser, lock))
        throw Refusal(DataLockedMessage, QStringLiteral("Text6"), QStringLiteral("Validate"), Messages::Icon::Critical);
}

// The caller passes exactly 17 values in the order of the columns listed here. The trail stamp
// columns bring their own values and take none from the list.
void insertLog(Database &db, const VoucherTables &vt, const QVariantList &values)
{
    db.exec(QStringLiteral("INSERT INTO %1 (EXCHANGE, WDATE, BILLNO, PARTY_CD, NARR, DEBIT, CREDIT, CONTROLNO, SETTNO, "
                           "VALUE_DATE, USERID, STATUS, CHNGDATE, CHNGTIME, MACHINEIP, ACNO, CHQNO, %2) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, %3)")
                .arg(vt("VOUFILE_LOG"), schema::trailStampColumns(), schema::trailStampValues()),
            values);
}

// For the line logs that leave out ACNO. The value lists given to logRowsSql with these columns
// must name 16 values in this same order.
const QString kLoggedLineColumns = QStringLiteral("EXCHANGE, WDATE, BILLNO, PARTY_CD, NARR, DEBIT, CREDIT, CONTROLNO, SETTNO, "
                                                  "VALUE_DATE, USERID, STATUS, CHNGDATE, CHNGTIME, MACHINEIP, CHQNO");

// Builds the log insert from stored rows, so it has to run before those rows are deleted. Values
// are bound in text order: first the question marks in `values`, then those in `from`.
QString logRowsSql(const VoucherTables &vt, const QString &columns, const QString &values, const QString &from)
{
    return QStringLiteral("INSERT INTO %1 (%2, %3) SELECT %4, %5 %6")
        .arg(vt("VOUFILE_LOG"), columns, schema::trailStampColumns(), values, schema::trailStampValues(), from);
}

// A bank payment line's cheque is marked issued in the bank's cheque book,
// reserved for the voucher; the leaf marked, or 0.
qint64 markChequeLeaf(Database &db, const Resolved &r, const VoucherLine &l)
{
    // Receipts, cash vouchers and journals use no leaf of the bank's cheque book, and neither does
    // a line without an account or a cheque; all of these return 0.
    if (r.typeCode != QLatin1String("BPV") || !hasCode(l) || l.chqno.trimmed().isEmpty())
        return 0;
    const qint64 leaf = leadingNumber(l.chqno).toLongLong();
    // One statement marks the leaf: nobody else can slip in between a read and the write.
    db.exec(QStringLiteral("UPDATE {CHEQUEFILE} SET ISSDATE = %1, CHQAMOUNT = ?, NAME = ?, CHQDETAIL = ? "
                           "WHERE BANKCODE = ? AND CHQNO = ?")
                .arg(db.dialect().dateParam()),
            {r.date, money(leadingNumber(l.debit)), GetPartyName(db, l.code.trimmed()), l.narr, r.bankCashCode, leaf});
    return leaf;
}

} // namespace voucherentry

QString changedByAnotherText()
{
    return QStringLiteral("This voucher was changed, released or deleted by another user after you opened it. "
                          "Open it again to see it as it stands now.");
}

VoucherStamp readStamp(Database &db, const VoucherTables &vt, qint64 controlNo, const QString &exchange)
{
    VoucherStamp s;
    s.controlNo = controlNo;
    s.exchange = exchange;
    // A fixed order by id lets two stamps be compared position by position.
    auto q = db.query(QStringLiteral("SELECT VOUFILE_ID, COALESCE(ROWVERSION, 0), VOUNO FROM %1 "
                                     "WHERE CONTROLNO = ? AND EXCHANGE = ? ORDER BY VOUFILE_ID")
                          .arg(vt("VOUFILE")),
                      {controlNo, exchange});
    while (q.next()) {
        // A null version reads as 0, the same reading takeVoucher uses in its WHERE, so rows that
        // were never changed still match.
        s.rows.append({q.integer(0), q.integer(1)});
        // The first number that is not empty stands for all rows; takeVoucher later expects each
        // row to carry it.
        if (s.voucherNo.isEmpty())
            s.voucherNo = q.text(2);
    }
    return s;
}

// --- checks -------------------------------------------------------------------

void checkVoucherRows(Database &db, const VoucherContext &ctx, const VoucherHead &head, const QList<VoucherLine> &lines,
                      qint64 unlockDays)
{
    // Capitals, so that the PAYMENT, RECEIPT and JOURNAL tests below do not depend on how the
    // description is written.
    const QString upperType = head.typeDesc.toUpper();
    // A user given account groups keeps to them on every date; the others
    // are held to groups only where the unlock days reach.
    const bool groups = unlockDays != 0
                        || db.exists(QStringLiteral("SELECT 1 FROM {VOUUSERFILE} WHERE UPPER(USERID) = ?"),
                                     {ctx.loginUser.toUpper()});
    for (int i = 0; i < lines.size(); ++i) {
        const VoucherLine &l = lines[i];
        // Rows are counted from 1, in the messages and in the refusal's cell position alike.
        const int row = i + 1;
        // The older screens refuse a line without an account; the main
        // screen refuses one only when it carries an amount, and passes over
        // the others. An empty row is no line.
        if (head.layout == EntryLayout::Entry && amountWithoutAccount(l))
            throw CellRefusal(QStringLiteral("Account Code is missing on a line with an amount (Row:") + rowText(row), row,
                              ColCode, QStringLiteral("Validate"));
        // What is passed over depends on the layout: the main screen drops every line still
        // without an account here, the older ones only a row with nothing in it.
        if (!hasCode(l) && (head.layout == EntryLayout::Entry || blankLine(l)))
            continue;
        if (head.layout == EntryLayout::Older && !hasCode(l))
            throw CellRefusal(QStringLiteral("Enter Client in Row: %1").arg(row), row, ColCode);
        const QString code = l.code.trimmed();
        if (head.layout == EntryLayout::New && (code.isEmpty() || !ClientExists(db, code)))
            throw CellRefusal(QStringLiteral("Missing or Invalid Client in Row: %1").arg(row), row, ColCode);
        // Comes before the test that the account exists, so a user held to groups gets the "not
        // Allowed" message for an unknown code too.
        if (groups
            && !db.exists(QStringLiteral("SELECT 1 FROM {CUPARTYMST} WHERE PAR_CODE = ? AND GROUPCODE IN "
                                         "(SELECT GROUPDES FROM {VOUUSERFILE} WHERE UPPER(USERID) = ?)"),
                          {code, ctx.loginUser.toUpper()}))
            throw CellRefusal(QStringLiteral("You are not Allowed to Voucher Entry/Edit for this Code!"), row, ColCode,
                              QStringLiteral("Validate"));
        if (l.narr.isEmpty())
            throw CellRefusal(QStringLiteral("Narration can not blank(Row:") + rowText(row), row, ColNarr);
        // The group of every line's account is read: an account that is not
        // in the master is refused here.
        if (!ClientExists(db, code))
            throw CellRefusal(QStringLiteral("Account Code %1 does not exist(Row:%2").arg(code, rowText(row)), row, ColCode,
                              QStringLiteral("Validate"));
        // The group matters for one rule only: the bank account number is demanded for client
        // accounts, not for a ledger head such as an expense.
        const QString group = GetPartyGroup(db, code);
        if (head.bankAcMandatory && head.typeDesc.startsWith(QLatin1String("Bank"))
            && group == QLatin1String("Sundry Debtors/Creditors") && l.acno.isEmpty())
            throw CellRefusal(QStringLiteral("Bank A/c No is Mandatory(Row:") + rowText(row), row, ColBankAc);
        if (head.typeDesc == QLatin1String("Bank Payment Voucher") && head.chequeMandatory && l.chqno.isEmpty())
            throw CellRefusal(QStringLiteral("Cheque No can not blank(Row:") + rowText(row), row, ColCheque);
        // A payment stores its debit and a receipt its credit, the other side being null, so a
        // zero on the stored side would leave a line without an amount.
        if (upperType.contains(QLatin1String("PAYMENT")) && (l.debit.isEmpty() || leadingNumber(l.debit).isZero()))
            throw CellRefusal(QStringLiteral("Debit Amount is Mandatory!"), row, ColDebit, QStringLiteral("Validate"));
        if (upperType.contains(QLatin1String("RECEIPT")) && (l.credit.isEmpty() || leadingNumber(l.credit).isZero()))
            throw CellRefusal(QStringLiteral("Credit Amount is Mandatory!"), row, ColCredit, QStringLiteral("Validate"));
        // Both cells must be filled, but one may be 0: "500" with "0" passes, "500" with an empty
        // credit is refused, and "0" with "0" is refused by the last test.
        if (upperType.contains(QLatin1String("JOURNAL"))) {
            if (l.debit.isEmpty())
                throw CellRefusal(QStringLiteral("Both Debit & Credit Amount is Mandatory!"), row, ColDebit,
                                  QStringLiteral("Validate"));
            if (l.credit.isEmpty())
                throw CellRefusal(QStringLiteral("Both Debit & Credit Amount is Mandatory!"), row, ColCredit,
                                  QStringLiteral("Validate"));
            if (leadingNumber(l.debit).isZero() && leadingNumber(l.credit).isZero())
                throw CellRefusal(QStringLiteral("A journal line needs a Debit or a Credit amount (Row:") + rowText(row), row,
                                  ColDebit, QStringLiteral("Validate"));
        }
        // The save functions dereference cellAmount without testing it. They can because each line
        // with an account has passed this check, which refuses a text that gives no amount.
        checkLineInput(l, row, head.layout);
    }
}

QPair<QString, QString> voucherTotals(const QList<VoucherLine> &lines, EntryLayout layout)
{
    Decimal debit, credit;
    bool anyDebit = false, anyCredit = false;
    for (const auto &l : lines) {
        // Lines without an account are not saved, so they must not count in the totals either.
        if (!hasCode(l))
            continue;
        if (!l.debit.isEmpty()) {
            debit += leadingNumber(l.debit);
            // Remembers that something was typed: a column of empty cells gives an empty total, a
            // column of zeros gives "0" or "0.00".
            anyDebit = true;
        }
        if (!l.credit.isEmpty()) {
            credit += leadingNumber(l.credit);
            anyCredit = true;
        }
    }
    // 1500 shows as "1500" on the older layouts and as "1500.00" on the main screen.
    auto shown = [layout](const Decimal &d) { return olderScreen(layout) ? plainAmount(d) : d.toFixed(2); };
    return {anyDebit ? shown(debit) : QString(), anyCredit ? shown(credit) : QString()};
}

namespace {

// A bank's cheque pays one voucher: a cheque another voucher of the same bank
// already carries is refused, naming that voucher.
void checkChequesFree(Database &db, const VoucherContext &ctx, const VoucherHead &head, const QList<VoucherLine> &lines)
{
    const QString bank = accountCodeByName(db, head.bankCashName);
    const VoucherTables vt(db, ctx.schemaUser);
    for (int i = 0; i < lines.size(); ++i) {
        const VoucherLine &l = lines[i];
        const QString chq = l.chqno.trimmed();
        // A cheque of 0 stands for no cheque, as the older screens store it, so it can never be
        // taken.
        if (!hasCode(l) || chq.isEmpty() || leadingNumber(chq).isZero())
            continue;
        // The voucher's own control number is left out; otherwise saving an opened voucher again
        // would find its own cheque. For the same reason several lines of one voucher may share a
        // cheque.
        auto q = db.query(QStringLiteral("SELECT VOUNO, VOUDATE, CLIENTCODE FROM %1 WHERE BANKCASHCD = ? AND CHQNO = ? "
                                         "AND VOUTYPE = 'BPV' AND CONTROLNO <> ? ORDER BY VOUFILE_ID")
                              .arg(vt("VOUFILE")),
                          {bank, leadingNumber(chq).toLongLong(), head.controlNo});
        // Only the earliest row found is named in the message, even if more vouchers carry the
        // cheque.
        if (q.next())
            throw CellRefusal(QStringLiteral("Cheque No %1 is already on voucher %2 of %3 (%4) of this bank (Row:%5")
                                  .arg(plainAmount(leadingNumber(chq)), q.text(0), DateText::format(q.date(1)), q.text(2),
                                       rowText(i + 1)),
                              i + 1, ColCheque, QStringLiteral("Validate"));
    }
}

} // namespace

// Writes nothing and throws at the first failure, so the order of the tests decides which message
// the user sees. The save functions call it before they open their transaction and rely on what it
// has established.
void checkSave(Database &db, const VoucherContext &ctx, const VoucherHead &head, const QList<VoucherLine> &lines)
{
    const QDate date = headDate(head);
    QDate lock;
    if (voucherDateLocked(db, head.exchange, date, ctx.loginUser, lock))
        throw Refusal(DataLockedMessage, QStringLiteral("Text6"), QStringLiteral("Validate"), Messages::Icon::Critical);
    qint64 unlockDays = 0;
    // Reached with a date before the lock date only when the user was let through all the same.
    // The unlock days are then read, and a value other than 0 makes checkVoucherRows hold the user
    // to the account groups.
    if (lock.isValid() && date < lock)
        unlockDays = db.scalar(QStringLiteral("SELECT COALESCE(UNLOCKVOU, 0) FROM {USERFILE} WHERE USERID = ?"),
                               {ctx.loginUser})
                         .toLongLong();
    // The grid is checked before the head, so a bad line is reported ahead of a missing voucher
    // type.
    checkVoucherRows(db, ctx, head, lines, unlockDays);

    if (head.typeDesc.isEmpty())
        throw Refusal(QStringLiteral("Voucher Type  is missing"), QStringLiteral("Combo1"), QStringLiteral("Error"));
    // The type can fail in three ways: empty, not in the master, or in the master with a wording
    // that fits no family. The last has to be refused because the family decides which amount
    // columns are written.
    if (voucherTypeCode(db, head.typeDesc).isEmpty())
        throw Refusal(QStringLiteral("The voucher type \"%1\" is not in the voucher type master.").arg(head.typeDesc),
                      QStringLiteral("Combo1"), QStringLiteral("Error"));
    if (TypeWording(head.typeDesc).family() == VoucherFamily::None)
        throw Refusal(QStringLiteral("The voucher type \"%1\" is neither a payment, a receipt nor a journal.").arg(head.typeDesc),
                      QStringLiteral("Combo1"), QStringLiteral("Error"));
    const bool journal = head.typeDesc.left(7) == QLatin1String("Journal");
    if (!journal) {
        if (head.bankCashName.isEmpty())
            throw Refusal(QStringLiteral("Bank/Cash Code is Missing"), QStringLiteral("Combo3"), QStringLiteral("Error"));
        // resolve looks the code up by the same name, so a name without an account must not get
        // past this point.
        if (accountCodeByName(db, head.bankCashName).isEmpty())
            throw Refusal(QStringLiteral("No account is named \"%1\": choose the Bank/Cash account from the list.")
                              .arg(head.bankCashName),
                          QStringLiteral("Combo3"), QStringLiteral("Error"));
    }
    // Runs after the bank name is known to lead to an account, since the search for used cheques
    // goes by that account's code.
    if (head.typeDesc == QLatin1String("Bank Payment Voucher"))
        checkChequesFree(db, ctx, head, lines);
    const auto totals = voucherTotals(lines, head.layout);
    // The totals are compared as texts. Both are formatted the same way, so equal sums give equal
    // texts, such as "1500.00" and "1500.00". Payments and receipts have one side only and need no
    // balance.
    if (journal && totals.first != totals.second)
        throw Refusal(QStringLiteral("Amount Doesn't match"), QStringLiteral("Text3"), QStringLiteral("Error"));
    // Characters 6 to 8 of the description: "Bank Payment Voucher" and "Cash Payment Voucher" both
    // give "PAY", so the payout fields are asked for on either payment type.
    if (head.asksPayout && head.typeDesc.mid(5, 3).toUpper() == QLatin1String("PAY")) {
        if (head.instrType.isEmpty())
            throw Refusal(QStringLiteral("Instr Type  is missing"), QStringLiteral("Combo10"), QStringLiteral("Error"));
        if (head.reason.isEmpty())
            throw Refusal(QStringLiteral("Reason Type  is missing"), QStringLiteral("Combo11"), QStringLiteral("Error"));
    }
    {
        // The year comes from the parameters of the voucher's own exchange, with both ends
        // allowed. A missing row or an end that is not set puts no limit on the date.
        auto q = db.query(QStringLiteral("SELECT FINYRFROM, FINYRTO FROM {CUPARA} WHERE EXCHANGE = ?"), {head.exchange});
        if (q.next()) {
            const QDate from = q.date(0), to = q.date(1);
            if ((from.isValid() && date < from) || (to.isValid() && date > to))
                throw Refusal(QStringLiteral("Voucher Date should be in Financial Year!"), QStringLiteral("Text6"));
        }
    }
    // Called for its refusal only; the date itself is read again in resolve.
    billDateOf(head);
    // On the main screen a line with neither account nor amount is passed over, so a grid of such
    // lines reaches this point. Without the test a voucher without rows would be saved.
    if (std::none_of(lines.begin(), lines.end(), hasCode))
        throw Refusal(QStringLiteral("The voucher has no lines: enter an account code."), QStringLiteral("Grid1"));
    static const int settLength = schema::column(QStringLiteral("VOUFILE"), QStringLiteral("SETTNO")).length;
    if (head.settNo.size() > settLength)
        throw Refusal(QStringLiteral("Sett No. takes at most %1 characters.").arg(settLength), QStringLiteral("Combo4"));
}

// --- a new voucher --------------------------------------------------------------

SaveResult saveNewVoucher(Database &db, const VoucherContext &ctx, const VoucherHead &head, const QList<VoucherLine> &lines)
{
    // The right and all input checks come first, so an ordinary refusal happens before a control
    // number is drawn or a row is written.
    requireVoucherRight(db, ctx.loginUser, VoucherRight::Add);
    checkSave(db, ctx, head, lines);
    const Resolved r = resolve(db, head);
    const VoucherTables vt(db, ctx.schemaUser);
    const QString dp = db.dialect().dateParam();
    SaveResult result;

    db::Transaction tx(db);
    const Now now = serverNow(db);
    // Drawn once, before the loop: every line of the voucher carries this number, and posting
    // finds the lines by it.
    result.controlNo = db.nextSequence();
    for (const VoucherLine &l : lines) {
        if (!hasCode(l))
            continue;
        const QString code = l.code.trimmed();
        // Both texts were accepted by checkSave, so the optionals hold a value; an empty cell
        // gives 0.
        const Decimal debit = *cellAmount(l.debit), credit = *cellAmount(l.credit);
        const bool journal = r.family == VoucherFamily::Journal;
        // The side a family does not use is stored as null and not as 0. The log row below gets
        // both amounts, with 0 for an empty cell.
        const QVariant debitValue = r.family == VoucherFamily::Receipt ? QVariant() : money(debit);
        const QVariant creditValue = r.family == VoucherFamily::Payment ? QVariant() : money(credit);
        // The rows go in as unposted even when they are posted a moment later. The reason is cut
        // to its first three characters, the branch falls back to the user's own, an empty
        // settlement becomes "N", and the brokerage flag is kept for journals only.
        db.exec(QStringLiteral("INSERT INTO %1 (VOU_SERIES, REASON, INSTR_TYPE, EXCHANGE, VOUTYPE, VOUDATE, VOUNO, CLIENTCODE, "
                               "NARR, CHQNO, DEBIT, CREDIT, BRANCHCODE, ENTRYDATE, BANKCASHCD, CONTROLNO, USERID, BILLDATE, "
                               "SETTNO, ACNO, BROKFLAG) VALUES (?, ?, ?, ?, ?, %2, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, %2, ?, ?, ?)")
                    .arg(vt("VOUFILE"), dp),
                {head.series, journal ? QVariant() : orNull(head.reason.left(3)), journal ? QVariant() : orNull(head.instrType),
                 head.exchange, r.typeCode, r.date, kUnposted, code, l.narr, newChequeValue(l.chqno, head.layout), debitValue,
                 creditValue,
                 orNull(head.branch.isEmpty() ? ctx.userBranch : head.branch), now.at, journal ? QVariant() : orNull(r.bankCashCode), result.controlNo,
                 ctx.loginUser.toUpper(), r.billDate.isValid() ? QVariant(r.billDate) : QVariant(),
                 head.settNo.isEmpty() ? QStringLiteral("N") : head.settNo, l.acno,
                 journal ? orNull(r.brokFlag) : QVariant()});
        // The log carries the number shown on the screen, not the "UnPosted" text the new row
        // holds.
        insertLog(db, vt,
                  {head.exchange, r.date, head.voucherNo, code, l.narr, money(debit), money(credit), result.controlNo,
                   QVariant(), now.day(), ctx.loginUser, QStringLiteral("ADD"), now.day(), now.time(), ctx.machineIp,
                   l.acno, chequeValue(l.chqno)});
        // Ends up as the cheque of the last line that has one, not the highest.
        if (const qint64 leaf = markChequeLeaf(db, r, l); leaf > 0)
            result.lastChequeNo = leaf;
    }

    ExchangeParams params;
    LoadExchangeParams(db, head.exchange, params);
    // Two things must meet for the voucher to wait: the exchange holds vouchers for release, and
    // the user is not one whose vouchers are posted at once.
    const bool waits = params.VoucherFlag && !postAtOnceForUser(ctx.compPrefix, ctx.loginUser);
    if (!waits) {
        const VoucherPostOptions options{ctx.machineIp, VoucherValueDateFromEntry(ctx.compPrefix)};
        // The exchange's setting chooses the numbering. Only the day posting is given the series.
        // Either way the posting is limited to this control number and runs inside the same
        // transaction, so a posting that throws leaves no unposted rows committed.
        result.postedNo = GetContVouNo(db, head.exchange) == QLatin1String("Y")
                              ? PostDayVouchers(db, r.date, r.typeCode, head.exchange, result.controlNo, head.series, options)
                              : PostVouchers(db, r.date, r.typeCode, head.exchange, result.controlNo, options);
    }
    tx.commit();
    return result;
}

// --- an unposted voucher --------------------------------------------------------

void updateUnpostedVoucher(Database &db, const VoucherContext &ctx, const VoucherHead &head, const QList<VoucherLine> &lines,
                           const QList<qint64> &removed, const VoucherStamp &stamp)
{
    // The lines on the screen are divided by key: 0 is a new line to insert, any other key is a
    // stored row to compare and update. Rows taken off the grid come separately in `removed`.
    requireVoucherRight(db, ctx.loginUser, VoucherRight::Edit);
    checkSave(db, ctx, head, lines);
    const Resolved r = resolve(db, head);
    const VoucherTables vt(db, ctx.schemaUser);
    const QString dp = db.dialect().dateParam();
    requireUnchanged(db, vt, stamp);
    // The stamp's exchange is preferred because the stored voucher lies there, whereas the head
    // may already show another one chosen on the screen.
    requireStoredDateOpen(db, ctx, vt, head.controlNo, stamp.isSet() ? stamp.exchange : head.exchange);
    const bool payment = r.family == VoucherFamily::Payment;
    const bool receipt = r.family == VoucherFamily::Receipt;
    const bool journal = r.family == VoucherFamily::Journal;

    db::Transaction tx(db);
    // The early test ran outside the transaction; this one holds until the commit.
    takeVoucher(db, vt, stamp);
    const Now now = serverNow(db);
    // Read before the removed rows go, since the branch may stand on one of them alone. Added
    // lines receive it, so they stay in the branch of the voucher and not that of the user editing
    // it.
    const QVariant branch = db.scalar(QStringLiteral("SELECT BRANCHCODE FROM %1 WHERE CONTROLNO = ? AND EXCHANGE = ? "
                                                     "AND BRANCHCODE IS NOT NULL ORDER BY VOUFILE_ID")
                                          .arg(vt("VOUFILE")),
                                      {head.controlNo, stamp.isSet() ? stamp.exchange : head.exchange});

    for (const qint64 key : removed) {
        // The log row is selected from the stored line, so it shows the line as it last stood and
        // must be written before the delete.
        db.exec(logRowsSql(vt, kLoggedLineColumns,
                           QStringLiteral("?, VOUDATE, VOUNO, CLIENTCODE, NARR, DEBIT, CREDIT, CONTROLNO, SETTNO, date(ENTRYDATE), "
                                          "?, 'DELETE', %1, ?, ?, CHQNO")
                               .arg(dp),
                           QStringLiteral("FROM %1 WHERE VOUFILE_ID = ? AND CONTROLNO = ?").arg(vt("VOUFILE"))),
                {head.exchange, ctx.loginUser, now.day(), now.time(), ctx.machineIp, key, head.controlNo});
        // The control number in the condition keeps a key that belongs to another voucher from
        // deleting anything.
        db.exec(QStringLiteral("DELETE FROM %1 WHERE VOUFILE_ID = ? AND CONTROLNO = ?").arg(vt("VOUFILE")), {key, head.controlNo});
    }

    const QVariant billDate = r.billDate.isValid() ? QVariant(r.billDate) : QVariant();
    const QVariant reason = journal ? QVariant() : orNull(head.reason.left(3));
    const QVariant instr = journal ? QVariant() : orNull(head.instrType);
    const QVariant bankCash = journal ? QVariant() : orNull(r.bankCashCode);
    for (const VoucherLine &l : lines) {
        if (!hasCode(l))
            continue;
        const QString code = l.code.trimmed();
        const Decimal debit = *cellAmount(l.debit), credit = *cellAmount(l.credit);
        QString status;
        if (l.key == 0) {
            if (r.family == VoucherFamily::None)
                continue;
            // An added line takes the existing control number and the "UnPosted" text, so it is
            // released together with the others. An empty cheque is stored as 0 here, whatever the
            // layout.
            db.exec(QStringLiteral("INSERT INTO %1 (VOU_SERIES, REASON, INSTR_TYPE, EXCHANGE, VOUTYPE, VOUDATE, VOUNO, "
                                   "CLIENTCODE, NARR, CHQNO, DEBIT, CREDIT, ENTRYDATE, BANKCASHCD, CONTROLNO, USERID, ACNO, "
                                   "SETTNO, BILLDATE, BROKFLAG, BRANCHCODE) "
                                   "VALUES (?, ?, ?, ?, ?, %2, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, %2, ?, ?)")
                        .arg(vt("VOUFILE"), dp),
                    {head.series, reason, instr, head.exchange, r.typeCode, r.date, kUnposted, code, l.narr,
                     l.chqno.trimmed().isEmpty() ? QVariant(0) : chequeValue(l.chqno), receipt ? QVariant() : money(debit),
                     payment ? QVariant() : money(credit), now.at, bankCash, head.controlNo, ctx.loginUser.toUpper(), l.acno,
                     head.settNo, billDate, journal ? orNull(r.brokFlag) : QVariant(), branch});
            status = QStringLiteral("ADD");
        } else {
            // On a payment an empty cheque is stored as null, on the other types as 0.
            const QVariant chq = payment ? chequeValue(l.chqno)
                                         : (l.chqno.trimmed().isEmpty() ? QVariant(0) : chequeValue(l.chqno));
            bool same = false;
            {
                auto q = db.query(QStringLiteral("SELECT CLIENTCODE, NARR, ACNO, CHQNO, DEBIT, CREDIT, VOUDATE, SETTNO, VOU_SERIES, "
                                                 "BILLDATE, BROKFLAG, BANKCASHCD, REASON, INSTR_TYPE, EXCHANGE, VOUTYPE FROM %1 "
                                                 "WHERE VOUFILE_ID = ? AND CONTROLNO = ?")
                                      .arg(vt("VOUFILE")),
                                  {l.key, head.controlNo});
                if (!q.next())
                    continue; // taken by the stamp check; cannot happen
                // Compares only what the update would write. A receipt ignores the debit, a
                // payment the credit, and an empty bill date matches any stored one because the
                // update leaves that column alone. A null cheque and an empty cell both count as 0
                // and so are equal.
                same = q.text(0) == code && q.text(1) == l.narr && q.text(2) == l.acno
                       && Decimal(static_cast<long long>(q.integer(3))) == leadingNumber(l.chqno)
                       && (receipt || q.decimal(4) == debit) && (payment || q.decimal(5) == credit) && q.date(6) == r.date
                       && q.text(7) == head.settNo && q.text(8) == head.series
                       && (!r.billDate.isValid() || q.date(9) == r.billDate) && (!journal || q.text(10) == r.brokFlag)
                       && q.text(11) == bankCash.toString() && q.text(12) == reason.toString()
                       && q.text(13) == instr.toString() && q.text(14) == head.exchange && q.text(15) == r.typeCode;
            }
            // A line kept as it was is not rewritten, but its log row is
            // written all the same: the log tells every line an edit kept.
            status = QStringLiteral("CHANGE");
            if (same) {
                insertLog(db, vt,
                          {head.exchange, r.date, head.voucherNo, code, l.narr, money(debit), money(credit), head.controlNo,
                           orNull(head.settNo), now.day(), ctx.loginUser, status, now.day(), now.time(), ctx.machineIp, l.acno,
                           chequeValue(l.chqno)});
                // Also passes over markChequeLeaf: with line and head unchanged, the cheque book
                // has nothing new to learn.
                continue;
            }
            // The fixed part of the update. ROWVERSION is not among the columns because
            // takeVoucher has already moved it on for every row.
            QString sql = QStringLiteral("UPDATE %1 SET CLIENTCODE = ?, EXCHANGE = ?, NARR = ?, CHQNO = ?, ACNO = ?, "
                                         "ENTRYDATE = ?, VOUDATE = %2, USERID = ?, SETTNO = ?, VOU_SERIES = ?, "
                                         "BANKCASHCD = ?, REASON = ?, INSTR_TYPE = ?, VOUTYPE = ?")
                              .arg(vt("VOUFILE"), dp);
            QVariantList binds{code, head.exchange, l.narr, chq, l.acno, now.at, r.date, ctx.loginUser.toUpper(),
                               head.settNo, head.series, bankCash, reason, instr, r.typeCode};
            // From here on each piece of SQL is added together with its value. The two must stay
            // in step, since values are bound by position.
            if (!receipt) {
                sql += QStringLiteral(", DEBIT = ?");
                binds << money(debit);
            }
            if (!payment) {
                sql += QStringLiteral(", CREDIT = ?");
                binds << money(credit);
            }
            // An emptied bill date does not clear the stored one; the column changes only when a
            // date is given.
            if (r.billDate.isValid()) {
                sql += QStringLiteral(", BILLDATE = %1").arg(dp);
                binds << r.billDate;
            }
            if (journal) {
                sql += QStringLiteral(", BROKFLAG = ?");
                binds << orNull(r.brokFlag);
            }
            sql += QStringLiteral(" WHERE VOUFILE_ID = ? AND CONTROLNO = ?");
            // The key and the control number are bound last because the WHERE closes the
            // statement.
            binds << l.key << head.controlNo;
            db.exec(sql, binds);
            status = QStringLiteral("CHANGE");
        }
        // Reached for added and changed lines; a line kept as it was has written its log row
        // above.
        insertLog(db, vt,
                  {head.exchange, r.date, head.voucherNo, code, l.narr, money(debit), money(credit), head.controlNo,
                   orNull(head.settNo), now.day(), ctx.loginUser, status, now.day(), now.time(), ctx.machineIp, l.acno,
                   chequeValue(l.chqno)});
        markChequeLeaf(db, r, l);
    }
    tx.commit();
}

// --- delete ------------------------------------------------------------------------

void deleteVoucher(Database &db, const VoucherContext &ctx, const VoucherHead &head, const VoucherStamp &stamp)
{
    // Control number 0 means that no stored voucher is open on the screen.
    if (head.controlNo == 0)
        throw Refusal(QStringLiteral("No Voucher to Delete!"));
    requireVoucherRight(db, ctx.loginUser, VoucherRight::Delete);
    const VoucherTables vt(db, ctx.schemaUser);
    const QString dp = db.dialect().dateParam();
    requireUnchanged(db, vt, stamp);
    // Same rule as for an edit: the day the voucher is stored on must be open, whatever date the
    // head shows.
    requireStoredDateOpen(db, ctx, vt, head.controlNo, stamp.isSet() ? stamp.exchange : head.exchange);

    db::Transaction tx(db);
    takeVoucher(db, vt, stamp);
    const Now now = serverNow(db);
    // A posted voucher has ledger rows, and these are what gets logged; an unposted one has only
    // its voucher rows.
    if (head.unpostedOnly) {
        // the rows of an unposted voucher are logged as they go
        db.exec(logRowsSql(vt,
                           QStringLiteral("EXCHANGE, WDATE, BILLNO, PARTY_CD, NARR, DEBIT, CREDIT, CONTROLNO, SETTNO, VALUE_DATE, "
                                          "USERID, STATUS, CHNGDATE, CHNGTIME, MACHINEIP, ACNO, CHQNO"),
                           QStringLiteral("EXCHANGE, VOUDATE, VOUNO, CLIENTCODE, NARR, COALESCE(DEBIT, 0), COALESCE(CREDIT, 0), "
                                          "CONTROLNO, SETTNO, date(ENTRYDATE), ?, 'DELETE', %1, ?, ?, ACNO, CHQNO")
                               .arg(dp),
                           QStringLiteral("FROM %1 WHERE CONTROLNO = ?").arg(vt("VOUFILE"))),
                {ctx.loginUser, now.day(), now.time(), ctx.machineIp, head.controlNo});
    } else {
        // Taken from the ledger, so the contra line on the bank or cash account is logged along
        // with the client lines.
        db.exec(logRowsSql(vt, kLoggedLineColumns,
                           QStringLiteral("EXCHANGE, WDATE, BILLNO, PARTY_CD, NARR, DEBIT, CREDIT, CONTROLNO, SETTNO, VALUE_DATE, ?, "
                                          "'DELETE', %1, ?, ?, CHQNO")
                               .arg(dp),
                           QStringLiteral("FROM %1 WHERE CONTROLNO = ?").arg(vt("PARTYTRN"))),
                {ctx.loginUser, now.day(), now.time(), ctx.machineIp, head.controlNo});
        // Only after the log insert, which reads these same rows.
        db.exec(QStringLiteral("DELETE FROM %1 WHERE CONTROLNO = ?").arg(vt("PARTYTRN")), {head.controlNo});
    }
    // Common to both cases: the voucher rows of a posted voucher go as well.
    db.exec(QStringLiteral("DELETE FROM %1 WHERE CONTROLNO = ?").arg(vt("VOUFILE")), {head.controlNo});
    tx.commit();
}

// --- opening a voucher ----------------------------------------------------------------

namespace {

QString descriptionOfCode(const QString &code)
{
    // Fixed wording, independent of the type master. TypeWording and the checks of the save
    // compare against exactly these texts, so a change here would have to be made there too.
    static const QHash<QString, QString> names{
        {QStringLiteral("BPV"), QStringLiteral("Bank Payment Voucher")},
        {QStringLiteral("BRV"), QStringLiteral("Bank Receipt Voucher")},
        {QStringLiteral("CPV"), QStringLiteral("Cash Payment Voucher")},
        {QStringLiteral("CRV"), QStringLiteral("Cash Receipt Voucher")},
        {QStringLiteral("JV"), QStringLiteral("Journal Voucher")},
    };
    // An unknown code gives an empty text, which loadVoucher reports through typeKnown.
    return names.value(code);
}

} // namespace

LoadedVoucher loadVoucher(Database &db, const VoucherContext &ctx, const QString &vouType, qint64 controlNo,
                          const QDate &vouDate, const QString &vouNo, bool posted, const QString &exchange)
{
    const VoucherTables vt(db, ctx.schemaUser);
    const QString dp = db.dialect().dateParam();
    LoadedVoucher v;
    VoucherHead &h = v.head;
    QString voucherSettNo;
    {
        // The head fields come from the voucher's first row. A null flag is read as 'Z', which
        // sets neither of the two ticks.
        auto q = db.query(QStringLiteral("SELECT COALESCE(BROKFLAG, 'Z'), BILLDATE, VOU_SERIES, REASON, INSTR_TYPE, SETTNO "
                                         "FROM %1 WHERE CONTROLNO = ? ORDER BY VOUFILE_ID")
                              .arg(vt("VOUFILE")),
                          {controlNo});
        if (q.next()) {
            v.hasVoucherRows = true;
            h.billDate = q.isNull(1) ? QString() : DateText::format(q.date(1));
            h.brok = q.text(0) == QLatin1String("B");
            h.stax = q.text(0) == QLatin1String("S");
            h.series = q.text(2);
            h.reason = q.text(3);
            h.instrType = q.text(4);
            // Held back for ledger lines that carry no settlement of their own; an unposted
            // voucher takes it from its lines.
            voucherSettNo = q.text(5);
        }
    }
    h.controlNo = controlNo;
    h.date = DateText::format(vouDate);
    h.voucherNo = vouNo;
    h.unpostedOnly = !posted;
    h.exchange = exchange;

    QString typeCode;
    // The type is read from the start of the text given: "JV12-1706" is a journal and "BPV12-1706"
    // a bank payment. "UnPosted" says nothing about the type, so the stored row is asked. If
    // nothing fits, the code stays empty.
    if (vouType.startsWith(QLatin1String("JV")))
        typeCode = QStringLiteral("JV");
    else if (vouType.startsWith(QLatin1String("UnP")))
        typeCode = db.scalar(QStringLiteral("SELECT VOUTYPE FROM %1 WHERE CONTROLNO = ? ORDER BY VOUFILE_ID").arg(vt("VOUFILE")),
                             {controlNo})
                       .toString();
    else
        for (const char *c : {"BPV", "BRV", "CPV", "CRV"})
            if (vouType.startsWith(QLatin1String(c)))
                typeCode = QString::fromLatin1(c);
    h.typeDesc = descriptionOfCode(typeCode);
    v.typeKnown = !h.typeDesc.isEmpty();

    QString bankCode;
    // A journal has no bank or cash account to look up. For the others the code is kept as well as
    // the name, because the ledger query below needs it.
    if (typeCode != QLatin1String("JV")) {
        auto q = db.query(QStringLiteral("SELECT PAR_NAME, PAR_CODE FROM {CUPARTYMST} WHERE PAR_CODE IN "
                                         "(SELECT BANKCASHCD FROM %1 WHERE CONTROLNO = ?) ORDER BY PAR_CODE")
                              .arg(vt("VOUFILE")),
                          {controlNo});
        if (q.next()) {
            h.bankCashName = q.text(0);
            bankCode = q.text(1);
        }
    }

    if (!posted) {
        // The key of each line is its VOUFILE_ID, which updateUnpostedVoucher uses to find the row
        // again. The join supplies the account name and also means that a line is listed only if
        // its account is in the master.
        auto q = db.query(QStringLiteral("SELECT v.VOUFILE_ID, v.CLIENTCODE, m.PAR_NAME, v.NARR, v.ACNO, v.CHQNO, "
                                         "COALESCE(v.DEBIT, 0), COALESCE(v.CREDIT, 0), v.SETTNO FROM %1 v "
                                         "JOIN {CUPARTYMST} m ON m.PAR_CODE = v.CLIENTCODE "
                                         "WHERE v.VOUDATE = %2 AND v.VOUNO = ? AND v.CONTROLNO = ? AND v.EXCHANGE = ? "
                                         "ORDER BY v.VOUFILE_ID")
                              .arg(vt("VOUFILE"), dp),
                          {vouDate, vouNo, controlNo, exchange});
        while (q.next()) {
            v.lines.append({q.text(1), q.text(2), q.text(3), q.text(4), q.value(5).toString(), q.decimal(6).toFixed(2),
                            q.decimal(7).toFixed(2), q.integer(0)});
            // Set again by each line, so the last line's settlement ends up in the head.
            h.settNo = q.text(8);
        }
    } else {
        // A posted voucher is read from the ledger, so here the key of a line is its PARTYTRN_ID
        // and not a VOUFILE_ID.
        QString sql = QStringLiteral("SELECT t.PARTYTRN_ID, t.PARTY_CD, m.PAR_NAME, t.NARR, t.CHQNO, COALESCE(t.DEBIT, 0), "
                                     "COALESCE(t.CREDIT, 0), t.SETTNO FROM %1 t JOIN {CUPARTYMST} m ON m.PAR_CODE = t.PARTY_CD "
                                     "WHERE t.WDATE = %2 AND t.BILLNO = ? AND t.CONTROLNO = ? AND t.EXCHANGE = ?")
                          .arg(vt("PARTYTRN"), dp);
        QVariantList binds{vouDate, vouNo, controlNo, exchange};
        // A bank payment of 500 stands in the ledger as 500 debit on the client and 500 credit on
        // the bank; only the client line is shown. Without a known bank account the two cannot be
        // told apart, so no line is listed. A journal has no contra lines and shows them all.
        if (!vouType.startsWith(QLatin1String("JV"))) {
            // the contra lines on the bank or cash account are written again from the client lines
            if (bankCode.isEmpty())
                sql += QStringLiteral(" AND 1 = 0");
            else {
                sql += QStringLiteral(" AND t.PARTY_CD <> ?");
                binds << bankCode;
            }
        }
        auto q = db.query(sql + QStringLiteral(" ORDER BY t.PARTYTRN_ID"), binds);
        while (q.next()) {
            // The query reads no bank account number from the ledger, so that cell stays empty.
            v.lines.append({q.text(1), q.text(2), q.text(3), QString(), q.value(4).toString(), q.decimal(5).toFixed(2),
                            q.decimal(6).toFixed(2), q.integer(0)});
            // the ledger line's settlement, else the voucher's own
            h.settNo = q.isNull(7) ? voucherSettNo : q.text(7);
        }
    }
    // Always taken from the voucher rows, even when the lines shown came from the ledger, since it
    // is on those rows that takeVoucher tests and moves the versions.
    v.stamp = readStamp(db, vt, controlNo, exchange);
    return v;
}

} // namespace kovra::accounts
