#pragma once

#include <QDate>
#include <QString>

#include <functional>

namespace kovra::db {
class Database;
}

namespace kovra::billing {

// Moving the brokerage of the days of a range to the firm's brokerage
// accounts again (or only removing those transfers).
struct BrokerageTransferRequest {
    QString exchange;
    QDate from, to;
    bool deleteOnly = false;
    QString user;   // upper case, for the data lock
};

// The checks before the first day: every day of the range open to the
// user, the exchange's two brokerage accounts set. Refuses (Refusal).
void CheckBrokerageTransfer(db::Database &db, const BrokerageTransferRequest &request);

struct BrokerageTransferOutcome {
    int days = 0;
    QString message;
};
// Each day of the range, weekends and holidays too, in a transaction of its
// own; `progress` hears of each day before it is done. A failure ends the
// run with the days before it done (the error is thrown).
BrokerageTransferOutcome PostBrokerageTransfers(db::Database &db, const BrokerageTransferRequest &request,
                                                const std::function<void(const QDate &)> &progress = {});

} // namespace kovra::billing
