#pragma once

#include "accounts/VoucherBasics.h"
#include "report/Report.h"

#include <memory>

namespace kovra::accounts {

// --- voucher printing -----------------------------------------------------------

struct PrintListRow {
    QString type, voucherNo;
    Decimal debit, credit;
    qint64 controlNo = 0;
};

// The vouchers of a date range, exchange and type (its code's beginning).
QList<PrintListRow> printVoucherList(db::Database &db, const QString &exchange, const QString &typeCode, const QDate &from,
                                     const QDate &to);

struct PrintDetailRow {
    QString bankCash, narr, cheque;
    Decimal debit, credit;
    QString code;
};
QList<PrintDetailRow> printVoucherDetail(db::Database &db, const QDate &from, const QDate &to, const QString &voucherNo,
                                         const QString &exchange, qint64 controlNo);

// One voucher picked on the list.
struct PickedVoucher {
    QString voucherNo;
    qint64 controlNo = 0;
};

// What Print and View take: the vouchers picked (by control number, so that
// picking an unreleased voucher does not take every unreleased one), or every
// voucher of the range and exchange when none is picked.
struct PrintSelection {
    QString exchange;
    QDate from, to;
    QList<PickedVoucher> picked;
    bool secondLayout = false; // the "PYJE" box: VouReport_I
    bool multiple = false;     // "Multiple Selection of Voucher"
};

// The voucher print for the selection, laid out as VouReport or VouReport_I.
// `compPrefix` chooses the lines per page of the company's text print.
std::shared_ptr<report::Report> voucherReport(db::Database &db, const PrintSelection &sel, const QString &compPrefix);
// The batch file of the voucher text print: "printvou" for the companies the
// setting names, else "print".
QString voucherPrintBatch(const QString &compPrefix, bool secondLayout);
// Companies whose voucher print ticks the "PYJE" box at load.
bool voucherSecondLayoutByDefault(const QString &compPrefix);

// The bank payment advice (NEFT1) of one voucher: its rows dated on `from`
// with that number, exchange and control number.
std::shared_ptr<report::Report> bankPaymentAdvice(db::Database &db, const QString &exchange, const QDate &from,
                                                  const PickedVoucher &voucher, const QString &fromText);

// The dot-matrix printer for the voucher layouts among the installed ones,
// by device name (the setting VoucherPrinters, ";"-separated, else the
// standard names); the last installed match wins. Empty when none is.
QString voucherPrinter(const QStringList &installed);

// --- the journal voucher book ------------------------------------------------------

struct JournalBookArgs {
    QString exchange;     // a code, or "ALL" for every exchange
    QDate from, to;
    QString voucherNo;    // empty: every voucher
    bool newFormat = false;
    bool sortByDate = false; // old format: by date, else by account code
};

std::shared_ptr<report::Report> journalBook(db::Database &db, const VoucherContext &ctx, const JournalBookArgs &args);
// The financial year of an exchange, for the book's period at load; invalid dates when unknown.
QPair<QDate, QDate> exchangeFinancialYear(db::Database &db, const QString &exchange);

// --- the narration master ------------------------------------------------------------

QStringList storedNarrations(db::Database &db);
// Replaces the stored narrations by the non-empty texts of `list`, in order,
// in one transaction. A text longer than the column is refused first, naming its row.
void saveNarrations(db::Database &db, const QStringList &list);

} // namespace kovra::accounts
