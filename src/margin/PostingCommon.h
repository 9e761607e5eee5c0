#pragma once

#include "core/Decimal.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace kovra::db {
class Database;
}

namespace kovra::margin {

// What both margin postings share: the fixed marks of their ledger rows, the
// checks before a run, the values the windows propose, and the writer of the
// rows.
inline const QString MarginBillNo = QStringLiteral("CDSMarg");
inline const QString MarginScrip = QStringLiteral("CDSMAR");
inline const QString DefaultControlAccount = QStringLiteral("EMARG");

// The texts both postings show.
inline const QString CancelledText = QStringLiteral("MG13 Posting Cancelled Successfully!");
inline const QString CompletedQuestion = QStringLiteral("Margin Posting Completed Successfully");
inline const QString PreviousDateQuestion = QStringLiteral("Margin Not Posted Previous Date! Do U Want to Proceed");
inline const QString NotWorkingDayText = QStringLiteral("Margin Date is not Working Day! Pls Check Margin Date ");

// The four boxes every posting needs, refused in this order when empty; then
// the data lock (margin and posting dates; NCDEX's the voucher lock) and the
// financial year (posting date) of the exchange, and a control account that
// the account master knows.
struct PostingBasics {
    QString exchange;
    QDate marginDate;    // Text1
    QDate reverseDate;   // Text2
    QDate postingDate;   // Text3
    QString controlAccount; // Text4
    QString user;        // the operator, whose unlock days count
};
void checkPostingBasics(db::Database &db, const PostingBasics &b);

// The condition on ledger rows that keeps those a run's own deletion removes
// (its margin date's 'CDSMarg' rows) out of "posted before"; binds the margin
// date.
inline const QString kNotRemovedByRun = QStringLiteral("NOT (VALUE_DATE = ? AND BILLNO = 'CDSMarg')");

// A margin date on which the exchange neither traded nor has margin rows is
// refused ("Margin Date is not Working Day! ..."); `marginTable` is the table
// the run reads.
void checkWorkingDay(db::Database &db, const QString &exchange, const QDate &marginDate, const QString &marginTable);

// The working day before `date` for the exchange, as the charges reckon it
// (the company's special trading days count), for the company `company`.
QDate previousWorkingDay(db::Database &db, const QDate &date, const QString &exchange, const QString &company);
// The latest margin date of the exchange before `marginDate`; none when there is none.
std::optional<QDate> proposedReverseDate(db::Database &db, const QDate &marginDate, const QString &exchange);
// CODLYMARGINCONTROL of the exchange ("EMARG" when empty); none without a parameter row.
std::optional<QString> controlAccountOf(db::Database &db, const QString &exchange);

// A date as narrations write it: dd-mm-yyyy.
QString dmy(const QDate &date);

// One margin row of the ledger, as the postings write it (TRN_TYPE "M";
// BILLNO and SCRIPCD the standard posting's unless a row names its own).
struct LedgerRow {
    QString party;
    QDate wdate;
    QString narr;
    Decimal debit;
    Decimal credit;
    QDate valueDate;
    qint64 controlNo = 0;
    QDate trDate;
    QString trnFlag;
    QString chqNo;
    QString etaxClient;
    QString exchange;
    QString marginFlag; // the standard posting's file type
    QString mtype;      // the posting by components' file type
    QString billNo;     // empty: MarginBillNo
    QString scrip;      // empty: MarginScrip
};

// The question before a posting is written ("Commit the margin posting of 16-06-2025?",
// OK and Cancel) with its clients, ledger rows and the date reversed; and
// what is said once it is written. With `reversed` rows known (0 or more), a
// reverse date with nothing to reverse says so; -1: not counted.
QString commitPostingQuestion(const PostingBasics &basics, const QList<LedgerRow> &rows, int reversed = -1);
QString postedText(const PostingBasics &basics, const QList<LedgerRow> &rows);


// The audit columns of the posting by components; none for the standard posting.
struct LedgerAudit {
    QDate changeDate;
    QString changeTime; // HH:mm:ss
    QString user;
    QString machineIp;
};

// Writes the rows through the bulk load, inside the caller's transaction.
// With `controlNumbers`, a row's controlNo is the index of its number there.
void writeLedgerRows(db::Database &db, const QList<LedgerRow> &rows, const std::optional<LedgerAudit> &audit,
                     const QList<qint64> &controlNumbers = {});

} // namespace kovra::margin
