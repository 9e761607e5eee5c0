#include "mail/Bounces.h"

#include "core/Refusal.h"
#include "core/Settings.h"
#include "mail/MailSetup.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringDecoder>

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace kovra::mail {

namespace {

// ---- the mailbox ----------------------------------------------------------

struct CurlFree {
    void operator()(CURL *c) const { curl_easy_cleanup(c); }
};

size_t collect(char *data, size_t size, size_t count, void *target)
{
    static_cast<QByteArray *>(target)->append(data, qsizetype(size * count));
    return size * count;
}

// ---- one message ----------------------------------------------------------

struct Entity {
    QList<QPair<QByteArray, QByteArray>> headers; // names in lower case, values unfolded
    QByteArray body;

    QByteArray header(const char *name) const
    {
        for (const auto &h : headers)
            if (h.first == name)
                return h.second;
        return QByteArray();
    }
    bool has(const char *name) const
    {
        for (const auto &h : headers)
            if (h.first == name)
                return true;
        return false;
    }
};

Entity parseEntity(const QByteArray &raw)
{
    Entity e;
    qsizetype end = raw.indexOf("\r\n\r\n");
    qsizetype bodyStart = end + 4;
    const qsizetype lf = raw.indexOf("\n\n");
    if (end < 0 || (lf >= 0 && lf < end)) {
        end = lf;
        bodyStart = lf + 2;
    }
    const QByteArray head = end < 0 ? raw : raw.left(end);
    e.body = end < 0 ? QByteArray() : raw.mid(bodyStart);
    QByteArray name, value;
    auto flush = [&] {
        if (!name.isEmpty())
            e.headers.append({name.trimmed().toLower(), value.trimmed()});
        name.clear();
        value.clear();
    };
    for (QByteArray line : head.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.isEmpty() && (line.at(0) == ' ' || line.at(0) == '\t')) {
            value += ' ' + line.trimmed();
            continue;
        }
        flush();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0) {
            name = line.left(colon);
            value = line.mid(colon + 1);
        }
    }
    flush();
    return e;
}

QByteArray parameter(const QByteArray &headerValue, const char *name)
{
    static const QRegularExpression quoted(QStringLiteral(R"re(;\s*([A-Za-z-]+)\s*=\s*(?:"([^"]*)"|([^;\s]+)))re"));
    auto it = quoted.globalMatch(QString::fromLatin1(headerValue));
    while (it.hasNext()) {
        const auto m = it.next();
        if (m.captured(1).compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return (m.captured(2).isEmpty() ? m.captured(3) : m.captured(2)).toLatin1();
    }
    return QByteArray();
}

QByteArray decodeQuotedPrintable(const QByteArray &in, bool header)
{
    QByteArray out;
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char c = in.at(i);
        if (header && c == '_') {
            out += ' ';
        } else if (c == '=' && i + 1 < in.size()) {
            if (in.at(i + 1) == '\r' || in.at(i + 1) == '\n') { // soft line break
                i += (in.at(i + 1) == '\r' && i + 2 < in.size() && in.at(i + 2) == '\n') ? 2 : 1;
                continue;
            }
            bool ok = false;
            const int v = in.mid(i + 1, 2).toInt(&ok, 16);
            if (ok) {
                out += char(v);
                i += 2;
            } else {
                out += c;
            }
        } else {
            out += c;
        }
    }
    return out;
}

QString decodeText(const QByteArray &bytes, const QByteArray &charset)
{
    const QByteArray name = charset.isEmpty() ? QByteArray("us-ascii") : charset;
    QStringDecoder decoder(name.constData());
    if (!decoder.isValid())
        return QString::fromLatin1(bytes);
    return decoder.decode(bytes);
}

// A header's text with its encoded words decoded.
QString headerText(const QByteArray &value)
{
    static const QRegularExpression word(QStringLiteral(R"(=\?([^?]+)\?([BbQq])\?([^?]*)\?=)"));
    const QString raw = QString::fromLatin1(value);
    QString out;
    qsizetype last = 0;
    bool previousWasWord = false;
    auto it = word.globalMatch(raw);
    while (it.hasNext()) {
        const auto m = it.next();
        const QString between = raw.mid(last, m.capturedStart() - last);
        if (!(previousWasWord && between.trimmed().isEmpty()))
            out += between;
        const QByteArray data = m.captured(3).toLatin1();
        const QByteArray bytes = m.captured(2).compare(QLatin1String("B"), Qt::CaseInsensitive) == 0
                                     ? QByteArray::fromBase64(data)
                                     : decodeQuotedPrintable(data, true);
        out += decodeText(bytes, m.captured(1).toLatin1());
        last = m.capturedEnd();
        previousWasWord = true;
    }
    out += raw.mid(last);
    return out.simplified();
}

QByteArray decodedBody(const Entity &e)
{
    const QByteArray encoding = e.header("content-transfer-encoding").toLower();
    if (encoding == "base64")
        return QByteArray::fromBase64(e.body);
    if (encoding == "quoted-printable")
        return decodeQuotedPrintable(e.body, false);
    return e.body;
}

// What the classifier reads of a message: its text parts and its delivery
// status fields.
struct Reading {
    QString text;                       // every text part, lower case
    QHash<QString, QString> dsn;        // first recipient's fields, names in lower case
    bool hasDsn = false;
};

void readEntity(const Entity &e, Reading &r, int depth)
{
    if (depth > 8)
        return;
    const QByteArray type = e.header("content-type").toLower();
    if (type.startsWith("multipart/")) {
        const QByteArray boundary = parameter(e.header("content-type"), "boundary");
        if (boundary.isEmpty())
            return;
        const QByteArray marker = "--" + boundary;
        const QList<QByteArray> pieces = e.body.split('\n');
        QByteArray current;
        bool inside = false;
        for (QByteArray line : pieces) {
            QByteArray bare = line;
            if (bare.endsWith('\r'))
                bare.chop(1);
            if (bare.startsWith(marker)) {
                if (inside)
                    readEntity(parseEntity(current), r, depth + 1);
                current.clear();
                inside = !bare.startsWith(QByteArray(marker + "--"));
                continue;
            }
            if (inside)
                current += line + '\n';
        }
        return;
    }
    if (type.startsWith("message/delivery-status")) {
        r.hasDsn = true;
        // Per-message fields, a blank line, then a block per recipient: the
        // first recipient's fields win.
        const QByteArray body = decodedBody(e);
        bool recipient = false;
        for (QByteArray line : body.split('\n')) {
            line = line.trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QString name = QString::fromLatin1(line.left(colon)).trimmed().toLower();
            if (name == QLatin1String("final-recipient") || name == QLatin1String("original-recipient")) {
                if (recipient && r.dsn.contains(QStringLiteral("action")))
                    break; // a second recipient
                recipient = true;
            }
            if (!r.dsn.contains(name))
                r.dsn.insert(name, QString::fromLatin1(line.mid(colon + 1)).trimmed());
        }
        return;
    }
    if (type.startsWith("message/rfc822") || type.startsWith("text/rfc822-headers")) {
        return; // the returned message: its addresses are not the failed one
    }
    if (type.isEmpty() || type.startsWith("text/")) {
        QString text = decodeText(decodedBody(e), parameter(e.header("content-type"), "charset"));
        if (type.startsWith("text/html"))
            text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
        r.text += text.toLower() + QLatin1Char('\n');
    }
}

const QRegularExpression &addressPattern()
{
    static const QRegularExpression p(QStringLiteral(R"([A-Za-z0-9._%+\-=']+@[A-Za-z0-9.\-]+\.[A-Za-z]{2,})"));
    return p;
}

QString addressIn(const QString &text)
{
    const auto m = addressPattern().match(text);
    return m.hasMatch() ? m.captured(0) : QString();
}

bool isDaemonAddress(const QString &address)
{
    const QString local = address.section(QLatin1Char('@'), 0, 0).toLower();
    return local == QLatin1String("mailer-daemon") || local == QLatin1String("postmaster") || local == QLatin1String("mailerdaemon");
}

// The first address of the text that is not the system's own.
QString failedAddressIn(const QString &text, const QString &sender)
{
    auto it = addressPattern().globalMatch(text);
    while (it.hasNext()) {
        const QString a = it.next().captured(0);
        if (a.compare(sender, Qt::CaseInsensitive) != 0 && !isDaemonAddress(a))
            return a;
    }
    return QString();
}

bool containsAny(const QString &text, std::initializer_list<const char *> words)
{
    for (const char *w : words)
        if (text.contains(QLatin1String(w)))
            return true;
    return false;
}

bool startsWithAny(const QString &text, std::initializer_list<const char *> words)
{
    for (const char *w : words)
        if (text.startsWith(QLatin1String(w)))
            return true;
    return false;
}

// The first status the text gives: an enhanced code (5.1.1) or a reply code (550).
QString statusIn(const QString &text)
{
    static const QRegularExpression enhanced(QStringLiteral(R"(\b([245]\.\d{1,3}\.\d{1,3})\b)"));
    static const QRegularExpression reply(QStringLiteral(R"((?:^|\s)([45]\d\d)[\s-])"));
    if (const auto m = enhanced.match(text); m.hasMatch())
        return m.captured(1);
    if (const auto m = reply.match(text); m.hasMatch())
        return m.captured(1);
    return QString();
}

const std::initializer_list<const char *> BlockedWords = {"blocked", "blacklist", "blocklist", "block list", "listed at",
                                                          "spam", "rejected for policy", "sender denied", "access denied"};

QString recipientOf(const QString &field)
{
    // "rfc822; someone@example.test"
    return addressIn(field.section(QLatin1Char(';'), -1));
}

} // namespace

std::optional<MailboxAccount> readMailboxAccount(db::Database &db, const QString &company)
{
    auto q = db.query(QStringLiteral("SELECT POP3HOST, POP3USER, POP3PORT, POP3SSL FROM {MSGSETUP}"));
    if (!q.next())
        return std::nullopt;
    MailboxAccount a;
    a.host = q.text(0);
    a.user = q.text(1);
    a.port = q.isNull(2) ? QString() : QString::number(q.integer(2));
    a.ssl = (q.isNull(3) || q.text(3) == QLatin1String("N")) ? QString() : QStringLiteral("1");
    a.password = Settings::secret(Pop3PasswordSetting, company);
    a.caFile = Settings::value(QStringLiteral("MailCaFile"), company);
    return a;
}

QList<QByteArray> fetchMailbox(const MailboxAccount &a, QString &outcome)
{
    bool ok = false;
    const int port = a.port.trimmed().toInt(&ok);
    if (!ok || port <= 0 || port > 65535)
        throw Refusal(QStringLiteral("Please Specify Valid POP3 Port Number"), QStringLiteral("Text4"), QStringLiteral("Validate"),
                      Messages::Icon::Warning);
    const QString ssl = a.ssl.trimmed();
    const bool encrypted = !ssl.isEmpty() && ssl.toDouble() != 0;
    if (!encrypted)
        throw Refusal(QStringLiteral("The mailbox password is sent only over an encrypted connection: put 1 in SSL"),
                      QStringLiteral("Text6"), QStringLiteral("Validate"), Messages::Icon::Warning);
    if (a.host.trimmed().isEmpty() || a.user.trimmed().isEmpty())
        throw Refusal(QStringLiteral("POP3 Setting Not Completed"), QStringLiteral("Text1"), QStringLiteral("Validate"),
                      Messages::Icon::Warning);

    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
    CURL *c = curl.get();
    const QString base = QStringLiteral("%1://%2:%3/")
                             .arg(port == 995 ? QStringLiteral("pop3s") : QStringLiteral("pop3"), a.host.trimmed())
                             .arg(port);
    const QByteArray user = a.user.trimmed().toUtf8(), password = a.password.toUtf8(), ca = a.caFile.toLocal8Bit();
    curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    if (!ca.isEmpty())
        curl_easy_setopt(c, CURLOPT_CAINFO, ca.constData());
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, 300L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
    char error[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);

    auto get = [&](const QString &url, QByteArray &into) {
        const QByteArray u = url.toUtf8();
        into.clear();
        error[0] = 0;
        curl_easy_setopt(c, CURLOPT_URL, u.constData());
        curl_easy_setopt(c, CURLOPT_WRITEDATA, &into);
        const CURLcode rc = curl_easy_perform(c);
        if (rc != CURLE_OK)
            outcome = QStringLiteral("The mailbox could not be read: %1")
                          .arg(error[0] ? QString::fromUtf8(error) : QString::fromUtf8(curl_easy_strerror(rc)));
        return rc == CURLE_OK;
    };

    QList<QByteArray> messages;
    QByteArray listing;
    if (!get(base, listing))
        return {};
    QList<int> numbers;
    for (const QByteArray &line : listing.split('\n')) {
        bool isNumber = false;
        const int n = line.trimmed().split(' ').value(0).toInt(&isNumber);
        if (isNumber && n > 0)
            numbers << n;
    }
    for (int n : numbers) {
        QByteArray message;
        if (!get(base + QString::number(n), message))
            return {};
        messages << message;
    }
    outcome = QStringLiteral("The mailbox was read: %1 message(s)").arg(messages.size());
    return messages;
}

BounceKind classifyMessage(const QByteArray &raw)
{
    const Entity top = parseEntity(raw);
    Reading r;
    readEntity(top, r, 0);
    const QString from = headerText(top.header("from"));
    const QString sender = addressIn(from);
    const QString subject = headerText(top.header("subject")).toLower();
    const QString all = subject + QLatin1Char('\n') + r.text;
    const bool daemon = isDaemonAddress(sender) || from.toLower().contains(QLatin1String("mail delivery"));

    if (containsAny(all, {"virus"}) && containsAny(all, {"found", "detected", "infected", "alert", "quarantin"}))
        return {10, failedAddressIn(r.text, sender)};

    if (r.hasDsn) {
        const QString action = r.dsn.value(QStringLiteral("action")).toLower();
        QString address = recipientOf(r.dsn.value(QStringLiteral("final-recipient")));
        if (address.isEmpty())
            address = recipientOf(r.dsn.value(QStringLiteral("original-recipient")));
        if (action.startsWith(QLatin1String("delayed")) || action.startsWith(QLatin1String("delivered"))
            || action.startsWith(QLatin1String("relayed")) || action.startsWith(QLatin1String("expanded")))
            return {7, address};
        const QString diagnostic = r.dsn.value(QStringLiteral("diagnostic-code")).toLower();
        QString status = r.dsn.value(QStringLiteral("status"));
        if (status.isEmpty())
            status = statusIn(diagnostic);
        if (address.isEmpty())
            return {3, QString()};
        if (status.startsWith(QLatin1String("5.7")) || containsAny(diagnostic, BlockedWords))
            return {5, address};
        if (status.startsWith(QLatin1Char('4')))
            return {2, address};
        if (status.startsWith(QLatin1Char('5')))
            return {1, address};
        return {4, address};
    }

    if (containsAny(subject, {"please confirm", "confirm your message", "verify your", "verification required",
                              "challenge", "approve your message"})
        || top.has("x-challenge"))
        return {12, sender};
    const QString autoSubmitted = QString::fromLatin1(top.header("auto-submitted")).toLower();
    if (autoSubmitted.startsWith(QLatin1String("auto-replied")) || top.has("x-autoreply") || top.has("x-autorespond")
        || startsWithAny(subject, {"out of office", "automatic reply", "auto:", "autoreply", "auto-reply", "auto reply",
                                   "away from"}))
        return {6, sender};
    if (containsAny(subject, {"address change", "changed my email", "changed my e-mail", "new email address",
                              "new e-mail address", "email address has changed"}))
        return {13, sender};
    const QString word = subject.trimmed();
    if (word == QLatin1String("unsubscribe") || word.startsWith(QLatin1String("unsubscribe ")))
        return {9, sender};
    if (word == QLatin1String("subscribe") || word.startsWith(QLatin1String("subscribe ")))
        return {8, sender};

    if (daemon && containsAny(subject, {"delayed", "(delay)", "warning: could not send", "still being retried"}))
        return {7, failedAddressIn(r.text, sender)};
    const bool bounceSubject = containsAny(subject, {"undeliverable", "undelivered", "delivery status notification",
                                                     "returned mail", "delivery failure", "failure notice",
                                                     "mail delivery failed", "delivery has failed", "could not be delivered",
                                                     "delivery failed", "non-delivery", "nondeliverable"});
    if (!bounceSubject && !daemon)
        return {0, QString()};
    const QString address = failedAddressIn(r.text, sender);
    const QString status = statusIn(r.text);
    if (!bounceSubject && address.isEmpty() && status.isEmpty())
        return {11, QString()};
    if (containsAny(r.text, BlockedWords))
        return {5, address};
    if (address.isEmpty())
        return {3, QString()};
    if (status.startsWith(QLatin1Char('5')))
        return {1, address};
    if (status.startsWith(QLatin1Char('4')))
        return {2, address};
    return {4, address};
}

QString bounceTypeText(int type)
{
    static const QStringList texts = {
        QStringLiteral(" 1. Hard Bounce. The email could not be delivered and BounceAddress contains the failed email address."),
        QStringLiteral(" 2. Soft Bounce. A temporary condition exists causing the email delivery to fail. The BounceAddress "
                       "property contains the failed email address."),
        QStringLiteral(" 3. General Bounced Mail, cannot determine if it is hard or soft, and the email address is not available."),
        QStringLiteral(" 4. General Bounced Mail, cannot determine if it is hard or soft, but an email address is available."),
        QStringLiteral(" 5. Mail Block. A bounce occured because the sender was blocked."),
        QStringLiteral(" 6. Auto-Reply/Out-of-Office email."),
        QStringLiteral(" 7. Transient message, such as Delivery Status / No Action Required"),
        QStringLiteral(" 8. Subscribe request."),
        QStringLiteral(" 9. Unsubscribe request."),
        QStringLiteral(" 10. Virus email notification."),
        QStringLiteral(" 11. Suspected Bounce, but no other information is available"),
        QStringLiteral(" 12. Challenge/Response - Auto-reply message sent by SPAM software where only verified email "
                       "addresses are accepted."),
        QStringLiteral(" 13. Address Change Notification Messages."),
    };
    return (type >= 1 && type <= 13) ? texts.at(type - 1) : QStringLiteral("Unknown Error");
}

QString BounceRow::dateText() const
{
    return date.isValid() ? QLocale::c().toString(date, QStringLiteral("dd-MM-yyyy hh:mm:ss AP")) : QString();
}

QList<BounceRow> findBounces(const QList<QByteArray> &messages)
{
    QList<BounceRow> rows;
    for (const QByteArray &m : messages) {
        const BounceKind kind = classifyMessage(m);
        if (kind.type == 0)
            continue;
        const Entity top = parseEntity(m);
        BounceRow row;
        QString date = QString::fromLatin1(top.header("date"));
        date.remove(QRegularExpression(QStringLiteral(R"(\s*\([^)]*\)\s*$)")));
        row.date = QDateTime::fromString(date.trimmed(), Qt::RFC2822Date);
        row.bounceAddress = kind.address;
        row.mailAddress = headerText(top.header("from"));
        row.subject = headerText(top.header("subject"));
        row.typeText = bounceTypeText(kind.type);
        rows << row;
    }
    return rows;
}

int recordBounces(db::Database &db, const QList<BounceRow> &bounces)
{
    auto cut = [](const QString &s, int n) { return s.left(n); };
    int written = 0;
    db::Transaction tx(db);
    for (const BounceRow &b : bounces) {
        if (!b.date.isValid() || b.bounceAddress.isEmpty())
            continue;
        const QDate day = b.date.date();
        const QVariant code = db.scalar(QStringLiteral("SELECT PAR_CODE FROM {CUPARTYMST} WHERE UPPER(EMAILNO) = UPPER(?) "
                                                       "ORDER BY PAR_CODE"),
                                        {b.bounceAddress});
        if (code.isNull())
            continue;
        db.exec(QStringLiteral("DELETE FROM {BOUNCE_MAIL} WHERE CODE = ? AND SENDDATE = ?"), {code, day});
        if (!db.exists(QStringLiteral("SELECT 1 FROM {CUPARTYCONT} WHERE PARTY_CD = ? AND PDATE = ?"), {code, day}))
            continue;
        db.exec(QStringLiteral("INSERT INTO {BOUNCE_MAIL} (CODE, SENDDATE, EMAILNO, BOUNCE_MAIL, BOUNCE_SUBJECT, BOUNCE_TYPE) "
                               "VALUES (?, ?, ?, ?, ?, ?)"),
                {code, day, cut(b.bounceAddress, 200), cut(b.mailAddress, 200), cut(b.subject, 500), b.typeText});
        ++written;
    }
    tx.commit();
    return written;
}

} // namespace kovra::mail
