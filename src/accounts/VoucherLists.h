#pragma once

#include "accounts/VoucherEntry.h"

namespace kovra::accounts {

// The release list's filters; empty boxes add no condition.
struct ReleaseFilter {
    QString exchange;
    QString date;       // "dd-mm-yyyy" or empty
    QString typeCode;   // empty: all types
    QString user;       // "All" or a user id
    QString cheque;     // vouchers with a line of this cheque
    QString client;     // vouchers with a line of this client
    QString branchCode; // BRANCHID
    QString orderBy = QStringLiteral("Voucher No"); // "Voucher Date", "Client Code", "Client Name", "Cheque No", "Debit", "Credit", "Voucher No"
    bool descending = false;
};

struct ReleaseRow {
    QString type;
    QDate date;
    QString code, name, narr, cheque;
    Decimal debit, credit;
    QString user;
    qint64 key = 0;
    QString branch, series;
    qint64 controlNo = 0;
};

// The unposted, not cancelled voucher lines of the exchange.
QList<ReleaseRow> unpostedVoucherLines(db::Database &db, const VoucherContext &ctx, const ReleaseFilter &filter);

// The voucher of one listed line, as the lower boxes show it.
struct ReleaseSelection {
    qint64 key = 0;
    QString releaseDate;  // "dd-mm-yyyy": the date the voucher is released with (Text3)
    QDate storedDate;     // Text11
    QString account;      // Text5
    QString bankCash;     // Text2
    QString series;       // Text14
    qint64 controlNo = 0; // Text4
    QString type;         // Text6
    VoucherStamp stamp;
    bool isSet() const { return key != 0; }
};
ReleaseSelection selectReleaseLine(db::Database &db, const VoucherContext &ctx, qint64 key);

// Releases the selected voucher (or, with `singleEntry`, its selected line
// alone under a new control number) with the date of the selection, in one
// transaction. Refused: a release date that is invalid, locked or outside the
// financial year; a single entry of a journal voucher; a voucher changed,
// released or deleted since it was selected. Returns the voucher number.
QString releaseVoucher(db::Database &db, const VoucherContext &ctx, const QString &exchange, const ReleaseSelection &sel,
                       bool singleEntry);

struct ReleaseAllResult {
    QStringList numbers;  // in the order released
    int lines = 0;        // the voucher lines they had
    QString failure;      // the error that stopped the run; empty when every voucher was released
};
// "Voucher Released Successfully" with the vouchers' numbers and counts:
// "...\n2 voucher(s) of 4 line(s) released: BPV1-0504, JV1-0504" (more than
// five numbered from the first to the last: "BPV1-0504 to BPV9-0504").
QString releasedText(const QStringList &numbers, int lines);
// Releases every voucher with a line among `keys`, each once, each in its own
// transaction, with its stored date; a voucher no longer unposted is passed by.
ReleaseAllResult releaseAllVouchers(db::Database &db, const VoucherContext &ctx, const QString &exchange,
                                    const QList<qint64> &keys);

// Marks the selected voucher cancelled.
void cancelVoucher(db::Database &db, const VoucherContext &ctx, const QString &exchange, const ReleaseSelection &sel);

// Lists of the release form.
QStringList branchNames(db::Database &db);
QString branchCodeByName(db::Database &db, const QString &name);
QStringList userIds(db::Database &db);

// --- the voucher edit list ----------------------------------------------------------

struct EditListFilter {
    QString exchange;
    QDate date;
    QString typeText = QStringLiteral("All Type"); // "All Type" or a type description
    QString voucherNo;  // released list of one type only
    bool unpostedOnly = false;
};

struct EditListRow {
    QString name, narr, voucherNo, cheque;
    Decimal debit, credit;
    qint64 controlNo = 0;
};

// The type choices of the list: "All Type", then the five types' descriptions.
QStringList editListTypeChoices();

// The voucher lines of a day: unposted rows, or the client lines of released
// vouchers (contra lines left out). Only voucher numbers of the five types are
// listed.
QList<EditListRow> voucherEditList(db::Database &db, const VoucherContext &ctx, const EditListFilter &filter);

// --- the voucher table as it stands -------------------------------------------

struct VoucherTableRows {
    QStringList columns;      // every declared column of VOUFILE, in the declared order
    QList<QVariantList> rows; // every row, in the order of its key
};

// Every row of the company's voucher table, every column, read once.
VoucherTableRows voucherTableRows(db::Database &db);

} // namespace kovra::accounts
