#pragma once

#include "report/ReportLayout.h"

#include <QDate>
#include <QString>

namespace kovra::db {
class Database;
}

namespace kovra::contractnotes {

// The custodian contract note printing form's outputs: its charges grid,
// report, text print and CSV, for an exchange, a trade date and a client (or
// every client).

// The charges report record: one row per numbered contract side of the
// client's custodial trades (closed-out trades left out), with the side's
// charges once, however many trades and quantities the side has.
report::ReportTable CustodianChargesTable(db::Database &db, const QString &exchange, const QDate &date, const QString &client);

// The layout of the custodian contract notes (the rows of CustodianChargesTable
// grouped by client), 42 lines to a page of the text print.
report::ReportLayout CustodianChargesLayout(const QString &exchange, const QDate &date);

// The grid of "Show(F8)": code, name, symbol, expiry, strike, option type,
// net quantity, rate, value, brokerage with tax, transaction charge, SEBI fee,
// stamp duty.
QList<QVariantList> CustodianChargesGrid(db::Database &db, const QString &exchange, const QDate &date, const QString &client);
const QStringList &CustodianGridHeadings();

// The CSV of a client's charges of the day: a header line and one line per
// contract side, every field quoted as CSV needs it. Writes nothing and
// returns 0 when there is no charge row; otherwise the lines written.
int ExportCustodianChargesCsv(db::Database &db, const QString &exchange, const QDate &date, const QString &client,
                              const QString &path);
// The proposed CSV file in `folder`: the exchange, the date as ddMMyyyy, ".csv".
QString CustodianCsvPath(const QString &folder, const QString &exchange, const QDate &date);
extern const QString kCustodianCsvHeader;

} // namespace kovra::contractnotes
