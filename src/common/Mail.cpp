/*
 * Sends plain-text mail with attachments over SMTP through libcurl. SendOutlookMail and
 * Email_OutLookExp turn their arguments into a MailMessage, take the server from ReadMailSettings
 * and pass both to SendMail, where the work is done. SendMail first refuses bad settings,
 * addresses and files, then sets up the curl handle, the envelope, the headers and the MIME parts,
 * and only curl_easy_perform contacts the server. The call blocks until the mail is handed over or
 * fails. The curl objects have owners, so a MailError thrown midway frees them.
 */
#include "common/Mail.h"

#include "common/ExchangeParams.h"
#include "core/PlainFile.h"
#include "core/Settings.h"
#include "db/Clock.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <vector>

namespace kovra {

namespace {

void globalInit()
{
    // curl_global_init belongs once in a process, before curl is first used; call_once also makes
    // a second thread wait until it is done.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A line break inside a header value would end that header and start another.
bool hasLineBreak(const QString &s) { return s.contains(QLatin1Char('\r')) || s.contains(QLatin1Char('\n')); }

// A header value in plain ASCII, or as an encoded word.
QByteArray headerText(const QString &s)
{
    // Tabs, control characters and letters beyond ASCII cannot stand raw in a header, so one of
    // them encodes the whole text: "Café" becomes "=?UTF-8?B?Q2Fmw6k=?=".
    bool ascii = true;
    for (QChar c : s)
        if (c.unicode() > 126 || c.unicode() < 32)
            ascii = false;
    if (ascii)
        return s.toLatin1();
    return "=?UTF-8?B?" + s.toUtf8().toBase64() + "?=";
}

QString plainAddress(const QString &a)
{
    // Bare addresses only: something on both sides of a single @, no blanks, angle brackets,
    // commas or semicolons. A display name with the address in angle brackets is refused, because
    // SendMail adds the brackets itself.
    static const QRegularExpression simple(QStringLiteral(R"(^[^\s<>@,;"]+@[^\s<>@,;"]+$)"));
    const QString t = a.trimmed();
    if (!simple.match(t).hasMatch())
        throw MailError(QStringLiteral("\"%1\" is not a mail address").arg(t));
    return t;
}

struct CurlFree {
    void operator()(CURL *c) const { curl_easy_cleanup(c); }
    void operator()(curl_mime *m) const { curl_mime_free(m); }
    void operator()(curl_slist *l) const { curl_slist_free_all(l); }
};

// An attachment's bytes as curl asks for them, from its open file.
size_t readAttachment(char *buffer, size_t size, size_t items, void *file)
{
    // 0 tells curl that the file has ended; a negative result must not be cast, as it would become
    // a huge size.
    const qint64 got = static_cast<PlainFile *>(file)->read(buffer, qint64(size * items));
    return got < 0 ? CURL_READFUNC_ABORT : size_t(got);
}

int seekAttachment(void *file, curl_off_t offset, int origin)
{
    auto *f = static_cast<PlainFile *>(file);
    // The three origins of fseek: in a file of 1000 bytes an offset of -100 from the end gives
    // 900.
    const qint64 to = origin == SEEK_SET ? offset : origin == SEEK_CUR ? f->pos() + offset : f->size() + offset;
    return f->seek(to) ? CURL_SEEKFUNC_OK : CURL_SEEKFUNC_FAIL;
}

} // namespace

MailSettings ReadMailSettings(db::Database &db, const QString &company)
{
    auto q = db.query(QStringLiteral("SELECT SMTPHOST, SMTPUSER, SMTPPORT FROM {MSGSETUP}"));
    if (!q.next() || q.text(0).isEmpty())
        throw MailError(QStringLiteral("The mail server is not set up (Mail Setting)"));
    MailSettings s;
    s.host = q.text(0);
    s.user = q.text(1);
    if (!q.isNull(2))
        s.port = static_cast<int>(q.integer(2));
    // Derived from the port, so it must come after the port is read; a row without a port keeps
    // 25, which means STARTTLS.
    s.implicitTls = implicitTlsPort(s.port);
    s.password = GetSmtpPassword(company);
    s.sender = Settings::value(QStringLiteral("MailFrom"), company, s.user);
    s.caFile = Settings::value(QStringLiteral("MailCaFile"), company);
    return s;
}

void SendMail(const MailSettings &settings, const MailMessage &message)
{
    if (settings.host.isEmpty())
        throw MailError(QStringLiteral("The mail server is not set up (Mail Setting)"));
    // Sender and recipients need no such test, since plainAddress lets no white space through.
    if (hasLineBreak(settings.host) || hasLineBreak(message.subject))
        throw MailError(QStringLiteral("The mail's subject or server holds a line break"));
    const QString sender = plainAddress(settings.sender);
    QStringList to;
    for (const auto &a : message.to)
        if (!a.trimmed().isEmpty())
            to << plainAddress(a);
    if (to.isEmpty())
        throw MailError(QStringLiteral("The mail has no recipient"));
    if (!settings.caFile.isEmpty() && !QFileInfo(settings.caFile).isReadable())
        throw MailError(QStringLiteral("The mail was not sent: the certificate file %1 (setting MailCaFile) cannot be read")
                            .arg(settings.caFile));
    QStringList files;
    for (const QString &f : QStringList{message.attachmentPath} + message.attachments)
        if (!f.isEmpty())
            files << f;
    // All paths are checked before curl starts, so a bad one costs no connection; a folder fails
    // isFile too.
    for (const QString &f : files) {
        if (auto refusal = plainEntryRefusal(f))
            throw MailError(refusal->text(QStringLiteral("the mail was not sent")));
        if (!QFileInfo(f).isFile())
            throw MailError(QStringLiteral("The attachment %1 does not exist").arg(f));
    }

    globalInit();
    // Declared before the lists and the MIME tree, so it is destroyed after them: curl keeps
    // pointers to them and does not copy them.
    std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
    if (!curl)
        throw MailError(QStringLiteral("The mail transport could not be started"));
    CURL *c = curl.get();
    const QByteArray url = QStringLiteral("%1://%2:%3")
                               .arg(settings.implicitTls ? QStringLiteral("smtps") : QStringLiteral("smtp"), settings.host)
                               .arg(settings.port)
                               .toUtf8();
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    // Documents and passwords never cross the network in the clear: TLS or
    // no mail, and the server proves who it is.
    curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    // 2 requires the certificate to name the host; SSL_VERIFYPEER alone checks only who issued it.
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 30L);
    // Limits the whole transfer, attachments included, not just a silent server.
    curl_easy_setopt(c, CURLOPT_TIMEOUT, static_cast<long>(settings.timeoutSeconds));
    // Timeouts without signals, which would be unsuitable in a program with threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    const QByteArray caFile = settings.caFile.toLocal8Bit();
    if (!caFile.isEmpty())
        curl_easy_setopt(c, CURLOPT_CAINFO, caFile.constData());
    const QByteArray user = settings.user.toUtf8(), password = settings.password.toUtf8();
    if (!settings.user.isEmpty() && !settings.password.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    }
    const QByteArray from = "<" + sender.toUtf8() + ">";
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
    std::unique_ptr<curl_slist, CurlFree> rcpt;
    for (const auto &a : to)
        {
        const QByteArray address = "<" + a.toUtf8() + ">";
        // The append returns the head of the list, so ownership is released for the call and taken
        // back from its result.
        rcpt.reset(curl_slist_append(rcpt.release(), address.constData()));
    }
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt.get());

    std::unique_ptr<curl_slist, CurlFree> headers;
    // Only what the reader sees: delivery follows MAIL_FROM and MAIL_RCPT above. Each recipient
    // can read all the addresses in To.
    QList<QByteArray> lines{"From: " + sender.toUtf8(), "To: " + to.join(QStringLiteral(", ")).toUtf8(),
                            "Subject: " + headerText(message.subject)};
    if (message.sent.isValid())
        lines.prepend("Date: " + message.sent.toString(Qt::RFC2822Date).toLatin1());
    for (const auto &l : lines)
        headers.reset(curl_slist_append(headers.release(), l.constData()));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());

    std::unique_ptr<curl_mime, CurlFree> mime(curl_mime_init(c));
    curl_mimepart *text = curl_mime_addpart(mime.get());
    const QByteArray body = message.body.toUtf8();
    curl_mime_data(text, body.constData(), static_cast<size_t>(body.size()));
    curl_mime_type(text, "text/plain; charset=UTF-8");
    curl_mime_encoder(text, "quoted-printable");
    // Each attachment read from the file opened here, as curl sends it.
    std::vector<std::unique_ptr<PlainFile>> attached;
    for (const QString &f : files) {
        auto source = std::make_unique<PlainFile>(QFileInfo(f).absoluteFilePath());
        if (!source->open(QIODevice::ReadOnly))
            throw MailError(notOpenedText(source->refusal(), QStringLiteral("the mail was not sent"),
                                          QStringLiteral("The attachment %1 could not be read").arg(f)));
        curl_mimepart *file = curl_mime_addpart(mime.get());
        const QByteArray name = QFileInfo(f).fileName().toUtf8();
        // The null argument is curl's free callback: `attached` owns the file. Moving the
        // unique_ptr leaves the PlainFile at its address, so the pointer held by curl stays good
        // until the transfer is over.
        if (curl_mime_data_cb(file, curl_off_t(source->size()), readAttachment, seekAttachment, nullptr, source.get()) != CURLE_OK
            || curl_mime_filename(file, name.constData()) != CURLE_OK)
            throw MailError(QStringLiteral("The attachment %1 could not be read").arg(f));
        attached.push_back(std::move(source));
        curl_mime_type(file, "application/octet-stream");
        curl_mime_encoder(file, "base64");
    }
    curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());

    char error[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    const CURLcode rc = curl_easy_perform(c);
    if (rc != CURLE_OK) {
        // The buffer starts zeroed, so an empty first byte means curl wrote no detail and its
        // general text for the code is used.
        QString detail = error[0] ? QString::fromUtf8(error) : QString::fromUtf8(curl_easy_strerror(rc));
        if (rc == CURLE_USE_SSL_FAILED)
            detail = QStringLiteral("the mail server %1 offers no encrypted connection (STARTTLS); mail is sent only over TLS")
                         .arg(settings.host);
        else if (rc == CURLE_PEER_FAILED_VERIFICATION)
            detail = QStringLiteral("the certificate of the mail server %1 could not be verified (%2); a private certificate "
                                    "authority is named by the setting MailCaFile")
                         .arg(settings.host, detail);
        throw MailError(QStringLiteral("The mail to %1 was not sent: %2").arg(to.join(QStringLiteral(", ")), detail));
    }
}

void SendOutlookMail(db::Database &db, const QString &To, const QString &Body, const QString &AttachmentPath,
                     const QString &Subject, const QString &company)
{
    MailMessage m;
    // Empty pieces are skipped, and SendMail trims the rest: "a; b;" gives two recipients.
    m.to = To.split(QRegularExpression(QStringLiteral("[;,]")), Qt::SkipEmptyParts);
    m.subject = Subject;
    m.body = Body;
    m.attachmentPath = AttachmentPath;
    m.sent = db::Clock::now(db);
    SendMail(ReadMailSettings(db, company), m);
}

void Email_OutLookExp(db::Database &db, const QString &EmailNo, const QString &SUBJECT, const QString &MAILBODY,
                      const QString &MailAttachment1, const QString &Mailattachment2, const QString &MailAttachment3,
                      const QString &company)
{
    MailMessage m;
    // One address only: a list with ";" or "," is refused by plainAddress.
    m.to = {EmailNo};
    m.subject = SUBJECT;
    m.body = MAILBODY;
    m.sent = db::Clock::now(db);
    for (const QString &f : {MailAttachment1, Mailattachment2, MailAttachment3})
        if (!f.trimmed().isEmpty())
            m.attachments << f;
    SendMail(ReadMailSettings(db, company), m);
}

} // namespace kovra
