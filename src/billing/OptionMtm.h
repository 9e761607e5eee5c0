#pragma once

#include "core/Decimal.h"
#include "core/Refusal.h"

#include <QDate>
#include <QList>
#include <QString>

namespace kovra::db {
class Database;
}

namespace kovra::billing {

// The prices a short option position is valued at.
enum class OptionMtmPrices {
    ClosingFile,     // the day's closing prices of the contracts ("Clos FIle")
    RiskParameters,  // the exchange's risk parameters of the day ("Risk Parameter File")
};

// One run of the option MTM posting of an exchange and position date.
struct OptionMtmRequest {
    QString exchange;
    QDate positionDate;
    // The earlier postings up to this date are reversed where not reversed
    // yet; invalid: nothing is reversed.
    QDate reversalDate;
    QString controlAccount;
    OptionMtmPrices prices = OptionMtmPrices::ClosingFile;
    bool deleteOnly = false;
    QString user;   // upper case, for the data lock
};

// The option MTM control account of the exchange (empty when none).
QString OptionMtmControlAccount(db::Database &db, const QString &exchange);
// The latest date before `positionDate` with an option MTM posting of the
// exchange: the reversal date the form proposes (invalid when none).
QDate LatestOptionMtmBefore(db::Database &db, const QString &exchange, const QDate &positionDate);

// The value of one client's short option positions (a positive amount, what
// the client is debited).
struct OptionMtmValue {
    QString client;
    Decimal value;
};
// Every client's value for the date, in client order.
QList<OptionMtmValue> OptionMtmValues(db::Database &db, const QString &exchange, const QDate &positionDate,
                                      OptionMtmPrices prices);

// Every check before the run's transaction, in the run's order: refuses with
// the message and the control to focus.
void CheckOptionMtm(db::Database &db, const OptionMtmRequest &request);

struct OptionMtmOutcome {
    int clients = 0;      // clients posted
    int reversed = 0;     // earlier lines reversed
    int deleted = 0;      // lines removed (Delete Only)
    QString message;      // what the operator is told
};
// The run in one transaction: Delete Only removes the date's lines; otherwise
// the earlier postings not yet reversed are reversed and each client's value
// is posted against the control account. A failure rolls everything back and
// throws OptionMtmFailure.
OptionMtmOutcome PostOptionMtm(db::Database &db, const OptionMtmRequest &request);

// A failure inside the run's transaction: the error, the step (1 reversing,
// 2 valuing, 3 the client lines, 4 the control-account lines) and the client.
class OptionMtmFailure : public Refusal {
public:
    OptionMtmFailure(const QString &error, int step, const QString &client)
        : Refusal(error + QStringLiteral(" at Line No:") + QString::number(step) + QLatin1Char(':') + client, QString(),
                  QStringLiteral("Error"), Messages::Icon::Critical)
    {}
};

} // namespace kovra::billing
