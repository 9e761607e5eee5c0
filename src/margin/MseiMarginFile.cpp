#include "margin/MseiMarginFile.h"

#include "margin/MseiMarginDesk.h"

#include "common/ExchangeParams.h"
#include "core/DateText.h"
#include "core/Decimal.h"
#include "core/DocumentFile.h"
#include "core/Refusal.h"
#include "db/Database.h"

#include <QLocale>

namespace kovra::margin {

// A named namespace: the folder is built as one unity source.
namespace mseifile {

void refuseWithoutDate(const MseiFileInput &in)
{
    if (!in.marginDate.isValid())
        throw Refusal(QStringLiteral("Margin Date is Missing!"), QStringLiteral("Text1"));
}

QString amount(const Decimal &d) { return d.toFixed(2); }

} // namespace mseifile

using mseifile::amount;
using mseifile::refuseWithoutDate; // NOLINT

int mseiShortRows(db::Database &db, const MseiFileInput &in)
{
    refuseWithoutDate(in);
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM {CUMARGIN} WHERE WDATE = ? AND EXCHANGE = ? "
                                    "AND COALESCE(FILETYPE, 'MG13') NOT IN ('MG16', 'MG17') "
                                    "AND COALESCE(DEPOSITMARGIN, 0) < COALESCE(MARGIN, 0)"),
                     {in.marginDate, MseiExchange})
        .toInt();
}

QByteArray mseiMarginFileBytes(db::Database &db, const MseiFileInput &in, int *lines)
{
    refuseWithoutDate(in);
    const QString member = GetTradingMemberId(db, MseiExchange);
    if (member.isEmpty())
        throw Refusal(QStringLiteral("The member id of MCX is missing in the exchange parameters: own-account lines cannot be "
                                     "told from clients' lines. Nothing was exported."),
                      QString());
    auto q = db.query(QStringLiteral("SELECT CMID, TMID, ACTUALCODE, COALESCE(REGMGN, 0), COALESCE(SPLMGN, 0), "
                                     "COALESCE(NET_BUY_PREMIUM, 0), COALESCE(MARGIN, 0), TOTALMGN, COALESCE(MTMLOSS, 0), "
                                     "CASE WHEN COALESCE(DEPOSITMARGIN, 0) < 0 THEN 0 ELSE COALESCE(DEPOSITMARGIN, 0) END "
                                     "FROM {CUMARGIN} WHERE WDATE = ? AND FILETYPE = ? AND EXCHANGE = ? ORDER BY MARGIN_ID"),
                      {in.marginDate, MseiFileType, MseiExchange});
    const QLocale c = QLocale::c();
    // 15DEC2026 in the earlier layout, 15Dec2026 in the new one.
    QString date = c.toString(in.marginDate, QStringLiteral("ddMMMyyyy"));
    if (!in.newFormat)
        date = date.toUpper();
    const QString zero = QStringLiteral("0.00");
    QByteArray out;
    int n = 0;
    while (q.next()) {
        const QString code = q.text(2);
        const Decimal regular = q.decimal(3), special = q.decimal(4), premium = q.decimal(5), margin = q.decimal(6),
                      mtmLoss = q.decimal(8), deposit = q.decimal(9);
        // Own account: the file code ends in the member id, letter case and all.
        const QString type = code.right(5) == member ? QStringLiteral("P") : QStringLiteral("C");
        QStringList f = {date, q.text(0), q.text(1), type, code, amount(regular), amount(special), zero, zero, zero, zero,
                         amount(premium)};
        if (!in.newFormat) {
            f << amount(margin) << amount(deposit);
        } else {
            // A missing total margin makes neither comparison true.
            const bool hasTotal = !q.value(7).isNull();
            const Decimal total = hasTotal ? q.decimal(7) : Decimal();
            const Decimal covered = hasTotal && deposit > total ? total : deposit;
            Decimal excess;
            if (deposit >= margin)
                excess = mtmLoss;
            else if (hasTotal && (deposit - total).sign() > 0)
                excess = deposit - total;
            f << (hasTotal ? amount(total) : QString()) << amount(mtmLoss) << amount(covered) << amount(excess);
        }
        out += f.join(QLatin1Char(',')).toLatin1() + "\r\n";
        ++n;
    }
    if (n == 0)
        throw Refusal(QStringLiteral("No MG13 margins of MCX on %1 to report: nothing was exported.").arg(DateText::format(in.marginDate)),
                      QStringLiteral("Text1"));
    if (lines)
        *lines = n;
    return out;
}

MseiFileResult writeMseiMarginFile(db::Database &db, const MseiFileInput &in)
{
    return writeReportFileBytes(in.path, [&](int *lines) { return mseiMarginFileBytes(db, in, lines); });
}

} // namespace kovra::margin
