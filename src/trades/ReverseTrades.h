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
    QString brokerCode, memberId, exchange, loginUser;
    bool userIdWise = false;
    qint64 waiting = 0; // legs of the exchange and date not yet transferred
    qint64 dayRuns = 0; // runs of the day's trades before the legs were read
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
                                               const CompanySettings &settings,
                                               const std::function<void(const QString &)> &caption = {});

// "Trade Transferred Successfully", with the counts.
QString reverseDone(const tradeimport::TransferResult &r);

// The commodity mode ("Commodity Trades"): the day's commodity trades of an
// exchange not yet reversed (IMP_FLAG empty), not posted and not brought
// forward, carried forward or closing, each copied with the opposite
// quantity onto the code of the code box; the sources are then marked so
// that a later run reverses only trades added since.
struct CommodityReversePlan {
    QDate date;
    QString exchange, code, loginUser;
    qint64 trades = 0; // the trades to reverse
    qint64 dayRuns = 0; // runs of the day's trades before they were counted
};

// Refuses before anything is written: no code, a code that is no client
// ("Invalid Code!"), a date that is no date, a locked date, and a day with
// nothing to reverse (" No Trades Found For This Date").
CommodityReversePlan planCommodityReverse(db::Database &db, const ReverseRequest &request);
// "Reverse N commodity trades of <exchange> <date> onto <code>?"
QString commodityReverseQuestion(const CommodityReversePlan &plan);
// The copies and the marks in one transaction under the day's trade-import
// hold, which first finds the same trades; returns the copies made.
qint64 applyCommodityReverse(db::Database &db, const CommodityReversePlan &plan);
// "N Trade Transferred Successfully".
QString commodityReverseDone(qint64 copies);

} // namespace kovra::trades
