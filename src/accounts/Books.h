#pragma once

#include "report/Report.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <memory>

namespace kovra::db {
class Database;
}

namespace kovra::accounts {

// The bank book and the cash book: the ledger lines that released bank (or
// cash) vouchers posted to the bank (or cash) accounts, each matched to its
// voucher line by control number, exchange and the amounts the other way
// round. Movements of the period only: no opening and no running balance.
struct BookArgs {
    QString exchange;   // an exchange, or "All"
    QDate from, to;
    QString voucherNo;  // bank book: a whole voucher number, empty for all
    QString bankCode;   // bank book: the bank account (Text1)
    bool byDate = false; // "Date" sort option, else "Code"
};

// Refuses an empty bank ("Bank Name is Missing!") and a period that is no
// period. A bank voucher line without a cheque number is listed too (its
// cheque numbers compared with an empty number equal to another).
std::shared_ptr<report::Report> bankBook(db::Database &db, const BookArgs &args);
// Every cash account; the sort key again as the tenth column "repord".
std::shared_ptr<report::Report> cashBook(db::Database &db, const BookArgs &args);

// The names of the bank accounts ("Bank..." accounts of "Current Assets"),
// and the code of a name (the first account of that name; empty when none).
QStringList bankAccountNames(db::Database &db);
QString bankAccountCode(db::Database &db, const QString &name);

// The dot-matrix printer of the books among the installed ones, by device
// name; the last installed match wins; empty when none is. The report alone
// is sent to it: the program's own printer stays as it was.
QString bookPrinter(const QStringList &installed);

} // namespace kovra::accounts
