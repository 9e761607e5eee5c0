#pragma once

#include "db/Database.h"

#include <QDate>
#include <QString>

namespace kovra::trades {

// "Transaction Deletion": a day's trades of one exchange (all, or one
// terminal user id's), with the day's imported legs of that exchange; or the
// day's custodial trades.
struct DeletionRequest {
    QString dateText;  // "dd-mm-yyyy"
    QString exchange;
    QString userId;    // empty: every user's
    bool custodial = false;
    QString loginUser;
};

struct DeletionPlan {
    QDate date;
    QString exchange;
    QString userId;
    bool custodial = false;
    QString loginUser; // upper case: the date locks are checked for it
    qint64 trades = 0; // rows of the trade table (or its custodian twin) to go
    qint64 legs = 0;   // imported legs of the exchange and date to go
    qint64 dayRuns = 0; // runs of the day's trades before they were counted
};

// Refuses before anything is written: an empty date ("Trade Date is
// Missing!"), a date that is no date, a locked date, posted trades of the
// date and exchange in the table it deletes from ("Transactions are Posted!
// ..."), and a day with nothing to delete.
DeletionPlan planDeletion(db::Database &db, const DeletionRequest &request);

// "Are You Sure to Delete Transactions for : <date>", with the counts.
QString deletionQuestion(const DeletionPlan &plan);

struct DeletionResult {
    qint64 trades = 0, legs = 0;
};
// Deletes in one transaction, which first checks again that the day is
// neither locked nor posted. Position rows ("BF", "CF", "CL") and rows
// without a status stay.
DeletionResult applyDeletion(db::Database &db, const DeletionPlan &plan);

// "Transaction Successfully Deleted", with what went.
QString deletionDone(const DeletionResult &r);

} // namespace kovra::trades
