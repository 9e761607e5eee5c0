#pragma once

#include "positions/PositionCommon.h"
#include "report/ReportLayout.h"
#include "reports/TradeReportCommon.h"

#include <QDate>
#include <QString>

namespace kovra::db {
class Database;
}

namespace kovra::reports {

// The trade details: every normal trade of an exchange (the exchange it was
// executed on) over a range of days, one line per trade with the number of
// the contract note that covers it, quantities in lots, the rates and the
// brokerage.
struct TradeDetailRequest {
    QString exchange;
    QDate from, to;
    QString client; // a client code or its short code on the exchange; empty: every client
    positions::UserScope scope;
};

// The fifteen fields of a trade line, in order (the names of the files'
// header line come from tradeDetailFileHeader()).
QList<StatementColumn> tradeDetailColumns();
QStringList tradeDetailFileHeader();

// Refuses a missing or inverted range, a client box that names no client
// (by code or short code), and a trade whose contract has a market lot of 0
// (naming the contract), before anything is read or written.
void checkTradeDetails(db::Database &db, const TradeDetailRequest &r);
// The lines, ordered by the code shown, the contract, the time of day, the
// day and the trade number; checked first.
report::ReportTable tradeDetails(db::Database &db, const TradeDetailRequest &r);

// "TradeDetailReport.csv" and ".txt": the header line and one line per
// trade, fields parted by commas (a field holding a comma, a quote or a line
// break quoted), dates as "dd-MMM-yyyy", numbers in plain notation, Latin-1,
// lines ended by CR LF. Written whole or not at all.
QString tradeDetailText(const report::ReportTable &t);
void writeTradeDetailFile(const QString &path, const report::ReportTable &t);
// "TradeDetailReport.xlsx": the grid's headings and lines on the sheet "TradeDetail".
void writeTradeDetailSheet(const QString &path, const report::ReportTable &t);

} // namespace kovra::reports
