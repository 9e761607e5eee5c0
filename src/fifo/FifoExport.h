#pragma once

#include "common/Mail.h"
#include "fifo/FifoReports.h"
#include "mail/MailRun.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace kovra::db {
class Database;
}

namespace kovra::fifo {

// The word of a report in its file's name: "AllClient_Tax", "Intraday",
// "ProfitLoss".
QString kindWord(ReportKind kind);

// <root>/CURJDFLAG/<ddmmyyyy>/FIFOReport_<kind>_<client part>.csv, its
// folders made (under the operator's own folder of a shared root:
// ownFolder); the client part ("ALL" or a client code) is checked as a part
// of a path (DocumentError naming it).
QString fifoCsvPath(const QString &root, const QDate &day, ReportKind kind, const QString &clientPart);

// A client of a clientwise export or mailing, and its mail address.
struct ReportClient {
    QString code, email;
};
// Whose list: the clientwise export's or the mailing's.
enum class ClientList { Export, Mailing };
// The clients of the work table with rows in the period of "Date From" and
// "To Date", by code: within the operator's reach, of the branch (clients
// without one of "HO") and the client box when given, the exchange's
// clearing member left out. The export of the intraday report takes the
// clients with jobbing rows; its mailing, and both lists of the other
// reports, take every client with rows of any kind. A period missing or
// inverted is refused.
QList<ReportClient> reportClients(db::Database &db, ReportKind kind, const ReportRequest &request,
                                  ClientList list = ClientList::Export);

// A clientwise export: each client's report written to its own file.
struct ClientwiseOutcome {
    QString folder;
    int written = 0;
    QStringList failures; // "<client>: <why>"
    QString message() const;
};
ClientwiseOutcome exportClientwise(db::Database &db, ReportKind kind, const ReportRequest &request, const QString &root,
                                   const QDate &day);

// What the mailing is told besides the report.
struct FifoMailing {
    QString root;           // the company's work folder (Session::workFolder)
    QDate day;              // today, the server's
    QString sender;         // the login id logged
    QString exchange;
    MailSettings smtp;
};
struct FifoMailOutcome {
    mail::MailRunResult mail;
    QStringList withoutFile;      // clients whose file could not be written, with why
    QStringList withoutAddress;   // clients without a mail address
    QString message() const;
};
// Each client's report written to its file of the day and mailed with it
// ("Profit/Loss Report", no body) through the mail run, which logs every
// client (a mail already sent for the same file and period is not sent again).
FifoMailOutcome mailReports(db::Database &db, ReportKind kind, const ReportRequest &request, const FifoMailing &mailing,
                            const mail::MailRunObserver &observer = {});

inline const QString FifoMailSubject = QStringLiteral("Profit/Loss Report");
inline const QString FifoDocumentType = QStringLiteral("FIFO REPORT");

} // namespace kovra::fifo
