#include "mail/BounceLog.h"
#include "common/Checks.h"
#include "common/Lookups.h"

#include "core/DateText.h"
#include "core/Refusal.h"

namespace kovra::mail {

QString clientName(db::Database &db, const QString &code)
{
    return GetPartyName(db, code);
}

report::ReportLayout bounceLogReport(db::Database &db, const QString &fromText, const QString &toText, const QString &client)
{
    const QDate from = enteredDate(fromText, QStringLiteral("Text1"));
    const QDate to = enteredDate(toText, QStringLiteral("Text2"));

    report::ReportLayout l;
    l.name = QStringLiteral("RptBounceLog");
    l.title = QStringLiteral("Bounce Mail Log Report");
    // The firm's heading: the parameter rows share it, so the first serves.
    auto firm = db.query(QStringLiteral("SELECT COMPANY, ADD1, ADD2, ADD3, ADD4 FROM {CUPARA} ORDER BY EXCHANGE"));
    if (firm.next()) {
        l.setText(QStringLiteral("COMPANY"), firm.text(0));
        QStringList address;
        for (int i = 1; i <= 4; ++i)
            if (!firm.text(i).trimmed().isEmpty())
                address << firm.text(i).trimmed();
        l.setText(QStringLiteral("ADDRESS"), address.join(QStringLiteral(", ")));
    }
    l.setText(QStringLiteral("datefrm"), QStringLiteral("From ") + fromText.trimmed() + QStringLiteral("   to   ")
                                             + toText.trimmed() + QLatin1Char(' '));
    l.setText(QStringLiteral("Period"), QStringLiteral("From : ") + fromText.trimmed() + QStringLiteral(" To :") + toText.trimmed());
    auto column = [](const char *field, const char *caption, int width, const QString &pattern = QString()) {
        return report::textColumn(field, caption, width, pattern);
    };
    l.columns = {column("CODE", "Code", 10), column("PAR_NAME", "Name", 30), column("EMAILNO", "Email Id", 30),
                 column("SENDDATE", "Send Date", 10, QStringLiteral("dd-MM-yyyy")), column("BOUNCE_TYPE", "Bounce Type", 60)};
    l.grandTotal = false;
    l.sql = QStringLiteral("SELECT b.CODE, p.PAR_NAME, b.EMAILNO, b.SENDDATE, b.BOUNCE_TYPE FROM {BOUNCE_MAIL} b "
                           "JOIN {CUPARTYMST} p ON p.PAR_CODE = b.CODE WHERE b.SENDDATE >= ? AND b.SENDDATE <= ?");
    l.binds = {from, to};
    if (!client.trimmed().isEmpty()) {
        l.sql += QStringLiteral(" AND p.PAR_CODE = ?");
        l.binds << client.trimmed();
    }
    l.sql += QStringLiteral(" ORDER BY b.SENDDATE, b.CODE");
    return l;
}

} // namespace kovra::mail
