#include "penalties/PenaltyLetter.h"

#include "core/DocumentFile.h"
#include "core/ProgramFolder.h"
#include "core/Refusal.h"
#include "db/Clock.h"
#include "db/Database.h"
#include "db/DbError.h"
#include "mail/MailRun.h"
#include "mail/Signing.h"
#include "report/LayoutFile.h"
#include "report/Report.h"

#include <QDir>
#include <QFileInfo>

namespace kovra::penalties {

report::ReportTable penaltyLetterRows(db::Database &db, const LetterChoice &c, const QString &client)
{
    QString sql = QStringLiteral("SELECT P.PAR_CODE, P.PAR_NAME, P.EMAILNO, T.TR_DATE, T.SHORTFAL_AMT AS SHRT_AMT, T.PENALTY_AMT AS AMT, "
                                 "T.EXCHANGE FROM {PENALTY_TB} T JOIN {CUPARTYMST} P ON P.PAR_CODE = T.CODE "
                                 "WHERE T.TR_DATE = ? AND T.EXCHANGE = ?");
    QVariantList binds{c.tradeDate, c.exchange};
    for (const QString &code : {c.client.trimmed(), client.trimmed()})
        if (!code.isEmpty()) {
            sql += QStringLiteral(" AND P.PAR_CODE = ?");
            binds << code;
        }
    db::Query q = db.query(sql + QStringLiteral(" ORDER BY P.PAR_CODE, T.FILETYPE, T.PENALTY_AMT"), binds);
    report::ReportTable t = report::readAll(q);
    t.fields = {QStringLiteral("PAR_CODE"), QStringLiteral("PAR_NAME"), QStringLiteral("EMAILNO"), QStringLiteral("TR_DATE"),
                QStringLiteral("SHRT_AMT"),  QStringLiteral("AMT"),      QStringLiteral("EXCHANGE")};
    return t;
}

report::ReportLayout penaltyLetterLayout(const QString &programFolder, const QString &companyName)
{
    const QString own = QDir(programFolder).filePath(QStringLiteral("curshort_Ltr.rpt"));
    if (QFileInfo::exists(own))
        return report::loadLayout(own);
    report::ReportLayout l;
    l.name = QStringLiteral("curshort_Ltr");
    l.title = QStringLiteral("Penalty for Short Collection of Margin");
    l.setText(QStringLiteral("Company"), companyName);
    l.setText(QStringLiteral("Letter"),
              QStringLiteral("The exchange has levied a penalty for the shortfall in your margin on the trade date below. "
                             "The penalty has been debited to your account."));
    l.grandTotal = true;
    l.grandTotalCaption = QStringLiteral("Total Penalty");
    l.columns = {report::textColumn("PAR_CODE", "Client Code", 12), report::textColumn("PAR_NAME", "Name", 30),
                 report::textColumn("TR_DATE", "Trade Date", 12, QStringLiteral("dd-MM-yyyy")),
                 report::textColumn("EXCHANGE", "Exchange", 8),
                 report::textColumn("SHRT_AMT", "Shortfall", 14, QStringLiteral("0.00"), report::Align::Right),
                 report::textColumn("AMT", "Penalty", 14, QStringLiteral("0.00"), report::Align::Right)};
    l.columns.last().total = true;
    return l;
}

QString penaltyLetterPath(const QString &programFolder, const QString &company, const QString &code, const QDate &tradeDate,
                          const QString &exchange)
{
    const QString name = QStringLiteral("DavPenalty_") + checkedPathPart(code, QStringLiteral("client code")) + QLatin1Char('_') +
                         tradeDate.toString(QStringLiteral("ddMMyyyy")) + QLatin1Char('_') +
                         checkedPathPart(exchange, QStringLiteral("exchange")) + QStringLiteral(".pdf");
    QStringList folders{PenaltyLetterFolder};
    if (!company.isEmpty())
        folders << company;
    return documentPath(programFolder, folders, name);
}

QString exportPenaltyLetter(db::Database &db, const LetterChoice &c, const QString &code, const QString &programFolder,
                            const QString &company, const QString &companyName)
{
    report::ReportTable rows = penaltyLetterRows(db, c, code);
    if (rows.isEmpty())
        throw DocumentError(QStringLiteral("%1 has no penalty of %2 on %3: no letter was written.")
                                .arg(code, c.exchange, c.tradeDate.toString(QStringLiteral("dd-MM-yyyy"))));
    const QString path = penaltyLetterPath(programFolder, company, code, c.tradeDate, c.exchange);
    report::Report(penaltyLetterLayout(programFolder, companyName), std::move(rows)).exportPdf(path);
    return path;
}

QString LetterMailResult::message() const
{
    if (letters == 0)
        return QStringLiteral("No penalty letter to mail: no client has a penalty row of this date and exchange.");
    QString text = QStringLiteral("Files Send: %1 of %2").arg(sent).arg(letters);
    if (failed)
        text += QStringLiteral("\nNot sent: %1").arg(failed);
    if (noAddress)
        text += QStringLiteral("\nWithout e-mail address: %1").arg(noAddress);
    if (notBuilt)
        text += QStringLiteral("\nLetters not written: %1").arg(notBuilt);
    if (!problems.isEmpty())
        text += QStringLiteral("\n") + problems.join(QLatin1Char('\n'));
    return text;
}

LetterMailResult mailPenaltyLetters(db::Database &db, const LetterMailRequest &r, const mail::CertificateStore &store,
                                    const MailSettings &smtp)
{
    if (r.certificateEntry.trimmed().isEmpty())
        throw Refusal(QStringLiteral("Please Specify The Digital ID"), QStringLiteral("Combo2"), QStringLiteral("Validate"),
                      Messages::Icon::Warning);
    if (!r.choice.tradeDate.isValid())
        throw Refusal(QStringLiteral("Please Specify The Date"), QStringLiteral("Text1"), QStringLiteral("Validate"),
                      Messages::Icon::Warning);
    const QString key = mail::certificateKeyOf(r.certificateEntry);
    if (!store.find(key))
        throw Refusal(QStringLiteral("The Digital Id %1 is not in the certificate store").arg(r.certificateEntry), QStringLiteral("Combo2"));

    // One letter per client, with every penalty row of the client in it.
    struct Recipient {
        QString code, email;
    };
    QList<Recipient> recipients;
    {
        const report::ReportTable rows = penaltyLetterRows(db, r.choice);
        for (const QVariantList &row : rows.rows) {
            const QString code = row.at(0).toString();
            if (recipients.isEmpty() || recipients.last().code != code)
                recipients.append({code, row.at(2).toString().trimmed()});
        }
    }
    const auto logRow = [&](const Recipient &to, const QString &file, const QString &certFile) {
        return mail::DocumentLogRow{to.code, to.email, r.sender, file, certFile, r.certificateEntry, PenaltyDocType, QString(),
                                    r.choice.exchange, QString(), QDate(), r.choice.tradeDate};
    };
    const auto log = [&](const Recipient &to, const QString &file, const QString &certFile, const QString &status) {
        return mail::logDocument(db, logRow(to, file, certFile), status);
    };

    LetterMailResult result;
    result.letters = int(recipients.size());
    const QString body = QStringLiteral("Regards,\r\n") + r.companyName;
    for (const Recipient &to : recipients) {
        QString path;
        try {
            path = exportPenaltyLetter(db, r.choice, to.code, r.programFolder, r.company, r.companyName);
        } catch (const DocumentError &e) {
            ++result.notBuilt;
            result.problems << to.code + QStringLiteral(": ") + e.text();
            log(to, QString(), QString(), QStringLiteral("NOT SENT: LETTER NOT WRITTEN"));
            continue;
        } catch (const std::runtime_error &e) {
            // The report could not be made (a layout file the renderer refuses).
            ++result.notBuilt;
            result.problems << to.code + QStringLiteral(": ") + QString::fromUtf8(e.what());
            log(to, QString(), QString(), QStringLiteral("NOT SENT: LETTER NOT WRITTEN"));
            continue;
        }
        result.lastFile = path;
        if (to.email.isEmpty()) {
            ++result.noAddress;
            log(to, path, QString(), QStringLiteral("EMAIL ADD. NOT DEFINED"));
            continue;
        }
        const QString signature = mail::signatureFileOf(path);
        try {
            store.sign(key, path, signature);
            store.verify(key, path, signature);
        } catch (const mail::SigningError &e) {
            ++result.failed;
            result.problems << to.code + QStringLiteral(": ") + e.text();
            log(to, path, QString(), QStringLiteral("NOT SENT: SIGNATURE FAILED"));
            continue;
        }
        MailMessage m;
        m.to = {to.email};
        m.subject = r.subject;
        m.body = body;
        m.attachmentPath = path;
        m.attachments = {signature};
        m.sent = db::Clock::now(db);
        const QString why = mail::mailDocument(db, logRow(to, path, signature), [&] { SendMail(smtp, m); });
        if (why.isEmpty()) {
            ++result.sent;
        } else {
            ++result.failed;
            result.problems << to.code + QStringLiteral(": ") + why;
        }
    }
    return result;
}

} // namespace kovra::penalties
