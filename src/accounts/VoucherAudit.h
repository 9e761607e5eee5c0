#pragma once

#include "core/Decimal.h"
#include "core/Refusal.h"
#include "db/Database.h"

#include <QDate>
#include <QList>
#include <QString>

namespace kovra::accounts {

// --- ledger lines of a cheque number range ---------------------------------------

struct ChequeLine {
    QDate date;
    QString party, narr, cheque;
    Decimal debit, credit; // an empty amount reads 0
};

// The ledger lines of the exchange whose cheque number lies from `fromText` to
// `toText`, both included, the numbers compared as numbers (000120 is 120),
// by date and entry. Refused: an empty box ("Please Specify Valid Date
// Range"), a number that is not all digits, a From number above the To number.
QList<ChequeLine> chequeLines(db::Database &db, const QString &exchange, const QString &fromText, const QString &toText);

// --- the change log of released vouchers -----------------------------------------

struct ChangeLogFilter {
    bool byChangeDate = false; // false: the dates select voucher dates
    QString fromText, toText;  // "dd-mm-yyyy"; an empty one selects nothing
    QString voucherNo;         // optional; compared in upper case
};

struct ChangeLogRow {
    QString exchange;
    QDate voucherDate;
    QString voucherNo, fields, before, after;
    QDate changeDate;
    QString changeTime, user, original;
};

// The log rows in the range: selected by voucher date they come by change
// date and time, selected by change date by voucher date (then change date and
// time). Refused: a date that is no date.
QList<ChangeLogRow> changeLog(db::Database &db, const ChangeLogFilter &filter);

// The earliest voucher date of the log; invalid when the log is empty.
QDate earliestLoggedVoucherDate(db::Database &db);

} // namespace kovra::accounts
