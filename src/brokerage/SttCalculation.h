#pragma once

#include "core/Decimal.h"

#include <QDate>
#include <QString>

namespace kovra::db {
class Database;
}

namespace kovra::brokerage {

// The STT of a commodity trading day, computed into STTFILECO while the day's
// STT is not yet posted to the ledger.
struct SttCalcRequest {
    QString exchange;
    QDate tradeDate;
    Decimal sttPercent; // percent of the sell value
    QString broker1, broker2; // party codes whose sells bear no STT; either may be empty
    QString user;
};

struct SttCalcCount {
    int contracts = 0; // "30" records
    int clients = 0;   // "20" records
    int replaced = 0;  // records of an earlier calculation taken away
    Decimal dayTotal;  // the "10" record
};

// The rate the calculation offers.
inline const char *const SttPercentText = "0.0170";

// True when the day's STT of the exchange is posted (an "FSTT" ledger line).
bool sttPosted(db::Database &db, const QDate &tradeDate, const QString &exchange);

// Refuses a day the STT runs cannot touch: no exchange chosen, a missing
// date or a locked one, naming the box.
void checkSttDay(db::Database &db, const QString &exchange, const QDate &tradeDate, const QString &user);

// Refuses a missing or locked date, a posted day and a broker code that is
// no party code, naming the box.
void checkSttCalculation(db::Database &db, const SttCalcRequest &rq);

// Replaces the day's STT records in one transaction under the day's hold,
// checking again inside it that the day is not posted meanwhile.
SttCalcCount calculateStt(db::Database &db, const SttCalcRequest &rq);

// What the operator is told afterwards.
QString sttCalculatedText(const SttCalcRequest &rq, const SttCalcCount &n);

} // namespace kovra::brokerage
