#pragma once

#include "db/Database.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace kovra {

// A mail that could not be sent; the text never holds the password.
class MailError : public std::runtime_error {
public:
    explicit MailError(const QString &text) : std::runtime_error(text.toStdString()) {}
};

// The outgoing mail server of the company.
struct MailSettings {
    QString host;
    int port = 25;
    // Mail always goes encrypted, with the server's certificate checked:
    // TLS from the first byte (port 465), else STARTTLS, which the server
    // must offer.
    bool implicitTls = false;
    QString user;           // account on the server; empty: no login
    QString password;
    QString sender;         // the From address
    int timeoutSeconds = 120;
    QString caFile;         // certificates trusted for the server (PEM), e.g. a private CA; empty: the system's
};

// Port 465 speaks TLS from its first byte; any other port is asked for STARTTLS.
inline bool implicitTlsPort(int port) { return port == 465; }

// The company's mail server from its mail settings row (MSGSETUP: SMTPHOST,
// SMTPUSER, SMTPPORT), the password from the protected settings
// (SMTPPASSWORD), the sender from the setting MailFrom, else the account
// name, and the trusted certificates from the setting MailCaFile. The
// encryption box (SMTPSSL) does not lower the protection: implicit TLS on
// port 465, STARTTLS on any other. Throws MailError when no server is set up.
MailSettings ReadMailSettings(db::Database &db, const QString &company = QString());

struct MailMessage {
    QStringList to;
    QString subject;
    QString body;
    QString attachmentPath; // empty: no attachment
    QStringList attachments; // more files, attached after attachmentPath in this order
    QDateTime sent;         // the Date line, the server's time (db::Clock); invalid: the mail server adds one
};

// Sends one mail over TLS only; every failure (server unreachable or
// refusing, a server that offers no TLS, a certificate that does not check
// out, bad address, missing attachment) throws MailError, and nothing is
// sent in the clear.
void SendMail(const MailSettings &settings, const MailMessage &message);

// Sends a file to a client: `To` may hold several addresses separated by ";"
// or ",". Uses the company's mail server (ReadMailSettings).
void SendOutlookMail(db::Database &db, const QString &To, const QString &Body, const QString &AttachmentPath,
                     const QString &Subject, const QString &company = QString());

// The bulk mailings' one message (recipient, subject, body and up to three
// files; an empty path is passed over, so the files present keep their order).
// Uses the company's mail server (ReadMailSettings); throws MailError.
void Email_OutLookExp(db::Database &db, const QString &EmailNo, const QString &SUBJECT, const QString &MAILBODY,
                      const QString &MailAttachment1, const QString &Mailattachment2, const QString &MailAttachment3,
                      const QString &company = QString());

} // namespace kovra
