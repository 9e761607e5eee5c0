#pragma once

#include "common/LedgerQuery.h"
#include "positions/PositionCommon.h"
#include "report/Report.h"

#include <memory>

namespace kovra::positions {

// The choices of "Net Position(conetpos.rpt)": one exchange, as on a business
// date or over a date range.
struct NetPosIIArgs {
    bool asOn = true;
    QString exchange;
    QDate from, to, closeDate;
    QString client;              // one client, or empty for every client in the user's scope
    enum class Instruments { Both, Futures, Options } instruments = Instruments::Both;
    bool includeBfCf = false;
    bool openOnly = false;
    UserScope scope;
};

// Refuses a missing or inverted date, an exchange without parameters, and
// (date range) an exchange whose service-tax or transaction-tax account is not set.
void checkNetPosIIArgs(db::Database &db, const NetPosIIArgs &args);

// As on the business date (layout COMNETPOSNEW): Exchange, FDate, ClosDate,
// CODE, NAME, SYMBOL, EXPIRYDATE, EXCHANGE, MULTIPLIER, PURQTY, PUR_VALUE,
// SALEQTY, SALE_VALUE, NET_QTY, NET_VALUE, FUT_EXPO, AVGRATE, CLOSE_RATE, MTM,
// BROK, STAX, TURNOVER, TURNPER, per client, symbol, expiry, option type and
// closing price. Quantities are UNIT where the import stored it; prices are
// matched by contract, strike and option type; MTM counts the multiplier;
// the transaction fee rate is the client's current one, else the
// exchange's current common one, taken once per client; service tax at the
// exchange's percent of the business date.
BuiltQuery netPosIIAsOnQuery(db::Database &db, const NetPosIIArgs &args);
// Over the range (layout conetposdtnew): Exchange, FDate, TDate, ClosDate,
// then the columns of rangeStatement, quantities in contracts.
BuiltQuery netPosIIRangeQuery(db::Database &db, const NetPosIIArgs &args);

// The report of the chosen mode (60 lines a page); with "Open Position only"
// in the range mode every client ends its page.
std::shared_ptr<report::Report> netPosIIReport(db::Database &db, const NetPosIIArgs &args, const QString &company);

} // namespace kovra::positions
