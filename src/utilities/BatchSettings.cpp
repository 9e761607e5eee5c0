/*
 * Loads, checks and saves one exchange's batch settings row in CUBATCH_PATH, and tries out its FTP
 * login. The row and the password travel apart: readBatchSettings fills a struct without the
 * password, and storedBatchPassword fetches that from the protected settings or, failing that,
 * from the row. saveBatchSettings runs checkBatchSettings first, stores the password, then
 * replaces the row in one transaction with its password column set to NULL. ftpAccountWorks stands
 * alone: it takes its login from the arguments and reads no row.
 */
#include "utilities/BatchSettings.h"

#include "common/MasterHold.h"
#include "core/Refusal.h"
#include "core/Settings.h"
#include "db/Dialect.h"
#include "mail/MailSetup.h"
#include "schema/Schema.h"

#include <QRegularExpression>

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace kovra::utilities {

namespace batchsettings_detail {

const QString Table = QStringLiteral("CUBATCH_PATH");

bool batchTableExists(db::Database &db)
{
    const auto l = db.dialect().tableExists(db.schemaOf(db.owner()), Table);
    return db.exists(l.sql, l.binds);
}

// The limit comes from the schema description, so an overlong value is refused before any SQL
// runs. A value exactly as long as the column passes; the box name goes with the refusal.
void refuseLongerThanColumn(const QString &value, const char *column, const char *box, const char *caption)
{
    const int length = schema::column(Table, QString::fromLatin1(column)).length;
    if (value.size() > length)
        throw Refusal(QStringLiteral("%1 can hold at most %2 characters").arg(QString::fromLatin1(caption)).arg(length),
                      QString::fromLatin1(box));
}

// The step flags are 1 or 0; the later ones are the same digit as text.
QVariant numberFlag(bool on) { return on ? 1 : 0; }
QVariant textFlag(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }
// Reads both ways a flag is stored, since it compares the text as a number: "1", " 1 " and "1.0"
// are on, while "0", empty text and a word such as "Y" (which converts to 0) are off.
bool flagOn(const db::Query &q, const char *column)
{
    const QString v = q.text(QString::fromLatin1(column)).trimmed();
    return !v.isEmpty() && v.toDouble() == 1;
}

// The plain password an earlier version kept in the row, if any.
QString plainPassword(db::Database &db, const QString &exchange)
{
    return db.scalar(QStringLiteral("SELECT CUFTP_PWD FROM {CUBATCH_PATH} WHERE EXCH = ? AND CUFTP_PWD IS NOT NULL"), {exchange})
        .toString();
}

struct CurlFree {
    void operator()(CURL *c) const { curl_easy_cleanup(c); }
};
// libcurl takes any return other than the number of bytes offered as a write error and ends the
// transfer, so the full count is returned though nothing is kept.
size_t discard(char *, size_t size, size_t count, void *) { return size * count; }

} // namespace batchsettings_detail
using namespace batchsettings_detail;

// Trimmed and upper-cased, so " nse " and "NSE" share the key BATCHFTPPASSWORD_NSE.
QString batchPasswordSetting(const QString &exchange) { return QStringLiteral("BATCHFTPPASSWORD_") + exchange.trimmed().toUpper(); }

// Gives nullopt both when the table is absent and when the exchange has no row, so a caller cannot
// tell the two apart.
std::optional<BatchSettings> readBatchSettings(db::Database &db, const QString &exchange)
{
    if (!batchTableExists(db))
        return std::nullopt;
    auto q = db.query(QStringLiteral("SELECT * FROM {CUBATCH_PATH} WHERE EXCH = ?"), {exchange});
    if (!q.next())
        return std::nullopt;
    BatchSettings s;
    s.exchange = q.text(QStringLiteral("EXCH"));
    s.tradeImport = flagOn(q, "IMP_TRADE");
    s.closingImport = flagOn(q, "IMP_CLOS");
    s.marginImport = flagOn(q, "IMP_MARGIN");
    s.brokerage = flagOn(q, "CALC_BROK");
    s.billPosting = flagOn(q, "CALC_BILL");
    s.marginPosting = flagOn(q, "CALC_MARGIN");
    s.contractNote = flagOn(q, "CALC_CONT");
    s.positionImport = flagOn(q, "IMP_POS");
    s.contractHtml = flagOn(q, "CONT_HTML");
    s.schemeBrokerage = flagOn(q, "CALC_SCH");
    s.newBill = flagOn(q, "NEW_BILL");
    s.optionMtm = flagOn(q, "OPT_MTM");
    s.path = q.text(QStringLiteral("PATH"));
    s.memberId = q.text(QStringLiteral("MEMBERID"));
    s.htmlPath = q.text(QStringLiteral("CONT_HTML_PATH"));
    s.ftpUser = q.text(QStringLiteral("CUFTP_USER"));
    s.ftpHost = q.text(QStringLiteral("CUFTP_HOST"));
    return s;
}

// The protected password wins over one left in the row. Reading moves nothing; a plain password is
// carried over only by saveBatchSettings.
QString storedBatchPassword(db::Database &db, const QString &exchange, const QString &company)
{
    const QString kept = Settings::secret(batchPasswordSetting(exchange), company);
    if (!kept.isEmpty() || !batchTableExists(db))
        return kept;
    return plainPassword(db, exchange);
}

void checkBatchSettings(const BatchSettings &s)
{
    const QString exchange = s.exchange.trimmed();
    if (exchange.isEmpty())
        throw Refusal(QStringLiteral("Choose the exchange"), QStringLiteral("Combo1"));
    // Letters and digits only, after trimming: "NSE" passes, "NSE-FO" does not.
    if (!QRegularExpression(QStringLiteral("^[A-Za-z0-9]+$")).match(exchange).hasMatch())
        throw Refusal(QStringLiteral("The exchange %1 is not an exchange code").arg(exchange), QStringLiteral("Combo1"));
    refuseLongerThanColumn(exchange, "EXCH", "Combo1", "Exchange");
    refuseLongerThanColumn(s.ftpUser, "CUFTP_USER", "Text1", "Ftp FO User Id");
    refuseLongerThanColumn(s.ftpHost, "CUFTP_HOST", "Text4", "Ftp Host Name");
    refuseLongerThanColumn(s.memberId, "MEMBERID", "Text5", "Member Id");
    refuseLongerThanColumn(s.path, "PATH", "Text2", "File Path Folder");
    refuseLongerThanColumn(s.htmlPath, "CONT_HTML_PATH", "Text7", "Contract Note(HTML) Path");
}

void saveBatchSettings(db::Database &db, const BatchSettings &s, const QString &password, const QString &company)
{
    checkBatchSettings(s);
    if (!batchTableExists(db))
        throw Refusal(QStringLiteral("The batch settings are not set up in this company: run Start Updation first"));
    const QString exchange = s.exchange.trimmed();
    // The password goes to the protected settings before the row changes: a
    // refused or failed write leaves the row, and any plain password in it,
    // as it was.
    const QString toKeep = password.isEmpty() ? plainPassword(db, exchange) : password;
    // With an empty password argument and no plain one in the row, nothing is written here, so a
    // blank box does not erase the protected password.
    if (!toKeep.isEmpty())
        mail::storeMailPassword(batchPasswordSetting(exchange), toKeep, company);

    db::Transaction tx(db);
    HoldMaster(db, QStringLiteral("CUBATCH_PATH"), {exchange});
    db.exec(QStringLiteral("DELETE FROM {CUBATCH_PATH} WHERE EXCH = ?"), {exchange});
    // The values follow the column order, with 18 bound for 19 columns: CUFTP_PWD is the literal
    // NULL between user and host. A column added or moved must change in the list, the marks and
    // the values alike.
    db.exec(QStringLiteral("INSERT INTO {CUBATCH_PATH} (IMP_TRADE, IMP_CLOS, IMP_MARGIN, CALC_BROK, CALC_BILL, CALC_MARGIN, "
                           "CALC_CONT, PATH, MEMBERID, IMP_POS, CUFTP_USER, CUFTP_PWD, CUFTP_HOST, EXCH, CONT_HTML, "
                           "CONT_HTML_PATH, CALC_SCH, NEW_BILL, OPT_MTM) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, NULL, ?, ?, ?, ?, ?, ?, ?)"),
            {numberFlag(s.tradeImport), numberFlag(s.closingImport), numberFlag(s.marginImport), numberFlag(s.brokerage),
             numberFlag(s.billPosting), numberFlag(s.marginPosting), numberFlag(s.contractNote), s.path, s.memberId,
             numberFlag(s.positionImport), s.ftpUser, s.ftpHost, exchange, textFlag(s.contractHtml), s.htmlPath,
             textFlag(s.schemeBrokerage), textFlag(s.newBill), textFlag(s.optionMtm)});
    tx.commit();
}

// False covers a malformed host, an empty user, a failed connection, certificate or login, and a
// timeout alike. The call blocks until the transfer ends.
bool ftpAccountWorks(const QString &host, const QString &user, const QString &password, int timeoutSeconds)
{
    // A host name or address, with a port at most: nothing that would make
    // the address mean something else.
    static const QRegularExpression hostName(QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?(:[0-9]{1,5})?$"));
    const QString h = host.trimmed();
    if (!hostName.match(h).hasMatch() || user.isEmpty())
        return false;
    static std::once_flag once;
    // The global setup must come before the first handle and run once per process, even if two
    // threads test an account together.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
    if (!curl)
        return false;
    CURL *c = curl.get();
    const QByteArray url = (QStringLiteral("ftp://") + h + QLatin1Char('/')).toUtf8();
    const QByteArray u = user.toUtf8(), p = password.toUtf8();
    const QByteArray ca = Settings::value(QStringLiteral("MailCaFile")).toLocal8Bit();
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "ftp");
    // Requires TLS for the whole session: a server that does not offer it fails the test before
    // the password is sent.
    curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    // Without a configured file libcurl keeps its default certificate authorities; verification
    // stays on either way.
    if (!ca.isEmpty())
        curl_easy_setopt(c, CURLOPT_CAINFO, ca.constData());
    curl_easy_setopt(c, CURLOPT_USERNAME, u.constData());
    curl_easy_setopt(c, CURLOPT_PASSWORD, p.constData());
    curl_easy_setopt(c, CURLOPT_DIRLISTONLY, 1L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, discard);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(timeoutSeconds));
    // Limits the whole operation, connecting included. Zero would mean no limit here, so callers
    // should pass a positive number.
    curl_easy_setopt(c, CURLOPT_TIMEOUT, static_cast<long>(timeoutSeconds));
    // Keeps libcurl from using signals for its timeouts, which is needed in a program with several
    // threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    return curl_easy_perform(c) == CURLE_OK;
}

} // namespace kovra::utilities
