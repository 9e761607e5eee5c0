#pragma once

#include "core/Refusal.h"
#include "db/Database.h"

#include <QString>

#include <optional>

namespace kovra::mail {

// The company's one row of mail settings (MSGSETUP), as the settings form
// shows it: numbers as text, the two passwords left out (they are protected
// settings, see storeMailPassword).
struct MailSetup {
    QString smtpHost, smtpUser, smtpPort;
    QString pop3Host, pop3User, pop3Port;
    bool smtpSsl = false, pop3Ssl = false;
    QString uploadPath, subject, body;
    QString contractFolder, finFolder, marginFolder, billFolder; // "DATE_FOLDER/FILE" or "DATE_FOLDER/CLIENT_CODE/FILE"
    QString mailOption, fileMethod;                            // empty: none chosen
    QString timeout, mailInQueue, nextQueueDelay;
    QString certMailId; // the address registered with the signing certificate, the same for every exchange
};

// The names of the two passwords among the protected settings.
inline const QString SmtpPasswordSetting = QStringLiteral("SMTPPASSWORD");
inline const QString Pop3PasswordSetting = QStringLiteral("POP3PASSWORD");

QStringList folderConventions();  // "DATE_FOLDER/FILE", "DATE_FOLDER/CLIENT_CODE/FILE"
QStringList mailOptions();        // "OUTLOOK", "SMTP"
QStringList fileMethods();        // "VANTEL", "LD"

// The first row; nothing when the table has none.
std::optional<MailSetup> readMailSetup(db::Database &db);
// The address registered with the signing certificate (the first exchange's).
QString certificateMailId(db::Database &db);

// Replaces the row with `setup` in one transaction, after the checks of the
// form (each a Refusal naming its box); the certificate's address goes to
// every exchange in the same transaction. A password typed is stored in the
// protected settings of `company`; an empty one keeps the stored password.
void saveMailSetup(db::Database &db, const MailSetup &setup, const QString &smtpPassword, const QString &pop3Password,
                   const QString &company);

// Whether a password is stored (or given in the environment) for the company.
bool hasMailPassword(const QString &name, const QString &company);
// Writes a password into the protected settings file (created readable by
// its owner only); refuses when that file can be read by others.
void storeMailPassword(const QString &name, const QString &value, const QString &company);

} // namespace kovra::mail
