#pragma once

#include "accounts/VoucherBasics.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace kovra::accounts {

// Vouchers read from files: a bank's or an accountant's spreadsheet (bank
// receipts and payments, or journal pairs) and a comma-separated voucher file.
// Both stage their rows under a run of their own, and both reach the voucher
// table through the one release below.

enum class ImportSource { Sheet, TextFile };

// Who imports: the voucher facts and the user's branch.
struct ImportContext {
    VoucherContext voucher;
    QString branch; // the signed-in user's branch
};

// --- the spreadsheet ----------------------------------------------------------

enum class SheetLayout { Bank, Journal };

struct SheetOptions {
    SheetLayout layout = SheetLayout::Bank;
    bool withBranch = false; // the column after the layout's last holds a branch
};

// The hints the form shows for each layout.
QString sheetLayoutHint(SheetLayout layout);

struct SheetImport {
    qint64 runId = 0;        // 0: nothing staged (the checks found problems)
    qint64 records = 0;      // sheet rows read, skipped ones counted
    qint64 stagedRows = 0;
    Decimal firstTotal;      // payments (bank layout) or journal amounts
    Decimal receiptTotal;
    QList<QStringList> codeProblems; // "Missing Code/Disabled Code": three cells each
    QList<QStringList> bankProblems; // "Missing Bank code/Inactive Exch"
    bool refused() const { return !codeProblems.isEmpty() || !bankProblems.isEmpty(); }
};

// Reads the sheet's rows (the first row holds headings) and stages them for
// release. Refuses, before anything is written and naming the sheet row: a
// sheet of the other layout, a voucher type other than R or P, a date or
// amount that is no date or number, a cheque number that is no number, a text
// longer than the voucher table holds, a sheet without rows, a date locked for
// the user. The checks of the masters (financial year, series, account and
// short codes, bank codes, bank accounts) list their findings with the sheet
// row number; any finding stages nothing. Each import stages a run of its own
// (another window's, the same user's too, stays as it is); runs staged more
// than a day before, by windows that never went on, are thrown away.
SheetImport importSheet(db::Database &db, const ImportContext &ctx, const QList<QVariantList> &sheet,
                        const SheetOptions &options);
// The same, read from the first sheet of an .xls or .xlsx workbook.
SheetImport importWorkbook(db::Database &db, const ImportContext &ctx, const QString &path, const SheetOptions &options);

// The staged rows of a run as the form lists them: bank code, date, code,
// cheque, narration, voucher type, debit, credit, sheet row.
QList<QVariantList> stagedSheetRows(db::Database &db, qint64 runId);

// --- the comma-separated file ---------------------------------------------------

struct TextImportRequest {
    QString path;
    QString dateText;  // the date of every voucher
    QString bankCode;  // the bank account of BPV and BRV lines
    QString jvCode;    // the contra account of JV lines
    QString exchange;  // the exchange the vouchers belong to
};

struct TextImport {
    qint64 runId = 0;
    qint64 staged = 0;
    QList<QStringList> missing; // lines whose code is not an account: code, type, narration, amount
};

// Reads the file (Latin-1; its first line is a heading) and stages its
// lines. A field in double quotes keeps its commas. Refuses, before anything
// is written: an empty path, date, bank code (with BPV or BRV lines) or JV
// code (with JV lines); a date outside the year or locked; a bank or JV code
// that is no account; and, naming the line, a type other than BPV, BRV or JV
// (compared exactly), fewer than five fields, an amount that is no positive
// number, a cheque number that is no number, a text longer than the voucher
// table holds. Staged as a run of its own, as a sheet is.
TextImport importVoucherText(db::Database &db, const ImportContext &ctx, const TextImportRequest &request);

// --- the release ---------------------------------------------------------------

struct ReleasePlan {
    ImportSource source = ImportSource::Sheet;
    qint64 runId = 0;
    qint64 stagedRows = 0;
    qint64 vouchers = 0;
    bool hold = false; // the vouchers wait, "UnPosted", for the voucher release
    QList<QPair<QString, QDate>> days; // exchange and date of the vouchers, in order
    QList<qint64> importsSoFar;        // the import runs each day had seen when the plan was made
    // What the books are searched for: the sheet's vouchers, or the file's
    // lines (a JV line's two rows together).
    qint64 entries = 0;
    // Those the books hold already: every row of one matched by a voucher
    // row, posted or waiting, of the same date, account, cheque number and
    // amount; their first and last dates.
    qint64 inBooks = 0;
    QDate inBooksFrom, inBooksTo;
};

// Refuses a run with nothing staged, a text run with a code that is no
// account ("Blank Record Found "), and a voucher date locked meanwhile. Sheet
// vouchers are posted at once unless the NSE parameters hold vouchers for
// release; vouchers of the text file always wait for the voucher release.
ReleasePlan planRelease(db::Database &db, const ImportContext &ctx, ImportSource source, qint64 runId);

// With vouchers (or a file's lines) in the books already it says how many
// and of which dates, and is answered No unless the operator chooses Yes
// (releaseAsksNo).
QString releaseQuestion(const ReleasePlan &plan);
bool releaseAsksNo(const ReleasePlan &plan);

struct ReleaseResult {
    qint64 vouchers = 0, voucherRows = 0, posted = 0;
};

// In one transaction under the day lock of every voucher date: the staged
// rows become VOUFILE rows (a bank row one voucher, a journal pair one voucher
// of two rows, a text file's BPV lines one voucher and its BRV lines another,
// each JV line a voucher of two rows), each voucher under a control number of
// its own, numbered and posted unless held, and the run's staged rows removed.
// Refused when the staged rows changed since the plan, and when the books
// hold more of the run's vouchers (or lines) than the question counted:
// another import wrote them meanwhile (it is named), so a sheet or a file
// imported by operators at once is written once.
ReleaseResult applyRelease(db::Database &db, const ImportContext &ctx, const ReleasePlan &plan);

QString releaseDone(const ReleasePlan &plan, const ReleaseResult &result);

// Throws away a run's staged rows.
void discardRun(db::Database &db, ImportSource source, qint64 runId);

} // namespace kovra::accounts
