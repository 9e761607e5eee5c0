/*
 * Builds a day's client margin reporting file in memory and then writes it to disk. Input is
 * checked first, the day's MG13 rows are read from the table chosen by the interest futures
 * switch, and each row becomes one comma-separated line whose columns depend on the exchange and
 * on the new or earlier format. The short-row count runs the same checks on the same table, so a
 * caller can ask about shortfalls before exporting. The general writer takes the byte builder as a
 * function, so other reports can share its path check and file handling.
 */
#include "margin/MarginReportFile.h"

#include "margin/MarginDesk.h"

#include "common/ExchangeParams.h"
#include "core/DateText.h"
#include "core/Decimal.h"
#include "core/DocumentFile.h"
#include "core/Refusal.h"
#include "db/Database.h"

#include <QLocale>

namespace kovra::margin {

namespace {

QString tableOf(const ReportFileInput &in)
{
    return MarginScope{in.marginDate, in.exchange, QString(), in.interestFutures}.table();
}

// Shared by the count and the export, so both refuse the same input before any query runs.
void refuseBadInput(const ReportFileInput &in)
{
    if (!in.marginDate.isValid())
        throw Refusal(QStringLiteral("Margin Date is Missing!"), QStringLiteral("Text1"));
    // NSE and BSE have a layout in both formats, any other named exchange just the earlier one:
    // USE passes with newFormat off and is refused with it on.
    const bool hasLayout = in.exchange == QLatin1String("NSE") || in.exchange == QLatin1String("BSE") ||
                           (!in.newFormat && !in.exchange.isEmpty());
    if (!hasLayout)
        throw Refusal(QStringLiteral("The %1 client margin reporting file has no %2 layout: nothing was exported.")
                          .arg(in.exchange.isEmpty() ? QStringLiteral("(no exchange)") : in.exchange,
                               in.newFormat ? QStringLiteral("New Format") : QStringLiteral("earlier")),
                      QStringLiteral("Combo2"));
}

QString money(const Decimal &d) { return d.toFixed(2); }

} // namespace

int shortReportRows(db::Database &db, const ReportFileInput &in)
{
    refuseBadInput(in);
    // Only the rows the file reports: another file type's short row is not
    // in the file, so it is no reason to stop it.
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM {%1} WHERE WDATE = ? AND EXCHANGE = ? AND FILETYPE = 'MG13' "
                                    "AND COALESCE(DEPOSITMARGIN, 0) < COALESCE(MARGIN, 0)")
                         .arg(tableOf(in)),
                     {in.marginDate, in.exchange})
        .toInt();
}

QByteArray marginReportBytes(db::Database &db, const ReportFileInput &in, int *lines)
{
    refuseBadInput(in);
    const bool nse = in.exchange == QLatin1String("NSE");
    const bool bse = in.exchange == QLatin1String("BSE");
    const QString member = GetTradingMemberId(db, in.exchange).trimmed();
    // With an empty id no non-empty code could match below, and own-account lines would go out
    // flagged C.
    if (nse && member.isEmpty())
        throw Refusal(QStringLiteral("The trading member id of NSE is missing in the exchange parameters: own-account lines "
                                     "cannot be told from clients' lines. Nothing was exported."),
                      QString());
    // A negative deposit is read as 0. TOTALMGN alone is left without COALESCE, because its null
    // is told apart from zero below. MARGIN_ID keeps rows of the same code in a fixed order.
    auto q = db.query(QStringLiteral("SELECT ACTUALCODE, COALESCE(MARGIN, 0), COALESCE(MTMVALUE, 0), COALESCE(INITMARGIN, 0), "
                                     "COALESCE(SPLMGN1, 0), COALESCE(MTMLOSS, 0), COALESCE(DELVMGN, 0), TOTALMGN, "
                                     "COALESCE(NET_BUY_PREMIUM, 0), CASE WHEN COALESCE(DEPOSITMARGIN, 0) < 0 THEN 0 "
                                     "ELSE COALESCE(DEPOSITMARGIN, 0) END "
                                     "FROM {%1} WHERE WDATE = ? AND FILETYPE = 'MG13' AND EXCHANGE = ? ORDER BY ACTUALCODE, MARGIN_ID")
                          .arg(tableOf(in)),
                      {in.marginDate, in.exchange});
    // The C locale keeps month names in English whatever the machine's settings, as in
    // 05-Aug-2024.
    const QLocale c = QLocale::c();
    const QString longDate = c.toString(in.marginDate, QStringLiteral("dd-MMM-yyyy"));
    const QString shortDate = c.toString(in.marginDate, QStringLiteral("dd-MM-yy"));
    QByteArray out;
    int n = 0;
    while (q.next()) {
        const QString code = q.text(0);
        const Decimal margin = q.decimal(1), extreme = q.decimal(2), init = q.decimal(3), special = q.decimal(4),
                      mtmLoss = q.decimal(5), delivery = q.decimal(6), premium = q.decimal(8), collected = q.decimal(9);
        // A null total gives an empty field, not 0.00.
        const QString total = q.value(7).isNull() ? QString() : money(q.decimal(7));
        const QString ownRule = code == QLatin1String("OWN") ? QStringLiteral("P") : QStringLiteral("C");
        // For NSE the own account is known by the code's last five characters: with id 12345, code
        // AB12345 gets P.
        const QString nseRule = code.right(5) == member ? QStringLiteral("P") : QStringLiteral("C");
        QStringList f;
        if (in.newFormat) {
            // The new format never reports more collected than the margin: 150 against 100 is
            // written as 100.00, while the earlier layouts write 150.00.
            const Decimal capped = collected > margin ? margin : collected;
            if (nse)
                f = {longDate, code, money(init), money(special), money(extreme), money(mtmLoss), total, nseRule, money(capped)};
            else
                f = {shortDate, code, money(init), money(premium), money(special), money(mtmLoss), money(delivery),
                     QStringLiteral("0.00"), total, ownRule, money(capped)};
        } else if (nse) {
            f = {longDate, code, money(margin), money(extreme), money(margin), money(special), nseRule, money(collected)};
        } else if (bse) {
            f = {shortDate, code, money(margin), money(extreme), money(special), (margin + extreme).toString(), ownRule,
                 money(collected)};
        } else {
            // Reached by exchanges other than NSE and BSE, in the earlier format.
            f = {c.toString(in.marginDate, QStringLiteral("dd MMM yyyy")), code, money(margin), money(extreme), QStringLiteral("0"),
                 QStringLiteral("0"), QStringLiteral("0"), (margin + extreme).toString(), ownRule, money(collected)};
        }
        out += f.join(QLatin1Char(',')).toLatin1() + "\r\n";
        ++n;
    }
    // Thrown before any file is opened, since the bytes are complete before the writer starts.
    if (n == 0)
        throw Refusal(QStringLiteral("No MG13 margins of %1 on %2 to report: nothing was exported.")
                          .arg(in.exchange, DateText::format(in.marginDate)),
                      QStringLiteral("Text1"));
    if (lines)
        *lines = n;
    return out;
}

QString ReportFileResult::message() const
{
    // The path is filled in last, so a percent sign in it is not taken for a placeholder.
    return QStringLiteral("File Exported Successfully\n%1 client line(s) written to %2").arg(lines).arg(path);
}

ReportFileResult writeReportFileBytes(const QString &path, const std::function<QByteArray(int *lines)> &bytes)
{
    if (path.trimmed().isEmpty())
        throw Refusal(QStringLiteral("Export File is Missing!"), QStringLiteral("Text5"));
    ReportFileResult r;
    // Built before the document is opened, so a refusal here leaves an existing file of that name
    // untouched.
    const QByteArray written = bytes(&r.lines);
    DocumentFile file(path);
    file.write(written);
    file.commit();
    r.path = path;
    return r;
}

ReportFileResult writeMarginReportFile(db::Database &db, const ReportFileInput &in)
{
    return writeReportFileBytes(in.path, [&](int *lines) { return marginReportBytes(db, in, lines); });
}

} // namespace kovra::margin
