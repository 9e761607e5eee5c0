#include "accounts/VoucherEntry.h"

#include "common/DataLocks.h"
#include "common/ExchangeParams.h"
#include "common/InputRules.h"
#include "common/Lookups.h"
#include "common/VoucherRelease.h"
#include "core/DateText.h"
#include "db/Clock.h"
#include "db/Dialect.h"
#include "schema/Schema.h"

#include <QHash>
#include <QRegularExpression>

namespace kovra::accounts {

namespace {

using db::Database;

const QString kUnposted = QStringLiteral("UnPosted");

QString rowText(int row) { return QString::number(row) + QLatin1Char(')'); }

QVariant orNull(const QString &s) { return s.isEmpty() ? QVariant() : QVariant(s); }
QVariant money(const Decimal &d) { return QVariant::fromValue(d); }

// What a save works with once the head has been read and checked.
struct Resolved {
    QDate date;
    QDate billDate; // invalid: none
    QString typeCode;
    QString bankCashCode;
    VoucherFamily family = VoucherFamily::None;
    QString brokFlag; // journal vouchers: "B", "S" or empty
};

bool olderScreen(EntryLayout layout) { return layout != EntryLayout::Entry; }

// The older screens keep the date as typed: 31/12/2024 and 1-4-2024 are read
// as the dates they name.
QDate headDate(const VoucherHead &head)
{
    const QString typed = head.date.trimmed();
    const auto d = DateText::parse(olderScreen(head.layout) ? RebuildDateText(typed) : typed);
    if (!d)
        throw Refusal(head.date.trimmed().isEmpty() ? QStringLiteral("Voucher Date is Missing!") : QStringLiteral("Invalid Date"),
                      QStringLiteral("Text6"));
    return *d;
}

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
    return head.brok ? QStringLiteral("B") : head.stax ? QStringLiteral("S") : QString();
}

Resolved resolve(Database &db, const VoucherHead &head)
{
    Resolved r;
    r.date = headDate(head);
    r.billDate = billDateOf(head);
    r.typeCode = voucherTypeCode(db, head.typeDesc);
    r.family = TypeWording(head.typeDesc).family();
    if (r.family != VoucherFamily::Journal)
        r.bankCashCode = accountCodeByName(db, head.bankCashName);
    r.brokFlag = brokFlagOf(head);
    return r;
}

bool hasCode(const VoucherLine &l) { return !l.code.trimmed().isEmpty(); }

// A cell that holds no amount: empty, or an amount of 0.
bool noAmount(const QString &t) { return t.trimmed().isEmpty() || leadingNumber(t.trimmed()).isZero(); }

// A grid row nothing was typed into (an amount of 0 counts as none).
bool blankLine(const VoucherLine &l)
{
    return !hasCode(l) && l.narr.trimmed().isEmpty() && l.acno.trimmed().isEmpty() && noAmount(l.chqno)
           && noAmount(l.debit) && noAmount(l.credit);
}

// A line with a debit or a credit but no account: saving it would lose its amount.
bool amountWithoutAccount(const VoucherLine &l) { return !hasCode(l) && !(noAmount(l.debit) && noAmount(l.credit)); }

// The cheque cell as stored: its number, or null when empty.
QVariant chequeValue(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QVariant();
    return QVariant(leadingNumber(t).toLongLong());
}

// A new voucher's cheque: the older screens store an empty cheque as 0.
QVariant newChequeValue(const QString &text, EntryLayout layout)
{
    const QVariant v = chequeValue(text);
    return v.isNull() && olderScreen(layout) ? QVariant(0) : v;
}

// The checks of what cannot be stored as typed: amounts, cheque numbers and
// texts longer than their columns.
void checkLineInput(const VoucherLine &l, int row, EntryLayout layout)
{
    static const int narrLength = schema::column(QStringLiteral("VOUFILE"), QStringLiteral("NARR")).length;
    static const int acnoLength = schema::column(QStringLiteral("VOUFILE"), QStringLiteral("ACNO")).length;
    auto amount = [&](const QString &text, const QString &caption, int col) {
        const auto d = cellAmount(text);
        if (!d && olderScreen(layout))
            throw CellRefusal(QStringLiteral("Amount must be numeric"), row, col);
        if (!d)
            throw CellRefusal(QStringLiteral("%1 is not a valid amount (Row:%2").arg(caption, rowText(row)), row, col);
        if (d->roundHalfAway(2) != *d)
            throw CellRefusal(QStringLiteral("%1 takes at most two decimals (Row:%2").arg(caption, rowText(row)), row, col);
        if (d->abs() >= Decimal(100000000000000LL))
            throw CellRefusal(QStringLiteral("%1 is too large (Row:%2").arg(caption, rowText(row)), row, col);
    };
    amount(l.debit, QStringLiteral("Debit"), ColDebit);
    amount(l.credit, QStringLiteral("Credit"), ColCredit);
    const QString chq = l.chqno.trimmed();
    if (!chq.isEmpty()) {
        static const QRegularExpression digits(QStringLiteral("^\\d+$"));
        if (!digits.match(chq).hasMatch())
            throw CellRefusal(QStringLiteral("Cheque No must be a number (Row:%1").arg(rowText(row)), row, ColCheque);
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

struct Now {
    QDateTime at;
    QDate day() const { return at.date(); }
    QString time() const { return at.toString(QStringLiteral("HH:mm:ss")); }
};

Now serverNow(Database &db) { return Now{db::Clock::now(db)}; }

// Takes the voucher as the stamp saw it, row by row, and moves each row's
// version on; refuses when any row changed, went, or was added since.
void takeVoucher(Database &db, const VoucherTables &vt, const VoucherStamp &stamp)
{
    for (const auto &r : stamp.rows) {
        const int n = db.exec(QStringLiteral("UPDATE %1 SET ROWVERSION = COALESCE(ROWVERSION, 0) + 1 "
                                             "WHERE VOUFILE_ID = ? AND COALESCE(ROWVERSION, 0) = ? AND VOUNO = ?")
                                  .arg(vt("VOUFILE")),
                              {r.first, r.second, stamp.voucherNo});
        if (n != 1)
            throw Refusal(changedByAnotherText());
    }
    const qint64 count = db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE CONTROLNO = ? AND EXCHANGE = ?").arg(vt("VOUFILE")),
                                   {stamp.controlNo, stamp.exchange})
                             .toLongLong();
    if (count != stamp.rows.size())
        throw Refusal(changedByAnotherText());
}

bool sameStamp(const VoucherStamp &a, const VoucherStamp &b)
{
    return a.rows == b.rows && (a.rows.isEmpty() || a.voucherNo == b.voucherNo);
}

void requireUnchanged(Database &db, const VoucherTables &vt, const VoucherStamp &stamp)
{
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
    auto q = db.query(QStringLiteral("SELECT VOUDATE FROM %1 WHERE CONTROLNO = ? AND EXCHANGE = ? ORDER BY VOUFILE_ID")
                          .arg(vt("VOUFILE")),
                      {controlNo, exchange});
    if (!q.next() || q.isNull(0))
        return;
    QDate lock;
    if (voucherDateLocked(db, exchange, q.date(0), ctx.loginUser, lock))
        throw Refusal(DataLockedMessage, QStringLiteral("Text6"), QStringLiteral("Validate"), Messages::Icon::Critical);
}

void insertLog(Database &db, const VoucherTables &vt, const QVariantList &values)
{
    db.exec(QStringLiteral("INSERT INTO %1 (EXCHANGE, WDATE, BILLNO, PARTY_CD, NARR, DEBIT, CREDIT, CONTROLNO, SETTNO, "
                           "VALUE_DATE, USERID, STATUS, CHNGDATE, CHNGTIME, MACHINEIP, ACNO, CHQNO) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                .arg(vt("VOUFILE_LOG")),
            values);
}

} // namespace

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
    auto q = db.query(QStringLiteral("SELECT VOUFILE_ID, COALESCE(ROWVERSION, 0), VOUNO FROM %1 "
                                     "WHERE CONTROLNO = ? AND EXCHANGE = ? ORDER BY VOUFILE_ID")
                          .arg(vt("VOUFILE")),
                      {controlNo, exchange});
    while (q.next()) {
        s.rows.append({q.integer(0), q.integer(1)});
        if (s.voucherNo.isEmpty())
            s.voucherNo = q.text(2);
    }
    return s;
}

// --- checks -------------------------------------------------------------------

void checkVoucherRows(Database &db, const VoucherContext &ctx, const VoucherHead &head, const QList<VoucherLine> &lines,
                      qint64 unlockDays)
{
    const QString upperType = head.typeDesc.toUpper();
    // A user given account groups keeps to them on every date; the others
    // are held to groups only where the unlock days reach.
    const bool groups = unlockDays != 0
                        || db.exists(QStringLiteral("SELECT 1 FROM {VOUUSERFILE} WHERE UPPER(USERID) = ?"),
                                     {ctx.loginUser.toUpper()});
    for (int i = 0; i < lines.size(); ++i) {
        const VoucherLine &l = lines[i];
        const int row = i + 1;
        // The older screens refuse a line without an account; the main
        // screen refuses one only when it carries an amount, and passes over
        // the others. An empty row is no line.
        if (head.layout == EntryLayout::Entry && amountWithoutAccount(l))
            throw CellRefusal(QStringLiteral("Account Code is missing on a line with an amount (Row:") + rowText(row), row,
                              ColCode, QStringLiteral("Validate"));
        if (!hasCode(l) && (head.layout == EntryLayout::Entry || blankLine(l)))
            continue;
        if (head.layout == EntryLayout::Older && !hasCode(l))
            throw CellRefusal(QStringLiteral("Enter Client in Row: %1").arg(row), row, ColCode);
        const QString code = l.code.trimmed();
        if (head.layout == EntryLayout::New && (code.isEmpty() || !ClientExists(db, code)))
            throw CellRefusal(QStringLiteral("Missing or Invalid Client in Row: %1").arg(row), row, ColCode);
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
        const QString group = GetPartyGroup(db, code);
        if (head.bankAcMandatory && head.typeDesc.startsWith(QLatin1String("Bank"))
            && group == QLatin1String("Sundry Debtors/Creditors") && l.acno.isEmpty())
            throw CellRefusal(QStringLiteral("Bank A/c No is Mandatory(Row:") + rowText(row), row, ColBankAc);
        if (head.typeDesc == QLatin1String("Bank Payment Voucher") && head.chequeMandatory && l.chqno.isEmpty())
            throw CellRefusal(QStringLiteral("Cheque No can not blank(Row:") + rowText(row), row, ColCheque);
        if (upperType.contains(QLatin1String("PAYMENT")) && (l.debit.isEmpty() || leadingNumber(l.debit).isZero()))
            throw CellRefusal(QStringLiteral("Debit Amount is Mandatory!"), row, ColDebit, QStringLiteral("Validate"));
        if (upperType.contains(QLatin1String("RECEIPT")) && (l.credit.isEmpty() || leadingNumber(l.credit).isZero()))
            throw CellRefusal(QStringLiteral("Credit Amount is Mandatory!"), row, ColCredit, QStringLiteral("Validate"));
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
        checkLineInput(l, row, head.layout);
    }
}

QPair<QString, QString> voucherTotals(const QList<VoucherLine> &lines, EntryLayout layout)
{
    Decimal debit, credit;
    bool anyDebit = false, anyCredit = false;
    for (const auto &l : lines) {
        if (!hasCode(l))
            continue;
        if (!l.debit.isEmpty()) {
            debit += leadingNumber(l.debit);
            anyDebit = true;
        }
        if (!l.credit.isEmpty()) {
            credit += leadingNumber(l.credit);
            anyCredit = true;
        }
    }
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
        if (!hasCode(l) || chq.isEmpty() || leadingNumber(chq).isZero())
            continue;
        auto q = db.query(QStringLiteral("SELECT VOUNO, VOUDATE, CLIENTCODE FROM %1 WHERE BANKCASHCD = ? AND CHQNO = ? "
                                         "AND VOUTYPE = 'BPV' AND CONTROLNO <> ? ORDER BY VOUFILE_ID")
                              .arg(vt("VOUFILE")),
                          {bank, leadingNumber(chq).toLongLong(), head.controlNo});
        if (q.next())
            throw CellRefusal(QStringLiteral("Cheque No %1 is already on voucher %2 of %3 (%4) of this bank (Row:%5")
                                  .arg(plainAmount(leadingNumber(chq)), q.text(0), DateText::format(q.date(1)), q.text(2),
                                       rowText(i + 1)),
                              i + 1, ColCheque, QStringLiteral("Validate"));
    }
}

} // namespace

void checkSave(Database &db, const VoucherContext &ctx, const VoucherHead &head, const QList<VoucherLine> &lines)
{
    const QDate date = headDate(head);
    QDate lock;
    if (voucherDateLocked(db, head.exchange, date, ctx.loginUser, lock))
        throw Refusal(DataLockedMessage, QStringLiteral("Text6"), QStringLiteral("Validate"), Messages::Icon::Critical);
    qint64 unlockDays = 0;
    if (lock.isValid() && date < lock)
        unlockDays = db.scalar(QStringLiteral("SELECT COALESCE(UNLOCKVOU, 0) FROM {USERFILE} WHERE USERID = ?"),
                               {ctx.loginUser})
                         .toLongLong();
    checkVoucherRows(db, ctx, head, lines, unlockDays);

    if (head.typeDesc.isEmpty())
        throw Refusal(QStringLiteral("Voucher Type  is missing"), QStringLiteral("Combo1"), QStringLiteral("Error"));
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
        if (accountCodeByName(db, head.bankCashName).isEmpty())
            throw Refusal(QStringLiteral("No account is named \"%1\": choose the Bank/Cash account from the list.")
                              .arg(head.bankCashName),
                          QStringLiteral("Combo3"), QStringLiteral("Error"));
    }
    if (head.typeDesc == QLatin1String("Bank Payment Voucher"))
        checkChequesFree(db, ctx, head, lines);
    const auto totals = voucherTotals(lines, head.layout);
    if (journal && totals.first != totals.second)
        throw Refusal(QStringLiteral("Amount Doesn't match"), QStringLiteral("Text3"), QStringLiteral("Error"));
    if (head.asksPayout && head.typeDesc.mid(5, 3).toUpper() == QLatin1String("PAY")) {
        if (head.instrType.isEmpty())
            throw Refusal(QStringLiteral("Instr Type  is missing"), QStringLiteral("Combo10"), QStringLiteral("Error"));
        if (head.reason.isEmpty())
            throw Refusal(QStringLiteral("Reason Type  is missing"), QStringLiteral("Combo11"), QStringLiteral("Error"));
    }
    {
        auto q = db.query(QStringLiteral("SELECT FINYRFROM, FINYRTO FROM {CUPARA} WHERE EXCHANGE = ?"), {head.exchange});
        if (q.next()) {
            const QDate from = q.date(0), to = q.date(1);
            if ((from.isValid() && date < from) || (to.isValid() && date > to))
                throw Refusal(QStringLiteral("Voucher Date should be in Financial Year!"), QStringLiteral("Text6"));
        }
    }
    billDateOf(head);
    if (std::none_of(lines.begin(), lines.end(), hasCode))
        throw Refusal(QStringLiteral("The voucher has no lines: enter an account code."), QStringLiteral("Grid1"));
    static const int settLength = schema::column(QStringLiteral("VOUFILE"), QStringLiteral("SETTNO")).length;
    if (head.settNo.size() > settLength)
        throw Refusal(QStringLiteral("Sett No. takes at most %1 characters.").arg(settLength), QStringLiteral("Combo4"));
}

// --- a new voucher --------------------------------------------------------------

namespace {

// A bank payment line's cheque is marked issued in the bank's cheque book,
// reserved for the voucher; the leaf marked, or 0.
qint64 markChequeLeaf(Database &db, const Resolved &r, const VoucherLine &l)
{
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

} // namespace

SaveResult saveNewVoucher(Database &db, const VoucherContext &ctx, const VoucherHead &head, const QList<VoucherLine> &lines)
{
    requireVoucherRight(db, ctx.loginUser, VoucherRight::Add);
    checkSave(db, ctx, head, lines);
    const Resolved r = resolve(db, head);
    const VoucherTables vt(db, ctx.schemaUser);
    const QString dp = db.dialect().dateParam();
    SaveResult result;

    db::Transaction tx(db);
    const Now now = serverNow(db);
    result.controlNo = db.nextSequence();
    for (const VoucherLine &l : lines) {
        if (!hasCode(l))
            continue;
        const QString code = l.code.trimmed();
        const Decimal debit = *cellAmount(l.debit), credit = *cellAmount(l.credit);
        const bool journal = r.family == VoucherFamily::Journal;
        const QVariant debitValue = r.family == VoucherFamily::Receipt ? QVariant() : money(debit);
        const QVariant creditValue = r.family == VoucherFamily::Payment ? QVariant() : money(credit);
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
        insertLog(db, vt,
                  {head.exchange, r.date, head.voucherNo, code, l.narr, money(debit), money(credit), result.controlNo,
                   QVariant(), now.day(), ctx.loginUser, QStringLiteral("ADD"), now.day(), now.time(), ctx.machineIp,
                   l.acno, chequeValue(l.chqno)});
        if (const qint64 leaf = markChequeLeaf(db, r, l); leaf > 0)
            result.lastChequeNo = leaf;
    }

    ExchangeParams params;
    LoadExchangeParams(db, head.exchange, params);
    const bool waits = params.VoucherFlag && !postAtOnceForUser(ctx.compPrefix, ctx.loginUser);
    if (!waits) {
        const VoucherPostOptions options{ctx.machineIp, VoucherValueDateFromEntry(ctx.compPrefix)};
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
    requireVoucherRight(db, ctx.loginUser, VoucherRight::Edit);
    checkSave(db, ctx, head, lines);
    const Resolved r = resolve(db, head);
    const VoucherTables vt(db, ctx.schemaUser);
    const QString dp = db.dialect().dateParam();
    requireUnchanged(db, vt, stamp);
    requireStoredDateOpen(db, ctx, vt, head.controlNo, stamp.isSet() ? stamp.exchange : head.exchange);
    const bool payment = r.family == VoucherFamily::Payment;
    const bool receipt = r.family == VoucherFamily::Receipt;
    const bool journal = r.family == VoucherFamily::Journal;

    db::Transaction tx(db);
    takeVoucher(db, vt, stamp);
    const Now now = serverNow(db);
    const QVariant branch = db.scalar(QStringLiteral("SELECT BRANCHCODE FROM %1 WHERE CONTROLNO = ? AND EXCHANGE = ? "
                                                     "AND BRANCHCODE IS NOT NULL ORDER BY VOUFILE_ID")
                                          .arg(vt("VOUFILE")),
                                      {head.controlNo, stamp.isSet() ? stamp.exchange : head.exchange});

    for (const qint64 key : removed) {
        db.exec(QStringLiteral("INSERT INTO %1 (EXCHANGE, WDATE, BILLNO, PARTY_CD, NARR, DEBIT, CREDIT, CONTROLNO, SETTNO, "
                               "VALUE_DATE, USERID, STATUS, CHNGDATE, CHNGTIME, MACHINEIP, CHQNO) "
                               "SELECT ?, VOUDATE, VOUNO, CLIENTCODE, NARR, DEBIT, CREDIT, CONTROLNO, SETTNO, date(ENTRYDATE), "
                               "?, 'DELETE', %3, ?, ?, CHQNO FROM %2 WHERE VOUFILE_ID = ? AND CONTROLNO = ?")
                    .arg(vt("VOUFILE_LOG"), vt("VOUFILE"), dp),
                {head.exchange, ctx.loginUser, now.day(), now.time(), ctx.machineIp, key, head.controlNo});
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
                continue;
            }
            QString sql = QStringLiteral("UPDATE %1 SET CLIENTCODE = ?, EXCHANGE = ?, NARR = ?, CHQNO = ?, ACNO = ?, "
                                         "ENTRYDATE = ?, VOUDATE = %2, USERID = ?, SETTNO = ?, VOU_SERIES = ?, "
                                         "BANKCASHCD = ?, REASON = ?, INSTR_TYPE = ?, VOUTYPE = ?")
                              .arg(vt("VOUFILE"), dp);
            QVariantList binds{code, head.exchange, l.narr, chq, l.acno, now.at, r.date, ctx.loginUser.toUpper(),
                               head.settNo, head.series, bankCash, reason, instr, r.typeCode};
            if (!receipt) {
                sql += QStringLiteral(", DEBIT = ?");
                binds << money(debit);
            }
            if (!payment) {
                sql += QStringLiteral(", CREDIT = ?");
                binds << money(credit);
            }
            if (r.billDate.isValid()) {
                sql += QStringLiteral(", BILLDATE = %1").arg(dp);
                binds << r.billDate;
            }
            if (journal) {
                sql += QStringLiteral(", BROKFLAG = ?");
                binds << orNull(r.brokFlag);
            }
            sql += QStringLiteral(" WHERE VOUFILE_ID = ? AND CONTROLNO = ?");
            binds << l.key << head.controlNo;
            db.exec(sql, binds);
            status = QStringLiteral("CHANGE");
        }
        insertLog(db, vt,
                  {head.exchange, r.date, head.voucherNo, code, l.narr, money(debit), money(credit), head.controlNo,
                   orNull(head.settNo), now.day(), ctx.loginUser, status, now.day(), now.time(), ctx.machineIp, l.acno,
                   chequeValue(l.chqno)});
        markChequeLeaf(db, r, l);
    }
    tx.commit();
}

// --- a released voucher ---------------------------------------------------------

namespace {

struct LedgerLine {
    QString party, etax, narr;
    Decimal debit, credit;
    QVariant chq;
    QVariant bankCtrl; // carried from a stored line that is kept as it was
    QVariant realDate; // likewise: the realisation date the bank reconciliation gave it
};

struct StoredLine {
    qint64 key = 0;
    QString party, narr, etax;
    Decimal debit, credit;
    QVariant chq;
    QVariant bankCtrl;
    bool matched = false;
    QVariant realDate, segment, valueDate;
};

bool sameLedgerLine(const StoredLine &s, const LedgerLine &n)
{
    return s.party == n.party && s.debit == n.debit && s.credit == n.credit && s.chq.toString() == n.chq.toString();
}

// The voucher's lines as stored.
QList<StoredLine> readStoredLines(Database &db, const VoucherTables &vt, const VoucherHead &head)
{
    QList<StoredLine> stored;
    auto q = db.query(QStringLiteral("SELECT PARTYTRN_ID, PARTY_CD, NARR, ETAX_CLIENT, DEBIT, CREDIT, CHQNO, BANK_CTRLNO, "
                                     "REALDATE, SEGMENT, VALUE_DATE FROM %1 WHERE CONTROLNO = ? AND BILLNO = ? ORDER BY PARTYTRN_ID")
                          .arg(vt("PARTYTRN")),
                      {head.controlNo, head.voucherNo});
    while (q.next())
        stored.append({q.integer(0), q.text(1), q.text(2), q.text(3), q.decimal(4), q.decimal(5), q.value(6), q.value(7), false,
                       q.isNull(8) ? QVariant() : QVariant(q.date(8)), q.value(9),
                       q.isNull(10) ? QVariant() : QVariant(q.date(10))});
    return stored;
}

// The voucher's head as stored: its first row's fields, and each account's
// bank account number.
struct StoredHead {
    bool found = false;
    QDate date, billDate;
    QString type, bankCash, settNo, series, reason, instr, brok, exchange, user, branch;
    QVariant relDate;
    QHash<QString, QString> acno; // account -> its bank account number
};

StoredHead readStoredHead(Database &db, const VoucherTables &vt, const VoucherHead &head)
{
    StoredHead sh;
    auto q = db.query(QStringLiteral("SELECT VOUDATE, BILLDATE, VOUTYPE, BANKCASHCD, SETTNO, VOU_SERIES, REASON, INSTR_TYPE, "
                                     "BROKFLAG, EXCHANGE, USERID, BRANCHCODE, RELDATE, CLIENTCODE, ACNO FROM %1 "
                                     "WHERE CONTROLNO = ? AND VOUNO = ? ORDER BY VOUFILE_ID")
                          .arg(vt("VOUFILE")),
                      {head.controlNo, head.voucherNo});
    while (q.next()) {
        if (!sh.found) {
            sh.found = true;
            sh.date = q.date(0);
            sh.billDate = q.date(1);
            sh.type = q.text(2);
            sh.bankCash = q.text(3);
            sh.settNo = q.text(4);
            sh.series = q.text(5);
            sh.reason = q.text(6);
            sh.instr = q.text(7);
            sh.brok = q.text(8);
            sh.exchange = q.text(9);
            sh.user = q.text(10);
            sh.branch = q.text(11);
            sh.relDate = q.value(12);
        }
        if (!q.text(14).isEmpty() && !sh.acno.contains(q.text(13)))
            sh.acno.insert(q.text(13), q.text(14));
    }
    return sh;
}

// The stored voucher and what the edit gives, side by side.
struct VoucherEdit {
    const VoucherHead &head;
    const Resolved &r;
    const QList<VoucherLine> &lines;
    QList<StoredLine> stored;
    StoredHead sh;
    QHash<qint64, int> byKey; // a stored line's key -> its place in `stored`
    QString reason;           // the head's, as stored (three characters)
    bool bankCash = false;

    const StoredLine *storedOf(const VoucherLine &l) const
    {
        return l.key != 0 && byKey.contains(l.key) ? &stored[byKey.value(l.key)] : nullptr;
    }
};

// Whether the edit changes the voucher: a line removed, the head's fields,
// or a line with a code that is new or differs from its stored line.
bool voucherChanged(const VoucherEdit &e, const QList<qint64> &removed)
{
    const StoredHead &sh = e.sh;
    const VoucherHead &head = e.head;
    const Resolved &r = e.r;
    bool changed = !removed.isEmpty()
                   || (sh.found
                       && (sh.date != r.date || sh.billDate != r.billDate || sh.type != r.typeCode
                           || sh.bankCash != r.bankCashCode || sh.settNo != head.settNo || sh.series != head.series
                           || sh.reason != e.reason || sh.instr != head.instrType || sh.brok != r.brokFlag
                           || sh.exchange != head.exchange));
    for (const VoucherLine &l : e.lines) {
        bool c = true;
        if (hasCode(l))
            if (const StoredLine *s = e.storedOf(l))
                c = s->party != l.code.trimmed() || s->debit != leadingNumber(l.debit) || s->credit != leadingNumber(l.credit)
                    || s->chq.toString() != chequeValue(l.chqno).toString() || s->narr != l.narr;
        changed = changed || (hasCode(l) && c);
    }
    return changed;
}

// The ledger lines of the rewritten voucher: each line with a code, and on a
// bank or cash voucher its contras (one per account and cheque, summed, when
// the exchange numbers by series; else one per line).
QList<LedgerLine> freshLedgerLines(Database &db, const VoucherEdit &e, bool bySeries)
{
    const Resolved &r = e.r;
    QList<LedgerLine> fresh;
    for (const VoucherLine &l : e.lines) {
        if (!hasCode(l))
            continue;
        fresh.append({l.code.trimmed(), e.bankCash ? r.bankCashCode : QString(), l.narr, leadingNumber(l.debit),
                      leadingNumber(l.credit), chequeValue(l.chqno), QVariant()});
    }
    if (!e.bankCash)
        return fresh;
    if (bySeries) {
        QList<LedgerLine> contras;
        for (const LedgerLine &c : QList<LedgerLine>(fresh)) {
            auto it = std::find_if(contras.begin(), contras.end(),
                                   [&](const LedgerLine &x) { return x.etax == c.party && x.chq.toString() == c.chq.toString(); });
            if (it == contras.end())
                contras.append({r.bankCashCode, c.party, r.typeCode, c.credit, c.debit, c.chq, QVariant()});
            else {
                it->debit += c.credit;
                it->credit += c.debit;
            }
        }
        fresh += contras;
    } else {
        const int n = int(fresh.size());
        for (int i = 0; i < n; ++i) {
            const LedgerLine c = fresh[i];
            fresh.append({r.bankCashCode, c.party, GetPartyName(db, c.party), c.credit, c.debit, c.chq, QVariant()});
        }
    }
    return fresh;
}

// Lines kept as they were keep their bank reconciliation; the statement
// lines of the others are released.
void keepReconciliations(Database &db, const VoucherContext &ctx, const QList<StoredLine> &stored, QList<LedgerLine> &fresh)
{
    for (const StoredLine &s : stored) {
        if (s.bankCtrl.isNull() && s.realDate.isNull())
            continue;
        auto it = std::find_if(fresh.begin(), fresh.end(), [&](const LedgerLine &n) {
            return n.bankCtrl.isNull() && n.realDate.isNull() && sameLedgerLine(s, n);
        });
        if (it != fresh.end()) {
            it->bankCtrl = s.bankCtrl;
            it->realDate = s.realDate;
            continue;
        }
        if (s.bankCtrl.isNull())
            continue;
        db.exec(QStringLiteral("UPDATE {BANKDATA} SET BANK_USER = ?, UPD_TYPE = NULL, RECO_FLAG = NULL WHERE CONTROLNO = ?"),
                {ctx.loginUser, s.bankCtrl});
    }
}

// The removed lines logged as deleted, and the field log: account, debit
// and credit of each stored line changed.
void logLineChanges(Database &db, const VoucherTables &vt, const VoucherContext &ctx, const VoucherEdit &e,
                    const QList<qint64> &removed, const Now &now)
{
    const VoucherHead &head = e.head;
    const QString dp = db.dialect().dateParam();
    for (const qint64 key : removed)
        db.exec(QStringLiteral("INSERT INTO %1 (EXCHANGE, WDATE, BILLNO, PARTY_CD, NARR, DEBIT, CREDIT, CONTROLNO, SETTNO, "
                               "VALUE_DATE, USERID, STATUS, CHNGDATE, CHNGTIME, MACHINEIP, CHQNO) "
                               "SELECT ?, WDATE, BILLNO, PARTY_CD, NARR, DEBIT, CREDIT, CONTROLNO, SETTNO, VALUE_DATE, ?, "
                               "'DELETE', %3, ?, ?, CHQNO FROM %2 WHERE PARTYTRN_ID = ? AND CONTROLNO = ?")
                    .arg(vt("VOUFILE_LOG"), vt("PARTYTRN"), dp),
                {head.exchange, ctx.loginUser, now.day(), now.time(), ctx.machineIp, key, head.controlNo});
    for (const VoucherLine &l : e.lines) {
        const StoredLine *found = hasCode(l) ? e.storedOf(l) : nullptr;
        if (!found)
            continue;
        const StoredLine &s = *found;
        const QString code = l.code.trimmed();
        const Decimal debit = leadingNumber(l.debit), credit = leadingNumber(l.credit);
        QString fields, from, to;
        if (s.party != code) {
            fields += QStringLiteral(" Client");
            from += s.party;
            to += code;
        }
        if (s.debit != debit) {
            fields += QStringLiteral(": Debit");
            from += QLatin1Char(':') + plainAmount(s.debit);
            to += QLatin1Char(':') + plainAmount(debit);
        }
        if (s.credit != credit) {
            fields += QStringLiteral(": Credit");
            from += QLatin1Char(':') + plainAmount(s.credit);
            to += QLatin1Char(':') + plainAmount(credit);
        }
        if (fields.isEmpty())
            continue;
        db.exec(QStringLiteral("INSERT INTO {VOU_LOG} (EXCHANGE, VOUDATE, CONTROLNO, VOUNO, CHNGFIELD, CHNGITEM, CHNGTO, "
                               "CHNGDATE, CHNGTIME, MACHINEIP, LOGIN_USERID, ORIGINAL_DATA) "
                               "VALUES (?, %1, ?, ?, ?, ?, ?, %1, ?, ?, ?, ?)")
                    .arg(dp),
                {head.exchange, e.r.date, QString::number(head.controlNo), head.voucherNo, fields, from, to, now.day(),
                 now.time(), ctx.machineIp, ctx.loginUser.toUpper(),
                 QString(s.party + QStringLiteral("  : ") + plainAmount(s.debit) + QStringLiteral(" : ") + plainAmount(s.credit))});
    }
}

// The voucher written again: its ledger lines, then its rows, each row
// logged ("ADD" when typed in this edit, else "CHANGE", whether or not
// anything in it changed).
void rewriteVoucher(Database &db, const VoucherTables &vt, const VoucherContext &ctx, const VoucherEdit &e,
                    const QList<LedgerLine> &fresh, const Now &now)
{
    const VoucherHead &head = e.head;
    const Resolved &r = e.r;
    const StoredHead &sh = e.sh;
    const QString dp = db.dialect().dateParam();
    const QString enteredBy = sh.user.isEmpty() ? ctx.loginUser.toUpper() : sh.user;
    // The ledger lines keep the segment and value date the release gave them.
    const StoredLine *first = e.stored.isEmpty() ? nullptr : &e.stored.first();
    const QVariant valueDate = first && !first->valueDate.isNull()
                                   ? first->valueDate
                                   : QVariant(r.billDate.isValid() ? r.billDate : r.date);
    const QVariant segment = first && !first->segment.isNull() ? first->segment : QVariant(head.exchange + QStringLiteral("-SX"));
    for (const LedgerLine &n : fresh)
        db.exec(QStringLiteral("INSERT INTO %1 (EXCHANGE, SEGMENT, REASON, INSTR_TYPE, WDATE, BILLNO, SBILLNO, CHQNO, TRN_TYPE, "
                               "NARR, PARTY_CD, ETAX_CLIENT, DEBIT, CREDIT, QTY, RATE, VALUE_DATE, MKT_RATE, TRN_FLAG, BROK, "
                               "STAX, TRNSLNO, POSTED, USERID, CONTROLNO, SETTNO, BRANCHCODE, BANK_CTRLNO, REALDATE) "
                               "VALUES (?, ?, ?, ?, %2, ?, ?, ?, 'V', ?, ?, ?, ?, ?, 0, 0, %2, 0, 'V', 0, 0, 0, 'Y', ?, ?, ?, ?, ?, %2)")
                    .arg(vt("PARTYTRN"), dp),
                {head.exchange, segment, e.bankCash ? orNull(e.reason) : QVariant(), e.bankCash ? orNull(head.instrType) : QVariant(),
                 r.date, head.voucherNo, head.voucherNo, n.chq, n.narr, n.party, orNull(n.etax), money(n.debit),
                 money(n.credit), valueDate, enteredBy, head.controlNo, orNull(head.settNo), orNull(sh.branch), n.bankCtrl,
                 n.realDate});
    for (const VoucherLine &l : e.lines) {
        if (!hasCode(l))
            continue;
        const QString code = l.code.trimmed();
        const Decimal debit = leadingNumber(l.debit), credit = leadingNumber(l.credit);
        const QString acno = !l.acno.isEmpty() ? l.acno : sh.acno.value(code);
        db.exec(QStringLiteral("INSERT INTO %1 (VOU_SERIES, REASON, INSTR_TYPE, EXCHANGE, VOUTYPE, VOUDATE, VOUNO, CHQNO, NARR, "
                               "CLIENTCODE, DEBIT, CREDIT, ENTRYDATE, USERID, CONTROLNO, BANKCASHCD, SETTNO, BILLDATE, BROKFLAG, "
                               "RELDATE, BRANCHCODE, ACNO) "
                               "VALUES (?, ?, ?, ?, ?, %2, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, %2, ?, ?, ?, ?)")
                    .arg(vt("VOUFILE"), dp),
                {head.series, e.bankCash ? orNull(e.reason) : QVariant(), e.bankCash ? orNull(head.instrType) : QVariant(),
                 head.exchange, r.typeCode, r.date, head.voucherNo, chequeValue(l.chqno), l.narr, code,
                 r.family == VoucherFamily::Receipt ? QVariant() : money(debit),
                 r.family == VoucherFamily::Payment ? QVariant() : money(credit), now.at, enteredBy, head.controlNo,
                 e.bankCash ? orNull(r.bankCashCode) : QVariant(), orNull(head.settNo),
                 r.billDate.isValid() ? QVariant(r.billDate) : QVariant(),
                 r.family == VoucherFamily::Journal ? orNull(r.brokFlag) : QVariant(), sh.relDate, orNull(sh.branch),
                 orNull(acno)});
        insertLog(db, vt,
                  {head.exchange, r.date, head.voucherNo, code, l.narr, money(debit), money(credit), head.controlNo,
                   QVariant(), now.day(), ctx.loginUser, l.key == 0 ? QStringLiteral("ADD") : QStringLiteral("CHANGE"),
                   now.day(), now.time(), ctx.machineIp, QVariant(), chequeValue(l.chqno)});
        markChequeLeaf(db, r, l);
    }
}

// A released voucher balances, whatever was typed.
void requireBalanced(const QList<LedgerLine> &fresh)
{
    Decimal dr, cr;
    for (const LedgerLine &n : fresh) {
        dr += n.debit;
        cr += n.credit;
    }
    if (dr != cr)
        throw Refusal(QStringLiteral("The voucher does not balance (debit %1, credit %2).").arg(dr.toFixed(2), cr.toFixed(2)),
                      QStringLiteral("Text3"), QStringLiteral("Error"));
}

} // namespace

void updateReleasedVoucher(Database &db, const VoucherContext &ctx, const VoucherHead &head, const QList<VoucherLine> &lines,
                           const QList<qint64> &removed, const VoucherStamp &stamp)
{
    requireVoucherRight(db, ctx.loginUser, VoucherRight::Edit);
    checkSave(db, ctx, head, lines);
    const Resolved r = resolve(db, head);
    const VoucherTables vt(db, ctx.schemaUser);
    requireUnchanged(db, vt, stamp);
    requireStoredDateOpen(db, ctx, vt, head.controlNo, stamp.isSet() ? stamp.exchange : head.exchange);

    VoucherEdit e{head, r, lines, readStoredLines(db, vt, head), readStoredHead(db, vt, head), {}, head.reason.left(3),
                  r.family == VoucherFamily::Payment || r.family == VoucherFamily::Receipt};
    for (int i = 0; i < e.stored.size(); ++i)
        e.byKey.insert(e.stored[i].key, i);

    if (!voucherChanged(e, removed)) {
        // The voucher stands as it was: nothing is rewritten, but every line
        // the edit kept is logged, as an edit logs its lines.
        // The voucher's rows are not written, so their versions stay.
        db::Transaction tx(db);
        requireUnchanged(db, vt, stamp);
        const Now now = serverNow(db);
        for (const VoucherLine &l : lines) {
            if (!hasCode(l))
                continue;
            insertLog(db, vt,
                      {head.exchange, r.date, head.voucherNo, l.code.trimmed(), l.narr, money(leadingNumber(l.debit)),
                       money(leadingNumber(l.credit)), head.controlNo, QVariant(), now.day(), ctx.loginUser,
                       QStringLiteral("CHANGE"), now.day(), now.time(), ctx.machineIp, QVariant(), chequeValue(l.chqno)});
        }
        tx.commit();
        return;
    }

    const bool bySeries = GetContVouNo(db, head.exchange) == QLatin1String("Y");
    QList<LedgerLine> fresh = freshLedgerLines(db, e, bySeries);

    db::Transaction tx(db);
    takeVoucher(db, vt, stamp);
    const Now now = serverNow(db);
    keepReconciliations(db, ctx, e.stored, fresh);
    logLineChanges(db, vt, ctx, e, removed, now);
    db.exec(QStringLiteral("DELETE FROM %1 WHERE CONTROLNO = ? AND VOUNO = ?").arg(vt("VOUFILE")),
            {head.controlNo, head.voucherNo});
    db.exec(QStringLiteral("DELETE FROM %1 WHERE CONTROLNO = ? AND BILLNO = ?").arg(vt("PARTYTRN")),
            {head.controlNo, head.voucherNo});
    rewriteVoucher(db, vt, ctx, e, fresh, now);
    requireBalanced(fresh);
    tx.commit();
}

// --- delete ------------------------------------------------------------------------

void deleteVoucher(Database &db, const VoucherContext &ctx, const VoucherHead &head, const VoucherStamp &stamp)
{
    if (head.controlNo == 0)
        throw Refusal(QStringLiteral("No Voucher to Delete!"));
    requireVoucherRight(db, ctx.loginUser, VoucherRight::Delete);
    const VoucherTables vt(db, ctx.schemaUser);
    const QString dp = db.dialect().dateParam();
    requireUnchanged(db, vt, stamp);
    requireStoredDateOpen(db, ctx, vt, head.controlNo, stamp.isSet() ? stamp.exchange : head.exchange);

    db::Transaction tx(db);
    takeVoucher(db, vt, stamp);
    const Now now = serverNow(db);
    if (head.unpostedOnly) {
        // the rows of an unposted voucher are logged as they go
        db.exec(QStringLiteral("INSERT INTO %1 (EXCHANGE, WDATE, BILLNO, PARTY_CD, NARR, DEBIT, CREDIT, CONTROLNO, SETTNO, "
                               "VALUE_DATE, USERID, STATUS, CHNGDATE, CHNGTIME, MACHINEIP, ACNO, CHQNO) "
                               "SELECT EXCHANGE, VOUDATE, VOUNO, CLIENTCODE, NARR, COALESCE(DEBIT, 0), COALESCE(CREDIT, 0), "
                               "CONTROLNO, SETTNO, date(ENTRYDATE), ?, 'DELETE', %3, ?, ?, ACNO, CHQNO FROM %2 "
                               "WHERE CONTROLNO = ?")
                    .arg(vt("VOUFILE_LOG"), vt("VOUFILE"), dp),
                {ctx.loginUser, now.day(), now.time(), ctx.machineIp, head.controlNo});
    } else {
        db.exec(QStringLiteral("INSERT INTO %1 (EXCHANGE, WDATE, BILLNO, PARTY_CD, NARR, DEBIT, CREDIT, CONTROLNO, SETTNO, "
                               "VALUE_DATE, USERID, STATUS, CHNGDATE, CHNGTIME, MACHINEIP, CHQNO) "
                               "SELECT EXCHANGE, WDATE, BILLNO, PARTY_CD, NARR, DEBIT, CREDIT, CONTROLNO, SETTNO, VALUE_DATE, ?, "
                               "'DELETE', %3, ?, ?, CHQNO FROM %2 WHERE CONTROLNO = ?")
                    .arg(vt("VOUFILE_LOG"), vt("PARTYTRN"), dp),
                {ctx.loginUser, now.day(), now.time(), ctx.machineIp, head.controlNo});
        db.exec(QStringLiteral("DELETE FROM %1 WHERE CONTROLNO = ?").arg(vt("PARTYTRN")), {head.controlNo});
    }
    db.exec(QStringLiteral("DELETE FROM %1 WHERE CONTROLNO = ?").arg(vt("VOUFILE")), {head.controlNo});
    tx.commit();
}

// --- opening a voucher ----------------------------------------------------------------

namespace {

QString descriptionOfCode(const QString &code)
{
    static const QHash<QString, QString> names{
        {QStringLiteral("BPV"), QStringLiteral("Bank Payment Voucher")},
        {QStringLiteral("BRV"), QStringLiteral("Bank Receipt Voucher")},
        {QStringLiteral("CPV"), QStringLiteral("Cash Payment Voucher")},
        {QStringLiteral("CRV"), QStringLiteral("Cash Receipt Voucher")},
        {QStringLiteral("JV"), QStringLiteral("Journal Voucher")},
    };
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
            voucherSettNo = q.text(5);
        }
    }
    h.controlNo = controlNo;
    h.date = DateText::format(vouDate);
    h.voucherNo = vouNo;
    h.unpostedOnly = !posted;
    h.exchange = exchange;

    QString typeCode;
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
            h.settNo = q.text(8);
        }
    } else {
        QString sql = QStringLiteral("SELECT t.PARTYTRN_ID, t.PARTY_CD, m.PAR_NAME, t.NARR, t.CHQNO, COALESCE(t.DEBIT, 0), "
                                     "COALESCE(t.CREDIT, 0), t.SETTNO FROM %1 t JOIN {CUPARTYMST} m ON m.PAR_CODE = t.PARTY_CD "
                                     "WHERE t.WDATE = %2 AND t.BILLNO = ? AND t.CONTROLNO = ? AND t.EXCHANGE = ?")
                          .arg(vt("PARTYTRN"), dp);
        QVariantList binds{vouDate, vouNo, controlNo, exchange};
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
            v.lines.append({q.text(1), q.text(2), q.text(3), QString(), q.value(4).toString(), q.decimal(5).toFixed(2),
                            q.decimal(6).toFixed(2), q.integer(0)});
            // the ledger line's settlement, else the voucher's own
            h.settNo = q.isNull(7) ? voucherSettNo : q.text(7);
        }
    }
    v.stamp = readStamp(db, vt, controlNo, exchange);
    return v;
}

// --- the leave-cell rule ---------------------------------------------------------------

std::optional<QString> bankNameOf(Database &db, const QString &code, const QString &acno)
{
    auto q = db.query(QStringLiteral("SELECT BANKNAME FROM {BANKDETAILS} WHERE CLIENTCODE = ? AND BANKACNO = ?"), {code, acno});
    if (!q.next())
        return std::nullopt;
    return q.text(0);
}

namespace {

// The cell being left and where the cursor goes. A step that returns true
// ends the rule there: its outcome stands.
struct Leaving {
    Database &db;
    LeaveGrid &grid;
    LeaveScreen &screen;
    const TypeWording w;
    const int col, row;
    LeaveOutcome out;
    QString vouFile;

    void go(int r, int c)
    {
        out.row = r;
        out.col = c;
    }
    bool refuse(int r, int c)
    {
        out.refuse = true;
        go(r, c);
        return true;
    }
};

// The Balance box: on the older screens the ledger's debit - credit as a
// plain number; on the main screen the balance file's credit - debit with
// two decimals.
QString balanceShown(Database &db, const QString &code, EntryLayout layout)
{
    if (olderScreen(layout))
        return plainAmount(Decimal::fromVariant(
            db.scalar(QStringLiteral("SELECT SUM(COALESCE(DEBIT, 0) - COALESCE(CREDIT, 0)) FROM {PARTYTRN} WHERE PARTY_CD = ?"), {code})));
    return Decimal::fromVariant(
               db.scalar(QStringLiteral("SELECT SUM(COALESCE(CREDIT, 0) - COALESCE(DEBIT, 0)) FROM {BALANCEFILE} WHERE PARTY_CODE = ?"),
                         {code}))
        .toFixed(2);
}

// C: the account, in capitals, must be opened: its name, balance and bank
// accounts fill in, and the narration its type's default.
bool leaveAccount(Leaving &l)
{
    Database &db = l.db;
    LeaveGrid &grid = l.grid;
    const int row = l.row;
    QString code = grid.text(row, ColCode).trimmed();
    if (code.isEmpty())
        return l.refuse(row, ColCode);
    code = code.toUpper();
    grid.setText(row, ColCode, code);
    if (!ClientExists(db, code)) {
        // The older screens say so and empty the line's name.
        if (olderScreen(l.screen.layout)) {
            grid.setText(row, ColName, QString());
            l.out.messages.append({QStringLiteral("Client code doesn't exist"), QString()});
        }
        return l.refuse(row, ColCode);
    }
    grid.setText(row, ColName, GetPartyName(db, code));
    l.go(row, ColNarr);
    {
        auto q = db.query(QStringLiteral("SELECT m.INTRODATE, (SELECT MAX(p.VOU_VS_OPEN) FROM {CUPARA} p) "
                                         "FROM {CUPARTYMST} m WHERE m.PAR_CODE = ?"),
                          {code});
        if (q.next() && !q.isNull(0) && !q.isNull(1) && q.date(0) > q.date(1))
            l.out.messages.append({QStringLiteral("New Account Please Check Clientmaster"), QStringLiteral("Alert")});
    }
    l.screen.balance = balanceShown(db, code, l.screen.layout);
    {
        QStringList accounts;
        auto q = db.query(QStringLiteral("SELECT BANKACNO FROM {BANKDETAILS} WHERE CLIENTCODE = ? AND BANKACNO IS NOT NULL"), {code});
        while (q.next())
            accounts << q.text(0);
        if (!accounts.isEmpty())
            grid.setCellList(row, ColBankAc, accounts);
    }
    {
        auto q = db.query(QStringLiteral("SELECT BANKACNO1, BANKNAME1 FROM {CUPARTYMST} WHERE PAR_CODE = ?"), {code});
        if (q.next()) {
            l.screen.bankAcNo = q.text(0);
            l.screen.bankName = q.text(1);
            if (l.w.isBank() && !q.isNull(0))
                grid.setText(row, ColBankAc, q.text(0));
        }
    }
    if (grid.text(row, ColNarr).isEmpty()) {
        static const QHash<QString, QString> defaults{
            {QStringLiteral("BANK PAY"), QStringLiteral("Cheque Paid")},
            {QStringLiteral("BANK REC"), QStringLiteral("Cheque Received")},
            {QStringLiteral("CASH PAY"), QStringLiteral("Cash Paid")},
            {QStringLiteral("CASH REC"), QStringLiteral("Cash Received")},
        };
        const QString narr = defaults.value(l.w.prefix());
        if (!narr.isEmpty())
            grid.setText(row, ColNarr, narr);
    }
    l.go(row, ColNarr);
    return false;
}

// D: the narration; on a bank payment with cheques required, the bank's next
// unissued cheque fills an empty cheque.
bool leaveNarration(Leaving &l)
{
    LeaveGrid &grid = l.grid;
    LeaveScreen &screen = l.screen;
    const int row = l.row;
    if (l.out.col == ColName)
        l.go(row, ColCode);
    if (l.out.col == ColBankAc && !l.w.isBank())
        l.go(row, ColCheque);
    screen.prevNarr = grid.text(row, ColNarr);
    // The new screen's cash account has no cheque book: no cheque, 0.
    if (screen.layout == EntryLayout::New && l.w.prefix().startsWith(QLatin1String("CASH")) && !screen.bankcode.isEmpty()
        && grid.text(row, ColCheque).trimmed().isEmpty()) {
        screen.lastChequeNo = 0;
        grid.setText(row, ColCheque, QStringLiteral("0"));
    }
    if (l.w.prefix() != QLatin1String("BANK PAY"))
        return false;
    if (screen.bankcode.isEmpty())
        return true;
    const QString chq = grid.text(row, ColCheque);
    if (screen.chequeMandatory && (chq.isEmpty() || leadingNumber(chq).isZero())) {
        // The next free leaf: not issued, and on no voucher of the bank yet.
        QString sql = QStringLiteral("SELECT MIN(c.CHQNO) FROM {CHEQUEFILE} c WHERE c.BANKCODE = ? AND c.ISSDATE IS NULL "
                                     "AND c.NAME IS NULL AND c.CHQDETAIL IS NULL AND NOT EXISTS (SELECT 1 FROM %1 v "
                                     "WHERE v.BANKCASHCD = c.BANKCODE AND v.CHQNO = c.CHQNO AND v.VOUTYPE = 'BPV')")
                          .arg(l.vouFile);
        QVariantList binds{screen.bankcode};
        if (screen.lastChequeNo && *screen.lastChequeNo != 0) {
            sql += QStringLiteral(" AND c.CHQNO > ?");
            binds << *screen.lastChequeNo;
        }
        const QVariant found = l.db.scalar(sql, binds);
        screen.lastChequeNo = found.isNull() ? 0 : db::Query::toInteger(found);
        grid.setText(row, ColCheque, QString::number(*screen.lastChequeNo));
    }
    return false;
}

// F: the cheque: one not of the bank's book is named; one already entered
// on a voucher is asked about ("Proceed"), and kept only when answered yes.
bool leaveCheque(Leaving &l, const QString &vouFile, const std::function<bool(const QString &)> &ask)
{
    const int row = l.row;
    const QString chq = l.grid.text(row, ColCheque);
    if (!chq.isEmpty() && l.screen.lastChequeNo && *l.screen.lastChequeNo != 0
        && leadingNumber(chq) != Decimal(static_cast<long long>(*l.screen.lastChequeNo)))
        l.out.messages.append({QStringLiteral("Cheque No. Does not Belong to this Bank!"), QStringLiteral("Validate")});
    if (!l.w.jou() && !chq.trimmed().isEmpty()) {
        const Decimal n = leadingNumber(chq);
        // numbers of three characters or more, never zero
        if (!n.isZero() && n.toString().size() > 2) {
            auto q = l.db.query(QStringLiteral("SELECT CLIENTCODE, VOUDATE, DEBIT, CREDIT FROM %1 WHERE CHQNO = ? "
                                               "ORDER BY VOUFILE_ID")
                                    .arg(vouFile),
                                {n.toLongLong()});
            if (q.next()) {
                l.go(row, ColDebit);
                const Decimal amount = !q.isNull(2) && !q.decimal(2).isZero() ? q.decimal(2) : q.decimal(3);
                const QString question = QStringLiteral("Voucher Already Entered for this Cheque No(") + q.text(0)
                                         + QStringLiteral(" : ") + DateText::format(q.date(1)) + QStringLiteral(" : ")
                                         + plainAmount(amount) + QLatin1Char(')');
                if (!ask(question)) {
                    l.go(row, ColCheque);
                    return true;
                }
            }
        }
    }
    if (l.w.rec())
        l.go(l.out.row, l.out.col + 1);
    return false;
}

// G: the amounts, to two places: a payment needs its debit, a receipt its
// credit; the row below opens once the line's amount is typed.
bool leaveAmounts(Leaving &l)
{
    LeaveGrid &grid = l.grid;
    LeaveOutcome &out = l.out;
    const int row = l.row, col = l.col;
    const Decimal d = leadingNumber(grid.text(row, ColDebit));
    const Decimal c = leadingNumber(grid.text(row, ColCredit));
    if (l.w.pay() && out.col == col + 1 && d.isZero())
        return l.refuse(row, ColDebit);
    if (!l.w.pay() && l.w.rec() && out.row == row + 1 && c.isZero())
        return l.refuse(row, ColCredit);
    if (l.w.jou()) {
        if (!d.isZero() && out.col == col + 1) {
            l.go(out.row + 1, ColCode);
            grid.lockRow(out.row, false);
        }
        if (!c.isZero() && out.col == ColCode) {
            grid.lockRow(out.row, false);
        }
    }
    // The main screen shows an amount with two decimals; the older screens as typed.
    const QString text = grid.text(row, col);
    if (!text.isEmpty() && !olderScreen(l.screen.layout))
        if (const auto v = cellAmount(text))
            grid.setText(row, col, v->toFixed(2));
    if (l.w.pay() && out.col == col + 1) {
        l.go(out.row + 1, ColCode);
        grid.lockRow(out.row, false);
    }
    if (l.w.rec() && out.col == ColCode)
        grid.lockRow(out.row, false);
    return false;
}

} // namespace

LeaveOutcome leaveCell(Database &db, const VoucherContext &ctx, LeaveGrid &grid, LeaveScreen &screen, int col, int row,
                       int newCol, int newRow, const std::function<bool(const QString &)> &ask)
{
    Leaving l{db, grid, screen, TypeWording(screen.typeDesc), col, row, {}, VoucherTables(db, ctx.schemaUser)("VOUFILE")};
    l.go(newRow, newCol);
    const QString &vouFile = l.vouFile;

    // A: a spare row below the one being typed
    if (row == grid.rowCount())
        grid.appendRow();

    // B: no moving down into a row not yet opened
    if (col == ColCode && newCol == ColCode && newRow == row + 1 && grid.locked(row + 1, ColCode)) {
        l.refuse(row, ColCode);
        return l.out;
    }
    if (col == ColCode && newCol == ColName && leaveAccount(l))
        return l.out;
    if (col == ColNarr && leaveNarration(l))
        return l.out;
    // E: a bank receipt from an account of the client's own
    if (col == ColBankAc && l.w.prefix() == QLatin1String("BANK REC")) {
        const QString acno = grid.text(row, ColBankAc);
        if (!acno.isEmpty() && !bankNameOf(db, grid.text(row, ColCode), acno))
            l.out.messages.append({QStringLiteral("A/c No Does not Belong to this Client!"), QStringLiteral("Validate")});
    }
    if (col == ColCheque && leaveCheque(l, vouFile, ask))
        return l.out;
    if (col == ColDebit || col == ColCredit)
        leaveAmounts(l);
    return l.out;
}

} // namespace kovra::accounts
