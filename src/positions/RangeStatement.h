#pragma once

#include "common/LedgerQuery.h"
#include "positions/PositionCommon.h"

#include <QDate>
#include <QString>

namespace kovra::db {
class Database;
}

namespace kovra::positions {

// The positions of a date range with each client's charges from the ledger,
// as the older net position form ("Date Range(New)") and the client-wise net
// position II (date range) report them. One row per client and contract
// (contract name, strike, multiplier, option type and closing price):
// CODE, NAME, SECURITYNAME, STRK, MULTIPLIER, PURQTY, PUR_VALUE, SALEQTY,
// SALE_VALUE, NET_QTY, NET_VALUE, FUT_EXPO, OPT_EXPO, CLOSE_RATE, AVGRATE,
// MTM, then the client's BROK, NSETAX, STT and OTHER of the range, repeated
// on each of its rows.
struct RangeArgs {
    QDate from, to, closeDate;
    QString exchange;        // "All": every exchange
    QDate expiry;            // invalid: every expiry
    QString client;          // one client, or empty
    bool includeBfCf = false;
    bool openOnly = false;
    bool zeroOnly = false;
    QString instrumentPrefix; // "FUT", "OPT" or empty
    UserScope scope;
};

// The filters a report's arguments share with RangeArgs, copied across; the
// client, expiry, zero-only and instrument filters are the caller's to set.
template <class Args>
RangeArgs rangeFilters(const Args &a)
{
    RangeArgs r;
    r.from = a.from;
    r.to = a.to;
    r.closeDate = a.closeDate;
    r.exchange = a.exchange;
    r.includeBfCf = a.includeBfCf;
    r.openOnly = a.openOnly;
    r.scope = a.scope;
    return r;
}

// The tables a report reads and how it counts.
struct RangeTables {
    QString trades;        // COTRNMAST, CUTRNMAST
    QString prices;        // CODAILYPRICE, CUDAILYPRICE
    QString noteRegister;  // COPARTYCONT, CUPARTYCONT
    bool inContracts = false; // quantities divided by the contract's lot (CUCONTRACTS)
};

// BROK and NSETAX are the credits of the exchange's service-tax and
// transaction-tax accounts (STAXCD, NSETAXCD of the row's exchange) posted
// for the client's bills of the range; STT the client's "FSTT" debits of the
// range; OTHER the client's "F&OSTM" debits. Prices are matched by contract,
// strike and option type (a price without option type reads "FF"), so
// options have their closing price too.
BuiltQuery rangeStatement(db::Database &db, const RangeArgs &args, const RangeTables &tables, const QStringList &leading = {},
                          const QVariantList &leadingBinds = {});

} // namespace kovra::positions
