#pragma once

#include "db/Database.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace kovra::mail {

// The firm's mailbox, from the mail settings (POP3HOST, POP3USER, POP3PORT,
// POP3SSL) and the protected setting POP3PASSWORD.
struct MailboxAccount {
    QString host;
    QString user;
    QString password;
    QString port;          // as the box holds it
    QString ssl;           // "1" when the connection is encrypted, else empty
    QString caFile;        // certificates trusted for the server; empty: the system's
};

// Nothing when the mail settings have no row.
std::optional<MailboxAccount> readMailboxAccount(db::Database &db, const QString &company);

// Every message of the mailbox, read over POP3 through an encrypted
// connection (implicit TLS on port 995, else STLS) and left on the server.
// `outcome` says how the reading went, for the operator. A mailbox that
// cannot be read gives no messages and says why; a password is never sent
// without encryption.
QList<QByteArray> fetchMailbox(const MailboxAccount &account, QString &outcome);

// What the classifier makes of one message: its bounce type (0: no bounce,
// 1 to 13) and the address that failed (empty when it names none).
struct BounceKind {
    int type = 0;
    QString address;
};
BounceKind classifyMessage(const QByteArray &message);

// The text of a bounce type; "Unknown Error" outside 1 to 13.
QString bounceTypeText(int type);

// One bounce of the mailbox, as the check lists it.
struct BounceRow {
    QDateTime date;          // the message's date, in its own time zone
    QString bounceAddress;
    QString mailAddress;     // the sender of the bounce
    QString subject;
    QString typeText;
    // "dd-mm-yyyy hh:mm:ss AM/PM"
    QString dateText() const;
};

// The bounces among the messages, in mailbox order; ordinary mails left out.
QList<BounceRow> findBounces(const QList<QByteArray> &messages);

// Records the bounces of clients who had a contract note on the bounce's
// day in BOUNCE_MAIL, one row per client and day (a later bounce replaces an
// earlier one), in one transaction. Returns the rows written.
int recordBounces(db::Database &db, const QList<BounceRow> &bounces);

} // namespace kovra::mail
