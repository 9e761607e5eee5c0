#pragma once

#include "core/Decimal.h"
#include "report/ReportLayout.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace kovra::db {
class Database;
}

namespace kovra::billing {

// What the bill summary is asked for: a range of bill dates, an exchange (or
// "All"), optionally one client, branch and group client, which bills, and
// whether it sums per client or per bill date and client.
struct BillSummaryRequest {
    QDate from, to;
    QString exchange = QStringLiteral("All");
    QString client, branch, group;
    QString billPrefix;      // "DLYMTM", "DLYEXP", "OPTDLY", "OPTEXP"; empty: every bill
    bool dateWise = false;
    QString company;         // the company code shown over the grid
};

// The fields of a summary row, in order; the 22 amounts follow the five
// texts of the grid (PARTY_CD .. BILLNO), then STATE.
const QStringList &BillSummaryFields();
// The grid's 28 columns: field of each column (1-based index - 1).
const QStringList &BillSummaryGridFields();
bool IsBillSummaryAmount(const QString &field);

// The summary rows (fields of BillSummaryFields), amounts summed exactly.
// Read-only; refuses an inverted or empty range.
report::ReportTable LoadBillSummary(db::Database &db, const BillSummaryRequest &request);

// The 28 column headings of the grid and report, with the exchange's names
// of its other charges ("TAX1" .. "TAX3" when it has none, and for "All").
QStringList BillSummaryHeadings(db::Database &db, const BillSummaryRequest &request);
QString BillSummaryTitle(const BillSummaryRequest &request);

// The totals of the grid's columns 6 to 27, from the rows' exact values.
QList<Decimal> BillSummaryTotals(const report::ReportTable &table);

// The report of the summary: the grid's columns with a grand total.
report::ReportLayout BillSummaryLayout(db::Database &db, const BillSummaryRequest &request);

// The choices of the summary's boxes: the account groups in use (as stored),
// the branches and the group clients (in order); blank values left out.
struct BillSummaryChoices {
    QStringList accountGroups, branches, groups;
};
BillSummaryChoices LoadBillSummaryChoices(db::Database &db);

} // namespace kovra::billing
