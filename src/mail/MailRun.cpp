/*
 * Mails client documents and keeps a log row for each attempt. A row is written as being sent
 * before the mail leaves and gets its outcome afterwards, so a run that breaks off in between
 * leaves a trace. There are two ways in, both resting on that sequence: runMail works through a
 * list of files that already exist, signing and encrypting them as asked, while ClientMailRun has
 * a document made for one client at a time and counts across calls. A document that cannot be sent
 * is noted and the next one follows; a database error ends a runMail run.
 */
#include "mail/MailRun.h"

#include "core/DateText.h"
#include "core/DocumentFile.h"
#include "core/Refusal.h"
#include "mail/MailChecks.h"
#include "core/Settings.h"
#include "db/Clock.h"
#include "db/DbError.h"
#include "mail/MailSetup.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>

namespace kovra::mail {

namespace {

QString cut(const QString &text, int length) { return text.size() <= length ? text : text.left(length); }

struct LogRow {
    QString code, email, document, certFile, signFile, status;
};

qint64 insertLog(db::Database &db, const MailRunRequest &r, const QDate &date, const LogRow &row)
{
    // The invalid date at the end is stored as NULL by logDocument, since these rows have no trade
    // date.
    return logDocument(db,
                       {row.code, row.email, r.sender, row.document, row.certFile, r.certificateEntry, r.documentType, row.signFile,
                        r.exchange, r.exchange, date, QDate()},
                       row.status);
}

// Where the row under way stands, for the message of a run that stops.
enum class Stage { Before, Logged, Mailed };

// Signs, checks, mails and logs one listed document.
void mailRow(db::Database &db, const MailRunRequest &r, const MailRunRow &row, const QDate &date, const QString &key,
             const QString &phrase, const QString &body, const CertificateStore *store, const MailSettings &smtp,
             MailRunResult &result, Stage &stage, const std::function<void(MailStep)> &signedStep)
{
    const QString name = QFileInfo(row.document).fileName();
    // A row left "SENDING" by a stopped run may or may not have gone: it is
    // not sent again, and not counted as sent either.
    auto earlier = db.query(QStringLiteral("SELECT MIN(STATUS) FROM {DIGITAL_LOGFILE} WHERE FILENAME = ? AND DOC_TYPE = ? "
                                           "AND CODE = ? AND FILE_DATE = ? AND STATUS IN (?, ?)"),
                            {row.document, r.documentType, row.code, date, StatusSent, StatusSending});
    // MIN gives back a row even when nothing matches, holding NULL, so the row alone proves
    // nothing. Other statuses, such as a failed sending, are not looked for, and those documents
    // are tried again.
    if (earlier.next() && !earlier.isNull(0)) {
        if (earlier.text(0) == StatusSent) {
            ++result.alreadySent;
        } else {
            ++result.unconfirmed;
            result.problems << row.code + QStringLiteral(" ") + name
                                   + QStringLiteral(": a stopped run left it \"%1\"; check with the client before mailing it again")
                                         .arg(StatusSending);
        }
        return;
    }

    LogRow log{row.code, QString(), row.document, QString(), QString(), QString()};
    QString signingFailure;
    // A failed signature is kept for later instead of ending the row here: a client without an
    // address is to be logged as such first, whatever became of the signature. runMail has made
    // sure that the store exists and holds the key whenever certificates are not excluded.
    if (!r.excludeCertificate) {
        const QString signature = signatureFileOf(row.document);
        try {
            store->sign(key, row.document, signature);
            signedStep(MailStep::Signed);
            store->verify(key, row.document, signature);
            // Set only after the signature has been verified, so a signature that failed the check
            // is neither logged nor attached.
            log.certFile = signature;
        } catch (const SigningError &e) {
            signingFailure = e.text();
        }
    }
    // Independent of the signature, and not a condition for mailing: a failed encryption adds a
    // problem line, signFile stays empty and the mail still goes out.
    if (!phrase.isEmpty()) {
        try {
            encryptDocument(row.document, encryptedCopyOf(row.document), phrase);
            log.signFile = encryptedCopyOf(row.document);
        } catch (const SigningError &e) {
            result.problems << row.code + QStringLiteral(" ") + name + QStringLiteral(": ") + e.text();
        }
    }

    // The address is read afresh for each row. It comes after signing, so signature and encrypted
    // files may exist even for a client who then gets no mail.
    auto client = db.query(QStringLiteral("SELECT EMAILNO FROM {CUPARTYMST} WHERE PAR_CODE = ?"), {row.code});
    if (!client.next())
        return; // no such client: nothing is mailed or logged
    log.email = client.text(0).trimmed();
    if (log.email.isEmpty()) {
        log.status = StatusNoAddress;
        insertLog(db, r, date, log);
        ++result.rejected;
        return;
    }
    if (!signingFailure.isEmpty()) {
        // The log gets this fixed status, while the reason itself goes to the operator through the
        // problems.
        log.status = QStringLiteral("NOT SENT: SIGNATURE FAILED");
        insertLog(db, r, date, log);
        ++result.failed;
        result.problems << row.code + QStringLiteral(" ") + name + QStringLiteral(": ") + signingFailure;
        return;
    }

    MailMessage m;
    m.to = {log.email};
    // Without a subject of its own, a margin file of client C123 reads "MARGIN_FILE (Currency) FOR
    // 05-03-2024-C123".
    m.subject = !r.subject.isEmpty() ? r.subject
                                     : r.documentType + QStringLiteral(" (Currency) FOR ") + r.dateText.trimmed() + QLatin1Char('-') + row.code;
    m.body = body;
    m.sent = db::Clock::now(db);
    m.attachmentPath = row.document;
    if (!log.certFile.isEmpty())
        m.attachments << log.certFile;
    // The three steps report back through stage, which runMail reads when a database error breaks
    // the row off: it can then say whether the mail had already gone.
    const QString why = mailLogged(
        [&](const QString &status) {
            log.status = status;
            const qint64 id = insertLog(db, r, date, log);
            stage = Stage::Logged;
            return id;
        },
        [&](qint64 id, const QString &status) {
            db.exec(QStringLiteral("UPDATE {DIGITAL_LOGFILE} SET STATUS = ? WHERE LOG_ID = ?"), {status, id});
        },
        [&] {
            // An exception from here skips the count and the stage change; mailLogged catches it
            // and returns its text as the reason.
            SendMail(smtp, m);
            // counted here: a failure writing the outcome still leaves it sent
            ++result.sent;
            stage = Stage::Mailed;
        });
    if (!why.isEmpty()) {
        ++result.failed;
        result.problems << row.code + QStringLiteral(" ") + name + QStringLiteral(": ") + why;
    }
}

} // namespace

qint64 logDocument(db::Database &db, const DocumentLogRow &row, const QString &status)
{
    // An empty QVariant is stored as NULL, so an invalid date does not reach the database.
    const auto day = [](const QDate &d) { return d.isValid() ? QVariant(d) : QVariant(); };
    // The values are bound by position. FILE_DATE stands between EXCHANGE and SEGMENT here, unlike
    // in DocumentLogRow's list above, so a new column must be added at the same place in both
    // lists.
    auto q = db.query(QStringLiteral("INSERT INTO {DIGITAL_LOGFILE} (CODE, EMAILNO, SENDID, SENDDATE, FILENAME, CERTFILE, "
                                     "SIGN_ID, DOC_TYPE, SIGN_FILE, STATUS, EXCHANGE, FILE_DATE, SEGMENT, TRADE_DATE) "
                                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING LOG_ID"),
                      {row.code, row.email, row.sender, db::Clock::now(db), row.file, row.certFile, row.signId, row.docType,
                       row.signFile, cut(status, 100), row.exchange, day(row.fileDate), row.segment, day(row.tradeDate)});
    // The id is what the later status update finds the row by; 0 means that no id came back.
    return q.next() ? q.integer(0) : 0;
}

QString mailLogged(const std::function<qint64(const QString &status)> &writeLog,
                   const std::function<void(qint64 row, const QString &status)> &setStatus, const std::function<void()> &send,
                   const QString &failurePrefix)
{
    // Must come before the sending: if the program stops during it, the row still says "SENDING",
    // and mailRow will not mail that document again. Outside the try, so an error in writing the
    // log goes to the caller and nothing is mailed.
    const qint64 id = writeLog(StatusSending);
    QString why;
    try {
        send();
    } catch (const Refusal &e) {
        why = e.text();
    } catch (const std::exception &e) {
        why = QString::fromUtf8(e.what());
    }
    // Also outside the try: an error here reaches the caller although the mail may have gone. The
    // log holds prefix and reason cut to 100 characters, so "FAILED: " leaves 92 for the reason;
    // the caller gets the reason whole and without the prefix.
    setStatus(id, why.isEmpty() ? StatusSent : cut(failurePrefix + why, 100));
    return why;
}

QString mailDocument(db::Database &db, const DocumentLogRow &row, const std::function<void()> &send, const QString &failurePrefix)
{
    // Joins mailLogged to DIGITAL_LOGFILE for callers that need no step of their own between the
    // log row and the mail.
    return mailLogged([&](const QString &status) { return logDocument(db, row, status); },
                      [&](qint64 id, const QString &status) {
                          db.exec(QStringLiteral("UPDATE {DIGITAL_LOGFILE} SET STATUS = ? WHERE LOG_ID = ?"), {status, id});
                      },
                      send, failurePrefix);
}

QStringList mailAddresses(const QString &field)
{
    QStringList out;
    // Splitting drops empty parts, and the trim drops those made of blanks only: "one; two,
    // ,three" gives three entries. A field without any address gives an empty list.
    for (const QString &t : field.split(QRegularExpression(QStringLiteral("[;,]")), Qt::SkipEmptyParts))
        if (!t.trimmed().isEmpty())
            out << t.trimmed();
    return out;
}

QString mailClientDocument(db::Database &db, const DocumentLogRow &row, const QString &whyNotMade, const MailMessage &message,
                           const std::function<void(const MailMessage &)> &send)
{
    // A document that could not be made gets a single row with its final status; it never passes
    // through "SENDING", as there is nothing to mail.
    if (!whyNotMade.isEmpty()) {
        logDocument(db, row, QStringLiteral("FAILED: ") + whyNotMade);
        return whyNotMade;
    }
    return mailDocument(db, row, [&] { send(message); }, QStringLiteral("FAILED: "));
}

ClientMailRun::ClientMailRun(db::Database &db, ClientMailing how, std::function<void(const MailMessage &)> send)
    : m_db(db), m_how(std::move(how)), m_send(std::move(send))
{}

bool ClientMailRun::mail(const QString &code, const QString &email, MailMessage message, const ClientDocumentMaker &make)
{
    // The cuts limit what the log stores. The mail itself and the problem lines use the full code,
    // address and path.
    DocumentLogRow log{code.left(10), email.left(100), m_how.sender.left(20), QString(), QString(), QString(), m_how.docType,
                       QString(), m_how.exchange.left(10), m_how.exchange.left(15), m_how.fileDate, m_how.tradeDate};
    // Tested before the document is made, which spares the work. With needsAddress off, a client
    // without an address goes on to m_send with an empty recipient list.
    if (m_how.needsAddress && email.trimmed().isEmpty()) {
        ++m_counts.noAddress;
        m_counts.problems << code + QStringLiteral(": no e-mail address");
        logDocument(m_db, log, StatusNoAddress);
        return false;
    }
    QString file, why;
    try {
        // False means that the client has nothing to receive: it is counted, but neither logged
        // nor listed as a problem.
        if (!make(file)) {
            ++m_counts.nothing;
            return false;
        }
    } catch (const Refusal &e) {
        why = e.text();
    } catch (const DocumentError &e) {
        why = e.text();
    } catch (const std::exception &e) {
        // Refusal and DocumentError fail this client alone. Other errors do so only if the caller
        // chose it; otherwise they are thrown on unchanged, with no log row written for the
        // client.
        if (!m_how.anyErrorFailsClient)
            throw;
        why = QString::fromUtf8(e.what());
    }
    log.file = file.left(300);
    message.to = mailAddresses(email);
    message.attachmentPath = file;
    // The reason goes in as why the document was not made and comes back as why it was not mailed;
    // empty means sent. One test below therefore covers both failures.
    why = mailClientDocument(m_db, log, why, message, m_send);
    if (!why.isEmpty()) {
        ++m_counts.failed;
        m_counts.problems << code + QStringLiteral(": ") + why;
        return false;
    }
    ++m_counts.sent;
    m_counts.files << file;
    // Reached only after a successful mailing, so the file of a failed one stays on disk. The path
    // remains in the list of files even when the file is removed.
    if (m_how.removeOnceMailed)
        QFile::remove(file);
    return true;
}

QString MailRunResult::message() const
{
    // The first two counts are shown even when zero; the rest appear only when there is something
    // to tell. The problems are not part of this text.
    QString text = QStringLiteral("No Of Files Send: %1\nNo. Of Files Rejected: %2").arg(sent).arg(rejected);
    if (failed)
        text += QStringLiteral("\nNo. Of Files Not Sent: %1").arg(failed);
    if (alreadySent)
        text += QStringLiteral("\nNo. Of Files Already Sent: %1").arg(alreadySent);
    if (unconfirmed)
        text += QStringLiteral("\nNo. Of Files Left Unconfirmed By A Stopped Run: %1").arg(unconfirmed);
    if (!stopped.isEmpty())
        text += QStringLiteral("\n") + stopped;
    return text;
}

void checkMailRun(const MailRunRequest &r)
{
    // A certificate is asked for only when documents are to be signed. The first failing check
    // ends the run before a document is touched.
    if (!r.excludeCertificate && r.certificateEntry.trimmed().isEmpty())
        throw invalid(QStringLiteral("Please Specify The Digital ID"), QStringLiteral("Combo2"));
    if (r.documentType.trimmed().isEmpty())
        throw invalid(QStringLiteral("Please Specify The File Type"), QStringLiteral("Combo3"));
    if (r.dateText.trimmed().isEmpty())
        throw invalid(QStringLiteral("Please Specify The Date"), QStringLiteral("Text3"));
    if (r.dataPath.trimmed().isEmpty())
        throw invalid(QStringLiteral("Please Specify The Data Folder"), QStringLiteral("Text1"));
    if (!DateText::parse(r.dateText.trimmed()))
        throw invalid(QStringLiteral("Invalid Date"), QStringLiteral("Text3"));
}

MailSettings smtpForRun(db::Database &db, const QString &company)
{
    MailSettings s;
    auto q = db.query(QStringLiteral("SELECT SMTPHOST, SMTPUSER, SMTPPORT FROM {MSGSETUP}"));
    if (q.next()) {
        s.host = q.text(0).trimmed();
        s.user = q.text(1).trimmed();
        // A NULL port becomes 0, which the test below refuses together with missing values, so a
        // run does not start with half a set of settings.
        s.port = q.isNull(2) ? 0 : int(q.integer(2));
    }
    s.password = Settings::secret(SmtpPasswordSetting, company);
    if (s.host.isEmpty() || s.user.isEmpty() || s.password.isEmpty() || s.port <= 0)
        throw invalid(QStringLiteral("Check SMTP Setting, Invalid SMTP Setting !"), QString());
    s.implicitTls = implicitTlsPort(s.port);
    // The login name doubles as the sender's address.
    s.sender = s.user;
    s.caFile = Settings::value(QStringLiteral("MailCaFile"), company);
    return s;
}

QString certificateMailWarning(db::Database &db, const CertificateEntry &certificate)
{
    auto q = db.query(QStringLiteral("SELECT CERTMAILID FROM {CUPARA} ORDER BY EXCHANGE"));
    if (!q.next())
        return QString();
    // Only the first row by exchange is compared, letter for letter. A NULL address becomes "x",
    // which differs from a real one and so brings up the warning; without a row there is none.
    const QString firm = q.isNull(0) ? QStringLiteral("x") : q.text(0);
    return firm == certificate.email ? QString() : QStringLiteral(" Certificate Mail Id And System Mail Id's Are Not Same ");
}

MailRunResult runMail(db::Database &db, const MailRunRequest &r, const CertificateStore *store, const MailSettings &smtp,
                      const MailRunObserver &observer)
{
    checkMailRun(r);
    // The value can be taken without a test because checkMailRun has just parsed the same text.
    const QDate date = *DateText::parse(r.dateText.trimmed());
    const QString key = certificateKeyOf(r.certificateEntry);
    // Settled once for the whole run, since mailRow uses the store without testing it. The store
    // may be null when certificates are excluded.
    if (!r.excludeCertificate && (!store || !store->find(key)))
        throw invalid(QStringLiteral("The Digital Id %1 is not in the certificate store").arg(r.certificateEntry),
                      QStringLiteral("Combo2"));
    const QString phrase = documentKey(r.company);
    const QString body = r.path == MailPath::Smtp ? QStringLiteral("You A/C Statement") : r.mailBody;

    MailRunResult result;
    // Said once here; mailRow then skips the encryption for each row without a further message.
    if (phrase.isEmpty())
        result.problems << QStringLiteral("No key phrase is set for the encrypted copies (DocumentKey): none was made");
    for (int i = 0; i < r.rows.size(); ++i) {
        const MailRunRow &row = r.rows.at(i);
        // Starts anew for each row, or a stop would be explained by how far the previous document
        // had come.
        Stage stage = Stage::Before;
        try {
            mailRow(db, r, row, date, key, phrase, body, store, smtp, result, stage, [&](MailStep step) {
                if (observer)
                    observer(i, step);
            });
        } catch (const db::DbError &e) {
            // In the first two cases the log row keeps "SENDING", so a later run reports the
            // document as unconfirmed instead of mailing it again.
            const QString where = stage == Stage::Mailed
                ? QStringLiteral("its document was mailed; its log row stays \"%1\"").arg(StatusSending)
                : stage == Stage::Logged ? QStringLiteral("its document was not mailed; its log row stays \"%1\"").arg(StatusSending)
                                         : QStringLiteral("its document was not mailed");
            // The stop is returned as part of the result, which keeps the counts of the rows
            // already done. Of 5 rows, a stop at index 1 leaves 5 - 1 - 1 = 3 not handled.
            result.stopped = QStringLiteral("The run stopped at client %1 (%2): %3\nDocuments after it not handled: %4")
                                 .arg(row.code, where, e.text())
                                 .arg(r.rows.size() - i - 1);
            // The row that stopped the run is reported as finished too, since the break skips the
            // call at the end of the loop.
            if (observer)
                observer(i, MailStep::Finished);
            break;
        }
        if (observer)
            observer(i, MailStep::Finished);
    }
    return result;
}

} // namespace kovra::mail
