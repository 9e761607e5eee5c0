/*
 * Reads and replaces the company's mail settings: the server, queue and folder values live in
 * MSGSETUP, the certificate's address in CUPARA, and the two passwords in the protected settings
 * file. readMailSetup turns the row into text for the form, and saveMailSetup takes that text back
 * through its checks and writes it. The work of a save runs in a fixed order: checks, then the
 * database transaction, then the passwords. That way a refused value leaves both the tables and
 * the stored passwords as they were. Numbers travel as strings, with an empty string standing for
 * NULL.
 */
#include "mail/MailSetup.h"

#include "common/MasterHold.h"
#include "core/PlainFile.h"
#include "core/ProgramFolder.h"
#include "core/Settings.h"
#include "mail/MailChecks.h"
#include "schema/Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <tuple>

#include <unistd.h>

namespace kovra::mail {

namespace {

// Takes plain digits with optional blanks around them: " 587 " passes with a limit of 5, while
// "+25", "-1" and "2.5" fail on a character and "123456" on its length. The digit limit also keeps
// a later toInt from overflowing.
bool isWholeNumber(const QString &text, int maxDigits)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t.size() > maxDigits)
        return false;
    // QChar::isDigit also accepts the digits of other scripts, so the test against 127 narrows it
    // to 0-9.
    for (QChar c : t)
        if (!c.isDigit() || c.unicode() > 127)
            return false;
    return true;
}

// A queue box: empty, zero or not a number is "not set".
QVariant queueValue(const QString &text, const QString &field, const QString &caption)
{
    // The null QVariant is stored as NULL, which readMailSetup shows as an empty box again. So
    // "0", "-5" and "abc" all come back empty, "999" is kept, and "1000" is refused with the
    // caption and the box named.
    const QString t = text.trimmed();
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok);
    if (!ok || v <= 0)
        return QVariant();
    if (v > 999)
        throw invalid(QStringLiteral("%1 takes at most 3 digits").arg(caption), field);
    return v;
}

// Used both for the length check and for the insert in saveMailSetup, so the text measured is the
// text stored.
QString withoutApostrophes(QString s) { return s.remove(QLatin1Char('\'')); }

// A text longer than its column holds is refused in words, before anything is written.
void requireFits(const QString &column, const QString &text, const QString &caption, const QString &field)
{
    // The limit comes from the schema's own column definition, so widening the column there also
    // moves this check. A length of zero or less counts as no limit.
    const int most = schema::column(QStringLiteral("MSGSETUP"), column).length;
    if (most > 0 && text.size() > most)
        throw invalid(QStringLiteral("%1 takes at most %2 characters").arg(caption).arg(most), field);
}

// Gives the bare name without a company, otherwise for example "company.ABC/SMTPPASSWORD".
// QSettings takes the part before the slash as the group. The key must match the one under which
// Settings::secret looks the password up.
QString secretKey(const QString &name, const QString &company)
{
    return company.isEmpty() ? name : QStringLiteral("company.") + company + QLatin1Char('/') + name;
}

// A password is kept only in a settings file that no one else can read, and
// one the program would make only where it is used: a file of an operator's
// in a folder of another (a shared program folder) is not the
// installation's, and every operator's start would refuse it.
void requireProtectedFile()
{
    // Two separate cases: a file that exists must be readable by its owner alone, and a missing
    // one must be allowed to be created here. It writes nothing, so saveMailSetup can call it
    // ahead of its transaction and storeMailPassword again before the write.
    const QString path = Settings::filePath();
    if (QFileInfo::exists(path) && !Settings::fileIsOwnerOnly())
        throw Refusal(QStringLiteral("The settings file %1 can be read by other users: make it readable by its owner only, "
                                     "then save the password again")
                          .arg(path));
    // Root may create the file in any folder; another user only in a folder that isOwnFolder
    // accepts.
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo::exists(path) && ::geteuid() != 0 && !isOwnFolder(folder))
        throw Refusal(QStringLiteral("The settings file %1 is missing, and one of yours in %2, a folder of another user, would "
                                     "not be used: the password was not saved. Keep it in a settings file of your own "
                                     "(KOVRA_SETTINGS), readable by you alone.")
                          .arg(path, folder));
}

} // namespace

// The first entry doubles as the default that readMailSetup gives for an empty folder column, so
// the order matters.
QStringList folderConventions()
{
    return {QStringLiteral("DATE_FOLDER/FILE"), QStringLiteral("DATE_FOLDER/CLIENT_CODE/FILE")};
}
QStringList mailOptions() { return {QStringLiteral("OUTLOOK"), QStringLiteral("SMTP")}; }
QStringList fileMethods() { return {QStringLiteral("VANTEL"), QStringLiteral("LD")}; }

// Saving writes one address to every CUPARA row, so after a save it makes no difference which
// exchange sorts first.
QString certificateMailId(db::Database &db)
{
    return db.scalar(QStringLiteral("SELECT CERTMAILID FROM {CUPARA} ORDER BY EXCHANGE")).toString();
}

std::optional<MailSetup> readMailSetup(db::Database &db)
{
    // The query needs no order because saveMailSetup empties the table before it inserts its one
    // row.
    auto q = db.query(QStringLiteral(
        "SELECT SMTPHOST, SMTPUSER, SMTPPORT, POP3HOST, POP3USER, POP3PORT, UPLOAD_PATH, MSGSUBJECT, MSGTEXT, "
        "NEXTQUEUEDELAY, MAILINQUEUE, TIMEDOUT, FILE_METHOD, MAIL_OPTION, SMTPSSL, POP3SSL, CONTRACT_FOLDER, "
        "BILL_FOLDER, FIN_FOLDER, MARGIN_FOLDER FROM {MSGSETUP}"));
    if (!q.next())
        return std::nullopt;
    // A NULL number becomes an empty string and not "0", so an unset queue box stays visibly
    // unset.
    auto number = [&](const char *col) {
        const QVariant v = q.value(QString::fromLatin1(col));
        return v.isNull() ? QString() : QString::number(db::Query::toInteger(v));
    };
    auto convention = [&](const char *col) {
        const QString v = q.text(QString::fromLatin1(col));
        return v.isEmpty() ? folderConventions().first() : v;
    };
    MailSetup s;
    s.smtpHost = q.text(QStringLiteral("SMTPHOST"));
    s.smtpUser = q.text(QStringLiteral("SMTPUSER"));
    s.smtpPort = number("SMTPPORT");
    s.pop3Host = q.text(QStringLiteral("POP3HOST"));
    s.pop3User = q.text(QStringLiteral("POP3USER"));
    s.pop3Port = number("POP3PORT");
    s.uploadPath = q.text(QStringLiteral("UPLOAD_PATH"));
    s.subject = q.text(QStringLiteral("MSGSUBJECT"));
    s.body = q.text(QStringLiteral("MSGTEXT"));
    s.nextQueueDelay = number("NEXTQUEUEDELAY");
    s.mailInQueue = number("MAILINQUEUE");
    s.timeout = number("TIMEDOUT");
    s.fileMethod = q.text(QStringLiteral("FILE_METHOD"));
    s.mailOption = q.text(QStringLiteral("MAIL_OPTION"));
    s.certMailId = certificateMailId(db);
    // Ticked unless the row says "N" or nothing.
    s.smtpSsl = !q.isNull(QStringLiteral("SMTPSSL")) && q.text(QStringLiteral("SMTPSSL")) != QLatin1String("N");
    s.pop3Ssl = !q.isNull(QStringLiteral("POP3SSL")) && q.text(QStringLiteral("POP3SSL")) != QLatin1String("N");
    s.contractFolder = convention("CONTRACT_FOLDER");
    s.billFolder = convention("BILL_FOLDER");
    s.finFolder = convention("FIN_FOLDER");
    s.marginFolder = convention("MARGIN_FOLDER");
    return s;
}

bool hasMailPassword(const QString &name, const QString &company) { return !Settings::secret(name, company).isEmpty(); }

void storeMailPassword(const QString &name, const QString &value, const QString &company)
{
    // The order protects the password: the file is checked, created with mode 0600 if missing,
    // checked again by its entry, and only then handed to QSettings. If QSettings created the file
    // itself, its mode would depend on the process's umask.
    const QString path = Settings::filePath();
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    requireProtectedFile();
    if (!QFileInfo::exists(path)) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        // NewOnly makes the open fail if a file has appeared at this path since the check above,
        // instead of writing into it. The empty file is closed at the end of this block, before
        // QSettings opens it.
        PlainFile f(path, {.mode = 0600});
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            throw Refusal(QStringLiteral("The settings file %1 could not be written (%2): the password was not saved").arg(path, f.whyNot()));
    }
    // QSettings writes the file by its name: only the operator's own plain file
    if (auto refusal = plainEntryRefusal(path, FileUse::Read, {.owner = currentUser()}))
        throw Refusal(refusal->text(QStringLiteral("the password was not saved")));
    {
        QSettings s(path, QSettings::IniFormat);
        s.setValue(secretKey(name, company), value);
        // QSettings delays its writes, so without sync the status below would not yet tell whether
        // the value reached the disk.
        s.sync();
        if (s.status() != QSettings::NoError)
            throw Refusal(QStringLiteral("The settings file %1 could not be written: the password was not saved").arg(path));
    }
    // Set again once QSettings has gone out of scope, so that whatever its write did to the mode,
    // the file ends as owner read and write.
    QFile::setPermissions(path, ownerOnly);
}

void saveMailSetup(db::Database &db, const MailSetup &s, const QString &smtpPassword, const QString &pop3Password,
                   const QString &company)
{
    // A password counts as present when it is typed now or already stored, so the form can be
    // saved again with empty password boxes. Both are worked out before the first check.
    const bool smtpPwd = !smtpPassword.isEmpty() || hasMailPassword(SmtpPasswordSetting, company);
    const bool pop3Pwd = !pop3Password.isEmpty() || hasMailPassword(Pop3PasswordSetting, company);
    if (s.smtpHost.trimmed().isEmpty() || s.smtpUser.trimmed().isEmpty() || !smtpPwd || s.smtpPort.trimmed().isEmpty())
        throw invalid(QStringLiteral("All Field Are Manditory For SMTP Setting"), QStringLiteral("Text1"));
    if (s.pop3Host.trimmed().isEmpty() || s.pop3User.trimmed().isEmpty() || !pop3Pwd || s.pop3Port.trimmed().isEmpty())
        throw invalid(QStringLiteral("All Field Are Manditory For POP3 Setting"), QStringLiteral("Text5"));
    // Five digits still allow 65536 to 99999, hence the second test: "65535" passes and "70000" is
    // refused.
    if (!isWholeNumber(s.smtpPort, 5) || s.smtpPort.toInt() > 65535)
        throw invalid(QStringLiteral("Please Specify Valid SMTP Port Number"), QStringLiteral("Text4"));
    if (!isWholeNumber(s.pop3Port, 5) || s.pop3Port.toInt() > 65535)
        throw invalid(QStringLiteral("Please Specify Valid POP3 Port Number"), QStringLiteral("Text8"));
    if (!isWholeNumber(s.timeout, 5))
        throw invalid(QStringLiteral("Please Specify Valid Timeout Time"), QStringLiteral("Text9"));
    if (s.uploadPath.trimmed().isEmpty() || !QFileInfo(s.uploadPath).isDir())
        throw invalid(QStringLiteral("File Folder/Directory Doesn't Exist"), QStringLiteral("TXTUPLOADPATH"));
    // Column, text, caption and form box of every text that goes into the row. The four folder
    // texts have no box name, so their refusal carries an empty field. A text column added to the
    // insert needs its entry here to be measured.
    const QList<std::tuple<const char *, QString, const char *, const char *>> texts = {
        {"SMTPHOST", s.smtpHost, "SMTP Server", "Text1"},      {"SMTPUSER", s.smtpUser, "SMTP User", "Text2"},
        {"POP3HOST", s.pop3Host, "POP3 Server", "Text5"},      {"POP3USER", s.pop3User, "POP3 User", "Text6"},
        {"UPLOAD_PATH", s.uploadPath, "Upload Path", "TXTUPLOADPATH"},
        {"MSGSUBJECT", withoutApostrophes(s.subject), "Mail Subject", "TXTMAILSUB"},
        {"MSGTEXT", withoutApostrophes(s.body), "Mail Text", "TXTMAILTEXT"},
        {"CONTRACT_FOLDER", s.contractFolder, "Contract Note Folder", ""}, {"BILL_FOLDER", s.billFolder, "Bill Folder", ""},
        {"FIN_FOLDER", s.finFolder, "Financial Folder", ""},   {"MARGIN_FOLDER", s.marginFolder, "Margin Folder", ""}};
    for (const auto &[column, text, caption, field] : texts)
        requireFits(QLatin1String(column), text, QLatin1String(caption), QLatin1String(field));
    // Converted before the transaction opens, because queueValue can refuse.
    const QVariant inQueue = queueValue(s.mailInQueue, QStringLiteral("Text10"), QStringLiteral("Mail in Single Queue(Total)"));
    const QVariant delay = queueValue(s.nextQueueDelay, QStringLiteral("Text11"), QStringLiteral("Next Queue Time (Mins)"));
    // A password that cannot be kept safe is refused before anything is written.
    if (!smtpPassword.isEmpty() || !pop3Password.isEmpty())
        requireProtectedFile();

    {
        // The delete, the insert and the certificate's address share one transaction, so the old
        // row is not lost without the new one taking its place.
        db::Transaction tx(db);
        HoldMaster(db, QStringLiteral("MSGSETUP"), {});
        db.exec(QStringLiteral("DELETE FROM {MSGSETUP}"));
        // The values are bound by position and must follow the column list; note that the delay
        // comes before the number of mails in a queue.
        db.exec(QStringLiteral(
                    "INSERT INTO {MSGSETUP} (SMTPHOST, SMTPUSER, SMTPPORT, POP3HOST, POP3USER, POP3PORT, UPLOAD_PATH, "
                    "MSGSUBJECT, MSGTEXT, NEXTQUEUEDELAY, MAILINQUEUE, TIMEDOUT, FILE_METHOD, MAIL_OPTION, SMTPSSL, POP3SSL, "
                    "CONTRACT_FOLDER, BILL_FOLDER, FIN_FOLDER, MARGIN_FOLDER) "
                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {s.smtpHost, s.smtpUser, s.smtpPort.trimmed().toInt(), s.pop3Host, s.pop3User, s.pop3Port.trimmed().toInt(),
                 s.uploadPath, withoutApostrophes(s.subject), withoutApostrophes(s.body), delay, inQueue,
                 s.timeout.trimmed().toInt(), s.fileMethod, s.mailOption, s.smtpSsl ? QStringLiteral("Y") : QStringLiteral("N"),
                 s.pop3Ssl ? QStringLiteral("Y") : QStringLiteral("N"), s.contractFolder, s.billFolder, s.finFolder,
                 s.marginFolder});
        // A blank address is stored as NULL, not as an empty string.
        const QString certMail = s.certMailId.trimmed();
        db.exec(QStringLiteral("UPDATE {CUPARA} SET CERTMAILID = ?"), {certMail.isEmpty() ? QVariant() : QVariant(certMail)});
        tx.commit();
    }
    // Written after the commit, so a database error leaves the stored passwords unchanged. An
    // empty argument skips the call and keeps the old password.
    if (!smtpPassword.isEmpty())
        storeMailPassword(SmtpPasswordSetting, smtpPassword, company);
    if (!pop3Password.isEmpty())
        storeMailPassword(Pop3PasswordSetting, pop3Password, company);
}

} // namespace kovra::mail
