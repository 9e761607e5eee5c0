#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace kovra::db {
class Database;
}

namespace kovra::accounts {

// The bank and cash log registers of the voucher log window, for its date
// range, over every exchange and branch.
struct RegisterArgs {
    QDate from, to;
    QString voucherNo; // a voucher (bill) number, upper-cased; empty: all
    QString account;   // a bank or cash account code; empty: all
};

// A register as the grid shows it: headings and rows of text (amounts with
// two decimals, dates dd-mm-yyyy).
struct RegisterGrid {
    QStringList headings;
    QList<QStringList> rows;
    QList<int> amountColumns; // 0-based columns shown right-aligned
};

// The bank and cash accounts the window offers (code, name), by name: the
// "Current..." accounts whose group begins as a voucher type's description.
QList<QPair<QString, QString>> registerAccounts(db::Database &db);
// The earliest voucher date of the voucher log; invalid when it is empty.
QDate firstLoggedVoucherDate(db::Database &db);

// The voucher log itself, as the window browses it: the rows of the range of
// voucher dates (the voucher number, upper-cased, when given) of one status
// ("ALL": every status), by change date and time; amounts with two decimals,
// an empty amount an empty cell. The account does not narrow it.
RegisterGrid voucherLog(db::Database &db, const RegisterArgs &args, const QString &status);

// "Log Register": each released voucher line of the range once, with its
// bank or cash account (its client's name for a journal line without one),
// exchange, branch ("HO" when empty), cheque, amounts, creator, the last
// user that changed it in the voucher log, and the date its ledger row was
// reconciled; a line without a ledger row of its exchange and control number
// is left out.
RegisterGrid logRegister(db::Database &db, const RegisterArgs &args);

// "Log Register SEBI": per bank account an opening row "0OPN" "Opening
// Balance" at the from date (S = Σ(credit − debit) before it: Receipts −S when
// S < 0, else Payments S) when it has earlier rows, then each ledger row of
// the range with its contra account, and the running Σ(credit − debit) by
// date and bill number (the opening first, an empty bill number last).
struct SebiRow {
    QString bankCode, bankName;
    QDate date;
    QString voucherNo, chequeNo, acCode, acName, narration;
    QString receipts, payments, runningBalance; // exact decimal texts
};
QList<SebiRow> sebiRegister(db::Database &db, const RegisterArgs &args);
RegisterGrid sebiRegisterGrid(const QList<SebiRow> &rows);

// The register's text file: "All_Log Register SEBI.txt", or the account's
// code followed by "_Log Register SEBI.txt" (the code checked as a path part).
QString sebiRegisterFileName(const QString &account);
// Its text: the company's name, the 11 headings, one line per row of 11
// comma-separated values (a value holding a comma or quote is quoted), lines
// ended CR LF, in Latin-1.
QByteArray sebiRegisterText(const QString &companyName, const QList<SebiRow> &rows);
// Writes it into `folder` through the document writer; returns its path.
QString writeSebiRegisterFile(db::Database &db, const RegisterArgs &args, const QString &companyName, const QString &folder);

} // namespace kovra::accounts
