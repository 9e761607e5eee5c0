/*
 * Keeps one text per report type in REPORTMSG and picks from them the body for a document's mail.
 * mailBodyFor maps the document type to a report type, reads its text through reportMessage and
 * falls back to DefaultMailBody.
 */
#include "mail/ReportMessages.h"

#include "common/MasterHold.h"
#include "core/Refusal.h"
#include "mail/Documents.h"

namespace kovra::mail {

QStringList reportTypes()
{
    return {QStringLiteral("Financial Ledger"), QStringLiteral("Net Position"),   QStringLiteral("Bill"),
            QStringLiteral("Email Body"),       QStringLiteral("Margin"),         QStringLiteral("Email-Fin"),
            QStringLiteral("Email-Bill"),       QStringLiteral("Email-Margin"),   QStringLiteral("Welcome Letter"),
            QStringLiteral("Email-Confirmation"), QStringLiteral("Email-NetPosition")};
}

QString reportMessage(db::Database &db, const QString &type)
{
    // A type without a row and a type with an empty text give the same empty result.
    auto q = db.query(QStringLiteral("SELECT REPORTFOOTER FROM {REPORTMSG} WHERE REPORTTYPE = ?"), {type});
    return q.next() ? q.text(0) : QString();
}

void saveReportMessage(db::Database &db, const QString &type, const QString &text)
{
    // The checks run before the transaction. Blanks alone count as missing, but the text is
    // measured and stored untrimmed.
    if (text.trimmed().isEmpty())
        throw Refusal(QStringLiteral("Report Message is Missing"), QStringLiteral("Text1"));
    if (text.size() > 1000)
        throw Refusal(QStringLiteral("Report Message takes at most 1000 characters"), QStringLiteral("Text1"));
    if (!reportTypes().contains(type))
        throw Refusal(QStringLiteral("Choose a report type"), QStringLiteral("Combo1"));
    db::Transaction tx(db);
    HoldMaster(db, QStringLiteral("REPORTMSG"), {type});
    // An update that touches no row means the type has none yet, so it is inserted; this keeps one
    // row per type.
    if (db.exec(QStringLiteral("UPDATE {REPORTMSG} SET REPORTFOOTER = ? WHERE REPORTTYPE = ?"), {text, type}) == 0)
        db.exec(QStringLiteral("INSERT INTO {REPORTMSG} (REPORTTYPE, REPORTFOOTER) VALUES (?, ?)"), {type, text});
    tx.commit();
}

QString mailBodyFor(db::Database &db, const QString &type)
{
    const DocumentType *t = documentType(type);
    // An unknown document type and one without a mail type both get the default body, as does a
    // blank text below.
    if (!t || t->bodyType.isEmpty())
        return DefaultMailBody;
    const QString body = reportMessage(db, t->bodyType).trimmed();
    return body.isEmpty() ? DefaultMailBody : body;
}

} // namespace kovra::mail
