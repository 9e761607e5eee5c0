#pragma once

#include "margin/MarginDesk.h"

#include "core/Decimal.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace kovra {
struct MailMessage;
}
namespace kovra::db {
class Database;
}
namespace kovra::report {
class Report;
}

namespace kovra::margin {

// The choices of the client-wise margin report: one exchange, the report
// date and a second date (normally the working day before it).
struct ClientMarginRequest {
    QString exchange;
    QDate date;
    QDate previous;
    QString client;            // empty: every sundry client
    bool allExchanges = false; // ledger balances of every exchange
    bool cashMargin = false;   // the cash-margin balance counts in the total
    bool nseDatabase = false;  // the client's ledger balance in the firm's NSE database too
    SegmentLink nse;           // that database; not configured: its balance is left out
};

// What a request asks for and cannot have, to be said with its result: the
// NSE database's balance when no NSE database is configured.
QStringList clientMarginLeftOut(const ClientMarginRequest &r);

struct ClientMarginRow {
    QDate date;
    QString code, name; // the name cut to 25 characters
    Decimal margin, financial, securities, cash;
    Decimal marginAmount(bool cashMargin) const { return cashMargin ? cash : Decimal(); }
    Decimal total(bool cashMargin) const { return financial + securities + marginAmount(cashMargin); }
};

// The report's second date when the report date is `date`: the working day
// before it on the exchange, reckoned from the exchange's holidays, never a
// fixed date.
QDate clientMarginPreviousDay(db::Database &db, const QDate &date, const QString &exchange, const QString &company);

// One row per sundry client and date with something to report, ordered by
// client and date. The margin is MARGIN on MCX and USE and the initial margin
// plus the MTM on every other exchange; the ledger leaves out the daily
// margin postings (in the NSE database the F&O margin postings); amounts
// are summed exactly. A configured NSE database that does not answer is
// refused.
QList<ClientMarginRow> clientMarginRows(db::Database &db, const ClientMarginRequest &r);

// The report of the rows in the standard layout or the MG2 layout.
std::shared_ptr<report::Report> clientMarginReport(db::Database &db, const ClientMarginRequest &r, bool mg2);

// How a client's file is named ("File Name Convention").
enum class ClientFileNaming { DateFirst, CodeFirst, Reversed };

// Where and how the clients' files are written.
struct ClientMarginFiles {
    QString exportPath;
    bool pdf = false;          // PDF, else the text print
    bool clientFolders = true; // each client's file in a folder of its own
    bool mg2 = false;          // the MG2 layout
    ClientFileNaming naming = ClientFileNaming::DateFirst;
};

// The day folder under the export path, named for the report date: files of
// an earlier day exported today go with that day, not with today.
QString clientMarginDayFolder(const QString &exportPath, const QDate &reportDate);
QString clientMarginFileName(const ClientMarginFiles &f, const QString &client, const QDate &date, const QString &exchange);

struct ClientFilesRun {
    QStringList files; // one per client, in order of client
    QString log;       // the run's log file
    int sent = 0, failed = 0; // mails
    QStringList leftOut;       // clientMarginLeftOut of the run's request
    // Clients that got no file, each with why: a code that cannot be part of
    // a file name, or a client folder that leads out of the export path.
    QStringList problems;
    QString message() const;
};

// Export: one file per client with margin rows of either date on the
// exchange, and a log line each. Refuses a missing export path. The files,
// the folders made for them and the log are the owner's only, each put in
// place whole; a client whose code cannot be part of a path gets no file
// and no log line, and is named in `problems`.
ClientFilesRun exportClientMarginFiles(db::Database &db, const ClientMarginRequest &r, const ClientMarginFiles &f);

// Sends one mail; throws MailError when it is not sent.
using ClientMailSender = std::function<void(const MailMessage &)>;
// EMail: each client with a mail address gets its own file; the log says of
// each mail whether it was sent, and a refused mail is never logged as sent.
ClientFilesRun mailClientMarginFiles(db::Database &db, const ClientMarginRequest &r, const ClientMarginFiles &f,
                                     const ClientMailSender &send);

} // namespace kovra::margin
