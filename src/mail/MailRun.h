#pragma once

#include "common/Mail.h"
#include "db/Database.h"
#include "mail/Signing.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>

namespace kovra::mail {

// The "Mail Type" of the sending form. Every path goes out through the
// company's SMTP server; the desktop mail programs' paths differ only in the
// body they carry.
enum class MailPath { Outlook, OutlookExpress, Smtp };

struct MailRunRow {
    QString code;      // the client code listed
    QString document;  // the uploaded copy to sign and mail
};

// What "Proceed" is given.
struct MailRunRequest {
    QString certificateEntry;   // "Digital Id": key "|" name
    QString documentType;
    QString dateText;           // "dd-mm-yyyy"
    QString dataPath;
    QString exchange;
    bool excludeCertificate = false;
    MailPath path = MailPath::Outlook;
    QString mailBody;           // the type's mail text
    QString subject;            // empty: "<type> (Currency) FOR <date>-<client>"
    QString sender;             // the login id written into the log
    QString company;            // whose protected settings hold the passwords and keys
    QList<MailRunRow> rows;
};

// Log statuses.
inline const QString StatusSent = QStringLiteral("SEND");
inline const QString StatusNoAddress = QStringLiteral("EMAIL ADD. NOT DEFINED");
inline const QString StatusSending = QStringLiteral("SENDING");

struct MailRunResult {
    int sent = 0;         // handed to the server and accepted
    int rejected = 0;     // clients without a mail address
    int failed = 0;       // not sent: signing or sending failed
    int alreadySent = 0;  // logged as sent by an earlier run: not sent again
    int unconfirmed = 0;  // left "SENDING" by a stopped run: not sent again
    QStringList problems; // what went wrong with each document not sent
    // Empty when every row was handled; otherwise why the run stopped, at
    // which client, and what became of that client's document. The counts
    // above are those of the rows handled before it.
    QString stopped;
    // "No Of Files Send: n", "No. Of Files Rejected: m", the other counts
    // when they are not zero, and why the run stopped when it did.
    QString message() const;
};

enum class MailStep { Signed, Finished };
// Told of each row's progress (0-based row); the sending form repaints here.
using MailRunObserver = std::function<void(int row, MailStep step)>;

// The checks of "Proceed" before anything is read, each a Refusal (a
// certificate only when the documents are signed).
void checkMailRun(const MailRunRequest &r);
// The company's SMTP account for a run: host, account, password and port
// must all be set ("Check SMTP Setting, Invalid SMTP Setting !"). The
// connection is always encrypted.
MailSettings smtpForRun(db::Database &db, const QString &company);
// The warning when the certificate's address is not the firm's (CERTMAILID
// of the first parameter row); empty when they agree or there is no row.
QString certificateMailWarning(db::Database &db, const CertificateEntry &certificate);

// A row of DIGITAL_LOGFILE for one client document; its send time is the
// clock's, and a date left invalid stays empty.
struct DocumentLogRow {
    QString code, email, sender, file, certFile, signId, docType, signFile, exchange, segment;
    QDate fileDate, tradeDate;
};
// Writes the row with its status and gives its LOG_ID.
qint64 logDocument(db::Database &db, const DocumentLogRow &row, const QString &status);

// Mails one client document as every mailing of the program does: the log
// row is written "SENDING" before the mail leaves, so that a run stopped in
// between leaves a row saying the client may have it (and no run mails it
// twice unseen); then the row is given "SEND", or, when `send` throws,
// `failurePrefix` and the reason. `writeLog` writes the row with the status it
// is given and returns its key; `setStatus` rewrites that row's status.
// Returns the reason the mail was not sent, empty when it was.
QString mailLogged(const std::function<qint64(const QString &status)> &writeLog,
                   const std::function<void(qint64 row, const QString &status)> &setStatus, const std::function<void()> &send,
                   const QString &failurePrefix = QStringLiteral("NOT SENT: "));
// The same, logged in DIGITAL_LOGFILE.
QString mailDocument(db::Database &db, const DocumentLogRow &row, const std::function<void()> &send,
                     const QString &failurePrefix = QStringLiteral("NOT SENT: "));

// The addresses of a client's mail field: split at ";" and ",", each trimmed.
QStringList mailAddresses(const QString &field);
// One client's document of a mailing: when it was made (`whyNotMade` empty)
// it is mailed as mailDocument does; otherwise its row is logged
// "FAILED: <why>". Returns why the client did not get it (empty: sent).
QString mailClientDocument(db::Database &db, const DocumentLogRow &row, const QString &whyNotMade, const MailMessage &message,
                           const std::function<void(const MailMessage &)> &send);

// What a mailing of one document to each client counts.
struct ClientMailCounts {
    int sent = 0;          // mails accepted by the server
    int failed = 0;        // documents not made or not sent
    int noAddress = 0;     // clients without a mail address: logged, not mailed
    int nothing = 0;       // clients with nothing to send: neither made, logged nor mailed
    QStringList problems;  // "<client>: <why>" for each client not mailed
    QStringList files;     // the documents mailed, in order
};

// How a mailing logs and treats each client's document.
struct ClientMailing {
    QString docType;          // DIGITAL_LOGFILE's DOC_TYPE
    QString exchange;         // logged as the exchange and the segment
    QDate fileDate, tradeDate;
    QString sender;           // the login id logged
    bool needsAddress = true; // a client without an address is logged so and not mailed
    // Any error while making a document fails that client alone; otherwise
    // only a refusal or a document error does and any other stops the run.
    bool anyErrorFailsClient = false;
    bool removeOnceMailed = true; // the document lived only for its mail
};

// Makes one client's document: sets `file` as soon as it is named (the log
// names it even when writing it fails) and returns false when the client has
// nothing to send.
using ClientDocumentMaker = std::function<bool(QString &file)>;

// The frame of every mailing of a document to each client in turn: the
// address check, the making of the document, its mail through
// mailClientDocument (`message` is given the client's addresses and the
// document), and the count. Returns whether the client was mailed.
class ClientMailRun {
public:
    ClientMailRun(db::Database &db, ClientMailing how, std::function<void(const MailMessage &)> send);
    bool mail(const QString &code, const QString &email, MailMessage message, const ClientDocumentMaker &make);
    const ClientMailCounts &counts() const { return m_counts; }

private:
    db::Database &m_db;
    ClientMailing m_how;
    std::function<void(const MailMessage &)> m_send;
    ClientMailCounts m_counts;
};

// Signs, checks and mails every row's document and logs each in
// DIGITAL_LOGFILE. A document is signed (unless the certificate is excluded)
// and its signature checked before it is sent; one whose signature fails is
// not sent and is logged as not sent. The log row is written before the mail
// leaves and then given the outcome, so a mailed document is always logged. A
// document already logged as sent for its type, date and client is not sent
// again. `store` may be null when the certificate is excluded. A database
// failure stops the run at its row; what was done before it is returned with
// the reason in `stopped`, never lost behind the error.
MailRunResult runMail(db::Database &db, const MailRunRequest &r, const CertificateStore *store, const MailSettings &smtp,
                      const MailRunObserver &observer = {});

} // namespace kovra::mail
