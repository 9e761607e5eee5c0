#pragma once

#include "margin/MarginDesk.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace kovra::db {
class Database;
}
namespace kovra::report {
struct ReportLayout;
}

namespace kovra::margin {

// The margin reports of the edit window: three lists of every client of the
// day, and the daily statement of each client.
enum class MarginReportKind { Report1, Report2, Report3, DailyMargin };

// The choices of the margin reports and the daily margin statements.
struct StatementRequest {
    MarginScope scope;    // date and exchange of the margin rows (the file type is always MG13)
    QString exportFolder; // the day folder is made under it
    bool shortOnly = false;      // only clients whose deposit is below their margin
    bool clientFolders = false;  // each client's statement in a folder of its own
    MarginReportKind kind = MarginReportKind::DailyMargin;
    bool withSecurities = false; // "New": each deposited scrip beside the margins
    QDate asOnDate;              // securities deposited up to this date; none without it
    bool ignoreIliquid = false;  // leaves out scrips flagged illiquid
    // The QEL company values its deposits of the exchange at this schema's
    // closing rates of the rate date (NSE's, else BSE's) and shows the full
    // margin; every other company at the valuation prices.
    QString company;             // company code
    QDate rateDate;
    bool excludeElm = false;     // the percentage without ELM
    // The MCX desk's forms: the row's total margin with its regular and
    // special margins (no SPLMGN1); with the securities, only those deposited
    // for the exchange, each with its illiquid mark, an illiquid one at value
    // and percentage 0 (left out only by the QEL company's "Ignore Iliquid").
    bool mcxDesk = false;
    // With it (the MCX desk, setting SecurityPricesOfOneDate) deposited
    // scrips are priced only at this date's prices: one without is listed
    // without price and value.
    QDate securityPriceDate;
    bool ratesFromRateFile() const { return company == QLatin1String("QEL"); }
};

// The day folder: the export folder and the margin date as ddmmyyyy. Named
// for the margin date, never for the day the run happens on.
QString statementDayFolder(const StatementRequest &r);
// Makes the day folder (owner-only, as every folder made for documents) and
// returns it. Throws DocumentError when it leads out of the export folder.
QString makeStatementDayFolder(const StatementRequest &r);
// "MGN_<code>_<ddmmyyyy>_<exchange>.Pdf"; an empty code names the file of all clients.
QString statementFileName(const QString &client, const QDate &date, const QString &exchange);

// The clients of the day that get a statement: margin rows of the date and
// exchange other than the MG16 and MG17 files, with a client in the master,
// in order of code.
QStringList statementClients(db::Database &db, const MarginScope &scope);
// The report of the request's kind for one client (empty: every client).
report::ReportLayout statementLayout(const StatementRequest &r, const QString &client);

// The list reports' text print: "report.txt" in the program folder, with the
// day folder made under the export folder. Returns the file written.
QString writeMarginListReport(db::Database &db, const StatementRequest &r);

struct StatementRun {
    QStringList files;  // written, in order of client
    int skipped = 0;    // clients left out by "Short Only"
    // Clients that got no statement, each with why: a code that cannot be
    // part of a file name, or a client folder that leads elsewhere.
    QStringList problems;
    QString message() const;
};
// Writes one PDF per client into the day folder (or the client's folder),
// readable by the owner only. Refuses a run without a date or a day without
// imported margins before it writes anything. A client whose code cannot be
// part of a path gets no statement and is named in `problems`.
StatementRun exportStatements(db::Database &db, const StatementRequest &r);

} // namespace kovra::margin
