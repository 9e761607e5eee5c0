#pragma once

#include "core/Decimal.h"
#include "core/FileSeal.h"

#include <QDate>
#include <QString>

#include <optional>

namespace kovra::db {
class Database;
}

namespace kovra::charges {

// The three stamp postings of the ledger. Each checks its input, the data
// lock and the financial year before it opens its transaction (a Refusal
// naming the box), asks nothing inside it, writes balanced pairs of lines
// with control numbers of the company's own sequence, and says what it did.

// --- the client stamp of an imported stamp file ---

struct ClientStampRequest {
    QDate tradeDate;
    QString exchange;
    QString fileType;
    QString controlAccount;
    QString user; // the operator (upper case)
};

struct PostingCount {
    int clients = 0;
    int lines = 0;
    int removed = 0; // lines of the earlier posting taken away
    QString removedBy; // whose they were, and when (PostersOf)
    int listed = 0;  // custodian: clients considered
};

// Refuses what would stop the posting: no control account, a locked date, a
// date outside the financial year, client rows without a client account.
void checkClientStamp(db::Database &db, const ClientStampRequest &rq);

// A stamp posting checked for its question ("STAMP already Posted!,Do you
// Want to RePost?" when `posted`), not yet written: the posting refuses
// when another run of the day's stamp took the day since, naming it.
struct ClientStampPlan {
    ClientStampRequest request;
    bool posted = false;
    qint64 dayRuns = 0; // the day's stamp runs before the posting was looked for
};
ClientStampPlan planClientStamp(db::Database &db, const ClientStampRequest &rq);
// Posts the file's client stamp (replacing a posting of the same date,
// exchange and file type), in one transaction.
PostingCount postClientStamp(db::Database &db, const ClientStampPlan &plan);
// Removes the posting; the data lock still applies.
int cancelClientStamp(db::Database &db, const ClientStampRequest &rq);
// What the operator is told after a posting.
QString clientStampPostedText(const ClientStampRequest &rq, const PostingCount &n);
// " (14 lines of the earlier posting replaced, posted by ANITA on ... at
// ...)" after a stamp posting's "done" text; empty when none was replaced.
QString EarlierStampText(const PostingCount &n);

// --- the day's bank stamp from the bank stamp file ---

struct BankStampRequest {
    QString exchange;
    QString fileType;
    QDate tradeDate;
    QDate postingDate;
    QString path;
    QString bankAccount;
    QString controlAccount;
    bool ncl = false; // the NCL layout, whatever the exchange
    QString user;
};

// Refuses missing boxes, a locked date and a posting date outside the financial year.
void checkBankStamp(db::Database &db, const BankStampRequest &rq, bool deleting);
// The amount of the bank file: its layout's line, record type and field; a
// file of another date, another layout or a bad amount is refused naming the line.
Decimal readBankStamp(const BankStampRequest &rq);
// The bank stamp checked and read from its file for its question
// ("Amount: <amount> Posted "), not yet written.
struct BankStampPlan {
    BankStampRequest request;
    Decimal amount;
    qint64 dayRuns = 0;
    CountedFile file; // the file the amount was read from, sealed before
};
BankStampPlan planBankStamp(db::Database &db, const BankStampRequest &rq);
// Replaces the bank stamp posting of the date, exchange and file type with the amount.
PostingCount postBankStamp(db::Database &db, const BankStampPlan &plan);
int deleteBankStamp(db::Database &db, const BankStampRequest &rq);
bool bankStampPosted(db::Database &db, const BankStampRequest &rq);

// --- the custodial clients' stamp ---

// A day's stamp duty of a turnover at a rate in percent: rounded to the
// paisa (half to even), then up to the rupee when `roundUp`, then capped
// (a cap of 0: none).
Decimal custodianStampDuty(const Decimal &turnover, const Decimal &ratePercent, bool roundUp, const Decimal &cap);

// The custodial stamp of a client on a day (0 when none is due): the rate of
// the client, else its state, else its branch, else the all-clients row.
Decimal custodianStampOf(db::Database &db, const QDate &tradeDate, const QString &client, const QString &exchange);

struct CustodianStampRequest {
    QString exchange;
    QDate tradeDate;
    QDate postingDate;
    QString user;
};

void checkCustodianStamp(db::Database &db, const CustodianStampRequest &rq);
bool custodianStampPosted(db::Database &db, const CustodianStampRequest &rq);
struct CustodianStampPlan {
    CustodianStampRequest request;
    bool posted = false; // asked "STAMP already Posted!,Do you Want to RePost?"
    qint64 dayRuns = 0;
};
CustodianStampPlan planCustodianStamp(db::Database &db, const CustodianStampRequest &rq);
// Replaces the custodial stamp posting of the date and exchange, in one transaction.
PostingCount postCustodianStamp(db::Database &db, const CustodianStampPlan &plan);
int cancelCustodianStamp(db::Database &db, const CustodianStampRequest &rq);

} // namespace kovra::charges
