#pragma once

#include "core/Decimal.h"
#include "db/Database.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

namespace kovra::accounts {

// "Voucher Vs Bank File": the released single-line bank vouchers of a bank
// account and day against the bank's statement rows of that day. A voucher
// whose cheque and amount (a payment's debit against the bank's debit, a
// receipt's credit against the bank's credit) stand in a statement row not
// matched before keeps its day and the row is marked matched (RECO_FLAG1
// "Y"); each row matches one voucher. A voucher without such a row moves,
// with its ledger lines, to the changed date.

struct BankMatchArgs {
    QString bankCode;
    QDate bankDate, changedDate;
};

struct BankMatchVoucher {
    QString voucherNo, exchange;
    qint64 controlNo = 0;
    QString chqNo;
    Decimal amount;
    qint64 statementRow = 0; // the BANKDATA_ID it matches; 0: none, the voucher moves
};

struct BankMatchPlan {
    BankMatchArgs args;
    QList<BankMatchVoucher> vouchers; // payments, then receipts, by number
    QHash<QString, qint64> dayRuns;   // the days' matches so far ("<exchange> <yyyy-mm-dd>"), counted as they were read
    int matched() const;
    int moved() const { return int(vouchers.size()) - matched(); }
};

// Refuses before anything is read for writing: no bank, a date missing or
// not a date, a changed date that is the bank date, no right to edit the
// reconciliation, a locked voucher day or changed date, and a day without a
// released single-line bank voucher.
BankMatchPlan planBankMatch(db::Database &db, const QString &user, const BankMatchArgs &args);

// The operator's question: what Yes does.
QString bankMatchQuestion(const BankMatchPlan &plan);

struct BankMatchResult {
    int matched = 0, moved = 0;
    int ledgerRows = 0; // ledger lines moved with their vouchers
};

// One transaction under the day locks of both days: each voucher is found
// again as planned (its day, number and one row; the statement row still
// unmatched), else nothing is written and the operator is told to show the
// day again; the marks and moves are logged.
BankMatchResult applyBankMatch(db::Database &db, const QString &user, const BankMatchPlan &plan);

// "Vouchers Updated Successfully", with the counts.
QString bankMatchDone(const BankMatchPlan &plan, const BankMatchResult &r);

// What the operator compares before saving: the day's vouchers of the bank
// whose cheques stand among its unmatched statement rows, then those rows
// (cheque, debit, credit).
QList<QStringList> bankMatchListing(db::Database &db, const QString &bankCode, const QDate &bankDate);

} // namespace kovra::accounts
