#pragma once

#include "common/LedgerQuery.h"
#include "core/Decimal.h"
#include "report/Report.h"

#include <QDate>
#include <memory>

namespace kovra::db {
class Database;
}

namespace kovra::accounts {

// The choices of both payment control reports.
struct PaymentControlArgs {
    QDate tradeDate;     // trades, margins and bills of this day
    QDate financialDate; // the net balance, the cash margin and unreleased vouchers up to this day
    QString exchange = QStringLiteral("All");
    QString client, branch, group; // empty: all
    // Profit and loss of the bills valued on the trade date only (the second report).
    bool lastDayPnl = false;
    // The first report's order within branch and group: by name, else by code.
    bool orderByName = true;
};

// Refuses a missing date and an unknown client, branch or client group.
void checkPaymentControlArgs(db::Database &db, const PaymentControlArgs &args);

// Whether the company's code is among the firms whose profit and loss is taken
// on the trade date by default (setting PcrLastDayPnlFirms: patterns separated
// by commas or semicolons, a trailing "*" standing for any further characters;
// "WOF*" unless configured).
bool pcrLastDayPnlDefault(const QString &companyCode);

// --- Payment Control Report-II ----------------------------------------------------------

// One row per party: Branch, groupclient, PARTY_CD, Name, voucher, profit_loss,
// Net_Bal, initmargin, cash_margin, turnover, exposure, MTM, Brok, opbal,
// AddMgn; ordered by branch, group and then name or code.
BuiltQuery paymentControl2Query(db::Database &db, const PaymentControlArgs &args);
// The layout PCR_WOF over it.
std::shared_ptr<report::Report> paymentControl2Report(db::Database &db, const PaymentControlArgs &args);

// --- Payment Control Report ---------------------------------------------------------------

// Fills this session's work tables RUNBAL_DAV (running balance of the clients'
// ledger per day, up to the trade date) and DRDUEDATE_DAV (the day since which
// a client is in debit), then returns the query of the seventeen columns
// Branch, groupclient, PARTY_CD, Name, voucher, profit_loss, Net_Bal,
// initmargin, cash_margin, turnover, exposure, MTM, Brok, opbal, DEBIT_DAYS,
// UNRELVOU, ADDMARGIN, ordered by branch, group and code. Must run outside a
// transaction (the work tables are made first).
BuiltQuery paymentControlQuery(db::Database &db, const PaymentControlArgs &args);
// "Report Date: dd-MMM-yyyy  Financial Date: dd-MMM-yyyy  Debit Days to: dd-MMM-yyyy"
// (the days in debit are counted to the database's current date, `debitDaysTo`)
QString paymentControlDateRange(const PaymentControlArgs &args, const QDate &debitDaysTo);
// The layout PCR (narration layout PCR_NAR_WOF when `type4`).
std::shared_ptr<report::Report> paymentControlReport(db::Database &db, const PaymentControlArgs &args, bool type4);

// The grid of the report: client rows, a total after each run of one branch, a grand total.
struct PcrGridRow {
    enum Kind { Client, BranchTotal, GrandTotal } kind = Client;
    QStringList cells; // columns 1 to 17 as shown
};
// The two derived figures of a client row.
Decimal pcrShortMargin(const Decimal &netBalance, const Decimal &initialMargin);
Decimal pcrSafety(const Decimal &netBalance, const Decimal &initialMargin); // percent, two places
QString pcrGridTitle(const QString &exchange);
QStringList pcrGridHeadings();
QList<PcrGridRow> pcrGridRows(db::Database &db, const PaymentControlArgs &args);
// PCR.xlsx: title, headings and the rows (figures as numbers).
void writePcrWorkbook(const QString &path, const QString &title, const QList<PcrGridRow> &rows);

} // namespace kovra::accounts
