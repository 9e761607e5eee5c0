#pragma once

#include "common/Mail.h"
#include "report/ReportLayout.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>

namespace kovra::db {
class Database;
}

namespace kovra::clients {

// The clients introduced (accounts opened) in a range of days, on one exchange.
struct ProfileChoice {
    QString exchange;
    QDate from, to;              // the date condition applies when both are given
    QString firstCode, lastCode; // the code range applies when both are given
};

// The profile listing of View, Dos Print and Export: one row per client with
// settings on the exchange and the standard open brokerage slab ("NN",
// "AllTyp", ending 31-12-2050), whatever other slabs it has. The layout file
// "DavClientProfile.rpt" of the program folder replaces the built-in layout
// when it is there.
report::ReportLayout clientProfileReport(const ProfileChoice &c);

// One client's profile as the welcome letter carries it: (particular, value)
// rows from the client master, the exchange's settings and standard
// brokerage; a client without settings or slab still has its particulars.
// Empty when the client does not exist.
report::ReportTable clientProfile(db::Database &db, const QString &exchange, const QString &code);
report::ReportLayout clientProfileLayout(const QString &exchange);

// The mail's body: "Dear Client, ", a blank line, the "Welcome Letter" text
// (or "Please Find Attached File"), three line breaks.
QString welcomeMailBody(db::Database &db);

struct WelcomeRequest {
    ProfileChoice choice;
    QString programFolder; // the company's work folder (Session::workFolder), else the program folder (its
                           // operator's own folder: ownFolder); the PDFs go in a folder named by the first day (ddmmyyyy)
    QString userId;        // written into the log
};

inline const QString WelcomeSent = QStringLiteral("SENT");
inline const QString WelcomeFailed = QStringLiteral("FAILED");
inline const QString WelcomeNoAddress = QStringLiteral("NO ADDRESS");

struct WelcomeResult {
    int mailed = 0;
    int failed = 0;
    int withoutAddress = 0;
    int mailedBefore = 0;   // logged as sent by an earlier run: not mailed again
    QStringList problems;   // "CODE: what went wrong"
    QString folder;         // where the PDFs went
    // "3 mailed, 1 failed, 2 without address" (and those mailed before).
    QString message() const;
};

// Told of each client as it is handled (0-based, of `total`).
using WelcomeObserver = std::function<void(int done, int total, const QString &code)>;

// The welcome-letter run: for every client introduced in the range (and in
// the code range), one PDF of its profile written through the document
// writer into the dated folder and mailed to the client over the mail
// server's TLS; one log row per client (WELCOMELETTER_LOG). A client already
// logged as sent is not mailed again. Refuses a half-given date range before
// anything is written; a database error stops the run, the rows logged before
// it kept.
WelcomeResult sendWelcomeLetters(db::Database &db, const WelcomeRequest &r, const MailSettings &smtp,
                                 const WelcomeObserver &observer = {});

} // namespace kovra::clients
