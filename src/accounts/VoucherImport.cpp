/*
 * Vouchers from a workbook sheet or a comma-separated file reach the books in two stages. An
 * import first reads and checks the whole input, then bulk-loads it into a staging table
 * (VOU_BANK_IMP or TEMPVOU) under a fresh run number. After that planRelease counts the run and
 * searches the books for its entries, releaseQuestion words the question from that plan, and
 * applyRelease writes the VOUFILE rows, posts them unless they are held, and deletes the run. The
 * run number and the ReleasePlan are what the steps share, so a plan has to be made before each
 * release. Refusals are thrown, and a transaction left without its commit takes back what was
 * written in it.
 */
#include "accounts/VoucherImport.h"

#include "accounts/WorkbookSheet.h"
#include "common/DataLocks.h"
#include "common/DayLock.h"
#include "common/ExchangeParams.h"
#include "common/VoucherRelease.h"
#include "core/DateText.h"
#include "core/LineReader.h"
#include "core/Messages.h"
#include "core/PlainFile.h"
#include "core/Settings.h"
#include "db/BulkLoad.h"
#include "db/Clock.h"
#include "db/Dictionary.h"
#include "db/Dialect.h"
#include "schema/Schema.h"

#include <QFile>
#include <QHash>
#include <QMap>
#include <QSet>

#include <algorithm>
#include <optional>
#include <tuple>

namespace kovra::accounts {

using db::Database;

namespace voucherimport {

// The box that the sheet's refusals point to. The cell helpers below use it too, so the text
// file's reader catches their refusals and throws them again for its own box, Text4.
const QString kSheetFileBox = QStringLiteral("Text2");
// Stored as the voucher number of staged sheet rows and of new VOUFILE rows. writeSheetVouchers
// also puts it between quotes in its SQL text, so it must not contain a quote itself.
const QString kImportUnposted = QStringLiteral("UnPosted");
const QString kBankCodeMissing = QStringLiteral("Missing");
// The release refreshes the voucher table's statistics from this many staged rows on: a run of
// 1000 rows does it, one of 999 does not.
constexpr qsizetype kRemeasureRows = 1000;
// Money columns of the staged and voucher rows hold twelve whole digits.
const Decimal kMoneyLimit = Decimal::fromString(u"1000000000000");

// The number counts the heading as row 0, so the first data row is "Row 1". The findings of
// checkStagedRows show LINENO + 1, which gives the same number for the same row.
QString rowText(qint64 sheetRow) { return QStringLiteral("Row %1").arg(sheetRow); }

// A cell as text: numbers plain ("123456", "12.5"), dates as dd-mm-yyyy.
QString cellText(const QVariantList &row, int col)
{
    // A row shorter than the layout reads as if its last cells were empty, so optional columns at
    // the end may be absent. Only the upper bound is tested; `col` must not be negative.
    if (col >= row.size() || row[col].isNull())
        return QString();
    const QVariant &v = row[col];
    if (v.canConvert<Decimal>() && v.userType() == qMetaTypeId<Decimal>())
        return v.value<Decimal>().toString();
    if (v.typeId() == QMetaType::QDate)
        return DateText::format(v.toDate());
    return v.toString();
}

// Takes a real date cell as it is and otherwise parses the cell's text, so a date typed as text is
// accepted too. A missing date and an unreadable one get different refusals, and the returned date
// is a parsed or valid one.
QDate cellDate(const QVariantList &row, int col, const QString &where)
{
    if (col < row.size() && row[col].typeId() == QMetaType::QDate && row[col].toDate().isValid())
        return row[col].toDate();
    const QString t = cellText(row, col).trimmed();
    const auto d = DateText::parse(t);
    if (!d)
        throw Refusal(t.isEmpty() ? QStringLiteral("%1: the date is missing.\nNothing was imported.").arg(where)
                                  : QStringLiteral("%1: \"%2\" is not a date (dd-mm-yyyy).\nNothing was imported.").arg(where, t),
                      kSheetFileBox);
    return *d;
}

// Turns text into an amount or refuses it, naming the place in `where`. The limit itself is
// already too large: 999999999999.99 passes and 1000000000000 does not. The test uses the absolute
// value, so it bounds negative amounts as well; the sign is left to the caller, and readTextLines
// makes its own test for it.
Decimal amountOf(const QString &text, const QString &where)
{
    const auto n = Decimal::parse(text.trimmed());
    if (!n)
        throw Refusal(QStringLiteral("%1: the amount \"%2\" is not a number.\nNothing was imported.").arg(where, text), kSheetFileBox);
    if (n->abs() >= kMoneyLimit)
        throw Refusal(QStringLiteral("%1: the amount %2 is too large.\nNothing was imported.").arg(where, text), kSheetFileBox);
    return *n;
}

// A cell's amount: a number cell as it is, a text cell as its number.
Decimal amountOf(const QVariantList &row, int col, const QString &where)
{
    // A number cell is used directly instead of going through its text, but it has to pass the
    // same limit here, because it never reaches the text version of this function.
    if (col < row.size() && row[col].userType() == qMetaTypeId<Decimal>()) {
        const Decimal n = row[col].value<Decimal>();
        if (n.abs() >= kMoneyLimit)
            throw Refusal(QStringLiteral("%1: the amount %2 is too large.\nNothing was imported.").arg(where, n.toString()), kSheetFileBox);
        return n;
    }
    return amountOf(cellText(row, col), where);
}

// Cheque numbers are numbers in the voucher table.
QVariant chequeOf(const QString &text, const QString &where)
{
    // An empty cheque becomes a null value, which is stored as NULL and not as 0. Otherwise the
    // text must be a whole number of 0 or more that fits 64 bits: "000123" gives 123, while "12A",
    // "12.5" and "-5" are refused. Since no negative number gets through, the search of the books
    // can use -1 for "no cheque".
    if (text.isEmpty())
        return QVariant();
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    if (!ok || n < 0)
        throw Refusal(QStringLiteral("%1: the cheque number \"%2\" is not a number.\nNothing was imported.").arg(where, text),
                      kSheetFileBox);
    return n;
}

// A width of 0 or less means the column sets no limit and the value passes. Checking here gives
// the operator the row, the field and the value, before any row is sent to the database.
void checkLength(int width, const QString &value, const QString &what, const QString &where)
{
    if (width > 0 && value.size() > width)
        throw Refusal(QStringLiteral("%1: the %2 \"%3\" is longer than %4 characters.\nNothing was imported.")
                          .arg(where, what, value)
                          .arg(width),
                      kSheetFileBox);
}

int widthOf(const QString &table, const char *column) { return schema::column(table, QString::fromLatin1(column)).length; }

void checkWidth(const QString &table, const char *column, const QString &value, const QString &what, const QString &where)
{
    checkLength(widthOf(table, column), value, what, where);
}

// The runs staged more than a day before (and rows staged before runs were
// stamped): windows that never went on with them, their program stopped.
// Every other run is its window's own, whoever else imports meanwhile.
void sweepStaleRuns(Database &db, const QString &table)
{
    // The age is measured by the database's clock, the one that also stamps STAGED, so the
    // workstation's clock does not matter. A run staged at 10:00 on one day goes with the first
    // import after 10:00 on the next. Both imports call this before they open their transaction,
    // so a refused import does not bring the old rows back. `table` is passed with its braces.
    db.exec(QStringLiteral("DELETE FROM %1 WHERE STAGED IS NULL OR STAGED < ?").arg(table), {db::Clock::now(db).addDays(-1)});
}

// --- the sheet ------------------------------------------------------------------

struct SheetRow {
    // Becomes both VOUKEY and LINENO of the staged rows. Skipped sheet rows leave gaps, but the
    // numbers still rise from row to row, which writeSheetVouchers relies on.
    qint64 line = 0; // data rows from 0
    QDate date;
    QString bank, client, contra, chq, narr, type, exchange, acno, purpose, reason, branch;
    QVariant cheque;
    Decimal amount;
};

// The bare name serves the bulk loader and the schema look-up; SQL texts write the same table in
// braces.
const QString kImpTable = QStringLiteral("VOU_BANK_IMP");

// Headings of each layout, as the hints give them.
const QStringList kBankHeadings{QStringLiteral("BankCode"), QStringLiteral("Date"), QStringLiteral("Client"),
                                QStringLiteral("Chqno"), QStringLiteral("Narr"), QStringLiteral("filetype"),
                                QStringLiteral("Amount"), QStringLiteral("Exch"), QStringLiteral("ACNO"),
                                QStringLiteral("PURPOSE"), QStringLiteral("REASON")};
const QStringList kJournalHeadings{QStringLiteral("Date"), QStringLiteral("Client"), QStringLiteral("ContraCode"),
                                   QStringLiteral("Amount"), QStringLiteral("Narr"), QStringLiteral("Exch"),
                                   QStringLiteral("ACNO"), QStringLiteral("PURPOSE")};

// The first three headings are enough to tell the layouts apart: BankCode, Date, Client against
// Date, Client, ContraCode. Case and surrounding blanks are ignored, and a heading row that is too
// short simply does not match.
bool headedAs(const QVariantList &heading, const QStringList &names)
{
    for (int i = 0; i < 3; ++i)
        if (cellText(heading, i).trimmed().compare(names[i], Qt::CaseInsensitive) != 0)
            return false;
    return true;
}

// Cells are read by position; the heading row only tells a sheet of the
// other layout, which would otherwise stage its columns in the wrong places.
void refuseOtherLayout(const QVariantList &heading, SheetLayout layout)
{
    if (layout == SheetLayout::Bank && headedAs(heading, kJournalHeadings))
        throw Refusal(QStringLiteral("The sheet has the journal layout (%1): tick \"JV IMP\".\nNothing was imported.")
                          .arg(kJournalHeadings.join(QLatin1Char(','))),
                      QStringLiteral("Check1"));
    if (layout == SheetLayout::Journal && headedAs(heading, kBankHeadings))
        throw Refusal(QStringLiteral("The sheet has the bank layout (%1): clear \"JV IMP\".\nNothing was imported.")
                          .arg(kBankHeadings.join(QLatin1Char(','))),
                      QStringLiteral("Check1"));
}

// The staged table's widths, looked up once for a sheet.
struct SheetWidths {
    int bank = widthOf(kImpTable, "BANKCD"), code = widthOf(kImpTable, "CLIENTCODE"), narr = widthOf(kImpTable, "NARR"),
        exchange = widthOf(kImpTable, "EXCHANGE"), acno = widthOf(kImpTable, "ACNO"), purpose = widthOf(kImpTable, "PURPOSE"),
        reason = widthOf(kImpTable, "REASON"), branch = widthOf(kImpTable, "BRANCH");
};

// Runs on each row while the sheet is being read, so a text that is too long is refused with its
// row number before a run exists.
void checkSheetWidths(const SheetWidths &w, const SheetRow &r, const QString &where)
{
    checkLength(w.bank, r.bank, QStringLiteral("bank code"), where);
    checkLength(w.code, r.client, QStringLiteral("code"), where);
    // The contra code is staged as the CLIENTCODE of the journal's second row, so it is held to
    // the same width as the client code.
    checkLength(w.code, r.contra, QStringLiteral("contra code"), where);
    checkLength(w.narr, r.narr, QStringLiteral("narration"), where);
    checkLength(w.exchange, r.exchange, QStringLiteral("exchange"), where);
    checkLength(w.acno, r.acno, QStringLiteral("account number"), where);
    checkLength(w.purpose, r.purpose, QStringLiteral("purpose"), where);
    checkLength(w.reason, r.reason, QStringLiteral("reason"), where);
    checkLength(w.branch, r.branch, QStringLiteral("branch"), where);
}

// A cell holding nothing but blanks.
bool blankCell(const QVariant &v)
{
    if (v.isNull())
        return true;
    if (v.typeId() == QMetaType::QString)
        return v.toString().trimmed().isEmpty();
    return cellText({v}, 0).trimmed().isEmpty();
}

// The sheet's data rows, checked; a journal row without an amount is left out.
QList<SheetRow> readSheetRows(const QList<QVariantList> &sheet, const SheetOptions &o, SheetImport &out)
{
    // Fills the record count and totals in `out` while it collects the rows. The first bad row
    // throws, so the caller gets either every usable row or none. The heading is checked first,
    // because after that the cells are taken purely by position.
    QList<SheetRow> rows;
    rows.reserve(sheet.size());
    if (!sheet.isEmpty())
        refuseOtherLayout(sheet.first(), o.layout);
    const bool bank = o.layout == SheetLayout::Bank;
    // The branch stands in the column after the layout's last one: the bank layout fills columns 0
    // to 10 and the journal layout 0 to 7. It is read only when the options say the sheet has it.
    const int branchCol = bank ? 11 : 8;
    const SheetWidths widths;
    for (int i = 1; i < sheet.size(); ++i) {
        const QVariantList &c = sheet[i];
        const auto cell = [&](int col) { return cellText(c, col).trimmed(); };
        if (std::all_of(c.cbegin(), c.cend(), blankCell))
            continue; // an empty row of the sheet is no voucher
        // Counted before the journal branch can leave a row out. Three journal rows of which one
        // has no amount give 3 records but 2 rows, while a fully empty row is not counted at all.
        ++out.records;
        SheetRow r;
        r.line = i - 1;
        const QString where = rowText(i);
        if (o.withBranch)
            r.branch = cell(branchCol).toUpper();
        if (bank) {
            r.bank = cell(0).toUpper();
            r.date = cellDate(c, 1, where);
            r.client = cell(2).toUpper();
            r.chq = cell(3);
            r.narr = cell(4);
            r.type = cell(5).toUpper();
            // The type was raised to upper case above, so "r" and "p" are accepted. The message
            // quotes the cell as it was typed.
            if (r.type != QLatin1String("R") && r.type != QLatin1String("P"))
                throw Refusal(QStringLiteral("Invalid Bank Voucher Type \"%1\" in %2: R (receipt) or P (payment).\nNothing was imported.")
                                  .arg(cell(5), where.toLower()),
                              kSheetFileBox);
            r.amount = amountOf(c, 6, where);
            r.exchange = cell(7).toUpper();
            r.acno = cell(8);
            r.purpose = cell(9);
            r.reason = cell(10);
            // Parsing here stops the import at a row whose cheque is no number. The staged column
            // takes the text `chq`, which the release casts to a number, and that cast depends on
            // this check.
            r.cheque = chequeOf(r.chq, where);
            (r.type == QLatin1String("R") ? out.receiptTotal : out.firstTotal) += r.amount;
        } else {
            // A journal row without an amount is passed over before its date and codes are read,
            // so a line holding only remarks or a missing date does not stop the import.
            if (cell(3).isEmpty())
                continue;
            r.date = cellDate(c, 0, where);
            r.client = cell(1).toUpper();
            r.contra = cell(2).toUpper();
            r.amount = amountOf(c, 3, where);
            r.narr = cell(4);
            r.exchange = cell(5).toUpper();
            r.acno = cell(6);
            r.purpose = cell(7);
            out.firstTotal += r.amount;
        }
        // Every row needs an exchange, because the release lists its days by exchange and date and
        // takes the voucher's settlement from the exchange.
        if (r.exchange.isEmpty())
            throw Refusal(QStringLiteral("%1: the exchange is missing.\nNothing was imported.").arg(where), kSheetFileBox);
        checkSheetWidths(widths, r, where);
        rows << std::move(r);
    }
    // Reached by a sheet that is empty, has only its heading, or has only blank or amountless
    // journal rows.
    if (rows.isEmpty())
        throw Refusal(QStringLiteral("The sheet holds no voucher rows.\nNothing was imported."), kSheetFileBox);
    return rows;
}

// Returns the rows staged.
qint64 stageSheetRows(Database &db, const ImportContext &ctx, qint64 runId, const SheetOptions &o, const QList<SheetRow> &rows)
{
    // The loader takes values by position: the calls in `put` must stay in exactly the order of
    // this column list. A new column needs its name here and its call at the same place there,
    // including on rows where it has no value.
    db::BulkLoad load(db, kImpTable,
                      {QStringLiteral("RUNID"), QStringLiteral("USERID"), QStringLiteral("LAYOUT"), QStringLiteral("VOUKEY"),
                       QStringLiteral("VOUTYPE"), QStringLiteral("VOUDATE"), QStringLiteral("VOUNO"), QStringLiteral("CLIENTCODE"),
                       QStringLiteral("NARR"), QStringLiteral("DEBIT"), QStringLiteral("CREDIT"), QStringLiteral("CHQNO"),
                       QStringLiteral("EXCHANGE"), QStringLiteral("BANKCD"), QStringLiteral("LINENO"), QStringLiteral("BRANCH"),
                       QStringLiteral("ACNO"), QStringLiteral("PURPOSE"), QStringLiteral("REASON"), QStringLiteral("STAGED")});
    const bool bank = o.layout == SheetLayout::Bank;
    const QDateTime now = db::Clock::now(db);
    const auto put = [&](const SheetRow &r, const QString &type, const QString &code, const Decimal &debit, const Decimal &credit) {
        load.beginRow(r.line + 2);
        load.integer(runId);
        load.text(ctx.voucher.loginUser);
        load.text(bank ? QStringLiteral("B") : QStringLiteral("J"));
        // The key that makes a voucher. Both halves of a journal row get the same key, while each
        // bank row has its own, so a bank sheet makes one voucher per row.
        load.integer(r.line);
        load.text(type);
        load.date(r.date);
        load.text(kImportUnposted);
        load.text(code);
        load.text(r.narr);
        load.number(debit);
        load.number(credit);
        load.text(bank ? r.chq : QString());
        load.text(r.exchange);
        load.text(bank ? r.bank : QString());
        load.integer(r.line);
        load.text(r.branch);
        load.text(r.acno);
        load.text(r.purpose);
        load.text(bank ? r.reason : QString());
        load.timestamp(now);
    };
    for (const SheetRow &r : rows) {
        if (!bank) {
            // A journal row is staged as two rows that balance each other. An amount of 1000
            // debits the client with 1000 and credits the contra code with 1000, both under one
            // key and line. Readers sort by LINENO and then CREDIT, which puts the debit half,
            // with credit 0, before the other.
            put(r, QStringLiteral("JV"), r.client, r.amount, Decimal());
            put(r, QStringLiteral("JV"), r.contra, Decimal(), r.amount);
        } else if (r.type == QLatin1String("R")) {
            // A receipt credits the client and a payment debits him. The bank's side is not a row
            // of its own: the bank code travels in BANKCD and ends up in the voucher row's
            // BANKCASHCD.
            put(r, QStringLiteral("BRV"), r.client, Decimal(), r.amount);
        } else {
            put(r, QStringLiteral("BPV"), r.client, r.amount, Decimal());
        }
    }
    return load.finish();
}

// The series is an "A" with the month and the two-digit year: any day of April 2024 gives "A0424".
// Every date of a month shares one series, which writeSheetVouchers uses to build one SQL case per
// month.
QString seriesOf(const QDate &d) { return QStringLiteral("A") + d.toString(QStringLiteral("MMyy")); }

QStringList problem(const QString &a, const QString &b, const QVariant &c) { return {a, b, c.toString()}; }

// The checks of the masters on the staged rows of the run, in the order the
// operator mends them; short codes are turned into their clients' codes on the way.
void checkStagedRows(Database &db, const ImportContext &ctx, qint64 runId, SheetImport &out)
{
    // The dialect's own form of a date placeholder. It is put into the SQL wherever a bound date
    // is compared, and the value itself is still bound.
    const QString dp = db.dialect().dateParam();
    // Both ends of the financial year belong to it, so only dates strictly outside are listed.
    // DISTINCT joins the two halves of a journal row into one finding.
    for (auto q = db.query(QStringLiteral("SELECT DISTINCT VOUDATE, LINENO FROM {VOU_BANK_IMP} WHERE RUNID = ? "
                                          "AND (VOUDATE < %1 OR VOUDATE > %1) ORDER BY LINENO")
                               .arg(dp),
                           {runId, ctx.voucher.finYrFrom, ctx.voucher.finYrTo});
         q.next();)
        out.codeProblems << problem(DateText::format(q.date(0)), QStringLiteral("Not In Fin Year"), q.integer(1) + 1);

    // Used as a sorted set of series and voucher type, so a month with many receipts costs one
    // look-up and gives at most one finding.
    QMap<QPair<QString, QString>, bool> series;
    for (auto q = db.query(QStringLiteral("SELECT DISTINCT VOUDATE, VOUTYPE FROM {VOU_BANK_IMP} WHERE RUNID = ?"), {runId}); q.next();)
        series.insert({seriesOf(q.date(0)), q.text(1)}, true);
    for (auto it = series.cbegin(); it != series.cend(); ++it)
        if (!db.exists(QStringLiteral("SELECT 1 FROM {VOU_SERIES} WHERE SERIES = ? AND VOUTYPE = ?"), {it.key().first, it.key().second}))
            out.codeProblems << problem(it.key().first, QStringLiteral("Not Define Series"), it.key().second);

    // Gives the client's code for a short code, or NULL when no client with an account has it.
    // When several clients share the short code, MIN settles on one, so the subquery returns a
    // single value.
    const QString shortCode = QStringLiteral("(SELECT MIN(f.PARTY_CD) FROM {CUPARTYMST_FIXES} f WHERE f.SHORTCODE = s.CLIENTCODE "
                                             "AND EXISTS (SELECT 1 FROM {CUPARTYMST} p WHERE p.PAR_CODE = f.PARTY_CD))");
    const QString noAccount = QStringLiteral("NOT EXISTS (SELECT 1 FROM {CUPARTYMST} m WHERE m.PAR_CODE = s.CLIENTCODE)");
    // One pass over the rows without an account: a short code of a client
    // is turned into the client's code, any other code is a finding.
    QList<QPair<QString, QString>> resolved; // short code -> the client's code
    // The codes to replace are only collected here and written after the loop, because the update
    // changes the very rows this query is reading. A NULL in the third column means that the code
    // is neither an account nor a usable short code, and it becomes a finding.
    for (auto q = db.query(QStringLiteral("SELECT s.CLIENTCODE, s.LINENO, %1 FROM {VOU_BANK_IMP} s WHERE s.RUNID = ? AND %2 "
                                          "ORDER BY s.LINENO, s.CREDIT")
                               .arg(shortCode, noAccount),
                           {runId});
         q.next();) {
        if (q.isNull(2))
            out.codeProblems << problem(q.text(0), QStringLiteral("Not Define"), q.integer(1) + 1);
        else if (const QPair<QString, QString> code{q.text(0), q.text(2)}; !resolved.contains(code))
            resolved.append(code);
    }
    // The order of these updates does not matter: each replacement code has an account, while each
    // replaced one has none, so no replacement is itself replaced. They must come before the bank
    // account check below, which looks accounts up under the client's own code.
    for (const auto &[code, client] : resolved)
        db.exec(QStringLiteral("UPDATE {VOU_BANK_IMP} SET CLIENTCODE = ? WHERE RUNID = ? AND CLIENTCODE = ?"), {client, runId, code});

    // A bank row without its bank code is listed here with its row, as a
    // code the masters lack is: the release could not post it.
    for (auto q = db.query(QStringLiteral("SELECT s.BANKCD, s.LINENO FROM {VOU_BANK_IMP} s WHERE s.RUNID = ? AND "
                                          "((s.BANKCD IS NULL AND s.LAYOUT = 'B') OR (s.BANKCD IS NOT NULL "
                                          "AND NOT EXISTS (SELECT 1 FROM {CUPARTYMST} m WHERE m.PAR_CODE = s.BANKCD))) ORDER BY s.LINENO"),
                           {runId});
         q.next();)
        out.bankProblems << problem(q.text(0), q.isNull(0) ? kBankCodeMissing : QStringLiteral("Not Define"), q.integer(1) + 1);

    // The conditions are joined with AND, so a row is listed only when no table searched knows the
    // account; being in one of them is enough. The second table is named only when the setting
    // allows it and the table exists, because the query would fail on a missing table.
    QString accounts = QStringLiteral("NOT EXISTS (SELECT 1 FROM {BANKDETAILS} b WHERE b.CLIENTCODE = s.CLIENTCODE AND b.BANKACNO = s.ACNO)");
    if (Settings::flag(QStringLiteral("AcceptTmBankAccounts"), ctx.voucher.compPrefix)
        && db::TableExists(db, QStringLiteral("BANKDETAIL_TM")))
        accounts += QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM {BANKDETAIL_TM} b WHERE b.CLIENTCODE = s.CLIENTCODE AND b.ACNO = s.ACNO)");
    // Journal rows are left out, and so are rows without an account number. A finding shows code
    // and account joined by a dash, with the sheet's row number.
    for (auto q = db.query(QStringLiteral("SELECT s.CLIENTCODE, s.ACNO, s.LINENO FROM {VOU_BANK_IMP} s WHERE s.RUNID = ? "
                                          "AND s.VOUTYPE <> 'JV' AND s.ACNO IS NOT NULL AND %1 ORDER BY s.LINENO")
                               .arg(accounts),
                           {runId});
         q.next();)
        out.bankProblems << problem(q.text(0) + QLatin1Char('-') + q.text(1), QStringLiteral("Not Define"), q.integer(2) + 1);
}

} // namespace voucherimport
using namespace voucherimport;

QString sheetLayoutHint(SheetLayout layout)
{
    return layout == SheetLayout::Bank ? QStringLiteral("BankCode,Date,Client,Chqno,Narr,filetype,Amount,Exch,ACNO,PURPOSE,REASON : XLS File")
                                       : QStringLiteral("Date,Client,ContraCode,Amount,Narr,Exch,ACNO,PURPOSE  :XLS-JV");
}

// Reads and checks the sheet, tests its dates against the data lock, then stages and checks the
// rows in one transaction. Errors in the sheet's content throw; codes the masters lack come back
// as problem lists in the result, with nothing staged. The caller therefore has to look at
// refused() before it uses the run.
SheetImport importSheet(Database &db, const ImportContext &ctx, const QList<QVariantList> &sheet, const SheetOptions &o)
{
    SheetImport out;
    const QList<SheetRow> rows = readSheetRows(sheet, o, out);
    QSet<QDate> dates;
    for (const SheetRow &r : rows)
        dates.insert(r.date);
    // The dates are tested once each, however many rows share them, and in ascending order. The
    // lock asked about is NSE's, whatever exchange the rows name, and planRelease asks the same
    // one again.
    QList<QDate> ordered(dates.cbegin(), dates.cend());
    std::sort(ordered.begin(), ordered.end());
    for (const QDate &d : ordered)
        if (IsTradeLocked(db, d, ctx.voucher.loginUser.toUpper(), QStringLiteral("NSE")))
            throw Refusal(DataLockedMessage, kSheetFileBox, QStringLiteral("Validate"), Messages::Icon::Critical);

    sweepStaleRuns(db, QStringLiteral("{VOU_BANK_IMP}"));
    db::Transaction tx(db);
    // The run number keeps this import's rows apart from those of other windows using the same
    // table. All later steps find the rows through it alone.
    const qint64 runId = db.nextSequence();
    const qint64 staged = stageSheetRows(db, ctx, runId, o, rows);
    checkStagedRows(db, ctx, runId, out);
    // The masters can only be checked against rows already in the table, so they are staged first.
    // Leaving here without the commit takes them out again, along with any short codes already
    // replaced.
    if (out.refused())
        return out; // rolled back: nothing staged
    out.stagedRows = staged; // the checks change codes, never how many rows
    tx.commit();
    // Set only after the commit, so a result that carries this number stands for rows that are
    // really stored.
    out.runId = runId;
    return out;
}

SheetImport importWorkbook(Database &db, const ImportContext &ctx, const QString &path, const SheetOptions &o)
{
    if (path.trimmed().isEmpty())
        throw Refusal(QStringLiteral("Path Do Not Left Blank"), kSheetFileBox, QStringLiteral("Message"), Messages::Icon::Information);
    return importSheet(db, ctx, readWorkbookFirstSheet(path.trimmed(), MissingFileWords::named(), kSheetFileBox), o);
}

// The rows of a run for display, in sheet order with a journal's debit half first. The last column
// is LINENO + 1, the row number that messages use, and the amounts stay Decimal values instead of
// text.
QList<QVariantList> stagedSheetRows(Database &db, qint64 runId)
{
    QList<QVariantList> out;
    for (auto q = db.query(QStringLiteral("SELECT BANKCD, VOUDATE, CLIENTCODE, CHQNO, NARR, VOUTYPE, DEBIT, CREDIT, LINENO "
                                          "FROM {VOU_BANK_IMP} WHERE RUNID = ? ORDER BY LINENO, CREDIT"),
                           {runId});
         q.next();)
        out << QVariantList{q.text(0), DateText::format(q.date(1)), q.text(2), q.text(3), q.text(4), q.text(5),
                            QVariant::fromValue(q.decimal(6)), QVariant::fromValue(q.decimal(7)), q.integer(8) + 1};
    return out;
}

// --- the comma-separated file -------------------------------------------------------

namespace voucherimport {

// A line split at its commas; a field in double quotes keeps its commas ("" is a quote).
QStringList splitCsv(const QString &line)
{
    // Walks the line once, with `quoted` telling whether a comma ends the field. For example,
    // BPV,"A ""B"", C",5 gives three fields: BPV, then A "B", C, then 5. The last field is added
    // after the loop, so even an empty line returns one field and a trailing comma adds an empty
    // one.
    QStringList out;
    QString field;
    bool quoted = false;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            // The pair must be tested before the single quote; otherwise the first quote of a pair
            // would close the field. The extra step of `i` passes over the second one.
            if (c == QLatin1Char('"') && i + 1 < line.size() && line[i + 1] == QLatin1Char('"')) {
                field += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            out << field;
            field.clear();
        } else {
            field += c;
        }
    }
    out << field;
    return out;
}

struct TextLine {
    qint64 line = 0;
    QString type, code, narr, chq;
    Decimal amount;
};

const QString kTempTable = QStringLiteral("TEMPVOU");

// Reads and checks the whole file before anything is staged, so one bad line refuses all of it.
// Line numbers are the file's own, counting the heading as 1 and blank lines too, so the operator
// can find the line in an editor.
QList<TextLine> readTextLines(const QString &path)
{
    LineReader in(path, MissingFileWords::named());
    if (!in.isOpen())
        throw Refusal(notOpenedText(in.refusal(), nothingImported(),
                                    QStringLiteral("The file %1 cannot be read (%2).\nNothing was imported.").arg(path, in.errorString())),
                      QStringLiteral("Text4"));
    QList<TextLine> out;
    for (;;) {
        // A line beyond the reader's limit is reported by an exception from next(). It is turned
        // into a refusal here so that it points at the file box like the other faults of the file.
        try {
            if (!in.next())
                break;
        } catch (const LineTooLong &e) {
            throw Refusal(QStringLiteral("%1.\nNothing was imported.").arg(e.message()), QStringLiteral("Text4"));
        }
        const qint64 lineNo = in.lineNumber();
        const QString text = latin1(in.line());
        if (lineNo == 1 || text.trimmed().isEmpty())
            continue; // the heading line, and empty lines
        const QStringList f5 = splitCsv(text);
        const QString where = QStringLiteral("Line %1").arg(lineNo);
        // A line whose first field is empty, such as one of nothing but commas, is passed over
        // before the type check, which would refuse it.
        if (f5.first().isEmpty())
            continue;
        TextLine l;
        l.line = lineNo;
        l.type = f5.first();
        // The type is compared exactly as it stands in the file: "bpv", or BPV with a blank before
        // it, is refused. The release compares the stored type with the same three words.
        if (l.type != QLatin1String("BPV") && l.type != QLatin1String("BRV") && l.type != QLatin1String("JV"))
            throw Refusal(QStringLiteral("%1: the voucher type \"%2\" is not BPV, BRV or JV.\nNothing was imported.").arg(where, l.type),
                          QStringLiteral("Text4"));
        // Fields after the fifth are ignored. The size must be tested before the fields are taken
        // by index.
        if (f5.size() < 5)
            throw Refusal(QStringLiteral("%1 has %2 fields: type, code, narration, cheque and amount are needed.\nNothing was imported.")
                              .arg(where)
                              .arg(f5.size()),
                          QStringLiteral("Text4"));
        l.code = f5[1].trimmed().toUpper();
        l.narr = f5[2];
        l.chq = f5[3].trimmed();
        // The shared checks throw for the sheet's box, so their text is thrown again for Text4.
        // The cheque's number is not kept: the call only refuses bad text, and textVoucherRows
        // converts the staged text later.
        try {
            l.amount = amountOf(f5[4], where);
            chequeOf(l.chq, where);
        } catch (const Refusal &r) {
            throw Refusal(r.text(), QStringLiteral("Text4"));
        }
        // The line's type decides the side of the amount, so zero and negative amounts have no
        // place in the file.
        if (l.amount <= Decimal())
            throw Refusal(QStringLiteral("%1: the amount %2 is not a positive number.\nNothing was imported.").arg(where, f5[4]),
                          QStringLiteral("Text4"));
        for (const auto &[column, value, what] : {std::tuple{"CODE", l.code, "code"}, std::tuple{"NARR", l.narr, "narration"},
                                                  std::tuple{"CHQNO", l.chq, "cheque number"}})
            try {
                checkWidth(kTempTable, column, value, QString::fromLatin1(what), where);
            } catch (const Refusal &r) {
                throw Refusal(r.text(), QStringLiteral("Text4"));
            }
        out << l;
    }
    return out;
}

// Tells an empty code from an unknown one and points at the box it was typed in. Callers pass the
// code trimmed and in upper case, the form in which it is compared and later staged.
void requireAccount(Database &db, const QString &code, const QString &caption, const QString &box)
{
    if (code.isEmpty())
        throw Refusal(QStringLiteral("%1 is Missing").arg(caption), box);
    if (!db.exists(QStringLiteral("SELECT 1 FROM {CUPARTYMST} WHERE PAR_CODE = ?"), {code}))
        throw Refusal(QStringLiteral("%1 \"%2\" is not an account of the account master").arg(caption, code), box);
}

// The staged lines whose code has no account, in file order. The import shows them to the
// operator, and planRelease refuses the run as long as this list is not empty.
QList<QStringList> missingTextCodes(Database &db, qint64 runId)
{
    QList<QStringList> out;
    for (auto q = db.query(QStringLiteral("SELECT t.CODE, t.TYPE, t.NARR, t.AMT FROM {TEMPVOU} t WHERE t.RUNID = ? AND NOT EXISTS "
                                          "(SELECT 1 FROM {CUPARTYMST} m WHERE m.PAR_CODE = t.CODE) ORDER BY t.LINENO"),
                           {runId});
         q.next();)
        out << QStringList{q.text(0), q.text(1), q.text(2), q.decimal(3).toString()};
    return out;
}

} // namespace voucherimport
using namespace voucherimport;

// One date, one exchange and at most one bank and one JV code apply to the whole file, so they are
// checked first and the file is opened only when the date and exchange are in order. Unlike the
// sheet import, lines with unknown codes do not undo the staging: the run is committed and
// `missing` lists them.
TextImport importVoucherText(Database &db, const ImportContext &ctx, const TextImportRequest &r)
{
    if (r.path.trimmed().isEmpty())
        throw Refusal(QStringLiteral("Path Do Not Left Blank"), QStringLiteral("Text4"), QStringLiteral("Message"),
                      Messages::Icon::Information);
    if (r.dateText.trimmed().isEmpty())
        throw Refusal(QStringLiteral("Date is Missing"), QStringLiteral("Text1"));
    const auto date = DateText::parse(r.dateText.trimmed());
    if (!date)
        throw Refusal(QStringLiteral("Invalid Date"), QStringLiteral("Text1"));
    const VoucherContext &v = ctx.voucher;
    // A bound that is not set puts no limit on its side. The first and last day of the year both
    // pass.
    if ((v.finYrFrom.isValid() && *date < v.finYrFrom) || (v.finYrTo.isValid() && *date > v.finYrTo))
        throw Refusal(QStringLiteral("Voucher Date should be in Financial Year!"), QStringLiteral("Text1"));
    if (r.exchange.isEmpty())
        throw Refusal(QStringLiteral("Exchange is Missing"), QStringLiteral("Combo1"));
    QDate lock;
    if (voucherDateLocked(db, r.exchange, *date, v.loginUser, lock))
        throw Refusal(DataLockedMessage, QStringLiteral("Text1"), QStringLiteral("Validate"), Messages::Icon::Critical);
    const QList<TextLine> lines = readTextLines(r.path.trimmed());
    if (lines.isEmpty())
        throw Refusal(QStringLiteral("The file holds no voucher lines.\nNothing was imported."), QStringLiteral("Text4"));
    // The bank and JV codes are needed only when the file has lines that use them: a file of JV
    // lines alone is accepted with no bank code.
    const auto any = [&](const char *type) {
        return std::any_of(lines.cbegin(), lines.cend(), [&](const TextLine &l) { return l.type == QLatin1String(type); });
    };
    if (any("BPV") || any("BRV"))
        requireAccount(db, r.bankCode.trimmed().toUpper(), QStringLiteral("Bank Code"), QStringLiteral("Text2"));
    if (any("JV"))
        requireAccount(db, r.jvCode.trimmed().toUpper(), QStringLiteral("JV Code"), QStringLiteral("Text3"));

    TextImport out;
    sweepStaleRuns(db, QStringLiteral("{TEMPVOU}"));
    db::Transaction tx(db);
    out.runId = db.nextSequence();
    // As in stageSheetRows, the values below are taken by position and must keep the order of this
    // list.
    db::BulkLoad load(db, kTempTable,
                      {QStringLiteral("RUNID"), QStringLiteral("USERID"), QStringLiteral("BRANCH"), QStringLiteral("EXCHANGE"),
                       QStringLiteral("LINENO"), QStringLiteral("VDATE"), QStringLiteral("CODE"), QStringLiteral("NARR"),
                       QStringLiteral("CONTRA"), QStringLiteral("AMT"), QStringLiteral("TYPE"), QStringLiteral("CHQNO"),
                       QStringLiteral("STAGED")});
    const QDateTime now = db::Clock::now(db);
    for (const TextLine &l : lines) {
        load.beginRow(l.line);
        load.integer(out.runId);
        load.text(v.loginUser);
        load.text(ctx.branch);
        load.text(r.exchange);
        load.integer(l.line);
        load.date(*date);
        load.text(l.code);
        load.text(l.narr);
        // The other side of each line: the JV code for a JV line, the bank for BPV and BRV lines.
        // Both are put in the form requireAccount has checked.
        load.text(l.type.startsWith(QLatin1Char('J')) ? r.jvCode.trimmed().toUpper() : r.bankCode.trimmed().toUpper());
        load.number(l.amount);
        load.text(l.type);
        load.text(l.chq);
        load.timestamp(now);
    }
    out.staged = load.finish();
    // The look-up reads the rows just loaded, so it has to follow finish().
    out.missing = missingTextCodes(db, out.runId);
    tx.commit();
    return out;
}

// --- the release -----------------------------------------------------------------------

namespace voucherimport {

// One row of a voucher to be written, from either staging table.
struct VoucherRow {
    // The sheet uses its VOUKEY. The file uses the type for BPV and BRV lines, and "JV" with the
    // line number for each JV line.
    QString group; // rows of one group make one voucher
    QString type, client, bankCash, narr, exchange, branch, acno, reason;
    QVariant cheque;
    QDate date;
    Decimal debit, credit;
    // Both are false for every row of a text file, its JV lines included. writeVoucherRows relies
    // on this when it fills NARR1, ENTRYDATE, BILLDATE and REASON.
    bool journal = false, bank = false; // a sheet's journal or bank row
};

QString stagedTable(ImportSource s) { return s == ImportSource::Sheet ? QStringLiteral("{VOU_BANK_IMP}") : QStringLiteral("{TEMPVOU}"); }

// The outer join keeps a row even if its client has no master record, and the client's own branch
// fills in when the sheet gave none. The order, line and then credit, is the order in which the
// vouchers get their control numbers.
QList<VoucherRow> sheetVoucherRows(Database &db, qint64 runId)
{
    QList<VoucherRow> out;
    for (auto q = db.query(QStringLiteral("SELECT s.VOUKEY, s.LAYOUT, s.VOUTYPE, s.VOUDATE, s.CLIENTCODE, s.BANKCD, s.NARR, s.CHQNO, "
                                          "s.DEBIT, s.CREDIT, s.EXCHANGE, COALESCE(s.BRANCH, m.BRANCHIND), s.ACNO, s.REASON "
                                          "FROM {VOU_BANK_IMP} s LEFT JOIN {CUPARTYMST} m ON m.PAR_CODE = s.CLIENTCODE "
                                          "WHERE s.RUNID = ? ORDER BY s.LINENO, s.CREDIT"),
                           {runId});
         q.next();) {
        VoucherRow r;
        r.group = q.text(0);
        r.journal = q.text(1) == QLatin1String("J");
        r.bank = !r.journal;
        r.type = q.text(2);
        r.date = q.date(3);
        r.client = q.text(4);
        r.bankCash = q.text(5);
        r.narr = q.text(6);
        r.cheque = q.text(7).isEmpty() ? QVariant() : QVariant(q.text(7).toLongLong());
        r.debit = q.decimal(8);
        r.credit = q.decimal(9);
        r.exchange = q.text(10);
        r.branch = q.text(11);
        r.acno = q.text(12);
        r.reason = q.text(13);
        out << r;
    }
    return out;
}

// A BPV line and a BRV line each join the file's one voucher of their type;
// a JV line is a voucher of its own: its code debited, the JV code credited.
QList<VoucherRow> textVoucherRows(Database &db, qint64 runId)
{
    QList<VoucherRow> out;
    for (auto q = db.query(QStringLiteral("SELECT TYPE, VDATE, CODE, CONTRA, NARR, CHQNO, AMT, EXCHANGE, BRANCH, LINENO FROM {TEMPVOU} "
                                          "WHERE RUNID = ? ORDER BY LINENO"),
                           {runId});
         q.next();) {
        VoucherRow r;
        r.type = q.text(0);
        r.date = q.date(1);
        r.client = q.text(2);
        r.narr = q.text(4);
        r.cheque = q.text(5).isEmpty() ? QVariant() : QVariant(q.text(5).toLongLong());
        r.exchange = q.text(7);
        r.branch = q.text(8);
        const Decimal amount = q.decimal(6);
        if (r.type == QLatin1String("JV")) {
            r.group = QStringLiteral("JV") + q.text(9);
            r.debit = amount;
            // Copied after the group and the common fields are set, so both halves share date,
            // narration, cheque, exchange and branch. Only the account and the side of the amount
            // change.
            VoucherRow contra = r;
            contra.client = q.text(3);
            contra.debit = Decimal();
            contra.credit = amount;
            out << r << contra;
            continue;
        }
        // All BPV lines fall into one voucher and all BRV lines into another. Three BPV, two BRV
        // and four JV lines make 1 + 1 + 4 = 6 vouchers with 5 + 8 = 13 rows.
        r.group = r.type;
        r.bankCash = q.text(3);
        (r.type == QLatin1String("BPV") ? r.debit : r.credit) = amount;
        out << r;
    }
    return out;
}

QList<VoucherRow> voucherRowsOf(Database &db, ImportSource source, qint64 runId)
{
    return source == ImportSource::Sheet ? sheetVoucherRows(db, runId) : textVoucherRows(db, runId);
}

// The settlement a sheet's voucher is written under: its exchange's, or the exchange itself.
const QList<QPair<QString, QString>> kSettlements{{QStringLiteral("NSE-SX"), QStringLiteral("NCUR")},
                                                  {QStringLiteral("BSE-SX"), QStringLiteral("BCUR")},
                                                  {QStringLiteral("MCX-SX"), QStringLiteral("MCUR")}};

QString settlementOf(const QString &exchange)
{
    for (const auto &[from, settlement] : kSettlements)
        if (exchange == from)
            return settlement;
    return exchange;
}

// The same as an expression of the exchange column `column`.
QString settlementSql(const QString &column)
{
    // Built from the same list as settlementOf, so the one-statement writer and the row-by-row
    // writer give the same settlement. The names go into the SQL between quotes, so an entry of
    // the list must not contain one.
    QString out = QStringLiteral("CASE %1").arg(column);
    for (const auto &[from, settlement] : kSettlements)
        out += QStringLiteral(" WHEN '%1' THEN '%2'").arg(from, settlement);
    return out + QStringLiteral(" ELSE %1 END").arg(column);
}

qint64 countStaged(Database &db, ImportSource source, qint64 runId)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE RUNID = ?").arg(stagedTable(source)), {runId}).toLongLong();
}

// What an import's vouchers are made of, as the books are searched for
// them: a sheet's voucher (its rows of one key), or a file's line (a BPV or
// BRV line one voucher row, a JV line two); and what the operator is told
// of them.
struct Entries {
    // A subquery used as a table; every source has to give the same six column names, because
    // kSameVoucherRow compares them.
    QString rows;   // ENTRY, VOUDATE, CLIENTCODE, CHQNO, DEBIT, CREDIT of the run's voucher rows to be
    // Must equal the number of run placeholders in `rows`, since entryBinds repeats the run number
    // that often before the dates.
    int runBinds;   // how many times `rows` binds the run
    QString whose;  // "the sheet's", "the file's"
    QString what;   // "voucher", "line"
    QString button; // what is pressed to write them
};

// The sheet's staged rows already look like voucher rows. A file's line has to be spread into them
// first, with the same sides as textVoucherRows: BRV on the credit side, BPV and JV on the debit
// side, plus a credit row for the contra of a JV. A change to one has to be made in the other.
Entries entriesOf(ImportSource source)
{
    if (source == ImportSource::Sheet)
        return {QStringLiteral("(SELECT VOUKEY AS ENTRY, VOUDATE, CLIENTCODE, CHQNO, DEBIT, CREDIT FROM {VOU_BANK_IMP} WHERE RUNID = ?)"),
                1, QStringLiteral("the sheet's"), QStringLiteral("voucher"), QStringLiteral("Proceed")};
    // the rows textVoucherRows makes of each line
    return {QStringLiteral("(SELECT LINENO AS ENTRY, VDATE AS VOUDATE, CODE AS CLIENTCODE, CHQNO, "
                           "CASE WHEN TYPE = 'BRV' THEN 0 ELSE AMT END AS DEBIT, CASE WHEN TYPE = 'BRV' THEN AMT ELSE 0 END AS CREDIT "
                           "FROM {TEMPVOU} WHERE RUNID = ? "
                           "UNION ALL SELECT LINENO, VDATE, CONTRA, CHQNO, 0, AMT FROM {TEMPVOU} WHERE RUNID = ? AND TYPE = 'JV')"),
            2, QStringLiteral("the file's"), QStringLiteral("line"), QStringLiteral("Update")};
}

QString plural(qint64 n, const QString &word) { return n == 1 ? word : word + QLatin1Char('s'); }

// An import's entries that the books hold already, and their first and last dates.
struct InBooks {
    qint64 entries = 0;
    QDate from, to;
};

// The staged row `s` of an entry matched by a voucher row `v` of the books:
// the same date, account, cheque number (or none) and amount on each side.
const QString kSameVoucherRow = QStringLiteral(
    "v.VOUDATE = s.VOUDATE AND v.CLIENTCODE = s.CLIENTCODE AND v.CHQ = COALESCE(CAST(s.CHQNO AS BIGINT), -1) "
    "AND v.DR = COALESCE(s.DEBIT, 0) AND v.CR = COALESCE(s.CREDIT, 0)");

// The voucher rows of the books between the run's first and last dates,
// posted or waiting for release, as the match reads them (%1: a date
// parameter; %2: columns besides).
QString booksBetween(Database &db, const QString &besides = QString())
{
    // A missing cheque becomes -1 and a missing amount 0, because NULLs would never compare as
    // equal. DISTINCT keeps identical book rows from multiplying the joined rows. The result binds
    // two dates, the first and the last.
    return QStringLiteral("(SELECT DISTINCT VOUDATE, CLIENTCODE, COALESCE(CHQNO, -1) AS CHQ, COALESCE(DEBIT, 0) AS DR, "
                          "COALESCE(CREDIT, 0) AS CR%2 FROM {VOUFILE} WHERE VOUDATE BETWEEN %1 AND %1)")
        .arg(db.dialect().dateParam(), besides);
}

// The whole list is scanned because the days are sorted by exchange first: with BSE on 5 April
// before NSE on 2 April, the earliest date is not in front. An empty list gives invalid dates, so
// entriesInBooks returns before asking.
QPair<QDate, QDate> datesOf(const ReleasePlan &p)
{
    QDate first = p.days.value(0).second, last = first;
    for (const auto &day : p.days) {
        first = std::min(first, day.second);
        last = std::max(last, day.second);
    }
    return {first, last};
}

// The run bound as often as its entries' rows read it, then the books' dates.
QVariantList entryBinds(const Entries &e, const ReleasePlan &p)
{
    // Placeholders are filled from left to right, and the entries' rows stand before the books in
    // both queries that use this.
    QVariantList binds;
    for (int i = 0; i < e.runBinds; ++i)
        binds << p.runId;
    const auto [first, last] = datesOf(p);
    return binds << first << last;
}

// An entry is in the books when every row of it is: one rule for every
// voucher import, read before the question and again under the days' hold.
InBooks entriesInBooks(Database &db, const ReleasePlan &p)
{
    InBooks n;
    if (p.days.isEmpty())
        return n;
    // The books without a voucher row between the run's dates hold none of its
    // entries: the match need not read the run's rows at all.
    const auto [first, last] = datesOf(p);
    if (!db.exists(QStringLiteral("SELECT 1 FROM {VOUFILE} WHERE VOUDATE BETWEEN %1 AND %1").arg(db.dialect().dateParam()), {first, last}))
        return n;
    const Entries e = entriesOf(p.source);
    // The outer join keeps a staged row without a match and leaves its book columns NULL, and
    // COUNT(v.VOUDATE) passes over NULLs. A journal with one of its two rows in the books counts 1
    // against 2 and is left out; with both it counts 2 against 2 and is an entry the books hold.
    auto q = db.query(QStringLiteral("SELECT COUNT(*), MIN(k.VOUDATE), MAX(k.VOUDATE) FROM (SELECT s.ENTRY, MIN(s.VOUDATE) AS VOUDATE "
                                     "FROM %1 s LEFT JOIN %2 v ON %3 GROUP BY s.ENTRY HAVING COUNT(v.VOUDATE) = COUNT(*)) k")
                          .arg(e.rows, booksBetween(db), kSameVoucherRow),
                      entryBinds(e, p));
    // The aggregate returns a row even when nothing matched, with NULL dates. The count is
    // therefore tested before the dates are taken.
    if (q.next() && q.integer(0) > 0)
        n = {q.integer(0), q.date(1), q.date(2)};
    return n;
}

// Who wrote the books' rows that match the run's.
QStringList writersOf(Database &db, const ReleasePlan &p)
{
    // Matches single rows instead of whole entries, so it can also name the writer of a row whose
    // entry is only partly in the books.
    const Entries e = entriesOf(p.source);
    return db.texts(QStringLiteral("SELECT DISTINCT v.USERID FROM %1 s JOIN %2 v ON %3 WHERE v.USERID IS NOT NULL ORDER BY v.USERID")
                        .arg(e.rows, booksBetween(db, QStringLiteral(", USERID")), kSameVoucherRow),
                    entryBinds(e, p));
}

QString datedText(const QDate &from, const QDate &to)
{
    return from == to ? QStringLiteral("dated %1").arg(DateText::format(from))
                      : QStringLiteral("dated %1 to %2").arg(DateText::format(from), DateText::format(to));
}

struct Voucher {
    qint64 controlNo = 0;
    QDate date;
    QString type, exchange;
};

// The vouchers written, in order, and their rows.
struct Written {
    QList<Voucher> vouchers;
    qint64 rows = 0;
};

// Writes the rows, each voucher under its control number.
Written writeVoucherRows(Database &db, const ImportContext &ctx, ImportSource source, const QList<VoucherRow> &rows)
{
    // Groups are listed in the order of their first row, and `index` gives each its place. The
    // same place is used in `numbers` and `vouchers`, so control numbers follow the order of the
    // input even where the rows of a group are scattered, as a file's BPV lines may be.
    QStringList groups;
    QHash<QString, int> index;
    for (const VoucherRow &r : rows)
        if (!index.contains(r.group)) {
            index.insert(r.group, int(groups.size()));
            groups << r.group;
        }
    // One number per voucher, all drawn in one call. The rows of a group share numbers[g], which
    // is what ties them together in VOUFILE.
    const QList<qint64> numbers = db.nextSequences(groups.size());
    QList<Voucher> vouchers(groups.size());
    const QDateTime now = db::Clock::now(db);
    const QString user = ctx.voucher.loginUser.toUpper();
    // Values follow by position here too: each row must make one call for every column, with
    // null() where it has nothing.
    db::BulkLoad load(db, QStringLiteral("VOUFILE"),
                      {QStringLiteral("EXCHANGE"), QStringLiteral("VOUTYPE"), QStringLiteral("VOUDATE"), QStringLiteral("VOUNO"),
                       QStringLiteral("CONTROLNO"), QStringLiteral("CLIENTCODE"), QStringLiteral("NARR"), QStringLiteral("NARR1"),
                       QStringLiteral("CHQNO"), QStringLiteral("DEBIT"), QStringLiteral("CREDIT"), QStringLiteral("BRANCHCODE"),
                       QStringLiteral("ENTRYDATE"), QStringLiteral("BANKCASHCD"), QStringLiteral("USERID"), QStringLiteral("BILLDATE"),
                       QStringLiteral("SETTNO"), QStringLiteral("VOU_SERIES"), QStringLiteral("REASON"), QStringLiteral("ACNO")});
    const bool sheet = source == ImportSource::Sheet;
    qint64 n = 0;
    for (const VoucherRow &r : rows) {
        const int g = index.value(r.group);
        // Set again by every row of the group. Rows of one group carry the same date, type and
        // exchange, so the repetition changes nothing.
        vouchers[g] = {numbers[g], r.date, r.type, r.exchange};
        load.beginRow(++n);
        load.text(r.exchange);
        load.text(r.type);
        load.date(r.date);
        load.text(kImportUnposted);
        load.integer(numbers[g]);
        load.text(r.client);
        load.text(r.narr);
        load.text(r.bank ? r.narr : QString());
        if (r.cheque.isNull())
            load.null();
        else
            load.integer(r.cheque.toLongLong());
        load.number(r.debit);
        load.number(r.credit);
        load.text(r.branch);
        // Three cases: a sheet's bank row has no entry date, a sheet's journal row gets the
        // database's present time, and a file's row gets midnight of its voucher date.
        if (r.bank)
            load.null();
        else if (sheet)
            load.timestamp(now);
        else
            load.timestamp(QDateTime(r.date, QTime(0, 0)));
        load.text(r.bankCash);
        load.text(user);
        if (r.journal)
            load.date(r.date);
        else
            load.null();
        // Settlement and series are given to a sheet's vouchers only. The series here must be the
        // one applyRelease passes on when it posts.
        load.text(sheet ? settlementOf(r.exchange) : QString());
        load.text(sheet ? seriesOf(r.date) : QString());
        load.text(r.bank ? r.reason : QString());
        load.text(r.acno);
    }
    return {vouchers, load.finish()};
}

// A sheet's staged rows written as voucher rows by one statement, the same
// rows in the same order as writeVoucherRows writes them, each voucher's
// control number the block's first plus its place among the run's keys.
// nullopt, with nothing written, when a key holds rows of more than one
// voucher or the block drawn is not one run of numbers (another session drew
// inside it): the caller writes row by row.
std::optional<Written> writeSheetVouchers(Database &db, const ImportContext &ctx, const ReleasePlan &p)
{
    // Checks the run first, draws the numbers next and inserts last, so each early return comes
    // before any row is written.
    QList<Voucher> vouchers;
    vouchers.reserve(p.vouchers);
    QList<QDate> months;
    // The staged rows in their order, which is their keys' (a key is its
    // first row's line): a voucher is a run of rows of one key. Keys out of
    // order, or a key's rows apart, leave the row-by-row writing to it.
    qint64 lastKey = -1;
    for (auto q = db.query(QStringLiteral("SELECT VOUKEY, VOUDATE, VOUTYPE, EXCHANGE FROM {VOU_BANK_IMP} WHERE RUNID = ? ORDER BY LINENO"),
                           {p.runId});
         q.next();) {
        const qint64 key = q.integer(0);
        // The key before the first row is -1, below any line number, so the first row always opens
        // a voucher and last() is never called on an empty list. Keys 0, 0, 2, 3 give three
        // vouchers; 0, 2, 0 falls back, because key 0 comes again after 2.
        if (key == lastKey) {
            const Voucher &v = vouchers.last();
            if (q.date(1) != v.date || q.text(2) != v.type || q.text(3) != v.exchange)
                return std::nullopt;
            continue;
        }
        if (key < lastKey)
            return std::nullopt;
        lastKey = key;
        vouchers.append({0, q.date(1), q.text(2), q.text(3)});
        const QDate month(vouchers.last().date.year(), vouchers.last().date.month(), 1);
        if (!months.contains(month))
            months << month;
    }
    // The control numbers are spread over as many keys as the plan counted, so a different count
    // ends the attempt.
    if (vouchers.size() != p.vouchers)
        return std::nullopt;
    // Three vouchers need a span such as 500 to 502, where last - first is 2. With 500 to 503
    // another session has drawn a number in between, and counting up from `first` would use that
    // session's number. The fallback then draws numbers of its own.
    const auto [first, last] = db.nextSequenceSpan(vouchers.size());
    if (last - first != vouchers.size() - 1)
        return std::nullopt;
    // Must agree with the SQL below, where the number is `first` plus the key's dense rank less 1.
    // Keys 0, 2, 3 rank 1, 2, 3 and get 500, 501, 502 in both places. DENSE_RANK gives the two
    // rows of a journal the same rank and leaves no gap after them.
    for (qsizetype i = 0; i < vouchers.size(); ++i)
        vouchers[i].controlNo = first + i;

    // the series of each month of the run
    const QString dp = db.dialect().dateParam();
    // One branch per month, from its first day to its last: 1 February 2024 plus a month less a
    // day is 29 February. The months were gathered from these same rows, so each row falls into
    // one of them.
    QString series = QStringLiteral("CASE");
    QVariantList seriesArgs;
    for (const QDate &m : months) {
        series += QStringLiteral(" WHEN s.VOUDATE BETWEEN %1 AND %1 THEN ?").arg(dp);
        seriesArgs << m << m.addMonths(1).addDays(-1) << seriesOf(m);
    }
    series += QStringLiteral(" END");
    // a run is read in one layout
    const bool bank = db.scalar(QStringLiteral("SELECT MIN(LAYOUT) FROM {VOU_BANK_IMP} WHERE RUNID = ?"), {p.runId}).toString()
                      != QLatin1String("J");
    // bank rows keep their narration twice and their reason; journal rows are stamped and billed on their date
    const QString entry = bank ? QStringLiteral("NULL") : QStringLiteral("?");
    // The arguments follow the placeholders of the statement below: the first control number, the
    // entry time (journal rows only), the user, three values for each month, and the run. Moving a
    // column of the SELECT that has a placeholder means moving its argument too.
    QVariantList args{first};
    if (!bank)
        args << db::Clock::now(db);
    args << ctx.voucher.loginUser.toUpper() << seriesArgs << p.runId;
    // The column list and the SELECT must stay in step with each other and with writeVoucherRows,
    // as either may write a sheet's run. A missing branch comes from the client's master record,
    // and an empty one is stored as NULL.
    const QString sql =
        QStringLiteral("INSERT INTO {VOUFILE} (EXCHANGE, VOUTYPE, VOUDATE, VOUNO, CONTROLNO, CLIENTCODE, NARR, NARR1, CHQNO, DEBIT, "
                       "CREDIT, BRANCHCODE, ENTRYDATE, BANKCASHCD, USERID, BILLDATE, SETTNO, VOU_SERIES, REASON, ACNO) "
                       "SELECT s.EXCHANGE, s.VOUTYPE, s.VOUDATE, '%1', ? + DENSE_RANK() OVER (ORDER BY s.VOUKEY) - 1, s.CLIENTCODE, s.NARR, %2, "
                       "CAST(s.CHQNO AS BIGINT), "
                       "s.DEBIT, s.CREDIT, NULLIF(COALESCE(s.BRANCH, m.BRANCHIND), ''), %3, s.BANKCD, ?, %4, %5, %6, %7, s.ACNO "
                       "FROM {VOU_BANK_IMP} s LEFT JOIN {CUPARTYMST} m ON m.PAR_CODE = s.CLIENTCODE "
                       "WHERE s.RUNID = ? ORDER BY s.LINENO, s.CREDIT")
            .arg(kImportUnposted, bank ? QStringLiteral("s.NARR") : QStringLiteral("NULL"), entry,
                 bank ? QStringLiteral("NULL") : QStringLiteral("s.VOUDATE"), settlementSql(QStringLiteral("s.EXCHANGE")), series,
                 bank ? QStringLiteral("s.REASON") : QStringLiteral("NULL"));
    const qint64 rows = db.exec(sql, args);
    return Written{vouchers, rows};
}

} // namespace voucherimport
using namespace voucherimport;

// Collects everything the question and the release need, and writes no vouchers. It refuses a run
// with nothing staged, a file with unknown codes, and a locked day. Its counts are a snapshot that
// applyRelease later compares with the state it finds.
ReleasePlan planRelease(Database &db, const ImportContext &ctx, ImportSource source, qint64 runId)
{
    ReleasePlan p;
    p.source = source;
    p.runId = runId;
    const bool sheet = source == ImportSource::Sheet;
    // A run number of 0 or less stands for no import. The count then stays at zero and the refusal
    // below is given.
    if (sheet && runId > 0) {
        // a sheet's voucher is its rows of one key: rows and vouchers counted in one pass
        auto q = db.query(QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT VOUKEY) FROM {VOU_BANK_IMP} WHERE RUNID = ?"), {runId});
        if (q.next()) {
            p.stagedRows = q.integer(0);
            p.vouchers = q.integer(1);
        }
    } else if (runId > 0) {
        p.stagedRows = countStaged(db, source, runId);
    }
    if (p.stagedRows == 0)
        throw Refusal(source == ImportSource::Sheet ? QStringLiteral("Nothing is staged: import a sheet first (Import (F1)).")
                                                    : QStringLiteral("Nothing is staged: import a file first (Import)."),
                      source == ImportSource::Sheet ? kSheetFileBox : QStringLiteral("Text4"));
    if (source == ImportSource::TextFile && !missingTextCodes(db, runId).isEmpty())
        throw Refusal(QStringLiteral("Blank Record Found "), QStringLiteral("grid1"), QStringLiteral("Kovra"));
    if (sheet) {
        for (auto q = db.query(QStringLiteral("SELECT DISTINCT EXCHANGE, VOUDATE FROM {VOU_BANK_IMP} WHERE RUNID = ? "
                                              "ORDER BY EXCHANGE, VOUDATE"),
                               {runId});
             q.next();)
            p.days.append({q.text(0), q.date(1)});
    } else {
        // Counted from the rows textVoucherRows builds, the function the release writes from, so
        // the number in the question is the number of vouchers made.
        QSet<QString> groups;
        QSet<QPair<QString, QDate>> days;
        for (const VoucherRow &r : textVoucherRows(db, runId)) {
            groups.insert(r.group);
            days.insert({r.exchange, r.date});
        }
        p.vouchers = groups.size();
        p.days = QList<QPair<QString, QDate>>(days.cbegin(), days.cend());
    }
    // A set has no fixed order, so the days are sorted here. importsSoFar is filled in this order
    // and read by index in applyRelease, so the two lists must stay parallel. Releases that share
    // days also take them in the same order.
    std::sort(p.days.begin(), p.days.end());
    // the days' imports counted before the books are read: an import after
    // this is one the question never saw
    for (const auto &[exchange, date] : p.days)
        p.importsSoFar << DayRunsSoFar(db, DayRun::VoucherImport, exchange, date);
    for (const auto &[exchange, date] : p.days) {
        // The same locks as at the import, asked again because a day may have been locked since:
        // NSE's lock for a sheet, the row's own exchange for a file.
        const bool locked = source == ImportSource::Sheet
                                ? IsTradeLocked(db, date, ctx.voucher.loginUser.toUpper(), QStringLiteral("NSE"))
                                : [&] {
                                      QDate lock;
                                      return voucherDateLocked(db, exchange, date, ctx.voucher.loginUser, lock);
                                  }();
        if (locked)
            throw Refusal(DataLockedMessage, QString(), QStringLiteral("Validate"), Messages::Icon::Critical);
    }
    if (source == ImportSource::Sheet) {
        // A sheet's vouchers are held or posted according to NSE's setting, whatever exchanges its
        // rows name. A file's vouchers always wait for the release.
        ExchangeParams params;
        LoadExchangeParams(db, QStringLiteral("NSE"), params);
        p.hold = params.VoucherFlag;
    } else {
        p.hold = true;
    }
    // Entries are what the search of the books counts, and for a file that is lines, not vouchers:
    // three BPV lines and one JV line are 4 entries but 2 vouchers.
    p.entries = sheet ? p.vouchers : p.stagedRows; // a file stages a row per line
    const InBooks in = entriesInBooks(db, p);
    p.inBooks = in.entries;
    p.inBooksFrom = in.from;
    p.inBooksTo = in.to;
    return p;
}

QString releaseQuestion(const ReleasePlan &p)
{
    const QString make = QStringLiteral("Make %1 vouchers of the %2 staged rows%3")
                             .arg(p.vouchers)
                             .arg(p.stagedRows)
                             .arg(p.hold ? QStringLiteral(" (they wait for the voucher release)") : QStringLiteral(" and post them"));
    // With nothing found in the books it is a plain question, such as "Make 12 vouchers of the 24
    // staged rows and post them?". Otherwise the same phrase is built into the longer text, so
    // both state the same figures.
    if (p.inBooks == 0)
        return make + QLatin1Char('?');
    const Entries e = entriesOf(p.source);
    return QStringLiteral("%1 of %2 %3 %4 %5 in the books already (%6, with the same account, cheque number and "
                          "amount).\n%7 all the same? Yes: they are written once more. No: nothing is written.")
        .arg(p.inBooks)
        .arg(e.whose)
        .arg(p.entries)
        .arg(plural(p.entries, e.what), p.inBooks == 1 ? QStringLiteral("is") : QStringLiteral("are"),
             datedText(p.inBooksFrom, p.inBooksTo), make);
}

bool releaseAsksNo(const ReleasePlan &p) { return p.inBooks > 0; }

// Taking the days, the repeated checks, writing, posting and clearing the staged rows share one
// transaction. A refusal or failure at any point leaves the books and the staged run as they were,
// and the operator can try again.
ReleaseResult applyRelease(Database &db, const ImportContext &ctx, const ReleasePlan &p)
{
    ReleaseResult r;
    const QString user = ctx.voucher.loginUser.toUpper();
    db::Transaction tx(db);
    // who imported vouchers of the days since the question, and when last
    QStringList since;
    QDateTime latest;
    for (qsizetype i = 0; i < p.days.size(); ++i) {
        // Takes the day for this import and tells how many imports came before it. If the plan
        // counted 2 and runsBefore is now 3, someone imported after the question, and his name is
        // kept for the message. This alone refuses nothing; only matching entries in the books do.
        const DayTaken taken = TakeDay(db, DayRun::VoucherImport, p.days[i].first, p.days[i].second, user);
        const QString who = taken.lastUser.isEmpty() ? QStringLiteral("another operator") : taken.lastUser;
        if (taken.runsBefore <= p.importsSoFar.value(i))
            continue;
        if (!since.contains(who))
            since << who;
        latest = std::max(latest, taken.lastRun);
    }
    // (a run is its window's own: only the sweep of runs a day old takes its rows)
    if (countStaged(db, p.source, p.runId) != p.stagedRows)
        throw Refusal(QStringLiteral("The staged vouchers were thrown away meanwhile, a day after their import: import the file again."));
    // The books read again under the days' hold: what another import wrote
    // since the question is never written twice.
    if (const InBooks now = entriesInBooks(db, p); now.entries > p.inBooks) {
        // Reached when more entries are in the books than the operator was asked about: 2 at the
        // question and 5 now means 3 came in between. Names come from the day counts when those
        // show a newer import, and otherwise from the matching book rows, which may have no user
        // either.
        QStringList who = since.isEmpty() ? writersOf(db, p) : since;
        if (who.isEmpty())
            who << QStringLiteral("another operator");
        const Entries e = entriesOf(p.source);
        const QString when = latest.isValid() ? QStringLiteral(" on %1 at %2").arg(DateText::format(latest.date()),
                                                                                  latest.time().toString(QStringLiteral("HH:mm:ss")))
                                              : QString();
        throw Refusal(QStringLiteral("%1 imported %2 of these %3 meanwhile%4 (%5): nothing was written. Press %6 again to be "
                                     "asked about them.")
                          .arg(who.join(QStringLiteral(", ")))
                          .arg(now.entries - p.inBooks)
                          .arg(e.what + QLatin1Char('s'), when, datedText(now.from, now.to), e.button),
                      QString(), QStringLiteral("Validate"));
    }
    // A sheet tries the single statement first. A file, or a sheet for which that returned
    // nullopt, goes row by row; nullopt means nothing was inserted, so no voucher is written
    // twice.
    std::optional<Written> written;
    if (p.source == ImportSource::Sheet)
        written = writeSheetVouchers(db, ctx, p);
    if (!written)
        written = writeVoucherRows(db, ctx, p.source, voucherRowsOf(db, p.source, p.runId));
    const QList<Voucher> &vouchers = written->vouchers;
    // The rows of a large sheet outnumber what the server's figures know of
    // the voucher table: measured again, it releases each voucher through its
    // control number instead of reading the day's rows for each.
    if (p.stagedRows >= kRemeasureRows)
        db.refreshStatistics(QStringLiteral("VOUFILE"));
    r.vouchers = vouchers.size();
    r.voucherRows = written->rows;
    if (!p.hold) {
        // every voucher of the run numbered from its day's series and posted in a few statements
        QList<VoucherKey> keys;
        keys.reserve(vouchers.size());
        // The series comes from the voucher's date exactly as it was written to the rows. Posting
        // happens before the commit, so vouchers that fail to post are not left behind in the
        // books.
        for (const Voucher &v : vouchers)
            keys << VoucherKey{v.date, v.type, v.exchange, v.controlNo, seriesOf(v.date)};
        r.posted = PostVoucherSet(db, keys, VoucherNumbering::BySeries, {ctx.voucher.machineIp, false}).vouchers;
    }
    // Removing the run in the same transaction means that it can be released once only: a second
    // attempt finds no staged rows and is refused.
    db.exec(QStringLiteral("DELETE FROM %1 WHERE RUNID = ?").arg(stagedTable(p.source)), {p.runId});
    tx.commit();
    return r;
}

// What is waiting is worked out as written less posted: 12 vouchers with 12 posted leave 0
// waiting. For a held run nothing was posted, so all of them wait.
QString releaseDone(const ReleasePlan &p, const ReleaseResult &r)
{
    const QString head = p.source == ImportSource::Sheet ? QStringLiteral("Successfully Inserted") : QStringLiteral(" Updated ");
    return QStringLiteral("%1\n%2 vouchers of %3 rows written; %4 posted, %5 waiting for the voucher release.")
        .arg(head)
        .arg(r.vouchers)
        .arg(r.voucherRows)
        .arg(r.posted)
        .arg(r.vouchers - r.posted);
}

// Drops a run the operator gives up. A number of 0 or less means nothing was staged, and calling
// it again for a run already gone deletes nothing.
void discardRun(Database &db, ImportSource source, qint64 runId)
{
    if (runId > 0)
        db.exec(QStringLiteral("DELETE FROM %1 WHERE RUNID = ?").arg(stagedTable(source)), {runId});
}

} // namespace kovra::accounts
