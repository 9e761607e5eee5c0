#include "margin/MarginStatements.h"

#include "core/Refusal.h"
#include "db/Database.h"
#include "report/Report.h"
#include "report/ReportLayout.h"

#include <QDir>
#include <QFile>
#include <QLocale>

namespace kovra::margin {

namespace {

QString dayText(const QDate &d) { return QLocale::c().toString(d, QStringLiteral("ddMMyyyy")); }

void refuseBadRequest(db::Database &db, const StatementRequest &r)
{
    if (!r.scope.date.isValid())
        throw Refusal(QStringLiteral("Margin Date is Missing!"), QStringLiteral("Text1"));
    if (r.scope.exchange.isEmpty())
        throw Refusal(QStringLiteral("Select the exchange of the margins."), QStringLiteral("Combo2"));
    if (r.exportFolder.trimmed().isEmpty())
        throw Refusal(QStringLiteral("Enter the folder the statements are written to."), QStringLiteral("Text7"));
    const int rows = db.scalar(QStringLiteral("SELECT COUNT(*) FROM {%1} WHERE WDATE = ? AND EXCHANGE = ?").arg(r.scope.table()),
                               {r.scope.date, r.scope.exchange})
                         .toInt();
    if (rows == 0)
        throw Refusal(QStringLiteral("No margins of %1 are imported for %2: no statement was written.")
                          .arg(r.scope.exchange, QLocale::c().toString(r.scope.date, QStringLiteral("dd-MM-yyyy"))),
                      QStringLiteral("Text1"));
}

} // namespace

QString statementDayFolder(const StatementRequest &r)
{
    return QDir(r.exportFolder).filePath(dayText(r.scope.date));
}

QString statementFileName(const QString &client, const QDate &date, const QString &exchange)
{
    return QStringLiteral("MGN_%1_%2_%3.Pdf").arg(client, dayText(date), exchange);
}

QStringList statementClients(db::Database &db, const MarginScope &scope)
{
    auto q = db.query(QStringLiteral("SELECT DISTINCT m.CLIENTCD FROM {%1} m WHERE m.WDATE = ? AND m.EXCHANGE = ? "
                                     "AND COALESCE(NULLIF(m.FILETYPE, ''), 'MG13') NOT IN ('MG17', 'MG16') "
                                     "AND EXISTS (SELECT 1 FROM {CUPARTYMST} p WHERE p.PAR_CODE = m.CLIENTCD) "
                                     "ORDER BY m.CLIENTCD")
                          .arg(scope.table()),
                      {scope.date, scope.exchange});
    QStringList out;
    while (q.next())
        out << q.text(0);
    return out;
}

report::ReportLayout statementLayout(const StatementRequest &r, const QString &client)
{
    using report::Align;
    report::ReportLayout l;
    l.name = QStringLiteral("mg13");
    l.title = QStringLiteral("Daily Margin Statement");
    l.setText(QStringLiteral("Date"), QLocale::c().toString(r.scope.date, QStringLiteral("dd-MM-yyyy")));
    l.setText(QStringLiteral("Exchange"), r.scope.exchange);
    auto col = [](const char *field, const char *caption, int width, bool money = false) {
        return report::ReportColumn{QString::fromLatin1(field), QString::fromLatin1(caption), width,
                                    money ? Align::Right : Align::Left,
                                    money ? QStringLiteral("0.00") : QString(), money};
    };
    l.columns = {col("CLIENTCD", "Client", 10),        col("PAR_NAME", "Name", 20),
                 col("MARGIN", "Margin", 12, true),     col("INITMARGIN", "Init Margin", 12, true),
                 col("SPLMGN1", "Spl Margin", 12, true), col("MTMVALUE", "MTM", 12, true),
                 col("DEPOSITMARGIN", "Deposit", 12, true), col("SECURITYCR", "Securities", 12, true),
                 col("MARGINCR", "Margin Cr", 12, true), col("MARGINADJUST", "Adjust", 12, true),
                 col("CASHCR", "Cash", 12, true)};
    l.grandTotal = client.isEmpty();
    // The older statement: the margin is the initial margin, the premium is
    // part of the special margin and the FDRs part of the margin credit.
    QString sql = QStringLiteral(
                      "SELECT m.CLIENTCD, p.PAR_NAME, COALESCE(m.INITMARGIN, 0) AS MARGIN, COALESCE(m.INITMARGIN, 0) AS INITMARGIN, "
                      "COALESCE(m.SPLMGN1, 0) + COALESCE(m.NET_BUY_PREMIUM, 0) AS SPLMGN1, COALESCE(m.MTMVALUE, 0) AS MTMVALUE, "
                      "COALESCE(m.DEPOSITMARGIN, 0) AS DEPOSITMARGIN, COALESCE(m.SECURITYCR, 0) AS SECURITYCR, "
                      "COALESCE(m.MARGINCR, 0) + COALESCE(m.FDRVAL, 0) AS MARGINCR, COALESCE(m.MARGINADJUST, 0) AS MARGINADJUST, "
                      "COALESCE(m.CASHCR, 0) AS CASHCR "
                      "FROM {%1} m JOIN {CUPARTYMST} p ON p.PAR_CODE = m.CLIENTCD "
                      "WHERE m.WDATE = ? AND m.FILETYPE = 'MG13' AND m.EXCHANGE = ?")
                      .arg(r.scope.table());
    l.binds = {r.scope.date, r.scope.exchange};
    if (r.shortOnly)
        sql += QStringLiteral(" AND COALESCE(m.DEPOSITMARGIN, 0) < COALESCE(m.MARGIN, 0)");
    if (!client.isEmpty()) {
        sql += QStringLiteral(" AND m.CLIENTCD = ?");
        l.binds << client;
    }
    l.sql = sql + QStringLiteral(" ORDER BY m.CLIENTCD, m.MARGIN_ID");
    return l;
}

QString StatementRun::message() const
{
    QString m = QStringLiteral("%1 margin statement(s) written.").arg(files.size());
    if (skipped > 0)
        m += QStringLiteral(" %1 client(s) not short: no statement.").arg(skipped);
    return m;
}

StatementRun exportStatements(db::Database &db, const StatementRequest &r)
{
    refuseBadRequest(db, r);
    const QString day = statementDayFolder(r);
    StatementRun run;
    for (const QString &client : statementClients(db, r.scope)) {
        const auto report = report::Report::run(db, statementLayout(r, client));
        // "Short Only" asks for the short clients' statements: a client who
        // is not short gets no file, not an empty one.
        if (report->isEmpty()) {
            ++run.skipped;
            continue;
        }
        const QString folder = r.clientFolders ? QDir(day).filePath(client) : day;
        if (!QDir().mkpath(folder))
            throw Refusal(QStringLiteral("The folder %1 cannot be made: %2 statement(s) were written before it.")
                              .arg(QDir::toNativeSeparators(folder))
                              .arg(run.files.size()),
                          QStringLiteral("Text7"));
        const QString path = QDir(folder).filePath(statementFileName(client, r.scope.date, r.scope.exchange));
        report->exportPdf(path);
        // A client's margins are for the client and the firm only.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        run.files << path;
    }
    return run;
}

} // namespace kovra::margin
