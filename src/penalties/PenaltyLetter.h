#pragma once

#include "common/Mail.h"
#include "report/ReportLayout.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace kovra::db {
class Database;
}
namespace kovra::mail {
class CertificateStore;
}

namespace kovra::penalties {

// Whose penalty letters: an exchange and trade date, optionally one client.
struct LetterChoice {
    QString exchange;
    QDate tradeDate;
    QString client; // empty: every client with a penalty row
};

// The letter rows: the penalty rows of the date and exchange of clients in
// the client master (PAR_CODE, PAR_NAME, EMAILNO, TR_DATE, SHRT_AMT, AMT,
// EXCHANGE), of `client` when given besides the choice's own, by client code.
report::ReportTable penaltyLetterRows(db::Database &db, const LetterChoice &c, const QString &client = QString());

// The letter's layout: "curshort_Ltr.rpt" of the program folder when it is
// there, else the built-in one.
report::ReportLayout penaltyLetterLayout(const QString &programFolder, const QString &companyName);

// The client's letter file: CURPENALTY/<company>/DavPenalty_<code>_<ddmmyyyy>_<exchange>.pdf
// under the program folder, `company` the company's own folder's name
// (Session::CompanyFolder; empty: none), every part checked as a path part.
QString penaltyLetterPath(const QString &programFolder, const QString &company, const QString &code, const QDate &tradeDate,
                          const QString &exchange);

// Writes one client's letter, built from that client's rows alone, through
// the document writer; returns its path. Throws DocumentError when the
// client has no letter row or the file cannot be written.
QString exportPenaltyLetter(db::Database &db, const LetterChoice &c, const QString &code, const QString &programFolder,
                            const QString &company, const QString &companyName);

inline const QString PenaltyDocType = QStringLiteral("PENALTY");

struct LetterMailRequest {
    LetterChoice choice;
    QString subject;          // "Currency Margin Shortage-" and the exchange unless the operator changed it
    QString companyName;      // signs the body
    QString certificateEntry; // "Digital Id": key "|" name
    QString sender;           // the login user, written into the log
    QString programFolder;
    QString company;          // the company's own folder's name (Session::CompanyFolder)
};

struct LetterMailResult {
    int letters = 0;   // clients with letter rows
    int sent = 0;      // accepted by the server
    int failed = 0;    // refused by the server or not signed
    int noAddress = 0; // clients without an e-mail address
    int notBuilt = 0;  // letters that could not be written
    QStringList problems;
    QString lastFile; // the letter written last
    QString message() const;
};

// Mails each client of the choice its own letter, signed with the chosen
// certificate, over the company's TLS mail server: one mail per client and a
// DIGITAL_LOGFILE row per client with the true outcome (written before the
// mail leaves, then given the result). A letter that cannot be written skips
// its client; a failure of one mail does not stop the others.
LetterMailResult mailPenaltyLetters(db::Database &db, const LetterMailRequest &r, const mail::CertificateStore &store,
                                    const MailSettings &smtp);

} // namespace kovra::penalties
