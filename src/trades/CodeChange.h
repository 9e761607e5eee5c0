#pragma once

#include "trades/TradeEdit.h"

#include <QList>
#include <QString>

#include <optional>

namespace kovra::trades {

// "&Update": every trade the grid lists moves to another client code.
struct CodeChangeRequest {
    TradeScope scope;                     // what the boxes say now
    std::optional<TradeScope> loadedFrom; // the scope of the last Show/Add
    QString loginUser;
    QString newCode;                      // "Replace Code With"
    QList<qint64> keys;                   // the keys of the loaded lines still in the grid
};

struct CodeChangePlan {
    TradeScope scope;
    QString newCode;
    ClientCells codes; // the new client's branch, RM and GST states (written after the transfer)
    QList<qint64> keys;
};

// Refuses before anything is written: a code that is no client ("Client Code
// does not Exist!"), a grid loaded for another date, exchange or table, no
// listed trade, a locked or posted date.
CodeChangePlan planCodeChange(db::Database &db, const CodeChangeRequest &request);

// "Replace the client code of N listed trades with X?"
QString codeChangeQuestion(const CodeChangePlan &plan);

// Changes the trades in one transaction; returns how many changed. A listed
// trade posted, moved or deleted meanwhile refuses the change: nothing then
// changes.
qint64 applyCodeChange(db::Database &db, const CodeChangePlan &plan);

// The count followed by " Codes Updated!".
QString codeChangeDone(qint64 changed);

} // namespace kovra::trades
