#pragma once

#include "core/Decimal.h"

#include <QDate>
#include <QString>

namespace kovra::db {
class Database;
}

namespace kovra::brokerage {

// The ledger posting of a day's commodity STT records: a line per client
// ("FSTT"), debited when the client bears STT and credited when it is paid
// back, and one bank line on the other side of the net.
struct SttPostRequest {
    QString exchange;
    QDate tradeDate;
    QDate postingDate;
    QString narration;
    QString bankAccount;
    QString user;
};

struct SttPostCount {
    int clients = 0;  // client lines written
    int lines = 0;    // all lines written
    int removed = 0;  // lines of the earlier posting taken away
    QString removedBy; // whose they were, and when (PostersOf)
    Decimal net;      // the clients' total: the bank line's side
};

// "Security Transaction Tax(F&O)-16-06-2025".
QString sttNarration(const QDate &tradeDate);
// The posting date of a trade date: the working day the exchange's MTM days later.
QDate sttPostingDate(db::Database &db, const QDate &tradeDate, const QString &exchange);

// Refuses a missing or locked date, a missing or unknown bank account and
// client records without a client code, before anything changes.
void checkSttPosting(db::Database &db, const SttPostRequest &rq);
// A posting checked for its question ("STT already Posted!,Do you Want to
// RePost?" when `posted`), not yet written.
struct SttPostPlan {
    SttPostRequest request;
    bool posted = false;
    qint64 dayRuns = 0; // the day's STT runs before the posting was looked for
};
SttPostPlan planSttPosting(db::Database &db, const SttPostRequest &rq);
// Replaces the day's posting in one transaction under the day's hold; a
// calculation or posting of the day since the plan refuses it, named.
SttPostCount postStt(db::Database &db, const SttPostPlan &plan);
// Removes the day's posting ("Delete Only"); the data lock still applies.
int cancelStt(db::Database &db, const SttPostRequest &rq);

} // namespace kovra::brokerage
