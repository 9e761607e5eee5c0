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

// The same, numbered from the voucher's series: type, series and the seven-digit
// serial of the series ("JVMAIN0000012"). A bank or cash voucher gets one
// contra row per account (and cheque, branch, reason, instrument) carrying the
// account's rows summed with debit and credit exchanged.
QString PostDayVouchers(db::Database &db, const QDate &voucherDate, const QString &voucherType,
                        const QString &exchange, qint64 controlNo, const QString &series,
                        const VoucherPostOptions &options);

} // namespace kovra
