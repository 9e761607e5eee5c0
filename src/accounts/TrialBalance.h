#pragma once

#include "accounts/VoucherBasics.h"
#include "common/LedgerQuery.h"
#include "report/Report.h"

#include <memory>

namespace kovra::accounts {

// --- the trial balance --------------------------------------------------------------

struct TrialArgs {
    QString exchange = QStringLiteral("All");
    QString branch; // BRANCHIND; empty: every branch
    QString group;  // GROUPCODE; empty: every group
    bool asOn = true;
    QDate asOnDate, from, to;
    bool openingOnly = false;
    bool ignoreNil = true;
    bool includeEquity = false;
    bool showMargin = true;
};

// Refuses an empty or inverted period and an unknown branch or group.
void checkTrialArgs(db::Database &db, const TrialArgs &args);

// One row per account: EXCHANGE, REPTYPE, FDATE, TDATE, CODE, NAME, OPBAL,
// DEBIT, CREDIT, GR, GR1, GR2, FINALDEBIT, FINALCREDIT; closing = CREDIT -
// DEBIT + OPBAL. Not ordered.
BuiltQuery trialQuery(db::Database &db, const TrialArgs &args);
// The same, ordered by group, sub group, name and code (the setting
// TrialOrderWithoutCode leaves the code out of the order).
BuiltQuery sortedTrialQuery(db::Database &db, const TrialArgs &args, const QString &companyName);

// The layout TRIALRP on A3 over the trial balance.
std::shared_ptr<report::Report> trialReport(db::Database &db, const TrialArgs &args, const QString &company);

// The grid of the trial balance: accounts under their group and sub group,
// sub-group, group and grand totals, and the trial difference.
struct TrialGridRow {
    enum Kind { Account, SubGroupTotal, GroupTotal, Blank, GrandTotal, Difference } kind = Account;
    QStringList cells; // columns 1 to 10
    QList<Decimal> sums; // a total's opbal, debit, credit, final debit, final credit; the difference; none on an account's line
};
} // namespace kovra::accounts
Q_DECLARE_TYPEINFO(kovra::accounts::TrialGridRow, Q_RELOCATABLE_TYPE);
namespace kovra::accounts {
QList<TrialGridRow> trialGridRows(db::Database &db, const TrialArgs &args, const QString &companyName);
QString trialTitle(const TrialArgs &args);
// TrialDetail: the grid as a workbook (amounts as numbers).
void writeTrialWorkbook(const QString &path, const QString &company, const QString &title, const QList<TrialGridRow> &rows);

// --- balance sheet and profit and loss reports -----------------------------------------

std::shared_ptr<report::Report> balanceSheetReport(db::Database &db, const QString &exchange, const QDate &asOn);
std::shared_ptr<report::Report> profitLossReport(db::Database &db, const QString &exchange, const QDate &asOn);
// The profit (positive) or loss of the profit and loss account.
Decimal profitLossNet(db::Database &db, const QString &exchange, const QDate &asOn);

// --- the balance sheet grid --------------------------------------------------------------

struct BalanceSheetPeriod {
    bool asOn = true;
    QDate from, to; // as on: `to`
};

struct BalanceSheetRow {
    QString liability;
    Decimal liabilityAmount;
    QString asset;
    Decimal assetAmount;
};

struct BalanceSheet {
    QList<BalanceSheetRow> rows; // rows 2 to 10 of the grid
    Decimal profit;              // Revenue + Expenditure balances
    Decimal liabilities, assets; // totals, the profit among the liabilities
};
BalanceSheet balanceSheet(db::Database &db, const BalanceSheetPeriod &period);

struct GroupLine {
    QString code, description;
    Decimal debit, credit;
};
// The sub groups of a group (TrialSumm2) and the accounts of a sub group
// (TrialSumm3), each with its balance as debit or credit. The balance sheet
// and both lists count the ledger and the difference accounts' bill detail
// lines, as the trial balance does. An empty sub group stands for the
// accounts without one (of `group` when given).
QList<GroupLine> subGroups(db::Database &db, const QString &group, const BalanceSheetPeriod &period);
QList<GroupLine> groupAccounts(db::Database &db, const QString &subGroup, const BalanceSheetPeriod &period,
                               const QString &group = QString());

// The first day of the ledger that an account's drill-down from an "As On"
// list opens: the financial year's first day, or the account's first ledger
// day when that is earlier, so that the ledger shows every row the list counted.
QDate ledgerFromDate(db::Database &db, const QString &code, const QDate &yearFrom);

// --- the debtors and creditors list ------------------------------------------------------

struct DebtorsArgs {
    QDate onDate;
    QString accountGroup = QStringLiteral("Sundry Debtors/Creditors"); // GROUPLEVEL1; empty: every group
    QString exchange = QStringLiteral("All");
    QString branch, clientGroup;
    QString filterValue;      // the absolute balance must exceed it; empty: no bound
    enum Selection { Both, Debtors, Creditors } selection = Both;
    bool showMarginCodes = false;
    bool includeCapital = false;
    bool mergeWithCode = true;
};
// The amount a filter text stands for ("1,000" is 1000); refuses text that is no amount.
Decimal filterAmount(const QString &text);
BuiltQuery debtorsQuery(db::Database &db, const DebtorsArgs &args);
std::shared_ptr<report::Report> debtorsReport(db::Database &db, const DebtorsArgs &args);

} // namespace kovra::accounts
