// The custodial charges reports: the summary per trade date, instrument class
// and client, and the detail of each trade with its contract side's charges.
// Read-only: they change nothing, and order every row completely.
#pragma once

#include "core/Decimal.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace kovra::db {
class Database;
class Query;
}

namespace kovra::billing {

struct CustodialSummaryRow {
    QDate tradeDate;
    QString exchange, client, name;
    Decimal brok, transaction, stamp, sebi, cgst, sgst, igst, utt, futTurnover, optTurnover, turnover, turnoverStrike, charges;
    Decimal totalWithGst() const { return charges + cgst + sgst + igst + utt; }
};
// The charge rows of the exchange over the trade dates (one client, or all
// but the code "CNSE") per trade date, instrument class and client.
QList<CustodialSummaryRow> CustodialChargesSummary(db::Database &db, const QString &exchange, const QDate &from,
                                                   const QDate &to, const QString &client);

// The custodial trades of the dates (one client, or all but the firm's own
// account "CQUILD"), each with the charges of its contract side.
db::Query CustodialChargesDetail(db::Database &db, const QDate &from, const QDate &to, const QString &client);

// The summary grid's headings, columns 1 to 17.
const QStringList &CustodialSummaryHeadings();

} // namespace kovra::billing
