#pragma once

#include "charges/BillCalc.h"
#include "charges/BillGst.h"

namespace kovra::db {
class Database;
}

namespace kovra::charges {

// One row of SCRIPSUMCUR: a bill broken down by contract, trade status,
// execution exchange and the trades' branch and state codes.
struct ScripRow {
    QDate billDate, bdate, expiry;
    QString billType, client, exchange, exchNew, status, instrument, symbol, optionType, securityName, brcode;
    QString dealingState, clientState, utState;
    Decimal strike, qty, units, avgPrice, avgNetPrice, gross, brok, stamp, nseTax, tax1, tax2, tax3, tax4, buyTurn,
        saleTurn, cgst, sgst, igst, utt, totalChrg, netAmt;
    bool hasGst = false;
};

} // namespace kovra::charges

Q_DECLARE_TYPEINFO(kovra::charges::ScripRow, Q_RELOCATABLE_TYPE);

namespace kovra::charges {

// Writes the rows of a bill type for the clients of `groups`, a client at a
// time as they are built: charges at contract level by the bill's rates and
// switches, without cap, rounding to rupees, service tax or per-trade charges;
// then their GST and net amount when GST applies on the day.
void WriteScripRows(db::Database &db, const ChargeDay &day, const QMap<QString, ClientGroups> &groups,
                    const QHash<QString, ClientMaster> &clients, const GstMasters &gst, const QDate &postingDate);

// Removes the summary rows of a bill (bill number = the bill type), of one
// client when given.
void DeleteScripSummary(db::Database &db, const QDate &tradeDate, const QString &client, const QString &billNo,
                        const QString &exchange);
// Computes and stores the summary rows of a bill for one client or all.
void BuildScripSummary(db::Database &db, const QDate &tradeDate, const QString &client, const QString &exchange,
                       const QString &billType, const QDate &postingDate, const CompanySettings &company);

} // namespace kovra::charges
