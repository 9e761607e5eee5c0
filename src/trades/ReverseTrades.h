#pragma once

#include "db/Database.h"
#include "tradeimport/ImportTypes.h"
#include "tradeimport/Transfer.h"

#include <QDate>
#include <QString>

#include <functional>

namespace kovra::trades {

// "Reverse Trade Generate": the day's legs of one exchange still waiting in
// the imported legs go into the trade tables with their contra trades.
struct ReverseRequest {
    QString dateText;   // "dd-mm-yyyy"
    QString brokerCode; // the contra trades' code where no reverse code applies
    QString memberId;
    QString exchange;
    bool userIdWise = false;
    QString loginUser;
};

struct ReversePlan {
    QDate date;
    QString brokerCode, memberId, exchange;
    bool userIdWise = false;
    qint64 waiting = 0; // legs of the exchange and date not yet transferred
};

// Refuses before anything is written: no broker code ("Broker Code is
// Missing!"), a broker code that is no client, a date that is no date, a
// locked date or one with posted trades, no import of the date and exchange
// ("No Trade Imported for this date"), nothing left to transfer, a waiting
// leg without a client code ("Blank Client Codes Exist!,Transfer is
// Cancelled") and a waiting cross-currency leg without a reference rate of
// the date ("Ref Rate is not defined in Rate Master"). The checks look at the
// exchange's waiting legs only.
ReversePlan planReverseTrades(db::Database &db, const ReverseRequest &request);

// "Transfer N waiting trades of <date> (<exchange>)?"
QString reverseQuestion(const ReversePlan &plan);

// The transfer, in one transaction; `caption` follows its progress.
tradeimport::TransferResult applyReverseTrades(db::Database &db, const ReversePlan &plan,
                                               const tradeimport::CompanySettings &settings,
                                               const std::function<void(const QString &)> &caption = {});

// "Trade Transferred Successfully", with the counts.
QString reverseDone(const tradeimport::TransferResult &r);

} // namespace kovra::trades
