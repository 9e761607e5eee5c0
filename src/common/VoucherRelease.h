#pragma once

#include "db/Database.h"

#include <QDate>
#include <QString>

namespace kovra {

struct VoucherPostOptions {
    QString machineIp;               // the operator's machine, written to the voucher log
    bool valueDateFromEntry = false; // company setting VoucherValueDateFromEntry (ordinary release only)
};

// The company setting that dates ledger rows of released vouchers by their entry date.
bool VoucherValueDateFromEntry(const QString &company);

// Releases one voucher (its unposted VOUFILE rows of that date, type, exchange
// and control number) into the ledger: issues its number (type, day serial,
// "-", ddMM: "BPV12-0104"), writes the ledger rows (bank and cash vouchers an
// account row and a contra row on the bank or cash account per voucher row,
// journal vouchers one row per voucher row), stamps the voucher rows and logs
// the ledger rows in VOUFILE_LOG. Returns the voucher number.
//
// The release is whole: it runs in a transaction of its own, or a savepoint of
// the caller's. A voucher row whose account (or bank/cash account) is not in
// the account master, or a voucher whose debits and credits differ, is refused
// (a Refusal) and nothing is written. A voucher without unposted rows (released
// already, by this operator or another) draws no number and writes nothing:
// the result is empty.
QString PostVouchers(db::Database &db, const QDate &voucherDate, const QString &voucherType, const QString &exchange,
                     qint64 controlNo, const VoucherPostOptions &options);

// How released vouchers are numbered: by the voucher type's counter of the
// day ("BPV7-0504"), or by the series' counter ("BRVA04240000001").
enum class VoucherNumbering { ByDay, BySeries };

// One voucher waiting for release: its date, type, exchange and control
// number; `series` names the series of BySeries numbering.
struct VoucherKey {
    QDate date;
    QString type, exchange;
    qint64 controlNo = 0;
    QString series;
};

struct VoucherSetResult {
    qint64 vouchers = 0;   // vouchers released (numbers drawn)
    qint64 lines = 0;      // voucher rows stamped
    qint64 ledgerRows = 0; // ledger rows written (and logged)
    QStringList numbers;   // the vouchers' numbers, in the order of the keys
};

// Releases the vouchers of `keys` that still have unposted rows, as
// PostVouchers (ByDay) or PostDayVouchers (BySeries) release one, in a few
// statements whatever their number: the numbers of each counter drawn as one
// block (in the order of the keys), the ledger, stamp and log rows written set-wise.
// Whole: in a transaction of its own or a savepoint of the caller's. A
// voucher type of no kind, a row whose account or bank/cash account is not in the
// master, or a voucher that does not balance is refused and nothing is
// written; keys without unposted rows draw nothing.
VoucherSetResult PostVoucherSet(db::Database &db, const QList<VoucherKey> &keys, VoucherNumbering numbering,
                                const VoucherPostOptions &options);

// The vouchers with live (not cancelled) unposted rows of a day and exchange,
// of one type (empty: every type), in control number order; with `lines`, the
// count of those rows.
QList<VoucherKey> UnpostedVouchers(db::Database &db, const QDate &date, const QString &type, const QString &exchange,
                                   qint64 *lines = nullptr);

// The same, numbered from the voucher's series: type, series and the seven-digit
// serial of the series ("JVMAIN0000012"). A bank or cash voucher gets one
// contra row per account (and cheque, branch, reason, instrument) carrying the
// account's rows summed with debit and credit exchanged.
QString PostDayVouchers(db::Database &db, const QDate &voucherDate, const QString &voucherType,
                        const QString &exchange, qint64 controlNo, const QString &series,
                        const VoucherPostOptions &options);

} // namespace kovra
