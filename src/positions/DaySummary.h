#pragma once

#include "common/BranchScope.h"
#include "report/ReportLayout.h"

#include <QDate>
#include <QString>

namespace kovra::db {
class Database;
}

namespace kovra::positions {

// The day summary's choices, as its window holds them.
struct DaySummArgs {
    QDate from, to;
    QString exchange = QStringLiteral("All");
    QString branch;  // empty: every branch
    QString group;   // empty: every group
    QString client;  // empty: every client
    BranchScope scope;
};

// Refuses an empty or inverted date pair, naming the box.
void checkDaySummDates(const QString &fromText, const QString &toText);

// "Day Summary" (DAYSUMMRP): per branch and client, what the bill runs posted
// to the client's account over the dates (credit less debit), by the bill
// number's prefix: DLY without DLYEXP, DLYEXP, OPTDLY, OPTEXP, OPEX, then
// NET. Clients without a branch, and postings of codes the client master
// lacks, are listed under an empty branch rather than left out.
report::ReportLayout daySummaryLayout(db::Database &db, const DaySummArgs &args, const QString &company);

// "DaySumm.csv": one line per bill of the date (clearing members left out):
// client, date (dd-mm-yyyy), bill number, the bill's gross amount, its cost
// (brokerage, stamp, transaction charge, service tax and the two taxes),
// the day's initial and MTM margin of the client on the bill's exchange
// (summed over its margin rows, MG16/MG17 left out; 0 without one) and their
// sum. Lines end with CR LF; numbers are plain decimals. Empty when the date
// has no bill.
QString daySummaryCsv(db::Database &db, const QDate &date, const QString &exchange, const BranchScope &scope);
// Writes it to `path` whole (the document writer); false when there was no bill.
bool writeDaySummaryCsv(db::Database &db, const QDate &date, const QString &exchange, const BranchScope &scope,
                        const QString &path);

} // namespace kovra::positions
