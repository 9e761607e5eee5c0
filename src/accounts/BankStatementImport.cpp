/*
 * Turns a bank's statement sheet into BANKDATA rows, and later turns waiting rows into UnPosted
 * vouchers in VOUFILE. Both halves take the same path: a plan function reads and checks, a
 * question function words the counts for the operator, and an apply function writes the plan in
 * one transaction. The database can change between plan and apply, so each apply step checks
 * again, after taking its days, that the rows are still free. The halves meet in RECO_FLAG,
 * BANK_USER and VOU_CONTROLNO: a row waits while the flag is U and the other two are null.
 */
#include "accounts/BankStatementImport.h"

#include "accounts/BankReconciliation.h"
#include "accounts/VoucherBasics.h"
#include "accounts/WorkbookSheet.h"
#include "common/DataLocks.h"
#include "common/DayLock.h"
#include "common/Lookups.h"
#include "core/DateText.h"
#include "core/Refusal.h"
#include "db/BulkLoad.h"
#include "db/Clock.h"
#include "db/Dialect.h"
#include "schema/AuditTables.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace kovra::accounts {

namespace {

using db::Database;

// Longest description and cheque number accepted, in QString characters. readLine refuses longer
// text instead of cutting it: two descriptions that differ only after the 70th character would
// otherwise share one lineKey and count as a repeat.
constexpr int kNarrWidth = 70, kRefWidth = 30;

// Builds the refusal and leaves the throw to the caller. The row counts from 1, so the operator
// can find the line in the sheet.
Refusal sheetRefusal(int row, const QString &what)
{
    return Refusal(QStringLiteral("Row %1 of the statement: %2. Nothing was imported.").arg(row).arg(what), QStringLiteral("Text1"),
                   QStringLiteral("Validate"));
}

QString cellText(const QVariantList &row, int col)
{
    // A short row does no harm: QVariantList::value gives an invalid QVariant past the end, which
    // reads as empty text.
    const QVariant v = row.value(col);
    if (v.isNull())
        return {};
    if (v.canConvert<Decimal>() && v.userType() == qMetaTypeId<Decimal>())
        return v.value<Decimal>().toString();
    if (v.userType() == QMetaType::QDate)
        return DateText::format(v.toDate());
    return v.toString().trimmed();
}

// A transaction line's serial number: a number cell or digits.
bool isSerial(const QVariantList &row)
{
    const QVariant v = row.value(0);
    // A number cell passes whatever its value. Text must be digits throughout: "12" passes, "12a"
    // and "Total" do not.
    if (v.userType() == qMetaTypeId<Decimal>())
        return true;
    static const QRegularExpression digits(QStringLiteral("^\\d+$"));
    return digits.match(cellText(row, 0)).hasMatch();
}

// Rupees and paise, thousands commas allowed ("1,23,456.75"); never rounded.
std::optional<Decimal> money(const QVariantList &row, int col)
{
    const QVariant v = row.value(col);
    std::optional<Decimal> d;
    if (v.userType() == qMetaTypeId<Decimal>())
        d = v.value<Decimal>();
    else {
        static const QRegularExpression shape(QStringLiteral("^-?[\\d,]*\\.?\\d*$"));
        const QString t = cellText(row, col);
        // Empty text is no amount, not zero. readLine relies on this to refuse a line without an
        // amount, and tests the optional balance cell for emptiness before it asks.
        if (t.isEmpty() || !shape.match(t).hasMatch())
            return std::nullopt;
        // Commas are dropped wherever they stand, so "1,23,456.75" and "123,456.75" both become
        // 123456.75.
        d = Decimal::parse(QString(t).remove(QLatin1Char(',')));
    }
    // Number cells pass through here too: 10.005 is refused whether it was typed as text or as a
    // number.
    if (d && d->places() > 2)
        return std::nullopt;
    return d;
}

// Two statement lines are the same line when day, description, reference, debit and credit agree;
// the balance plays no part. Amounts are written with two places so that 500 and 500.00 match. The
// separator keeps neighbouring fields apart: "AB" then "C" must not equal "A" then "BC".
QString lineKey(const QDate &day, const QString &narr, const QString &ref, const Decimal &debit, const Decimal &credit)
{
    return QStringList{day.toString(Qt::ISODate), narr.trimmed(), ref.trimmed(), debit.toFixed(2), credit.toFixed(2)}.join(QChar(0x1f));
}

QString lineKey(const StatementLine &l) { return lineKey(l.day, l.narr, l.refNo, l.debit, l.credit); }

// The keys of the bank's stored statement rows between two days.
QSet<QString> storedKeys(Database &db, const QString &bankCode, const QDate &from, const QDate &to)
{
    const QString dp = db.dialect().dateParam();
    QSet<QString> keys;
    // A null amount is read as 0 and so gives "0.00", the same text as the empty side of a line
    // read from the sheet. Both end days are included.
    for (auto q = db.query(QStringLiteral("SELECT BOOKDATE, NARR, REFNO, COALESCE(DEBIT, 0), COALESCE(CREDIT, 0) FROM {BANKDATA} "
                                          "WHERE BANKCODE = ? AND BOOKDATE >= %1 AND BOOKDATE <= %1")
                               .arg(dp),
                           {bankCode, from, to});
         q.next();)
        keys.insert(lineKey(q.date(0), q.text(1), q.text(2), q.decimal(3), q.decimal(4)));
    return keys;
}

// Reads the cells by position: 1 date, 2 description, 3 cheque number, 4 Dr or Cr, 5 amount, 6
// balance. The first bad cell throws, so one faulty line stops the whole sheet.
StatementLine readLine(const QVariantList &row, int sheetRow)
{
    StatementLine l;
    l.sheetRow = sheetRow;
    const QVariant day = row.value(1);
    if (day.userType() == QMetaType::QDate)
        l.day = day.toDate();
    else if (const auto d = DateText::parse(cellText(row, 1)))
        l.day = *d;
    else
        throw sheetRefusal(sheetRow, QStringLiteral("the date \"%1\" is no dd-mm-yyyy date").arg(cellText(row, 1)));
    l.narr = cellText(row, 2);
    l.refNo = cellText(row, 3);
    if (l.narr.size() > kNarrWidth)
        throw sheetRefusal(sheetRow, QStringLiteral("the description is longer than %1 characters").arg(kNarrWidth));
    if (l.refNo.size() > kRefWidth)
        throw sheetRefusal(sheetRow, QStringLiteral("the cheque number is longer than %1 characters").arg(kRefWidth));
    const QString mark = cellText(row, 4).toUpper();
    const auto amount = money(row, 5);
    // The mark in column 4 gives the direction, so the amount itself must be above zero. A line
    // therefore leaves here with exactly one side filled, which planStatementVouchers later
    // demands of the stored row.
    if (!amount || !(*amount > Decimal(0)))
        throw sheetRefusal(sheetRow, QStringLiteral("the amount \"%1\" is no positive amount in rupees and paise").arg(cellText(row, 5)));
    if (mark == QLatin1String("DR") || mark == QLatin1String("D") || mark == QLatin1String("DEBIT"))
        l.debit = *amount;
    else if (mark == QLatin1String("CR") || mark == QLatin1String("C") || mark == QLatin1String("CREDIT"))
        l.credit = *amount;
    else
        throw sheetRefusal(sheetRow, QStringLiteral("the mark \"%1\" is neither Dr nor Cr").arg(cellText(row, 4)));
    // The balance is optional and, unlike the amount, may be zero or negative. An empty cell
    // leaves the field at its default.
    if (!cellText(row, 6).isEmpty()) {
        const auto balance = money(row, 6);
        if (!balance)
            throw sheetRefusal(sheetRow, QStringLiteral("the balance \"%1\" is no amount in rupees and paise").arg(cellText(row, 6)));
        l.balance = *balance;
    }
    return l;
}

} // namespace

// Checks the bank, reads the sheet and sorts its lines into new, repeated and already stored,
// without writing. Lines keep the order of the sheet.
StatementImportPlan planStatementImport(Database &db, const QString &bankCode, const QList<QVariantList> &sheet)
{
    const QString code = bankCode.trimmed().toUpper();
    if (code.isEmpty())
        throw Refusal(QStringLiteral("Bank Code is Missing!"), QStringLiteral("Text2"), QStringLiteral("Validate"));
    const QList<BankAccount> banks = bankAccounts(db);
    if (std::none_of(banks.begin(), banks.end(), [&](const BankAccount &b) { return b.code == code; }))
        throw Refusal(QStringLiteral("Invalid Bank Code!"), QStringLiteral("Text2"), QStringLiteral("Validate"));

    StatementImportPlan plan;
    plan.bankCode = code;
    QList<StatementLine> read;
    for (int i = 0; i < sheet.size(); ++i) {
        const QVariantList &row = sheet[i];
        const QString first = cellText(row, 0);
        // The text after the ten characters of "Account No" is the number, less leading colons and
        // full stops: "Account No.: 12345" leaves ".: 12345", then ": 12345", then "12345". If
        // several such rows occur, the last one counts.
        if (first.startsWith(QLatin1String("Account No"))) {
            QString no = first.mid(10).trimmed();
            while (no.startsWith(QLatin1Char(':')) || no.startsWith(QLatin1Char('.')))
                no = no.mid(1).trimmed();
            plan.accountNo = no;
            continue;
        }
        // Headings, totals and blank rows are passed over without a message, since their first
        // cell is no serial number. From here on a row counts as a transaction, and a fault in it
        // refuses the import.
        if (first.isEmpty() || !isSerial(row))
            continue;
        read << readLine(row, i + 1);
    }
    if (read.isEmpty())
        throw Refusal(QStringLiteral("The statement holds no transaction line: nothing was imported."), QStringLiteral("Text1"),
                      QStringLiteral("Validate"));

    // The list is not empty here, so both iterators can be dereferenced. They limit the stored
    // rows fetched to the days the sheet covers.
    const auto [lo, hi] = std::minmax_element(read.begin(), read.end(), [](const auto &a, const auto &b) { return a.day < b.day; });
    const QSet<QString> stored = storedKeys(db, code, lo->day, hi->day);
    QSet<QString> seen;
    for (const StatementLine &l : std::as_const(read)) {
        const QString key = lineKey(l);
        // The sheet is tested before the stored rows, and the key is remembered in all three
        // cases. A stored line that stands twice in the sheet thus counts once as imported before
        // and once as repeated.
        if (seen.contains(key))
            ++plan.repeatedInSheet;
        else if (stored.contains(key))
            ++plan.importedBefore;
        else
            plan.lines << l;
        seen.insert(key);
    }
    return plan;
}

StatementImportPlan planStatementWorkbook(Database &db, const QString &bankCode, const QString &path)
{
    if (path.trimmed().isEmpty())
        throw Refusal(QStringLiteral("Choose the bank's statement file."), QStringLiteral("Text1"), QStringLiteral("Validate"));
    // Taken before the workbook is read and kept in the plan, so that applyStatementImport can
    // refuse if the file has changed by the time the operator agrees.
    const CountedFile file = CountedFile::sealedWhole(QStringLiteral("bank statement"), path, QStringLiteral("Text1"));
    StatementImportPlan plan = planStatementImport(db, bankCode, readWorkbookFirstSheet(path, MissingFileWords::named(), QStringLiteral("Text1")));
    plan.file = file;
    return plan;
}

QString statementImportQuestion(const StatementImportPlan &plan)
{
    // The three counts add up to the transaction lines read: 40 lines with 2 repeated and 8 stored
    // before leave 30 to import.
    return QStringLiteral("%1 statement line(s) of %2 to import; %3 repeated in the file and %4 imported before are left out.\n"
                          "Import them?")
        .arg(plan.lines.size())
        .arg(plan.bankCode)
        .arg(plan.repeatedInSheet)
        .arg(plan.importedBefore);
}

// Writes the planned lines and returns how many were stored. An empty plan returns 0 before any
// transaction, day or log entry; the day range below needs at least one line.
int applyStatementImport(Database &db, const QString &user, const StatementImportPlan &plan)
{
    if (plan.lines.isEmpty())
        return 0;
    const auto [lo, hi] =
        std::minmax_element(plan.lines.begin(), plan.lines.end(), [](const auto &a, const auto &b) { return a.day < b.day; });
    const QDate today = db::Clock::today(db);
    db::Transaction tx(db);
    // The bank's days one import at a time, in date order (two imports of
    // one statement both stored it): the later finds the earlier's rows and
    // is told who stored them.
    DayTaken latest;
    // Walks the calendar, so days between the first and last line are taken even when no line
    // falls on them. The most recent earlier run is kept for the message below.
    for (QDate d = lo->day; d <= hi->day; d = d.addDays(1))
        if (const DayTaken t = TakeDay(db, DayRun::BankStatement, plan.bankCode, d, user); t.lastRun > latest.lastRun)
            latest = t;
    plan.file.refuseIfChanged();
    // Must be read after the days are taken. The plan's own comparison is older and can miss rows
    // that another import committed since.
    const QSet<QString> stored = storedKeys(db, plan.bankCode, lo->day, hi->day);
    // One line found stored refuses the whole import instead of being skipped, because the counts
    // the operator agreed to would no longer hold.
    for (const StatementLine &l : plan.lines)
        if (stored.contains(lineKey(l)))
            throw Refusal(QStringLiteral("Another import stored row %1 of this statement meanwhile%2: nothing was imported. Import again.")
                              .arg(l.sheetRow)
                              .arg(latest.lastUser.isEmpty() ? QString()
                                                             : QStringLiteral(" (by %1)").arg(DateText::whoAndWhen(latest.lastUser, latest.lastRun))),
                          QStringLiteral("Command1"), QStringLiteral("Validate"));
    // The values of each row below must come in the order of these columns.
    db::BulkLoad load(db, QStringLiteral("BANKDATA"),
                      {QStringLiteral("BANKCODE"), QStringLiteral("BOOKDATE"), QStringLiteral("VALUEDATE"), QStringLiteral("NARR"),
                       QStringLiteral("REFNO"), QStringLiteral("DEBIT"), QStringLiteral("CREDIT"), QStringLiteral("LBALANCE"),
                       QStringLiteral("IMPORT_DATE"), QStringLiteral("RECO_FLAG")});
    for (const StatementLine &l : plan.lines) {
        load.beginRow(l.sheetRow);
        load.text(plan.bankCode);
        load.date(l.day);
        // The sheet gives one date, stored as both BOOKDATE and VALUEDATE. Imports are compared by
        // BOOKDATE, while vouchers take their date from VALUEDATE.
        load.date(l.day);
        load.text(l.narr);
        load.text(l.refNo);
        load.number(l.debit);
        load.number(l.credit);
        load.number(l.balance);
        load.date(today);
        // The flag U is part of kWaiting; a row stored with another flag would not be offered for
        // saving as a voucher.
        load.text(QStringView(u"U"));
    }
    const int stored_ = int(load.finish());
    // Written before the commit, so the log entry and the rows it counts stand or fall together.
    schema::writeActivityLog(db, QStringLiteral("BANK_IMPORT"),
                             QStringLiteral("%1 statement row(s) of %2 (account %3), %4 to %5, imported by %6")
                                 .arg(stored_)
                                 .arg(plan.bankCode, plan.accountNo.isEmpty() ? QStringLiteral("-") : plan.accountNo,
                                      DateText::format(lo->day), DateText::format(hi->day), user));
    tx.commit();
    return stored_;
}

QString statementImportDone(const StatementImportPlan &plan, int stored)
{
    return QStringLiteral(" Inserted \n%1 statement row(s) stored; %2 repeated in the file and %3 imported before left out.")
        .arg(stored)
        .arg(plan.repeatedInSheet)
        .arg(plan.importedBefore);
}

// Up to 18 digits fit a qint64 whatever they are, while 19 may not. "000123" gives 123; "UTR123",
// an empty text or a longer number gives 0, which applyStatementVouchers stores as null.
qint64 statementChequeNumber(const QString &refNo)
{
    static const QRegularExpression digits(QStringLiteral("^\\d{1,18}$"));
    const QString t = refNo.trimmed();
    return digits.match(t).hasMatch() ? t.toLongLong() : 0;
}

// --- statement rows saved as vouchers ----------------------------------------

// Named, not anonymous: the folder may be built as one unity source.
namespace statementvouchers {

// The rows that wait, word for word as the partial index states them.
const QString kWaiting = QStringLiteral("RECO_FLAG = 'U' AND BANK_USER IS NULL AND VOU_CONTROLNO IS NULL");

// The counterpart of sheetRefusal for the voucher grid: the row is the one the operator sees
// there, not the row of the imported sheet.
Refusal rowRefusal(int gridRow, const QString &what)
{
    return Refusal(QStringLiteral("Row %1: %2. Nothing was saved.").arg(gridRow).arg(what), QStringLiteral("fp1"),
                   QStringLiteral("Validate"));
}

// The voucher will carry the row's value date, so that date must exist, be unlocked for this user
// and lie in the exchange's financial year. Throws on the first test that fails.
void checkVoucherDay(Database &db, const QString &exchange, const QString &user, const StatementRowChoice &c)
{
    const QDate day = c.row.valueDate;
    if (!day.isValid())
        throw rowRefusal(c.gridRow, QStringLiteral("the statement row has no value date"));
    QDate lock;
    if (voucherDateLocked(db, exchange, day, user, lock))
        throw rowRefusal(c.gridRow, QStringLiteral("the voucher date %1 is locked").arg(DateText::format(day)));
    auto q = db.query(QStringLiteral("SELECT FINYRFROM, FINYRTO FROM {CUPARA} WHERE EXCHANGE = ?"), {exchange});
    if (q.next()) {
        const QDate from = q.date(0), to = q.date(1);
        // The first and last day of the year are allowed. A limit with no valid date is not
        // applied, and an exchange without a CUPARA row gets no year check.
        if ((from.isValid() && day < from) || (to.isValid() && day > to))
            throw rowRefusal(c.gridRow, QStringLiteral("the voucher date %1 is outside the financial year of %2")
                                            .arg(DateText::format(day), exchange));
    }
}

// Who saved a statement row as a voucher and when, from the voucher's
// stamps: "OP2 on 17-06-2025 at 10:30:00"; empty for a row set aside or
// still waiting.
QString savedBy(Database &db, qint64 rowId)
{
    // A row set aside without a voucher has a null VOU_CONTROLNO, so the join finds nothing and
    // the text stays empty.
    auto q = db.query(QStringLiteral("SELECT v.USERID, v.ENTRYDATE FROM {BANKDATA} b JOIN {VOUFILE} v ON v.CONTROLNO = b.VOU_CONTROLNO "
                                     "WHERE b.BANKDATA_ID = ? ORDER BY v.VOUFILE_ID LIMIT 1"),
                      {rowId});
    return q.next() ? DateText::whoAndWhen(q.text(0), q.timestamp(1)) : QString();
}

} // namespace statementvouchers
using namespace statementvouchers;

QList<WaitingStatementRow> waitingStatementRows(Database &db)
{
    QList<WaitingStatementRow> out;
    // BANKDATA_ID settles the order of rows with the same bank and date, so the list comes out the
    // same on each reading.
    for (auto q = db.query(QStringLiteral("SELECT BANKDATA_ID, BANKCODE, VALUEDATE, NARR, REFNO, COALESCE(DEBIT, 0), COALESCE(CREDIT, 0) "
                                          "FROM {BANKDATA} WHERE %1 ORDER BY BANKCODE, VALUEDATE, BANKDATA_ID")
                               .arg(kWaiting));
         q.next();)
        out << WaitingStatementRow{q.integer(0), q.text(1), q.date(2), q.text(3), q.text(4), q.decimal(5), q.decimal(6)};
    return out;
}

int StatementVoucherPlan::count(const QString &type) const
{
    return int(std::count_if(vouchers.begin(), vouchers.end(), [&](const StatementVoucher &v) { return v.type == type; }));
}

// Adds the rows set aside without a client to the vouchers whose row was also ticked. Such a
// voucher counts on both sides: 3 vouchers, 1 of them ticked, and 2 plain rows give 3 vouchers and
// 3 set aside.
int StatementVoucherPlan::setAsideCount() const
{
    return int(setAside.size() + std::count_if(vouchers.begin(), vouchers.end(), [](const StatementVoucher &v) { return v.choice.setAside; }));
}

// Sorts the grid's rows by what the operator entered: a client code makes a voucher, a tick alone
// sets the row aside, and neither leaves it waiting. The first row that fails a check throws, so
// no partial plan is returned.
StatementVoucherPlan planStatementVouchers(Database &db, const QString &exchange, const QString &user, const QString &userBranch,
                                           const QString &branchCondition, const QVariantList &branchBinds,
                                           const QList<StatementRowChoice> &rows)
{
    StatementVoucherPlan plan;
    plan.exchange = exchange.trimmed();
    plan.user = user.toUpper();
    plan.branch = userBranch;
    if (plan.exchange.isEmpty())
        throw Refusal(QStringLiteral("Choose the exchange of the vouchers."), QStringLiteral("Combo1"), QStringLiteral("Validate"));
    for (const StatementRowChoice &c : rows) {
        const QString client = c.client.trimmed().toUpper();
        if (client.isEmpty()) {
            if (c.setAside)
                plan.setAside << c;
            else
                ++plan.left;
            continue;
        }
        // The branch condition is appended after the client's placeholder, so its values must
        // follow the client code in the same order.
        QVariantList binds{client};
        binds += branchBinds;
        if (!ClientExists(db, client)
            || db.scalar(QStringLiteral("SELECT COUNT(*) FROM {CUPARTYMST} c WHERE c.PAR_CODE = ?") + branchCondition, binds).toLongLong() == 0)
            throw rowRefusal(c.gridRow, QStringLiteral("no client of yours has the code \"%1\"").arg(client));
        const bool debit = c.row.debit > Decimal(0), credit = c.row.credit > Decimal(0);
        // Equal flags mean both sides are filled or neither is. Just one may be, since it decides
        // the type: a debit by the bank becomes a BPV, a credit a BRV.
        if (debit == credit)
            throw rowRefusal(c.gridRow, debit ? QStringLiteral("the statement row has both a debit and a credit")
                                              : QStringLiteral("the statement row has no amount"));
        checkVoucherDay(db, plan.exchange, plan.user, c);
        plan.vouchers << StatementVoucher{c, client, debit ? QStringLiteral("BPV") : QStringLiteral("BRV")};
    }
    // Rows left waiting do not count as work, so a grid without a code or a tick is refused here.
    if (plan.vouchers.isEmpty() && plan.setAside.isEmpty())
        throw Refusal(QStringLiteral("Nothing to save: type a client code for the rows to save as vouchers, or tick the rows to set aside."),
                      QStringLiteral("fp1"), QStringLiteral("Validate"));
    return plan;
}

QString statementVouchersQuestion(const StatementVoucherPlan &plan)
{
    return QStringLiteral("%1 statement row(s) to save as UnPosted vouchers of %2 (%3 BPV, %4 BRV) and %5 to set aside; %6 left waiting.\n"
                          "Save them?")
        .arg(plan.vouchers.size())
        .arg(plan.exchange)
        .arg(plan.count(QStringLiteral("BPV")))
        .arg(plan.count(QStringLiteral("BRV")))
        .arg(plan.setAsideCount())
        .arg(plan.left);
}

// Saves the plan in one transaction: takes the days, claims the BANKDATA rows, then loads the
// vouchers. Returns the control numbers in the order of plan.vouchers. A refusal on the way leaves
// before the commit.
QList<qint64> applyStatementVouchers(Database &db, const StatementVoucherPlan &plan)
{
    QList<QDate> days;
    for (const StatementVoucher &v : plan.vouchers)
        if (!days.contains(v.choice.row.valueDate))
            days << v.choice.row.valueDate;
    std::sort(days.begin(), days.end());

    db::Transaction tx(db);
    // the vouchers' days, in order, so two saves never wait for each other in a ring
    for (const QDate &d : std::as_const(days))
        LockDay(db, DayRun::BankMatch, plan.exchange, d, plan.user);
    // Read once, so the vouchers of one save share the same ENTRYDATE.
    const QDateTime now = db::Clock::now(db);
    QList<qint64> controls;
    auto take = [&](const StatementRowChoice &c, const QVariant &control) {
        // The waiting condition inside the UPDATE is the check against other operators: a row
        // taken since it was shown no longer matches, the count is 0 and the save is refused.
        // Testing with a separate SELECT first would leave a gap between the test and the write.
        if (db.exec(QStringLiteral("UPDATE {BANKDATA} SET VOU_CONTROLNO = ?, BANK_USER = ? WHERE BANKDATA_ID = ? AND %1").arg(kWaiting),
                    {control, c.setAside ? QVariant(QStringLiteral("SUS")) : QVariant(), c.row.id})
            != 1) {
            // Looked up only after a failed claim, to name who was faster. The name is empty when
            // the row was set aside without a voucher, hence the two wordings.
            const QString by = savedBy(db, c.row.id);
            throw Refusal(by.isEmpty() ? QStringLiteral("Another operator saved or set aside row %1 meanwhile: nothing was saved. Show the rows "
                                                        "again.")
                                             .arg(c.gridRow)
                                       : QStringLiteral("Row %1 was saved as a voucher meanwhile by %2: nothing was saved. Show the rows "
                                                        "again.")
                                             .arg(c.gridRow)
                                             .arg(by),
                          QStringLiteral("Command4"), QStringLiteral("Validate"));
        }
    };
    for (const StatementVoucher &v : plan.vouchers) {
        // The number is drawn before the claim because the claim writes it into the row. One is
        // added per voucher, so controls[i] belongs to plan.vouchers[i] in the load below.
        controls << db.nextSequence();
        take(v.choice, controls.last());
    }
    // With a null control number it is the SUS mark in BANK_USER that takes the row off the
    // waiting list. This relies on the plan putting only ticked rows here; an unticked one would
    // be updated and still wait.
    for (const StatementRowChoice &c : plan.setAside)
        take(c, QVariant());

    db::BulkLoad load(db, QStringLiteral("VOUFILE"),
                      {QStringLiteral("EXCHANGE"), QStringLiteral("VOUTYPE"), QStringLiteral("VOUDATE"), QStringLiteral("VOUNO"),
                       QStringLiteral("CONTROLNO"), QStringLiteral("CLIENTCODE"), QStringLiteral("NARR"), QStringLiteral("CHQNO"),
                       QStringLiteral("DEBIT"), QStringLiteral("CREDIT"), QStringLiteral("BRANCHCODE"), QStringLiteral("ENTRYDATE"),
                       QStringLiteral("BANKCASHCD"), QStringLiteral("USERID")});
    for (int i = 0; i < plan.vouchers.size(); ++i) {
        const StatementVoucher &v = plan.vouchers[i];
        const WaitingStatementRow &r = v.choice.row;
        // The amount stays on the side the bank gave it: a bank debit of 500.00 becomes a BPV with
        // DEBIT 500.00 and CREDIT 0, a bank credit a BRV the other way round.
        const bool payment = v.type == QLatin1String("BPV");
        load.beginRow(v.choice.gridRow);
        load.text(plan.exchange);
        load.text(v.type);
        load.date(r.valueDate);
        load.text(QStringView(u"UnPosted"));
        load.integer(controls[i]);
        load.text(v.client);
        load.text(r.narr);
        // A reference that is not a plain number is not carried into CHQNO; its text remains in
        // the statement row's REFNO.
        if (const qint64 chq = statementChequeNumber(r.refNo))
            load.integer(chq);
        else
            load.null();
        load.number(payment ? r.debit : Decimal(0));
        load.number(payment ? Decimal(0) : r.credit);
        load.text(plan.branch);
        load.timestamp(now);
        load.text(r.bankCode);
        load.text(plan.user);
    }
    load.finish();
    schema::writeActivityLog(db, QStringLiteral("BANK_VOUCHERS"),
                             QStringLiteral("%1 statement row(s) saved as UnPosted vouchers of %2 (%3 BPV, %4 BRV), %5 set aside, by %6")
                                 .arg(plan.vouchers.size())
                                 .arg(plan.exchange)
                                 .arg(plan.count(QStringLiteral("BPV")))
                                 .arg(plan.count(QStringLiteral("BRV")))
                                 .arg(plan.setAsideCount())
                                 .arg(plan.user));
    tx.commit();
    return controls;
}

// Takes its counts from the plan, so it holds true only after applyStatementVouchers has returned:
// that call saves the whole plan or throws.
QString statementVouchersDone(const StatementVoucherPlan &plan)
{
    return QStringLiteral("%1 voucher(s) saved UnPosted (%2 BPV, %3 BRV) and %4 row(s) set aside; %5 row(s) left waiting.\n"
                          "Voucher > Voucher Release posts them to the ledger.")
        .arg(plan.vouchers.size())
        .arg(plan.count(QStringLiteral("BPV")))
        .arg(plan.count(QStringLiteral("BRV")))
        .arg(plan.setAsideCount())
        .arg(plan.left);
}

} // namespace kovra::accounts
