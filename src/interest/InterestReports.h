#pragma once

#include "report/ReportLayout.h"

#include <QString>

namespace kovra::db {
class Database;
}

namespace kovra::interest {

// The three reports of a run's interest, as the window's options choose them.
enum class InterestReportKind {
    Detail,       // "Branch/Client wise Detail" (RptInt)
    Summary,      // "Branch/Client wise Summary" (RptIntSumm)
    Consolidated, // "Branch/Date wise Consolidated" (RptIntDyBr)
};

// The report of run `run` (0: refused, nothing calculated yet). The detail
// and the summary list the client-days with a running balance, with the
// branch's and the client's names and the client's own rate (else `rateText`,
// the typed rate); the consolidation sums each branch's day and charges its
// debit at the typed rate. A rate that is no number is refused.
report::ReportLayout interestReport(db::Database &db, qint64 run, InterestReportKind kind, const QString &fromText,
                                    const QString &toText, const QString &rateText);

// "Interest Report " for the detail, "Interest Report" for the others.
QString interestViewerCaption(InterestReportKind kind);

} // namespace kovra::interest
